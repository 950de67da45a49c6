/*
 * Resumes coroutines when the wait they asked for is over. Run resumes one up to its next
 * suspension, then reads the request left in its promise and records when it may go on; the two
 * Resume passes call Run again once that holds. Entries live on the heap, so references to them
 * survive growth of the vector, while byId_ finds the live ones. Ending takes two steps: an entry
 * is marked dead and leaves byId_ at once, but stays in the vector until Compact, so indices hold
 * during a pass.
 */
#include "platform/core/routine_scheduler.h"

#include <algorithm>
#include <limits>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace bg {

// Time comparisons allow for the rounding of summed frame times, so that ten frames of 0.05 s
// count as a full 0.5 s.
static constexpr double kTimeEpsilon = 1e-7;

// Handles are raw and do not free their coroutine frames, so each frame left is destroyed by hand.
RoutineScheduler::~RoutineScheduler() {
  for (auto& e : entries_) {
    if (e->handle) e->handle.destroy();
  }
}

// Takes over the coroutine and returns 0 if nothing was started; real ids begin at 1. The first
// step runs inside this call, so a routine that never waits has already ended when its id is
// returned.
RoutineId RoutineScheduler::Start(Component& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return 0;
  if (!owner.gameObject().activeInHierarchy() || owner.gameObject().IsBeingDestroyed()) {
    Log::Warning("routine not started: object '" + owner.gameObject().name() + "' is inactive");
    h.destroy();
    return 0;
  }
  auto owned = std::make_unique<Entry>();
  Entry& e = *owned;
  e.id = nextId_++;
  e.owner = &owner;
  e.object = owner.gameObject().id();
  e.handle = h;
  entries_.push_back(std::move(owned));
  byId_[e.id] = &e;
  ++liveCount_;
  RoutineId id = e.id;
  Run(e);
  return id;
}

// After the resume there are three outcomes: stopped from inside, finished, or waiting again. The
// running flag tells Kill not to destroy a frame that is still executing.
void RoutineScheduler::Run(Entry& e) {
  e.running = true;
  ++passDepth_;
  e.handle.resume();
  --passDepth_;
  e.running = false;
  if (e.dead) {
    // Stopped while it ran (its object was deactivated from inside it): free it now that it
    // has suspended.
    if (e.handle) {
      e.handle.destroy();
      e.handle = {};
    }
    return;
  }
  // Also true after an escaped exception, which is logged in the promise, so an awaiting parent
  // goes on in that case too.
  if (e.handle.done()) {
    Finish(e);
    return;
  }
  WaitRequest& w = e.handle.promise().wait;
  e.suspendFrame = time_.frameCount;
  e.suspendedInEndOfFrame = inEndOfFramePass_;
  switch (w.kind) {
    case WaitRequest::Kind::Seconds: e.wakeAt = time_.time + w.seconds; break;
    case WaitRequest::Kind::Realtime: e.wakeAt = time_.unscaledTime + w.seconds; break;
    case WaitRequest::Kind::Child: {
      // The request holds an untyped handle; going through its address restores the type that
      // gives access to the promise.
      auto childHandle = Routine::Handle::from_address(w.child.address());
      w.child = {};
      auto owned = std::make_unique<Entry>();
      Entry& c = *owned;
      c.id = nextId_++;
      c.owner = e.owner;
      c.object = e.object;
      c.handle = childHandle;
      c.parent = e.id;
      e.child = c.id;
      entries_.push_back(std::move(owned));
      byId_[c.id] = &c;
      ++liveCount_;
      // Both links and the map entry must be in place first: a child that never waits finishes in
      // this call, and Finish then looks up the parent and resumes it.
      Run(c);
      break;
    }
    default: break;
  }
}

void RoutineScheduler::Finish(Entry& e) {
  e.handle.destroy();
  e.handle = {};
  e.dead = true;
  --liveCount_;
  byId_.erase(e.id);
  if (e.parent) {
    if (Entry* p = Find(e.parent); p && !p->dead) {
      // Cleared before the parent runs, since the parent may await another child at once and set
      // the field anew.
      p->child = 0;
      Run(*p);  // the awaiting routine goes on in the same frame
    }
  }
}

// Ends the whole chain of awaiting routines. Marking and unlinking come first, which stops the
// recursion: stopping the middle one of three kills the inner, whose lookup of the middle finds
// nothing, and then the outer.
void RoutineScheduler::Kill(Entry& e) {
  if (e.dead) return;
  e.dead = true;
  --liveCount_;
  byId_.erase(e.id);
  if (e.child) {
    if (Entry* c = Find(e.child)) Kill(*c);
  }
  // A routine stopped from under its awaiting parent takes the parent with it, so nothing is
  // left waiting forever.
  if (e.parent) {
    if (Entry* p = Find(e.parent)) Kill(*p);
  }
  // A running frame is left alone here; Run destroys it once it has suspended.
  if (!e.running && e.handle) {
    e.handle.destroy();
    e.handle = {};
  }
}

RoutineScheduler::Entry* RoutineScheduler::Find(RoutineId id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

void RoutineScheduler::Stop(RoutineId id) {
  if (Entry* e = Find(id)) Kill(*e);
}

void RoutineScheduler::StopOwner(const Component& owner) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (!e.dead && e.owner == &owner) Kill(e);
  }
}

void RoutineScheduler::StopObject(ObjectId object) {
  // Spares a scan of the entries when no routine is alive.
  if (liveCount_ == 0) return;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (!e.dead && e.object == object) Kill(e);
  }
}

// True while a routine waits as well, not just while it executes, because byId_ keeps an entry
// until it ends.
bool RoutineScheduler::IsRunning(RoutineId id) const { return Find(id) != nullptr; }
size_t RoutineScheduler::RunningCount() const { return liveCount_; }

size_t RoutineScheduler::OrphanCount() const {
  size_t n = 0;
  for (auto& e : entries_) {
    if (!e->dead && !ObjectRegistry::Get(e->object)) ++n;
  }
  return n;
}

// A wait lasts at least until the next frame: Wait(0) made in frame 10 is ready in frame 11, and a
// condition is not even asked before then. An empty condition acts like NextFrame.
bool RoutineScheduler::Ready(const Entry& e) const {
  if (e.dead || e.running || e.child) return false;
  const WaitRequest& w = e.handle.promise().wait;
  int64_t frame = time_.frameCount;
  switch (w.kind) {
    case WaitRequest::Kind::Seconds:
      return frame > e.suspendFrame && time_.time + kTimeEpsilon >= e.wakeAt;
    case WaitRequest::Kind::Realtime:
      return frame > e.suspendFrame && time_.unscaledTime + kTimeEpsilon >= e.wakeAt;
    case WaitRequest::Kind::Frame: return frame > e.suspendFrame;
    case WaitRequest::Kind::Until:
      return frame > e.suspendFrame && (!w.condition || w.condition());
    case WaitRequest::Kind::None: return frame > e.suspendFrame;
    default: return false;
  }
}

void RoutineScheduler::ResumeTimed() {
  // By index, with the size read anew each time, because a resumed routine may start others and
  // grow the vector. Those are reached in this pass too, but their suspendFrame is the current
  // frame, so Ready holds them back.
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry* e = entries_[i].get();
    if (e->dead) continue;
    if (!ObjectRegistry::Get(e->object)) {
      Kill(*e);
      continue;
    }
    auto kind = e->handle.promise().wait.kind;
    if (kind == WaitRequest::Kind::EndOfFrame || kind == WaitRequest::Kind::Child) continue;
    if (Ready(*e)) Run(*e);
  }
  Compact();
}

// Covers waits for seconds only, so infinity does not mean that no routine is alive. A wait that
// is already due gives a time at or before now.
double RoutineScheduler::NextTimedWake() const {
  double earliest = std::numeric_limits<double>::infinity();
  if (liveCount_ == 0) return earliest;
  for (const auto& owned : entries_) {
    const Entry& e = *owned;
    if (e.dead || e.running || e.child || !e.handle) continue;
    switch (e.handle.promise().wait.kind) {
      case WaitRequest::Kind::Realtime: earliest = std::min(earliest, e.wakeAt); break;
      case WaitRequest::Kind::Seconds:
        if (time_.timeScale > 0) {
          // Turns game time left into real time: 2 s left at a time scale of 0.5 are due 4 s from
          // now.
          earliest = std::min(earliest, time_.unscaledTime + (e.wakeAt - time_.time) / time_.timeScale);
        }
        break;
      default: break;
    }
  }
  return earliest;
}

void RoutineScheduler::ResumeEndOfFrame() {
  const int64_t frame = time_.frameCount;
  // Run copies this flag into the entry, which tells a wait begun during this pass from one begun
  // earlier in the same frame. The earlier one is resumed now; the other is left for the next
  // frame.
  inEndOfFramePass_ = true;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry* e = entries_[i].get();
    if (e->dead || e->running || e->child) continue;
    if (e->handle.promise().wait.kind != WaitRequest::Kind::EndOfFrame) continue;
    if (e->suspendFrame == frame && e->suspendedInEndOfFrame) continue;  // next frame's end
    Run(*e);
  }
  inEndOfFramePass_ = false;
  Compact();
}

void RoutineScheduler::Compact() {
  // A routine further up the stack may have called in here, and Run still holds a reference to its
  // entry, so nothing is erased until every resume has returned.
  if (passDepth_ > 0) return;
  std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->dead && !e->handle; });
}

}  // namespace bg
