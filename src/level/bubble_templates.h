#pragma once
// The templates of the game screen's bubbles, covers, leaves and effects, and the pools that
// hold them. Every bubble is one sprite wide: BubbleTemplates::kBubbleSize world units.
//
// A bubble object:  root (Bubble kind, CircleCollider2D trigger, Rigidbody2D, Falling), layer
// "Bubble"; child 0 "Visual" (SpriteRenderer). Covers become child 1 when attached.

#include "level/bubble_types.h"
#include "platform/core/resources.h"

namespace bg {

class BubblePool;
class FxPool;
class ObjectPool;
class Transform;
class World;

class BubbleTemplates {
 public:
  static constexpr float kBubbleSize = 1.0f;

  static TemplateBuilder Color(ColorBubbleType type);
  static TemplateBuilder Blocker(BlockerBubbleType type);
  static TemplateBuilder Booster(BoosterBubbleType type);
  static TemplateBuilder PurchasableBooster(PurchasableBoosterBubbleType type);
  static TemplateBuilder Collectable(CollectableBubbleType type);
  static TemplateBuilder Energy();
  static TemplateBuilder Cover(CoverType type);
  static TemplateBuilder Leaf();
  // A short-lived effect that goes back to its pool by itself.
  static TemplateBuilder Particle(const char* name);
  // The line drawn above the top row.
  static TemplateBuilder TopLine();

  // Builds the two pool registries of a game screen under `parent`, with one pool per kind at
  // the kind's value (objects "BubblePool" and "FxPool"). Effect pools get `fxInitialSize`.
  struct Pools {
    BubblePool* bubblePool = nullptr;
    FxPool* fxPool = nullptr;
  };
  static Pools BuildPools(World& world, Transform* parent, int fxInitialSize = 4);
};

}  // namespace bg
