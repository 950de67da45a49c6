#include "level/bubble_templates.h"

#include <array>
#include <map>
#include <string>

#include "level/bubble.h"
#include "level/bubble_pool.h"
#include "level/covers.h"
#include "level/object_pool.h"
#include "platform/core/world.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/render/art.h"
#include "platform/render/sprite_renderer.h"

namespace bg {

namespace {

constexpr int kPixels = 64;  // texture size of one bubble; the sprite spans kBubbleSize units

constexpr std::array<uint32_t, kNumColorBubbleTypes> kBubbleColours = {
    0x3a3a48ff,  // Black
    0x2f7fe0ff,  // Blue
    0x9a6234ff,  // Brown
    0x38b54aff,  // Green
    0xf5922aff,  // Orange
    0xf06eb4ff,  // Pink
    0x8e52d6ff,  // Purple
    0xe5383bff,  // Red
    0xeef0f2ff,  // White
    0xf7d33cff,  // Yellow
};

// One texture per look, shared by every copy.
Sprite GlossySprite(uint32_t rgba) {
  static std::map<uint32_t, TexturePtr> cache;
  auto& tex = cache[rgba];
  if (!tex) tex = ProceduralArt::GlossyCircle(kPixels, Color::FromRgba(rgba));
  return ProceduralArt::MakeSprite(tex, kPixels / BubbleTemplates::kBubbleSize);
}

Sprite DiscSprite(uint32_t rgba, float softness, float scale = 1.f) {
  static std::map<std::pair<uint32_t, int>, TexturePtr> cache;
  int px = static_cast<int>(kPixels * scale);
  auto& tex = cache[{rgba, px * 1000 + static_cast<int>(softness * 100)}];
  if (!tex) tex = ProceduralArt::Disc(px, Color::FromRgba(rgba), softness);
  return ProceduralArt::MakeSprite(tex, kPixels / BubbleTemplates::kBubbleSize);
}

GameObject& Visual(World& w, GameObject& root, Sprite sprite, int order = 1) {
  GameObject& v = w.CreateObject("Visual", &root.transform());
  auto& sr = v.AddComponent<SpriteRenderer>(std::move(sprite));
  sr.order = order;
  return v;
}

// Root with the bubble component T, its trigger, body and fall; child 0 the visual.
template <class T>
T& BubbleObject(World& w, const std::string& name, Sprite sprite, GameObject*& rootOut) {
  GameObject& root = w.CreateObject(name);
  root.layer = Layers::NameToLayer("Bubble");
  T& bubble = root.AddComponent<T>();
  auto& collider = root.AddComponent<CircleCollider2D>();
  collider.SetRadius(BubbleTemplates::kBubbleSize * 0.5f * 0.9f);  // a little inside the sprite
  auto& body = root.AddComponent<Rigidbody2D>();
  body.SetBodyType(RigidbodyType2D::Dynamic);
  body.SetGravityScale(0);  // flight and falls move it; world gravity alone never does
  root.AddComponent<Falling>();
  Visual(w, root, std::move(sprite));
  rootOut = &root;
  return bubble;
}

uint32_t BlockerColour(BlockerBubbleType t) {
  switch (t) {
    case BlockerBubbleType::Stone: return 0x8d8f94ff;
    case BlockerBubbleType::IronBubble: return 0x4c5561ff;
    case BlockerBubbleType::VoidBubble: return 0x1c1030ff;
    case BlockerBubbleType::StickyBubble: return 0x9bbf3aff;
  }
  return 0x808080ff;
}

uint32_t BoosterColour(BoosterBubbleType t) {
  switch (t) {
    case BoosterBubbleType::Bomb: return 0x2b2b2bff;
    case BoosterBubbleType::HorizontalBomb: return 0xd8452cff;
    case BoosterBubbleType::ColorBomb: return 0xffffffff;
  }
  return 0x808080ff;
}

}  // namespace

TemplateBuilder BubbleTemplates::Color(ColorBubbleType type) {
  return [type](World& w, Transform* parent) -> GameObject& {
    GameObject* root = nullptr;
    auto& b = BubbleObject<ColorBubble>(w, "ColorBubble " + std::string(ToString(type)),
                                        GlossySprite(kBubbleColours[static_cast<size_t>(ToIndex(type))]), root);
    b.Type = type;
    if (parent) root->transform().SetParent(parent, false);
    return *root;
  };
}

TemplateBuilder BubbleTemplates::Blocker(BlockerBubbleType type) {
  return [type](World& w, Transform* parent) -> GameObject& {
    GameObject* root = nullptr;
    auto& b = BubbleObject<BlockerBubble>(w, std::string(ToString(type)), GlossySprite(BlockerColour(type)), root);
    b.Type = type;
    if (parent) root->transform().SetParent(parent, false);
    return *root;
  };
}

TemplateBuilder BubbleTemplates::Booster(BoosterBubbleType type) {
  return [type](World& w, Transform* parent) -> GameObject& {
    GameObject* root = nullptr;
    Sprite s = GlossySprite(BoosterColour(type));
    std::string name(ToString(type));
    switch (type) {
      case BoosterBubbleType::Bomb: BubbleObject<BombBubble>(w, name, s, root); break;
      case BoosterBubbleType::HorizontalBomb: BubbleObject<HorizontalBombBubble>(w, name, s, root); break;
      case BoosterBubbleType::ColorBomb: BubbleObject<ColorBombBubble>(w, name, s, root); break;
    }
    if (parent) root->transform().SetParent(parent, false);
    return *root;
  };
}

TemplateBuilder BubbleTemplates::PurchasableBooster(PurchasableBoosterBubbleType type) {
  return [type](World& w, Transform* parent) -> GameObject& {
    GameObject* root = nullptr;
    Sprite s = GlossySprite(0xfff4c2ff);
    std::string name = "Booster " + std::string(ToString(type));
    switch (type) {
      case PurchasableBoosterBubbleType::RainbowBubble: BubbleObject<RainbowBoosterBubble>(w, name, s, root); break;
      case PurchasableBoosterBubbleType::HorizontalBomb:
        BubbleObject<HorizontalBombBoosterBubble>(w, name, s, root);
        break;
      case PurchasableBoosterBubbleType::CircleBomb: BubbleObject<CircleBombBoosterBubble>(w, name, s, root); break;
      case PurchasableBoosterBubbleType::ColorBomb: BubbleObject<ColorBombBoosterBubble>(w, name, s, root); break;
      case PurchasableBoosterBubbleType::SuperAim:  // lengthens the aim; no bubble of its own
        BubbleObject<BombBoosterBubble>(w, name, s, root);
        break;
    }
    if (parent) root->transform().SetParent(parent, false);
    return *root;
  };
}

TemplateBuilder BubbleTemplates::Collectable(CollectableBubbleType type) {
  return [type](World& w, Transform* parent) -> GameObject& {
    GameObject* root = nullptr;
    auto& b = BubbleObject<CollectableBubble>(w, std::string(ToString(type)), GlossySprite(0x39c6d6ff), root);
    b.Type = type;
    if (parent) root->transform().SetParent(parent, false);
    return *root;
  };
}

TemplateBuilder BubbleTemplates::Energy() {
  return [](World& w, Transform* parent) -> GameObject& {
    GameObject* root = nullptr;
    BubbleObject<SpecialBubble>(w, "EnergyBubble", GlossySprite(0xfff07aff), root);
    if (parent) root->transform().SetParent(parent, false);
    return *root;
  };
}

TemplateBuilder BubbleTemplates::Cover(CoverType type) {
  return [type](World& w, Transform* parent) -> GameObject& {
    GameObject& root = w.CreateObject(std::string(ToString(type)) + "Cover", parent);
    if (type == CoverType::Cloud) {
      root.AddComponent<CloudCover>();
      root.AddComponent<SpriteRenderer>(DiscSprite(0xf4f7fbe6, 0.35f, 1.1f)).order = 2;
    } else {
      root.AddComponent<IceCover>();
      root.AddComponent<SpriteRenderer>(DiscSprite(0xbfe6ffa0, 0.15f, 1.05f)).order = 2;
    }
    return root;
  };
}

TemplateBuilder BubbleTemplates::Leaf() {
  return [](World& w, Transform* parent) -> GameObject& {
    GameObject& root = w.CreateObject("Leaf", parent);
    root.AddComponent<bg::Leaf>();
    Visual(w, root, DiscSprite(0x4caf50ff, 0.05f, 0.8f), 3);
    GameObject& mouth = w.CreateObject("Mouth", &root.transform());
    mouth.AddComponent<SpriteRenderer>(DiscSprite(0x2e5d2eff, 0.f, 0.2f)).order = 4;
    GameObject& tears = w.CreateObject("Tears", &root.transform());
    tears.AddComponent<SpriteRenderer>(DiscSprite(0x8fd3ffff, 0.f, 0.15f)).order = 4;
    tears.SetActive(false);
    return root;
  };
}

TemplateBuilder BubbleTemplates::Particle(const char* name) {
  std::string n = name;
  return [n](World& w, Transform* parent) -> GameObject& {
    GameObject& root = w.CreateObject(n, parent);
    root.AddComponent<AutoKillPooled>().Delay = 0.5f;
    root.AddComponent<SpriteRenderer>(DiscSprite(0xffffff80, 1.f, 1.4f)).order = 5;
    return root;
  };
}

TemplateBuilder BubbleTemplates::TopLine() {
  return [](World& w, Transform* parent) -> GameObject& {
    static TexturePtr tex = ProceduralArt::Capsule(kPixels * 10, kPixels / 8, Color::FromRgba(0xffffffb0));
    GameObject& root = w.CreateObject("TopLine", parent);
    root.AddComponent<SpriteRenderer>(ProceduralArt::MakeSprite(tex, kPixels / kBubbleSize)).order = 0;
    return root;
  };
}

BubbleTemplates::Pools BubbleTemplates::BuildPools(World& w, Transform* parent, int fxInitialSize) {
  Pools out;
  auto makePool = [&w](Transform& under, const std::string& name, TemplateBuilder builder, int initial) {
    GameObject& o = w.CreateObject(name, &under);
    auto& pool = o.AddComponent<ObjectPool>();
    pool.Template = std::move(builder);
    pool.InitialSize = initial;
    return Ref<ObjectPool>(&pool);
  };

  GameObject& bubbles = w.CreateObject("BubblePool", parent);
  auto& bp = bubbles.AddComponent<BubblePool>();
  Transform& bt = bubbles.transform();
  for (int i = 0; i < kNumColorBubbleTypes; ++i) {
    auto t = static_cast<ColorBubbleType>(i);
    bp.ColorBubblePools.push_back(makePool(bt, "Pool " + std::string(ToString(t)), Color(t), 30));
  }
  for (int i = 0; i < kNumBoosterBubbleTypes; ++i) {
    auto t = static_cast<BoosterBubbleType>(i);
    bp.BoosterBubblePools.push_back(makePool(bt, "Pool " + std::string(ToString(t)), Booster(t), 0));
  }
  for (int i = 0; i < kNumBlockerBubbleTypes; ++i) {
    auto t = static_cast<BlockerBubbleType>(i);
    bp.BlockerBubblePools.push_back(makePool(bt, "Pool " + std::string(ToString(t)), Blocker(t), 0));
  }
  for (int i = 0; i < kNumCollectableBubbleTypes; ++i) {
    auto t = static_cast<CollectableBubbleType>(i);
    bp.CollectableBubblePools.push_back(makePool(bt, "Pool " + std::string(ToString(t)), Collectable(t), 0));
  }
  bp.CoverPools.emplace_back();  // None has no cover
  bp.CoverPools.push_back(makePool(bt, "Pool IceCover", Cover(CoverType::Ice), 0));
  bp.CoverPools.push_back(makePool(bt, "Pool CloudCover", Cover(CoverType::Cloud), 0));
  bp.PurchasableBoosterBubblePools.emplace_back();  // super aim makes no bubble
  for (int i = 1; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    auto t = static_cast<PurchasableBoosterBubbleType>(i);
    bp.PurchasableBoosterBubblePools.push_back(makePool(bt, "Pool Booster " + std::string(ToString(t)), PurchasableBooster(t), 0));
  }
  bp.EnergyBubblePool = makePool(bt, "Pool EnergyBubble", Energy(), 0);
  bp.LeafPool = makePool(bt, "Pool Leaf", Leaf(), 0);
  out.bubblePool = &bp;

  GameObject& fx = w.CreateObject("FxPool", parent);
  auto& fp = fx.AddComponent<FxPool>();
  Transform& ft = fx.transform();
  for (int i = 0; i < kNumColorBubbleTypes; ++i) {
    fp.ColorBubbleParticlePools.push_back(makePool(ft, "Fx " + std::string(ToString(static_cast<ColorBubbleType>(i))),
                                                   Particle("ColorBurst"), fxInitialSize));
  }
  for (int i = 0; i < kNumBlockerBubbleTypes; ++i) {
    fp.BlockerBubbleParticlePools.push_back(
        makePool(ft, "Fx " + std::string(ToString(static_cast<BlockerBubbleType>(i))), Particle("BlockerBurst"), fxInitialSize));
  }
  for (int i = 0; i < kNumBoosterBubbleTypes; ++i) {
    fp.BoosterBubbleParticlePools.push_back(
        makePool(ft, "Fx " + std::string(ToString(static_cast<BoosterBubbleType>(i))), Particle("BoosterBurst"), fxInitialSize));
  }
  for (int i = 0; i < kNumCollectableBubbleTypes; ++i) {
    fp.CollectableBubbleParticlePools.push_back(makePool(
        ft, "Fx " + std::string(ToString(static_cast<CollectableBubbleType>(i))), Particle("CollectableBurst"), fxInitialSize));
  }
  fp.CoverParticlePools.emplace_back();
  fp.CoverParticlePools.push_back(makePool(ft, "Fx Ice", Particle("IceBurst"), fxInitialSize));
  fp.CoverParticlePools.push_back(makePool(ft, "Fx Cloud", Particle("CloudBurst"), fxInitialSize));
  fp.LeafParticlePool = makePool(ft, "Fx Leaf", Particle("LeafBurst"), fxInitialSize);
  fp.EnergyBubblePool = makePool(ft, "Fx Energy", Particle("EnergyBurst"), fxInitialSize);
  out.fxPool = &fp;
  return out;
}

}  // namespace bg
