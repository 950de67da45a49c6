#include "platform/storage/preferences.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <type_traits>

#include "platform/core/log.h"
#include "platform/storage/data_folder.h"
#include "platform/storage/text_file.h"

namespace bg {

// ---------------------------------------------------------------------------------------------
// PreferenceBatch

PreferenceBatch& PreferenceBatch::SetInt(std::string_view key, int value) {
  writes_.push_back({std::string(key), value});
  return *this;
}

PreferenceBatch& PreferenceBatch::SetFloat(std::string_view key, float value) {
  writes_.push_back({std::string(key), value});
  return *this;
}

PreferenceBatch& PreferenceBatch::SetString(std::string_view key, std::string_view value) {
  writes_.push_back({std::string(key), std::string(value)});
  return *this;
}

PreferenceBatch& PreferenceBatch::DeleteKey(std::string_view key) {
  writes_.push_back({std::string(key), std::monostate{}});
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Values kept in another type

namespace {

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::optional<int> ParseInt(std::string_view text) {
  text = Trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> ParseFloat(std::string_view text) {
  const std::string copy(Trimmed(text));
  if (copy.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || errno == ERANGE) return std::nullopt;
  return value;
}

std::string FloatText(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
  return buffer;
}

std::string Describe(const PreferenceBatch::Value& stored) {
  // Never the text itself: a value read with the wrong type may be an id or a key.
  if (const auto* text = std::get_if<std::string>(&stored)) {
    return "a text of " + std::to_string(text->size()) + " bytes";
  }
  if (std::holds_alternative<int>(stored)) return "a whole number";
  if (std::holds_alternative<float>(stored)) return "a number with a fraction";
  return "no readable value";
}

// Each key is logged once a session, so that a value read every frame does not flood the log.
bool FirstTimeFor(std::string_view key) {
  static std::mutex mutex;
  static std::set<std::string, std::less<>> logged;
  std::lock_guard lock(mutex);
  return logged.emplace(key).second;
}

}  // namespace

template <>
std::optional<int> ConvertStoredValue<int>(const PreferenceBatch::Value& stored) {
  if (const auto* text = std::get_if<std::string>(&stored)) return ParseInt(*text);
  if (const float* f = std::get_if<float>(&stored)) {
    if (!std::isfinite(*f) || std::trunc(*f) != *f || std::fabs(*f) > 2147483520.0f) {
      return std::nullopt;
    }
    return static_cast<int>(*f);
  }
  return std::nullopt;
}

template <>
std::optional<float> ConvertStoredValue<float>(const PreferenceBatch::Value& stored) {
  if (const auto* text = std::get_if<std::string>(&stored)) {
    return ParseFloat(*text);
  }
  if (const int* i = std::get_if<int>(&stored)) {
    // Only when the number survives the trip: a float cannot hold every int.
    const auto f = static_cast<float>(*i);
    if (std::fabs(f) < 2147483648.0f && static_cast<int>(f) == *i) return f;
  }
  return std::nullopt;
}

template <>
std::optional<std::string> ConvertStoredValue<std::string>(const PreferenceBatch::Value& stored) {
  if (const int* i = std::get_if<int>(&stored)) return std::to_string(*i);
  if (const float* f = std::get_if<float>(&stored)) return FloatText(*f);
  return std::nullopt;
}

void LogRepairedValue(std::string_view key, const PreferenceBatch::Value& stored) {
  if (!FirstTimeFor(key)) return;
  Log::Warning("preferences: '" + std::string(key) + "' held " + Describe(stored) +
               " where another type is kept; read what it says and stored it back in that type");
}

void LogUnreadableValue(std::string_view key, const PreferenceBatch::Value& stored) {
  if (!FirstTimeFor(key)) return;
  Log::Error("preferences: '" + std::string(key) + "' holds " + Describe(stored) +
             " that cannot be read as the type asked for; the default is used and the stored "
             "value is left as it is");
}

// ---------------------------------------------------------------------------------------------
// MemoryPreferences

template <typename T>
T MemoryPreferences::Get(std::string_view key, T defaultValue) {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  return ReadStoredAs(key, it->second, std::move(defaultValue),
                      [&](const T& value) { it->second = value; });
}

int MemoryPreferences::GetInt(std::string_view key, int defaultValue) {
  return Get(key, defaultValue);
}

float MemoryPreferences::GetFloat(std::string_view key, float defaultValue) {
  return Get(key, defaultValue);
}

std::string MemoryPreferences::GetString(std::string_view key, std::string_view defaultValue) {
  return Get(key, std::string(defaultValue));
}

bool MemoryPreferences::SetInt(std::string_view key, int value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), value);
  return true;
}

bool MemoryPreferences::SetFloat(std::string_view key, float value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), value);
  return true;
}

bool MemoryPreferences::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), std::string(value));
  return true;
}

bool MemoryPreferences::HasKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

bool MemoryPreferences::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
  return true;
}

bool MemoryPreferences::DeleteAll() {
  std::lock_guard lock(mutex_);
  values_.clear();
  return true;
}

bool MemoryPreferences::Commit(const PreferenceBatch& batch) {
  std::lock_guard lock(mutex_);
  for (const PreferenceBatch::Write& write : batch.Writes()) {
    std::visit(
        [&](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            if (const auto it = values_.find(write.key); it != values_.end()) values_.erase(it);
          } else {
            values_.insert_or_assign(write.key, value);
          }
        },
        write.value);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// SqlitePreferences

namespace {

// The type column; stored in the file, so the numbers never change.
enum class ValueType : int { Int = 1, Float = 2, String = 3 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS preferences("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";

bool IsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool IsBusy(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Resets a statement after use so that it holds no lock and no stale binding.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  // A default string_view has no data pointer, which SQLite would store as NULL.
  return sqlite3_bind_text64(statement, index, text.data() ? text.data() : "", text.size(),
                             SQLITE_TRANSIENT, SQLITE_UTF8);
}

bool Exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Renames `from` to `to` when `from` exists. False only for a failed rename.
bool RenameIfPresent(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!Exists(from)) return true;
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  Log::Error("preferences: cannot move " + from.string() + " aside: " + std::strerror(errno));
  return false;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path result = path;
  result += std::string(suffix);
  return result;
}

// Runs a statement that answers one value and gives it as text.
int QueryText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      *out = text ? text : "";
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      out->clear();
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(statement);
  return rc;
}

// -1 when the file cannot be looked at.
long long FileSize(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// The store holds the player's ids: a file that others can read (made by an older version of
// the game) is made owner-only.
void MakeOwnerOnly(const std::filesystem::path& file) {
  for (const char* suffix : {"", "-wal"}) {
    const std::filesystem::path path = WithSuffix(file, suffix);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
      ::chmod(path.c_str(), info.st_mode & 0700);
    }
  }
}

// An SQLite URI that reads the file as it is on disk, making no -wal or -shm file beside it.
std::string ImmutableUri(const std::filesystem::path& file) {
  std::string uri = "file:";
  for (const unsigned char c : file.string()) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri + "?immutable=1";
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql, int* rc) {
  sqlite3_stmt* statement = nullptr;
  *rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  return statement;
}

}  // namespace

struct SqlitePreferences::Statements {
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* has = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* removeAll = nullptr;

  ~Statements() {
    for (sqlite3_stmt* s : {get, set, has, remove, removeAll}) sqlite3_finalize(s);
  }
};

// A value as it is written.
struct SqlitePreferences::StoredValue {
  ValueType type = ValueType::Int;
  int intValue = 0;
  double floatValue = 0;
  std::string_view text;
};

SqlitePreferences::SqlitePreferences(std::filesystem::path file, Durability durability)
    : file_(std::move(file)), durability_(durability) {
  if (!Open()) OpenInMemory();
}

SqlitePreferences::~SqlitePreferences() { Close(); }

std::filesystem::path SqlitePreferences::DefaultPath() {
  return PersistentDataPath() / "preferences.db";
}

bool SqlitePreferences::OpenAt(const std::string& name, int* failure, std::string* why,
                               bool readOnly) {
  *failure = SQLITE_OK;
  const auto fail = [&](int rc, std::string text) {
    *failure = rc;
    *why = std::move(text);
    Close();
    return false;
  };
  const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                             : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return fail(rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
  sqlite3_extended_result_codes(db_, 1);
  // Another copy of the game holding the file should not make this one wait long.
  sqlite3_busy_timeout(db_, 100);
  // The game holds its file for as long as it runs. The WAL index then lives in memory instead
  // of a shared -shm file, which makes a read about five times and a write about a third faster,
  // and a second copy of the game cannot interleave its writes with ours (it gets a busy file
  // and keeps its values in memory, see Open).
  // A read-only connection cannot take the exclusive lock of a WAL store.
  if (name != ":memory:" && !readOnly)
    sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
  if (!readOnly && sqlite3_db_readonly(db_, "main") == 1) {
    return fail(SQLITE_READONLY, "the file is read-only");
  }

  // Checks first, before anything is written, so that a file moved aside stays as it was found.
  // A file that is not a database fails at the first read; a structural check of every page
  // catches damage before any game code reads a value from a broken table.
  std::string verdict;
  rc = QueryText(db_, "PRAGMA quick_check", &verdict);
  if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db_));
  if (verdict != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + verdict);
  std::string others;
  // Besides the values, the file may hold the engine's report queue (report_queue.h).
  rc = QueryText(db_,
                 "SELECT count(*) FROM sqlite_schema WHERE name NOT IN ('preferences', "
                 "'report_queue', 'report_queue_state', 'sqlite_autoindex_report_queue_state_1')",
                 &others);
  if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db_));
  if (others != "0") return fail(SQLITE_CORRUPT, "the file holds other tables");
  sqlite3_stmt* shape = nullptr;
  rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM preferences", -1, &shape, nullptr);
  sqlite3_finalize(shape);
  const bool tableMissing = rc != SQLITE_OK && std::strstr(sqlite3_errmsg(db_), "no such table");
  if (rc != SQLITE_OK && !tableMissing) {
    return fail(SQLITE_CORRUPT, std::string("the table has another shape: ") + sqlite3_errmsg(db_));
  }
  if (readOnly && tableMissing) return fail(SQLITE_NOTFOUND, "the file holds no values");

  // A read-only file is read as it is: no journal mode, no table made.
  if (!readOnly) {
    std::string mode;
    rc = QueryText(db_, "PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db_));
    if (name != ":memory:" && mode != "wal") {
      Log::Warning("preferences: " + name + " runs without WAL (journal mode " + mode + ")");
    }
    const char* sync = durability_ == Durability::PowerLoss ? "PRAGMA synchronous=FULL"
                                                            : "PRAGMA synchronous=NORMAL";
    rc = sqlite3_exec(db_, sync, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_exec(db_, "PRAGMA journal_size_limit=1048576", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db_));
  }

  auto statements = std::make_unique<Statements>();
  const std::pair<sqlite3_stmt**, const char*> sqls[] = {
      {&statements->get, "SELECT type, value FROM preferences WHERE key = ?1"},
      {&statements->set, "INSERT OR REPLACE INTO preferences(key, type, value) VALUES(?1, ?2, ?3)"},
      {&statements->has, "SELECT 1 FROM preferences WHERE key = ?1"},
      {&statements->remove, "DELETE FROM preferences WHERE key = ?1"},
      {&statements->removeAll, "DELETE FROM preferences"},
  };
  for (const auto& [slot, sql] : sqls) {
    *slot = Prepare(db_, sql, &rc);
    if (rc != SQLITE_OK) {
      std::string text = sqlite3_errmsg(db_);
      statements.reset();
      return fail(rc == SQLITE_ERROR ? SQLITE_CORRUPT : rc, text);
    }
  }
  statements_ = std::move(statements);
  return true;
}

void SqlitePreferences::Close() {
  statements_.reset();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool SqlitePreferences::Open() {
  persistent_ = false;
  readOnly_ = false;
  condition_ = {};
  const std::filesystem::path folder =
      file_.parent_path().empty() ? std::filesystem::path(".") : file_.parent_path();
  CreateFolders(folder);
  // A file that is there but cannot be written (it or its folder is read-only) is read as it is.
  if (Exists(file_)) {
    const bool fileWritable = ::access(file_.c_str(), W_OK) == 0;
    const bool folderWritable = ::access(folder.c_str(), W_OK) == 0;
    if (!fileWritable || !folderWritable) {
      return OpenReadOnly(fileWritable ? "its folder is read-only" : "the file is read-only");
    }
  }
  int failure = SQLITE_OK;
  std::string why;
  if (!Exists(file_) && !CreateFresh(&why)) {
    Log::Error("preferences: cannot create " + file_.string() + " (" + why +
               "); this session's values stay in memory");
    condition_.state = StoreCondition::State::MemoryOnly;
    return false;
  }
  // The store is always made whole under another name, so an empty file is one that lost its
  // contents.
  if (FileSize(file_) == 0) return MoveAsideAndSalvage("the file is empty");
  MakeOwnerOnly(file_);
  if (OpenAt(file_.string(), &failure, &why)) {
    persistent_ = true;
    return true;
  }
  if (IsBusy(failure)) {
    Log::Error("preferences: " + file_.string() +
               " is in use by another copy of the game; this session's values stay in memory");
    condition_.state = StoreCondition::State::MemoryOnly;
    return false;
  }
  if ((failure & 0xff) == SQLITE_READONLY) return OpenReadOnly(why);
  return MoveAsideAndSalvage(why);
}

bool SqlitePreferences::CreateFresh(std::string* why) {
  const std::filesystem::path made = WithSuffix(file_, ".new");
  // What a creation cut short left behind.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::remove(WithSuffix(made, suffix).c_str());
  }
  const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  ::close(fd);
  int failure = SQLITE_OK;
  bool ok = OpenAt(made.string(), &failure, why);
  Close();
  if (ok && std::rename(made.c_str(), file_.c_str()) != 0) {
    *why = std::strerror(errno);
    ok = false;
  }
  if (!ok) std::remove(made.c_str());
  return ok;
}

bool SqlitePreferences::OpenReadOnly(const std::string& why) {
  Close();
  persistent_ = false;
  readOnly_ = true;
  condition_ = {};
  condition_.state = StoreCondition::State::ReadOnly;
  int failure = SQLITE_OK;
  std::string readWhy;
  // In a read-only folder SQLite cannot make the -wal and -shm files it reads a store with;
  // the file is then read as it is on disk.
  if (OpenAt(file_.string(), &failure, &readWhy, true) ||
      OpenAt(ImmutableUri(file_), &failure, &readWhy, true)) {
    std::string note;
    if (FileSize(WithSuffix(file_, "-wal")) > 0 && !Exists(WithSuffix(file_, "-shm"))) {
      note = " (the last changes, in its -wal file, may not be seen)";
    }
    Log::Warning("preferences: " + file_.string() + " cannot be written (" + why +
                 "); its values are read" + note + " and changes are not saved");
    return true;
  }
  // Not a store that can be read as it is (empty, damaged): what can be read goes into memory.
  OpenInMemory();
  size_t kept = 0;
  if (statements_ && failure != SQLITE_NOTFOUND) kept = Salvage(file_);
  Log::Error("preferences: " + file_.string() + " cannot be written (" + why +
             ") and cannot be read as it is (" + readWhy + "); the " + std::to_string(kept) +
             " values that could be read are used and changes are not saved");
  return statements_ != nullptr;
}

void SqlitePreferences::OpenInMemory() {
  int failure = SQLITE_OK;
  std::string why;
  persistent_ = false;
  if (!OpenAt(":memory:", &failure, &why)) {
    Log::Error("preferences: cannot open even an in-memory store: " + why);
  }
}

bool SqlitePreferences::MoveAsideAndSalvage(const std::string& why) {
  Close();
  persistent_ = false;
  condition_ = {};
  condition_.state = StoreCondition::State::MemoryOnly;
  const std::optional<std::filesystem::path> kept = MoveAsideAsDamaged(file_);
  if (!kept) {
    Log::Error("preferences: " + file_.string() + " is damaged or unreadable (" + why +
               "); this session's values stay in memory");
    return false;
  }
  const std::filesystem::path& aside = *kept;
  // The -wal file belongs to the damaged file: a fresh file must not replay it, and a salvage
  // of the kept copy needs it next to that copy.
  for (const char* companion : {"-wal", "-shm"}) {
    const std::filesystem::path from = WithSuffix(file_, companion);
    if (!RenameIfPresent(from, WithSuffix(aside, companion))) std::remove(from.c_str());
  }

  int failure = SQLITE_OK;
  std::string freshWhy;
  if (!CreateFresh(&freshWhy) || !OpenAt(file_.string(), &failure, &freshWhy)) {
    Log::Error("preferences: " + file_.string() + " was damaged (" + why + ") and kept as " +
               aside.string() + "; a fresh file cannot be made either (" + freshWhy +
               "), this session's values stay in memory");
    return false;
  }
  persistent_ = true;
  const size_t recovered = Salvage(aside);
  condition_.state = StoreCondition::State::Recovered;
  condition_.keptAside = aside;
  condition_.valuesKept = recovered;
  Log::Error("preferences: " + file_.string() + " is damaged or unreadable (" + why +
             "); kept it as " + aside.string() + " and started a fresh store with the " +
             std::to_string(recovered) + " values that could still be read");
  return true;
}

void SqlitePreferences::CopyReadable(const std::filesystem::path& damaged,
                                     std::set<std::string, std::less<>>& copied) {
  // Reading may create -wal and -shm files beside the kept copy; they are removed afterwards so
  // that the copy stays as it was found.
  const std::filesystem::path wal = WithSuffix(damaged, "-wal");
  const bool hadWal = Exists(wal);
  const auto tidy = [&] {
    if (!hadWal) std::remove(wal.c_str());
    std::remove(WithSuffix(damaged, "-shm").c_str());
  };
  sqlite3* old = nullptr;
  if (sqlite3_open_v2(damaged.c_str(), &old, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(old);
    tidy();
    return;
  }
  // A file cut short is refused as a whole otherwise; this lets it be read up to where it ends.
  sqlite3_exec(old, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
  sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  // A damaged page stops a scan; reading from both ends saves the rows on either side of it.
  for (const char* sql : {"SELECT key, type, value FROM preferences ORDER BY key",
                          "SELECT key, type, value FROM preferences ORDER BY key DESC"}) {
    sqlite3_stmt* scan = nullptr;
    if (sqlite3_prepare_v2(old, sql, -1, &scan, nullptr) != SQLITE_OK) {
      sqlite3_finalize(scan);
      break;
    }
    while (sqlite3_step(scan) == SQLITE_ROW) {
      const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(scan, 0));
      if (!keyText) continue;
      std::string key(keyText, static_cast<size_t>(sqlite3_column_bytes(scan, 0)));
      const int type = sqlite3_column_int(scan, 1);
      if (copied.count(key) || type < 1 || type > 3) continue;
      sqlite3_stmt* set = statements_->set;
      StatementUse use(set);
      BindText(set, 1, key);
      sqlite3_bind_int(set, 2, type);
      sqlite3_bind_value(set, 3, sqlite3_column_value(scan, 2));
      if (sqlite3_step(set) == SQLITE_DONE) copied.insert(std::move(key));
    }
    sqlite3_finalize(scan);
  }
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close_v2(old);
  tidy();
}

namespace {

// A copy of a damaged store, in a private temporary folder, whose start is made anew as this
// game's store has it, so that the pages behind it can be read: either SQLite's 100-byte file
// header alone (4096-byte pages, which the store never changes; UTF-8; the size taken from the
// file), or the whole first page, which holds the table's description, taken from a fresh
// store (the table is the first thing made in the file, so its pages start on the second).
// The -wal file comes along, so the latest values are read too. Removed when done.
class CopyWithNewStart {
 public:
  enum class Part { Header, FirstPage };

  CopyWithNewStart(const std::filesystem::path& damaged, Part part) {
    constexpr size_t kPage = 4096;
    // The game's store is a few hundred KiB; a copy of a file far larger is not made.
    constexpr long long kMaxCopyBytes = 64LL << 20;
    if (FileSize(damaged) > kMaxCopyBytes) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "bg-salvage-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    folder_ = pattern;
    const std::filesystem::path copy = folder_ / "store.db";
    std::error_code error;
    std::filesystem::copy_file(damaged, copy, error);
    if (error || FileSize(copy) < static_cast<long long>(2 * kPage)) return;
    const bool hasWal = Exists(WithSuffix(damaged, "-wal"));
    if (hasWal) std::filesystem::copy_file(WithSuffix(damaged, "-wal"), WithSuffix(copy, "-wal"), error);
    if (error) return;
    std::string start(part == Part::FirstPage ? kPage : 100, '\0');
    if (part == Part::FirstPage && !FreshFirstPage(start)) return;
    unsigned char* header = reinterpret_cast<unsigned char*>(start.data());
    std::memcpy(header, "SQLite format 3", 16);
    header[16] = 0x10;                         // page size 4096
    header[17] = 0;
    header[18] = header[19] = hasWal ? 2 : 1;  // WAL or rollback journal
    header[20] = 0;
    header[21] = 64;                           // payload fractions, fixed by the format
    header[22] = 32;
    header[23] = 32;
    // Change counter 1 and "valid for" 0: the size in the header is not believed, the file's is.
    std::memset(header + 24, 0, 12);
    header[27] = 1;
    std::memset(header + 92, 0, 4);
    header[43] = 1;  // schema cookie
    header[47] = 4;  // schema format
    header[59] = 1;  // UTF-8
    const uint32_t version = SQLITE_VERSION_NUMBER;
    for (int i = 0; i < 4; ++i) header[96 + i] = static_cast<unsigned char>(version >> (24 - 8 * i));
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    file.write(start.data(), static_cast<std::streamsize>(start.size()));
    if (file.good()) file_ = copy;
  }
  ~CopyWithNewStart() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  CopyWithNewStart(const CopyWithNewStart&) = delete;
  CopyWithNewStart& operator=(const CopyWithNewStart&) = delete;

  // Empty when no copy could be made.
  const std::filesystem::path& File() const { return file_; }

 private:
  // The first page of a fresh store: the header and the table's description.
  bool FreshFirstPage(std::string& page) const {
    const std::filesystem::path fresh = folder_ / "fresh.db";
    sqlite3* db = nullptr;
    bool made = sqlite3_open_v2(fresh.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                nullptr) == SQLITE_OK &&
                sqlite3_exec(db, "PRAGMA page_size=4096", nullptr, nullptr, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    std::ifstream in(fresh, std::ios::binary);
    made = made && in.read(page.data(), static_cast<std::streamsize>(page.size())).good();
    return made;
  }

  std::filesystem::path folder_;
  std::filesystem::path file_;
};

}  // namespace

size_t SqlitePreferences::Salvage(const std::filesystem::path& damaged) {
  std::set<std::string, std::less<>> copied;
  CopyReadable(damaged, copied);
  // Nothing reads when the start of the file is damaged, however whole the pages behind it are.
  for (const auto part : {CopyWithNewStart::Part::Header, CopyWithNewStart::Part::FirstPage}) {
    if (!copied.empty()) break;
    const CopyWithNewStart copy(damaged, part);
    if (!copy.File().empty()) CopyReadable(copy.File(), copied);
  }
  return copied.size();
}

template <typename Body>
int SqlitePreferences::Run(const char* what, std::string_view key, Body&& body) {
  if (!statements_) return SQLITE_MISUSE;
  int rc = body();
  if (IsDamage(rc) && persistent_ && !readOnly_) {
    const std::string why = sqlite3_errmsg(db_);
    if (!MoveAsideAndSalvage(why)) OpenInMemory();
    if (!statements_) return rc;
    rc = body();
  }
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    // After a rollback the connection's own message no longer says what went wrong.
    const bool stale = !db_ || sqlite3_errcode(db_) == SQLITE_OK;
    Log::Error(std::string("preferences: ") + what + " '" + std::string(key) +
               "' failed: " + (stale ? sqlite3_errstr(rc) : sqlite3_errmsg(db_)));
  }
  return rc;
}

std::optional<PreferenceBatch::Value> SqlitePreferences::Read(std::string_view key) {
  std::optional<PreferenceBatch::Value> value;
  Run("reading", key, [&] {
    value.reset();
    sqlite3_stmt* get = statements_->get;
    StatementUse use(get);
    BindText(get, 1, key);
    const int rc = sqlite3_step(get);
    if (rc != SQLITE_ROW) return rc;
    // The type column says what was written; what the value column holds decides what it
    // reads as, so that a value changed by hand or by damage is never read as a made-up 0.
    const auto type = static_cast<ValueType>(sqlite3_column_int(get, 0));
    switch (sqlite3_column_type(get, 1)) {
      case SQLITE_INTEGER: {
        const sqlite3_int64 n = sqlite3_column_int64(get, 1);
        const bool fitsInt =
            n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
        if (type == ValueType::Float) {
          value = static_cast<float>(n);
        } else if (type == ValueType::Int && fitsInt) {
          value = static_cast<int>(n);
        } else {
          value = std::to_string(n);
        }
        break;
      }
      case SQLITE_FLOAT:
        value = static_cast<float>(sqlite3_column_double(get, 1));
        break;
      case SQLITE_NULL:
        // NaN is stored as NULL.
        if (type == ValueType::Float) value = std::numeric_limits<float>::quiet_NaN();
        else if (type == ValueType::String) value = std::string();
        else value = std::monostate{};
        break;
      default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get, 1));
        value = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(get, 1)));
        break;
      }
    }
    return rc;
  });
  return value;
}

template <typename T>
T SqlitePreferences::Get(std::string_view key, T defaultValue) {
  std::lock_guard lock(mutex_);
  const std::optional<PreferenceBatch::Value> stored = Read(key);
  if (!stored) return defaultValue;
  return ReadStoredAs(key, *stored, std::move(defaultValue), [&](const T& value) {
    if (!readOnly_) {
      Run("writing", key, [&] { return Apply({std::string(key), PreferenceBatch::Value(value)}); });
    }
  });
}

bool SqlitePreferences::RefuseWrite(std::string_view key) {
  if (!readOnly_) return false;
  if (!refusalLogged_) {
    refusalLogged_ = true;
    Log::Error("preferences: " + file_.string() + " cannot be written; '" + std::string(key) +
               "' and every later change are not saved");
  }
  return true;
}

StoreCondition SqlitePreferences::Condition() const {
  std::lock_guard lock(mutex_);
  return condition_;
}

int SqlitePreferences::Put(std::string_view key, const StoredValue& value) {
  sqlite3_stmt* set = statements_->set;
  StatementUse use(set);
  BindText(set, 1, key);
  sqlite3_bind_int(set, 2, static_cast<int>(value.type));
  switch (value.type) {
    case ValueType::Int:
      sqlite3_bind_int(set, 3, value.intValue);
      break;
    // NaN would be stored as NULL; reading a NULL float gives NaN back.
    case ValueType::Float:
      sqlite3_bind_double(set, 3, value.floatValue);
      break;
    case ValueType::String:
      BindText(set, 3, value.text);
      break;
  }
  return sqlite3_step(set);
}

int SqlitePreferences::Remove(std::string_view key) {
  sqlite3_stmt* remove = statements_->remove;
  StatementUse use(remove);
  BindText(remove, 1, key);
  return sqlite3_step(remove);
}

bool SqlitePreferences::Write(std::string_view key, const StoredValue& value) {
  return Run("writing", key, [&] { return Put(key, value); }) == SQLITE_DONE;
}

int SqlitePreferences::Apply(const PreferenceBatch::Write& write) {
  StoredValue stored;
  if (const int* i = std::get_if<int>(&write.value)) {
    stored.type = ValueType::Int;
    stored.intValue = *i;
  } else if (const float* f = std::get_if<float>(&write.value)) {
    stored.type = ValueType::Float;
    stored.floatValue = *f;
  } else if (const std::string* text = std::get_if<std::string>(&write.value)) {
    stored.type = ValueType::String;
    stored.text = *text;
  } else {
    return Remove(write.key);
  }
  return Put(write.key, stored);
}

bool SqlitePreferences::Commit(const PreferenceBatch& batch) {
  if (batch.Empty()) return true;
  std::lock_guard lock(mutex_);
  if (RefuseWrite(batch.Writes().front().key)) return false;
  const std::string what = "writing a batch of " + std::to_string(batch.Size()) + " from";
  return Run(what.c_str(), batch.Writes().front().key, [&] {
           int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
           for (const PreferenceBatch::Write& write : batch.Writes()) {
             if (rc != SQLITE_OK) break;
             rc = Apply(write);
             if (rc == SQLITE_DONE) rc = SQLITE_OK;
           }
           if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
           // A failed write may already have ended the transaction; otherwise undo it here so
           // that every old value stays as it was.
           if (rc != SQLITE_OK && !sqlite3_get_autocommit(db_)) {
             sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
           }
           return rc == SQLITE_OK ? SQLITE_DONE : rc;
         }) == SQLITE_DONE;
}

int SqlitePreferences::GetInt(std::string_view key, int defaultValue) {
  return Get(key, defaultValue);
}

float SqlitePreferences::GetFloat(std::string_view key, float defaultValue) {
  return Get(key, defaultValue);
}

std::string SqlitePreferences::GetString(std::string_view key, std::string_view defaultValue) {
  return Get(key, std::string(defaultValue));
}

bool SqlitePreferences::SetInt(std::string_view key, int value) {
  std::lock_guard lock(mutex_);
  if (RefuseWrite(key)) return false;
  StoredValue stored;
  stored.type = ValueType::Int;
  stored.intValue = value;
  return Write(key, stored);
}

bool SqlitePreferences::SetFloat(std::string_view key, float value) {
  std::lock_guard lock(mutex_);
  if (RefuseWrite(key)) return false;
  StoredValue stored;
  stored.type = ValueType::Float;
  stored.floatValue = value;
  return Write(key, stored);
}

bool SqlitePreferences::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  if (RefuseWrite(key)) return false;
  StoredValue stored;
  stored.type = ValueType::String;
  stored.text = value;
  return Write(key, stored);
}

bool SqlitePreferences::HasKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  bool found = false;
  Run("looking up", key, [&] {
    sqlite3_stmt* has = statements_->has;
    StatementUse use(has);
    BindText(has, 1, key);
    const int rc = sqlite3_step(has);
    found = rc == SQLITE_ROW;
    return rc;
  });
  return found;
}

bool SqlitePreferences::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (RefuseWrite(key)) return false;
  return Run("deleting", key, [&] { return Remove(key); }) == SQLITE_DONE;
}

bool SqlitePreferences::DeleteAll() {
  std::lock_guard lock(mutex_);
  if (RefuseWrite("every key")) return false;
  return Run("deleting", "every key", [&] {
           sqlite3_stmt* removeAll = statements_->removeAll;
           StatementUse use(removeAll);
           return sqlite3_step(removeAll);
         }) == SQLITE_DONE;
}

// ---------------------------------------------------------------------------------------------
// Preferences

namespace {

std::atomic<PreferencesStore*>& CurrentStore() {
  static std::atomic<PreferencesStore*> store{nullptr};
  return store;
}

std::atomic<long long>& RefusedCount() {
  static std::atomic<long long> refused{0};
  return refused;
}

}  // namespace

void Preferences::SetStore(PreferencesStore* store) {
  CurrentStore().store(store, std::memory_order_release);
  RefusedCount().store(0, std::memory_order_relaxed);
}

long long Preferences::RefusedWrites() { return RefusedCount().load(std::memory_order_relaxed); }

bool Preferences::Counted(bool written) {
  if (!written) RefusedCount().fetch_add(1, std::memory_order_relaxed);
  return written;
}

PreferencesStore& Preferences::Store() {
  if (PreferencesStore* store = CurrentStore().load(std::memory_order_acquire)) return *store;
  static MemoryPreferences fallback;
  static std::once_flag warned;
  std::call_once(warned, [] {
    Log::Warning("preferences: no store set; values are kept in memory for this session only");
  });
  return fallback;
}

}  // namespace bg
