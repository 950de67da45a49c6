#pragma once
// Runs the routines of one World. Routines belong to a component; they are resumed in the
// order they were started.

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace bg {

class Component;
struct Time;

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineId Start(Component& owner, Routine routine);
  void Stop(RoutineId id);
  void StopOwner(const Component& owner);
  void StopObject(ObjectId object);
  bool IsRunning(RoutineId id) const;
  size_t RunningCount() const;
  // Routines whose owner's object no longer exists (should always be 0; checked by tools).
  size_t OrphanCount() const;

  void ResumeTimed();       // time, frame and condition waits
  void ResumeEndOfFrame();  // end-of-frame waits
  // The earliest unscaled time a routine waiting for seconds is due; infinity when none waits
  // (or only on game time that stands still).
  double NextTimedWake() const;

 private:
  struct Entry {
    RoutineId id = 0;
    Component* owner = nullptr;
    ObjectId object;
    Routine::Handle handle;
    double wakeAt = 0;
    int64_t suspendFrame = 0;
    bool suspendedInEndOfFrame = false;
    bool running = false;
    bool dead = false;
    RoutineId parent = 0;  // waiting for this routine to end
    RoutineId child = 0;   // this routine waits for child
  };

  void Run(Entry& e);
  void Kill(Entry& e);
  void Finish(Entry& e);
  bool Ready(const Entry& e) const;
  void Compact();
  Entry* Find(RoutineId id) const;

  const Time& time_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::unordered_map<RoutineId, Entry*> byId_;
  RoutineId nextId_ = 1;
  bool inEndOfFramePass_ = false;
  int passDepth_ = 0;  // routines being resumed (nested when a child ends); no compaction then
  size_t liveCount_ = 0;
};

}  // namespace bg
