// The reward flight on the virtual clock: launch times, the two variants, unclamped position
// curves and clamped scale, arrival and the linger before the object goes; the score bar's star
// flight, the screens' helper and the reward alert opened on the level map.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/game_services.h"
#include "economy/events.h"
#include "economy/reward_system.h"
#include "level/preference_keys.h"
#include "platform/core/clock.h"
#include "platform/storage/preferences.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/storage/content.h"
#include "platform/storage/preferences.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "ui/alert_popup.h"
#include "ui/base_screen.h"
#include "ui/flight_profiles.h"
#include "ui/level_widgets.h"
#include "ui/move_to_target_animation.h"
#include "ui/popup_templates.h"
#include "ui/sound_player.h"
#include "ui/ui_kit.h"

namespace bg::test {
namespace {

// Keys with flat tangents: value 1.2 at mid-flight, 1 at the end.
AnimationCurve Overshoot() { return AnimationCurve({{0, 0, 0, 0}, {0.5f, 1.2f, 0, 0}, {1, 1, 0, 0}}); }

// Sets up one flight between two fixed markers on a canvas and records each launch. Derived
// fixtures choose the frame length through the constructor, since launch and arrival times are
// only as fine as a frame.
class FlightTest : public ::testing::Test {
 protected:
  explicit FlightTest(double frame = 1.0 / 60.0) : app(frame) {}
  void SetUp() override {
    Preferences::SetStore(&prefs);
    World& w = app.world();
    w.RegisterScene("none", [](World&) {});
    GameObject& canvas = w.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    RectTransform::Of(canvas);
    root = &canvas.transform();
    from = &ui::Node(w, "From", root, {0.5f, 0.5f}, {40, 40}, {-200, -300});
    to = &ui::Node(w, "To", root, {0.5f, 0.5f}, {40, 40}, {150, 350});
    GameObject& space = ui::Fill(w, "Flights", root);
    flight = &space.AddComponent<MoveToTargetAnimation>();
    flight->initialPosRef = ObjRef(*from);
    flight->endPosRef = ObjRef(*to);
    // With straight curves the share of the way covered equals the flight's progress, so a test
    // has to replace them only when the curve itself matters.
    flight->xMoveCurve = AnimationCurve::Linear(0, 0, 1, 1);
    flight->yMoveCurve = AnimationCurve::Linear(0, 0, 1, 1);
    // Both lists grow together, so entry i of each describes the same object. The launch data is
    // copied because the coin is destroyed later, when its reference in coins turns false.
    launched = flight->CoinLaunched.Connect([this](AnimatedCoin& c, int i) {
      coins.push_back(ObjRef(c.gameObject()));
      launches.push_back({c.launchTime() - t0, c.firstVariant(), i});
    });
    SoundPlayer::Initialize(w);
  }
  void TearDown() override {
    // Recording stops before the scene is cleared.
    launched.Disconnect();
    app.world().LoadSceneImmediate("none");
    Resources::ClearTemplates();
    Preferences::SetStore(nullptr);
  }
  void Start(int count) {
    // Must be set before the start call: the first object can launch inside it, and its time is
    // recorded relative to t0.
    t0 = app.world().time.time;
    flight->StartAnimation(count);
  }
  // Gives an object's place in the coordinates of the flight's own rectangle, so it can be
  // compared directly with a coin's anchored position.
  Vec2 PointOf(GameObject& o) { return FlightPoint(o, RectTransform::Of(flight->gameObject())); }
  Vec2 PositionOf(size_t coin) { return RectTransform::Of(*coins.at(coin).get()).anchoredPosition; }
  AnimatedCoin& Coin(size_t i) { return *coins.at(i).get()->GetComponent<AnimatedCoin>(); }

  struct Launch {
    double at;
    bool first;
    int index;
  };
  MemoryPreferences prefs;
  HeadlessApp app;
  Transform* root = nullptr;
  GameObject *from = nullptr, *to = nullptr;
  MoveToTargetAnimation* flight = nullptr;
  Connection launched;
  std::vector<ObjRef> coins;
  std::vector<Launch> launches;
  double t0 = 0;
  // Filled in by the "map" scene's builder in the last test; null until that scene loads.
  BaseScreen* mapScreen = nullptr;
};

struct LaunchCase {
  double frame;
  bool flip;
};

class LaunchTimes : public FlightTest, public ::testing::WithParamInterface<LaunchCase> {
 protected:
  // GoogleTest sets the parameter before it constructs the fixture, so it can already be read here
  // to pick the frame length.
  LaunchTimes() : FlightTest(GetParam().frame) {}
};

TEST_P(LaunchTimes, OneEveryIntervalOnTheFirstFrameItIsDueWithoutLatenessPilingUp) {
  const LaunchCase c = GetParam();
  flight->intervalBetweenCoin = 0.1f;
  flight->flipDirection = c.flip;
  // Moves the clock off zero, so the times checked are relative to the start and not to the
  // world's beginning.
  app.Step(3);
  Start(5);
  app.RunFor(0.6);
  ASSERT_EQ(launches.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    // The first frame that begins at or after i × 0.1 s.
    const double due = std::ceil(i * 0.1 / c.frame - 1e-6) * c.frame;
    EXPECT_NEAR(launches[static_cast<size_t>(i)].at, due, 1e-6) << "object " << i;
    // With the flip on, objects alternate and the even ones take the first variant; with it off
    // they are all the second.
    EXPECT_EQ(launches[static_cast<size_t>(i)].first, c.flip && i % 2 == 0) << "object " << i;
    EXPECT_EQ(launches[static_cast<size_t>(i)].index, i);
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, LaunchTimes,
                         ::testing::Values(LaunchCase{1.0 / 60.0, true}, LaunchCase{1.0 / 60.0, false},
                                           LaunchCase{0.03, true}, LaunchCase{0.07, true}),
                         [](const auto& p) {
                           // Frame lengths are rounded to whole milliseconds, so 1/60 s gives
                           // "Frame17ms"; the suffix keeps the two cases at that length apart, as
                           // test names must be unique.
                           return "Frame" + std::to_string(static_cast<int>(std::lround(p.param.frame * 1000))) + "ms" +
                                  (p.param.flip ? "Flipped" : "");
                         });

struct CurveCase {
  bool first;
  Vec2 along;  // the share of the way at mid-flight, per axis
};

class MidFlight : public FlightTest, public ::testing::WithParamInterface<CurveCase> {
 protected:
  // Frames of 0.05 s make ten steps exactly half of a one-second flight, the moment at which the
  // overshoot curve peaks at 1.2.
  MidFlight() : FlightTest(0.05) {}
};

TEST_P(MidFlight, PositionCurvesOvershootUnclampedWhileTheScaleIsClampedAtItsEnd) {
  const CurveCase c = GetParam();
  flight->xMoveCurve = Overshoot();
  flight->yMoveCurve = AnimationCurve::Linear(0, 0, 1, 1);
  flight->speed = 1;
  flight->flipDirection = c.first;  // a single object takes the first variant only with the flip
  flight->isScalingAnimation = true;
  flight->initialScale = {1, 1, 1};
  flight->endScale = {2, 2, 1};
  Start(1);
  // No frame has run since Start, so the first object launches within the call itself.
  ASSERT_EQ(launches.size(), 1u);
  ASSERT_EQ(Coin(0).firstVariant(), c.first);
  const Vec2 start = PointOf(*from), target = PointOf(*to);
  EXPECT_NEAR(PositionOf(0).x, start.x, 1e-3);
  app.Step(10);
  ASSERT_NEAR(Coin(0).progress(), 0.5f, 1e-4);
  // The markers are 350 units apart in x and 650 in y. The first variant is therefore 420 along in
  // x, 70 past the target, and 325 in y; the second swaps the curves and is 175 and 780 along.
  EXPECT_NEAR(PositionOf(0).x, start.x + (target.x - start.x) * c.along.x, 0.05);
  EXPECT_NEAR(PositionOf(0).y, start.y + (target.y - start.y) * c.along.y, 0.05);
  // Unclamped, the scale would be 1 + (2 - 1) × 1.2 = 2.2.
  EXPECT_NEAR(Coin(0).transform().localScale.x, 2, 1e-4) << "a factor of 1.2 stops at the end scale";
  // Twenty-one frames make 1.05 s, one frame past the end, where both curves have come back to 1.
  app.Step(11);
  EXPECT_NEAR(PositionOf(0).x, target.x, 0.05);
  EXPECT_NEAR(PositionOf(0).y, target.y, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Variants, MidFlight,
                         ::testing::Values(CurveCase{true, {1.2f, 0.5f}},    // x by the x curve
                                           CurveCase{false, {0.5f, 1.2f}}),  // x by the y curve
                         [](const auto& p) { return std::string(p.param.first ? "First" : "Second"); });

TEST_F(FlightTest, EachObjectArrivesBurstsAndGoesAfterItsVariantsLinger) {
  flight->speed = 0.5f;
  flight->intervalBetweenCoin = 0.1f;
  flight->flipDirection = true;
  // -1 stands for "not seen yet", so a missed arrival or removal fails the comparisons below.
  std::vector<double> arrived(2, -1), gone(2, -1);
  auto arrivals = flight->CoinArrived.Connect([&](AnimatedCoin& c) {
    for (size_t i = 0; i < coins.size(); ++i) {
      if (coins[i].get() == &c.gameObject()) arrived[i] = app.world().time.time - t0;
    }
  });
  Start(2);
  // Steps frame by frame because a removal is not signalled; it is noticed on the first frame
  // after which the reference is false.
  while (app.world().time.time - t0 < 2) {
    app.Step();
    for (size_t i = 0; i < coins.size(); ++i) {
      if (gone[i] < 0 && !coins[i]) gone[i] = app.world().time.time - t0;
    }
  }
  ASSERT_EQ(coins.size(), 2u);
  const double frame = app.frameSeconds();
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The first frame that begins with the flight done.
    EXPECT_NEAR(arrived[i] - launches[i].at, 0.5 + frame, frame + 1e-6);
    // With the flip on, object 0 flies as the first variant and object 1 as the second, and each
    // has its own linger.
    const double linger = i == 0 ? AnimatedCoin::kFirstVariantLinger : AnimatedCoin::kSecondVariantLinger;
    EXPECT_NEAR(gone[i] - arrived[i], linger, frame + 1e-6);
  }
}

TEST_F(FlightTest, TheTargetIsFollowedWhereverItMovesAndTheFlightGoesOnWithoutIt) {
  flight->speed = 0.5f;
  Start(2);
  app.RunFor(0.25);
  // Moved halfway through the first coin's 0.5 s flight, so landing on the new place shows that
  // the target is read again during the flight.
  RectTransform::Of(*to).anchoredPosition = {-100, 100};
  // Worked out now because the marker is destroyed before the last check.
  const Vec2 moved = PointOf(*to);
  app.RunFor(0.3);
  ASSERT_TRUE(Coin(0).arrived());
  EXPECT_NEAR(PositionOf(0).x, moved.x, 0.05);
  EXPECT_NEAR(PositionOf(0).y, moved.y, 0.05);
  app.world().Destroy(*to);  // the counter went away mid-flight: the second lands where it was
  app.RunFor(0.6);
  ASSERT_EQ(coins.size(), 2u);
  ASSERT_TRUE(coins[1]);
  EXPECT_NEAR(PositionOf(1).x, moved.x, 0.05);
}

TEST_F(FlightTest, APauseBeforeEachLaunchHoldsTheGrowingScale) {
  flight->wantToInScale = true;
  flight->pauseDelay = 0.2f;
  flight->intervalBetweenCoin = 0.1f;
  flight->flipDirection = true;
  flight->initialScale = {3, 3, 1};
  std::vector<double> pauseScale;
  app.Step();
  Start(3);
  // Object 1 waits from 0.3 s: the second variant grows from nothing by the x curve at 1.
  app.RunFor(0.4);
  // Each object waits 0.2 s, launches, and is followed by a 0.1 s interval. Object 0 leaves at 0.2
  // s, so at 0.4 s object 1 exists but is still in its pause, which runs from 0.3 to 0.5 s.
  ASSERT_EQ(launches.size(), 1u);
  GameObject* waiting = nullptr;
  for (GameObject* child : flight->gameObject().children()) {
    // A coin that is neither flying nor arrived is one still held before its launch.
    if (auto* c = child->GetComponent<AnimatedCoin>(); c && !c->flying() && !c->arrived()) waiting = child;
  }
  ASSERT_NE(waiting, nullptr);
  EXPECT_NEAR(waiting->transform().localScale.x, 3, 1e-4);
  app.RunFor(0.8);
  ASSERT_EQ(launches.size(), 3u);
  const double frame = app.frameSeconds();
  // The pause and the interval add up to 0.3 s a round, which puts the launches at 0.2, 0.5 and
  // 0.8 s.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(launches[static_cast<size_t>(i)].at, 0.2 + 0.3 * i, frame + 1e-6) << i;
}

TEST_F(FlightTest, RunsOverlapAndARunHasABoundedCount) {
  flight->intervalBetweenCoin = 0.1f;
  Start(3);
  app.RunFor(0.05);
  // This overload takes its end points as arguments. The first run still has launches to make, so
  // two runs are counted.
  flight->StartAnimation(*from, *to, 3);
  EXPECT_EQ(flight->runsUnderWay(), 2);
  // At 0.45 s both runs have sent their third object, due 0.2 s after each start, and neither is
  // counted any more even though coins may still be in the air.
  app.RunFor(0.4);
  ASSERT_EQ(launches.size(), 6u);
  EXPECT_EQ(flight->runsUnderWay(), 0);
  flight->intervalBetweenCoin = 0;
  // With no interval nothing spreads the launches out, so the cap on the count is what keeps a
  // huge request from creating a million objects.
  flight->StartAnimation(1000000);
  app.RunFor(0.2);
  EXPECT_EQ(launches.size(), 6u + MoveToTargetAnimation::kMaxObjects);
}

TEST_F(FlightTest, TheScoreBarSendsAStarToEachStarItReaches) {
  World& w = app.world();
  GameObject& o = ui::Node(w, "Score", root, {0.5f, 1}, {330, 60}, {0, -80});
  auto& score = o.AddComponent<ScoreWidget>();
  GameObject& bar = ui::Node(w, "Fill", &o.transform(), {0.5f, 0.5f}, {330, 16}, {});
  score.progressBarImage = Ref<Image>(bar.AddComponent<Image>());
  Ref<ScoreStarWidget>* stars[] = {&score.star1Image, &score.star2Image, &score.star3Image};
  for (auto* s : stars) {
    GameObject& so = ui::Node(w, "Star", &bar.transform(), {0.5f, 0.5f}, {40, 40}, {});
    auto& widget = so.AddComponent<ScoreStarWidget>();
    widget.Image = Ref<Image>(so.AddComponent<Image>());
    *s = Ref<ScoreStarWidget>(widget);
  }
  // The bar uses the fixture's own flight, so its star launches land in the same lists as the
  // others.
  score.moveToTargetAnimation = Ref<MoveToTargetAnimation>(*flight);
  score.Fill(100, 200, 300);
  EXPECT_TRUE(launches.empty());
  // 250 passes the thresholds 100 and 200 but not 300, so two stars fly.
  score.UpdateProgressBar(250);
  score.UpdateProgressBar(260);  // stars already reached fly once
  app.RunFor(1.2);
  ASSERT_EQ(coins.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(coins[i]) << "still lingering";
    // The stars sit under the bar and coins under the flight object, so the star's place is
    // converted before comparing.
    const Vec2 star = PointOf(stars[i]->get()->gameObject());
    EXPECT_NEAR(PositionOf(i).x, star.x, 0.05) << "star " << i + 1;
    EXPECT_NEAR(PositionOf(i).y, star.y, 0.05) << "star " << i + 1;
  }
}

TEST_F(FlightTest, TheScreensHelperFliesCoinsToTheCounterAndCleansUp) {
  MoveToTargetAnimation* run = FlyCoins(*from, *to, 4);
  ASSERT_NE(run, nullptr);
  // The helper's object removes itself when the run is over, so the raw pointer must not be used
  // afterwards; this reference can still be asked.
  ObjRef host(run->gameObject());
  int arrivals = 0;
  auto c = run->CoinArrived.Connect([&](AnimatedCoin& coin) {
    ++arrivals;
    const Vec2 at = RectTransform::Of(coin.gameObject()).anchoredPosition;
    EXPECT_NEAR(at.x, FlightPoint(*to, RectTransform::Of(*host.get())).x, 0.05);
  });
  EXPECT_EQ(run->spawnHowManyObjects, 4);
  app.RunFor(3);
  EXPECT_EQ(arrivals, 4);
  EXPECT_FALSE(host) << "the run's object goes once its last coin has";

  GameObject& loose = app.world().CreateObject("NotOnACanvas");
  // A target without a canvas offers no place to fly to, so the helper returns null instead of a
  // run.
  EXPECT_EQ(FlyBoosters(*from, loose, PurchasableBoosterBubbleType::ColorBomb, 2), nullptr);
}

TEST(FlightProfilesTest, TheShippedProfilesReadAndOvershoot) {
  auto text = ReadContentText("FlightProfiles");
  ASSERT_TRUE(text);
  FlightProfiles profiles;
  std::string errors;
  ASSERT_TRUE(ParseFlightProfiles(*text, "f.json", profiles, errors)) << errors;
  for (const char* name : {"coins", "boosters", "star"}) {
    ASSERT_TRUE(profiles.count(name)) << name;
    float peak = 0;
    // Samples the curve at 101 points from 0 to 1; the highest has to pass 1.05, while the value
    // at 1 must be back on the target.
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, profiles.at(name).yMoveCurve.Evaluate(i / 100.f));
    EXPECT_GT(peak, 1.05f) << name << " overshoots its target";
    EXPECT_NEAR(profiles.at(name).yMoveCurve.Evaluate(1), 1, 1e-6) << name << " ends on it";
  }
}

TEST(FlightProfilesTest, AFaultyProfileIsNamedByFileAndFieldAndTheOthersStillRead) {
  // Placed beside each faulty profile to show that one bad entry does not discard its neighbours.
  const std::string good = R"("ok": {"xMoveCurve": [{"time": 0, "value": 0}], "yMoveCurve": [{"time": 0, "value": 0}]})";
  const struct {
    std::string profile, fault;
  } cases[] = {
      {R"("bad": {"xMoveCurve": [{"time": 0, "value": 0}]})", "f.json: profiles.bad.yMoveCurve: missing"},
      {R"("bad": {"xMoveCurve": [], "yMoveCurve": []})", "f.json: profiles.bad.xMoveCurve: must be a list"},
      {R"("bad": {"xMoveCurve": [{"time": 0.5, "value": 0}, {"time": 0.5, "value": 1}], "yMoveCurve": [{"time": 0, "value": 0}]})",
       "f.json: profiles.bad.xMoveCurve[1].time: must be later"},
      {R"("bad": {"xMoveCurve": [{"time": 2, "value": 0}], "yMoveCurve": [{"time": 0, "value": 0}]})",
       "f.json: profiles.bad.xMoveCurve[0].time"},
      {R"("bad": {"xMoveCurve": [{"time": 0, "value": 1e9}], "yMoveCurve": [{"time": 0, "value": 0}]})",
       "f.json: profiles.bad.xMoveCurve[0].value"},
      {R"("bad": {"xMoveCurve": [{"time": 0, "value": 0, "outTangent": "steep"}], "yMoveCurve": [{"time": 0, "value": 0}]})",
       "f.json: profiles.bad.xMoveCurve[0].outTangent"},
      {R"("bad": {"speed": 0, "xMoveCurve": [{"time": 0, "value": 0}], "yMoveCurve": [{"time": 0, "value": 0}]})",
       "f.json: profiles.bad.speed"},
      {R"("bad": {"colour": 1})", "f.json: profiles.bad.colour: unknown field"},
      {R"("bad": 3)", "f.json: profiles.bad: must be an object"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so neither a profile nor an error can carry over from the one before.
    FlightProfiles profiles;
    std::string errors;
    EXPECT_FALSE(ParseFlightProfiles("{\"profiles\": {" + good + ", " + c.profile + "}}", "f.json", profiles, errors));
    // A search from the end limited to position 0 matches only if the message starts with the
    // expected text, so the fault must also be the first one reported.
    EXPECT_EQ(errors.rfind(c.fault, 0), 0u) << errors;
    EXPECT_TRUE(profiles.count("ok"));
    EXPECT_FALSE(profiles.count("bad"));
  }
  std::string keys;
  // Seventeen keys with times rising from 0 to 0.8: the order is valid, so the length, one over
  // the limit of 16, is the fault being tried.
  for (int i = 0; i < 17; ++i) keys += std::string(i ? "," : "") + "{\"time\": " + std::to_string(i / 20.0) + ", \"value\": 0}";
  FlightProfiles profiles;
  std::string errors;
  EXPECT_FALSE(ParseFlightProfiles(R"({"profiles": {"long": {"xMoveCurve": [)" + keys + R"(], "yMoveCurve": [{"time": 0, "value": 0}]}}})",
                                   "f.json", profiles, errors));
  EXPECT_NE(errors.find("profiles.long.xMoveCurve: must be a list of 1 to 16 keys"), std::string::npos) << errors;
}

TEST_F(FlightTest, ARewardAlertOpensOnTheLevelMapsScreenThroughTheGameServices) {
  World& w = app.world();
  RegisterPopupTemplates();
  w.RegisterScene("map", [this](World& world) {
    GameObject& canvas = world.CreateObject("MapCanvas");
    canvas.AddComponent<Canvas>();
    RectTransform::Of(canvas);
    // The screen's object carries the name the game code uses for the level screen, since the
    // reward system is told to find its screen only after the map has loaded.
    GameObject& map = world.CreateObject(std::string(kLevelScreenObject));
    auto& screen = map.AddComponent<BaseScreen>();
    screen.Canvas = ObjRef(canvas);
    mapScreen = &screen;
  });
  // The services are created before the map loads, so the check after the load can tell whether
  // the same instance survived.
  EnsureGameServices(w);
  RewardSystem* rewards = RewardSystem::Instance;
  ASSERT_NE(rewards, nullptr);
  ASSERT_NE(Events::Instance, nullptr);
  w.LoadSceneImmediate("map");
  EXPECT_EQ(RewardSystem::Instance, rewards) << "kept across scene loads";
  rewards->SetLevelScreenReference();
  app.Step();
  // The day's last slot is the open one.
  Preferences::SetInt(PreferenceKeys::CollectedRewardCount, 3);
  // Today's date comes from the game's own clock and goes through its own stored form, so the test
  // holds on whichever day it runs.
  Preferences::SetString(PreferenceKeys::LastDailyCoinCollect, ToStoredForm(Clock::Current().Now().Date()));
  rewards->adRewardPopupIndex = 3;
  rewards->WatchAdSequence();
  // The alert reaches the stack some frames after it is asked for, so the top popup is read only
  // after this wait.
  app.RunFor(0.2);
  auto* alert = mapScreen->TopPopup<AlertPopup>();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->text(), "You Earned \n 1 Circle-Bomb Booster!");
}

}  // namespace
}  // namespace bg::test
