#pragma once
// Collision shapes of scene objects.
//
// Each object that has colliders or a Rigidbody2D gets one physics body: its Rigidbody2D when
// it has one, otherwise a static body. A collider on a child object gets the child's own body;
// it does not join a parent's Rigidbody2D.
//
// A collider takes part in physics from its OnEnable to its OnDisable (so a pooled bubble
// leaves the physics world when its object is deactivated, and comes back when reactivated).
// Colliders are triggers unless told otherwise. When two colliders start touching and at
// least one of them is a trigger, every component of each object receives
// OnTriggerEnter2D(the other collider) after the physics step (see Physics2D).
//
// Sizes are local: the shape follows the transform's lossy scale (a circle takes the larger of
// the x and y scales) and its rotation.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"

class b2Fixture;

namespace bg {

class Physics2D;
class Rigidbody2D;
namespace physics_detail {
struct BodyRecord;
}

class Collider2D : public Component {
 public:
  Collider2D();
  ~Collider2D() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool value);
  // Centre of the shape relative to the object, in local units.
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 value);

  // World-space box around the shape, from the transform as it is now (also while inactive).
  Rect bounds() const;
  Rigidbody2D* attachedRigidbody() const;

 protected:
  // The shape in the body's frame for a given lossy scale.
  struct Shape {
    bool circle = true;
    Vec2 center;
    float radius = 0;  // circles
    Vec2 halfSize;     // boxes
  };
  virtual Shape ShapeFor(Vec2 lossyScale) const = 0;
  void ShapeChanged();

  void OnEnable() final;
  void OnDisable() final;
  void OnDestroy() final;

 private:
  friend class Physics2D;

  bool isTrigger_ = true;
  Vec2 offset_;

  // Physics bookkeeping, owned by Physics2D.
  Physics2D* physics_ = nullptr;
  physics_detail::BodyRecord* record_ = nullptr;
  b2Fixture* fixture_ = nullptr;
  Vec2 shapeScale_;         // the lossy scale the fixture was built for
  uint64_t serial_ = 0;     // creation order; makes contact delivery order repeatable
  bool live_ = false;       // between OnEnable and OnDisable
  bool cycled_ = false;     // went off since the last sync: its contacts start over
  bool shapeDirty_ = false;
};

class CircleCollider2D final : public Collider2D {
 public:
  float radius() const { return radius_; }
  void SetRadius(float value);

 protected:
  Shape ShapeFor(Vec2 lossyScale) const override;

 private:
  float radius_ = 0.5f;
};

// Walls and the top boundary of the field. Box2D gives boxes a 0.01 skin: contacts begin that
// much before the edge; ray casts and point queries use the exact box.
class BoxCollider2D final : public Collider2D {
 public:
  Vec2 size() const { return size_; }
  void SetSize(Vec2 value);

 protected:
  Shape ShapeFor(Vec2 lossyScale) const override;

 private:
  Vec2 size_{1, 1};
};

}  // namespace bg
