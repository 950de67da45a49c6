/*
 * Plays the visual effects of covers, dropped bubbles, leaves and the fox on objects that are
 * reused through pools. Awake caches components or children, and OnEnable or OnDisable puts back
 * what an earlier use changed. Fall starts a drop that FixedUpdate accelerates and CleanUp ends,
 * while Leaf::Destroy only sets a flag that Update acts on later. Animator triggers all go through
 * SendAnimatorTrigger, which ignores a null object.
 */
#include "level/covers.h"

#include "level/bubble.h"
#include "level/bubble_pool.h"
#include "level/gameplay_constants.h"
#include "platform/core/looks_random.h"
#include "level/object_pool.h"
#include "platform/core/world.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics_2d.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/render/animation.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tween/tweens.h"

namespace bg {

void SendAnimatorTrigger(GameObject* object, std::string_view trigger) {
  Animator* animator = object ? object->GetComponent<Animator>() : nullptr;
  if (animator) animator->SetTrigger(std::string(trigger));
}

// --- CloudCover

void CloudCover::Awake() {
  spriteRenderer_ = gameObject().GetComponentInChildren<SpriteRenderer>(/*includeInactive=*/true);
  if (spriteRenderer_) originalSprite_ = spriteRenderer_->sprite;
}

// Restores the sprite and draw order on the way out, so the next user of this object does not
// inherit a changed look.
void CloudCover::OnDisable() {
  if (!spriteRenderer_) return;
  spriteRenderer_->sprite = originalSprite_;
  spriteRenderer_->order = 2;
}

// --- Falling

void Falling::Awake() {
  if (gameObject().transform().childCount() > 0) {
    spriteRenderer_ = gameObject().transform().GetChild(0).gameObject().GetComponent<SpriteRenderer>();
  }
  circleCollider_ = gameObject().GetComponent<CircleCollider2D>();
  body_ = gameObject().GetComponent<Rigidbody2D>();
}

// Undoes the previous fall: Fall leaves the alpha fading to 0, the collider off and the flag set.
void Falling::OnEnable() {
  falling_ = false;
  if (spriteRenderer_) spriteRenderer_->color.a = 1;
  if (circleCollider_) circleCollider_->SetEnabled(true);
}

void Falling::Fall() {
  falling_ = true;
  // With its collider off, the falling bubble no longer touches other bubbles.
  if (circleCollider_) circleCollider_->SetEnabled(false);

  Random& random = LooksRandom::Of(world());
  int side = random.Range(0, 2);
  float vx = random.Range(GameplayConstants::FallingMinXForce, GameplayConstants::FallingMaxXForce);
  float vy = random.Range(GameplayConstants::FallingMinYForce, GameplayConstants::FallingMaxYForce);
  // Side 0 keeps the push positive and any other value mirrors it, so vx of 1.2 becomes 1.2 or
  // -1.2.
  if (body_) body_->SetVelocity(Vec2(side == 0 ? vx : -vx, vy));

  if (spriteRenderer_) {
    SpriteRenderer* sr = spriteRenderer_;
    Tweens::Of(world())
        .Fade(sr->gameObject(), [sr] { return sr->color.a; }, [sr](float a) { sr->color.a = a; }, 0.f,
              GameplayConstants::FallingFadeOutDuration)
        .SetDelay(GameplayConstants::FallingFadeOutDelay);
  }

  // An object switched off before this point belongs to whoever switched it off.
  if (gameObject().activeInHierarchy()) StartRoutine(CleanUp());
}

Routine Falling::CleanUp() {
  if (auto* color = gameObject().GetComponent<ColorBubble>()) {
    // The cover is child 1, so two children must exist before it is fetched. It goes back to its
    // own pool before the wait, so the bubble is not pooled with a cover attached.
    if (color->CoverType != CoverType::None && transform().childCount() >= 2) {
      color->CoverType = CoverType::None;
      ObjectPool::ReturnToPool(transform().GetChild(1).gameObject());
    }
  }
  co_await Wait(ReturnDelay);
  // An object that the pool does not take back is switched off instead, so it still disappears.
  if (!ObjectPool::ReturnToPool(gameObject())) gameObject().SetActive(false);
}

void Falling::FixedUpdate() {
  if (!falling_ || !body_) return;
  Vec2 g = Physics2D::Of(world()).gravity();
  body_->SetVelocity(body_->velocity() + g * (GameplayConstants::FallingGravityMultiplier * world().time.fixedDeltaTime));
}

// --- Leaf

void Leaf::Awake() {
  if (transform().childCount() > 1) mouth_ = &transform().GetChild(1).gameObject();
  if (transform().childCount() > 2) tears_ = &transform().GetChild(2).gameObject();
}

void Leaf::OnEnable() {
  destroy_ = false;
  accTime_ = 0;
}

void Leaf::Destroy() { destroy_ = true; }

void Leaf::Update() {
  if (!destroy_) return;
  accTime_ += world().time.deltaTime;
  if (accTime_ < DestroyDelay) return;
  // Cleared first so the return runs once; the steps below reset the leaf's look for its next use.
  destroy_ = false;
  SendAnimatorTrigger(&gameObject(), "Reset");
  if (mouth_) mouth_->transform().localScale = Vec3::One();
  if (tears_) tears_->SetActive(true);
  if (!ObjectPool::ReturnToPool(gameObject())) gameObject().SetActive(false);
}

void Leaf::PlayParticleFx() {
  class FxPool* fx = FxPool.get();
  if (!fx || !fx->LeafParticlePool) return;
  if (GameObject* p = fx->LeafParticlePool->GetObject()) p->transform().SetPosition(transform().position());
}

// --- Fox

void Fox::PlayHappyAnimation() { SendAnimatorTrigger(&gameObject(), "Happy"); }
void Fox::PlaySadAnimation() { SendAnimatorTrigger(&gameObject(), "Sad"); }
void Fox::PlayShootingAnimation() { SendAnimatorTrigger(ArmsAnimator.get(), "Shooting"); }

}  // namespace bg
