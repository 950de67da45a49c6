// Rating a level: the suggestion's rule on a table of games, and a rating played through by the
// bot, which records nothing of the player's while it plays.

#include <gtest/gtest.h>

#include "account/data_manager.h"
#include "editor/level_rating.h"
#include "level/game_configuration.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"

namespace bg {
namespace {

BotRun Game(bool won, int shotsLeft, int score) {
  BotRun r;
  r.won = won;
  r.shotsLeft = shotsLeft;
  r.score = score;
  r.stars = won ? 1 : 0;
  return r;
}

TEST(LevelRating, SuggestsTheShotsForTheWinRateAndStarsByTheQuartersOfTheWins) {
  // Ten games of a 20-shot level: eight won with 10..3 shots left, two lost.
  std::vector<BotRun> runs;
  for (int left = 10; left >= 3; --left) runs.push_back(Game(true, left, 1000 + 100 * left));
  runs.push_back(Game(false, 0, 400));
  runs.push_back(Game(false, 0, 500));
  struct Case {
    double rate;
    int shots;
  } cases[] = {
      {0.1, 10},  // the best game needed 10 shots
      {0.5, 14},  // half the games were won with 14 or fewer
      {0.8, 17},  // all eight wins
      {1.0, 25},  // the losses are taken to need a quarter more than they had
  };
  for (const Case& c : cases) EXPECT_EQ(SuggestShots(runs, 20, c.rate), c.shots) << c.rate;

  const std::array<int, 3> stars = SuggestStars(runs, {1, 2, 3});
  EXPECT_EQ(stars[0], 1300);  // nearly every win
  EXPECT_EQ(stars[1], 1700);  // half of them (the middle of 1300..2000, rounded down to 10)
  EXPECT_EQ(stars[2], 1800);  // a quarter
  EXPECT_EQ(SuggestStars({Game(false, 0, 10)}, {5, 6, 7}), (std::array<int, 3>{5, 6, 7})) << "no win: no new stars";
  // Wins that all score the same still give rising stars.
  const std::array<int, 3> same = SuggestStars({Game(true, 1, 480), Game(true, 1, 480)}, {1, 2, 3});
  EXPECT_LT(same[0], same[1]);
  EXPECT_LT(same[1], same[2]);
}

TEST(LevelRating, TheBotRatesALevelOfTheEditorWithoutRecordingAWin) {
  // A game running with a player record, as the editor does inside the game.
  MemoryPreferences prefs;
  PreferencesStore* previous = &Preferences::Store();
  Preferences::SetStore(&prefs);
  {
    HeadlessApp app;
    GameObject& holder = app.world().CreateObject("DataManager");
    DataManager& data = holder.AddComponent<DataManager>(LoadGameConfiguration());
    ASSERT_EQ(DataManager::Instance, &data);
    const int next = data.GetNextLevel();

    LevelDraft d = LevelDraft::Empty(6, 2);
    d.rows[0] = {"R", "R", "R", "R", "R", "R"};
    d.rows[1] = {"R", "R", "R", "R", "R"};
    d.colours = {ColorBubbleType::Red};
    d.goals = {{5, "Red"}};
    d.shots = 4;
    LevelRating rating;
    rating.Start(d, 6, 1);
    rating.Advance(0);  // one turn at least
    EXPECT_TRUE(rating.Running());
    EXPECT_EQ(World::Current(), &app.world()) << "the bot's world is current only while it plays";
    rating.Finish();
    EXPECT_FALSE(rating.Running());
    const RatingSummary s = rating.Summary();
    EXPECT_EQ(s.runs, 6);
    EXPECT_EQ(s.wins, 6) << (s.problems.empty() ? "" : s.problems.front());
    EXPECT_EQ(rating.Progress(), 1.f);
    EXPECT_EQ(rating.Suggested().shots, 1) << "one shot takes the whole grid";
    EXPECT_EQ(data.GetNextLevel(), next) << "a rated level is won nowhere";
    EXPECT_EQ(&Preferences::Store(), &prefs);
  }
  Preferences::SetStore(previous);
}

}  // namespace
}  // namespace bg
