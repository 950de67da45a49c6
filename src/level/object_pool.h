#pragma once
// Nothing that comes and goes during play is created or destroyed then: bubbles, covers,
// leaves, effects and score texts come from a pool and go back to it.

#include <deque>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/resources.h"

namespace bg {

class ObjectPool;

// On every instance a pool makes: who to give it back to.
class PooledObject : public Component {
 public:
  Ref<ObjectPool> Pool;

 private:
  friend class ObjectPool;
  bool queued_ = false;  // waiting in Pool's queue
};

// One pool per template, placed in the scene; its instances live under it.
class ObjectPool : public Component {
 public:
  TemplateBuilder Template;  // builds one instance (at the root; the pool adopts it)
  int InitialSize = 0;

  // Makes InitialSize instances, switched off and queued.
  void Initialize();
  // The oldest queued instance, or a new one when none is left (pools never run dry); active.
  GameObject* GetObject();
  // Switches the object off, puts it back under the pool and queues it. Returning an object
  // that is already queued changes nothing.
  void ReturnObject(GameObject& object);
  // Returns every active pooled object found under the pool, in hierarchy order. An object of
  // another pool found here (a cover under a bubble) goes back to its own pool, so it can never
  // be handed out as one of ours.
  void Reset();

  size_t QueuedCount() const { return instances_.size(); }

  // Hands `object` back to the pool it came from; false when it came from no pool.
  static bool ReturnToPool(GameObject& object);

 private:
  GameObject& CreateInstance();

  std::deque<ObjRef> instances_;
};

// Returns its object to its pool a while after it was handed out (particle effects).
class AutoKillPooled : public Component {
 public:
  float Delay = 2.0f;

 protected:
  void Start() override;
  void OnEnable() override;
  void Update() override;

 private:
  PooledObject* pooledObject_ = nullptr;
  float accTime_ = 0;
};

}  // namespace bg
