/*
 * Keeps colliders' settings and hands their changes to Physics2D, which applies them at its next
 * sync. The first OnEnable registers the collider; from then on setters, enabling and disabling
 * set flags and mark its record dirty, so several changes between syncs cost one update. The shape
 * classes turn local sizes and the lossy scale into the geometry that both the fixtures and bounds
 * use.
 */
#include "platform/physics/collider_2d.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/physics/physics_2d.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/physics/body_record.h"

namespace bg {

namespace {
uint64_t NextColliderSerial() {
  static uint64_t next = 0;
  return ++next;
}

}  // namespace

Collider2D::Collider2D() : serial_(NextColliderSerial()) {}

Collider2D::~Collider2D() {
  // Does nothing after OnDestroy, since Unregister clears physics_.
  if (physics_) physics_->Unregister(*this);
}

void Collider2D::SetIsTrigger(bool value) {
  if (isTrigger_ == value) return;
  isTrigger_ = value;
  ShapeChanged();
}

void Collider2D::SetOffset(Vec2 value) {
  if (offset_ == value) return;
  offset_ = value;
  ShapeChanged();
}

void Collider2D::ShapeChanged() {
  shapeDirty_ = true;
  if (physics_) physics_->MarkDirty(*record_);
}

Rect Collider2D::bounds() const {
  const Transform& t = transform();
  Vec3 s = t.lossyScale();
  Shape shape = ShapeFor({s.x, s.y});
  float degrees = t.rotation();
  Vec2 center = t.position().xy() + Rotate(shape.center, degrees);
  Vec2 extent;
  if (shape.circle) {
    extent = {shape.radius, shape.radius};
  } else {
    float r = degrees * kDeg2Rad;
    float c = std::abs(std::cos(r)), n = std::abs(std::sin(r));
    // Half the size of the upright box around the turned one. Half sizes of 2 by 1 turned by 90
    // degrees give 1 by 2.
    extent = {c * shape.halfSize.x + n * shape.halfSize.y, n * shape.halfSize.x + c * shape.halfSize.y};
  }
  return {center.x - extent.x, center.y - extent.y, extent.x * 2, extent.y * 2};
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  if (record_) return record_->rigidbody;
  return gameObject().GetComponent<Rigidbody2D>();
}

void Collider2D::OnEnable() {
  live_ = true;
  if (physics_) {
    physics_->MarkDirty(*record_);
  } else {
    Physics2D::Of(world()).Register(*this);
  }
}

void Collider2D::OnDisable() {
  live_ = false;
  // Remembers the switch-off even if OnEnable follows before the next sync; live_ alone would look
  // unchanged, and the old fixture would keep its contacts.
  cycled_ = true;
  if (physics_) physics_->MarkDirty(*record_);
}

void Collider2D::OnDestroy() {
  if (physics_) physics_->Unregister(*this);
}

// ---------------------------------------------------------------- shapes

void CircleCollider2D::SetRadius(float value) {
  if (radius_ == value) return;
  radius_ = value;
  ShapeChanged();
}

Collider2D::Shape CircleCollider2D::ShapeFor(Vec2 lossyScale) const {
  Shape s;
  s.circle = true;
  s.center = {offset().x * lossyScale.x, offset().y * lossyScale.y};
  // Absolute values keep mirrored objects valid: radius 0.5 at scale (2, -3) gives 1.5.
  s.radius = std::abs(radius_) * std::max(std::abs(lossyScale.x), std::abs(lossyScale.y));
  return s;
}

void BoxCollider2D::SetSize(Vec2 value) {
  if (size_ == value) return;
  size_ = value;
  ShapeChanged();
}

Collider2D::Shape BoxCollider2D::ShapeFor(Vec2 lossyScale) const {
  Shape s;
  s.circle = false;
  s.center = {offset().x * lossyScale.x, offset().y * lossyScale.y};
  s.halfSize = {std::abs(size_.x * lossyScale.x) * 0.5f, std::abs(size_.y * lossyScale.y) * 0.5f};
  return s;
}

}  // namespace bg
