/*
 * Moves a shot bubble, detects its contact with others and works out which bubbles each bomb or
 * booster affects. Shoot starts the flight, FixedUpdate advances it and turns it at the screen
 * edges, and a trigger contact ends it through Stop, which hands both bubbles to the game logic.
 * The Resolve methods only collect lists from the level and change nothing themselves. Bubbles are
 * reused from pools, so OnEnable and OnDisable must put back whatever a flight, an explosion or an
 * effect changed.
 */
#include "level/bubble.h"

#include "level/bubble_pool.h"
#include "level/covers.h"
#include "level/game_logic_interface.h"
#include "level/gameplay_constants.h"
#include "level/level.h"
#include "level/level_utils.h"
#include "platform/core/looks_random.h"
#include "platform/core/world.h"
#include "platform/physics/collider_2d.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"

namespace bg {

namespace {
// The picture sits on the first child, not on the bubble's own object; with no child there is no
// renderer, and callers check for null.
SpriteRenderer* VisualRenderer(GameObject& o) {
  if (o.transform().childCount() == 0) return nullptr;
  return o.transform().GetChild(0).gameObject().GetComponent<SpriteRenderer>();
}
}  // namespace

// --- Bubble

Vec3 Bubble::Position() const { return transform().position(); }

void Bubble::Awake() {
  circleCollider_ = gameObject().GetComponent<CircleCollider2D>();
  spriteRenderer_ = VisualRenderer(gameObject());
  if (spriteRenderer_) {
    // Taken once, before effects can swap the picture; OnDisable restores this one.
    originalSprite_ = spriteRenderer_->sprite;
    hasOriginalSprite_ = true;
  }
}

// Explode switches the collider off, so without this reset a reused bubble could not be hit.
void Bubble::OnEnable() {
  shooting_ = false;
  CollidingWithAnotherBubble = false;
  SetColliderEnabled(true);
  IsBeingDestroyed = false;
}

void Bubble::OnDisable() {
  // Effects may swap the picture; a bubble handed out again looks like new.
  if (spriteRenderer_ && hasOriginalSprite_) spriteRenderer_->sprite = originalSprite_;
}

void Bubble::Shoot(Vec2 dir) {
  shooting_ = true;
  // Normalised so that the length of `dir` does not affect the speed.
  shootDir_ = Vec3(dir.Normalized());
}

// The flag is cleared before the matches are handled, so touching two grid bubbles in one step
// resolves the shot once, with the first one touched.
void Bubble::Stop(Bubble* touchedBubble) {
  if (!shooting_) return;
  shooting_ = false;
  if (IGameLogic* logic = GameLogic.get()) logic->HandleMatches(this, touchedBubble);
}

// Ends the flight without handing anything to the game logic, unlike Stop.
void Bubble::ForceStop() { shooting_ = false; }

void Bubble::ReverseDirection() { shootDir_.x = -shootDir_.x; }

void Bubble::Explode() { SetColliderEnabled(false); }

void Bubble::SetColliderEnabled(bool enabled) {
  if (circleCollider_) circleCollider_->SetEnabled(enabled);
}

// The position changes before the edge test, so without a camera the bubble still flies, just
// without bouncing. With a width of 1 and the left edge at -3 it turns once its centre reaches
// -2.5; with no renderer the width is 0 and the centre itself must reach the edge.
void Bubble::FixedUpdate() {
  if (!shooting_) return;
  const float step = world().time.fixedDeltaTime;
  Vec3 p = transform().position() + shootDir_ * (Speed * step);
  transform().SetPosition(p);

  Camera* camera = Camera::main(world());
  if (!camera) return;  // no screen edges to bounce off
  float left = camera->ScreenToWorldPoint(Vec3(0, 0, 0)).x;
  float right = camera->ScreenToWorldPoint(Vec3(static_cast<float>(camera->pixelWidth()), 0, 0)).x;
  float w = spriteRenderer_ ? spriteRenderer_->bounds().width : 0.f;
  // Deliberately blind to the direction: a bubble still over the edge next step turns again.
  if (p.x - w * 0.5f <= left) {
    ReverseDirection();
  } else if (p.x + w * 0.5f >= right) {
    ReverseDirection();
  }
}

// When A flies into resting B, A's handler calls Stop on B, which returns at once because B is not
// shooting. B's handler calls Stop on A, which ends the flight with B as the touched bubble.
void Bubble::OnTriggerEnter2D(Collider2D& other) {
  Bubble* otherBubble = other.gameObject().GetComponent<Bubble>();
  if (!otherBubble) return;
  CollidingWithAnotherBubble = true;
  // Both sides get the contact; the grid bubble's call stops the one in flight.
  otherBubble->Stop(this);
}

// Kinds without their own override show no effect.
void Bubble::ShowExplosionFx(FxPool&) {}

void Bubble::SpawnFx(ObjectPool* pool) const {
  if (!pool) return;
  if (GameObject* fx = pool->GetObject()) fx->transform().SetPosition(Position());
}

// --- ColorBubble

void ColorBubble::Awake() {
  // The override replaces the base method, so this call is what fills the collider and picture
  // fields.
  Bubble::Awake();
  if (transform().childCount() > 0) {
    childTransform_ = &transform().GetChild(0);
    originalScale_ = childTransform_->localScale;
  }
}

void ColorBubble::OnEnable() {
  Bubble::OnEnable();
  if (childTransform_) childTransform_->localScale = originalScale_;
  CoverType = bg::CoverType::None;
  accTime_ = 0;
}

void ColorBubble::OnDisable() {
  Bubble::OnDisable();
  if (childTransform_) childTransform_->localScale = originalScale_;
  // A cover rides along as child 1; it goes back to its own pool with the bubble.
  if (transform().childCount() >= 2) ObjectPool::ReturnToPool(transform().GetChild(1).gameObject());
}

// Each time the blink interval has passed, a draw decides whether to blink. The draw comes before
// the child test, so a bubble without a child still uses up a number.
void ColorBubble::Update() {
  accTime_ += world().time.deltaTime;
  if (accTime_ < GameplayConstants::BubbleBlinkRate) return;
  accTime_ = 0;
  if (LooksRandom::Of(world()).Range(0, 2) == 0 && childTransform_) {
    SendAnimatorTrigger(&childTransform_->gameObject(), "Blink");
  }
}

void ColorBubble::ShowExplosionFx(FxPool& fxPool) { SpawnFx(fxPool.GetColorBubbleParticlePool(Type)); }
void BlockerBubble::ShowExplosionFx(FxPool& fxPool) { SpawnFx(fxPool.GetBlockerBubbleParticlePool(Type)); }
void CollectableBubble::ShowExplosionFx(FxPool& fxPool) {
  SpawnFx(fxPool.GetCollectableBubbleParticlePool(Type));
}
void BoosterBubble::ShowExplosionFx(FxPool& fxPool) { SpawnFx(fxPool.GetBoosterBubbleParticlePool(Type)); }

// --- areas of the boosters

namespace {

BubbleList PresentNeighboursThenSelf(const Level& level, Bubble& self) {
  BubbleList area = LevelUtils::GetNeighbours(level, self);
  area.push_back(&self);
  return area;
}

// Empty cells are skipped, and a row outside the level gives an empty list. The caller's own
// bubble is in the list only if it occupies a cell of that row.
BubbleList WholeRow(const Level& level, int row) {
  BubbleList area;
  if (row < 0 || row >= level.Rows) return area;
  for (int c = 0; c < level.WidthOfRow(row); ++c) {
    if (Bubble* b = level.GetTile(row, c)) area.push_back(b);
  }
  return area;
}

// Every on-screen colour bubble of the reference's colour, row by row; then the bomb itself.
BubbleList SameColourOnScreen(const Level& level, Bubble* reference, Bubble& self) {
  BubbleList area;
  // With no reference, or one that is not a colour bubble, only the bomb itself is returned.
  const ColorBubble* ref = reference ? reference->AsColor() : nullptr;
  if (ref) {
    for (const auto& row : level.Tiles) {
      for (Bubble* b : row) {
        const ColorBubble* cb = b ? b->AsColor() : nullptr;
        if (cb && cb->Visible() && cb->Type == ref->Type) area.push_back(b);
      }
    }
  }
  area.push_back(&self);
  return area;
}

}  // namespace

BubbleList BombBubble::Resolve(const Level& level, Bubble*) { return PresentNeighboursThenSelf(level, *this); }

BubbleList HorizontalBombBubble::Resolve(const Level& level, Bubble*) { return WholeRow(level, Row); }

// A bomb in the grid takes its colour from the shot that hit it; the booster version below is
// itself the shot and takes the touched bubble's colour.
BubbleList ColorBombBubble::Resolve(const Level& level, Bubble* shotBubble) {
  return SameColourOnScreen(level, shotBubble, *this);
}

BubbleList BombBoosterBubble::Resolve(const Level& level, Bubble*, Bubble*) {
  return PresentNeighboursThenSelf(level, *this);
}

BubbleList CircleBombBoosterBubble::Resolve(const Level& level, Bubble*, Bubble*) {
  BubbleList area = LevelUtils::GetNeighboursInRadius(level, *this, 2);
  // Adds the bomb only when the radius search did not return it, so it is not listed twice.
  bool hasSelf = false;
  for (Bubble* b : area) hasSelf = hasSelf || b == this;
  if (!hasSelf) area.insert(area.begin(), this);
  return area;
}

BubbleList ColorBombBoosterBubble::Resolve(const Level& level, Bubble*, Bubble* touchedBubble) {
  return SameColourOnScreen(level, touchedBubble, *this);
}

// The row is that of the touched bubble, since the booster was in flight. With nothing touched the
// list is empty, without even the booster.
BubbleList HorizontalBombBoosterBubble::Resolve(const Level& level, Bubble*, Bubble* touchedBubble) {
  return touchedBubble ? WholeRow(level, touchedBubble->Row) : BubbleList{};
}

// Acts as the touched bubble's colour by taking that bubble's matches. If a non-colour bubble or
// nothing was touched, only the booster itself is listed.
BubbleList RainbowBoosterBubble::Resolve(const Level& level, Bubble*, Bubble* touchedBubble) {
  BubbleList area;
  if (ColorBubble* touched = touchedBubble ? touchedBubble->AsColor() : nullptr) {
    for (ColorBubble* b : LevelUtils::GetMatches(level, *touched)) area.push_back(b);
  }
  area.push_back(this);
  return area;
}

}  // namespace bg
