/*
 * Drives component lifecycles, the frame loop and object teardown. A component that becomes active
 * gets Awake and OnEnable, waits in a start queue, and after Start joins the per-hook lists that
 * RunHook walks. Hooks can change those lists during the walk, so removal leaves a null slot and a
 * dirty flag, and the end of Frame closes the gaps. Destroy only queues; FlushDestroys does the
 * teardown late in the frame, before a requested scene is built.
 */
#include "platform/core/world.h"

#include <algorithm>
#include <functional>

#include "platform/core/log.h"

namespace bg {

namespace {
World*& CurrentWorld() {
  static World* current = nullptr;
  return current;
}
}  // namespace

World* World::Current() { return CurrentWorld(); }
void World::SetCurrent(World* world) { CurrentWorld() = world; }

// routines_ is built from time, which the class declares earlier and so is already initialised
// here.
World::World() : routines_(time) { CurrentWorld() = this; }

World::~World() {
  // Routines first (their frames may refer to components), then every object with its
  // OnDisable / OnDestroy hooks while the subsystems still exist, then the subsystems.
  std::vector<GameObject*> roots = roots_;
  // DestroyNow erases each root from roots_, so the walk needs a copy.
  for (GameObject* root : roots) {
    if (ObjectRegistry::Get(root->id())) DestroyNow(*root);
  }
  objects_.clear();
  // This list borrows pointers that subsystems_ owns, so it is emptied before they are freed.
  orderedSubsystems_.clear();
  subsystems_.clear();
  // A world made current since then stays current.
  if (CurrentWorld() == this) CurrentWorld() = nullptr;
}

// ---------------------------------------------------------------- objects

GameObject& World::CreateObject(std::string name, Transform* parent) {
  auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject& o = *owned;
  // The size before the push is the slot the object is about to take; DestroyNow uses it to remove
  // the object without a search.
  objectIndex_[&o] = objects_.size();
  objects_.push_back(std::move(owned));
  if (parent) {
    GameObject& p = parent->gameObject();
    o.parent_ = &p;
    p.children_.push_back(&o);
    o.activeInHierarchy_ = p.activeInHierarchy_;
  } else {
    roots_.push_back(&o);
    o.activeInHierarchy_ = true;
  }
  return o;
}

void World::RootsChanged(GameObject& object, bool nowRoot) {
  if (nowRoot) {
    roots_.push_back(&object);
  } else {
    std::erase(roots_, &object);
  }
}

// The delay counts scaled time: asked at 10 with a delay of 2, the object is due at 12, and a
// timeScale of 0 holds it back. The delayed path leaves destroyQueued_ unset, so a later call
// without delay can still overtake it.
void World::Destroy(GameObject& object, float delay) {
  if (delay > 0) {
    delayedDestroys_.push_back({ObjRef(object), time.time + delay});
    return;
  }
  if (object.destroyQueued_) return;
  object.destroyQueued_ = true;
  destroyQueue_.emplace_back(object);
}

void World::KeepAcrossLoads(GameObject& object) {
  GameObject* root = &object;
  while (root->parent_) root = root->parent_;
  if (root != &object) {
    Log::Warning("'" + object.name() + "' is not a root object; keeping its root '" +
                 root->name() + "' across loads");
  }
  // Scene loads test this flag on roots only, so a flag on a child would have no effect.
  root->keepAcrossLoads_ = true;
}

namespace {
// Searches depth first: an object, then its whole branch, then the next sibling. Without
// includeInactive, an inactive object is skipped together with its children.
GameObject* FindIn(const std::vector<GameObject*>& list, std::string_view name,
                   bool includeInactive) {
  for (GameObject* o : list) {
    if (!includeInactive && !o->activeInHierarchy()) continue;
    if (o->name() == name) return o;
    if (GameObject* found = FindIn(o->children(), name, includeInactive)) return found;
  }
  return nullptr;
}
}  // namespace

GameObject* World::Find(std::string_view name) const { return FindIn(roots_, name, false); }

GameObject* World::FindIncludingInactive(std::string_view name) const {
  return FindIn(roots_, name, true);
}

// ---------------------------------------------------------------- components and hooks

void World::RegisterComponent(Component* c) {
  c->listIndex_ = components_.size();
  components_.push_back(c);
}

void World::QueueStart(Component* c) {
  // Start runs once in a component's life, and startQueued_ keeps it from being queued twice.
  if (c->started_ || c->startQueued_) return;
  c->startQueued_ = true;
  pendingStarts_.push_back(c);
}

void World::ActivateHooks(GameObject& object) {
  // While a BuildScope is open the object is only noted; EndBuild comes back here for it.
  if (buildDepth_ > 0) {
    pendingActivation_.emplace_back(&object);
    return;
  }
  ObjRef guard(object);
  // Index loop: a hook may add components to its own object.
  for (size_t i = 0; i < object.components_.size(); ++i) {
    // A hook can deactivate its own object; the remaining components then wait for the next
    // activation.
    if (!guard || !object.activeInHierarchy_) return;
    ComponentBecameActive(*object.components_[i]);
  }
}

// Awake runs once, even for a disabled component, while OnEnable also needs enabled_. Each flag is
// set before its hook runs, so a nested call from inside the hook does not repeat it.
void World::ComponentBecameActive(Component& c) {
  if (c.destroyed_) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
    if (!c.gameObject_->activeInHierarchy_) return;
  }
  if (c.enabled_ && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    c.OnEnable();
    // A component that has started before ticks again at once; a new one goes through the queue,
    // so its Start comes before its first Update. OnEnable may have disabled the component again,
    // hence the second look at enabledCalled_.
    if (c.started_) {
      if (c.enabledCalled_) StartTicking(c);
    } else {
      QueueStart(&c);
    }
  }
}

void World::StartTicking(Component& c) {
  for (unsigned h = 0; h < Component::kHookCount; ++h) {
    // A set bit in lacksHook_ means the component has no such hook; an index of 0 or more means it
    // is already listed.
    if ((c.lacksHook_ & (1u << h)) || c.hookIndex_[h] >= 0) continue;
    c.hookIndex_[h] = static_cast<int>(hookLists_[h].size());
    hookLists_[h].push_back(&c);
  }
}

void World::StopTicking(Component& c) {
  for (unsigned h = 0; h < Component::kHookCount; ++h) {
    int i = c.hookIndex_[h];
    if (i < 0) continue;
    // The slot is nulled, not erased: erasing slot 2 while RunHook stands on it would move slot 3
    // down and its component would miss a turn.
    hookLists_[h][static_cast<size_t>(i)] = nullptr;
    c.hookIndex_[h] = -1;
    hookListsDirty_ = true;
  }
}

void World::RunHook(unsigned hook) {
  auto& list = hookLists_[hook];
  // The size is read anew each time, so a component appended during the walk still runs in this
  // pass.
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    if (!c) continue;
    switch (hook) {
      case Component::kFixedUpdateHook: c->FixedUpdate(); break;
      case Component::kUpdateHook: c->Update(); break;
      default: c->LateUpdate(); break;
    }
    // The base hook ran: this component has none, so it leaves the list (unless its hook
    // already took it off, by disabling or destroying it).
    if (list[i] == c && (c->lacksHook_ & (1u << hook))) {
      list[i] = nullptr;
      c->hookIndex_[hook] = -1;
      hookListsDirty_ = true;
    }
  }
}

// Closes the gaps without changing the order: A, null, B becomes A, B, and B's index goes from 2
// to 1. It must not run while RunHook is walking a list.
void World::CompactHookLists() {
  if (!hookListsDirty_) return;
  for (unsigned h = 0; h < Component::kHookCount; ++h) {
    auto& list = hookLists_[h];
    size_t out = 0;
    for (Component* c : list) {
      if (!c) continue;
      c->hookIndex_[h] = static_cast<int>(out);
      list[out++] = c;
    }
    list.resize(out);
  }
  hookListsDirty_ = false;
}

void World::DeactivateHooks(GameObject& object) {
  routines_.StopObject(object.id());
  for (size_t i = 0; i < object.components_.size(); ++i) {
    ComponentBecameInactive(*object.components_[i]);
  }
}

void World::ComponentBecameInactive(Component& c) {
  // Pairs each OnDisable with an earlier OnEnable; a component that was never enabled gets
  // neither.
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  StopTicking(c);
  c.OnDisable();
}

void World::EndBuild() {
  // With nested scopes only the outermost one releases the waiting objects.
  if (--buildDepth_ > 0) return;
  std::vector<GameObject*> pending;
  pending.swap(pendingActivation_);
  // Handles are used because a hook run for one object may free a later one, and DestroyNow can no
  // longer take it out of the swapped list.
  std::vector<ObjRef> refs(pending.begin(), pending.end());
  for (ObjRef& r : refs) {
    if (GameObject* o = r.get(); o && o->activeInHierarchy_) ActivateHooks(*o);
  }
}

// The cap of 16 rounds ends the pass even if Starts keep enabling new components; the rest stay in
// pendingStarts_ for the next call.
void World::RunStarts() {
  // A Start may enable further components; they start in the same pass.
  for (int guard = 0; guard < 16 && !pendingStarts_.empty(); ++guard) {
    std::vector<Component*> batch;
    batch.swap(pendingStarts_);
    // Cleared for the whole batch first, so a component skipped below can queue again when it is
    // next enabled. If that queues it twice, started_ drops the second entry.
    for (Component* c : batch) c->startQueued_ = false;
    for (Component* c : batch) {
      if (c->destroyed_ || c->started_ || !c->enabledCalled_) continue;
      c->started_ = true;
      c->Start();
      if (c->enabledCalled_ && !c->destroyed_) StartTicking(*c);
    }
  }
}

void World::CompactComponents() {
  if (!componentsDirty_) return;
  size_t out = 0;
  for (size_t i = 0; i < components_.size(); ++i) {
    if (Component* c = components_[i]) {
      // DestroyNow finds the slot through listIndex_, so the index must follow each move.
      c->listIndex_ = out;
      components_[out++] = c;
    }
  }
  components_.resize(out);
  componentsDirty_ = false;
}

// ---------------------------------------------------------------- destroy

void World::DestroyNow(GameObject& object) {
  // Each stage covers the whole subtree before the next begins, so a hook can still reach other
  // objects of the tree; their memory goes last.
  std::vector<GameObject*> subtree;
  object.CollectHierarchy(subtree);

  // Deactivate (OnDisable, routines stopped), then OnDestroy, parents before children.
  for (GameObject* o : subtree) {
    // Makes an undelayed Destroy from a hook a no-op for objects already being torn down.
    o->destroyQueued_ = true;
    if (o->activeInHierarchy_) {
      o->activeInHierarchy_ = false;
      DeactivateHooks(*o);
    }
  }
  for (GameObject* o : subtree) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.destroyed_) continue;
      c.destroyed_ = true;
      // A component whose object was never active had no Awake, so it gets no OnDestroy either.
      if (c.awoken_) c.OnDestroy();
    }
    // Hooks run since the first stop may have started new routines.
    routines_.StopObject(o->id());
  }

  // Only the top of the subtree is unlinked; its descendants go with it.
  if (object.parent_) {
    std::erase(object.parent_->children_, &object);
    object.parent_ = nullptr;
  } else {
    std::erase(roots_, &object);
  }

  for (GameObject* o : subtree) {
    for (auto& c : o->components_) {
      if (c->startQueued_) std::erase(pendingStarts_, c.get());
      if (c->listIndex_ < components_.size() && components_[c->listIndex_] == c.get()) {
        // Nulled so that the other components' listIndex_ values hold until CompactComponents
        // runs.
        components_[c->listIndex_] = nullptr;
        componentsDirty_ = true;
      }
    }
    std::erase(pendingActivation_, o);
    ObjectRegistry::Remove(o->id_);
  }
  for (GameObject* o : subtree) {
    for (size_t i = 0; i < orderedSubsystems_.size(); ++i) orderedSubsystems_[i]->ObjectDestroyed(*o);
  }
  for (GameObject* o : subtree) {
    auto it = objectIndex_.find(o);
    if (it == objectIndex_.end()) continue;
    size_t index = it->second;
    objectIndex_.erase(it);
    // Fills the hole with the last object: removing slot 1 of 5 moves slot 4 into slot 1 and
    // updates its index entry.
    if (index != objects_.size() - 1) {
      std::swap(objects_[index], objects_.back());
      objectIndex_[objects_[index].get()] = index;
    }
    objects_.pop_back();
  }
}

void World::FlushDestroys() {
  if (!delayedDestroys_.empty()) {
    for (size_t i = 0; i < delayedDestroys_.size();) {
      // Erasing brings the next entry into slot i, so i advances only past an entry that stays.
      // The 1e-7 slack keeps rounding in the summed frame times from costing an extra frame.
      auto& d = delayedDestroys_[i];
      if (!d.object) {
        delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (time.time + 1e-7 >= d.at) {
        // Without a delay this only adds to destroyQueue_, which the loop below empties in this
        // same call.
        Destroy(*d.object);
        delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
  // OnDestroy hooks may destroy further objects; keep going until the queue is empty.
  while (!destroyQueue_.empty()) {
    std::vector<ObjRef> queue;
    queue.swap(destroyQueue_);
    for (ObjRef& r : queue) {
      // If a parent and its child are both queued, destroying the parent empties the child's
      // handle.
      if (GameObject* o = r.get()) DestroyNow(*o);
    }
  }
}

// ---------------------------------------------------------------- scenes

void World::RegisterScene(std::string name, SceneBuilder builder) {
  // Registering a name again replaces its builder.
  scenes_[std::move(name)] = std::move(builder);
}

bool World::HasScene(std::string_view name) const {
  return scenes_.find(std::string(name)) != scenes_.end();
}

// The last request in a frame wins, and an empty name means no request.
void World::LoadScene(std::string name) { pendingScene_ = std::move(name); }

void World::LoadSceneImmediate(const std::string& name) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) {
    Log::Error("no scene named '" + name + "'");
    return;
  }
  std::vector<GameObject*> roots = roots_;
  for (GameObject* root : roots) {
    if (ObjectRegistry::Get(root->id()) && !root->keepAcrossLoads_) DestroyNow(*root);
  }
  // Finishes destroys queued by the old scene's hooks before the new scene is built.
  FlushDestroys();
  sceneName_ = name;
  SceneBuilder builder = it->second;  // a builder may register scenes
  // Closes when this function returns, so Awake and OnEnable run after the builder has finished.
  BuildScope scope(*this);
  builder(*this);
}

// ---------------------------------------------------------------- subsystems

// A subsystem may be created from inside another one's phase (the first tween started from a
// trigger contact): the phase loops index the list, and a newcomer joins at the end of the
// current phase's list, taking its place in the order from the next frame on.
void World::AddSubsystem(std::type_index type, std::unique_ptr<Subsystem> subsystem) {
  Subsystem* raw = subsystem.get();
  subsystems_.emplace(type, std::move(subsystem));
  orderedSubsystems_.push_back(raw);
  if (inPhase_) {
    orderDirty_ = true;
    return;
  }
  // The stable sort keeps subsystems of equal Order in the order they were added.
  std::stable_sort(orderedSubsystems_.begin(), orderedSubsystems_.end(),
                   [](Subsystem* a, Subsystem* b) { return a->Order() < b->Order(); });
}

// ---------------------------------------------------------------- frame loop

void World::Frame(double unscaledDeltaSeconds, double sleptFor) {
  // With a maximum of 0.1, a 1.5 second frame is cut to 0.1, but after a sleep of 2 the limit is
  // 2.1 and it counts in full. Negative values count as 0.
  const double longest = static_cast<double>(time.maximumDeltaTime) + std::max(0.0, sleptFor);
  double dt = std::clamp(unscaledDeltaSeconds, 0.0, longest);
  ++time.frameCount;
  time.unscaledDeltaTime = static_cast<float>(dt);
  time.deltaTime = static_cast<float>(dt * time.timeScale);
  time.unscaledTime += dt;
  time.time += dt * time.timeScale;
  nextWake_ = std::numeric_limits<double>::infinity();

  if (orderDirty_) {
    std::stable_sort(orderedSubsystems_.begin(), orderedSubsystems_.end(),
                     [](Subsystem* a, Subsystem* b) { return a->Order() < b->Order(); });
    orderDirty_ = false;
  }
  inPhase_ = true;
  input.BeginFrame();
  RunStarts();

  // Scaled time feeds the steps, so a timeScale of 0 adds none. With a step of 0.02, a frame of
  // 0.05 runs two steps and carries about 0.01 over.
  fixedAccumulator_ += static_cast<double>(time.deltaTime);
  int steps = 0;
  const double step = time.fixedDeltaTime;
  if (step > 0) {
    float frameDelta = time.deltaTime;
    while (fixedAccumulator_ + 1e-9 >= step && steps < time.maxFixedStepsPerFrame) {
      fixedAccumulator_ -= step;
      ++steps;
      time.inFixedStep = true;
      time.deltaTime = time.fixedDeltaTime;
      RunHook(Component::kFixedUpdateHook);
      for (size_t i = 0; i < orderedSubsystems_.size(); ++i) {
        orderedSubsystems_[i]->FixedStep(*this, time.fixedDeltaTime);
      }
      time.inFixedStep = false;
      // Put back after each step, so Starts and the later phases see the frame's own delta.
      time.deltaTime = frameDelta;
      RunStarts();
    }
    // Past the catch-up cap the backlog is dropped: the game slows down instead of spiralling.
    if (steps == time.maxFixedStepsPerFrame) fixedAccumulator_ = std::min(fixedAccumulator_, step);
  }

  RunHook(Component::kUpdateHook);
  routines_.ResumeTimed();
  for (size_t i = 0; i < orderedSubsystems_.size(); ++i) orderedSubsystems_[i]->Update(*this);
  RunHook(Component::kLateUpdateHook);
  for (size_t i = 0; i < orderedSubsystems_.size(); ++i) orderedSubsystems_[i]->Render(*this);
  routines_.ResumeEndOfFrame();

  FlushDestroys();
  // Cleared before the scene load, so subsystems its builder creates are sorted at once.
  inPhase_ = false;
  if (!pendingScene_.empty()) {
    std::string scene;
    // Emptied before the load, so a LoadScene call made by the new scene is kept for the next
    // frame.
    scene.swap(pendingScene_);
    LoadSceneImmediate(scene);
  }
  CompactComponents();
  CompactHookLists();
  // A routine waiting out its seconds changes something when it goes on: the loop of a still
  // screen wakes for it then, not at its slow pace.
  WakeAt(routines_.NextTimedWake());
}

void World::SendApplicationPause(bool paused) {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    // Reaches enabled components on active objects, including those whose Start has not run yet.
    if (c && c->enabledCalled_) c->OnApplicationPause(paused);
  }
}

void World::SendApplicationQuit() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && c->enabledCalled_) c->OnApplicationQuit();
  }
}

}  // namespace bg
