#include <memory>
#include <optional>
#include <vector>

#include "economy/check_for_free_lives.h"
#include "economy_fixture.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/world.h"

namespace bg::test {
namespace {

class LivesTest : public EconomyTest {
 protected:
  // Creates the countdown the way a scene does; its catch-up runs as it is created.
  CheckForFreeLives& MakeChecker(const char* objectName = "Lives") {
    World::BuildScope scope(app.world());
    GameObject& obj = app.world().CreateObject(objectName);
    auto& checker = obj.AddComponent<CheckForFreeLives>();
    checker.GameConfig = &config;
    checker.Coins = &coins;
    return checker;
  }
  void StoreDue(double secondsFromNow) {
    Preferences::SetString(PreferenceKeys::NextLifeTime, ToStoredForm(clock.Now().AddSeconds(secondsFromNow)));
  }
  // Seconds from now to the stored due time.
  std::optional<double> StoredDueIn() {
    auto due = FromStoredForm(Preferences::GetString(PreferenceKeys::NextLifeTime));
    if (!due) return std::nullopt;
    return (*due - clock.Now()).TotalSeconds();
  }
  void SetUp() override {
    EconomyTest::SetUp();
    coins.GameConfig = &config;
  }

  HeadlessApp app;
  CoinsSystem coins;
};

TEST_F(LivesTest, FirstStartGivesFullLivesAndNoCountdown) {
  CheckForFreeLives& checker = MakeChecker();
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives, -1), 5);
  EXPECT_FALSE(checker.isRunningCountdown());
  EXPECT_FALSE(Preferences::HasKey(PreferenceKeys::NextLifeTime));
}

// The catch-up when the game starts or comes back: lives earned while away and the countdown to
// the next one. The last rows are the device clock moved back: a due time far ahead must not
// make the player wait longer than one refill interval.
TEST_F(LivesTest, CatchUpTurnsTimeAwayIntoLives) {
  struct Case {
    const char* name;
    int lives;
    std::optional<double> dueIn;  // seconds from now; negative is overdue; nullopt: no key
    int expectedLives;
    std::optional<int> expectedCountdown;  // nullopt: no countdown runs
  };
  const Case cases[] = {
      {"overdue 4000 s: the due life and two more intervals", 1, -4000, 4, 1400},
      {"overdue 20000 s: full, no countdown", 1, -20000, 5, std::nullopt},
      {"just due", 3, 0, 4, 1800},
      {"due in 100 s keeps waiting", 1, 100, 1, 100},
      {"due in under a second ends at the first tick", 2, 0.4, 2, 0},
      {"full lives do nothing", 5, -4000, 5, std::nullopt},
      {"no due time stored: nothing to catch up", 2, std::nullopt, 2, std::nullopt},
      {"clock moved back a day: one interval at most", 1, 86400, 1, 1800},
      {"clock moved back years: one interval at most", 0, 3.0e8, 0, 1800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs.DeleteAll();
    Preferences::SetInt(PreferenceKeys::NumLives, c.lives);
    if (c.dueIn) StoreDue(*c.dueIn);
    std::vector<int> finished;
    CheckForFreeLives& checker = MakeChecker();
    EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives, -1), c.expectedLives);
    EXPECT_EQ(checker.isRunningCountdown(), c.expectedCountdown.has_value());
    if (c.expectedCountdown) {
      EXPECT_EQ(checker.remaining().TotalSeconds(), *c.expectedCountdown);
      ASSERT_TRUE(StoredDueIn());
      EXPECT_NEAR(*StoredDueIn(), *c.expectedCountdown, 1e-6) << "the stored due time follows";
    }
    app.world().Destroy(checker.gameObject());
    app.Step();
  }
}

TEST_F(LivesTest, ClockMovedBackShowsAtMostOneIntervalAndStillRefills) {
  Preferences::SetInt(PreferenceKeys::NumLives, 4);
  StoreDue(30 * 86400.0);
  CheckForFreeLives& checker = MakeChecker();
  std::vector<double> shown;
  checker.Subscribe([&](TimeSpan remaining, int) { shown.push_back(remaining.TotalSeconds()); },
                    [](int) {});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], 1800);
  // A restart of the game reads the rewritten due time, not the one a month away.
  app.world().Destroy(checker.gameObject());
  app.Step();
  clock.AdvanceSeconds(1800);
  MakeChecker();
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 5);
}

TEST_F(LivesTest, DamagedDueTimeStartsAFreshInterval) {
  Preferences::SetInt(PreferenceKeys::NumLives, 2);
  Preferences::SetString(PreferenceKeys::NextLifeTime, "not a time");
  CheckForFreeLives& checker = MakeChecker();
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 2);
  EXPECT_TRUE(checker.isRunningCountdown());
  EXPECT_EQ(checker.remaining().TotalSeconds(), 1800);
}

TEST_F(LivesTest, TicksCountDownOncePerSecondAndGrantTheLife) {
  Preferences::SetInt(PreferenceKeys::NumLives, 3);
  StoreDue(2);
  CheckForFreeLives& checker = MakeChecker();
  std::vector<std::pair<double, int>> updates;
  std::vector<int> finishes;
  checker.Subscribe([&](TimeSpan r, int lives) { updates.push_back({r.TotalSeconds(), lives}); },
                    [&](int lives) { finishes.push_back(lives); });
  updates.clear();
  app.RunFor(0.99);
  EXPECT_TRUE(updates.empty()) << "no tick before a whole second of frames";
  app.RunFor(0.05);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0], (std::pair<double, int>{1, 3}));
  app.RunFor(1.0);
  // Second tick: 0 left, the countdown stops (finish) and the life comes with a new countdown.
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 4);
  EXPECT_EQ(finishes, std::vector<int>{3});
  EXPECT_TRUE(checker.isRunningCountdown());
  EXPECT_EQ(checker.remaining().TotalSeconds(), 1800);
  EXPECT_EQ(updates.back(), (std::pair<double, int>{1800, 4}));
}

TEST_F(LivesTest, AddRemoveAndRefillKeepTheCountdownConsistent) {
  CheckForFreeLives& checker = MakeChecker();  // full: 5 lives, idle
  checker.RemoveLife();
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 4);
  EXPECT_TRUE(checker.isRunningCountdown());
  app.RunFor(10.01);
  const double left = checker.remaining().TotalSeconds();
  checker.RemoveLife();  // a running countdown keeps its time
  EXPECT_EQ(checker.remaining().TotalSeconds(), left);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 3);

  checker.AddLife();
  checker.AddLife();
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 5);
  EXPECT_FALSE(checker.isRunningCountdown());
  checker.AddLife();  // at the maximum
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 5);

  for (int i = 0; i < 7; ++i) checker.RemoveLife();
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 0) << "never below zero";

  Preferences::SetInt(PreferenceKeys::NumCoins, 250);
  checker.RefillLives(5, true);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 5);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumCoins), 150) << "the refill cost is charged once";
  EXPECT_FALSE(checker.isRunningCountdown());

  checker.RefillLives(1, false);  // the one-life ad reward is not clamped
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 6);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumCoins), 150);
}

TEST_F(LivesTest, CoinRefillSetsFiveWhateverTheMaximum) {
  config.MaxLives = 8;
  Preferences::SetInt(PreferenceKeys::NumLives, 1);
  Preferences::SetInt(PreferenceKeys::NumCoins, 100);
  CheckForFreeLives& checker = MakeChecker();
  checker.RefillLives(5, true);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 5);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumCoins), 0);
  EXPECT_TRUE(checker.isRunningCountdown()) << "still below the maximum of 8";
}

TEST_F(LivesTest, PauseChangesNothingAndResumeCatchesUp) {
  Preferences::SetInt(PreferenceKeys::NumLives, 1);
  StoreDue(1800);
  MakeChecker();
  app.world().SendApplicationPause(true);
  clock.AdvanceSeconds(1800 + 4000);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 1);
  app.world().SendApplicationPause(false);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 4);
}

TEST_F(LivesTest, QuittingIsNotTheLivesCountdownsToCharge) {
  // The game screen knows whether a level is at stake when the game closes; the countdown
  // never takes a life on its own (tests/ui/game_flow_test.cpp has the cases).
  MakeChecker();
  app.world().CreateObject("GameScreen");
  app.world().SendApplicationQuit();
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 5);
}

TEST_F(LivesTest, NewSubscriberIsToldAtOnce) {
  CheckForFreeLives& checker = MakeChecker();
  int finish = -1;
  int updates = 0;
  checker.Subscribe([&](TimeSpan, int) { ++updates; }, [&](int lives) { finish = lives; });
  EXPECT_EQ(finish, 5);
  EXPECT_EQ(updates, 0);
  checker.RemoveLife();
  EXPECT_EQ(updates, 1);
}

}  // namespace
}  // namespace bg::test
