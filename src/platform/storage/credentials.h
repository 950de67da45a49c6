#pragma once
// The protected store for secrets: the backend session ("Authentication_Key") and the social
// login token ("FB_ACCCESSTOKEN"). Kept apart from the preferences store, and its values never
// reach a log, a crash report or analytics: log lines name keys only.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace bg {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  virtual std::optional<std::string> Get(std::string_view key) = 0;
  // True once the value is safely stored.
  virtual bool Set(std::string_view key, std::string_view value) = 0;
  virtual bool Delete(std::string_view key) = 0;
  virtual bool Has(std::string_view key) = 0;

  // The process-wide store. Not owned; nullptr goes back to a process-wide in-memory store
  // (logged once when used, as nothing written there survives the session).
  static CredentialStore& Current();
  static void SetCurrent(CredentialStore* store);
};

class MemoryCredentialStore final : public CredentialStore {
 public:
  std::optional<std::string> Get(std::string_view key) override;
  bool Set(std::string_view key, std::string_view value) override;
  bool Delete(std::string_view key) override;
  bool Has(std::string_view key) override;

 private:
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> values_;
};

// All entries in one file, encrypted with AES-256-GCM under a random key kept in a second file;
// both files are private to the user (0600). A fresh nonce is drawn for every write, and the
// authentication tag makes any change to the file show as damage rather than as wrong values.
// This keeps the secrets out of anything that copies or shows the data file alone (backups,
// bug reports, a look over a shoulder); an attacker who can read both files as the user gets
// them, which is the limit of any scheme without a platform key store.
//
// Every change rewrites the file atomically and flushes it. A damaged file, or one that no
// longer matches its key, reads as empty with a logged line and is kept aside as
// "<file>.damaged-<yyyyMMdd-HHmmss>"; the player then simply logs in again.
//
// With KeyPlace::SystemSecretsOrFile (the desktop game's) the key is kept in the system's secret
// service where one runs (see secret_service.h) and no key file is left beside the encrypted
// one; a key file an older game wrote moves there. Where none runs, the key file is used.
class FileCredentialStore final : public CredentialStore {
 public:
  enum class KeyPlace { File, SystemSecretsOrFile };
  FileCredentialStore(std::filesystem::path file, std::filesystem::path keyFile, KeyPlace keyPlace = KeyPlace::File);
  ~FileCredentialStore() override;
  FileCredentialStore(const FileCredentialStore&) = delete;
  FileCredentialStore& operator=(const FileCredentialStore&) = delete;

  // "credentials.bin" and "credentials.key" in the persistent data folder.
  static std::filesystem::path DefaultPath();
  static std::filesystem::path DefaultKeyPath();

  std::optional<std::string> Get(std::string_view key) override;
  bool Set(std::string_view key, std::string_view value) override;
  bool Delete(std::string_view key) override;
  bool Has(std::string_view key) override;

 private:
  void Load();
  bool LoadKey(bool create);
  bool Save(const std::map<std::string, std::string, std::less<>>& values);
  void MoveAside(const std::filesystem::path& path, std::string_view why);
  bool LoadKeyFromSecretService(bool create);

  std::filesystem::path file_;
  std::filesystem::path keyFile_;
  KeyPlace keyPlace_;
  std::mutex mutex_;
  std::string key_;  // 32 bytes once loaded or made
  std::map<std::string, std::string, std::less<>> values_;
};

// Makes the platform's own store the current one for as long as it lives: the encrypted file
// in the data folder on the desktop, its key in the system's secret service where one runs (in
// a file beside it otherwise); on the web, where no file is private to the game, the page's
// memory. The program makes one at start; afterwards the in-memory fallback is back.
class PlatformCredentialStore {
 public:
  PlatformCredentialStore();
  ~PlatformCredentialStore();
  PlatformCredentialStore(const PlatformCredentialStore&) = delete;
  PlatformCredentialStore& operator=(const PlatformCredentialStore&) = delete;

 private:
  std::unique_ptr<CredentialStore> store_;
};

}  // namespace bg
