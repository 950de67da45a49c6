// The player record: its JSON form, loading, saving, and what happens to a damaged one.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "account/data_manager.h"
#include "account/player_data.h"
#include "level/game_configuration.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/log.h"
#include "platform/storage/preferences.h"
#include "platform/storage/storage_test_support.h"

namespace bg {
namespace {

// The expected text is compared byte for byte, so a reordered member, an added space or a new key
// that is written by default breaks this test. The reset count is left out here because none is
// set.
TEST(PlayerData, JsonFormIsCompactInMemberOrder) {
  PlayerData d{250, 12, {3, 0, 1, 3, 2}};
  EXPECT_EQ(d.ToJson(), R"({"coin":250,"nextLevel":12,"boosterList":[3,0,1,3,2]})");
  auto back = PlayerData::FromJson(d.ToJson());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, d);
  // Members are matched by name; white space and order do not matter when reading.
  auto loose = PlayerData::FromJson(R"( { "boosterList": [1,2,3,4,5], "nextLevel": 4, "coin": 9 } )");
  ASSERT_TRUE(loose);
  EXPECT_EQ(*loose, (PlayerData{9, 4, {1, 2, 3, 4, 5}}));
}

TEST(PlayerData, ResetCountTravelsWithTheRecordOnlyOnceThereIsOne) {
  PlayerData d{250, 1, {3, 0, 1, 3, 2}};
  // This member is not in the initialiser above, so it is set separately. With a count of 2 the
  // key is appended after boosterList, and both readers, the strict FromJson and the lenient
  // Recover, must bring it back.
  d.progressResets = 2;
  EXPECT_EQ(d.ToJson(), R"({"coin":250,"nextLevel":1,"boosterList":[3,0,1,3,2],"progressResets":2})");
  EXPECT_EQ(*PlayerData::FromJson(d.ToJson()), d);
  EXPECT_EQ(PlayerData::Recover(d.ToJson(), PlayerData{}).progressResets, 2) << "salvaged from a damaged record";
}

TEST(PlayerData, RecordsThatCannotBeUsedAreRefused) {
  // Each entry breaks one rule: nothing to parse, wrong outer type, a missing nextLevel, a
  // negative or quoted reset count, level 0, a quoted level, four boosters in place of five, a
  // non-number in the list, a fractional coin. Refusal means an empty result and a non-empty error
  // text.
  for (const char* bad : {"", "{", "[]", "null", R"({"coin":1,"boosterList":[1,1,1,1,1]})",
                          R"({"coin":1,"nextLevel":2,"boosterList":[1,1,1,1,1],"progressResets":-1})",
                          R"({"coin":1,"nextLevel":2,"boosterList":[1,1,1,1,1],"progressResets":"1"})",
                          R"({"coin":1,"nextLevel":0,"boosterList":[1,1,1,1,1]})",
                          R"({"coin":1,"nextLevel":"2","boosterList":[1,1,1,1,1]})",
                          R"({"coin":1,"nextLevel":2,"boosterList":[1,1,1,1]})",
                          R"({"coin":1,"nextLevel":2,"boosterList":[1,1,"x",1,1]})",
                          R"({"coin":1.5,"nextLevel":2,"boosterList":[1,1,1,1,1]})"}) {
    std::string error;
    EXPECT_FALSE(PlayerData::FromJson(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(PlayerData, AbsurdCountsAreKeptInRangeNeverWrapped) {
  struct Case {
    const char* record;
    PlayerData read;
  };
  // Out-of-range numbers are clamped to 0..2147483647 and the record is still accepted.
  // 18446744073709551615 is 2^64-1, which would turn into -1 if it were simply narrowed to a
  // signed integer. 1e30 counts as a whole number despite its exponent, whereas 1.5 is refused in
  // the test above.
  const Case cases[] = {
      {R"({"coin":-40,"nextLevel":3,"boosterList":[1,-2,3,4,5]})", {0, 3, {1, 0, 3, 4, 5}}},
      {R"({"coin":18446744073709551615,"nextLevel":2,"boosterList":[18446744073709551615,1,1,1,1]})",
       {2147483647, 2, {2147483647, 1, 1, 1, 1}}},
      {R"({"coin":5,"nextLevel":1e30,"boosterList":[1,1,1,1,1]})", {5, 2147483647, {1, 1, 1, 1, 1}}},
  };
  for (const Case& c : cases) {
    auto d = PlayerData::FromJson(c.record);
    ASSERT_TRUE(d) << c.record;
    EXPECT_EQ(*d, c.read) << c.record;
  }
  // The loop adds 100 entries and the closing text one more, so the list holds 101. Length is not
  // clamped as values are: the whole record is refused.
  std::string huge = R"({"coin":1,"nextLevel":2,"boosterList":[)";
  for (int i = 0; i < 100; ++i) huge += "1,";
  huge += "1]}";
  EXPECT_FALSE(PlayerData::FromJson(huge)) << "a list longer than any record's";
}

// Gives each test an empty in-memory store, a headless app to host managers and a captured log.
// The store and the log sink are process-wide, so TearDown has to detach both before the members
// they point to are destroyed.
class DataManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::SetStore(&prefs_);
    config_.InitialCoins = 250;
    // The sink receives a view, so the line is copied into a string to outlive the call.
    oldSink_ = Log::SetSink([this](LogLevel, std::string_view line) { log_.emplace_back(line); });
  }
  void TearDown() override {
    Log::SetSink(oldSink_);
    Preferences::SetStore(nullptr);
  }
  // Creates a new object and manager on every call. The manager reads the stored record as it
  // starts, so a test must put its record in the store before calling this.
  DataManager& Start() {
    return app_.world().CreateObject("DataManager").AddComponent<DataManager>(config_);
  }

  // Members are destroyed in reverse order, so app_, with the managers in it, goes before the
  // configuration and the store declared above it.
  MemoryPreferences prefs_;
  GameConfiguration config_;
  HeadlessApp app_;
  Log::Sink oldSink_;
  std::vector<std::string> log_;
};

TEST_F(DataManagerTest, AFreshInstallStartsAtLevelOneWithThreeOfEachBooster) {
  DataManager& dm = Start();
  EXPECT_EQ(DataManager::Instance, &dm);
  EXPECT_EQ(dm.GetNextLevel(), 1);
  EXPECT_EQ(dm.playerData().coin, 250);
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    EXPECT_EQ(dm.GetBoosterValue(static_cast<PurchasableBoosterBubbleType>(i)), 3);
  }
  EXPECT_FALSE(prefs_.HasKey("PlayerData"));  // written at the first save only
  // A second manager (from a later scene) leaves the first in charge.
  DataManager& second = Start();
  EXPECT_EQ(DataManager::Instance, &dm);
  EXPECT_NE(&second, &dm);
}

TEST_F(DataManagerTest, NextLevelAdvancesOnlyFromTheNextLevel) {
  prefs_.SetString("PlayerData", R"({"coin":0,"nextLevel":9,"boosterList":[3,3,3,3,3]})");
  DataManager& dm = Start();
  dm.UpdateNextLevel(5);  // a replay
  EXPECT_EQ(dm.GetNextLevel(), 9);
  dm.UpdateNextLevel(9);
  EXPECT_EQ(dm.GetNextLevel(), 10);
  // UpdateNextLevel changes only the record in memory; the stored text still says 9 until
  // SavePlayerData runs.
  EXPECT_EQ(prefs_.GetString("PlayerData", ""), R"({"coin":0,"nextLevel":9,"boosterList":[3,3,3,3,3]})")
      << "the caller saves";
  dm.SavePlayerData();
  EXPECT_EQ(prefs_.GetString("PlayerData", ""), R"({"coin":0,"nextLevel":10,"boosterList":[3,3,3,3,3]})");
}

TEST_F(DataManagerTest, BoosterChangesAreSavedAtOnce) {
  DataManager& dm = Start();
  dm.UpdateBoosterValue(PurchasableBoosterBubbleType::CircleBomb, 0);
  // Reloading replaces the record in memory with the stored one, so the 0 read next proves that
  // UpdateBoosterValue had already written it.
  dm.LoadPlayerData();
  EXPECT_EQ(dm.GetBoosterValue(PurchasableBoosterBubbleType::CircleBomb), 0);
  EXPECT_EQ(dm.GetBoosterValue(PurchasableBoosterBubbleType::ColorBomb), 3);
  EXPECT_EQ(dm.GetBoosterValue(static_cast<PurchasableBoosterBubbleType>(7)), 0);  // no such booster
}

TEST_F(DataManagerTest, ADamagedRecordIsKeptAsideOnceAndWhatIsReadableIsRecovered) {
  // The text breaks off inside the list: coin, level and two boosters are readable, and the last
  // three boosters fall back to a new record's 3.
  const std::string damaged = R"({"coin":120,"nextLevel":31,"boosterList":[2,0,)";
  prefs_.SetString("PlayerData", damaged);
  DataManager& dm = Start();
  EXPECT_EQ(dm.GetNextLevel(), 31);
  EXPECT_EQ(dm.playerData().coin, 120);
  EXPECT_EQ(dm.playerData().boosterList, (std::vector<int>{2, 0, 3, 3, 3})) << "the rest from a new record";
  EXPECT_EQ(prefs_.GetString("PlayerData_damaged", ""), damaged);
  EXPECT_EQ(dm.TakeProgressNotice(), DataManager::ProgressNotice::Damaged);
  EXPECT_EQ(dm.TakeProgressNotice(), DataManager::ProgressNotice::None) << "told once";
  bool logged = false;
  for (const auto& line : log_) logged = logged || line.find("PlayerData_damaged") != std::string::npos;
  EXPECT_TRUE(logged);
  // The recovered record is saved at once: the next start reads it and copies nothing aside.
  EXPECT_EQ(prefs_.GetString("PlayerData", ""), dm.playerData().ToJson());
  dm.LoadPlayerData();
  EXPECT_EQ(dm.TakeProgressNotice(), DataManager::ProgressNotice::None);
  EXPECT_FALSE(prefs_.HasKey("PlayerData_damaged_2"));
  // A second damaged record does not overwrite the first copy.
  prefs_.SetString("PlayerData", "garbage");
  // The first copy's key is already taken, so this text goes under the same name with _2 added.
  dm.LoadPlayerData();
  EXPECT_EQ(prefs_.GetString("PlayerData_damaged", ""), damaged);
  EXPECT_EQ(prefs_.GetString("PlayerData_damaged_2", ""), "garbage");
}

TEST_F(DataManagerTest, WithTheNextLevelUnreadableTheStarsOfTheLevelsWonTellIt) {
  struct Case {
    const char* record;
    int starsUpTo;  // levels 1..starsUpTo have stars stored
    int nextLevel;
  };
  // The level recovered is the higher of the readable nextLevel and the one after the last level
  // with stars. With stars up to 6, a record saying 2 gives 7, while one saying 12 stays at 12.
  // With neither, play starts at 1.
  const Case cases[] = {
      {"garbage", 7, 8},
      {R"({"coin":5,"nextLevel":"4","boosterList":[1,1,1,1,1]})", 3, 4},
      {R"({"coin":5,"nextLevel":2,"boosterList":[1,1)", 6, 7},  // the record is behind the stars
      {R"({"nextLevel":12)", 6, 12},
      {"", 0, 1},
  };
  for (const Case& c : cases) {
    // Stars left from the case before would raise the result: the first case's 7 levels would make
    // the second give 8 instead of 4.
    prefs_.DeleteAll();
    prefs_.SetString("PlayerData", c.record);
    for (int n = 1; n <= c.starsUpTo; ++n) prefs_.SetInt("level_stars_" + std::to_string(n), 1 + n % 3);
    DataManager& dm = Start();
    // Managers from earlier passes are still alive and the first stays the Instance, so the load
    // is asked for explicitly on the manager being checked.
    dm.LoadPlayerData();
    EXPECT_EQ(dm.GetNextLevel(), c.nextLevel) << c.record;
  }
}

TEST_F(DataManagerTest, LoginTypeIsAnIntPreference) {
  DataManager& dm = Start();
  EXPECT_EQ(dm.LoginType(), LoginType::None);
  dm.SetLoginType(LoginType::Facebook);
  EXPECT_EQ(prefs_.GetInt("Login_Type", -1), 1);
  EXPECT_EQ(dm.LoginType(), LoginType::Facebook);
}

// The disk fills up during a session: the writes that do not fit are refused and kept out
// (what was stored stays), the game goes on, the player is told once, and the first write that
// fits again saves the whole record, with what changed while nothing could be written.
TEST_F(DataManagerTest, StorageThatFillsUpMidSessionIsToldOnceAndLosesNothing) {
  testing::TempFolder folder;
  const auto file = folder / "preferences.db";
  const std::string before = R"({"coin":250,"nextLevel":4,"boosterList":[3,3,3,3,3]})";
  {
    // The inner block ends the store's life before the file is opened again, so the final checks
    // read what reached the disk and not anything held in memory.
    SqlitePreferences store(file);
    ASSERT_TRUE(store.SetString("PlayerData", before));
    ASSERT_TRUE(store.SetInt("level_stars_3", 2));
    // Room for what is there and little more: a full disk as SQLite meets it.
    const auto cap = [&store](int pages) {
      store.WithConnection([pages](sqlite3* db) {
        const std::string sql = "PRAGMA max_page_count=" + std::to_string(pages);
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
      });
    };
    // Counts the pages the database has now. Using this number as the cap means that the file
    // cannot grow, while rewriting content within existing pages still works.
    const int used = store.WithConnection([](sqlite3* db) {
      sqlite3_stmt* count = nullptr;
      sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &count, nullptr);
      const int pages = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : 0;
      sqlite3_finalize(count);
      return pages;
    });
    ASSERT_GT(used, 0);
    Preferences::SetStore(&store);
    DataManager& dm = Start();
    EXPECT_EQ(dm.TakeProgressNotice(), DataManager::ProgressNotice::None);
    cap(used);
    // 64 << 10 is 65536 characters, too much for the pages already there. The write goes through
    // Preferences, and the manager reports NotSaved below although the refused write was not its
    // own.
    ASSERT_FALSE(Preferences::SetString("filler", std::string(64 << 10, 'x'))) << "the cap holds";
    EXPECT_FALSE(store.HasKey("filler"));
    EXPECT_EQ(store.GetString("PlayerData", ""), before);
    EXPECT_EQ(store.GetInt("level_stars_3", 0), 2);
    EXPECT_EQ(dm.TakeProgressNotice(), DataManager::ProgressNotice::NotSaved);
    // More refusals tell nothing more; a change that fits in place is still written.
    dm.UpdateBoosterValue(PurchasableBoosterBubbleType::CircleBomb, 1);
    // The star count is small, but it shares a batch with text that cannot fit, so neither may be
    // stored.
    EXPECT_FALSE(Preferences::Commit(
        PreferenceBatch().SetInt("level_stars_4", 1).SetString("filler", std::string(64 << 10, 'y'))));
    EXPECT_EQ(dm.TakeProgressNotice(), DataManager::ProgressNotice::None);
    EXPECT_EQ(dm.GetBoosterValue(PurchasableBoosterBubbleType::CircleBomb), 1) << "play goes on";
    EXPECT_FALSE(store.HasKey("level_stars_4")) << "a refused batch is refused whole";
    // Room again: the next write that goes through holds the whole record.
    cap(1 << 20);
    // Winning level 4, the current next level, moves the record on to 5 and stores 3 stars for it.
    // Success also leaves no notice pending.
    EXPECT_TRUE(dm.RecordLevelWon(4, 900, 3));
    EXPECT_EQ(dm.TakeProgressNotice(), DataManager::ProgressNotice::None);
    // The manager lives in app_, which outlasts this block, while the store does not. So the
    // manager is destroyed and the app stepped first, and then Preferences is pointed back at
    // prefs_ so that it does not keep a dangling pointer.
    app_.world().Destroy(dm.gameObject());
    app_.Step();
    Preferences::SetStore(&prefs_);
  }
  SqlitePreferences reopened(file);
  // The 1 in fourth place is the CircleBomb count changed while the disk was full, and level 5
  // comes from the win after room returned.
  EXPECT_EQ(reopened.GetString("PlayerData", ""), R"({"coin":250,"nextLevel":5,"boosterList":[3,3,3,1,3]})");
  EXPECT_EQ(reopened.GetInt("level_stars_3", 0), 2);
  EXPECT_EQ(reopened.GetInt("level_stars_4", 0), 3);
  EXPECT_FALSE(reopened.HasKey("filler"));
}

}  // namespace
}  // namespace bg
