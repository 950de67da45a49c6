#pragma once
// The key-value preferences store that holds all of the player's progress: coins, lives, stars,
// timers, settings and the player record. Values are typed (int, float, string); reading a key
// that is missing gives the caller's default. A value kept in another type (the text "4" where
// a number is kept) reads as what it says and is stored back in the type asked for; one that
// cannot be read as that type ("abc" for a number) is logged, gives the default, and is left as
// it is (nothing is written back).
//
// Game code goes through the static facade `Preferences`; the program sets the store once at
// start-up (a SqlitePreferences in the data folder), tests set a MemoryPreferences.
//
// Every Set is durable when it returns true: the value survives the game being killed at any
// moment after that, and a value is never seen half-written. A false return (disk full, an I/O
// error) is logged; the old value is then still in place.
//
// Values that belong together (a life lost: the life count and the time the next one is due)
// go into one PreferenceBatch and one Commit: after a kill at any moment either every write of
// the batch is there or none is.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace bg {

// A list of writes applied all-or-nothing by PreferencesStore::Commit, in the order they were
// added (a later write of the same key wins).
class PreferenceBatch {
 public:
  // std::monostate deletes the key.
  using Value = std::variant<std::monostate, int, float, std::string>;
  struct Write {
    std::string key;
    Value value;
  };

  PreferenceBatch& SetInt(std::string_view key, int value);
  PreferenceBatch& SetFloat(std::string_view key, float value);
  PreferenceBatch& SetString(std::string_view key, std::string_view value);
  PreferenceBatch& DeleteKey(std::string_view key);

  bool Empty() const { return writes_.empty(); }
  size_t Size() const { return writes_.size(); }
  const std::vector<Write>& Writes() const { return writes_; }

 private:
  std::vector<Write> writes_;
};

// How the store found its file when it opened, for the game to tell the player once.
struct StoreCondition {
  enum class State {
    Healthy,    // values are read and written as usual
    Recovered,  // the file was damaged or empty: it was kept aside as `keptAside`, and the
                // `valuesKept` values that could still be read went into a fresh file
    ReadOnly,   // the file or its folder cannot be written: every value reads, writes are refused
    MemoryOnly  // no file could be used (in use by another copy of the game, cannot be
                // created): the values of this session are kept in memory only
  };
  State state = State::Healthy;
  std::filesystem::path keptAside;
  size_t valuesKept = 0;
};

class PreferencesStore {
 public:
  virtual ~PreferencesStore() = default;

  virtual int GetInt(std::string_view key, int defaultValue) = 0;
  virtual float GetFloat(std::string_view key, float defaultValue) = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue) = 0;
  virtual bool SetInt(std::string_view key, int value) = 0;
  virtual bool SetFloat(std::string_view key, float value) = 0;
  virtual bool SetString(std::string_view key, std::string_view value) = 0;
  virtual bool HasKey(std::string_view key) = 0;
  virtual bool DeleteKey(std::string_view key) = 0;
  virtual bool DeleteAll() = 0;
  // Every write of the batch or none of them; durable when it returns true, like a Set. An
  // empty batch commits nothing and succeeds.
  virtual bool Commit(const PreferenceBatch& batch) = 0;
  virtual StoreCondition Condition() const { return {}; }
};

// What a value kept in another type reads as in type T (int, float or std::string), or nullopt
// when it cannot be read as T.
template <typename T>
std::optional<T> ConvertStoredValue(const PreferenceBatch::Value& stored);
// Log lines (once a key) for a value kept in another type: read and stored back, or unreadable.
void LogRepairedValue(std::string_view key, const PreferenceBatch::Value& stored);
void LogUnreadableValue(std::string_view key, const PreferenceBatch::Value& stored);

// A typed read, shared by the stores: a value of T as it is; one of another type that reads as
// T is handed to `repair` (which stores it back in its type) and given; one that cannot be read
// as T is logged and gives `defaultValue`, and the stored value is left alone.
template <typename T, typename Repair>
T ReadStoredAs(std::string_view key, const PreferenceBatch::Value& stored, T defaultValue,
               Repair&& repair) {
  if (const T* same = std::get_if<T>(&stored)) return *same;
  std::optional<T> read = ConvertStoredValue<T>(stored);
  if (!read) {
    LogUnreadableValue(key, stored);
    return defaultValue;
  }
  LogRepairedValue(key, stored);
  repair(*read);
  return std::move(*read);
}

// For tests and as the fallback before a real store is set.
class MemoryPreferences final : public PreferencesStore {
 public:
  int GetInt(std::string_view key, int defaultValue) override;
  float GetFloat(std::string_view key, float defaultValue) override;
  std::string GetString(std::string_view key, std::string_view defaultValue) override;
  bool SetInt(std::string_view key, int value) override;
  bool SetFloat(std::string_view key, float value) override;
  bool SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) override;
  bool DeleteKey(std::string_view key) override;
  bool DeleteAll() override;
  bool Commit(const PreferenceBatch& batch) override;

 private:
  template <typename T>
  T Get(std::string_view key, T defaultValue);

  std::mutex mutex_;
  std::map<std::string, PreferenceBatch::Value, std::less<>> values_;
};

// One SQLite file in WAL mode, one table key -> (type, value), statements prepared once.
//
// Durability: each Set is its own transaction. With `Durability::ProcessCrash` (the default,
// synchronous=NORMAL) the commit is in the operating system's hands when Set returns: it
// survives the game being killed or crashing; a power cut can lose the last writes but never
// tears one, since a WAL commit is all-or-nothing. `Durability::PowerLoss` (synchronous=FULL)
// also flushes to the disk on every write, which costs milliseconds on phones.
//
// The file is created owner-only (0600; its folder 0700), as it holds the player's ids.
//
// A damaged, empty or unreadable file never stops the game: it is moved aside as
// "<file>.damaged-<yyyyMMdd-HHmmss>" (kept, together with its -wal file), every value that can
// still be read is copied into a fresh file, and a line says so in the log. If no file can be
// opened at all, the values of this session are kept in memory and the log says that too.
//
// The file is held exclusively while the store is open: a second copy of the game started on
// the same data folder finds it busy, leaves it untouched and keeps its values in memory.
//
// A file that cannot be written (it or its folder is read-only) is opened read-only: every
// value reads, every write is refused (false, logged once), and the file is left as it is.
class SqlitePreferences final : public PreferencesStore {
 public:
  enum class Durability { ProcessCrash, PowerLoss };

  explicit SqlitePreferences(std::filesystem::path file,
                             Durability durability = Durability::ProcessCrash);
  ~SqlitePreferences() override;
  SqlitePreferences(const SqlitePreferences&) = delete;
  SqlitePreferences& operator=(const SqlitePreferences&) = delete;

  // "preferences.db" in the persistent data folder.
  static std::filesystem::path DefaultPath();

  int GetInt(std::string_view key, int defaultValue) override;
  float GetFloat(std::string_view key, float defaultValue) override;
  std::string GetString(std::string_view key, std::string_view defaultValue) override;
  bool SetInt(std::string_view key, int value) override;
  bool SetFloat(std::string_view key, float value) override;
  bool SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) override;
  bool DeleteKey(std::string_view key) override;
  bool DeleteAll() override;
  bool Commit(const PreferenceBatch& batch) override;
  StoreCondition Condition() const override;

  // False when writes do not reach a file (values only in memory, or a read-only file).
  bool IsPersistent() const { return persistent_; }
  const std::filesystem::path& File() const { return file_; }

  // Lends the open connection to another table of the engine's own kept in the same file (the
  // report queue), under the store's lock. `body` gets nullptr when no file is in use (memory
  // only or read-only); its result is passed back.
  template <typename Body>
  auto WithConnection(Body&& body) {
    std::lock_guard lock(mutex_);
    return body(persistent_ && !readOnly_ ? db_ : nullptr);
  }

 private:
  struct Statements;
  struct StoredValue;

  bool Open();
  bool OpenAt(const std::string& name, int* failure, std::string* why, bool readOnly = false);
  // Makes an empty store under a temporary name and moves it into place, so that a kill
  // half-way never leaves a half-made file; the new file is owner-only.
  bool CreateFresh(std::string* why);
  bool OpenReadOnly(const std::string& why);
  void Close();
  void OpenInMemory();
  bool RefuseWrite(std::string_view key);
  bool MoveAsideAndSalvage(const std::string& why);
  // Copies every value that can still be read from a damaged file; the number copied.
  size_t Salvage(const std::filesystem::path& damaged);
  void CopyReadable(const std::filesystem::path& damaged,
                    std::set<std::string, std::less<>>& copied);
  // Runs `body` (which returns an SQLite result code); recovers once from a damaged file.
  template <typename Body>
  int Run(const char* what, std::string_view key, Body&& body);
  std::optional<PreferenceBatch::Value> Read(std::string_view key);
  template <typename T>
  T Get(std::string_view key, T defaultValue);
  bool Write(std::string_view key, const StoredValue& value);
  // One statement each, inside whatever transaction is open; an SQLite result code.
  int Put(std::string_view key, const StoredValue& value);
  int Remove(std::string_view key);
  int Apply(const PreferenceBatch::Write& write);

  std::filesystem::path file_;
  Durability durability_;
  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> statements_;
  bool persistent_ = false;
  bool readOnly_ = false;
  bool refusalLogged_ = false;
  StoreCondition condition_;
};

// What game code calls: Preferences::GetInt("num_coins", 0), Preferences::SetInt(...).
class Preferences {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0) {
    return Store().GetInt(key, defaultValue);
  }
  static float GetFloat(std::string_view key, float defaultValue = 0.0f) {
    return Store().GetFloat(key, defaultValue);
  }
  static std::string GetString(std::string_view key, std::string_view defaultValue = {}) {
    return Store().GetString(key, defaultValue);
  }
  static bool SetInt(std::string_view key, int value) { return Counted(Store().SetInt(key, value)); }
  static bool SetFloat(std::string_view key, float value) { return Counted(Store().SetFloat(key, value)); }
  static bool SetString(std::string_view key, std::string_view value) {
    return Counted(Store().SetString(key, value));
  }
  static bool HasKey(std::string_view key) { return Store().HasKey(key); }
  static bool DeleteKey(std::string_view key) { return Counted(Store().DeleteKey(key)); }
  static bool DeleteAll() { return Counted(Store().DeleteAll()); }
  static bool Commit(const PreferenceBatch& batch) { return Counted(Store().Commit(batch)); }

  // Not owned. nullptr goes back to a process-wide MemoryPreferences (logged once when used, as
  // nothing written there survives the session).
  static void SetStore(PreferencesStore* store);
  static PreferencesStore& Store();

  // The writes through this facade the store refused since it was set: the disk or the
  // browser's storage is full, or the storage was taken away during the session. What those
  // writes held is not kept (the values stored before stay as they were); a later write that
  // goes through is kept as usual.
  static long long RefusedWrites();

 private:
  static bool Counted(bool written);
};

}  // namespace bg
