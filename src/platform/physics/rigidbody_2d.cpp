#include "platform/physics/rigidbody_2d.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/physics/body_record.h"
#include "platform/physics/physics_2d.h"

namespace bg {

Rigidbody2D::~Rigidbody2D() {
  if (physics_) physics_->Unregister(*this);
}

void Rigidbody2D::Changed() {
  if (physics_) physics_->MarkDirty(*record_);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D value) {
  if (bodyType_ == value) return;
  bodyType_ = value;
  Changed();
}

Vec2 Rigidbody2D::velocity() const {
  if (!velocityPending_ && record_ && record_->body && record_->body->IsEnabled()) {
    b2Vec2 v = record_->body->GetLinearVelocity();
    return {v.x, v.y};
  }
  return velocity_;
}

void Rigidbody2D::SetVelocity(Vec2 value) {
  if (!std::isfinite(value.x) || !std::isfinite(value.y)) return;  // would poison the body
  velocity_ = value;
  // A body in the world takes it at once (a falling bubble adds gravity every step); otherwise
  // it waits for the next sync.
  if (record_ && !record_->dirty && record_->body && record_->body->IsEnabled()) {
    record_->body->SetLinearVelocity({value.x, value.y});
    velocityPending_ = false;
    return;
  }
  velocityPending_ = true;
  Changed();
}

void Rigidbody2D::SetGravityScale(float value) {
  if (gravityScale_ == value || !std::isfinite(value)) return;
  gravityScale_ = value;
  Changed();
}

void Rigidbody2D::SetSimulated(bool value) {
  if (simulated_ == value) return;
  simulated_ = value;
  if (!value) cycled_ = true;  // its contacts start over when it is simulated again
  Changed();
}

void Rigidbody2D::OnEnable() {
  live_ = true;
  if (physics_) {
    Changed();
  } else {
    Physics2D::Of(world()).Register(*this);
  }
}

void Rigidbody2D::OnDisable() {
  live_ = false;
  cycled_ = true;
  velocity_ = {};
  velocityPending_ = true;
  stopSpin_ = true;
  Changed();
}

void Rigidbody2D::OnDestroy() {
  if (physics_) physics_->Unregister(*this);
}

}  // namespace bg
