/*
 * Runs coroutines on a component of a headless world stepped by hand, and checks in which frame
 * each kind of wait resumes. StartRoutine runs a body at once up to its first wait; later parts
 * run inside app.Step. Routines report through pointers passed as arguments, which the tests read
 * between steps. These are arguments and not captures because the lambda object is a temporary
 * that dies with the StartRoutine statement, while the coroutine lives on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/headless_app.h"

namespace bg {
namespace {

class Host : public Component {};

struct RoutineTest : ::testing::Test {
  HeadlessApp app{0.1};  // ten frames a second keeps the timings easy to read
  World& w = app.world();
  GameObject& obj = w.CreateObject("host");
  Host& host = obj.AddComponent<Host>();
  std::vector<std::string> log;
  std::string Stamp(const char* what) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s@%lld", what, static_cast<long long>(w.time.frameCount));
    return buf;
  }
};

TEST_F(RoutineTest, WaitResumesOnTheFirstFrameAtOrAfterTheTime) {
  app.Step();  // frame 1, time 0.1
  double startedAt = w.time.time;
  double resumedAt = -1;
  host.StartRoutine([](RoutineTest* t, double* out) -> Routine {
    co_await Wait(0.5);
    *out = t->w.time.time;
  }(this, &resumedAt));
  // The wait starts at 0.1 and falls due at 0.6. Four steps reach 0.5, so it must still be
  // pending; the fifth reaches 0.6.
  app.Step(4);
  EXPECT_LT(resumedAt, 0);
  app.Step();
  EXPECT_NEAR(resumedAt, startedAt + 0.5, 1e-9);

  // A wait shorter than a frame still yields until the next frame.
  int64_t frameBefore = w.time.frameCount;
  int64_t resumedFrame = 0;
  host.StartRoutine([](RoutineTest* t, int64_t* out) -> Routine {
    co_await Wait(0.01);
    *out = t->w.time.frameCount;
  }(this, &resumedFrame));
  app.Step();
  EXPECT_EQ(resumedFrame, frameBefore + 1);
}

TEST_F(RoutineTest, NextFrameEndOfFrameAndConditions) {
  bool flag = false;
  host.StartRoutine([](RoutineTest* t, bool* f) -> Routine {
    t->log.push_back(t->Stamp("start"));
    co_await NextFrame();
    t->log.push_back(t->Stamp("next"));
    co_await EndOfFrame();
    t->log.push_back(t->Stamp("eof"));
    co_await EndOfFrame();
    t->log.push_back(t->Stamp("eof2"));
    co_await WaitUntil([f] { return *f; });
    t->log.push_back(t->Stamp("until"));
  }(this, &flag));
  app.Step(3);
  // The second EndOfFrame is awaited during the end of frame 1 and so resumes at the end of frame
  // 2, not in the same pass.
  EXPECT_EQ(log, (std::vector<std::string>{"start@0", "next@1", "eof@1", "eof2@2"}));
  app.Step(2);
  flag = true;
  app.Step();
  EXPECT_EQ(log.back(), "until@6");
}

TEST_F(RoutineTest, RoutinesEndWithTheirOwner) {
  int ticks = 0;
  auto loop = [](int* n) -> Routine {
    for (;;) {
      ++*n;
      co_await NextFrame();
    }
  };
  RoutineId id = host.StartRoutine(loop(&ticks));
  app.Step(2);
  // One tick comes from StartRoutine itself and two from the steps.
  EXPECT_EQ(ticks, 3);
  obj.SetActive(false);  // deactivation ends it; reactivation does not bring it back
  EXPECT_FALSE(w.routines().IsRunning(id));
  obj.SetActive(true);
  app.Step(2);
  EXPECT_EQ(ticks, 3);

  // Destroy ends it too, and nothing is left on the destroyed object.
  host.StartRoutine(loop(&ticks));
  w.Destroy(obj);
  app.Step();
  EXPECT_EQ(w.routines().RunningCount(), 0u);
  EXPECT_EQ(w.routines().OrphanCount(), 0u);
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnObjectStopsAtItsNextWait) {
  bool after = false;
  host.StartRoutine([](GameObject* o, bool* a) -> Routine {
    co_await NextFrame();
    o->SetActive(false);
    // SetActive returns to the running body, which carries on as far as this wait and is never
    // resumed from it.
    co_await NextFrame();
    *a = true;
  }(&obj, &after));
  app.Step(3);
  EXPECT_FALSE(after);
  EXPECT_EQ(w.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, AwaitingARoutineRunsItToItsEndFirst) {
  auto child = [](RoutineTest* t) -> Routine {
    t->log.push_back(t->Stamp("child-start"));
    co_await Wait(0.2);
    t->log.push_back(t->Stamp("child-end"));
  };
  host.StartRoutine([](RoutineTest* t, decltype(child) c) -> Routine {
    co_await c(t);
    t->log.push_back(t->Stamp("parent-after"));
  }(this, child));
  app.Step(3);
  // The child starts inside the parent's first run at frame 0. Its 0.2 s wait ends in frame 2, and
  // the parent continues in that same frame.
  EXPECT_EQ(log, (std::vector<std::string>{"child-start@0", "child-end@2", "parent-after@2"}));
}

TEST_F(RoutineTest, TimeScaleSlowsGameTimeWaitsButNotRealtimeWaits) {
  w.time.timeScale = 0;
  bool scaled = false, real = false;
  host.StartRoutine([](bool* s) -> Routine {
    co_await Wait(0.2);
    *s = true;
  }(&scaled));
  host.StartRoutine([](bool* r) -> Routine {
    co_await WaitRealtime(0.2);
    *r = true;
  }(&real));
  // Three steps pass 0.3 s of real time, beyond the 0.2 s wait, while game time stands still.
  app.Step(3);
  EXPECT_FALSE(scaled);
  EXPECT_TRUE(real);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectDoesNothing) {
  obj.SetActive(false);
  bool ran = false;
  RoutineId id = host.StartRoutine([](bool* r) -> Routine {
    *r = true;
    co_return;
  }(&ran));
  // An id of 0 means that no routine was started; the body has not run even up to its first
  // suspension.
  EXPECT_EQ(id, 0u);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace bg
