/*
 * Paints the textures of bubbles, covers, the leaf, particle effects and the top line in code, and
 * hands out builders that assemble the matching game objects. A type is first turned into a look,
 * the look is painted once and kept in a static cache, and each sprite made from it shares that
 * texture. The builders are functions that create nothing until they are called with a world and a
 * parent. BuildPools stores one builder in each pool it creates, filling the lists in the order of
 * the enum values because the pool getters look entries up by that value. The symbols on colour
 * bubbles follow a stored preference that is read whenever a colour sprite is requested.
 */
#include "level/bubble_templates.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "level/bubble.h"
#include "level/bubble_pool.h"
#include "level/covers.h"
#include "level/object_pool.h"
#include "level/preference_keys.h"
#include "platform/core/world.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/render/art.h"
#include "platform/render/raster.h"
#include "platform/render/shape_paint.h"
#include "platform/render/symbol_shapes.h"
#include "platform/render/sprite_renderer.h"
#include "platform/storage/preferences.h"

namespace bg {

namespace {

// Dividing this by kBubbleSize gives the pixels per unit passed to MakeSprite, so a texture of 64
// pixels shows exactly one bubble wide. Larger or smaller textures use the same ratio and keep
// their relative size.
constexpr int kPixels = 64;  // texture size of one bubble; the sprite spans kBubbleSize units

// Indexed by ToIndex of the colour, so the rows must stay in the enum's order. The values are
// 0xRRGGBBAA. A colour added to the enum without a row here would get 0, which is fully
// transparent.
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
  // A new key yields an empty pointer, which is the sign that the texture still has to be painted.
  // The reference stays valid because a std::map does not move its entries.
  auto& tex = cache[rgba];
  if (!tex) tex = ProceduralArt::GlossyCircle(kPixels, Color::FromRgba(rgba));
  return ProceduralArt::MakeSprite(tex, kPixels / BubbleTemplates::kBubbleSize);
}

// A colour bubble with its colour's symbol, the gloss painted again over the symbol.
void Gloss(Texture& t, float strength);
Sprite MarkedSprite(ColorBubbleType type) {
  static std::map<ColorBubbleType, TexturePtr> cache;
  auto& tex = cache[type];
  if (!tex) {
    // Works on its own copy, so the symbol does not end up in the texture that GlossyCircle
    // returned.
    auto t = std::make_shared<Texture>(*ProceduralArt::GlossyCircle(kPixels, Color::FromRgba(kBubbleColours[static_cast<size_t>(ToIndex(type))])));
    // The mark's box is half the bubble, 32 pixels, and sits one pixel below the centre, since y
    // grows downwards.
    BubbleTemplates::PaintColourMark(*t, type, kPixels / 2.f, kPixels / 2.f + 1, kPixels * 0.5f, BubbleTemplates::MarkInk(type));
    Gloss(*t, 0.3f);
    tex = t;
  }
  return ProceduralArt::MakeSprite(tex, kPixels / BubbleTemplates::kBubbleSize);
}

// A disc of `scale` bubble widths. The texture itself is made smaller or larger while the pixels
// per unit stay fixed, so a scale of 0.8 gives 51 pixels and a sprite about 0.8 bubbles wide.
Sprite DiscSprite(uint32_t rgba, float softness, float scale = 1.f) {
  static std::map<std::pair<uint32_t, int>, TexturePtr> cache;
  int px = static_cast<int>(kPixels * scale);
  // Size and softness are packed into one number: 51 pixels at softness 0.05 gives 51005. Softness
  // is kept in hundredths, so two values closer than that can share a texture, and it must stay
  // below 10 to keep clear of the size digits.
  auto& tex = cache[{rgba, px * 1000 + static_cast<int>(softness * 100)}];
  if (!tex) tex = ProceduralArt::Disc(px, Color::FromRgba(rgba), softness);
  return ProceduralArt::MakeSprite(tex, kPixels / BubbleTemplates::kBubbleSize);
}

// The looks of the special bubbles: a symbol painted onto (or into) a glossy ball, so a fish,
// a stone or a bomb reads at a glance and never passes for a colour bubble.
enum class Look { Fish, Stone, Iron, Void, Sticky, Bomb, RowBomb, RingBomb, ColourBomb, Rainbow };

using symbol::CircleDistance;
using symbol::Rgb;
using symbol::SegmentDistance;

// Eased step from 0 at e0 to 1 at e1, flat at both ends; halfway between them it gives 0.5. The
// two edges must differ, as their difference is the divisor.
float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// The painters below work in texture pixels with y growing downwards, so a smaller y is nearer the
// top.
constexpr float kC = kPixels / 2.f;  // centre of a bubble texture
// Signed distance to the ball's edge: negative inside, zero on the rim at radius 31.5, positive
// outside. The shape functions here share this convention, which lets min join shapes, max
// intersect them and fabs(d) - w turn an outline into a band.
float BallDistance(float x, float y) { return CircleDistance(x, y, kC, kC, kC - 0.5f); }

// Returns a fresh copy on each call because the painters draw straight into it. The colour is
// 0xRRGGBB here, without the alpha byte that GlossySprite expects.
std::shared_ptr<Texture> GlossyBase(uint32_t rgb) {
  return std::make_shared<Texture>(*ProceduralArt::GlossyCircle(kPixels, Rgb(rgb)));
}

// Paints the glossy highlight again over a symbol, so the ball still looks like glass.
void Gloss(Texture& t, float strength) {
  PaintShape(t, BallDistance, [=](float x, float y, float) {
    // Moves the origin to the middle of the highlight, up and left of the centre at about pixel
    // (22, 19), in units of the ball's radius.
    float nx = (x - kC) / kC + 0.30f, ny = (y - kC) / kC + 0.40f;
    float ca = std::cos(-0.6f), sa = std::sin(-0.6f);
    // Turns the point by -0.6 radians and divides by the half axes, so the tilted ellipse becomes
    // a unit circle and its edge lies at length 1.
    float ex = (nx * ca - ny * sa) / 0.46f, ey = (nx * sa + ny * ca) / 0.27f;
    // The small bright spot is solid up to 0.06 radii and gone at 0.13. Its 0.9 opacity does not
    // depend on `strength`, so even a weak gloss keeps a clear glint.
    float spot = 1 - Smooth(0.06f, 0.13f, std::hypot(nx - 0.12f, ny - 0.07f));
    return Color{1, 1, 1, std::max((1 - Smooth(0.35f, 1.0f, std::hypot(ex, ey))) * strength, spot * 0.9f)};
  });
}

// A shape kept inside the ball.
template <class Sdf>
auto InBall(Sdf sdf) {
  // Taking the larger distance keeps only what lies in both shapes. The added 1.5 shrinks the ball
  // by that many pixels, so a symbol stops short of the rim.
  return [sdf](float x, float y) { return std::max(sdf(x, y), BallDistance(x, y) + 1.5f); };
}

void PaintStone(Texture& t) {
  // Flat facets a shade lighter or darker, then cracks with a light lip below them.
  const std::array<Vec2, 4> lit{Vec2{8, 20}, Vec2{30, 10}, Vec2{34, 26}, Vec2{14, 34}};
  const std::array<Vec2, 4> dark{Vec2{36, 30}, Vec2{58, 26}, Vec2{56, 50}, Vec2{40, 54}};
  PaintShape(t, InBall([&](float x, float y) { return PolygonDistance(x, y, lit.data(), lit.size()); }),
             [](float, float, float) { return Color{1, 1, 1, 0.16f}; });
  PaintShape(t, InBall([&](float x, float y) { return PolygonDistance(x, y, dark.data(), dark.size()); }),
             [](float, float, float) { return Color{0.1f, 0.1f, 0.14f, 0.22f}; });
  // A jagged crack down the stone with one branch off to the right.
  const std::array<Vec2, 11> crack{Vec2{12, 15}, Vec2{20, 21}, Vec2{18, 28}, Vec2{27, 33}, Vec2{24, 41}, Vec2{32, 49},
                                   Vec2{30, 58}, Vec2{27, 33}, Vec2{36, 29}, Vec2{41, 35}, Vec2{51, 32}};
  // Pairs of indices into `crack`. Point 7 repeats point 3, where the branch starts, and the pair
  // 6 to 7 is left out; including it would draw a line from the foot of the crack back up to the
  // fork.
  const int segs[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {7, 8}, {8, 9}, {9, 10}};
  // Builds the whole crack shifted by (dx, dy) with half width w, so the same outline serves for
  // the light lip and the dark line.
  auto cracks = [&](float dx, float dy, float w) {
    return InBall([&crack, &segs, dx, dy, w](float x, float y) {
      float d = 1e9f;
      for (const auto& s : segs) {
        const Vec2 a = crack[static_cast<size_t>(s[0])], b = crack[static_cast<size_t>(s[1])];
        // The smallest distance to a segment is the distance to the joined line, so the
        // overlapping ends do not darken the joints.
        d = std::min(d, SegmentDistance(x, y, a.x + dx, a.y + dy, b.x + dx, b.y + dy, w));
      }
      return d;
    });
  };
  // The light copy goes first, shifted right and down. The dark crack then covers most of it and
  // leaves just a thin lip visible.
  PaintShape(t, cracks(0.9f, 1.3f, 1.1f), [](float, float, float) { return Color{1, 1, 1, 0.35f}; });
  PaintShape(t, cracks(0, 0, 1.35f), [](float, float, float) { return Color{0.2f, 0.2f, 0.24f, 0.9f}; });
  Gloss(t, 0.25f);
}

void PaintIron(Texture& t) {
  // A brushed sheen across the steel, a groove and four rivets.
  PaintShape(t, BallDistance, [](float x, float y, float) {
    // Constant along lines from top left to bottom right, which gives the sheen its slant; it is 0
    // on the diagonal through the centre.
    float u = (x - y) / kPixels;  // across the diagonal
    // Two bell curves: a broad band centred at -0.12 and a narrow one at 0.3. On the diagonal, u =
    // 0, the first gives 0.45 / e, about 0.17, and the second practically nothing.
    float band = std::exp(-std::pow((u + 0.12f) / 0.12f, 2.f)) * 0.45f + std::exp(-std::pow((u - 0.3f) / 0.05f, 2.f)) * 0.3f;
    return Color{1, 1, 1, band};
  });
  // The groove is a ring 2.4 pixels wide at radius 17.6. The light ring painted next is thinner
  // and shifted down and right, so the groove looks cut into the metal.
  PaintShape(t, [](float x, float y) { return std::fabs(CircleDistance(x, y, kC, kC, kC * 0.55f)) - 1.2f; },
             [](float, float y, float) { return Color{0.12f, 0.14f, 0.18f, y < kC ? 0.75f : 0.55f}; });
  PaintShape(t, [](float x, float y) { return std::fabs(CircleDistance(x, y, kC + 0.8f, kC + 1.2f, kC * 0.55f)) - 0.7f; },
             [](float, float y, float) { return Color{1, 1, 1, y > kC ? 0.45f : 0.2f}; });
  for (int i = 0; i < 4; ++i) {
    // Rivets sit at 45, 135, 225 and 315 degrees, about 24.6 pixels from the centre, between the
    // groove and the rim.
    float a = kPi / 4 + static_cast<float>(i) * kPi / 2;
    float rx = kC + std::cos(a) * kC * 0.77f, ry = kC + std::sin(a) * kC * 0.77f;
    // Shadow, rivet and glint have to be painted in this order, each partly covering the one
    // before.
    symbol::Fill(t, [=](float x, float y) { return CircleDistance(x, y, rx + 0.6f, ry + 0.9f, 3.9f); }, Color{0.05f, 0.06f, 0.08f, 0.7f});
    PaintShape(t, [=](float x, float y) { return CircleDistance(x, y, rx, ry, 3.3f); }, [=](float x, float y, float) {
      // Shades from light at the upper left to dark at the lower right: the middle of the rivet
      // gives 0.5, and a point 1.65 pixels left and up of it gives 1.
      float k = Clamp01(0.5f - ((x - rx) + (y - ry)) / 6.6f);
      return Color::Lerp(Rgb(0x56606c), Rgb(0xdfe5ec), k);
    });
    symbol::Fill(t, [=](float x, float y) { return CircleDistance(x, y, rx - 1.1f, ry - 1.1f, 0.9f); }, Color::White());
  }
  Gloss(t, 0.35f);
}

void PaintVoid(Texture& t) {
  // Three ice-bright arms winding into a black core: a hole in the grid, never a purple bubble.
  PaintShape(t, InBall([](float x, float y) { return CircleDistance(x, y, kC, kC, kC * 0.86f); }), [](float x, float y, float) {
    float r = std::hypot(x - kC, y - kC) / kC;
    float a = std::atan2(y - kC, x - kC);
    // Three times the angle makes three arms, and the term in r turns them further the farther out
    // they are, which makes the spiral. The jump of atan2 from pi to -pi leaves no seam, since
    // three full turns bring the sine back to the same value.
    float v = std::sin(3 * a + 10 * r);
    // The last two factors fade the arms out towards the rim (gone at 0.86 of the radius) and near
    // the middle (gone below 0.1), so the core stays black.
    float arm = Smooth(0.1f, 0.9f, v) * (1 - Smooth(0.6f, 0.86f, r)) * Smooth(0.1f, 0.25f, r);
    Color c = Color::Lerp(Rgb(0xeaffff), Rgb(0x31c6e8), Clamp01(r * 1.6f));
    c.a = arm * 0.95f;
    return c;
  });
  // The core has radius 6.4 and its opacity grows inwards, reaching full about 2.6 pixels from the
  // centre, so it has no hard edge.
  PaintShape(t, [](float x, float y) { return CircleDistance(x, y, kC, kC, kC * 0.2f); },
             [](float, float, float d) { return Color{0.02f, 0, 0.05f, Clamp01(-d / (kC * 0.12f))}; });
  Gloss(t, 0.4f);
}

void PaintSticky(Texture& t) {
  // Darker goo running down from the top, with drops hanging off it, and a few air bubbles.
  const float drips[][3] = {{17, 40, 3.6f}, {31, 48, 4.2f}, {44, 38, 3.2f}};
  auto goo = InBall([&drips](float x, float y) {
    // Everything above a wavy line around y = 24 counts as goo. The wave never rises above y =
    // 21.8, so the stems, which start at y = 20, join it without a gap.
    float d = y - (24 + 2.2f * std::sin(x * 0.35f));
    for (const auto& dr : drips) {
      d = std::min(d, SegmentDistance(x, y, dr[0], 20, dr[0], dr[1], dr[2] * 0.7f));
      d = std::min(d, CircleDistance(x, y, dr[0], dr[1], dr[2]));
    }
    return d;
  });
  PaintShape(t, goo, [](float, float y, float d) {
    Color c = Color::Lerp(Rgb(0x5f8f12), Rgb(0x4c7a0c), Clamp01(y / kPixels));
    // Darkens the last 2.5 pixels before the edge of the goo, which gives it a thick look.
    return Color::Lerp(c, Rgb(0x3c620a), Smooth(-2.5f, 0.f, d) * 0.6f);
  });
  // A small glint at the upper left of each drop, placed and sized in proportion to the drop's
  // radius.
  for (const auto& dr : drips) {
    symbol::Fill(t, [&dr](float x, float y) { return CircleDistance(x, y, dr[0] - dr[2] * 0.35f, dr[1] - dr[2] * 0.3f, dr[2] * 0.3f); },
                 Color{1, 1, 1, 0.7f});
  }
  // Centre and radius of each air bubble; the fabs below draws it as a ring 1.2 pixels wide.
  const float air[][3] = {{22, 52, 2.6f}, {40, 54, 1.8f}, {50, 46, 1.5f}};
  for (const auto& b : air) {
    symbol::Fill(t, [&b](float x, float y) { return std::fabs(CircleDistance(x, y, b[0], b[1], b[2])) - 0.6f; }, Color{1, 1, 1, 0.75f});
  }
  Gloss(t, 0.45f);
}

void PaintFishBubble(Texture& t) {
  symbol::Fish(t, 0, 0, kPixels);
  const float air[][3] = {{48, 22, 2.2f}, {52, 14, 1.5f}};
  for (const auto& b : air) {
    symbol::Fill(t, [&b](float x, float y) { return std::fabs(CircleDistance(x, y, b[0], b[1], b[2])) - 0.6f; }, Color{1, 1, 1, 0.85f});
  }
  Gloss(t, 0.4f);
}

// Unlike the full balls, a bomb starts from an empty canvas, because its body is smaller than the
// texture and leaves room for the fuse. BombBody supplies the body's centre and radius, and the
// fuse is painted last, over the body.
std::shared_ptr<Texture> BombTexture(uint32_t body) {
  auto t = std::make_shared<Texture>(kPixels, kPixels);
  const symbol::BombLayout b = symbol::BombBody(0, 0, kPixels);
  const int d = static_cast<int>(std::lround(2 * b.r));
  auto ball = ProceduralArt::GlossyCircle(d, Rgb(body));
  // The offset is rounded to whole pixels so that the ball's pixels land on the canvas grid rather
  // than between its cells.
  Blit(*t, *ball, {0, 0, d, d},
       Affine2D::Translate(std::round(b.cx - static_cast<float>(d) / 2), std::round(b.cy - static_cast<float>(d) / 2)));
  symbol::BombFuse(*t, 0, 0, kPixels);
  return t;
}

// Paints a new texture on every call; LookSprite is what keeps the result. Plain bomb and ring
// bomb share a body colour, so it is the blast ring that tells them apart.
TexturePtr PaintLook(Look look) {
  switch (look) {
    case Look::Fish: { auto t = GlossyBase(0x7fd3f5); PaintFishBubble(*t); return t; }
    case Look::Stone: { auto t = GlossyBase(0x8d8f94); PaintStone(*t); return t; }
    case Look::Iron: { auto t = GlossyBase(0x6b7683); PaintIron(*t); return t; }
    case Look::Void: { auto t = GlossyBase(0x0b0d16); PaintVoid(*t); return t; }
    case Look::Sticky: { auto t = GlossyBase(0x9bd33a); PaintSticky(*t); return t; }
    case Look::Bomb: return BombTexture(0x34343f);
    case Look::RowBomb: { auto t = BombTexture(0xd8452c); symbol::RowArrows(*t, 0, 0, kPixels); return t; }
    case Look::RingBomb: { auto t = BombTexture(0x34343f); symbol::BlastRing(*t, 0, 0, kPixels); return t; }
    case Look::ColourBomb: { auto t = BombTexture(0x8e52d6); symbol::ColourDots(*t, 0, 0, kPixels); return t; }
    case Look::Rainbow: {
      auto t = std::make_shared<Texture>(kPixels, kPixels);
      symbol::RainbowBall(*t, kC, kC, kC - 0.5f);
      // Darkens the rim from 0.7 of the radius outwards, up to 35 percent black, to make the flat
      // rainbow look round. The gloss follows so that the shade does not dull it.
      PaintShape(*t, BallDistance, [](float x, float y, float) {
        float r = std::hypot(x - kC, y - kC) / kC;
        return Color{0, 0, 0, Smooth(0.7f, 1.0f, r) * 0.35f};
      });
      Gloss(*t, 0.7f);
      return t;
    }
  }
  // Reached just by a value outside the enum, which then shows as a plain grey ball.
  return GlossyBase(0x808080);
}

// Keyed by look rather than by bubble type, so a row bomb from the level and one that was bought
// share a texture.
Sprite LookSprite(Look look) {
  static std::map<Look, TexturePtr> cache;
  auto& tex = cache[look];
  if (!tex) tex = PaintLook(look);
  return ProceduralArt::MakeSprite(tex, kPixels / BubbleTemplates::kBubbleSize);
}

// This and the two functions below translate the gameplay enums into looks. Several types may
// share a look, and a value outside the enum falls back to the return after the switch.
Look BlockerLook(BlockerBubbleType t) {
  switch (t) {
    case BlockerBubbleType::Stone: return Look::Stone;
    case BlockerBubbleType::IronBubble: return Look::Iron;
    case BlockerBubbleType::VoidBubble: return Look::Void;
    case BlockerBubbleType::StickyBubble: return Look::Sticky;
  }
  return Look::Stone;
}

Look BoosterLook(BoosterBubbleType t) {
  switch (t) {
    case BoosterBubbleType::Bomb: return Look::Bomb;
    case BoosterBubbleType::HorizontalBomb: return Look::RowBomb;
    case BoosterBubbleType::ColorBomb: return Look::ColourBomb;
  }
  return Look::Bomb;
}

Look PurchasableLook(PurchasableBoosterBubbleType t) {
  switch (t) {
    case PurchasableBoosterBubbleType::RainbowBubble: return Look::Rainbow;
    case PurchasableBoosterBubbleType::HorizontalBomb: return Look::RowBomb;
    case PurchasableBoosterBubbleType::CircleBomb: return Look::RingBomb;
    case PurchasableBoosterBubbleType::ColorBomb: return Look::ColourBomb;
    case PurchasableBoosterBubbleType::SuperAim: break;  // lengthens the aim; it shows no bubble
  }
  return Look::Bomb;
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
  // The root is created without a parent. The builders attach it afterwards, once its components
  // and visual are in place.
  GameObject& root = w.CreateObject(name);
  root.layer = Layers::NameToLayer("Bubble");
  T& bubble = root.AddComponent<T>();
  auto& collider = root.AddComponent<CircleCollider2D>();
  // The radius is 0.45 of a bubble's width.
  collider.SetRadius(BubbleTemplates::kBubbleSize * 0.5f * 0.9f);  // a little inside the sprite
  auto& body = root.AddComponent<Rigidbody2D>();
  body.SetBodyType(RigidbodyType2D::Dynamic);
  body.SetGravityScale(0);  // flight and falls move it; world gravity alone never does
  root.AddComponent<Falling>();
  Visual(w, root, std::move(sprite));
  // The component is the return value, so that callers can set its type, and the object comes back
  // through this pointer, which they need for parenting and for their own result.
  rootOut = &root;
  return bubble;
}

}  // namespace

// Off when nothing has been stored yet, and just the value 1 counts as on.
bool BubbleTemplates::ColourMarksShown() { return Preferences::GetInt(PreferenceKeys::ColorBlindEnabled, 0) == 1; }

void BubbleTemplates::SetColourMarksShown(bool shown) {
  // Setting the current value again neither writes nor signals, so listeners run only on a real
  // change.
  if (shown == ColourMarksShown()) return;
  // Stored before the signal goes out, so a listener that asks for ColorSprite already gets the
  // new look.
  Preferences::SetInt(PreferenceKeys::ColorBlindEnabled, shown ? 1 : 0);
  ColourMarksChanged().Emit();
}

Signal<>& BubbleTemplates::ColourMarksChanged() {
  // A function static is created on first use, so listeners can connect from any start-up code,
  // and all of them share this one signal.
  static Signal<> changed;
  return changed;
}

bg::Color BubbleTemplates::BubbleColour(ColorBubbleType type) {
  const int i = ToIndex(type);
  // A value outside the table gives white instead of reading past the end.
  if (i < 0 || i >= kNumColorBubbleTypes) return bg::Color::White();
  return bg::Color::FromRgba(kBubbleColours[static_cast<size_t>(i)]);
}

// Dark ink for the five lighter colours and white for the rest, so the symbol stands out from the
// ball. Inside this class plain Color names the builder method, hence the bg:: prefix on the
// colour values.
bg::Color BubbleTemplates::MarkInk(ColorBubbleType type) {
  switch (type) {
    case ColorBubbleType::Green:
    case ColorBubbleType::Orange:
    case ColorBubbleType::Pink:
    case ColorBubbleType::White:
    case ColorBubbleType::Yellow: return bg::Color{0.09f, 0.09f, 0.13f, 0.88f};
    default: return bg::Color{1, 1, 1, 0.95f};
  }
}

// Each colour gets a different outline, so the marks can be told apart without seeing the colour.
// Positions and sizes are in pixels of `t` and scale with `size`, so the same marks can be drawn
// into other textures. A value outside the enum paints nothing.
void BubbleTemplates::PaintColourMark(Texture& t, ColorBubbleType type, float cx, float cy, float size, bg::Color ink) {
  const float h = size / 2;  // the mark fits a box of `size` around the centre
  // Below a size of 16 the stroke stops shrinking, so small marks stay legible. On a bubble the
  // size is 32 and this gives 2.4 pixels.
  const float line = std::max(1.2f, size * 0.075f);  // half the width of a stroke
  auto fill = [&](auto sdf) { symbol::Fill(t, sdf, ink); };
  auto poly = [&](std::vector<Vec2> v) {
    // The points are moved into the function object itself, so they live as long as the shape that
    // reads them.
    fill([v = std::move(v)](float x, float y) { return PolygonDistance(x, y, v.data(), v.size()); });
  };
  switch (type) {
    case ColorBubbleType::Black:  // a ring
      // With a size of 32 the ring runs from about 7.5 to 12.3 pixels from the centre.
      fill([=](float x, float y) { return std::fabs(CircleDistance(x, y, cx, cy, h * 0.62f)) - line; });
      break;
    case ColorBubbleType::Blue:  // a square
      // The larger of the two axis distances is the same all along a square's side; half a side is
      // 0.55 h.
      fill([=](float x, float y) { return std::max(std::fabs(x - cx), std::fabs(y - cy)) - h * 0.55f; });
      break;
    case ColorBubbleType::Brown:  // a plus
      fill([=](float x, float y) {
        return std::min(SegmentDistance(x, y, cx - h * 0.7f, cy, cx + h * 0.7f, cy, line * 1.3f),
                        SegmentDistance(x, y, cx, cy - h * 0.7f, cx, cy + h * 0.7f, line * 1.3f));
      });
      break;
    case ColorBubbleType::Green:  // a triangle, point up
      poly({{cx, cy - h * 0.75f}, {cx + h * 0.78f, cy + h * 0.55f}, {cx - h * 0.78f, cy + h * 0.55f}});
      break;
    case ColorBubbleType::Orange:  // two bars
      fill([=](float x, float y) {
        return std::min(SegmentDistance(x, y, cx - h * 0.65f, cy - h * 0.3f, cx + h * 0.65f, cy - h * 0.3f, line * 1.2f),
                        SegmentDistance(x, y, cx - h * 0.65f, cy + h * 0.3f, cx + h * 0.65f, cy + h * 0.3f, line * 1.2f));
      });
      break;
    case ColorBubbleType::Pink:  // a heart
      fill([=](float x, float y) {
        const Vec2 v[] = {{cx - h * 0.7f, cy - h * 0.08f}, {cx + h * 0.7f, cy - h * 0.08f}, {cx, cy + h * 0.72f}};
        // The heart is a downward triangle joined by min with two circles that form its lobes.
        float d = PolygonDistance(x, y, v, 3);
        d = std::min(d, CircleDistance(x, y, cx - h * 0.36f, cy - h * 0.25f, h * 0.38f));
        return std::min(d, CircleDistance(x, y, cx + h * 0.36f, cy - h * 0.25f, h * 0.38f));
      });
      break;
    case ColorBubbleType::Purple: {  // a five-pointed star
      std::vector<Vec2> v;
      for (int i = 0; i < 10; ++i) {
        // Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The
        // first is at -90 degrees, which points up because y grows downwards.
        const float a = -kPi / 2 + static_cast<float>(i) * kPi / 5, r = i % 2 ? h * 0.36f : h * 0.82f;
        v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
      }
      poly(std::move(v));
      break;
    }
    case ColorBubbleType::Red:  // a diamond
      poly({{cx, cy - h * 0.8f}, {cx + h * 0.6f, cy}, {cx, cy + h * 0.8f}, {cx - h * 0.6f, cy}});
      break;
    case ColorBubbleType::White:  // a crescent
      fill([=](float x, float y) {
        // Negating the second circle's distance turns it inside out, so the max cuts it from the
        // first and leaves the crescent.
        return std::max(CircleDistance(x, y, cx, cy, h * 0.68f), -CircleDistance(x, y, cx + h * 0.38f, cy - h * 0.18f, h * 0.55f));
      });
      break;
    case ColorBubbleType::Yellow:  // three dots
      fill([=](float x, float y) {
        float d = CircleDistance(x, y, cx, cy - h * 0.42f, h * 0.24f);
        d = std::min(d, CircleDistance(x, y, cx - h * 0.45f, cy + h * 0.35f, h * 0.24f));
        return std::min(d, CircleDistance(x, y, cx + h * 0.45f, cy + h * 0.35f, h * 0.24f));
      });
      break;
  }
}

Sprite BubbleTemplates::ColorSprite(ColorBubbleType type) {
  // The preference is checked on each call, so a sprite fetched earlier keeps its look until
  // someone asks again. Both variants stay cached, which makes switching back cheap.
  return ColourMarksShown() ? MarkedSprite(type) : GlossySprite(kBubbleColours[static_cast<size_t>(ToIndex(type))]);
}
Sprite BubbleTemplates::BlockerSprite(BlockerBubbleType type) { return LookSprite(BlockerLook(type)); }
Sprite BubbleTemplates::BoosterSprite(BoosterBubbleType type) { return LookSprite(BoosterLook(type)); }
Sprite BubbleTemplates::CollectableSprite(CollectableBubbleType) { return LookSprite(Look::Fish); }

// The returned function captures just the type. The sprite is chosen when a copy is built, so
// copies made after the symbols are switched on carry them even if the pool was set up before.
TemplateBuilder BubbleTemplates::Color(ColorBubbleType type) {
  return [type](World& w, Transform* parent) -> GameObject& {
    GameObject* root = nullptr;
    auto& b = BubbleObject<ColorBubble>(w, "ColorBubble " + std::string(ToString(type)), ColorSprite(type), root);
    b.Type = type;
    // A null parent leaves the bubble at the top level of the world.
    if (parent) root->transform().SetParent(parent, false);
    return *root;
  };
}

TemplateBuilder BubbleTemplates::Blocker(BlockerBubbleType type) {
  return [type](World& w, Transform* parent) -> GameObject& {
    GameObject* root = nullptr;
    auto& b = BubbleObject<BlockerBubble>(w, std::string(ToString(type)), LookSprite(BlockerLook(type)), root);
    b.Type = type;
    if (parent) root->transform().SetParent(parent, false);
    return *root;
  };
}

TemplateBuilder BubbleTemplates::Booster(BoosterBubbleType type) {
  return [type](World& w, Transform* parent) -> GameObject& {
    GameObject* root = nullptr;
    Sprite s = LookSprite(BoosterLook(type));
    std::string name(ToString(type));
    // Each booster is a component class of its own, so the type selects a template instance here
    // instead of being stored in a field as in the colour and blocker builders.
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
    Sprite s = LookSprite(PurchasableLook(type));
    std::string name = "Booster " + std::string(ToString(type));
    switch (type) {
      case PurchasableBoosterBubbleType::RainbowBubble: BubbleObject<RainbowBoosterBubble>(w, name, s, root); break;
      case PurchasableBoosterBubbleType::HorizontalBomb:
        BubbleObject<HorizontalBombBoosterBubble>(w, name, s, root);
        break;
      case PurchasableBoosterBubbleType::CircleBomb: BubbleObject<CircleBombBoosterBubble>(w, name, s, root); break;
      case PurchasableBoosterBubbleType::ColorBomb: BubbleObject<ColorBombBoosterBubble>(w, name, s, root); break;
      // Keeps the switch complete. BuildPools makes no pool for this value, so its pools never run
      // this case.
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
    auto& b = BubbleObject<CollectableBubble>(w, std::string(ToString(type)), LookSprite(Look::Fish), root);
    b.Type = type;
    if (parent) root->transform().SetParent(parent, false);
    return *root;
  };
}

TemplateBuilder BubbleTemplates::Energy() {
  return [](World& w, Transform* parent) -> GameObject& {
    GameObject* root = nullptr;
    // Uses the plain glossy ball, so the colour symbol preference does not affect it.
    BubbleObject<SpecialBubble>(w, "EnergyBubble", GlossySprite(0xfff07aff), root);
    if (parent) root->transform().SetParent(parent, false);
    return *root;
  };
}

namespace {

// Ice: a clear blue crystal with a hard six-sided rim, facets and a glint; it shows the
// bubble's colour through it.
Sprite IceSprite() {
  // Painted once, on the first call, and then shared by all ice covers.
  static TexturePtr tex = [] {
    // Eight pixels more than a bubble at the same pixels per unit, so the ice is 72 / 64 = 1.125
    // bubbles wide and overlaps the rim.
    const int px = kPixels + 8;
    auto t = std::make_shared<Texture>(px, px);
    const float c = static_cast<float>(px) / 2, r = c - 2;
    std::vector<Vec2> hex;
    for (int i = 0; i < 6; ++i) {
      // Starting at 30 degrees puts one corner at the top and one at the bottom.
      const float a = kPi / 6 + static_cast<float>(i) * kPi / 3;
      hex.push_back({c + r * std::cos(a), c + r * std::sin(a)});
    }
    auto inside = [hex](float x, float y) { return PolygonDistance(x, y, hex.data(), hex.size()); };
    PaintShape(*t, inside, [=](float x, float y, float) {
      // Opacity rises from 0.30 at the lower left to 0.45 at the upper right, with 0.375 in the
      // middle; low enough for the bubble to show through.
      return bg::Color{0.55f, 0.85f, 1.f, 0.30f + 0.15f * Clamp01((x - y) / static_cast<float>(px) + 0.5f)};
    });
    // Lines from the centre to each corner divide the crystal into six facets.
    for (const Vec2& v : hex) {
      PaintShape(*t, [=](float x, float y) { return SegmentDistance(x, y, c, c, v.x, v.y, 0.9f); },
                 [](float, float, float) { return bg::Color{1, 1, 1, 0.45f}; });
    }
    // The pale rim covers distances from -4.2 to 0.2. The dark edge painted next takes -1.2 to
    // 0.4, so about three pixels of pale rim remain inside it. Swapping the two would hide most of
    // the dark edge.
    PaintShape(*t, [inside](float x, float y) { return std::fabs(inside(x, y) + 2.f) - 2.2f; },
               [](float, float, float) { return bg::Color{0.78f, 0.95f, 1.f, 0.95f}; });
    PaintShape(*t, [inside](float x, float y) { return std::fabs(inside(x, y) + 0.4f) - 0.8f; },
               [](float, float, float) { return bg::Color{0.15f, 0.45f, 0.75f, 0.9f}; });
    // A four-pointed glint at the top left.
    const float gx = c - r * 0.45f, gy = c - r * 0.45f;
    PaintShape(*t, [=](float x, float y) {
      return std::min(SegmentDistance(x, y, gx - 7, gy, gx + 7, gy, 1.1f), SegmentDistance(x, y, gx, gy - 7, gx, gy + 7, 1.1f));
    }, [](float, float, float) { return bg::Color{1, 1, 1, 0.95f}; });
    return TexturePtr(t);
  }();
  return ProceduralArt::MakeSprite(tex, kPixels / BubbleTemplates::kBubbleSize);
}

// Cloud: a lumpy grey-white puff with a blue-grey shade and outline, wider than a bubble, so it
// never passes for a white bubble.
Sprite CloudSprite() {
  static TexturePtr tex = [] {
    const int px = kPixels + 14;
    auto t = std::make_shared<Texture>(px, px);
    const float c = static_cast<float>(px) / 2;
    // Offset from the centre and radius of each puff. They reach at most 32 pixels from the centre
    // along either axis, so with the outline they still fit the 78 pixel texture.
    const float puffs[][3] = {{0, 4, 20}, {-17, 8, 14}, {17, 8, 14}, {-9, -10, 15}, {10, -11, 14}, {0, 18, 14}};
    auto cloud = [=](float x, float y) {
      float d = 1e9f;
      for (const auto& p : puffs) d = std::min(d, CircleDistance(x, y, c + p[0], c + p[1], p[2]));
      return d;
    };
    // The same shape grown by 1.5 pixels goes first; the cloud then covers all but that margin,
    // which remains as the outline.
    PaintShape(*t, [cloud](float x, float y) { return cloud(x, y) - 1.5f; },
               [](float, float, float) { return bg::Color{0.42f, 0.5f, 0.62f, 1}; });
    PaintShape(*t, cloud, [=](float, float y, float d) {
      bg::Color top = symbol::Rgb(0xfbfcff), bottom = symbol::Rgb(0xaab8cc);
      // Shades from near white to blue-grey over 26 pixels, starting 6 above the centre and ending
      // 20 below it.
      bg::Color col = bg::Color::Lerp(top, bottom, Clamp01((y - c + 6) / 26.f));
      return bg::Color::Lerp(col, symbol::Rgb(0xd7e0ec), Smooth(-3.f, 0.f, d) * 0.5f);
    });
    return TexturePtr(t);
  }();
  return ProceduralArt::MakeSprite(tex, kPixels / BubbleTemplates::kBubbleSize);
}

}  // namespace

Sprite BubbleTemplates::CoverSprite(CoverType type) {
  switch (type) {
    case CoverType::Ice: return IceSprite();
    case CoverType::Cloud: return CloudSprite();
    case CoverType::None: break;
  }
  // No cover gives an empty sprite.
  return {};
}

// The sprite sits on the root itself, with no visual child, and order 2 draws it over the bubble's
// order 1. Any type other than Cloud builds ice, so None must not be passed for an uncovered
// bubble.
TemplateBuilder BubbleTemplates::Cover(CoverType type) {
  return [type](World& w, Transform* parent) -> GameObject& {
    GameObject& root = w.CreateObject(std::string(ToString(type)) + "Cover", parent);
    if (type == CoverType::Cloud) {
      root.AddComponent<CloudCover>();
      root.AddComponent<SpriteRenderer>(CloudSprite()).order = 2;
    } else {
      root.AddComponent<IceCover>();
      root.AddComponent<SpriteRenderer>(IceSprite()).order = 2;
    }
    return root;
  };
}

TemplateBuilder BubbleTemplates::Leaf() {
  return [](World& w, Transform* parent) -> GameObject& {
    GameObject& root = w.CreateObject("Leaf", parent);
    // The bg:: prefix is needed because plain Leaf names this builder method here.
    root.AddComponent<bg::Leaf>();
    // The face is made of separate objects one order higher, so it is drawn over the body and its
    // parts can be switched on and off alone.
    Visual(w, root, DiscSprite(0x4caf50ff, 0.05f, 0.8f), 3);
    GameObject& mouth = w.CreateObject("Mouth", &root.transform());
    mouth.AddComponent<SpriteRenderer>(DiscSprite(0x2e5d2eff, 0.f, 0.2f)).order = 4;
    GameObject& tears = w.CreateObject("Tears", &root.transform());
    tears.AddComponent<SpriteRenderer>(DiscSprite(0x8fd3ffff, 0.f, 0.15f)).order = 4;
    // Built hidden; a leaf starts without tears.
    tears.SetActive(false);
    return root;
  };
}

TemplateBuilder BubbleTemplates::Particle(const char* name) {
  // Copies the name, so the builder does not depend on the caller's pointer still being valid when
  // a pool runs it later.
  std::string n = name;
  return [n](World& w, Transform* parent) -> GameObject& {
    GameObject& root = w.CreateObject(n, parent);
    root.AddComponent<AutoKillPooled>().Delay = 0.5f;
    // A soft, half transparent white disc, 89 pixels or about 1.4 bubbles wide, drawn above
    // everything else built here.
    root.AddComponent<SpriteRenderer>(DiscSprite(0xffffff80, 1.f, 1.4f)).order = 5;
    return root;
  };
}

TemplateBuilder BubbleTemplates::TopLine() {
  return [](World& w, Transform* parent) -> GameObject& {
    // Ten bubbles long and an eighth of a bubble high; order 0 puts it behind the bubbles.
    static TexturePtr tex = ProceduralArt::Capsule(kPixels * 10, kPixels / 8, Color::FromRgba(0xffffffb0));
    GameObject& root = w.CreateObject("TopLine", parent);
    root.AddComponent<SpriteRenderer>(ProceduralArt::MakeSprite(tex, kPixels / kBubbleSize)).order = 0;
    return root;
  };
}

// Creates two parent objects, one holding the bubble pools and one the effect pools, and returns
// pointers to their components. `fxInitialSize` applies to each effect pool separately, not to
// their total.
BubbleTemplates::Pools BubbleTemplates::BuildPools(World& w, Transform* parent, int fxInitialSize) {
  Pools out;
  // Creates one pool object below `under`, gives it its builder and starting size, and returns the
  // reference that goes into a list.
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
  // The position in the list is the enum value, so the loop must run from 0 without skipping any.
  // Colour pools start with 30 copies each, while the other bubble pools start with none.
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
  // The empty entry also keeps Ice and Cloud at their own values; without it every lookup would be
  // off by one.
  bp.CoverPools.emplace_back();  // None has no cover
  bp.CoverPools.push_back(makePool(bt, "Pool IceCover", Cover(CoverType::Ice), 0));
  bp.CoverPools.push_back(makePool(bt, "Pool CloudCover", Cover(CoverType::Cloud), 0));
  bp.PurchasableBoosterBubblePools.emplace_back();  // super aim makes no bubble
  // Starts at 1 because the empty entry above already takes position 0.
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
    // The effects of all colours are built alike and differ just by pool; Particle receives a name
    // but no colour.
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
  // Entry 0 stays empty as in the cover pools, so one CoverType value finds both the cover and its
  // effect.
  fp.CoverParticlePools.emplace_back();
  fp.CoverParticlePools.push_back(makePool(ft, "Fx Ice", Particle("IceBurst"), fxInitialSize));
  fp.CoverParticlePools.push_back(makePool(ft, "Fx Cloud", Particle("CloudBurst"), fxInitialSize));
  fp.LeafParticlePool = makePool(ft, "Fx Leaf", Particle("LeafBurst"), fxInitialSize);
  fp.EnergyBubblePool = makePool(ft, "Fx Energy", Particle("EnergyBurst"), fxInitialSize);
  out.fxPool = &fp;
  return out;
}

}  // namespace bg
