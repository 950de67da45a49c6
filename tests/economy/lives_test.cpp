/*
 * Tests the countdown that gives lives back over time, with a clock that moves only on request and
 * a store that records each write. A test stores lives and a due time, creates the countdown,
 * which catches up with the clock at once, then moves the clock, steps frames or calls the
 * countdown, and reads the outcome from the store and from subscribed callbacks. The stored state
 * has to be in place before the countdown is created. Tests that loop over cases destroy the
 * countdown and step a frame after each row, so that it cannot act on the next row's data.
 */
#include <memory>
#include <optional>
#include <vector>

#include "account/data_manager.h"
#include "account/player_data.h"
#include "economy/check_for_free_lives.h"
#include "economy/economy_fixture.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/world.h"

namespace bg::test {
namespace {

// Unless a test changes the configuration, the base fixture's numbers apply: at most 5 lives, 1800
// s for each life, and 100 coins for a refill.
class LivesTest : public EconomyTest {
 protected:
  // Creates the countdown the way a scene does; its catch-up runs as it is created.
  CheckForFreeLives& MakeChecker(const char* objectName = "Lives") {
    // The scope stays open until the function returns, so GameConfig and Coins are set before the
    // component starts up and its catch-up needs them.
    World::BuildScope scope(app.world());
    GameObject& obj = app.world().CreateObject(objectName);
    auto& checker = obj.AddComponent<CheckForFreeLives>();
    checker.GameConfig = &config;
    checker.Coins = &coins;
    return checker;
  }
  // The time is relative to the test clock at the moment of the call, so a later clock movement
  // brings it closer. A negative value stores a time already past.
  void StoreDue(double secondsFromNow) {
    Preferences::SetString(PreferenceKeys::NextLifeTime, ToStoredForm(clock.Now().AddSeconds(secondsFromNow)));
  }
  // Seconds from now to the stored due time.
  std::optional<double> StoredDueIn() {
    // A stored text that is no valid time gives nullopt, so callers check the result before using
    // it where the key may be absent.
    auto due = FromStoredForm(Preferences::GetString(PreferenceKeys::NextLifeTime));
    if (!due) return std::nullopt;
    return (*due - clock.Now()).TotalSeconds();
  }
  void SetUp() override {
    EconomyTest::SetUp();
    coins.GameConfig = &config;
  }
  // `frames` frames in which the wall clock moves `wallSeconds` in all (evenly).
  void RunFrames(int frames, double wallSeconds) {
    for (int i = 0; i < frames; ++i) {
      // The clock moves before the step, so each frame already sees its share of the time. One
      // frame with 5200 s acts as a long sleep, and many frames with 0 s as a clock standing
      // still.
      clock.AdvanceSeconds(wallSeconds / frames);
      app.Step();
    }
  }

  HeadlessApp app;
  CoinsSystem coins;
};

TEST_F(LivesTest, FirstStartGivesFullLivesAndNoCountdown) {
  CheckForFreeLives& checker = MakeChecker();
  // The fallback of -1 tells a missing key from a stored number: the full 5 lives must really have
  // been written.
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
    std::optional<int> expectedCountdown;  // shown whole seconds; nullopt: no countdown runs
    std::optional<double> expectedDueIn = std::nullopt;  // when the stored due time is not the shown time
  };
  // Overdue by 4000 s: one life for the due time and two for the 3600 s of whole intervals after
  // it, so 1 + 3 = 4; the 400 s left over leave 1800 - 400 = 1400 s to wait. Overdue by 20000 s
  // would earn 12 lives and stops at 5. The shown seconds round up, so 0.4 s reads as 1 while the
  // stored time stays 0.4 s away.
  const Case cases[] = {
      {"overdue 4000 s: the due life and two more intervals", 1, -4000, 4, 1400},
      {"overdue 20000 s: full, no countdown", 1, -20000, 5, std::nullopt},
      {"just due", 3, 0, 4, 1800},
      {"due in 100 s keeps waiting", 1, 100, 1, 100},
      {"due in under a second shows one and keeps its due time", 2, 0.4, 2, 1, 0.4},
      {"full lives do nothing", 5, -4000, 5, std::nullopt},
      {"lives short with no due time stored: a fresh interval", 2, std::nullopt, 2, 1800},
      {"clock moved back a day: one interval at most", 1, 86400, 1, 1800},
      {"clock moved back years: one interval at most", 0, 3.0e8, 0, 1800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs.DeleteAll();
    Preferences::SetInt(PreferenceKeys::NumLives, c.lives);
    // With no value the key stays absent, since the store was just emptied; that is a different
    // case from a due time of 0.
    if (c.dueIn) StoreDue(*c.dueIn);
    std::vector<int> finished;
    CheckForFreeLives& checker = MakeChecker();
    EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives, -1), c.expectedLives);
    EXPECT_EQ(checker.isRunningCountdown(), c.expectedCountdown.has_value());
    if (c.expectedCountdown) {
      EXPECT_EQ(checker.remaining().TotalSeconds(), *c.expectedCountdown);
      ASSERT_TRUE(StoredDueIn());
      EXPECT_NEAR(*StoredDueIn(), c.expectedDueIn.value_or(*c.expectedCountdown), 1e-6)
          << "the stored due time follows";
    }
    app.world().Destroy(checker.gameObject());
    app.Step();
  }
}

TEST_F(LivesTest, ClockMovedBackShowsAtMostOneIntervalAndStillRefills) {
  Preferences::SetInt(PreferenceKeys::NumLives, 4);
  // Thirty days ahead, as if the device clock had been set back by a month.
  StoreDue(30 * 86400.0);
  CheckForFreeLives& checker = MakeChecker();
  std::vector<double> shown;
  auto listening = checker.Subscribe([&](TimeSpan remaining, int) { shown.push_back(remaining.TotalSeconds()); },
                                     [](int) {});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], 1800);
  // A restart of the game reads the rewritten due time, not the one a month away.
  app.world().Destroy(checker.gameObject());
  app.Step();
  // The clock has not moved since the due time was cut to 1800 s from now, so this lands exactly
  // on it and the next start gives the fifth life. With the old due time still stored, the lives
  // would stay at 4.
  clock.AdvanceSeconds(1800);
  MakeChecker();
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 5);
}

TEST_F(LivesTest, DamagedDueTimeStartsAFreshInterval) {
  Preferences::SetInt(PreferenceKeys::NumLives, 2);
  Preferences::SetString(PreferenceKeys::NextLifeTime, "not a time");
  CheckForFreeLives& checker = MakeChecker();
  // An unreadable due time earns nothing: the lives stay at 2 and a full interval begins.
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 2);
  EXPECT_TRUE(checker.isRunningCountdown());
  EXPECT_EQ(checker.remaining().TotalSeconds(), 1800);
}

TEST_F(LivesTest, TheDisplayRefreshesOncePerSecondAndTheLifeComesOnTime) {
  Preferences::SetInt(PreferenceKeys::NumLives, 3);
  StoreDue(2);
  CheckForFreeLives& checker = MakeChecker();
  std::vector<std::pair<double, int>> updates;
  std::vector<int> finishes;
  auto listening = checker.Subscribe([&](TimeSpan r, int lives) { updates.push_back({r.TotalSeconds(), lives}); },
                                     [&](int lives) { finishes.push_back(lives); });
  EXPECT_EQ(updates, (std::vector<std::pair<double, int>>{{2, 3}})) << "told at once";
  updates.clear();
  // 0.99 s gone leaves 1.01 s, which still rounds up to the 2 already shown. The 0.05 s after that
  // leave 0.96 s, which shows as 1.
  RunFrames(59, 0.99);
  EXPECT_TRUE(updates.empty()) << "no refresh before the shown second changes";
  RunFrames(3, 0.05);
  EXPECT_EQ(updates, (std::vector<std::pair<double, int>>{{1, 3}}));
  // By now 2.04 s have passed, 0.04 s more than the due time. The next life is counted from the
  // due time and not from the frame that noticed it, so 1799.96 s remain, shown as 1800.
  RunFrames(60, 1.0);
  // The due time passed: the life comes with the next countdown, in one refresh.
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 4);
  EXPECT_TRUE(finishes.empty()) << "still short of the maximum: no \"Full\"";
  EXPECT_TRUE(checker.isRunningCountdown());
  EXPECT_EQ(updates.back(), (std::pair<double, int>{1800, 4}));
  EXPECT_EQ(updates.size(), 2u);
  ASSERT_TRUE(StoredDueIn());
  EXPECT_NEAR(*StoredDueIn(), 1800 - 0.04, 1e-4) << "the next life keeps the schedule's phase";
}

// The countdown follows the wall clock, whatever the frames do.
TEST_F(LivesTest, TheCountdownFollowsTheWallClockNotTheFrames) {
  struct Case {
    const char* name;
    int frames;
    double wallSeconds;
    int expectedLives;
    double expectedShown;  // whole seconds to the next life
  };
  // Each row starts with 1 life and 1200 s to wait, so lives fall due at 1200, 3000, 4800 and 6600
  // s. After 3600 s two have come and 1200 s remain; after 5200 s three have come and 6600 - 5200
  // = 1400 s remain. At full lives the countdown stops and shows 0.
  const Case cases[] = {
      {"10 minutes of wall clock in 10 frames", 10, 600, 1, 600},
      {"frames with no clock movement", 600, 0, 1, 1200},
      {"two frames a second for an hour", 7200, 3600, 3, 1200},
      {"a device asleep 1 h 27 min: three lives in one frame", 1, 5200, 4, 1400},
      {"asleep long enough to fill up", 1, 20000, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs.DeleteAll();
    Preferences::SetInt(PreferenceKeys::NumLives, 1);
    StoreDue(1200);
    const std::optional<DateTime> due = FromStoredForm(Preferences::GetString(PreferenceKeys::NextLifeTime));
    CheckForFreeLives& checker = MakeChecker();
    RunFrames(c.frames, c.wallSeconds);
    EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), c.expectedLives);
    EXPECT_EQ(checker.remaining().TotalSeconds(), c.expectedShown);
    EXPECT_EQ(checker.isRunningCountdown(), c.expectedLives < 5);
    if (c.expectedLives < 5) {
      // The stored due time moved by whole intervals only: the schedule's phase is kept.
      const std::optional<DateTime> now = FromStoredForm(Preferences::GetString(PreferenceKeys::NextLifeTime));
      ASSERT_TRUE(now && due);
      // Compared in ticks, which are whole numbers, so even a tiny drift from the 1800 s steps
      // would fail. The line below checks the number of steps: one interval for each life earned.
      EXPECT_EQ((*now - *due).Ticks() % (1800 * TimeSpan::TicksPerSecond), 0);
      EXPECT_EQ((*now - *due).TotalSeconds(), (c.expectedLives - 1) * 1800.0);
    }
    app.world().Destroy(checker.gameObject());
    app.Step();
  }
}

TEST_F(LivesTest, FramesNeverRewriteTheStoredDueTime) {
  Preferences::SetInt(PreferenceKeys::NumLives, 2);
  StoreDue(900);
  MakeChecker();
  prefs.writes.clear();
  // 300 s pass and 600 s are still to go, so no life is earned and none of the 300 frames has a
  // reason to write.
  RunFrames(300, 300);
  EXPECT_TRUE(prefs.writes.empty()) << "the stored due time is the truth; only an earned life moves it";
}

TEST_F(LivesTest, AddRemoveAndRefillKeepTheCountdownConsistent) {
  CheckForFreeLives& checker = MakeChecker();  // full: 5 lives, idle
  checker.RemoveLife();
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 4);
  EXPECT_TRUE(checker.isRunningCountdown());
  // 1800 - 10.01 = 1789.99 s, shown rounded up as 1790.
  RunFrames(600, 10.01);
  EXPECT_EQ(checker.remaining().TotalSeconds(), 1790);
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

  // Seven removals from 5 lives would reach -2 without the lower bound.
  for (int i = 0; i < 7; ++i) checker.RemoveLife();
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 0) << "never below zero";

  Preferences::SetInt(PreferenceKeys::NumCoins, 250);
  // The first argument is the number of lives, and true makes it a purchase: 250 coins less the
  // cost of 100 leave 150. With false, as further down, no coins are taken.
  checker.RefillLives(5, true);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 5);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumCoins), 150) << "the refill cost is charged once";
  EXPECT_FALSE(checker.isRunningCountdown());

  EXPECT_FALSE(checker.RefillLives(1, false)) << "the one-life ad reward stops at the maximum";
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 5);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumCoins), 150);
}

TEST_F(LivesTest, CoinRefillSetsFiveWhateverTheMaximum) {
  config.MaxLives = 8;
  Preferences::SetInt(PreferenceKeys::NumLives, 1);
  Preferences::SetInt(PreferenceKeys::NumCoins, 100);
  CheckForFreeLives& checker = MakeChecker();
  // The refill sets the lives to 5 and does not add 5, which would give 6 here. Exactly 100 coins
  // are enough and leave 0.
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
  // The first 1800 s bring the due life and the other 4000 s two more, so the resume raises 1 to
  // 4. Nothing may change until then, and the resume call does the catch-up itself, with no frame
  // stepped.
  clock.AdvanceSeconds(1800 + 4000);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 1);
  app.world().SendApplicationPause(false);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 4);
}

TEST_F(LivesTest, QuittingIsChargedByTheGameScreenNotByTheCountdown) {
  // Whether a quit costs a life depends on the level being at stake, which only the game
  // screen knows; the countdown charging too took a second life, or one at the win popup.
  MakeChecker();
  app.world().SendApplicationQuit();
  // The second quit is sent with an object of this name in the world, which must make no
  // difference to the countdown.
  app.world().CreateObject("GameScreen");
  app.world().SendApplicationQuit();
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 5);
}

TEST_F(LivesTest, NewSubscriberIsToldAtOnce) {
  CheckForFreeLives& checker = MakeChecker();
  int finish = -1;
  int updates = 0;
  auto listening = checker.Subscribe([&](TimeSpan, int) { ++updates; }, [&](int lives) { finish = lives; });
  // At full lives a new subscriber gets the second callback with the number of lives; while a
  // countdown runs it gets the first one with the time left.
  EXPECT_EQ(finish, 5);
  EXPECT_EQ(updates, 0);
  checker.RemoveLife();
  EXPECT_EQ(updates, 1);
  // The handle keeps the subscription alive, and replacing it with an empty one ends it. A display
  // has to hold on to its handle for as long as it wants to be told.
  listening = {};
  checker.RemoveLife();
  EXPECT_EQ(updates, 1) << "a display that went away is not told";

  // A display that subscribes tells every registered display the state, not only itself.
  int first = 0, second = 0;
  // Two lives were removed above, so the countdown runs and only the first callback is needed; the
  // second may be left empty. This listener is told once for itself and once more when the next
  // one subscribes.
  auto one = checker.Subscribe([&](TimeSpan, int) { ++first; }, {});
  auto two = checker.Subscribe([&](TimeSpan, int) { ++second; }, {});
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
}

// A life and its timer are one write: a kill between two writes left fewer lives than the
// maximum and no countdown, for good.
TEST_F(LivesTest, ALifeAndItsTimerAreWrittenTogether) {
  const std::string lives(PreferenceKeys::NumLives), due(PreferenceKeys::NextLifeTime),
      coinsKey(PreferenceKeys::NumCoins), record(PreferenceKeys::PlayerData);
  using Keys = RecordingPreferences::Keys;
  struct Case {
    const char* name;
    int livesBefore;
    std::optional<double> dueIn;  // the stored due time before, seconds from now
    std::function<void(CheckForFreeLives&)> act;
    Keys written;
  };
  // In the third row the life falls due in the first of two frames, so the second frame must add
  // no write. The refill row expects the lives, the coins and the player record together, but not
  // the due time, even though the lives become full.
  const Case cases[] = {
      {"the first life lost starts the countdown", 5, std::nullopt, [](auto& c) { c.RemoveLife(); }, {lives, due}},
      {"a life lost while counting down keeps the due time", 3, 600, [](auto& c) { c.RemoveLife(); }, {lives}},
      {"an earned life and the next due time", 3, 1, [&](auto&) { RunFrames(2, 2); }, {lives, due}},
      {"lives bought for coins", 1, 600, [](auto& c) { c.RefillLives(5, true); }, {lives, coinsKey, record}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs.DeleteAll();
    Preferences::SetInt(PreferenceKeys::NumCoins, 500);
    Preferences::SetInt(PreferenceKeys::NumLives, c.livesBefore);
    if (c.dueIn) StoreDue(*c.dueIn);
    DataManager* data = nullptr;
    {
      World::BuildScope scope(app.world());
      data = &app.world().CreateObject("DataManager").AddComponent<DataManager>(config);
    }
    CheckForFreeLives& checker = MakeChecker();
    coins.InitialiseBalance();  // as the coin display does: the new record takes the balance
    // Creating the record and the countdown and taking over the balance may all write, so the list
    // is emptied just before the action.
    prefs.writes.clear();
    c.act(checker);
    // Comparing the whole list checks two things: there was exactly one write, and it carried
    // these keys and no others.
    EXPECT_EQ(prefs.writes, std::vector<Keys>{c.written});
    app.world().Destroy(checker.gameObject());
    app.world().Destroy(data->gameObject());
    app.Step();
  }
  // Reads what the last row left behind, 500 - 100 = 400, so the refill has to stay the last case.
  EXPECT_EQ(PlayerData::FromJson(Preferences::GetString(PreferenceKeys::PlayerData))->coin, 400)
      << "the record's coin follows the refill";
}

TEST_F(LivesTest, AWriteTheStoreRefusesChangesNothing) {
  Preferences::SetInt(PreferenceKeys::NumLives, 2);
  Preferences::SetInt(PreferenceKeys::NumCoins, 500);
  StoreDue(600);
  CheckForFreeLives& checker = MakeChecker();
  int told = 0;
  auto listening = checker.Subscribe([&](TimeSpan, int) { ++told; }, [&](int) { ++told; });
  // Subscribing already called back once, so the count starts again here and covers only the
  // refused calls.
  told = 0;
  prefs.refuse = true;
  checker.RemoveLife();
  checker.AddLife();
  EXPECT_FALSE(checker.RefillLives(5, true));
  prefs.refuse = false;
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 2);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumCoins), 500) << "nothing charged";
  // Listeners must not hear of a change that was never stored, or a display would show lives the
  // player does not have.
  EXPECT_EQ(told, 0);
  EXPECT_NEAR(*StoredDueIn(), 600, 1e-6);
  EXPECT_TRUE(checker.isRunningCountdown());
}

// A coin refill either adds lives for its price or charges nothing.
TEST_F(LivesTest, ACoinRefillThatWouldGiveNothingChargesNothing) {
  struct Case {
    const char* name;
    int maxLives, lives, coins;
    bool bought;
  };
  // A refill ends at 5 lives, so it is sold only to a player who has fewer and can pay the 100
  // coins. With a maximum of 8, four lives become 5, but six would drop to 5, so that purchase is
  // turned down.
  const Case cases[] = {
      {"too few coins", 5, 1, 99, false},
      {"already five: a second tap", 5, 5, 500, false},
      {"six stored by an older version would become five", 5, 6, 500, false},
      {"a maximum of eight with six lives", 8, 6, 500, false},
      {"a maximum of eight with four lives", 8, 4, 500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs.DeleteAll();
    config.MaxLives = c.maxLives;
    Preferences::SetInt(PreferenceKeys::NumLives, c.lives);
    Preferences::SetInt(PreferenceKeys::NumCoins, c.coins);
    CheckForFreeLives& checker = MakeChecker();
    EXPECT_EQ(checker.RefillLives(5, true), c.bought);
    EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), c.bought ? 5 : c.lives);
    EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumCoins), c.bought ? c.coins - 100 : c.coins);
    app.world().Destroy(checker.gameObject());
    app.Step();
  }
}

TEST_F(LivesTest, TwoCountdownsOnOneStoreEarnEachLifeOnce) {
  Preferences::SetInt(PreferenceKeys::NumLives, 2);
  StoreDue(10);
  MakeChecker("MapLives");
  MakeChecker("GameLives");
  // The life falls due after 10 s with both countdowns running. Whichever notices first moves the
  // stored due time to 1810 s, and the other must go by that and not give the life again: 3 lives,
  // not 4, with 1810 - 20 = 1790 s left.
  RunFrames(20, 20);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumLives), 3);
  EXPECT_NEAR(*StoredDueIn(), 1790, 1e-4);
}

}  // namespace
}  // namespace bg::test
