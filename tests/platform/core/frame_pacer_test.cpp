// When the main loop draws: every display frame while someone plays or something moves, a
// slower pace on a still screen, and on a screen whose only motion is a slow loop of poses,
// the poses' own beats (and one look at once after each) rather than frames that show nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/frame_pacer.h"
#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/render/animation.h"
#include "platform/render/art.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tween/tweens.h"

namespace bg {
namespace {

constexpr double kNone = std::numeric_limits<double>::infinity();
constexpr double kCalm = FramePacer::kCalmWait;
constexpr double kIdle = FramePacer::kIdleWait;
// Where a breathing fox, a pulsing ring and a clock paint.
constexpr FramePacer::Area kFox{200, 300, 260, 370}, kFoxUp{200, 296, 260, 366}, kRing{40, 80, 90, 130},
    kClock{400, 20, 480, 50};

FramePacer::Frame F(bool quiet, bool changed, double wakeIn, FramePacer::Area painted = {}) {
  return {quiet, changed, wakeIn, painted};
}

// A screen that has been still for a while (past every step of slowing down).
FramePacer Settled() {
  FramePacer pacer;
  for (int i = 0; i < FramePacer::kStillFramesBeforeIdle; ++i) pacer.Next(F(true, false, kNone));
  return pacer;
}

TEST(FramePacer, WaitsFollowWhatTheFramesShowed) {
  struct Step {
    FramePacer::Frame frame;
    double wait;
  };
  struct Case {
    const char* name;
    bool settled;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"input: every frame, however still", true, {{F(false, false, kNone), 0}, {F(false, false, 0.05), 0}}},
      {"still: slower step by step", false,
       {{F(true, false, kNone), 0}, {F(true, false, kNone), kCalm}, {F(true, false, kNone), kCalm}}},
      {"settled and nothing asked: the idle pace", true, {{F(true, false, kNone), kIdle}}},
      {"a pose asked for: asleep until then, a look at once after it, asleep until the next, which "
       "changes the same place and needs no look",
       true,
       {{F(true, false, 0.03), 0.03},
        {F(true, true, 0.083, kFox), 0},
        {F(true, false, 0.08), 0.08},
        {F(true, true, 0.083, kFoxUp), 0.083},
        {F(true, true, 0.083, kFox), 0.083}}},
      {"a pose somewhere new, or painted whole: a look after it", true,
       {{F(true, false, 0.03), 0.03},
        {F(true, true, 0.083, kFox), 0},
        {F(true, false, 0.08), 0.08},
        {F(true, true, 0.083, kRing), 0},
        {F(true, false, 0.08), 0.08},
        {F(true, true, 0.083, {}), 0}}},
      {"a wake later than the idle pace waits the idle pace", true, {{F(true, false, 0.4), kIdle}}},
      {"a wake already due: at once", true, {{F(true, false, -0.002), 0}}},
      {"something started moving in the pose's frame: every frame", true,
       {{F(true, false, 0.03), 0.03}, {F(true, true, 0.083, kFox), 0}, {F(true, true, 0.07, kFox), 0}, {F(true, false, 0.05), 0}}},
      {"a clock ticking elsewhere: every frame for a moment, and the poses seen need no look", true,
       {{F(true, false, 0.03), 0.03},
        {F(true, true, 0.083, kFox), 0},
        {F(true, false, kNone), kIdle},
        {F(true, true, kNone, kClock), 0},
        {F(true, false, 0.05), 0},
        {F(true, false, 0.04), 0.04},
        {F(true, true, 0.083, kFox), kCalm}}},
      {"a whole new picture: the poses seen get a look again", true,
       {{F(true, false, 0.03), 0.03},
        {F(true, true, 0.083, kFox), 0},
        {F(true, false, kNone), kIdle},
        {F(true, true, kNone, {}), 0},
        {F(true, false, 0.05), 0},
        {F(true, false, 0.04), 0.04},
        {F(true, true, 0.083, kFox), 0}}},
      {"after a touch, poses seen before get a look again", true,
       {{F(true, false, 0.03), 0.03},
        {F(true, true, 0.083, kFox), 0},
        {F(true, false, 0.08), 0.08},
        {F(false, false, 0.06), 0},
        {F(true, false, 0.05), 0},
        {F(true, false, 0.04), 0.04},
        {F(true, true, 0.083, kFox), 0}}},
      {"a change nobody asked for: every frame", true, {{F(true, true, kNone), 0}, {F(true, false, kNone), 0}}},
      {"a touch while asleep: every frame at once", true, {{F(true, false, 0.03), 0.03}, {F(false, false, 0.02), 0}}},
  };
  for (const Case& c : cases) {
    FramePacer pacer = c.settled ? Settled() : FramePacer();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_DOUBLE_EQ(pacer.Next(c.steps[i].frame), c.steps[i].wait) << c.name << ", frame " << i;
    }
  }
}

TEST(FramePacer, AScreenStillForLongRestsUntilSomethingSaysWhen) {
  FramePacer pacer;
  for (int i = 0; i < FramePacer::kStillFramesBeforeRest; ++i) pacer.Next(F(true, false, kNone));
  EXPECT_DOUBLE_EQ(pacer.Next(F(true, false, kNone)), FramePacer::kRestWait);
  EXPECT_DOUBLE_EQ(pacer.Next(F(true, false, 0.3)), 0.3);
  EXPECT_DOUBLE_EQ(pacer.Next(F(true, false, kNone)), FramePacer::kRestWait);
  EXPECT_DOUBLE_EQ(pacer.Next(F(true, true, kNone)), 0) << "a change nobody asked for";
  EXPECT_DOUBLE_EQ(pacer.Next(F(true, false, kNone)), 0);
  EXPECT_DOUBLE_EQ(pacer.Next(F(true, false, kNone)), kCalm);
}

// What changes on its own later says when, so a resting loop wakes for it on time: a routine
// waiting out game seconds (at the time scale) or real seconds, a tween waiting out its delay,
// and a clock that counts wall-clock seconds.
TEST(FramePacer, WhatChangesLaterSaysWhen) {
  struct Host : Component {};
  World world;
  Host& host = world.CreateObject("Host").AddComponent<Host>();
  world.Frame(1);
  EXPECT_NEAR(world.time.unscaledTime, world.time.maximumDeltaTime, 1e-6) << "a hitch is cut short";
  world.Frame(0.6, 0.5);
  EXPECT_NEAR(world.time.unscaledTime, world.time.maximumDeltaTime + 0.6, 1e-6) << "a chosen sleep is not";
  auto wakeIn = [&] { return world.nextWake() - world.time.unscaledTime; };
  EXPECT_TRUE(std::isinf(wakeIn()));
  host.StartRoutine([]() -> Routine { co_await Wait(2); }());
  world.Frame(0);
  EXPECT_NEAR(wakeIn(), 2, 1e-9);
  world.time.timeScale = 0.5f;
  world.Frame(0);
  EXPECT_NEAR(wakeIn(), 4, 1e-9) << "game seconds at half speed";
  host.StartRoutine([]() -> Routine { co_await WaitRealtime(1.5); }());
  world.Frame(0);
  EXPECT_NEAR(wakeIn(), 1.5, 1e-9);
  host.StopAllRoutines();
  world.time.timeScale = 1;
  GameObject& panel = world.CreateObject("Panel");
  Tweens::Of(world).LocalMoveBy(panel, Vec3{0, 1, 0}, 0.5f).SetDelay(0.75f);
  world.Frame(0.25, 0.25);  // a frame after a chosen sleep
  EXPECT_NEAR(wakeIn(), 0.5, 1e-6) << "the rest of the tween's delay";
  Tweens::Of(world).KillAll();
  world.Frame(0.1);
  EXPECT_TRUE(std::isinf(wakeIn()));
  ManualClock clock(DateTime::FromUnixSeconds(1'798'000'000).AddSeconds(0.25));
  Clock::SetCurrent(&clock);
  WakeForNextWallSecond(world);
  Clock::SetCurrent(nullptr);
  EXPECT_NEAR(wakeIn(), 0.75, 1e-6);
}

// A loop run the way the game's main loop runs: each frame drawn, then the pacer's wait (or
// a display frame) on a clock of its own.
struct PacedScreen {
  World world;
  RenderSystem& rs;
  FramePacer pacer;
  GameObject* fox = nullptr;
  double clock = 0, last = 0;
  int frames = 0;

  PacedScreen() : rs(world.GetSubsystem<RenderSystem>()) {
    rs.SetScreenSize(120, 120);
    rs.SetDrawingEnabled(true);
    world.CreateObject("Camera").AddComponent<Camera>().orthographicSize = 2;
    fox = &world.CreateObject("Fox");
    fox->AddComponent<SpriteRenderer>(ProceduralArt::MakeSprite(ProceduralArt::GlossyCircle(40, {1, 0.5f, 0.2f, 1}), 60));
    auto breath = std::make_shared<AnimationClip>();
    breath->name = "Idle";
    breath->length = 2;
    breath->loop = true;
    breath->sampleRate = 12;
    breath->tracks.push_back({"", AnimatedProperty::PositionY, AnimationCurve({{0, 0, 0, 0}, {1, 0.3f, 0, 0}, {2, 0, 0, 0}}), {}});
    auto controller = std::make_shared<AnimatorController>();
    controller->defaultState = "Idle";
    controller->AddState("Idle", breath);
    fox->AddComponent<Animator>().controller = controller;
  }
  // Runs until `until` on the clock; the heights the fox was drawn at.
  std::vector<float> RunUntil(double until) {
    std::vector<float> drawn;
    while (clock < until) {
      world.Frame(clock - last);
      last = clock;
      ++frames;
      if (rs.frameChanged()) drawn.push_back(fox->transform().localPosition.y);
      FramePacer::Area painted;
      if (!rs.lastDrawWasFull()) {
        for (const IntRect& r : rs.damage()) painted.Add(r.x, r.y, r.width, r.height);
      }
      const double wait = pacer.Next(F(true, rs.frameChanged(), world.nextWake() - world.time.unscaledTime, painted));
      clock += wait > 0 ? wait + 0.0005 : 1.0 / 60;
    }
    return drawn;
  }
};

TEST(FramePacer, ASlowLoopOfPosesIsDrawnAtItsBeatsAndNoMore) {
  PacedScreen screen;
  screen.RunUntil(1);  // settles
  const int before = screen.frames;
  const std::vector<float> drawn = screen.RunUntil(3);
  // Two seconds: each of the 24 poses drawn, and hardly a frame more (a look after the poses
  // of the first breath only, while the places they paint are new).
  EXPECT_NEAR(static_cast<int>(drawn.size()), 24, 1);
  EXPECT_LE(screen.frames - before, 24 + 8);
  const int learnt = screen.frames;
  screen.RunUntil(5);
  EXPECT_LE(screen.frames - learnt, 24 + 1) << "a breath later, no look is needed";
  // A slide that starts with no input (a timer's) is drawn at every display frame.
  GameObject& panel = screen.world.CreateObject("Panel");
  panel.AddComponent<SpriteRenderer>(ProceduralArt::MakeSprite(ProceduralArt::GlossyCircle(30, {0.2f, 0.5f, 1, 1}), 60));
  panel.transform().localPosition = {-1.2f, 0, 0};
  Tweens::Of(screen.world).LocalMoveBy(panel, Vec3{0, 1, 0}, 0.5f);
  const int atSlide = screen.frames;
  screen.RunUntil(5.5);
  EXPECT_GE(screen.frames - atSlide, 25) << "half a second of a slide at 60 frames a second";
}

}  // namespace
}  // namespace bg
