// What the level checker reports about authored levels.

#include <gtest/gtest.h>

#include <string>

#include "level/level_checker.h"
#include "level/level_format.h"

namespace bg {
namespace {

// A sound level 5: super aim is offered from level 5 on.
constexpr const char* kSound = R"({
  "number": 5, "columns": 4, "shots": 20, "stars": [100, 200, 300],
  "colors": ["Red", "Blue"], "boosters": ["SuperAim"], "goals": ["5 Red", "2 Leaves", "1 Fish"],
  "rows": ["R B 1 2", " 2 fi R", "R . . ."]
})";

// Replaces the first occurrence of `from` in the sound level and returns the checker's lines for
// the result. `from` has to occur in kSound, and an empty `from` leaves the text as it is. The
// checks are EXPECT and not ASSERT because an ASSERT can only be used in a function that returns
// void.
std::vector<std::string> Check(std::string from, std::string to) {
  std::string text = kSound;
  if (!from.empty()) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  std::string error;
  // The edited text must still be readable: the faults tried here are ones the reader lets through
  // and the checker reports.
  auto level = ParseLevel(text, "5.json", 5, error);
  EXPECT_TRUE(level) << error;
  // A level that does not read gives one line and not an empty list, so it cannot pass for a level
  // without faults.
  return level ? CheckLevelContent(*level, "5.json", text) : std::vector<std::string>{"unreadable"};
}

// The baseline for the cases below: a fault in kSound itself would show up in their results too
// and break the count of one line each.
TEST(LevelChecker, ASoundLevelHasNoFaults) { EXPECT_EQ(Check("", ""), std::vector<std::string>{}); }

TEST(LevelChecker, OneLinePerFaultNamingTheField) {
  // An edit may break one rule only. Indexes in the messages count from 0. For example, "ir ir ir
  // R" leaves one of four top-row bubbles able to free a leaf, fewer than the 2 asked for. In the
  // hanging case the R in rows[2][3] touches only rows[1][2] above and rows[2][2] beside it, both
  // empty, so it is a group of 1.
  struct Case {
    std::string from, to, expected;
  } cases[] = {
      {"\"R . . .\"", "\"R . . . .\"", "5.json: rows[2]: 5 tiles, the row has 4 slots"},
      {"[\"Red\", \"Blue\"]", "[\"Red\", \"Blue\", \"Red\"]", "5.json: colors: a colour is listed twice"},
      {"\" 2 fi R\"", "\" 3 fi R\"", "5.json: rows[1][0]: Random3 needs more than the 2 colours listed"},
      {"\"R B 1 2\"", "\"R Y 1 2\"", "5.json: rows[0][1]: Yellow is not in colors"},
      {"\"5 Red\"", "\"5 Random3\"", "5.json: goals[0]: Random3 needs more than the 2 colours listed"},
      {"\"5 Red\"", "\"5 Green\"", "5.json: goals[0]: Green is not in colors"},
      {"\"5 Red\"", "\"0 Red\"", "5.json: goals[0]: the amount must be positive"},
      {"\"1 Fish\"", "\"2 Fish\"", "5.json: goals[2]: asks for 2 fish, the level has 1"},
      {"\"2 Leaves\"", "\"5 Leaves\"", "5.json: goals[1]: asks for 5 leaves, only 4 top-row bubbles can free one"},
      {"\"R B 1 2\"", "\"ir ir ir R\"", "5.json: goals[1]: asks for 2 leaves, only 1 top-row bubbles can free one"},
      {"[100, 200, 300]", "[100, 300, 200]", "5.json: stars: must rise (100, 300, 200)"},
      {"\"shots\": 20", "\"shots\": 0", "5.json: shots: must be at least 1"},
      {"\"shots\": 20", "\"shots\": 20, \"background\": \"fores\"",
       "5.json: background: \"fores\" is not one of meadow, forest, pond, autumn, snow, candy"},
      {"[\"SuperAim\"]", "[]", "5.json: boosters: SuperAim must be offered from level 5"},
      {"[\"SuperAim\"]", "[\"SuperAim\", \"RainbowBubble\"]",
       "5.json: boosters: RainbowBubble must not be offered before level 8"},
      {"\" 2 fi R\", \"R . . .\"", "\" 2 fi .\", \". . . R\"",
       "5.json: rows[2][3]: a group of 1 does not hang from the top row"},
      {"\"goals\": [\"5 Red\", \"2 Leaves\", \"1 Fish\"]", "\"goals\": []",
       "5.json: goals: a level needs at least one goal (with none it is won at once)"},
  };
  for (const auto& c : cases) {
    auto faults = Check(c.from, c.to);
    // Stops the test on a wrong count, since the next line reads the first fault and the list may
    // be empty.
    ASSERT_EQ(faults.size(), 1u) << c.expected << (faults.empty() ? "" : "\n got: " + faults[0]);
    EXPECT_EQ(faults[0], c.expected);
  }
}

// A level made in code can be of any size; the checker refuses what the reader would, before
// it builds a grid of that size.
TEST(LevelChecker, SizesPastTheLimitsStopTheCheck) {
  std::string error;
  auto level = ParseLevel(kSound, "5.json", 5, error);
  ASSERT_TRUE(level) << error;
  // Only the two sizes change; the tiles remain those of the small level. A grid of this size
  // would have 2.5 million times a million slots, so the check has to end at the limits, with
  // these two lines and nothing from the later rules.
  level->Rows = 2'500'000;
  level->Columns = 1'000'000;
  const auto faults = CheckLevelContent(*level, "5.json", kSound);
  EXPECT_EQ(faults, (std::vector<std::string>{"5.json: rows: 2500000, more than the limit of 1000",
                                              "5.json: columns: 1000000, more than the limit of 40"}));
  // Puts the sizes back so that their limits stay quiet, then overfills a single row. The text is
  // 300000 spaces, which is no level at all: its length alone is reported, ahead of the row.
  level->Rows = 3;
  level->Columns = 4;
  level->Tiles[1].Tiles.resize(100000);
  EXPECT_EQ(CheckLevelContent(*level, "5.json", std::string(300000, ' ')),
            (std::vector<std::string>{"5.json: (file): 300000, more than the limit of 262144",
                                      "5.json: rows[1]: 100000, more than the limit of 40"}));
}

// Fixes the levels that the booster rules above depend on: at level 5 SuperAim has to be offered,
// while RainbowBubble, due at 8, is still too early.
TEST(LevelChecker, BoosterIntroductions) {
  EXPECT_EQ(BoosterIntroductionLevel(PurchasableBoosterBubbleType::SuperAim), 5);
  EXPECT_EQ(BoosterIntroductionLevel(PurchasableBoosterBubbleType::RainbowBubble), 8);
  EXPECT_EQ(BoosterIntroductionLevel(PurchasableBoosterBubbleType::HorizontalBomb), 11);
  EXPECT_EQ(BoosterIntroductionLevel(PurchasableBoosterBubbleType::CircleBomb), 14);
  EXPECT_EQ(BoosterIntroductionLevel(PurchasableBoosterBubbleType::ColorBomb), 21);
}

}  // namespace
}  // namespace bg
