#pragma once
// The moving part of an object's physics body.
//
//   Dynamic    moved by velocity and world gravity (times gravityScale); also moved by hand:
//              a transform changed by game code is taken over before the next step
//   Kinematic  moved by velocity only, or by hand
//   Static     moved by hand only
//
// Contacts need at least one dynamic body, so a shot bubble that is moved by hand each step is
// a Dynamic body with gravity scale 0. Dynamic bodies that are moved (a scrolling field) are
// woken and solved each step, and dynamic neighbours test contacts with each other; seated
// bubbles are cheaper as Kinematic bodies, which make no contacts among themselves.
//
// A body takes part from OnEnable to OnDisable and while `simulated`; when its object (or this
// component) is switched off the body comes to rest, so a pooled object comes back still.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bg {

class Physics2D;
namespace physics_detail {
struct BodyRecord;
}

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

class Rigidbody2D final : public Component {
 public:
  ~Rigidbody2D() override;

  RigidbodyType2D bodyType() const { return bodyType_; }
  void SetBodyType(RigidbodyType2D value);
  // World units per second.
  Vec2 velocity() const;
  void SetVelocity(Vec2 value);
  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float value);
  // A body that is not simulated keeps its state but neither moves nor touches anything, and
  // its colliders are out of contacts and queries.
  bool simulated() const { return simulated_; }
  void SetSimulated(bool value);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class Physics2D;
  void Changed();

  RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
  Vec2 velocity_;
  float gravityScale_ = 1;
  bool simulated_ = true;

  Physics2D* physics_ = nullptr;
  physics_detail::BodyRecord* record_ = nullptr;
  bool live_ = false;
  bool cycled_ = false;
  bool velocityPending_ = false;  // velocity_ still has to reach the body
  bool stopSpin_ = false;         // angular velocity to clear with the pending velocity
};

}  // namespace bg
