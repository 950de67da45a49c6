#pragma once
// Decorations that live on or next to bubbles: covers (ice, cloud), the fall of a dropped
// bubble, the leaves above the top row and the fox beside the shooter.

#include <string_view>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/render/texture.h"

namespace bg {

class FxPool;
class ObjectPool;
class SpriteRenderer;
class CircleCollider2D;
class Rigidbody2D;

// Sends a named animator trigger ("Blink", "Release", "Reset", "Happy"...) to the object's
// animator. An object without one skips only this visual step.
void SendAnimatorTrigger(GameObject* object, std::string_view trigger);

// A cover is its own pooled object, parented under the colour bubble it covers (child 1).
class BubbleCover : public Component {};

class IceCover : public BubbleCover {};

class CloudCover : public BubbleCover {
 protected:
  void Awake() override;
  void OnDisable() override;

 private:
  Ref<ObjectPool> destructionFxPool_;
  SpriteRenderer* spriteRenderer_ = nullptr;
  Sprite originalSprite_;
};

// The drop of a bubble that lost its hold: a sideways push, extra gravity, a fade, and back to
// its pool 2 s later.
class Falling : public Component {
 public:
  void Fall();
  bool IsFalling() const { return falling_; }
  static constexpr float ReturnDelay = 2.0f;

 protected:
  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;

 private:
  Routine CleanUp();
  SpriteRenderer* spriteRenderer_ = nullptr;
  CircleCollider2D* circleCollider_ = nullptr;
  Rigidbody2D* body_ = nullptr;
  bool falling_ = false;
};

// Hangs above an occupied top-row slot in levels with a leaves goal. The play logic sends its
// animator "Release" and calls Destroy when the bubble below it pops.
class Leaf : public Component {
 public:
  Ref<bg::FxPool> FxPool;
  static constexpr float DestroyDelay = 2.0f;

  void Destroy();
  void PlayParticleFx();
  bool IsDestroying() const { return destroy_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  GameObject* mouth_ = nullptr;  // child 1
  GameObject* tears_ = nullptr;  // child 2
  bool destroy_ = false;
  float accTime_ = 0;
};

// The mascot beside the shooter.
class Fox : public Component {
 public:
  ObjRef ArmsAnimator;  // the object whose animator plays the arms

  void PlayHappyAnimation();
  void PlaySadAnimation();
  void PlayShootingAnimation();
};

}  // namespace bg
