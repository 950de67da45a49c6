/*
 * Checks the key-value stores behind the game's preferences, first with one set of contract tests
 * run against both the SQLite and the in-memory store, then with tests of what only a file can
 * suffer. Those tests follow one path: fill a store, close it by leaving its scope, change the
 * file or its permissions, reopen it and compare values, Condition(), the log and any copy kept
 * aside. Closing first matters, since an open store holds the file and may still have values in
 * its -wal. Cases that need other user rights or a file size limit run in a forked child, which
 * reports through its exit status. The last test covers the static Preferences facade.
 */
#include "platform/storage/preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>

#include "platform/storage/text_file.h"
#include "storage_test_support.h"

namespace bg {
namespace {

using testing::LogCapture;
using testing::TempFolder;

// The same behaviour is expected from every store; the file-backed one is checked against the
// in-memory one used by the game's other tests.
class PreferencesContract : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Converted to std::string because comparing two const char* would compare addresses, not
    // text.
    if (std::string(GetParam()) == "sqlite") {
      store_ = std::make_unique<SqlitePreferences>(folder_ / "preferences.db");
    } else {
      store_ = std::make_unique<MemoryPreferences>();
    }
  }
  PreferencesStore& Store() { return *store_; }

  // Declared before store_, so that it is destroyed after it and the database is closed while its
  // folder object still exists.
  TempFolder folder_;
  std::unique_ptr<PreferencesStore> store_;
};

TEST_P(PreferencesContract, MissingKeysReadAsTheDefault) {
  EXPECT_EQ(Store().GetInt("num_coins", 250), 250);
  EXPECT_EQ(Store().GetFloat("scrolled_height", 1.5f), 1.5f);
  EXPECT_EQ(Store().GetString("PlayerData", "none"), "none");
  // Reading with a default must not create the key.
  EXPECT_FALSE(Store().HasKey("num_coins"));

  // Writing another type replaces the value and its type.
  ASSERT_TRUE(Store().SetString("num_coins", "twelve"));
  ASSERT_TRUE(Store().SetInt("num_coins", 40));
  EXPECT_EQ(Store().GetInt("num_coins", 0), 40);
}

// A value kept in another type reads as what it says and is stored back in the type asked
// for; one that cannot be read so gives the default, is logged once, and is left alone.
TEST_P(PreferencesContract, ValuesKeptInAnotherTypeAreReadWhereTheyCanBe) {
  // The functions take the base class, so the same table serves both stores. Both kinds of case
  // use the single key "k".
  struct Case {
    const char* name;
    std::function<bool(PreferencesStore&)> store;
    std::function<bool(PreferencesStore&)> readsAndStaysAs;
  };
  // The first case reads twice because the first read may store the value back as an int; the
  // second read must then find the same 4 in its new type.
  const Case readable[] = {
      {"text for an int", [](auto& s) { return s.SetString("k", "4"); },
       [](auto& s) { return s.GetInt("k", -1) == 4 && s.GetInt("k", -1) == 4; }},
      {"spaced text for an int", [](auto& s) { return s.SetString("k", " -12 "); },
       [](auto& s) { return s.GetInt("k", 0) == -12; }},
      {"text for a float", [](auto& s) { return s.SetString("k", "2.5"); },
       [](auto& s) { return s.GetFloat("k", 0) == 2.5f; }},
      {"int for a float", [](auto& s) { return s.SetInt("k", 3); },
       [](auto& s) { return s.GetFloat("k", 0) == 3.0f; }},
      {"whole float for an int", [](auto& s) { return s.SetFloat("k", 7.0f); },
       [](auto& s) { return s.GetInt("k", 0) == 7; }},
      {"int for a text", [](auto& s) { return s.SetInt("k", 40); },
       [](auto& s) { return s.GetString("k", "") == "40"; }},
  };
  for (const Case& c : readable) {
    SCOPED_TRACE(c.name);
    // Clears "k", so that neither the value nor the type of the previous case carries over.
    ASSERT_TRUE(Store().DeleteAll());
    ASSERT_TRUE(c.store(Store()));
    EXPECT_TRUE(c.readsAndStaysAs(Store()));
  }
  struct Unreadable {
    const char* name;
    std::function<bool(PreferencesStore&)> store;
    std::function<bool(PreferencesStore&)> readsAsDefault;
    std::function<bool(PreferencesStore&)> untouched;
  };
  // Two limits decide the numeric cases. 99999999999 is above the largest int, 2147483647.
  // 16777217 is 2^24 + 1, and a float has 24 significant bits, so it could only become 16777216 or
  // 16777218; the default is given rather than a neighbour.
  const Unreadable unreadable[] = {
      {"letters for an int", [](auto& s) { return s.SetString("k", "abc"); },
       [](auto& s) { return s.GetInt("k", 5) == 5; },
       [](auto& s) { return s.GetString("k", "") == "abc"; }},
      {"a fraction for an int", [](auto& s) { return s.SetString("k", "4.5"); },
       [](auto& s) { return s.GetInt("k", 5) == 5; },
       [](auto& s) { return s.GetString("k", "") == "4.5"; }},
      {"a number beyond int", [](auto& s) { return s.SetString("k", "99999999999"); },
       [](auto& s) { return s.GetInt("k", 5) == 5; },
       [](auto& s) { return s.GetString("k", "") == "99999999999"; }},
      {"an empty text for an int", [](auto& s) { return s.SetString("k", ""); },
       [](auto& s) { return s.GetInt("k", 5) == 5; },
       [](auto& s) { return s.GetString("k", "x").empty(); }},
      {"a float with a fraction for an int", [](auto& s) { return s.SetFloat("k", 2.5f); },
       [](auto& s) { return s.GetInt("k", 5) == 5; },
       [](auto& s) { return s.GetFloat("k", 0) == 2.5f; }},
      {"an int a float cannot hold", [](auto& s) { return s.SetInt("k", 16777217); },
       [](auto& s) { return s.GetFloat("k", 5) == 5; },
       [](auto& s) { return s.GetInt("k", 0) == 16777217; }},
      {"a text for a float", [](auto& s) { return s.SetString("k", "1,5"); },
       [](auto& s) { return s.GetFloat("k", 5) == 5; },
       [](auto& s) { return s.GetString("k", "") == "1,5"; }},
  };
  for (const Unreadable& c : unreadable) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Store().DeleteAll());
    ASSERT_TRUE(c.store(Store()));
    LogCapture log;
    EXPECT_TRUE(c.readsAsDefault(Store()));
    EXPECT_TRUE(c.readsAsDefault(Store()));  // the default was not written back
    // Reads in the type the value was stored in, and comes last, so it would reveal a failed read
    // that had replaced the value.
    EXPECT_TRUE(c.untouched(Store()));
  }
}

TEST_P(PreferencesContract, TypedValuesRoundTrip) {
  for (const int v : {0, 1, -1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
    ASSERT_TRUE(Store().SetInt("level_stars_7", v));
    EXPECT_EQ(Store().GetInt("level_stars_7", 42), v);
  }
  // The smallest denormal shows a value flushed to zero on the way, and 0.1f shows one that went
  // through too few decimal digits. Infinities equal themselves, so == works for this whole list.
  for (const float v :
       {0.1f, -3.75f, std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    ASSERT_TRUE(Store().SetFloat("scrolled_height", v));
    EXPECT_EQ(Store().GetFloat("scrolled_height", 42.0f), v);
  }
  // -0.0f == 0.0f is true and NaN equals nothing, itself included, so these two need signbit and
  // isnan instead of EXPECT_EQ.
  ASSERT_TRUE(Store().SetFloat("scrolled_height", -0.0f));
  EXPECT_TRUE(std::signbit(Store().GetFloat("scrolled_height", 1.0f)));
  ASSERT_TRUE(Store().SetFloat("scrolled_height", std::numeric_limits<float>::quiet_NaN()));
  EXPECT_TRUE(std::isnan(Store().GetFloat("scrolled_height", 1.0f)));

  // The explicit length 8 keeps the zero byte inside the second text; built from the literal
  // alone, the string would end after "with". The long text is far larger than one database page.
  const std::string texts[] = {
      R"({"coin":250,"nextLevel":12,"boosterList":[3,0,1,3,2]})",
      std::string("with\0nul", 8),
      "caf\xc3\xa9 \xf0\x9f\x8e\x88",
      std::string(100000, 'x'),
  };
  for (const std::string& v : texts) {
    ASSERT_TRUE(Store().SetString("PlayerData", v));
    EXPECT_EQ(Store().GetString("PlayerData", "default"), v);
  }
  // An empty value is a value, not a missing key.
  ASSERT_TRUE(Store().SetString("Authentication_Key", std::string_view()));
  EXPECT_TRUE(Store().HasKey("Authentication_Key"));
  EXPECT_EQ(Store().GetString("Authentication_Key", "default"), "");
}

TEST_P(PreferencesContract, KeysAreDataNotSql) {
  // Each key gets its own number, 1 to 6, so two keys taken for the same one would show as a wrong
  // value in the second loop. The characters include quotes, LIKE and GLOB wildcards and an
  // embedded zero byte.
  const std::string keys[] = {"",     "it's", "k'); DELETE FROM preferences; --",
                              "a\"b", "%_*",  std::string("nul\0key", 7)};
  int n = 0;
  for (const std::string& key : keys) ASSERT_TRUE(Store().SetInt(key, ++n));
  n = 0;
  for (const std::string& key : keys) EXPECT_EQ(Store().GetInt(key, -1), ++n) << key;
  // "nul\0key" must not be cut at its zero byte, or this shorter key would appear to exist.
  EXPECT_FALSE(Store().HasKey("nul"));
}

TEST_P(PreferencesContract, HasDeleteAndDeleteAll) {
  ASSERT_TRUE(Store().SetInt("num_lives", 5));
  ASSERT_TRUE(Store().SetString("next_life_time", "-8602016068854775808"));
  ASSERT_TRUE(Store().SetFloat("scrolled_height", 1.0f));
  EXPECT_TRUE(Store().HasKey("num_lives"));

  EXPECT_TRUE(Store().DeleteKey("num_lives"));
  EXPECT_FALSE(Store().HasKey("num_lives"));
  // After the delete the default is returned; the 5 here is the argument, not the old value.
  EXPECT_EQ(Store().GetInt("num_lives", 5), 5);
  EXPECT_TRUE(Store().DeleteKey("num_lives"));  // deleting a missing key is fine
  EXPECT_TRUE(Store().HasKey("next_life_time"));

  EXPECT_TRUE(Store().DeleteAll());
  EXPECT_FALSE(Store().HasKey("next_life_time"));
  EXPECT_FALSE(Store().HasKey("scrolled_height"));
  ASSERT_TRUE(Store().SetInt("num_lives", 4));  // still usable afterwards
  EXPECT_EQ(Store().GetInt("num_lives", 0), 4);
}

TEST_P(PreferencesContract, ABatchAppliesEveryWriteInOrder) {
  ASSERT_TRUE(Store().SetInt("num_lives", 5));
  ASSERT_TRUE(Store().SetString("Boosters_List", "[1,1,1]"));
  PreferenceBatch batch;
  EXPECT_TRUE(batch.Empty());
  EXPECT_TRUE(Store().Commit(batch));  // nothing to do
  // Covers each kind of write, a key written twice and a delete of a key that does not exist; the
  // last of these must not make the whole batch fail.
  batch.SetInt("num_lives", 4)
      .SetString("next_life_time", "638000000000000000")
      .SetFloat("scrolled_height", 0.25f)
      .DeleteKey("Boosters_List")
      .SetInt("num_coins", 10)
      .SetInt("num_coins", 20)  // a later write of the same key wins
      .DeleteKey("never_there");
  EXPECT_FALSE(batch.Empty());
  ASSERT_TRUE(Store().Commit(batch));
  EXPECT_EQ(Store().GetInt("num_lives", 0), 4);
  EXPECT_EQ(Store().GetString("next_life_time", ""), "638000000000000000");
  EXPECT_EQ(Store().GetFloat("scrolled_height", 0), 0.25f);
  EXPECT_FALSE(Store().HasKey("Boosters_List"));
  EXPECT_EQ(Store().GetInt("num_coins", 0), 20);

  PreferenceBatch recreate;
  // Order matters for deletes as well: were the delete applied after the write, the key would be
  // missing in the end.
  recreate.DeleteKey("num_lives").SetString("num_lives", "again");
  ASSERT_TRUE(Store().Commit(recreate));
  EXPECT_EQ(Store().GetString("num_lives", ""), "again");
}

// GoogleTest builds test names from these strings, so a new store's name may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, PreferencesContract, ::testing::Values("sqlite", "memory"),
                         [](const auto& param) { return std::string(param.param); });

// Asks through a separate read-only connection, so the query cannot change the mode it reports.
// WAL mode is recorded in the database file, which is why it can still be seen after the store has
// closed. The result is empty if the file cannot be opened or queried.
std::string JournalMode(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  std::string mode;
  if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW) {
    mode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  }
  // The statement must be finalized before the close: sqlite3_close refuses to close a connection
  // that still has statements. Finalizing a null statement does nothing.
  sqlite3_finalize(s);
  sqlite3_close(db);
  return mode;
}

TEST(SqlitePreferences, ValuesSurviveReopeningInWalMode) {
  TempFolder folder;
  const auto file = folder / "preferences.db";
  {
    SqlitePreferences store(file);
    EXPECT_TRUE(store.IsPersistent());
    store.SetInt("num_coins", 990);
    store.SetFloat("scrolled_height", 2.5f);
    store.SetString("PlayerData", R"({"coin":250})");
    store.SetInt("gone", 1);
    store.DeleteKey("gone");
  }
  // The first store has been closed by now, so the values below come from the file and not from
  // its memory.
  EXPECT_EQ(JournalMode(file), "wal");
  SqlitePreferences store(file);
  EXPECT_EQ(store.GetInt("num_coins", 0), 990);
  EXPECT_EQ(store.GetFloat("scrolled_height", 0), 2.5f);
  EXPECT_EQ(store.GetString("PlayerData", ""), R"({"coin":250})");
  EXPECT_FALSE(store.HasKey("gone"));
  EXPECT_EQ(store.Condition().state, StoreCondition::State::Healthy);
  EXPECT_TRUE(folder.Find("preferences.db.damaged").empty());
}

// The store holds the player's ids: nobody else may read it.
TEST(SqlitePreferences, TheFileAndItsFolderAreOwnerOnly) {
  TempFolder folder;
  const auto mode = [](const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
  };
  // The folder "data" does not exist yet; the store has to create it, and its mode is checked
  // together with the file's.
  const auto file = folder / "data" / "preferences.db";
  {
    SqlitePreferences store(file);
    ASSERT_TRUE(store.SetInt("num_coins", 1));
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(mode(folder / "data"), 0700u);
    // Checked while the store is open, because SQLite normally removes the -wal file when the last
    // connection closes. It holds recent values too, so its mode matters as much as that of the
    // main file.
    EXPECT_EQ(mode(folder / "data" / "preferences.db-wal") & 077, 0u);
  }
  // A file left readable by others is made owner-only when opened.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  SqlitePreferences store(file);
  EXPECT_EQ(store.GetInt("num_coins", 0), 1);
  EXPECT_EQ(mode(file), 0600u);
}

// Runs `body` in a child process as a user without root's powers (root writes read-only
// files), so that read-only files and folders behave as they do for a player.
void RunAsPlainUser(const std::filesystem::path& folder, const std::function<void()>& body) {
  // The body runs in a child because dropping root cannot be undone for the process, and later
  // tests may still need it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      // Ownership is handed over while the process is still root. The iterator does not yield the
      // folder itself, which therefore gets its own chown, and setgid comes before setuid because
      // the group can no longer be changed once root is gone.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) ::_exit(20);
      }
      if (::chown(folder.c_str(), kNobody, kNobody) != 0 || ::setgid(kNobody) != 0 ||
          ::setuid(kNobody) != 0) {
        ::_exit(21);
      }
    }
    // Failures recorded here stay in the child's memory, so they are passed on as exit status 1,
    // apart from 20 and 21 for a failed setup. _exit skips destructors and exit handlers, which
    // leaves the caller's TempFolder to the parent.
    body();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A file that cannot be written, or one in a folder that cannot be written: every value reads,
// writes are refused, and the file is never called damaged nor moved.
TEST(SqlitePreferences, AStoreThatCannotBeWrittenIsReadAsItIs) {
  struct Case {
    const char* name;
    bool folderReadOnly;
    bool killedBeforeClosing;  // leaves a -wal file with the last values
  };
  const Case cases[] = {
      {"read-only file", false, false},
      {"read-only folder", true, false},
      {"read-only file after a kill", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto file = folder / "preferences.db";
    RunAsPlainUser(folder.Path(), [&] {
      {
        SqlitePreferences store(file);
        ASSERT_TRUE(store.SetInt("num_coins", 300));
        ASSERT_TRUE(store.SetString("PlayerData", R"({"nextLevel":7})"));
        ASSERT_TRUE(store.SetString("num_lives", "4"));  // a value kept in another type
        // Copied while the store is still open: closing it would move the -wal contents into the
        // main file and remove the -wal.
        if (c.killedBeforeClosing) {
          // What a killed game leaves: the file and its -wal, never checkpointed.
          std::filesystem::copy_file(file, folder / "copy.db");
          std::filesystem::copy_file(folder / "preferences.db-wal", folder / "copy.db-wal");
        }
      }
      // Puts the copies in place after the close, so the last values are again split between the
      // two files and the store has to read both.
      if (c.killedBeforeClosing) {
        std::filesystem::rename(folder / "copy.db", file);
        std::filesystem::rename(folder / "copy.db-wal", folder / "preferences.db-wal");
      }
      // The file itself stays writable in the folder case, so that the refusal comes from the
      // folder alone, in which SQLite cannot create the files it needs beside the database.
      ASSERT_EQ(::chmod(file.c_str(), c.folderReadOnly ? 0600 : 0400), 0);
      if (c.folderReadOnly) {
        // Mode 0500 allows listing and opening but no creating or renaming; 0700 is given back at
        // the end so that the contents can be removed again.
        ASSERT_EQ(::chmod(folder.Path().c_str(), 0500), 0);
      }
      // Taken after the setup and the chmod, so the comparison at the end covers just what the
      // store under test does.
      const std::optional<std::string> before = ReadTextFile(file);

      LogCapture log;
      {
        SqlitePreferences store(file);
        EXPECT_FALSE(store.IsPersistent());
        EXPECT_EQ(store.Condition().state, StoreCondition::State::ReadOnly);
        EXPECT_EQ(store.GetInt("num_coins", 0), 300);
        EXPECT_EQ(store.GetString("PlayerData", ""), R"({"nextLevel":7})");
        // The text "4" still reads as an int although the converted value cannot be stored back.
        EXPECT_EQ(store.GetInt("num_lives", 0), 4);
        EXPECT_FALSE(store.SetInt("num_coins", 1));
        EXPECT_FALSE(store.Commit(PreferenceBatch().SetInt("num_coins", 2)));
        EXPECT_FALSE(store.DeleteKey("PlayerData"));
        EXPECT_FALSE(store.DeleteAll());
        // Refused writes must not show up in later reads of the same session either.
        EXPECT_EQ(store.GetInt("num_coins", 0), 300);
        EXPECT_TRUE(store.HasKey("PlayerData"));
      }
      EXPECT_EQ(log.All().find("damaged"), std::string::npos) << log.All();
      EXPECT_NE(log.All().find("cannot be written"), std::string::npos) << log.All();
      EXPECT_TRUE(folder.Find("preferences.db.damaged").empty());
      // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not two whole
      // database files.
      EXPECT_TRUE(ReadTextFile(file) == before) << "the file was changed";
      ::chmod(folder.Path().c_str(), 0700);
    });
  }
}

// A store whose value column was changed by hand or by damage: what can be read is read and
// repaired in its type; a number no int holds is not read as a wrapped one.
TEST(SqlitePreferences, AValueChangedOutsideTheGameIsReadForWhatItSays) {
  TempFolder folder;
  const auto file = folder / "preferences.db";
  { SqlitePreferences store(file); }
  // Runs one statement on its own connection and returns the first column of the first row as
  // text, or an empty string when there is no row or the column is NULL. Call it only while no
  // store is open, since a store keeps the file to itself.
  const auto sql = [&](const char* statement) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    std::string result;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, statement, -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0)) {
      result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return result;
  };
  // Each row's value does not fit the type kept beside it. 1099511627776 is 2^40, whose low 32
  // bits are all zero, so a wrapped read would give 0 and not the default 7.
  sql("INSERT INTO preferences VALUES('typed_coins', 1, '4'), ('huge_coins', 1, 1099511627776),"
      "('null_coins', 1, NULL), ('text_stars', 3, 12)");
  LogCapture log;
  {
    SqlitePreferences store(file);
    EXPECT_EQ(store.GetInt("typed_coins", 0), 4);
    EXPECT_EQ(store.GetInt("huge_coins", 7), 7);
    // The second read is there for the log check below: the same bad value must not be reported
    // again.
    EXPECT_EQ(store.GetInt("huge_coins", 7), 7);
    EXPECT_EQ(store.GetInt("null_coins", 7), 7);
    EXPECT_EQ(store.GetString("text_stars", ""), "12");
  }
  // The read above has rewritten the text '4' as an integer, while the two unreadable values that
  // follow must still be as they were inserted.
  EXPECT_EQ(sql("SELECT typeof(value) || type FROM preferences WHERE key = 'typed_coins'"),
            "integer1");
  EXPECT_EQ(sql("SELECT value FROM preferences WHERE key = 'huge_coins'"), "1099511627776");
  EXPECT_EQ(sql("SELECT typeof(value) FROM preferences WHERE key = 'null_coins'"), "null");
  const std::string all = log.All();
  // Equal first and last positions mean that the key is not named twice, although it was read
  // twice.
  EXPECT_EQ(all.find("huge_coins"), all.rfind("huge_coins")) << "logged once: " << all;
  EXPECT_NE(all.find("typed_coins"), std::string::npos) << all;
}

// Opening for both reading and writing keeps the existing bytes; with std::ios::out alone the file
// would be emptied first. Writing inside the file leaves its length as it was.
void Overwrite(const std::filesystem::path& file, std::streamoff at, const std::string& bytes) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(at);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each case damages a file that held values in its own way.
TEST(SqlitePreferences, DamagedFileIsKeptAsideAndAFreshStoreWorks) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
  };
  // The damage ranges from bytes that are no database at all to a sound database whose table has
  // the right name but other columns. With 4096-byte pages, offset 4096 is the start of the second
  // page, so the third case leaves the file header intact.
  const Case cases[] = {
      {"not a database", [](const auto& f) { WriteTextFile(f, std::string(5000, '#')); }},
      {"header overwritten", [](const auto& f) { Overwrite(f, 0, std::string(100, '\x5a')); }},
      {"table page zeroed", [](const auto& f) { Overwrite(f, 4096, std::string(4096, '\0')); }},
      {"zero length", [](const auto& f) { std::filesystem::resize_file(f, 0); }},
      {"another program's database",
       [](const auto& f) {
         std::filesystem::remove(f);
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE preferences(name TEXT)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto file = folder / "preferences.db";
    {
      // Leaving this scope closes the store, so the value is in the main file before that file is
      // damaged.
      SqlitePreferences store(file);
      store.SetInt("num_coins", 77);
    }
    c.damage(file);
    // Read after the damage, since the copy kept aside must match the damaged file byte for byte.
    const std::optional<std::string> damagedBytes = ReadTextFile(file);

    LogCapture log;
    StoreCondition condition;
    {
      SqlitePreferences store(file);
      EXPECT_TRUE(store.IsPersistent());
      EXPECT_NE(log.All().find("damaged"), std::string::npos) << log.All();
      // Copied out because the checks on it come after the store is gone.
      condition = store.Condition();
      // This key was not in the file before, so it reads as the default whatever was salvaged.
      EXPECT_EQ(store.GetInt("num_lives", 5), 5);
      EXPECT_TRUE(store.SetInt("num_lives", 3));
    }
    const auto kept = folder.Find("preferences.db.damaged-");
    // ASSERT, because the lines below use kept[0].
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(condition.state, StoreCondition::State::Recovered);
    EXPECT_EQ(condition.keptAside, folder / kept[0]);
    EXPECT_TRUE(ReadTextFile(folder / kept[0]) == damagedBytes) << "the kept file was changed";
    // The recovery is reported once: the fresh file opens as healthy, and no second copy is set
    // aside.
    SqlitePreferences reopened(file);
    EXPECT_EQ(reopened.GetInt("num_lives", 0), 3);
    EXPECT_EQ(reopened.Condition().state, StoreCondition::State::Healthy);
    EXPECT_EQ(folder.Find("preferences.db.damaged-").size(), 1u);
  }
}

TEST(SqlitePreferences, ValuesOutsideADamagedPageAreSalvaged) {
  TempFolder folder;
  const auto file = folder / "preferences.db";
  constexpr int kKeys = 2000;
  // Each value contains its own number, so one returned under the wrong key would be noticed.
  // About 200 bytes each for 2000 keys spreads them over far more than the 40 pages required
  // below.
  const auto value = [](int i) { return "value " + std::to_string(i) + std::string(200, 'v'); };
  {
    SqlitePreferences store(file);
    for (int i = 0; i < kKeys; ++i) store.SetString("level_score_" + std::to_string(i), value(i));
  }
  const auto size = static_cast<std::streamoff>(std::filesystem::file_size(file));
  ASSERT_GT(size, 40 * 4096);
  // The integer divisions round down to a page boundary: a file of 100 pages gives 100 / 2 = 50,
  // so zeroing starts at 50 * 4096 = 204800.
  Overwrite(file, (size / 4096 / 2) * 4096, std::string(4096, '\0'));  // a page in the middle

  LogCapture log;
  SqlitePreferences store(file);
  EXPECT_TRUE(store.IsPersistent());
  int salvaged = 0;
  for (int i = 0; i < kKeys; ++i) {
    const std::string read = store.GetString("level_score_" + std::to_string(i), "");
    // An empty text means the value was lost, which is allowed here; a value that is returned must
    // be correct.
    if (read.empty()) continue;
    EXPECT_EQ(read, value(i));
    ++salvaged;
  }
  // More than 1500 of the 2000 values must come back, and fewer than all, which shows that the
  // zeroed page did hold some.
  EXPECT_GT(salvaged, kKeys * 3 / 4);
  EXPECT_LT(salvaged, kKeys);
  EXPECT_NE(log.All().find(std::to_string(salvaged) + " values"), std::string::npos) << log.All();
  EXPECT_EQ(folder.Find("preferences.db.damaged-").size(), 1u);
}

// A disk that fills up in the middle of a batch: nothing of the batch is kept, every old value
// reads as before, in this session and after a restart. The child process gets a file size
// limit, which fails its writes the way a full disk does.
TEST(SqlitePreferences, AFailedBatchLeavesEveryOldValue) {
  TempFolder folder;
  const auto file = folder / "preferences.db";
  {
    SqlitePreferences store(file);
    ASSERT_TRUE(store.SetInt("num_lives", 5));
    ASSERT_TRUE(store.SetString("PlayerData", R"({"nextLevel":7})"));
    ASSERT_TRUE(store.SetInt("num_coins", 300));
  }
  // Also requires that next_life_time is absent: the batch would add it, so its presence would
  // mean that part of the batch was kept.
  const auto oldValuesRead = [](SqlitePreferences& store) {
    return store.GetInt("num_lives", 0) == 5 &&
           store.GetString("PlayerData", "") == R"({"nextLevel":7})" &&
           store.GetInt("num_coins", 0) == 300 && !store.HasKey("next_life_time");
  };
  // No store is open at this point, which matters because an SQLite connection must not be carried
  // across a fork. The child opens its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    SqlitePreferences store(file);
    // Leaves 64 KiB of room above the present file size. The limit holds for each file separately,
    // so small writes still fit while the 8 MiB text does not. Ignoring SIGXFSZ makes such a write
    // return an error instead of ending the process.
    const rlim_t limit = std::filesystem::file_size(file) + 64 * 1024;
    const rlimit size{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(10);
    PreferenceBatch batch;
    // Small writes stand both before and after the one that does not fit, so a partly applied
    // batch would show in num_lives, num_coins or next_life_time.
    batch.SetInt("num_lives", 4)
        .SetString("next_life_time", "638000000000000000")
        .DeleteKey("num_coins")
        .SetString("PlayerData", std::string(8 << 20, 'x'))  // does not fit
        .SetInt("level_stars_7", 3);
    // Each step has its own exit code, which is how the parent's message tells where the child
    // stopped.
    if (store.Commit(batch)) ::_exit(11);
    if (!oldValuesRead(store)) ::_exit(12);
    // The store still takes writes that fit.
    if (!store.Commit(PreferenceBatch().SetInt("level_stars_7", 3))) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The child left through _exit without destroying its store, so this opens the file as it is
  // after a sudden end.
  SqlitePreferences store(file);
  EXPECT_TRUE(oldValuesRead(store));
  EXPECT_EQ(store.GetInt("level_stars_7", 0), 3);
  EXPECT_TRUE(folder.Find("preferences.db.damaged").empty());
}

// The start of the file (its header, or the whole first page with the table's description)
// damaged, or the file cut short: the values in the pages behind are read all the same.
TEST(SqlitePreferences, ValuesBehindADamagedStartOrBeforeACutAreSalvaged) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    bool all;  // every value kept, or only some
  };
  // Zeroing the first 4096 bytes removes the table's description as well as the header, yet no
  // value may be lost. Cutting the file in half drops whole pages, so there some values must
  // survive and some must be gone.
  const Case cases[] = {
      {"header overwritten", [](const auto& f) { Overwrite(f, 0, std::string(100, '\x5a')); }, true},
      {"first page zeroed", [](const auto& f) { Overwrite(f, 0, std::string(4096, '\0')); }, true},
      {"cut to half its length",
       [](const auto& f) { std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2); },
       false},
  };
  constexpr int kKeys = 500;
  // The number in the text ties each value to its key, so a salvaged value stored under another
  // key fails the comparison.
  const auto value = [](int i) { return "stars " + std::to_string(i) + std::string(100, 's'); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto file = folder / "preferences.db";
    {
      SqlitePreferences store(file);
      for (int i = 0; i < kKeys; ++i) store.SetString("level_stars_" + std::to_string(i), value(i));
    }
    c.damage(file);
    LogCapture log;
    SqlitePreferences store(file);
    int kept = 0;
    for (int i = 0; i < kKeys; ++i) {
      const std::string read = store.GetString("level_stars_" + std::to_string(i), "");
      if (read.empty()) continue;
      EXPECT_EQ(read, value(i));
      ++kept;
    }
    if (c.all) {
      EXPECT_EQ(kept, kKeys);
    } else {
      EXPECT_GT(kept, 0);
      EXPECT_LT(kept, kKeys);
    }
    // Condition() and the log must both give the number of values that can really be read back.
    EXPECT_EQ(store.Condition().valuesKept, static_cast<size_t>(kept));
    EXPECT_NE(log.All().find(std::to_string(kept) + " values"), std::string::npos) << log.All();
    EXPECT_EQ(folder.Find("preferences.db.damaged-").size(), 1u);
  }
}

TEST(SqlitePreferences, ASecondCopyOfTheGameLeavesTheFileAlone) {
  TempFolder folder;
  const auto file = folder / "preferences.db";
  // Stays open for the whole test, which is what makes the file busy for the second store.
  SqlitePreferences first(file);
  ASSERT_TRUE(first.SetInt("num_coins", 10));
  {
    LogCapture log;
    SqlitePreferences second(file);
    EXPECT_FALSE(second.IsPersistent());
    EXPECT_EQ(second.Condition().state, StoreCondition::State::MemoryOnly);
    EXPECT_NE(log.All().find("in use"), std::string::npos) << log.All();
    // The write succeeds in the second store's memory only; the reads from the first store below
    // show that the file did not get it.
    EXPECT_TRUE(second.SetInt("num_coins", 99));
  }
  EXPECT_EQ(first.GetInt("num_coins", 0), 10);
  EXPECT_TRUE(first.SetInt("num_coins", 11));
  EXPECT_TRUE(folder.Find("preferences.db.damaged").empty());
}

TEST(SqlitePreferences, KeepsValuesInMemoryWhenNoFileCanBeMade) {
  TempFolder folder;
  // With a plain file where the parent folder should be, neither the folder nor the database can
  // be created, whatever rights the user has.
  WriteTextFile(folder / "blocker", "a file where a folder should be");
  LogCapture log;
  SqlitePreferences store(folder / "blocker" / "preferences.db");
  EXPECT_FALSE(store.IsPersistent());
  EXPECT_EQ(store.Condition().state, StoreCondition::State::MemoryOnly);
  EXPECT_NE(log.All().find("stay in memory"), std::string::npos) << log.All();
  // Writes are accepted here, unlike in the ReadOnly state, so true does not mean that a value
  // will outlast the session; IsPersistent() tells that.
  EXPECT_TRUE(store.SetInt("num_coins", 5));
  EXPECT_EQ(store.GetInt("num_coins", 0), 5);
}

TEST(Preferences, FacadeUsesTheStoreThatWasSet) {
  MemoryPreferences memory;
  // The facade gets the address of a local object and is shared by the whole process, so the store
  // has to be replaced again before this test returns.
  Preferences::SetStore(&memory);
  EXPECT_EQ(Preferences::GetInt("num_coins", 250), 250);
  Preferences::SetInt("num_coins", 300);
  Preferences::SetFloat("scrolled_height", 0.5f);
  Preferences::SetString("FB_ID", "42");
  // Read from the store directly, to show that the facade passed the write on and keeps no copy of
  // its own in between.
  EXPECT_EQ(memory.GetInt("num_coins", 0), 300);
  EXPECT_EQ(Preferences::GetFloat("scrolled_height"), 0.5f);
  EXPECT_EQ(Preferences::GetString("FB_ID"), "42");
  EXPECT_TRUE(Preferences::HasKey("FB_ID"));
  Preferences::DeleteKey("FB_ID");
  EXPECT_FALSE(memory.HasKey("FB_ID"));
  EXPECT_TRUE(Preferences::Commit(PreferenceBatch().SetInt("num_lives", 4)));
  EXPECT_EQ(memory.GetInt("num_lives", 0), 4);
  Preferences::DeleteAll();
  EXPECT_FALSE(memory.HasKey("num_coins"));
  EXPECT_EQ(&Preferences::Store(), &memory);

  // Detaches the local store before it goes out of scope; otherwise later calls through the facade
  // would use a destroyed object.
  Preferences::SetStore(nullptr);
  EXPECT_NE(&Preferences::Store(), &memory);
  EXPECT_TRUE(Preferences::SetInt("num_coins", 1));  // a fallback store, never a crash
}

}  // namespace
}  // namespace bg
