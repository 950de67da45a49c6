#pragma once
// The templates of the game screen's bubbles, covers, leaves and effects, and the pools that
// hold them. Every bubble is one sprite wide: BubbleTemplates::kBubbleSize world units.
//
// A bubble object:  root (Bubble kind, CircleCollider2D trigger, Rigidbody2D, Falling), layer
// "Bubble"; child 0 "Visual" (SpriteRenderer). Covers become child 1 when attached.

#include "platform/core/signal.h"
#include "level/bubble_types.h"
#include "platform/core/resources.h"
#include "platform/render/texture.h"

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

  // The pictures the templates above give their bubbles and covers, for icons of the same kinds
  // (a colour bubble's follows the colour-blind setting, like the bubble's own).
  static Sprite ColorSprite(ColorBubbleType type);
  static Sprite BlockerSprite(BlockerBubbleType type);
  static Sprite BoosterSprite(BoosterBubbleType type);
  static Sprite CollectableSprite(CollectableBubbleType type);
  static Sprite CoverSprite(CoverType type);  // none for CoverType::None

  // Builds the two pool registries of a game screen under `parent`, with one pool per kind at
  // the kind's value (objects "BubblePool" and "FxPool"). Effect pools get `fxInitialSize`.
  struct Pools {
    BubblePool* bubblePool = nullptr;
    FxPool* fxPool = nullptr;
  };
  static Pools BuildPools(World& world, Transform* parent, int fxInitialSize = 4);

  // The colour-blind setting: each colour then carries a symbol of its own (ring, square, plus,
  // triangle, bars, heart, star, diamond, crescent, three dots), told apart by shape alone, on
  // the bubbles, the goal icons and the guide. Read when a bubble or an icon is made.
  static bool ColourMarksShown();
  // Changes the setting (stored at once) and tells what shows bubbles, so an open level follows
  // it without a restart.
  static void SetColourMarksShown(bool shown);
  static Signal<>& ColourMarksChanged();
  // Paints the symbol of `type` centred at (cx, cy), `size` pixels across, in `ink`.
  static void PaintColourMark(Texture& t, ColorBubbleType type, float cx, float cy, float size, bg::Color ink);
  // The body colour of a colour bubble (its pop's sparks take it too).
  static bg::Color BubbleColour(ColorBubbleType type);
  // The ink that stands out on a bubble of `type`: dark on the light colours, white on the dark.
  static bg::Color MarkInk(ColorBubbleType type);
};

}  // namespace bg
