// The share code: short for a real level, and a damaged or hostile code is refused with a
// message, never read as some other level.

#include <gtest/gtest.h>

#include <string>

#include "editor/share_code.h"
#include "level/file_utils.h"
#include "level/level_format.h"
#include "platform/core/random.h"
#include "platform/storage/content.h"

namespace bg {
namespace {

// Checks level share codes by a round trip and by refusal. Shipped levels are read into drafts,
// some are stretched to a larger grid, and ShareCode turns a draft into text that ReadShareCode
// must turn back into an equal draft. The refusal tests start from a sound code or draft, spoil
// one thing, and expect no level plus an error text.
LevelDraft Shipped(int n) {
  std::string error;
  std::optional<LevelDraft> d = LevelDraft::FromText(*ReadContentText(FileUtils::LevelPath(n)), "shipped", error);
  EXPECT_TRUE(d) << error;
  // EXPECT_TRUE records a failure but does not stop the test, so a failed read still has to give
  // the caller a draft.
  return d ? *d : LevelDraft::Empty();
}

// A 12x20 level made the way the shipped ones are: the rows of a shipped level, repeated down
// to 20 rows and widened to 12 columns with their own pattern.
LevelDraft TwelveByTwenty(int shipped) {
  const LevelDraft from = Shipped(shipped);
  LevelDraft d = from;
  d.columns = 12;
  d.rows.clear();
  for (int r = 0; r < 20; ++r) {
    const auto& source = from.rows[static_cast<size_t>(r % from.Rows())];
    std::vector<std::string> row;
    // The column index wraps as well, since a source row can be shorter than the new one: with 10
    // source slots, column 10 takes slot 0 again and column 11 takes slot 1.
    for (int c = 0; c < d.Width(r); ++c) row.push_back(source[static_cast<size_t>(c) % source.size()]);
    d.rows.push_back(std::move(row));
  }
  return d;
}

TEST(ShareCode, ATwelveByTwentyLevelTakesUnderTwoHundredCharactersOfAUrl) {
  for (int n : {10, 25, 40, 52, 60}) {
    const LevelDraft d = TwelveByTwenty(n);
    const std::string code = ShareCode(d);
    EXPECT_LT(code.size(), 200u) << "from level " << n;
    EXPECT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    std::string error;
    std::optional<LevelDraft> back = ReadShareCode(code, error);
    // ASSERT leaves the test here, so an empty result is never dereferenced below.
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, d);
  }
}

TEST(ShareCode, EveryChangedCutOrLengthenedCodeIsRefusedWithAMessage) {
  const std::string code = ShareCode(Shipped(12));
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  Random random(7);
  int refused = 0, tried = 0;
  auto expectRefused = [&](const std::string& damaged, const std::string& what) {
    ++tried;
    std::string error;
    std::optional<LevelDraft> d = ReadShareCode(damaged, error);
    EXPECT_FALSE(d) << what;
    // Only a refusal is counted and must carry a message; an accepted code leaves refused behind
    // tried for the final comparison.
    if (!d) {
      ++refused;
      EXPECT_FALSE(error.empty()) << what;
    }
  };
  for (size_t i = 0; i < code.size(); ++i) {
    std::string damaged = code;
    char ch;
    // Draws again until the character differs, because putting the same one back would leave a
    // sound code that reads.
    do ch = alphabet[static_cast<size_t>(random.Range(0, 64))]; while (ch == code[i]);
    damaged[i] = ch;
    expectRefused(damaged, "character " + std::to_string(i) + " changed");
    // At i = 0 this is the empty code; the longest cut lacks just the last character.
    expectRefused(code.substr(0, i), "cut after " + std::to_string(i));
  }
  expectRefused(code + "A", "one more character");
  expectRefused(code.substr(0, 5) + "*" + code.substr(6), "a character no code has");
  expectRefused(code + "%20", "a link's escape left in");
  expectRefused(std::string(kMaxShareCodeLength + 1, 'A'), "too long");
  EXPECT_EQ(refused, tried);
}

TEST(ShareCode, ALevelPastTheReadersLimitsIsRefusedByTheLimit) {
  struct Case {
    const char* what;
    std::function<void(LevelDraft&)> change;
    std::string message;
  } cases[] = {
      {"too many rows", [](LevelDraft& d) { d.rows.resize(kMaxLevelRows + 1, std::vector<std::string>(10, "R")); }, "rows"},
      {"too many columns", [](LevelDraft& d) { d.columns = kMaxLevelColumns + 1; }, "columns"},
      {"too many shots", [](LevelDraft& d) { d.shots = kMaxLevelShots + 1; }, "shots"},
      {"a goal too large", [](LevelDraft& d) { d.goals[0].amount = kMaxLevelGoalAmount + 1; }, "goals[0]"},
  };
  for (const Case& c : cases) {
    // A fresh draft for each case, so that one limit at a time is broken. The goal case needs this
    // level to have at least one goal.
    LevelDraft d = Shipped(3);
    c.change(d);
    std::string error;
    EXPECT_FALSE(ReadShareCode(ShareCode(d), error)) << c.what;
    // The code itself is undamaged, so the error has to name the limit that was passed, not just
    // report a bad code.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace bg
