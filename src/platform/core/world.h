#pragma once
// The World owns every scene object and runs the frame loop:
//   1. input (the backend fills Input before calling Frame)
//   2. Start for components enabled since the last frame
//   3. fixed physics steps (FixedUpdate, then each subsystem's step; trigger contacts are
//      delivered by the physics subsystem after its step), at most maxFixedStepsPerFrame
//   4. Update
//   5. routines waiting on time, frames or conditions
//   6. subsystem updates (tweens)
//   7. LateUpdate
//   8. render
//   9. end-of-frame routines
//  10. deferred destroys, then a requested scene load

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/core/random.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/time.h"

namespace bg {

class World;

// An engine module that takes part in the frame loop (physics, tweens, rendering, audio).
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  virtual void FixedStep(World&, float /*step*/) {}
  virtual void Update(World&) {}
  virtual void Render(World&) {}
  // Called for each object just before it is freed (its handles already read empty).
  virtual void ObjectDestroyed(GameObject&) {}
  // Order within a phase; lower runs first.
  virtual int Order() const { return 0; }
};

using SceneBuilder = std::function<void(World&)>;

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world the running game uses; set by the backend or a test fixture (the most recently
  // created world by default).
  static World* Current();
  static void SetCurrent(World* world);

  // --- objects
  // Creates an active object under parent (or at the root). Inside a BuildScope, Awake and
  // OnEnable wait until the scope closes, so builders can assemble a whole tree first.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Deferred to the end of the frame (or after delay seconds of game time).
  void Destroy(GameObject& object, float delay = 0);
  void Destroy(GameObject* object, float delay = 0) {
    if (object) Destroy(*object, delay);
  }
  void KeepAcrossLoads(GameObject& object);
  // First active object with this name.
  GameObject* Find(std::string_view name) const;
  GameObject* FindIncludingInactive(std::string_view name) const;
  template <class T>
  T* FindComponent(bool includeInactive = false) const {
    for (GameObject* root : roots_) {
      if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  const std::vector<GameObject*>& roots() const { return roots_; }
  size_t objectCount() const { return objects_.size(); }

  class BuildScope {
   public:
    explicit BuildScope(World& w) : world_(w) { ++world_.buildDepth_; }
    ~BuildScope() { world_.EndBuild(); }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    World& world_;
  };

  // --- scenes
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  // Loads at the end of the current frame; objects kept across loads survive.
  void LoadScene(std::string name);
  // Loads now (start-up, tests).
  void LoadSceneImmediate(const std::string& name);
  const std::string& sceneName() const { return sceneName_; }

  // --- frame loop
  // A frame longer than time.maximumDeltaTime is cut to it (a hitch), unless the loop chose to
  // sleep that long on a still screen (`sleptFor`): the clock then moves on by all of it.
  void Frame(double unscaledDeltaSeconds, double sleptFor = 0);
  void SendApplicationPause(bool paused);
  void SendApplicationQuit();
  // Slow loops that change on their own beats (a few poses a second) say during a frame when
  // their next change is due, in unscaled time: the loop of a still screen sleeps until the
  // earliest of them instead of drawing frames that show nothing new. Asked anew each frame.
  void WakeAt(double unscaledTime) { nextWake_ = std::min(nextWake_, unscaledTime); }
  // The earliest time asked during the last frame; infinity when nothing asked.
  double nextWake() const { return nextWake_; }

  Time time;
  Random random;
  Input input;
  RoutineScheduler& routines() { return routines_; }

  // --- subsystems: created on first use and kept for the life of the world.
  template <class T>
  T& GetSubsystem() {
    auto it = subsystems_.find(std::type_index(typeid(T)));
    if (it != subsystems_.end()) return static_cast<T&>(*it->second);
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    AddSubsystem(std::type_index(typeid(T)), std::move(owned));
    return ref;
  }
  template <class T>
  T* FindSubsystem() const {
    auto it = subsystems_.find(std::type_index(typeid(T)));
    return it == subsystems_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  void AddSubsystem(std::type_index type, std::unique_ptr<Subsystem> subsystem);
  void EndBuild();
  void RegisterComponent(Component* c);
  void QueueStart(Component* c);
  void ActivateHooks(GameObject& object);  // Awake / OnEnable after activation
  void DeactivateHooks(GameObject& object);
  void ComponentBecameActive(Component& c);
  void ComponentBecameInactive(Component& c);
  void DestroyNow(GameObject& object);
  void FlushDestroys();
  void RunStarts();
  void CompactComponents();
  void StartTicking(Component& c);
  void StopTicking(Component& c);
  void RunHook(unsigned hook);
  void CompactHookLists();
  void RootsChanged(GameObject& object, bool nowRoot);

  std::vector<std::unique_ptr<GameObject>> objects_;  // owner; order is not meaningful
  std::unordered_map<GameObject*, size_t> objectIndex_;
  std::vector<GameObject*> roots_;
  std::vector<Component*> components_;  // every live component in creation order
  bool componentsDirty_ = false;
  // Active, started components by per-frame hook, in the order they started ticking.
  std::vector<Component*> hookLists_[Component::kHookCount];
  bool hookListsDirty_ = false;
  std::vector<Component*> pendingStarts_;
  std::vector<ObjRef> destroyQueue_;
  struct DelayedDestroy {
    ObjRef object;
    double at;
  };
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<GameObject*> pendingActivation_;  // built inside a BuildScope
  int buildDepth_ = 0;

  std::unordered_map<std::string, SceneBuilder> scenes_;
  std::string sceneName_;
  std::string pendingScene_;

  std::unordered_map<std::type_index, std::unique_ptr<Subsystem>> subsystems_;
  std::vector<Subsystem*> orderedSubsystems_;
  bool inPhase_ = false;     // inside Frame: re-sorting waits for the next frame
  bool orderDirty_ = false;

  RoutineScheduler routines_;
  double nextWake_ = std::numeric_limits<double>::infinity();
  double fixedAccumulator_ = 0;
};

}  // namespace bg
