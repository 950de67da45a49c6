/*
 * Checks that stored login secrets survive a restart, stay unreadable on disk and in the log, and
 * can be stored anew after the file or its key is damaged. Most tests write through one store
 * object and read through another on the same two paths, so a pass shows the data reached the disk
 * and was not just held in memory. The later tests cover which store is current for the whole
 * process, and where the encryption key is kept. Those change process-wide state, the current
 * store and environment variables, so the order of setup and restore inside them matters.
 */
#include "platform/storage/credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "platform/storage/secret_service.h"
#include "platform/storage/text_file.h"
#include "storage_test_support.h"

namespace bg {
namespace {

using testing::LogCapture;
using testing::TempFolder;

constexpr const char* kToken = "EAAGm0PX4ZCpsBAKZCfacebook-access-token-123456";
// Quotes and braces check that a JSON value comes back byte for byte. The secrecy test searches
// for pieces of it, which also catches a partial leak.
constexpr const char* kSession = R"({"ClientSessionTicket":"7A1C-ticket-98F2","PlayFabId":"ABCD"})";

// The mask drops the file type bits: a regular file with mode 0100600 gives 0600.
unsigned ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and no
// stored secrets.
class FileCredentialStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return folder_ / "credentials.bin"; }
  std::filesystem::path Key() const { return folder_ / "credentials.key"; }
  // Stores both secrets with one store and closes it.
  void StoreBoth() {
    FileCredentialStore store(File(), Key());
    ASSERT_TRUE(store.Set("FB_ACCCESSTOKEN", kToken));
    ASSERT_TRUE(store.Set("Authentication_Key", kSession));
  }

  TempFolder folder_;
};

TEST_F(FileCredentialStoreTest, RoundTripsAcrossInstancesAndKeepsFilesPrivate) {
  {
    FileCredentialStore store(File(), Key());
    EXPECT_FALSE(store.Has("FB_ACCCESSTOKEN"));
    // A key that was never stored gives nullopt, unlike one stored with an empty value, which
    // gives "" below.
    EXPECT_EQ(store.Get("FB_ACCCESSTOKEN"), std::nullopt);
  }
  EXPECT_FALSE(std::filesystem::exists(Key()));  // nothing made until something is stored
  StoreBoth();
  EXPECT_EQ(ModeOf(File()), 0600u);
  EXPECT_EQ(ModeOf(Key()), 0600u);

  FileCredentialStore store(File(), Key());
  EXPECT_EQ(store.Get("FB_ACCCESSTOKEN"), kToken);
  EXPECT_EQ(store.Get("Authentication_Key"), kSession);
  ASSERT_TRUE(store.Set("Authentication_Key", ""));  // logging out stores an empty session
  ASSERT_TRUE(store.Delete("FB_ACCCESSTOKEN"));
  // Deleting a key that is not there counts as success.
  ASSERT_TRUE(store.Delete("never stored"));

  // The previous store is still open here, so its Set and Delete must have reached the file by the
  // time they returned, not in its destructor.
  FileCredentialStore reopened(File(), Key());
  EXPECT_FALSE(reopened.Has("FB_ACCCESSTOKEN"));
  EXPECT_TRUE(reopened.Has("Authentication_Key"));
  EXPECT_EQ(reopened.Get("Authentication_Key"), "");
}

TEST_F(FileCredentialStoreTest, SecretsNeverAppearInTheFileOrTheLog) {
  // Capture starts before the first store opens, so lines logged while saving are searched too.
  LogCapture log;
  StoreBoth();
  const std::string bytes = *ReadTextFile(File());
  for (const std::string secret :
       {kToken, "7A1C-ticket-98F2", "FB_ACCCESSTOKEN", "ClientSession"}) {
    // The list holds a key name as well as values: names must be encrypted too.
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  }
  // Rewriting the same values draws a new nonce: no two files alike.
  {
    FileCredentialStore store(File(), Key());
    store.Set("FB_ACCCESSTOKEN", kToken);
  }
  EXPECT_NE(*ReadTextFile(File()), bytes);

  // Damage is reported by file and key name only.
  std::string damaged = *ReadTextFile(File());
  // XOR with 1 always changes the byte, so the file is sure to differ from what was saved.
  damaged[damaged.size() / 2] ^= 0x01;
  WriteTextFile(File(), damaged, 0600);
  { FileCredentialStore store(File(), Key()); }
  // Without a logged line the two searches below would pass without proving anything.
  EXPECT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.All().find(kToken), std::string::npos);
  EXPECT_EQ(log.All().find("7A1C"), std::string::npos);
}

TEST_F(FileCredentialStoreTest, DamagedOrUnreadableFileReadsAsEmptyAndIsKept) {
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  // The lambdas only run inside the loop, after StoreBoth has made the files they change.
  const Case cases[] = {
      {"flipped bit",
       [&] {
         std::string b = *ReadTextFile(File());
         b[b.size() - 20] ^= 0x40;
         WriteTextFile(File(), b, 0600);
       }},
      {"truncated", [&] { WriteTextFile(File(), ReadTextFile(File())->substr(0, 20), 0600); }},
      {"empty", [&] { WriteTextFile(File(), "", 0600); }},
      {"plain text", [&] { WriteTextFile(File(), "FB_ACCCESSTOKEN=abc", 0600); }},
      {"key file lost", [&] { std::filesystem::remove(Key()); }},
      {"key file replaced", [&] { WriteTextFile(Key(), std::string(32, 'k'), 0600); }},
      {"key file damaged", [&] { WriteTextFile(Key(), "short", 0600); }},
      // Sparse: 8 GiB that take no room on the disk, and must not be read into memory.
      {"far larger than any credential file",
       [&] { std::filesystem::resize_file(File(), uintmax_t{8} << 30); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from an empty folder removes the damaged copy the previous case left, which would
    // otherwise make the count below 2.
    std::filesystem::remove_all(folder_.Path());
    std::filesystem::create_directory(folder_.Path());
    StoreBoth();
    c.damage();

    LogCapture log;
    FileCredentialStore store(File(), Key());
    EXPECT_FALSE(store.Has("FB_ACCCESSTOKEN"));
    EXPECT_NE(log.All().find("credentials.bin"), std::string::npos) << log.All();
    // The unreadable file is set aside under a new name, not deleted or overwritten.
    EXPECT_EQ(folder_.Find("credentials.bin.damaged-").size(), 1u);
    // The player logs in again; the new secret is stored and reads back.
    ASSERT_TRUE(store.Set("FB_ACCCESSTOKEN", "new-token"));
    // A second store reads while the first is open, so the new secret is on disk under a working
    // key, even in the cases that lost or spoiled the old one.
    EXPECT_EQ(FileCredentialStore(File(), Key()).Get("FB_ACCCESSTOKEN"), "new-token");
  }
}

TEST(CredentialStore, CurrentAndMemoryStore) {
  MemoryCredentialStore memory;
  CredentialStore::SetCurrent(&memory);
  EXPECT_TRUE(CredentialStore::Current().Set("FB_ACCCESSTOKEN", kToken));
  EXPECT_EQ(memory.Get("FB_ACCCESSTOKEN"), kToken);
  EXPECT_TRUE(memory.Has("FB_ACCCESSTOKEN"));
  EXPECT_TRUE(memory.Delete("FB_ACCCESSTOKEN"));
  EXPECT_FALSE(memory.Has("FB_ACCCESSTOKEN"));
  // The current store is held by address, so it is reset before the local store goes out of scope.
  CredentialStore::SetCurrent(nullptr);
  EXPECT_NE(&CredentialStore::Current(), &memory);
}

// What the program installs at start: the encrypted files in the data folder, private to the
// player (the key beside them where no secret service runs), and the in-memory fallback again
// once it is gone.
TEST(PlatformCredentialStore, IsTheCurrentStoreWhileItLives) {
  TempFolder folder;
  const char* old = std::getenv("BUBBLEGROVE_DATA_DIR");
  // Copied at once because setenv may invalidate the pointer from getenv. Later, old only tells an
  // unset variable from an empty one.
  const std::string saved = old ? old : "";
  ::setenv("BUBBLEGROVE_DATA_DIR", folder.Path().c_str(), 1);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  CredentialStore* installed = nullptr;
  {
    PlatformCredentialStore platform;
    // Kept for its address alone: it is compared after the store is gone, never dereferenced.
    installed = &CredentialStore::Current();
    ASSERT_TRUE(CredentialStore::Current().Set("Authentication_Key", kSession));
    EXPECT_EQ(ModeOf(folder / "credentials.bin"), 0600u);
    EXPECT_EQ(ModeOf(folder / "credentials.key"), 0600u);
  }
  EXPECT_NE(&CredentialStore::Current(), installed);
  EXPECT_FALSE(CredentialStore::Current().Has("Authentication_Key"));
  // Opening the two files directly shows that the key beside them is enough to decrypt the
  // session.
  FileCredentialStore reopened(folder / "credentials.bin", folder / "credentials.key");
  EXPECT_EQ(reopened.Get("Authentication_Key"), kSession);
  if (old) ::setenv("BUBBLEGROVE_DATA_DIR", saved.c_str(), 1);
  else ::unsetenv("BUBBLEGROVE_DATA_DIR");
}

// Run by scripts/checks/desktop_account_secrets.sh with a secret service of its own; skipped
// where none runs.
TEST(SecretServiceCredentialKey, KeepsNoKeyFileAndTakesOverAnOlderOne) {
  if (!secret_service::Reachable()) GTEST_SKIP() << "no secret service on this machine";
  TempFolder folder;
  using Place = FileCredentialStore::KeyPlace;
  const auto file = folder / "credentials.bin", key = folder / "credentials.key";
  {
    FileCredentialStore store(file, key, Place::SystemSecretsOrFile);
    ASSERT_TRUE(store.Set("FB_ACCCESSTOKEN", kToken));
  }
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(key));
  EXPECT_EQ(FileCredentialStore(file, key, Place::SystemSecretsOrFile).Get("FB_ACCCESSTOKEN"), kToken);
  // This comes after the last read of the file, since a store that finds no key sets the file
  // aside, as in the "key file lost" case.
  EXPECT_FALSE(FileCredentialStore(file, key).Has("FB_ACCCESSTOKEN")) << "the file alone does not open it";

  // A data folder an older game wrote, key file and all: the key moves over.
  const auto olderFile = folder / "older.bin", olderKey = folder / "older.key";
  // The default key place creates the key file that the next store has to take over.
  ASSERT_TRUE(FileCredentialStore(olderFile, olderKey).Set("Authentication_Key", kSession));
  ASSERT_TRUE(std::filesystem::exists(olderKey));
  EXPECT_EQ(FileCredentialStore(olderFile, olderKey, Place::SystemSecretsOrFile).Get("Authentication_Key"), kSession);
  EXPECT_FALSE(std::filesystem::exists(olderKey));
  // With the key file gone, this second read shows the key was really saved in the secret service,
  // not just used once from the file.
  EXPECT_EQ(FileCredentialStore(olderFile, olderKey, Place::SystemSecretsOrFile).Get("Authentication_Key"), kSession);
}

}  // namespace
}  // namespace bg
