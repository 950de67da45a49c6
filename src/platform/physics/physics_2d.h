#pragma once
// 2D physics of a World over Box2D: bodies and colliders, world gravity, trigger contacts and
// queries (ray cast, point and circle overlap).
//
// Each fixed step:
//   1. objects switched on or off, and changed colliders and bodies, are brought in;
//   2. transforms moved by game code (FixedUpdate, tweens, re-parenting) are pushed to their
//      bodies, of every type;
//   3. Box2D steps;
//   4. dynamic and kinematic bodies that moved write their position and rotation back;
//   5. contacts that began in this step (at least one side a trigger) are delivered: every
//      component of each object gets OnTriggerEnter2D(the other collider), including disabled
//      ones. Contacts of one step come in a fixed order (by the creation order of the older
//      collider, then the other; the older side first). A contact is dropped as soon as either
//      collider stops taking part, so an object that an earlier handler deactivated, disabled
//      or destroyed receives nothing more in that step, and is not reported to others either.
// Contacts are only made when at least one of the two bodies is dynamic.
//
// Queries see the world as game code left it: they bring in changes and moved transforms
// first. Trigger colliders count; disabled or inactive ones do not.

#include <limits>
#include <memory>

#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/physics/layers.h"

namespace bg {

class Collider2D;
class Rigidbody2D;
namespace physics_detail {
struct BodyRecord;
}

struct RaycastHit2D {
  Collider2D* collider = nullptr;  // valid until the end of the frame
  Vec2 point;                      // where the ray meets the shape
  Vec2 normal;                     // the shape's surface normal there
  float distance = 0;              // from the origin to point
  int layer = -1;                  // the hit object's layer

  explicit operator bool() const { return collider != nullptr; }
  GameObject* gameObject() const;
  Rigidbody2D* rigidbody() const;
};

class Physics2D final : public Subsystem {
 public:
  static constexpr int kVelocityIterations = 8;
  static constexpr int kPositionIterations = 3;
  // Rays longer than this (an "endless" aim) are cut to it; the field is a few units wide.
  static constexpr float kMaxRayDistance = 1000;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  static Physics2D& Of(World& world) { return world.GetSubsystem<Physics2D>(); }

  explicit Physics2D(World& world);
  ~Physics2D() override;
  Physics2D(const Physics2D&) = delete;
  Physics2D& operator=(const Physics2D&) = delete;

  Vec2 gravity() const;
  void SetGravity(Vec2 value);  // (0, -9.81) to start with

  // The closest collider on layerMask along the ray, or an empty hit. A shape that contains
  // the origin is not reported (the aim starts inside the shooter's own bubble); a zero
  // direction or a distance of 0 or less hits nothing.
  RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = kInfinity,
                       int layerMask = Layers::kDefaultRaycastLayers);
  // A collider on layerMask that contains the point (the oldest one when several do), or null.
  Collider2D* OverlapPoint(Vec2 point, int layerMask = Layers::kDefaultRaycastLayers);
  // A collider on layerMask that overlaps the circle (the oldest one when several do), or null.
  Collider2D* OverlapCircle(Vec2 center, float radius,
                            int layerMask = Layers::kDefaultRaycastLayers);

  // Brings pending changes and moved transforms into the physics world now. Steps and queries
  // do this themselves.
  void SyncTransforms();

  // Bodies taking part right now (for tests and tools).
  int activeBodyCount() const;

  void FixedStep(World& world, float step) override;
  void ObjectDestroyed(GameObject& object) override;

 private:
  friend class Collider2D;
  friend class Rigidbody2D;
  struct Impl;

  void Register(Collider2D& collider);
  void Register(Rigidbody2D& body);
  void Unregister(Collider2D& collider);
  void Unregister(Rigidbody2D& body);
  void MarkDirty(physics_detail::BodyRecord& record);

  std::unique_ptr<Impl> impl_;
};

}  // namespace bg
