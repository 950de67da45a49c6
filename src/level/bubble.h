#pragma once
// Every bubble on screen, in the grid or in flight, is a scene object carrying one component of
// this family. A bubble object is built by a template (bubble_templates.h) with this shape:
//   root: the Bubble component, a circle trigger, a rigid body (for falling) and Falling
//   child 0: the visual (sprite, animator with "Blink" for colour bubbles)
//   child 1: the cover, while a colour bubble wears one
// What boosters and blockers do when they go off belongs to the play loop; here they only
// report the area their explosion takes (Resolve).

#include <cstdint>
#include <vector>

#include "level/bubble_types.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace bg {

class IGameLogic;
class FxPool;
class Level;
class CircleCollider2D;
class SpriteRenderer;
class Camera;

enum class BubbleKind : uint8_t { Color, Blocker, Collectable, Booster, PurchasableBooster, Special };

class ColorBubble;

class Bubble : public Component {
 public:
  int Row = 0;
  int Column = 0;
  Ref<IGameLogic> GameLogic;  // set by the factory when the bubble is handed out
  float Speed = 14.0f;        // flight speed, world units per second
  // Set once this bubble's trigger touched another bubble; the top boundary then leaves it to
  // that contact.
  bool CollidingWithAnotherBubble = false;
  bool IsBeingDestroyed = false;  // the play logic is removing it

  BubbleKind kind() const { return kind_; }
  // The colour bubble behind this one, or null (cheaper than a dynamic_cast in grid walks).
  ColorBubble* AsColor();
  const ColorBubble* AsColor() const;

  void Shoot(Vec2 dir);
  // Ends the flight and hands the shot to the play logic; nothing when not in flight.
  void Stop(Bubble* touchedBubble);
  void ForceStop();  // ends the flight without any resolution
  void ReverseDirection();
  void Explode();  // takes the bubble out of contacts
  void SetColliderEnabled(bool enabled);
  bool IsShooting() const { return shooting_; }
  Vec3 ShootDirection() const { return shootDir_; }

  virtual bool CanBeDestroyed() const { return true; }
  virtual void ShowExplosionFx(FxPool& fxPool);

  Vec3 Position() const;

 protected:
  explicit Bubble(BubbleKind kind) : kind_(kind) {}
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void OnTriggerEnter2D(Collider2D& other) override;

  // Places one effect from a particle pool at this bubble; nothing when the pool is missing.
  void SpawnFx(class ObjectPool* pool) const;

 private:
  BubbleKind kind_;
  Vec3 shootDir_;
  bool shooting_ = false;
  CircleCollider2D* circleCollider_ = nullptr;
  SpriteRenderer* spriteRenderer_ = nullptr;  // of the visual child
  Sprite originalSprite_;                     // the sprite the visual had when first created
  bool hasOriginalSprite_ = false;
};

using BubbleList = std::vector<Bubble*>;

class ColorBubble : public Bubble {
 public:
  ColorBubble() : Bubble(BubbleKind::Color) {}
  ColorBubbleType Type = ColorBubbleType::Black;
  bg::CoverType CoverType = bg::CoverType::None;

  // Whether the visual is on screen; kept up to date by the visibility tracker of the visual.
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }

  void ShowExplosionFx(FxPool& fxPool) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  float accTime_ = 0;
  Transform* childTransform_ = nullptr;
  Vec3 originalScale_ = Vec3::One();
  bool visible_ = true;
};

class BlockerBubble : public Bubble {
 public:
  BlockerBubble() : Bubble(BubbleKind::Blocker) {}
  BlockerBubbleType Type = BlockerBubbleType::Stone;
  // Iron never breaks; it only leaves the grid by falling.
  bool CanBeDestroyed() const override { return Type != BlockerBubbleType::IronBubble; }
  void ShowExplosionFx(FxPool& fxPool) override;
};

class CollectableBubble : public Bubble {
 public:
  CollectableBubble() : Bubble(BubbleKind::Collectable) {}
  CollectableBubbleType Type = CollectableBubbleType::Fish;
  void ShowExplosionFx(FxPool& fxPool) override;
};

// Boosters placed in the grid by the level.
class BoosterBubble : public Bubble {
 public:
  BoosterBubbleType Type = BoosterBubbleType::Bomb;
  void ShowExplosionFx(FxPool& fxPool) override;
  // The bubbles this booster's explosion takes, in the order they go. `shotBubble` is the shot
  // that set it off (or the last shot when a wave reaches it).
  virtual BubbleList Resolve(const Level& level, Bubble* shotBubble) = 0;

 protected:
  explicit BoosterBubble(BoosterBubbleType type) : Bubble(BubbleKind::Booster), Type(type) {}
};

class BombBubble : public BoosterBubble {
 public:
  BombBubble() : BoosterBubble(BoosterBubbleType::Bomb) {}
  BubbleList Resolve(const Level& level, Bubble* shotBubble) override;
};

class HorizontalBombBubble : public BoosterBubble {
 public:
  HorizontalBombBubble() : BoosterBubble(BoosterBubbleType::HorizontalBomb) {}
  BubbleList Resolve(const Level& level, Bubble* shotBubble) override;
};

class ColorBombBubble : public BoosterBubble {
 public:
  ColorBombBubble() : BoosterBubble(BoosterBubbleType::ColorBomb) {}
  BubbleList Resolve(const Level& level, Bubble* shotBubble) override;
};

// The boosters the player buys and shoots.
class PurchasableBoosterBubble : public Bubble {
 public:
  PurchasableBoosterBubbleType Type = PurchasableBoosterBubbleType::RainbowBubble;
  virtual BubbleList Resolve(const Level& level, Bubble* shotBubble, Bubble* touchedBubble) = 0;

 protected:
  explicit PurchasableBoosterBubble(PurchasableBoosterBubbleType type)
      : Bubble(BubbleKind::PurchasableBooster), Type(type) {}
};

class BombBoosterBubble : public PurchasableBoosterBubble {
 public:
  // Shares the circle bomb's value: no stock kind of its own.
  BombBoosterBubble() : PurchasableBoosterBubble(PurchasableBoosterBubbleType::CircleBomb) {}
  BubbleList Resolve(const Level& level, Bubble* shotBubble, Bubble* touchedBubble) override;
};

class CircleBombBoosterBubble : public PurchasableBoosterBubble {
 public:
  CircleBombBoosterBubble() : PurchasableBoosterBubble(PurchasableBoosterBubbleType::CircleBomb) {}
  BubbleList Resolve(const Level& level, Bubble* shotBubble, Bubble* touchedBubble) override;
};

class ColorBombBoosterBubble : public PurchasableBoosterBubble {
 public:
  ColorBombBoosterBubble() : PurchasableBoosterBubble(PurchasableBoosterBubbleType::ColorBomb) {}
  BubbleList Resolve(const Level& level, Bubble* shotBubble, Bubble* touchedBubble) override;
};

class HorizontalBombBoosterBubble : public PurchasableBoosterBubble {
 public:
  HorizontalBombBoosterBubble() : PurchasableBoosterBubble(PurchasableBoosterBubbleType::HorizontalBomb) {}
  BubbleList Resolve(const Level& level, Bubble* shotBubble, Bubble* touchedBubble) override;
};

class RainbowBoosterBubble : public PurchasableBoosterBubble {
 public:
  RainbowBoosterBubble() : PurchasableBoosterBubble(PurchasableBoosterBubbleType::RainbowBubble) {}
  BubbleList Resolve(const Level& level, Bubble* shotBubble, Bubble* touchedBubble) override;
};

// The energy bubble the player earns by filling the energy orb.
class SpecialBubble : public Bubble {
 public:
  SpecialBubble() : Bubble(BubbleKind::Special) {}
};

inline ColorBubble* Bubble::AsColor() {
  return kind_ == BubbleKind::Color ? static_cast<ColorBubble*>(this) : nullptr;
}
inline const ColorBubble* Bubble::AsColor() const {
  return kind_ == BubbleKind::Color ? static_cast<const ColorBubble*>(this) : nullptr;
}

}  // namespace bg
