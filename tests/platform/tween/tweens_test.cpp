#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/headless/headless_app.h"
#include "platform/core/log.h"
#include "platform/tween/tweens.h"

namespace bg {
namespace {

using Values = std::array<float, 4>;

Values Of(float f) { return {f, 0, 0, 0}; }
Values Of(Vec2 v) { return {v.x, v.y, 0, 0}; }
Values Of(Vec3 v) { return {v.x, v.y, v.z, 0}; }
Values Of(Color c) { return {c.r, c.g, c.b, c.a}; }

Vec3 Mid(Vec3 a, Vec3 b) { return Vec3::Lerp(a, b, 0.5f); }

// A small scene on the virtual clock. Frames of 1/16 s keep sums of frame times exact, so
// "the frame at which 0.25 s have passed" is frame 4.
struct Scene {
  explicit Scene(double frameSeconds = 1.0 / 16) : app(frameSeconds) {}
  HeadlessApp app;
  World& w = app.world();
  Tweens& tweens = Tweens::Of(w);
  GameObject& obj = Place(w.CreateObject("obj"), {0.3f, -1.7f, 0.1f});
  GameObject& parent = Place(w.CreateObject("parent"), {10, 5, 0});
  GameObject& child = Place(w.CreateObject("child", &parent.transform()), {0.5f, 0.25f, 0});
  float alpha = 0.2f;
  Vec2 size{3, 4};
  Vec3 offset{1, 2, 3};
  Color tint = Color::White();

  static GameObject& Place(GameObject& o, Vec3 at) {
    o.transform().localPosition = at;
    return o;
  }
  void Run(double seconds) { app.RunFor(seconds); }
  int64_t frame() const { return w.time.frameCount; }
  Vec3 pos(GameObject& o) { return o.transform().position(); }
};

TEST(TweenTest, EveryKindEndsExactlyOnItsEndValue) {
  struct Case {
    const char* name;
    std::function<Tween(Scene&)> start;
    std::function<Values(Scene&)> read;
    std::function<Values(Scene&)> end;  // read before the tween starts
    std::function<Values(Scene&)> mid;  // halfway with a linear ease; empty: not checked
  };
  const Vec3 to{1.1f, -2.3f, 0.7f};
  const Vec3 by{0.35f, -0.2f, 0.05f};
  auto objPos = [](Scene& s) { return Of(s.pos(s.obj)); };
  auto childLocal = [](Scene& s) { return Of(s.child.transform().localPosition); };
  const std::vector<Case> cases = {
      {"Move", [&](Scene& s) { return s.tweens.Move(s.obj, to, 0.3f); }, objPos,
       [&](Scene&) { return Of(to); }, [&](Scene& s) { return Of(Mid(s.pos(s.obj), to)); }},
      {"Move relative", [&](Scene& s) { return s.tweens.Move(s.obj, by, 0.3f).SetRelative(); },
       objPos, [&](Scene& s) { return Of(s.pos(s.obj) + by); },
       [&](Scene& s) { return Of(s.pos(s.obj) + by * 0.5f); }},
      {"LocalMove", [&](Scene& s) { return s.tweens.LocalMove(s.child, to, 0.3f); }, childLocal,
       [&](Scene&) { return Of(to); },
       [&](Scene& s) { return Of(Mid(s.child.transform().localPosition, to)); }},
      {"MoveBy", [&](Scene& s) { return s.tweens.MoveBy(s.obj, by, 0.3f); }, objPos,
       [&](Scene& s) { return Of(s.pos(s.obj) + by); },
       [&](Scene& s) { return Of(s.pos(s.obj) + by * 0.5f); }},
      {"LocalMoveBy", [&](Scene& s) { return s.tweens.LocalMoveBy(s.child, by, 0.3f); },
       childLocal, [&](Scene& s) { return Of(s.child.transform().localPosition + by); },
       [&](Scene& s) { return Of(s.child.transform().localPosition + by * 0.5f); }},
      {"Path",
       [&](Scene& s) { return s.tweens.Path(s.obj, {{1, 1, 0}, {2, 0, 0}, {3.3f, 1.7f, 0}}, 0.3f); },
       objPos, [](Scene&) { return Of(Vec3{3.3f, 1.7f, 0}); }, nullptr},
      {"Scale", [](Scene& s) { return s.tweens.Scale(s.obj, 1.7f, 0.3f); },
       [](Scene& s) { return Of(s.obj.transform().localScale); },
       [](Scene&) { return Of(Vec3{1.7f, 1.7f, 1.7f}); },
       [](Scene&) { return Of(Vec3{1.35f, 1.35f, 1.35f}); }},
      {"Rotate", [](Scene& s) { return s.tweens.Rotate(s.obj, 137.3f, 0.3f); },
       [](Scene& s) { return Of(s.obj.transform().rotation()); }, [](Scene&) { return Of(137.3f); },
       [](Scene&) { return Of(68.65f); }},
      {"LocalRotate relative",
       [](Scene& s) { return s.tweens.LocalRotate(s.child, -45.5f, 0.3f).SetRelative(); },
       [](Scene& s) { return Of(s.child.transform().localRotation); },
       [](Scene&) { return Of(-45.5f); }, [](Scene&) { return Of(-22.75f); }},
      {"Fade",
       [](Scene& s) {
         return s.tweens.Fade(s.obj, [&s] { return s.alpha; }, [&s](float a) { s.alpha = a; },
                              0.9f, 0.3f);
       },
       [](Scene& s) { return Of(s.alpha); }, [](Scene&) { return Of(0.9f); },
       [](Scene&) { return Of(0.55f); }},
      {"Fill",
       [](Scene& s) {
         return s.tweens.Fill(s.obj, [&s] { return s.alpha; }, [&s](float a) { s.alpha = a; },
                              0.37f, 0.3f);
       },
       [](Scene& s) { return Of(s.alpha); }, [](Scene&) { return Of(0.37f); },
       [](Scene&) { return Of(0.285f); }},
      {"To Vec2",
       [](Scene& s) {
         return s.tweens.To(s.obj, [&s] { return s.size; }, [&s](Vec2 v) { s.size = v; },
                            Vec2{-1.3f, 8.1f}, 0.3f);
       },
       [](Scene& s) { return Of(s.size); }, [](Scene&) { return Of(Vec2{-1.3f, 8.1f}); },
       [](Scene&) { return Of(Vec2{0.85f, 6.05f}); }},
      {"To Vec3",
       [&](Scene& s) {
         return s.tweens.To(s.obj, [&s] { return s.offset; }, [&s](Vec3 v) { s.offset = v; }, to,
                            0.3f);
       },
       [](Scene& s) { return Of(s.offset); }, [&](Scene&) { return Of(to); },
       [&](Scene& s) { return Of(Mid(s.offset, to)); }},
      {"To Color",
       [](Scene& s) {
         return s.tweens.To(s.obj, [&s] { return s.tint; }, [&s](Color c) { s.tint = c; },
                            Color{0.1f, 0.7f, 0.3f, 0.859375f}, 0.3f);
       },
       [](Scene& s) { return Of(s.tint); },
       [](Scene&) { return Of(Color{0.1f, 0.7f, 0.3f, 0.859375f}); },
       [](Scene&) { return Of(Color{0.55f, 0.85f, 0.65f, 0.9296875f}); }},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Overshooting curves and a frame time that does not divide the duration: the end value
    // must still be written as such.
    for (Ease ease : {Ease::OutElastic, Ease::OutBack, Ease::InOutSine}) {
      Scene s(1.0 / 60);
      const Values end = c.end(s);
      int completions = 0;
      int completedAtFrame = 0;
      Tween t = c.start(s).SetEase(ease).OnComplete([&] {
        ++completions;
        completedAtFrame = static_cast<int>(s.frame());
      });
      s.Run(1.0);
      EXPECT_EQ(c.read(s), end) << EaseName(ease);
      EXPECT_EQ(completions, 1);
      EXPECT_EQ(completedAtFrame, 18);  // the first frame at or past 0.3 s
      EXPECT_FALSE(t.IsActive());
      EXPECT_EQ(s.tweens.ActiveCount(), 0u);
    }
    if (c.mid) {
      Scene s;  // 0.3 s is not a whole number of 1/16 s frames; halfway is checked in time
      const Values mid = c.mid(s);
      c.start(s).SetEase(Ease::Linear).SetDelay(0.1f);  // 0.1 + 0.15 = 0.25 s: frame 4
      s.Run(0.25);
      const Values got = c.read(s);
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], mid[i], 1e-5f) << i;
    }
  }
}

// Game code that nudges its object every frame.
struct Drift : Component {
  void Update() override { transform().localPosition += Vec3{0.1f, 0, 0}; }
};

TEST(TweenTest, RelativeMovesOnOneObjectAddUp) {
  Scene s;
  const Vec3 start = s.pos(s.obj);
  s.tweens.MoveBy(s.obj, {1, 0, 0}, 0.5f).SetEase(Ease::Linear);
  s.tweens.MoveBy(s.obj, {0, 2, 0}, 1.0f).SetEase(Ease::Linear);
  s.Run(0.25);
  Vec3 p = s.pos(s.obj);
  EXPECT_NEAR(p.x, start.x + 0.5f, 1e-5f);
  EXPECT_NEAR(p.y, start.y + 0.5f, 1e-5f);
  s.Run(0.75);
  p = s.pos(s.obj);
  EXPECT_NEAR(p.x, start.x + 1, 1e-5f);
  EXPECT_NEAR(p.y, start.y + 2, 1e-5f);
  EXPECT_EQ(p.z, start.z);

  // It also adds to what game code does to the object in the same frames.
  Scene t;
  const Vec3 from = t.pos(t.obj);
  t.obj.AddComponent<Drift>();
  t.tweens.MoveBy(t.obj, {0, 1, 0}, 0.5f).SetEase(Ease::Linear);
  t.Run(1.0);  // 16 frames of drift
  EXPECT_NEAR(t.pos(t.obj).x, from.x + 1.6f, 1e-5f);
  EXPECT_NEAR(t.pos(t.obj).y, from.y + 1, 1e-5f);
}

// The landing shake: out by offset x strength in 0.15 s and back in 0.2 s, as relative moves.
// A second landing shakes the same bubble before the first shake is over; the two add up and
// the body comes to rest where it started.
TEST(TweenTest, OverlappingShakesAddUpAndSettleWhereTheyStarted) {
  Scene s(1.0 / 60);
  GameObject& body = s.child;
  const Vec3 rest = body.transform().localPosition;
  auto shake = [&](Vec3 dir, float strength) {
    return s.tweens.NewSequence()
        .Append(s.tweens.LocalMoveBy(body, dir * strength, 0.15f).SetEase(Ease::Linear))
        .Append(s.tweens.LocalMoveBy(body, dir * -strength, 0.2f).SetEase(Ease::Linear));
  };
  Sequence first = shake({1, 0, 0}, 0.12f);
  s.Run(0.05);
  Sequence second = shake({0, 1, 0}, 0.06f);
  s.Run(0.1);  // 0.15 s: the first shake is fully out, the second a third of the way
  Vec3 p = body.transform().localPosition;
  EXPECT_NEAR(p.x, rest.x + 0.12f, 1e-4f);
  EXPECT_NEAR(p.y, rest.y + 0.06f * (0.1f / 0.15f), 1e-4f);
  s.Run(0.5);
  p = body.transform().localPosition;
  EXPECT_NEAR(p.x, rest.x, 1e-5f);
  EXPECT_NEAR(p.y, rest.y, 1e-5f);
  EXPECT_FALSE(first.IsActive());
  EXPECT_FALSE(second.IsActive());
}

TEST(TweenTest, PathStartsWhereTheObjectIsPassesEveryPointAndEndsOnTheLast) {
  const Vec3 secondary{-1.2f, -3.4f, 0};
  const Vec3 primary{0.9f, -3.4f, 0};
  const Vec3 hop = secondary + Vec3{1.5f, 0.5f, 0};
  // The dealing code names the start as the first point; leaving it out gives the same path.
  for (bool listStart : {true, false}) {
    SCOPED_TRACE(listStart);
    Scene s(1.0 / 240);
    s.obj.transform().localPosition = secondary;
    std::vector<Vec3> points{hop, primary};
    if (listStart) points.insert(points.begin(), secondary);
    s.tweens.Path(s.obj, points, 0.2f).SetEase(Ease::Linear);
    float nearestToHop = 1e9f, longestStep = 0;
    Vec3 previous = secondary;
    for (int frame = 0; frame < 48; ++frame) {
      s.app.Step();
      const Vec3 p = s.pos(s.obj);
      nearestToHop = std::min(nearestToHop, Vec3::Distance(p, hop));
      longestStep = std::max(longestStep, Vec3::Distance(p, previous));
      previous = p;
    }
    EXPECT_EQ(s.pos(s.obj), primary);
    EXPECT_LT(longestStep, 0.1f);  // no jump, including the first frame
    EXPECT_LT(nearestToHop, longestStep * 0.5f + 1e-4f);
  }
}

TEST(TweenTest, LoopsRestartOrComeBackAndEndExactly) {
  struct Case {
    int loops;
    LoopType type;
    float early;  // x 1/16 s into the second loop
    float end;
  };
  const Case cases[] = {
      {2, LoopType::Restart, 0.25f, 1.f},
      {2, LoopType::Yoyo, 0.75f, 0.f},
      {3, LoopType::Yoyo, 0.75f, 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loops);
    Scene s;
    s.obj.transform().localPosition = {};
    int completions = 0;
    s.tweens.LocalMove(s.obj, {1, 0, 0}, 0.25f)
        .SetEase(Ease::Linear)
        .SetLoops(c.loops, c.type)
        .OnComplete([&] { ++completions; });
    s.Run(0.3125);
    EXPECT_NEAR(s.obj.transform().localPosition.x, c.early, 1e-6f);
    s.Run(0.25 * c.loops - 0.3125 - 0.0625);
    EXPECT_EQ(completions, 0);
    s.Run(0.0625 + 1.0);
    EXPECT_EQ(s.obj.transform().localPosition.x, c.end);
    EXPECT_EQ(completions, 1);
  }

  // Forever, until completed from outside: it then ends its loop at once.
  Scene s;
  int completions = 0;
  s.tweens.LocalMove(s.obj, {1, 0, 0}, 0.25f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
    ++completions;
  });
  s.Run(10.0625);
  EXPECT_EQ(s.tweens.ActiveCount(), 1u);
  EXPECT_EQ(s.tweens.KillAll(true), 1u);
  EXPECT_EQ(s.obj.transform().localPosition.x, 1.f);  // loop 40 runs forward
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(s.tweens.ActiveCount(), 0u);
}

TEST(TweenTest, KillByTargetStopsEverythingOnIt) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete);
    Scene s;
    GameObject& other = s.w.CreateObject("other");
    int completions = 0;
    int sequenceCallbacks = 0;
    auto count = [&] { ++completions; };
    s.tweens.Move(s.obj, {4, 0, 0}, 1.f).OnComplete(count);
    s.tweens.Scale(s.obj, 3.f, 1.f).SetDelay(0.5f).OnComplete(count);  // still waiting
    s.tweens.Fade(s.obj, [&] { return s.alpha; }, [&](float a) { s.alpha = a; }, 1.f, 1.f)
        .OnComplete(count);
    s.tweens.NewSequence(s.obj).AppendInterval(1.f).AppendCallback([&] { ++sequenceCallbacks; });
    // A sequence of its own whose tween moves obj: that tween goes, the sequence carries on.
    Sequence unrelated = s.tweens.NewSequence()
                             .Append(s.tweens.LocalMove(s.child, {0, 0, 0}, 0.5f))
                             .Append(s.tweens.LocalRotate(s.obj, 90, 0.5f).OnComplete(count))
                             .AppendCallback([&] { ++sequenceCallbacks; });
    Tween survivor = s.tweens.Move(other, {1, 1, 0}, 2.f);
    s.Run(0.25);
    const Vec3 at = s.pos(s.obj);
    const float alphaAt = s.alpha;

    EXPECT_EQ(Tweens::Kill(s.obj, complete), 5u);
    EXPECT_EQ(s.tweens.ActiveCount(s.obj), 0u);
    s.Run(2);
    if (complete) {
      EXPECT_EQ(s.pos(s.obj), (Vec3{4, 0, 0}));
      EXPECT_EQ(s.obj.transform().localScale, Vec3(3, 3, 3));
      EXPECT_EQ(s.obj.transform().localRotation, 90.f);
      EXPECT_EQ(s.alpha, 1.f);
      EXPECT_EQ(completions, 4);
      EXPECT_EQ(sequenceCallbacks, 2);  // the obj sequence ran to its end, firing its callback
    } else {
      EXPECT_EQ(s.pos(s.obj), at);
      EXPECT_EQ(s.obj.transform().localScale, Vec3::One());
      EXPECT_EQ(s.obj.transform().localRotation, 0.f);
      EXPECT_EQ(s.alpha, alphaAt);
      EXPECT_EQ(completions, 0);
      EXPECT_EQ(sequenceCallbacks, 1);  // only the unrelated sequence's
    }
    EXPECT_FALSE(unrelated.IsActive());
    EXPECT_EQ(s.pos(other), (Vec3{1, 1, 0}));
    EXPECT_FALSE(survivor.IsActive());
    EXPECT_EQ(s.tweens.ActiveCount(), 0u);
  }
}

TEST(TweenTest, KillByIdAndByHandle) {
  Scene s;
  int completions = 0;
  Tween a = s.tweens.LocalMove(s.obj, {1, 0, 0}, 1.f).SetId(7).OnComplete([&] { ++completions; });
  Tween b = s.tweens.Scale(s.child, 2.f, 1.f).SetId(7);
  Tween c = s.tweens.Scale(s.obj, 2.f, 1.f).SetId(8);
  s.Run(0.25);
  EXPECT_EQ(s.tweens.KillById(7), 2u);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
  EXPECT_TRUE(c.IsPlaying());
  c.Pause();
  EXPECT_TRUE(c.IsActive());
  EXPECT_FALSE(c.IsPlaying());
  const Vec3 paused = s.obj.transform().localScale;
  s.Run(0.5);
  EXPECT_EQ(s.obj.transform().localScale, paused);
  c.Play();
  c.Kill(true);
  EXPECT_EQ(s.obj.transform().localScale, Vec3(2, 2, 2));
  a.Kill(true);  // already gone: nothing happens
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(s.tweens.ActiveCount(), 0u);
  EXPECT_EQ(s.tweens.KillById(7), 0u);
}

struct Alpha : Component {
  float value = 0;
};

TEST(TweenTest, AnObjectDestroyedMidwayTakesItsTweensWithIt) {
  Scene s;
  GameObject& doomed = s.w.CreateObject("doomed");
  Alpha& alpha = doomed.AddComponent<Alpha>();
  int updates = 0, completions = 0, sequenceCallbacks = 0, setsAfterDestroy = 0;
  bool destroyed = false;
  auto count = [&] { ++completions; };
  s.tweens.Move(doomed, {5, 0, 0}, 1.f).OnUpdate([&] { ++updates; }).OnComplete(count);
  // The setter reaches into a component of the doomed object: it must never run after.
  Alpha* a = &alpha;
  s.tweens
      .Fade(doomed, [a] { return a->value; },
            [a, &destroyed, &setsAfterDestroy](float v) {
              if (destroyed) ++setsAfterDestroy;
              a->value = v;
            },
            1.f, 1.f)
      .OnComplete(count);
  s.tweens.Scale(doomed, 2.f, 0.5f).SetDelay(1.f).OnComplete(count);
  s.tweens.NewSequence(doomed).AppendInterval(0.5f).AppendCallback(count).OnComplete(count);
  s.tweens.Move(s.obj, {1, 0, 0}, 1.f).SetLink(doomed).OnComplete(count);
  // Not tied to the object itself: its tween on the object drops out, the rest still runs.
  s.tweens.NewSequence()
      .Append(s.tweens.LocalMove(doomed, {1, 1, 0}, 0.5f).OnComplete(count))
      .AppendCallback([&] { ++sequenceCallbacks; });
  EXPECT_EQ(s.tweens.ActiveCount(doomed), 6u);

  s.Run(0.25);
  s.w.Destroy(doomed);
  const Vec3 objAt = s.pos(s.obj);
  const int updatesBefore = updates;
  s.app.Step();  // the object goes at the end of this frame
  destroyed = true;
  EXPECT_EQ(s.tweens.ActiveCount(), 1u);  // the sequence that was not tied to it
  s.Run(2);
  EXPECT_EQ(updates, updatesBefore + 1);
  EXPECT_EQ(setsAfterDestroy, 0);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(sequenceCallbacks, 1);
  EXPECT_NE(s.pos(s.obj), (Vec3{1, 0, 0}));
  EXPECT_NE(s.pos(s.obj), objAt);  // it moved on in the last frame before the destroy
  EXPECT_EQ(s.tweens.ActiveCount(), 0u);
}

struct Watched : Component {
  bool* gone = nullptr;
  float value = 0;
  void OnDestroy() override { *gone = true; }
};

// A scene loaded at once from a callback frees its objects in the middle of the tween update;
// the tweens still waiting their turn in that update must not reach them.
TEST(TweenTest, AnObjectFreedFromACallbackIsNotTouchedLaterInTheSameUpdate) {
  Scene s;
  s.w.RegisterScene("next", [](World&) {});
  GameObject& doomed = s.w.CreateObject("doomed");
  bool gone = false;
  int setsAfter = 0;
  Watched* watched = &doomed.AddComponent<Watched>();
  watched->gone = &gone;
  s.tweens.Scale(s.obj, 2.f, 0.25f).OnComplete([&] { s.w.LoadSceneImmediate("next"); });
  s.tweens.MoveBy(doomed, {1, 0, 0}, 1.f);
  s.tweens.To(doomed, [watched] { return watched->value; },
              [watched, &gone, &setsAfter](float v) {
                if (gone) ++setsAfter;
                watched->value = v;
              },
              1.f, 1.f);
  s.Run(0.5);
  EXPECT_TRUE(gone);
  EXPECT_EQ(setsAfter, 0);
  EXPECT_EQ(s.tweens.ActiveCount(), 0u);
}

TEST(TweenTest, TimeScaleZeroFreezesScaledTweensButNotUnscaledOnes) {
  struct Case {
    float timeScale;
    bool unscaled;
    float x;  // after 0.375 s of real time: a 0.125 s delay, then a move to 1 over 0.5 s
  };
  const Case cases[] = {{0.f, false, 0.f}, {0.f, true, 0.5f}, {0.5f, false, 0.125f},
                        {0.5f, true, 0.5f}, {1.f, false, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.timeScale) + (c.unscaled ? " unscaled" : " scaled"));
    Scene s;
    s.obj.transform().localPosition = {};
    s.w.time.timeScale = c.timeScale;
    int completions = 0;
    s.tweens.LocalMove(s.obj, {1, 0, 0}, 0.5f)
        .SetEase(Ease::Linear)
        .SetDelay(0.125f)
        .SetUpdate(c.unscaled)
        .OnComplete([&] { ++completions; });
    s.Run(0.125);  // the delay follows the same clock
    s.Run(0.25);
    EXPECT_NEAR(s.obj.transform().localPosition.x, c.x, 1e-6f);
    s.Run(1);
    EXPECT_EQ(completions, c.unscaled || c.timeScale > 0 ? 1 : 0);
  }

  // A popup's sequence on unscaled time drives its tweens on that clock while the game is paused.
  Scene s;
  s.w.time.timeScale = 0;
  int callbacks = 0;
  s.tweens.NewSequence()
      .Append(s.tweens.Scale(s.obj, 2.f, 0.25f))
      .AppendCallback([&] { ++callbacks; })
      .SetUpdate(true);
  s.Run(0.25);
  EXPECT_EQ(s.obj.transform().localScale, Vec3(2, 2, 2));
  EXPECT_EQ(callbacks, 1);
}

TEST(TweenTest, CallbacksMayStartAndKillTweensWhileTheyRun) {
  Scene s;
  GameObject& other = s.w.CreateObject("other");
  std::vector<std::string> log;
  int bulkDone = 0;

  // Chained: the next move starts from the completion of the first, in the following frame.
  s.tweens.LocalMove(s.obj, {1, 0, 0}, 0.25f).OnComplete([&] {
    log.push_back("first@" + std::to_string(s.frame()));
    s.tweens.LocalMove(s.obj, {2, 0, 0}, 0.25f).OnComplete([&] {
      log.push_back("second@" + std::to_string(s.frame()));
    });
  });
  // One tween kills a later one and itself from its update callback.
  Tween victim = s.tweens.Scale(other, 5.f, 1.f).OnComplete([&] { log.push_back("victim"); });
  Tween killer;
  int killerUpdates = 0;
  killer = s.tweens.Rotate(other, 90, 1.f)
               .OnUpdate([&] {
                 if (++killerUpdates == 2) {
                   victim.Kill();
                   killer.Kill();
                   killer.Kill(true);  // already gone: no completion
                 }
               })
               .OnComplete([&] { log.push_back("killer"); });
  // A completion that starts a thousand tweens, growing the storage mid-update, and then
  // completes itself once more from inside its own callback.
  Tween grower;
  grower = s.tweens.LocalMove(s.child, {0, 1, 0}, 0.125f).OnComplete([&] {
    log.push_back("grower");
    for (int i = 0; i < 1000; ++i) {
      s.tweens.To(other, [] { return 0.f; }, [](float) {}, 1.f, 0.0625f * (1 + i % 3))
          .OnComplete([&] { ++bulkDone; });
    }
    grower.Kill(true);
  });
  // A sequence that kills itself from its own callback: nothing after it runs.
  Sequence selfKilling;
  selfKilling = s.tweens.NewSequence()
                    .AppendCallback([&] { log.push_back("seq-a"); })
                    .AppendInterval(0.125f)
                    .AppendCallback([&] {
                      log.push_back("seq-b");
                      selfKilling.Kill();
                    })
                    .AppendCallback([&] { log.push_back("seq-c"); })
                    .Append(s.tweens.Scale(s.child, 2.f, 0.25f).OnComplete([&] {
                      log.push_back("seq-tween");
                    }))
                    .OnComplete([&] { log.push_back("seq-done"); });

  s.Run(1);
  EXPECT_EQ(log, (std::vector<std::string>{"seq-a", "grower", "seq-b", "first@4", "second@8"}));
  EXPECT_EQ(bulkDone, 1000);
  EXPECT_EQ(killerUpdates, 2);
  EXPECT_LT(other.transform().rotation(), 90.f);
  EXPECT_LT(other.transform().localScale.x, 5.f);
  EXPECT_EQ(s.child.transform().localScale, Vec3::One());
  EXPECT_EQ(s.tweens.ActiveCount(), 0u);
}

TEST(SequenceTest, OrderAndTimingOfTweensCallbacksAndIntervals) {
  Scene s;
  std::vector<std::string> log;
  auto mark = [&](const char* what) {
    return [&log, &s, what] { log.push_back(std::string(what) + "@" + std::to_string(s.frame())); };
  };
  const Vec3 a{1, 0, 0}, b{1, 1, 0};
  s.obj.transform().localPosition = {};
  Sequence seq =
      s.tweens.NewSequence()
          .AppendCallback(mark("begin"))
          .Append(s.tweens.LocalMove(s.obj, a, 0.25f).SetEase(Ease::Linear).OnComplete(mark("moved")))
          .AppendCallback([&] {
            mark("between")();
            EXPECT_EQ(s.obj.transform().localPosition, a);  // the first move has ended exactly
          })
          .Append(s.tweens.LocalMove(s.obj, b, 0.25f).SetEase(Ease::Linear))
          .Join(s.tweens.Scale(s.obj, 2.f, 0.5f).SetEase(Ease::Linear))
          .AppendInterval(0.25f)
          .AppendCallback(mark("end"))
          .InsertCallback(0.125f, mark("inserted"))
          .PrependInterval(0.125f)
          .OnComplete(mark("done"));
  // Timeline: begin 0.125, inserted 0.25, first move 0.125-0.375, second move and the joined
  // scale from 0.375, scale ends 0.875, interval to 1.125, end.
  EXPECT_FLOAT_EQ(seq.Duration(), 1.125f);
  s.Run(0.5);
  // The second move started from where the first ended: halfway now.
  EXPECT_NEAR(s.obj.transform().localPosition.y, 0.5f, 1e-6f);
  EXPECT_NEAR(s.obj.transform().localScale.x, 1.25f, 1e-6f);
  s.Run(2);
  EXPECT_EQ(log, (std::vector<std::string>{"begin@2", "inserted@4", "moved@6", "between@6",
                                           "end@18", "done@18"}));
  EXPECT_EQ(s.obj.transform().localPosition, b);
  EXPECT_EQ(s.obj.transform().localScale, Vec3(2, 2, 2));
  EXPECT_EQ(s.tweens.ActiveCount(), 0u);
}

TEST(SequenceTest, NestedSequencesAndDelaysAreTimedByTheParent) {
  Scene s;
  std::vector<std::string> log;
  auto mark = [&](const char* what) {
    return [&log, &s, what] { log.push_back(std::string(what) + "@" + std::to_string(s.frame())); };
  };
  Sequence inner = s.tweens.NewSequence()
                       .AppendCallback([&] {
                         mark("inner-begin")();
                         // Game code takes over the scale the finished tween left behind.
                         s.obj.transform().localScale = {5, 5, 5};
                       })
                       .AppendInterval(0.25f)
                       .AppendCallback(mark("inner-end"))
                       .OnComplete(mark("inner-done"));
  s.tweens.NewSequence()
      .Append(s.tweens.Scale(s.obj, 2.f, 0.25f).SetDelay(0.125f).OnComplete(mark("scaled")))
      .Append(inner)
      .Insert(0.0625f, s.tweens.Rotate(s.obj, 10, 0.0625f).OnComplete(mark("rotated")))
      .OnComplete(mark("outer-done"));
  s.Run(2);
  // scale: 0.125 delay + 0.25 = 0.375 (frame 6); inner from 0.375 to 0.625 (frame 10).
  EXPECT_EQ(log, (std::vector<std::string>{"rotated@2", "scaled@6", "inner-begin@6",
                                           "inner-end@10", "inner-done@10", "outer-done@10"}));
  EXPECT_EQ(s.obj.transform().localScale, Vec3(5, 5, 5));  // not written again once finished
}

TEST(SequenceTest, LoopsReplayTheTimeline) {
  for (LoopType type : {LoopType::Restart, LoopType::Yoyo}) {
    SCOPED_TRACE(type == LoopType::Restart ? "restart" : "yoyo");
    Scene s;
    s.obj.transform().localPosition = {};
    int callbacks = 0, completions = 0;
    s.tweens.NewSequence()
        .Append(s.tweens.LocalMove(s.obj, {1, 0, 0}, 0.25f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++callbacks; })
        .SetLoops(3, type)
        .OnComplete([&] { ++completions; });
    s.Run(0.3125);  // 1/16 s into the second loop
    EXPECT_NEAR(s.obj.transform().localPosition.x, type == LoopType::Restart ? 0.25f : 0.75f,
                1e-6f);
    s.Run(1);
    EXPECT_EQ(s.obj.transform().localPosition.x, 1.f);
    EXPECT_EQ(callbacks, type == LoopType::Restart ? 3 : 2);  // yoyo: on the forward passes
    EXPECT_EQ(completions, 1);
  }
}

TEST(SequenceTest, RefusesTweensItCannotTime) {
  Scene s;
  std::vector<std::string> warnings;
  Log::Sink old = Log::SetSink([&](LogLevel level, std::string_view m) {
    if (level == LogLevel::Warning) warnings.emplace_back(m);
  });
  Tween running = s.tweens.LocalMove(s.obj, {1, 0, 0}, 0.25f);
  s.app.Step();
  Sequence seq = s.tweens.NewSequence();
  Sequence inner = s.tweens.NewSequence();
  seq.Append(inner);
  HeadlessApp elsewhere;
  GameObject& far = elsewhere.world().CreateObject("far");
  Tween foreign = Tweens::Of(elsewhere.world()).Scale(far, 2.f, 1.f);
  World::SetCurrent(&s.w);

  seq.Append(running);   // already playing on its own
  seq.Append(seq);       // itself
  inner.Append(seq);     // its own parent (inner is nested, so it is also frozen)
  seq.Append(foreign);   // another world's tween
  seq.Append(Tween{});   // nothing
  running.SetDelay(1);   // too late
  Tween nested = s.tweens.Scale(s.obj, 2.f, 0.25f);
  seq.Append(nested);
  nested.SetLoops(3);    // the sequence times it now
  Log::SetSink(old);

  EXPECT_EQ(warnings.size(), 7u);
  EXPECT_FLOAT_EQ(seq.Duration(), 0.25f);  // inner (empty) and nested
  s.Run(0.25);
  EXPECT_EQ(s.obj.transform().localPosition.x, 1.f);  // ran on its own, untouched
  EXPECT_FALSE(running.IsActive());
  EXPECT_FALSE(seq.IsActive());
  EXPECT_EQ(s.obj.transform().localScale, Vec3(2, 2, 2));
}

}  // namespace
}  // namespace bg
