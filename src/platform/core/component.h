#pragma once
// Components give scene objects their behaviour through lifecycle hooks:
//   Awake      once, the first time the object is active in the hierarchy ("created")
//   OnEnable   each time the component becomes active and enabled
//   Start      once, before the first frame update in which it is active and enabled
//   Update     once per frame; FixedUpdate once per physics step; LateUpdate after tweens
//   OnTriggerEnter2D  after the physics step in which its collider began touching another
//   OnDisable  each time it stops being active and enabled
//   OnDestroy  once, when its object is destroyed (after OnDisable)
//   OnApplicationPause / OnApplicationQuit  from the platform
// Routines (coroutines) started by a component stop when its object is deactivated or destroyed.

#include <cstdint>
#include <string>

#include "platform/core/routine.h"

namespace bg {

class GameObject;
class Transform;
class World;
class Collider2D;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const;

  // Starts a routine that runs right away up to its first wait. Returns an id for StopRoutine.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base versions only note that a component has no such hook, so the world stops calling
  // it; an override must not call them.
  virtual void Update() { lacksHook_ |= 1u << kUpdateHook; }
  virtual void FixedUpdate() { lacksHook_ |= 1u << kFixedUpdateHook; }
  virtual void LateUpdate() { lacksHook_ |= 1u << kLateUpdateHook; }
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

 private:
  friend class GameObject;
  friend class World;
  friend class ComponentDispatch;

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyed_ = false;
  size_t listIndex_ = 0;  // position in the world's component list

  // Per-frame hooks are called from one list per hook of the active, started components.
  enum : unsigned { kFixedUpdateHook = 0, kUpdateHook = 1, kLateUpdateHook = 2, kHookCount = 3 };
  unsigned lacksHook_ = 0;
  int hookIndex_[kHookCount] = {-1, -1, -1};
};

// Lets engine modules (physics, tweens) deliver hooks that are protected on Component.
class ComponentDispatch {
 public:
  static void TriggerEnter(Component& c, Collider2D& other) { c.OnTriggerEnter2D(other); }
};

}  // namespace bg
