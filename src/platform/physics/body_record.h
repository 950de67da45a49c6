#pragma once
// Private to the physics module: what Physics2D keeps per object.

#include <box2d/box2d.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace bg {
class GameObject;
class Collider2D;
class Rigidbody2D;
}  // namespace bg

namespace bg::physics_detail {

struct BodyRecord {
  GameObject* object = nullptr;
  b2Body* body = nullptr;  // made the first time the object takes part; kept until destroyed
  Rigidbody2D* rigidbody = nullptr;
  std::vector<Collider2D*> colliders;  // usually one

  // The last values both sides agreed on. The transform side is what the transform reported
  // (its own rounding through the parent chain), the body side what the body holds, so that
  // neither side's rounding looks like a move of the other.
  Vec2 transformPosition;
  float transformRotation = 0;  // degrees
  b2Vec2 bodyPosition{0, 0};
  float bodyAngle = 0;  // radians

  // What the pose was read from the last time it was: the transform's own values, its parent
  // and the parent chain's version, and the values both sides agreed on then. While all of
  // them stay the same the pose is the same, and the sync skips the body without reading it.
  struct Seen {
    bool valid = false;
    Vec3 localPosition, localScale;
    float localRotation = 0;
    const void* parent = nullptr;
    uint64_t parentVersion = 0;
    Vec2 transformPosition;
    float transformRotation = 0;
  } seen;

  size_t index = 0;    // in Physics2D's record list
  bool dirty = false;  // waiting in the sync list
  bool warnedBadTransform = false;
};

}  // namespace bg::physics_detail
