// "My levels": kept in one commit each (the level and the list together), never replaced
// unless asked, a damaged list refusing to keep rather than losing the levels, files read with
// the level reader's limits.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor/level_shelf.h"
#include "level/level_format.h"
#include "level/preference_keys.h"
#include "platform/storage/preferences.h"

namespace bg {
namespace {

// A store that counts commits and can refuse them (a full disk, a kill before the commit).
class CountingStore final : public PreferencesStore {
 public:
  int GetInt(std::string_view k, int d) override { return inner.GetInt(k, d); }
  float GetFloat(std::string_view k, float d) override { return inner.GetFloat(k, d); }
  std::string GetString(std::string_view k, std::string_view d) override { return inner.GetString(k, d); }
  // The comma counts the call first and then returns the inner store's answer. Writes outside a
  // commit have their own counter, so a test can show that there were none.
  bool SetInt(std::string_view k, int v) override { return ++singleWrites, inner.SetInt(k, v); }
  bool SetFloat(std::string_view k, float v) override { return ++singleWrites, inner.SetFloat(k, v); }
  bool SetString(std::string_view k, std::string_view v) override { return ++singleWrites, inner.SetString(k, v); }
  bool HasKey(std::string_view k) override { return inner.HasKey(k); }
  bool DeleteKey(std::string_view k) override { return ++singleWrites, inner.DeleteKey(k); }
  bool DeleteAll() override { return inner.DeleteAll(); }
  bool Commit(const PreferenceBatch& b) override {
    ++commits;
    // A refused commit is still counted, but the inner store is not called, so nothing of the
    // batch is stored.
    return !refuse && inner.Commit(b);
  }
  // Open to the tests, which plant and look up data here without moving the counters.
  MemoryPreferences inner;
  int commits = 0, singleWrites = 0;
  // Holds back Commit alone; the single writes above go through regardless.
  bool refuse = false;
};

class LevelShelfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = &Preferences::Store();
    Preferences::SetStore(&store);
  }
  // The global store points at a member of this fixture, so it must be put back before the fixture
  // is destroyed.
  void TearDown() override { Preferences::SetStore(previous_); }
  // Levels made here differ only in their shots, so that number tells which version was read back.
  static LevelDraft Level(int shots) {
    LevelDraft d = LevelDraft::Empty(6, 2);
    d.rows[0] = {"R", "R", "R", "B", "B", "B"};
    d.shots = shots;
    return d;
  }
  CountingStore store;

 private:
  PreferencesStore* previous_ = nullptr;
};

TEST_F(LevelShelfTest, KeepsEachLevelAndTheListInOneCommitAndAsksBeforeReplacing) {
  std::string error;
  ASSERT_EQ(LevelShelf::Keep("Tall one", Level(20), true, false, error), LevelShelf::Result::Kept) << error;
  ASSERT_EQ(LevelShelf::Keep("Second", Level(25), false, false, error), LevelShelf::Result::Kept) << error;
  EXPECT_EQ(store.commits, 2);
  // Two levels kept with two commits and no single write: each level and its list entry went in
  // together.
  EXPECT_EQ(store.singleWrites, 0);
  // The comparison covers the order and the flag given to Keep as well as the names.
  EXPECT_EQ(LevelShelf::List(), (std::vector<KeptLevel>{{"Second", false}, {"Tall one", true}}));

  EXPECT_EQ(LevelShelf::Keep("Tall one", Level(99), true, false, error), LevelShelf::Result::NameTaken);
  EXPECT_EQ(store.commits, 2) << "nothing is written until the player says to replace";
  // Still 20 and not 99, so the level kept first was not touched.
  EXPECT_EQ(LevelShelf::Open("Tall one", error)->shots, 20);
  ASSERT_EQ(LevelShelf::Keep("Tall one", Level(99), true, true, error), LevelShelf::Result::Kept);
  EXPECT_EQ(LevelShelf::Open("Tall one", error)->shots, 99);
  // Replacing reuses the entry; a second "Tall one" would make this 3.
  EXPECT_EQ(LevelShelf::List().size(), 2u);

  store.refuse = true;  // the write fails as a whole: the old level and list stay
  EXPECT_EQ(LevelShelf::Keep("Tall one", Level(5), true, true, error), LevelShelf::Result::Refused);
  EXPECT_FALSE(error.empty());
  // Reads 99, the last version that was committed, and not the refused 5.
  EXPECT_EQ(LevelShelf::Open("Tall one", error)->shots, 99);
  store.refuse = false;

  EXPECT_TRUE(LevelShelf::Remove("Second"));
  EXPECT_FALSE(LevelShelf::Open("Second", error));
  // The name left in the list, "Tall one", does not clash with the first numbered name.
  EXPECT_EQ(LevelShelf::FreeName(), "My level 1");
}

TEST_F(LevelShelfTest, BadNamesAndADamagedListAreRefusedWithoutLosingLevels) {
  std::string error;
  // A name becomes part of a storage key and of the JSON list. The last one here has 47
  // characters.
  for (const char* name : {"", "a/../b", "quote\"", "this name is far longer than thirty-two letters"}) {
    EXPECT_EQ(LevelShelf::Keep(name, Level(20), true, false, error), LevelShelf::Result::Refused) << name;
  }
  // One sound level has to exist first, so that there is something to lose below.
  ASSERT_EQ(LevelShelf::Keep("Kept", Level(20), true, false, error), LevelShelf::Result::Kept);
  // In turn: text that does not parse, an object in place of the array, an entry with a bad name,
  // and an entry that is no object.
  for (const char* damaged : {"{not json", "{\"name\": 3}", "[{\"name\": \"../x\"}]", "[7]"}) {
    store.inner.SetString(PreferenceKeys::EditorLevels, damaged);
    std::string listError;
    EXPECT_TRUE(LevelShelf::List(&listError).empty()) << damaged;
    // An empty list is also what a shelf without levels gives, so only the error tells damage
    // apart from that.
    EXPECT_FALSE(listError.empty()) << damaged;
    // A list written now would start from the empty reading and drop "Kept", so Keep must refuse
    // until the list can be read.
    EXPECT_EQ(LevelShelf::Keep("Other", Level(20), true, false, error), LevelShelf::Result::Refused) << damaged;
    EXPECT_TRUE(store.inner.HasKey(PreferenceKeys::EditorLevelKey("Kept"))) << "the kept level's text stays";
  }
}

TEST_F(LevelShelfTest, ImportReadsFilesWithTheReadersLimits) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bg_level_shelf_test";
  std::filesystem::create_directories(dir);
  struct Case {
    const char* file;
    std::string text;
    bool reads;
    const char* says;
  } cases[] = {
      {"good.json", Level(20).ToText(), true, ""},
      {"broken.json", "{\"number\": 1, \"columns\": ", false, "not valid JSON"},
      {"unknown.json", "{\"number\": 1, \"moon\": 2}", false, "moon: unknown field"},
      {"huge.json", std::string(kMaxLevelFileBytes + 1, ' '), false, "more than the limit"},
  };
  for (const Case& c : cases) {
    // The unnamed stream closes at the end of the statement, so the text is on disk before Import
    // opens the file. Binary mode keeps the byte count exact.
    std::ofstream(dir / c.file, std::ios::binary) << c.text;
    std::string error;
    std::optional<LevelDraft> d = LevelShelf::Import(dir / c.file, error);
    EXPECT_EQ(static_cast<bool>(d), c.reads) << c.file << ": " << error;
    if (c.reads) {
      // The whole draft is compared, so a field lost between ToText and Import would show.
      EXPECT_EQ(*d, Level(20));
    } else {
      EXPECT_NE(error.find(c.says), std::string::npos) << c.file << ": " << error;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace bg
