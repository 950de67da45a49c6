// Level files: tile codes, goal lines, loader errors and loading by number.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "level/file_utils.h"
#include "level/level_format.h"
#include "platform/core/log.h"
#include "platform/storage/content.h"

namespace bg {
namespace {

// Checks the text form of a level from its smallest parts up to files on disk. Single tile codes
// and goal lines are parsed first, then a whole JSON level, kGood, is read, written and read
// again. The refusal tests each make one edit to kGood and compare the start of the error text, so
// kGood has to stay valid and keep its exact wording. The LevelFiles tests then go through
// FileUtils against a temporary content root, with the log captured to tell a missing level from a
// broken one.
TEST(LevelFormat, TileCodesReadAndWriteBack) {
  struct Case {
    const char* code;
    const char* kind;  // what ParseTileCode must give
  } cases[] = {
      {".", "empty"},     {"R", "Red/None"},     {"Ki", "Black/Ice"}, {"Yc", "Yellow/Cloud"},
      {"1", "Random1/None"}, {"9c", "Random9/Cloud"}, {"0", "Random10/None"}, {"st", "Stone"},
      {"ir", "IronBubble"}, {"vo", "VoidBubble"}, {"sk", "StickyBubble"}, {"bm", "Bomb"},
      {"hb", "HorizontalBomb"}, {"cb", "ColorBomb"}, {"fi", "Fish"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::unique_ptr<TileInfo> tile;
    ASSERT_TRUE(ParseTileCode(c.code, tile));
    // dynamic_cast on a null pointer gives null, so a slot that parses to no object falls through
    // the whole chain and keeps this value.
    std::string kind = "empty";
    if (auto* b = dynamic_cast<BubbleTileInfo*>(tile.get())) {
      kind = std::string(ToString(b->Type)) + "/" + std::string(ToString(b->CoverType));
    } else if (auto* r = dynamic_cast<RandomBubbleTileInfo*>(tile.get())) {
      kind = std::string(ToString(r->Type)) + "/" + std::string(ToString(r->CoverType));
    } else if (auto* bl = dynamic_cast<BlockerTileInfo*>(tile.get())) {
      kind = std::string(ToString(bl->BubbleType));
    } else if (auto* bo = dynamic_cast<BoosterTileInfo*>(tile.get())) {
      kind = std::string(ToString(bo->BubbleType));
    } else if (auto* co = dynamic_cast<CollectableTileInfo*>(tile.get())) {
      kind = std::string(ToString(co->Type));
    }
    EXPECT_EQ(kind, c.kind);
    // The code has to come back letter for letter, not merely as an equivalent: Random10 is
    // written as "0", and a bubble without a cover gets no second letter.
    EXPECT_EQ(TileCode(tile.get()), c.code);
  }
  // One code for each way to fail: empty text, an unknown letter, an unknown cover, the wrong
  // case, a second cover, and a valid code with something after it.
  for (const char* bad : {"", "Q", "Rx", "r", "Ric", "st2", "11"}) {
    std::unique_ptr<TileInfo> tile;
    EXPECT_FALSE(ParseTileCode(bad, tile)) << bad;
  }
  TileInfo plain;
  EXPECT_EQ(TileCode(&plain), ".");  // the bare base kind is an empty slot
}

TEST(LevelFormat, GoalLines) {
  std::string error;
  struct Case {
    const char* line;
    const char* text;
  } cases[] = {
      {"20 Red", "Collect 20 red bubbles"},
      {"15 random2", "Collect 15 random2 bubbles"},
      {"4 FISH", "Collect 4 collectables"},
      {"8 Leaves", "Collect 8 leaves"},
  };
  for (const auto& c : cases) {
    auto goal = ParseGoal(c.line, error);
    ASSERT_TRUE(goal) << c.line << ": " << error;
    // The text is built from the parsed goal and not copied from the line: "FISH" is matched
    // despite its capitals and comes out as "collectables".
    EXPECT_EQ(goal->ToString(), c.text);
  }
  for (const char* bad : {"Red 20", "20", "20 Red bubbles", "x Red", "5 Random11", "3 Teal"}) {
    EXPECT_FALSE(ParseGoal(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

// The refusal tests find pieces of this text by exact match, spacing included, so a change here
// must be carried into their `from` strings. With 4 columns the rows need 4, 3 and 4 tiles, since
// odd rows are one shorter. The last row holds five on purpose.
constexpr const char* kGood = R"({
  "number": 7, "columns": 4, "shots": 20, "stars": [100, 200, 300], "background": "pond",
  "colors": ["Red", "Blue"], "boosters": ["SuperAim", "ColorBomb"], "goals": ["5 Red", "2 Leaves"],
  "rows": ["R B 1 .", " 2i st fi", "R R R R R"]
})";

TEST(LevelFormat, ReadsEveryField) {
  std::string error;
  // The name is what errors are prefixed with, and the 7 after it is the level number the "number"
  // field has to agree with.
  auto level = ParseLevel(kGood, "7.json", 7, error);
  ASSERT_TRUE(level) << error;
  EXPECT_EQ(level->Number, 7);
  EXPECT_EQ(level->Rows, 3);
  EXPECT_EQ(level->Columns, 4);
  EXPECT_EQ(level->NumBubbles, 20);
  EXPECT_EQ(level->Star3Score, 300);
  EXPECT_EQ(level->BackgroundSprite, "pond");
  EXPECT_EQ(level->AvailableColors, (std::vector{ColorBubbleType::Red, ColorBubbleType::Blue}));
  EXPECT_TRUE(level->IsSuperAimAvailable);
  EXPECT_TRUE(level->IsColorBombAvailable);
  EXPECT_FALSE(level->IsRainbowBombAvailable);
  ASSERT_EQ(level->Goals.size(), 2u);
  EXPECT_TRUE(level->HasGoal<CollectLeavesGoal>());
  EXPECT_EQ(level->GetTile(0, 3), nullptr);
  EXPECT_EQ(TileCode(level->GetTile(1, 0)), "2i");
  EXPECT_EQ(level->Tiles[2].Tiles.size(), 5u);  // extra tiles are kept and ignored when building

  // What SerializeLevel writes reads back the same.
  auto again = ParseLevel(SerializeLevel(*level), "7.json", 7, error);
  ASSERT_TRUE(again) << error;
  // Comparing the two texts covers every field that is written without needing an equality
  // operator on the level type.
  EXPECT_EQ(SerializeLevel(*again), SerializeLevel(*level));
}

// The good level with `from` replaced by `to` is refused with an error starting `expected`.
void ExpectRefused(const std::string& from, const std::string& to, const std::string& expected) {
  std::string text = kGood;
  auto at = text.find(from);
  // A `from` that no longer occurs in kGood would make replace throw. This ASSERT leaves the
  // helper only, so the caller's loop still runs its other cases.
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::string error;
  EXPECT_FALSE(ParseLevel(text, "7.json", 7, error)) << expected;
  // rfind with position 0 can match at the very start only, which makes this a prefix test. The
  // message is cut to 200 characters because some cases feed in very long values.
  EXPECT_EQ(error.rfind(expected, 0), 0u) << "got: " << error.substr(0, 200);
}

TEST(LevelFormat, ErrorsNameTheFileAndTheField) {
  struct Case {
    std::string from, to;  // replace `from` in the good level by `to`
    std::string expected;  // the error line
  } cases[] = {
      {"\"shots\": 20,", "", "7.json: shots: missing"},
      {"\"shots\": 20", "\"shots\": \"many\"", "7.json: shots: must be a number"},
      {"\"stars\": [100, 200, 300]", "\"stars\": [100, 200]", "7.json: stars: must hold exactly three scores"},
      {"[\"Red\", \"Blue\"]", "[\"Red\", \"Teal\"]", "7.json: colors[1]: unknown colour \"Teal\""},
      {"[\"Red\", \"Blue\"]", "[]", "7.json: colors: must name at least one colour"},
      {"\"ColorBomb\"]", "\"Hammer\"]", "7.json: boosters[1]: unknown booster \"Hammer\""},
      {"\"2 Leaves\"", "\"2 Leafs\"", "7.json: goals[1]: unknown goal target"},
      {"\" 2i st fi\"", "\" 2i st\"", "7.json: rows[1]: 2 tiles, the row needs 3"},
      {"\" 2i st fi\"", "\" 2i st zz\"", "7.json: rows[1][2]: unknown tile code \"zz\""},
      {"\"number\": 7", "\"number\": 8", "7.json: number: 8 does not match the file's level 7"},
      {"\"columns\": 4", "\"columns\": 1", "7.json: columns: must be at least 2"},
      {"\"background\"", "\"backdrop\"", "7.json: backdrop: unknown field"},
      {"\"goals\"", "\"golas\"", "7.json: golas: unknown field"},
      {"\"rows\": [", "\"rows\": [[", "7.json: (file): not valid JSON"},
  };
  // Several edits break two rules at once, and the expected line fixes which is reported. Renaming
  // "goals" to "golas" both removes a field and adds an unknown one, and the unknown one must win,
  // since it points at the typing mistake.
  for (const auto& c : cases) ExpectRefused(c.from, c.to, c.expected);
}

// Limits no real level comes near: each is refused with the field, before it costs much.
TEST(LevelFormat, SizesBeyondTheLimitsAreRefused) {
  // Builds a JSON array of n equal items: list(3, "\"Red\"") gives ["Red", "Red", "Red"].
  const auto list = [](size_t n, const std::string& item) {
    std::string out = "[";
    for (size_t i = 0; i < n; ++i) out += (i ? ", " : "") + item;
    return out + "]";
  };
  // Each row has four tiles, enough for even and odd rows alike, so the row count is the only
  // thing wrong with this level.
  const std::string manyRows = "\"rows\": " + list(kMaxLevelRows + 1, "\"R R R R\"");
  // Sizes in the errors follow from the edits: "R B 1 ." is 7 characters, and 600 spaces make 607.
  // The score 4294967596 is 2^32 + 300, so cutting it to 32 bits would give back the valid 300 and
  // hide the mistake.
  struct Case {
    std::string from, to;
    std::string expected;
  } cases[] = {
      {"\"rows\": [\"R B 1 .\", \" 2i st fi\", \"R R R R R\"]", manyRows,
       "7.json: rows: 1001 rows, more than the limit of 1000"},
      {"\"columns\": 4", "\"columns\": 41", "7.json: columns: 41 is more than the limit of 40"},
      {"\"shots\": 20", "\"shots\": 10001", "7.json: shots: 10001 is more than the limit of 10000"},
      {"\"pond\"", "\"" + std::string(129, 'p') + "\"",
       "7.json: background: 129 characters, more than the limit of 128"},
      {"\"Red\", \"Blue\"", "\"Red\", \"" + std::string(5000, 'T') + "\"",
       "7.json: colors[1]: 5000 characters"},
      {"[\"Red\", \"Blue\"]", list(33, "\"Red\""), "7.json: colors: 33 entries, more than the limit of 32"},
      {"[\"SuperAim\", \"ColorBomb\"]", list(33, "\"SuperAim\""), "7.json: boosters: 33 entries"},
      {"[\"5 Red\", \"2 Leaves\"]", list(33, "\"5 Red\""), "7.json: goals: 33 entries"},
      {"\"5 Red\"", "\"100001 Red\"", "7.json: goals[0]: amount 100001 is more than the limit of 100000"},
      {"\"R B 1 .\"", "\"R B 1 ." + std::string(600, ' ') + "\"", "7.json: rows[0]: 607 characters"},
      // Numbers that do not fit are never wrapped into range.
      {"\"number\": 7", "\"number\": 18446744073709551615", "7.json: number: out of range"},
      {"\"shots\": 20", "\"shots\": 18446744073709551615", "7.json: shots: out of range"},
      {"[100, 200, 300]", "[100, 200, 4294967596]", "7.json: stars[2]: out of range"},
  };
  for (const auto& c : cases) ExpectRefused(c.from, c.to, c.expected);
  // A file far larger than any level is refused before it is parsed.
  std::string huge = kGood;
  // The padding alone fills the limit, so the rest of the level pushes the text over it. The field
  // "x" is unknown as well, yet the size has to be the error reported.
  huge.insert(huge.find("\"rows\": ["), "\"x\": \"" + std::string(kMaxLevelFileBytes, 'x') + "\", ");
  std::string error;
  EXPECT_FALSE(ParseLevel(huge, "7.json", 7, error));
  // Only the first three digits of the size are checked, so kGood can change a little. They hold
  // while everything besides the padding stays under 856 bytes.
  EXPECT_EQ(error.rfind("7.json: (file): 262", 0), 0u) << error.substr(0, 200);
  EXPECT_NE(error.find("more than the limit of 262144"), std::string::npos) << error.substr(0, 200);
}

TEST(LevelInfo, InitializeGivesAllColoursAndEveryBooster) {
  LevelInfo info;
  // Starts from a list with a duplicate, so appending to it instead of replacing it would show up
  // as 12 entries.
  info.AvailableColors = {ColorBubbleType::Red, ColorBubbleType::Red};
  info.NumBubbles = 12;
  info.Initialize();
  ASSERT_EQ(info.AvailableColors.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ToIndex(info.AvailableColors[static_cast<size_t>(i)]), i);
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    EXPECT_TRUE(info.IsBoosterAvailable(static_cast<PurchasableBoosterBubbleType>(i)));
  }
  EXPECT_EQ(info.NumBubbles, 12);  // nothing else is touched
}

// Gives each test its own content root on disk and collects the log lines written meanwhile.
class LevelFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("bg_level_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "levels");
    SetContentRoot(dir_);
    // The sink captures this fixture, so TearDown has to put the old one back before the fixture
    // is gone. Each line is copied into a string, as a view need not outlive the call.
    oldSink_ = Log::SetSink([this](LogLevel, std::string_view line) { lines_.emplace_back(line); });
  }
  void TearDown() override {
    Log::SetSink(oldSink_);
    SetContentRoot({});
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& name, const std::string& text) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test loads it.
    std::ofstream(dir_ / "levels" / name) << text;
  }
  std::filesystem::path dir_;
  Log::Sink oldSink_;
  std::vector<std::string> lines_;
};

TEST_F(LevelFiles, LoadLevelReadsLevelsSlashNumber) {
  std::string seven = kGood;
  Write("7.json", seven);
  // A decoy: trying a zero-padded name would run into this text instead of the good level.
  Write("07.json", "not even JSON");
  auto level = FileUtils::LoadLevel(7);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->Number, 7);
  // The path used in code has a capital and no extension, while the file behind it is
  // levels/7.json.
  EXPECT_EQ(FileUtils::LevelPath(7), "Levels/7");
  EXPECT_TRUE(FileUtils::FileExists("Levels/7"));
  // Missing levels are normal (the map asks past the last one) and not logged.
  EXPECT_FALSE(FileUtils::LoadLevel(8));
  EXPECT_FALSE(FileUtils::FileExists("Levels/8"));
  EXPECT_TRUE(lines_.empty());
}

TEST_F(LevelFiles, ABrokenLevelCountsAsMissingWithALoggedLine) {
  std::string text = kGood;
  // 11 is the length of "number": 7 with its quotes. The same text is then stored under two names,
  // and it is valid only as level 3.
  text.replace(text.find("\"number\": 7"), 11, "\"number\": 3");
  Write("3.json", text);
  Write("4.json", text);  // says it is level 3
  std::string wrongNumber = kGood;
  EXPECT_TRUE(FileUtils::LoadLevel(3));
  EXPECT_FALSE(FileUtils::LoadLevel(4));
  EXPECT_FALSE(FileUtils::FileExists("Levels/4"));
  // Stops here if nothing was logged, since lines_[0] would not exist. That the first line is
  // about level 4 also shows that loading level 3 logged nothing.
  ASSERT_FALSE(lines_.empty());
  EXPECT_NE(lines_[0].find("levels/4.json: number: 3 does not match the file's level 4"), std::string::npos)
      << lines_[0];
}

}  // namespace
}  // namespace bg
