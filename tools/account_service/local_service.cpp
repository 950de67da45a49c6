/*
 * Runs a loopback HTTP service that plays a game backend with accounts and per-player data, a
 * social login with a device-code flow, and the analytics, crash and installation endpoints. A
 * connection gate holds the public port and passes requests to an httplib server on an inner port.
 * Protocol routes pass through one wrapper that counts the request, applies a queued fault and
 * then runs the handler under the database mutex. A login turns a social token into an account and
 * a session ticket, which the data calls then require. Start opens the routes and ports before it
 * launches the listening thread; Stop undoes this and may be repeated.
 */
#include "local_service.h"
#include "analytics_routes.h"
#include "crash_routes.h"
#include "installation_routes.h"
#include "connection_gate.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <thread>
#include <variant>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace bg::local_service {

namespace {

using json = nlohmann::json;
using Row = std::vector<std::string>;
using Bind = std::variant<std::string, int64_t, double>;

// Wall-clock time, because the values are stored in the database and compared again later,
// possibly by another run of the service.
double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Formats UTC, as the trailing Z promises, and drops fractions of a second. The offset moves the
// result, so 86400 gives the same time tomorrow. The text has 20 characters and fits the buffer.
std::string IsoNow(double offsetSeconds = 0) {
  std::time_t t = static_cast<std::time_t>(NowSeconds() + offsetSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Returns two upper-case digits for each byte, so RandomHex(8) is 16 characters long. The
// generator is static and shared by the server's workers, so it is used under its own lock,
// independent of the other mutexes here.
std::string RandomHex(size_t bytes) {
  static std::mutex m;
  static std::random_device rd;
  static std::mt19937_64 gen(rd());
  std::lock_guard lock(m);
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < bytes; ++i) {
    unsigned v = static_cast<unsigned>(gen() & 0xff);
    s.push_back(digits[v >> 4]);
    s.push_back(digits[v & 15]);
  }
  return s;
}

// Takes one random byte, two hex digits, for each of the 8 letters. The alphabet has 32 characters
// and 256 is a multiple of 32, so each is equally likely. The byte 2A is 42, which leaves 10 and
// picks L. The codes are upper-case, which the /device page relies on when it raises what was
// typed.
std::string RandomUserCode() {
  static const char* letters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // no 0/O, 1/I
  std::string hex = RandomHex(8), code;
  for (size_t i = 0; i < 8; ++i) code.push_back(letters[std::stoi(hex.substr(i * 2, 2), nullptr, 16) % 32]);
  return code;
}

// Both kinds of quotes are replaced too, so the result can stand inside a quoted attribute, as the
// /device form needs.
std::string HtmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// SQLite with bound parameters only.
class Db {
 public:
  // A failed open is remembered in error_ instead of thrown; Service::Start checks ok() before any
  // query. SQLite may hand back a handle even when opening fails, so the destructor closes it in
  // both cases.
  explicit Db(const std::filesystem::path& file) {
    if (sqlite3_open(file.string().c_str(), &db_) != SQLITE_OK) {
      error_ = db_ ? sqlite3_errmsg(db_) : "cannot open";
    }
  }
  ~Db() { sqlite3_close(db_); }
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Runs one statement to its end and returns its rows as text, so callers parse numbers with
  // stoll or stod. A statement that cannot be prepared is reported on stderr and gives no rows,
  // which looks to the caller like an empty result. Statements without a result, such as INSERT,
  // go through here too.
  std::vector<Row> Query(const char* sql, std::initializer_list<Bind> binds = {}) {
    std::vector<Row> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "[account_service] sql: %s\n", sqlite3_errmsg(db_));
      return rows;
    }
    // SQLite numbers its parameters from 1, not 0. The binds must come in the order of the
    // question marks.
    int i = 1;
    for (const Bind& b : binds) {
      if (auto* s = std::get_if<std::string>(&b)) {
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the bound string need
        // not outlive the call.
        sqlite3_bind_text(st, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
      } else if (auto* n = std::get_if<int64_t>(&b)) {
        sqlite3_bind_int64(st, i, *n);
      } else {
        sqlite3_bind_double(st, i, std::get<double>(b));
      }
      ++i;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      Row row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* t = sqlite3_column_text(st, c);
        // A NULL column becomes an empty string, so callers cannot tell the two apart. The user_id
        // of a pending device code and the missing value of a LEFT JOIN both arrive as "".
        row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
  }
  // Fetches the whole result and keeps the first row, so it suits lookups by a unique column.
  std::optional<Row> One(const char* sql, std::initializer_list<Bind> binds = {}) {
    auto rows = Query(sql, binds);
    if (rows.empty()) return std::nullopt;
    return rows.front();
  }

 private:
  sqlite3* db_ = nullptr;
  std::string error_;
};

// Draws a head and shoulders on a plain background whose colour comes from the seed, so the same
// user id gives the same picture at any size. Returns the PNG bytes.
std::string EncodePicture(const std::string& seed, int size) {
  // FNV-1a hash of the seed, 32 bits wide with intended wrap-around.
  uint32_t h = 2166136261u;
  for (unsigned char c : seed) h = (h ^ c) * 16777619u;
  // Each channel takes 7 bits of the hash and adds 80, so it lies between 80 and 207 and the
  // nearly white figure stands out.
  unsigned char r = 80 + (h & 0x7f), g = 80 + ((h >> 8) & 0x7f), b = 80 + ((h >> 16) & 0x7f);
  std::vector<unsigned char> px(static_cast<size_t>(size) * size * 3);
  float c = size / 2.0f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      unsigned char* p = &px[(static_cast<size_t>(y) * size + x) * 3];
      // The figure is two shapes scaled by the size. At size 100 the head is a circle of radius 20
      // around (50, 38). The body is centred at (50, 95), with radius 38 upwards and, because dx
      // is shrunk by 0.8, 47.5 sideways; the lower edge of the picture cuts it off.
      float dx = x - c, head = std::hypot(dx, y - size * 0.38f);
      float body = std::hypot(dx * 0.8f, y - size * 0.95f);
      bool figure = head < size * 0.2f || body < size * 0.38f;
      p[0] = figure ? 245 : r;
      p[1] = figure ? 240 : g;
      p[2] = figure ? 230 : b;
    }
  }
  std::string out;
  // The library hands over the encoded data through a callback without captures, so the output
  // string travels as the context pointer.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int n) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), n); },
      &out, size, size, 3, px.data(), size * 3);
  return out;
}

}  // namespace

// State behind Service. Two mutexes split it: dbMutex serialises the database and the protocol
// handlers, faultMutex guards the fault queue and the arrival counts. Handlers run with dbMutex
// held, so nothing they call may lock it again.
struct Service::Impl {
  Options options;
  // Must stay declared after options: members are initialised in declaration order, and the path
  // is read from options after the constructor's argument was moved into it.
  Db db;
  std::mutex dbMutex;
  httplib::Server server;
  AnalyticsCollectors analytics;
  CrashCollector crashes;
  Installations installations;
  std::thread thread;
  int port = 0;
  // Atomic because UpdateCount reads it without taking dbMutex.
  std::atomic<int> updates{0};

  struct PendingFault {
    Fault fault;
    double seconds;
    std::string path;  // empty: any protocol request
  };
  std::mutex faultMutex;
  std::deque<PendingFault> faults;
  std::map<std::string, int> arrived;  // protocol requests received, by path (under faultMutex)

  explicit Impl(Options o) : options(std::move(o)), db(options.database) {}

  // Uses the public port of the gate, known once Start has set it. The addresses handed to clients
  // for pictures and the device page are built from this.
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
  // An empty origin is refused before the search, so an empty entry in the list cannot match a
  // request without the header.
  bool PageOriginAllowed(const std::string& origin) const {
    return !origin.empty() &&
           std::find(options.pageOrigins.begin(), options.pageOrigins.end(), origin) != options.pageOrigins.end();
  }
  ConnectionGate gate;

  // Can run on an existing database file: tables are created when absent and their rows are kept.
  void Schema() {
    std::lock_guard lock(dbMutex);
    db.Query("PRAGMA journal_mode=WAL");
    db.Query("CREATE TABLE IF NOT EXISTS social_users(id TEXT PRIMARY KEY, name TEXT UNIQUE, email TEXT)");
    db.Query("CREATE TABLE IF NOT EXISTS social_tokens(token TEXT PRIMARY KEY, user_id TEXT, expired INTEGER DEFAULT 0)");
    db.Query("CREATE TABLE IF NOT EXISTS accounts(playfab_id TEXT PRIMARY KEY, social_id TEXT UNIQUE, entity_id TEXT, created TEXT)");
    db.Query("CREATE TABLE IF NOT EXISTS sessions(ticket TEXT PRIMARY KEY, playfab_id TEXT, expired INTEGER DEFAULT 0)");
    db.Query("CREATE TABLE IF NOT EXISTS user_data(playfab_id TEXT, key TEXT, value TEXT, updated TEXT, PRIMARY KEY(playfab_id, key))");
    bool hasPermission = false;
    // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, and the statement above does
    // not name this column, so it is added here when table_info does not list it. Index 1 of each
    // row is the column name. The default gives rows already stored a value, which SQLite demands
    // for a NOT NULL column added this way.
    for (const Row& column : db.Query("PRAGMA table_info(user_data)")) hasPermission = hasPermission || column[1] == "permission";
    if (!hasPermission) db.Query("ALTER TABLE user_data ADD COLUMN permission TEXT NOT NULL DEFAULT 'Private'");
    db.Query("CREATE TABLE IF NOT EXISTS data_versions(playfab_id TEXT PRIMARY KEY, version INTEGER)");
    db.Query("CREATE TABLE IF NOT EXISTS device_codes(code TEXT PRIMARY KEY, user_code TEXT UNIQUE, created REAL, last_poll REAL, state TEXT, user_id TEXT)");
  }

  // --- shared with the in-process test operations (callers hold dbMutex)
  std::string UserIdFor(const std::string& name) {
    // Looks the person up by name and creates them on first use, so the same name keeps its id.
    if (auto row = db.One("SELECT id FROM social_users WHERE name=?", {name})) return (*row)[0];
    // Three random bytes on top of 100000000 give nine digits, from 100000000 to 116777215. The
    // picture route accepts digits alone as an id.
    std::string id = std::to_string(100000000 + (std::stoull(RandomHex(3), nullptr, 16)));
    std::string email;
    // Letters and digits are lower-cased and other bytes become dots, so "Local Player" yields
    // "local.player" before the domain.
    for (char ch : name) email.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? static_cast<char>(std::tolower(ch)) : '.');
    db.Query("INSERT INTO social_users(id, name, email) VALUES(?, ?, ?)", {id, name, email + "@example.com"});
    return id;
  }
  std::string IssueToken(const std::string& userId) {
    std::string token = "EAAL" + RandomHex(24);
    db.Query("INSERT INTO social_tokens(token, user_id) VALUES(?, ?)", {token, userId});
    return token;
  }
  // Validity depends on the expired flag alone; no time is stored with the token.
  std::optional<std::string> UserOfToken(const std::string& token) {
    auto row = db.One("SELECT user_id FROM social_tokens WHERE token=? AND expired=0", {token});
    if (!row) return std::nullopt;
    return (*row)[0];
  }
  // Returns the account linked to a social user. Without one it returns an empty string, or makes
  // an account when create is set. The flag behind created is set to true for a new account and
  // otherwise left untouched, so the caller initialises it; null is allowed.
  std::string AccountOf(const std::string& socialId, bool create, bool* created) {
    if (auto row = db.One("SELECT playfab_id FROM accounts WHERE social_id=?", {socialId})) return (*row)[0];
    if (!create) return {};
    std::string id = RandomHex(8);
    db.Query("INSERT INTO accounts(playfab_id, social_id, entity_id, created) VALUES(?, ?, ?, ?)",
             {id, socialId, RandomHex(8), IsoNow()});
    if (created) *created = true;
    return id;
  }
  void PutData(const std::string& account, const std::string& key, const std::string& value,
               const std::string& permission = "Private") {
    // Inserts the key or, when the account already has it, overwrites value, time and permission
    // together. The permission therefore falls back to Private whenever the caller does not pass
    // one. The data version is not touched: callers follow up with BumpVersion.
    db.Query("INSERT INTO user_data(playfab_id, key, value, updated, permission) VALUES(?, ?, ?, ?, ?) "
             "ON CONFLICT(playfab_id, key) DO UPDATE SET value=excluded.value, updated=excluded.updated, "
             "permission=excluded.permission",
             {account, key, value, IsoNow(), permission});
  }
  int64_t BumpVersion(const std::string& account) {
    // The first change creates the row with version 1, the next makes it 2. An account without a
    // row counts as version 0 in GetUserData, so its first change is already newer.
    db.Query("INSERT INTO data_versions(playfab_id, version) VALUES(?, 1) "
             "ON CONFLICT(playfab_id) DO UPDATE SET version=version+1", {account});
    auto row = db.One("SELECT version FROM data_versions WHERE playfab_id=?", {account});
    return row ? std::stoll((*row)[0]) : 0;
  }

  // --- faults
  std::optional<PendingFault> TakeFault(const std::string& path) {
    // Takes the oldest queued fault whose path is a prefix of the request's path and removes it,
    // so each entry strikes once. A fault for "/Client/" hits either data call, and an empty path
    // matches any request. Entries that do not match stay queued in their order.
    std::lock_guard lock(faultMutex);
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      if (path.rfind(it->path, 0) == 0) {
        PendingFault f = *it;
        faults.erase(it);
        return f;
      }
    }
    return std::nullopt;
  }

  // Runs a protocol handler under the next injected fault, if any.
  httplib::Server::Handler Protocol(std::function<void(const httplib::Request&, httplib::Response&)> body) {
    return [this, body](const httplib::Request& req, httplib::Response& res) {
      {
        // The inner block releases the lock before TakeFault, which locks the same non-recursive
        // mutex. Counting comes first, so a request that meets a fault is counted as well.
        std::lock_guard lock(faultMutex);
        ++arrived[req.path];
      }
      if (auto f = TakeFault(req.path)) {
        switch (f->fault) {
          case Fault::Slow: {
            // In slices, so that stopping the service is never held up for long.
            auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(f->seconds);
            // Also ends when the server stops running, however much of the delay is left.
            while (std::chrono::steady_clock::now() < until && server.is_running()) {
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // A slow request is then handled as usual, while the other faults return without
            // running the handler, so they change no data.
            break;
          }
          case Fault::ServerError:
            res.status = 503;
            res.set_content("{\"code\":503,\"status\":\"ServiceUnavailable\",\"error\":\"ServiceUnavailable\","
                            "\"errorCode\":1123,\"errorMessage\":\"injected server error\"}",
                            "application/json");
            return;
          case Fault::Malformed:
            res.status = 200;
            // The JSON breaks off inside a key under a success status, so the client meets a parse
            // failure and not an HTTP error.
            res.set_content("{\"code\":200,\"status\":\"OK\",\"data\":{\"Sess", "application/json");
            return;
          case Fault::Drop:
            // Headers promise a body that never comes: the connection closes half-way.
            res.status = 200;
            res.set_content_provider(
                64, "application/json",
                [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
      }
      // Held for the whole handler, so protocol requests run one at a time and the several queries
      // of one request are not mixed with another's. The delay of a slow fault is over by now and
      // does not hold up other requests.
      std::lock_guard lock(dbMutex);
      body(req, res);
      // The backend's own clients ask for errors as HTTP 200: the envelope's "code" tells them.
      if (res.status >= 400 && req.path.rfind("/Client/", 0) == 0 &&
          req.get_header_value("X-ReportErrorAsSuccess") == "true") {
        // The body keeps the original code. An expired session thus arrives as HTTP 200 with
        // "code" 401 inside. An injected server error returned earlier and keeps its 503.
        res.status = 200;
      }
    };
  }

  // --- backend protocol
  static void BackendError(httplib::Response& res, int http, const char* status, const char* error,
                           int code, const std::string& message) {
    // The HTTP status is repeated in the body as "code", which Protocol relies on when it turns
    // the outer status into 200.
    res.status = http;
    json j = {{"code", http}, {"status", status}, {"error", error}, {"errorCode", code},
              {"errorMessage", message}};
    res.set_content(j.dump(), "application/json");
  }
  static void BackendOk(httplib::Response& res, const json& data) {
    res.status = 200;
    res.set_content(json{{"code", 200}, {"status", "OK"}, {"data", data}}.dump(), "application/json");
  }
  std::optional<json> BackendBody(const httplib::Request& req, httplib::Response& res) {
    // Parsing with exceptions off yields a discarded value for broken or empty input, which is
    // answered here as a 400. On nullopt the response is already filled in and the caller just
    // returns.
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
      BackendError(res, 400, "BadRequest", "InvalidParams", 1000, "The body is not a JSON object");
      return std::nullopt;
    }
    return body;
  }
  // Resolves the session ticket to its account. On failure it writes the 401 itself, with
  // different error codes for a missing ticket and for one that is unknown or expired, and the
  // caller returns at once.
  std::optional<std::string> SessionAccount(const httplib::Request& req, httplib::Response& res) {
    std::string ticket = req.get_header_value("X-Authorization");
    if (ticket.empty()) {
      BackendError(res, 401, "Unauthorized", "NotAuthenticated", 1074, "This API method requires a session ticket");
      return std::nullopt;
    }
    auto row = db.One("SELECT playfab_id FROM sessions WHERE ticket=? AND expired=0", {ticket});
    if (!row) {
      BackendError(res, 401, "Unauthorized", "InvalidSessionTicket", 1100, "The session ticket is invalid or expired");
      return std::nullopt;
    }
    return (*row)[0];
  }

  // Checks the title, then the access token, then the account, and stops at the first failure with
  // its own error code. A person without an account gets AccountNotFound unless CreateAccount is
  // true. Each successful login adds a new ticket and leaves earlier ones working.
  void LoginWithFacebook(const httplib::Request& req, httplib::Response& res) {
    auto body = BackendBody(req, res);
    if (!body) return;
    const json& b = *body;
    if (!b.contains("TitleId") || !b["TitleId"].is_string() || b["TitleId"].get<std::string>().empty()) {
      return BackendError(res, 400, "BadRequest", "InvalidParams", 1000, "TitleId is required");
    }
    if (!options.titleId.empty() && b["TitleId"].get<std::string>() != options.titleId) {
      return BackendError(res, 400, "BadRequest", "InvalidTitleId", 1004, "Invalid title id");
    }
    if (!b.contains("AccessToken") || !b["AccessToken"].is_string()) {
      return BackendError(res, 400, "BadRequest", "InvalidParams", 1000, "AccessToken is required");
    }
    auto user = UserOfToken(b["AccessToken"].get<std::string>());
    if (!user) return BackendError(res, 400, "BadRequest", "InvalidFacebookToken", 1013, "Invalid Facebook token");
    bool create = b.value("CreateAccount", false);
    bool created = false;
    std::string account = AccountOf(*user, create, &created);
    if (account.empty()) return BackendError(res, 400, "BadRequest", "AccountNotFound", 1001, "User not found");
    // The account id in front makes the ticket readable, but lookups compare the whole string.
    std::string ticket = account + "-" + RandomHex(24);
    db.Query("INSERT INTO sessions(ticket, playfab_id) VALUES(?, ?)", {ticket, account});
    auto entity = db.One("SELECT entity_id FROM accounts WHERE playfab_id=?", {account});
    BackendOk(res, {{"SessionTicket", ticket},
                    {"PlayFabId", account},
                    {"NewlyCreated", created},
                    {"LastLoginTime", IsoNow()},
                    {"EntityToken",
                     {{"EntityToken", RandomHex(32)},
                      {"TokenExpiration", IsoNow(86400)},
                      {"Entity", {{"Id", entity ? (*entity)[0] : ""}, {"Type", "title_player_account"}}}}},
                    {"SettingsForUser", {{"NeedsAttribution", false}}}});
  }

  // The backend takes at most this many keys in one update (and as many to remove).
  static constexpr size_t kMaxKeysPerUpdate = 10;

  // Validates the entire request before the transaction begins, so the early returns never leave
  // one open. One permission applies to every key written by the call.
  void UpdateUserData(const httplib::Request& req, httplib::Response& res) {
    auto account = SessionAccount(req, res);
    if (!account) return;
    auto body = BackendBody(req, res);
    if (!body) return;
    const json& b = *body;
    if (b.contains("Data") && !b["Data"].is_object()) {
      return BackendError(res, 400, "BadRequest", "InvalidParams", 1000, "Data must be an object");
    }
    if (b.contains("KeysToRemove") && !b["KeysToRemove"].is_array()) {
      return BackendError(res, 400, "BadRequest", "InvalidParams", 1000, "KeysToRemove must be an array");
    }
    const json data = b.value("Data", json::object());
    const json remove = b.value("KeysToRemove", json::array());
    // The limits are separate: 10 keys to write and 10 to remove pass together, while 11 in either
    // refuses the whole request.
    if (data.size() > kMaxKeysPerUpdate || remove.size() > kMaxKeysPerUpdate) {
      return BackendError(res, 400, "BadRequest", "InvalidParams", 1000,
                          "Data and KeysToRemove may each hold at most 10 keys");
    }
    std::string permission = "Private";
    if (b.contains("Permission")) {
      if (!b["Permission"].is_string() || (b["Permission"] != "Private" && b["Permission"] != "Public")) {
        return BackendError(res, 400, "BadRequest", "InvalidParams", 1000, "Permission is Private or Public");
      }
      permission = b["Permission"].get<std::string>();
    }
    for (auto& [key, value] : data.items()) {
      // Keys may not be empty or begin with an exclamation mark. Null is let through because it
      // means removal below.
      if (key.empty() || key[0] == '!' || !(value.is_string() || value.is_null())) {
        return BackendError(res, 400, "BadRequest", "InvalidParams", 1000, "Invalid key or value");
      }
    }
    for (const json& key : remove) {
      if (!key.is_string()) return BackendError(res, 400, "BadRequest", "InvalidParams", 1000, "Invalid key to remove");
    }
    // One transaction: the update is taken whole or not at all.
    db.Query("BEGIN IMMEDIATE");
    for (auto& [key, value] : data.items()) {
      if (value.is_null()) {
        db.Query("DELETE FROM user_data WHERE playfab_id=? AND key=?", {*account, key});
      } else {
        PutData(*account, key, value.get<std::string>(), permission);
      }
    }
    // Runs after the writes, so a key that stands in both Data and KeysToRemove ends up removed.
    for (const json& key : remove) {
      db.Query("DELETE FROM user_data WHERE playfab_id=? AND key=?", {*account, key.get<std::string>()});
    }
    // Raises the version once per update, however many keys it touches, and even when it touches
    // none. It belongs inside the transaction so that data and version change together.
    const int64_t version = BumpVersion(*account);
    db.Query("COMMIT");
    ++updates;
    BackendOk(res, {{"DataVersion", version}});
  }

  // Reads the caller's own data. Naming another account in PlayFabId is answered like an unknown
  // account.
  void GetUserData(const httplib::Request& req, httplib::Response& res) {
    auto account = SessionAccount(req, res);
    if (!account) return;
    auto body = BackendBody(req, res);
    if (!body) return;
    const json& b = *body;
    if (b.contains("PlayFabId") && b["PlayFabId"].is_string() && b["PlayFabId"].get<std::string>() != *account) {
      return BackendError(res, 400, "BadRequest", "AccountNotFound", 1001, "User not found");
    }
    if (b.contains("IfChangedFromDataVersion") && !b["IfChangedFromDataVersion"].is_number_integer()) {
      return BackendError(res, 400, "BadRequest", "InvalidParams", 1000, "IfChangedFromDataVersion is a number");
    }
    auto stored = db.One("SELECT version FROM data_versions WHERE playfab_id=?", {*account});
    const int64_t version = stored ? std::stoll((*stored)[0]) : 0;
    json data = json::object();
    // Data comes only when it changed since the version the caller holds.
    const bool changed = !b.contains("IfChangedFromDataVersion") || version > b["IfChangedFromDataVersion"].get<int64_t>();
    // With stored version 3, a caller holding 3 gets empty Data and DataVersion 3, while a caller
    // holding 2 gets the rows. The query is skipped entirely when nothing changed.
    for (const Row& row : changed ? db.Query("SELECT key, value, updated, permission FROM user_data WHERE playfab_id=?",
                                             {*account})
                                  : std::vector<Row>{}) {
      // Without a Keys array each stored key is returned. With an empty array none is, and entries
      // that are not strings match nothing.
      bool wanted = !b.contains("Keys") || !b["Keys"].is_array();
      if (!wanted) {
        for (const json& k : b["Keys"]) wanted = wanted || (k.is_string() && k.get<std::string>() == row[0]);
      }
      if (wanted) data[row[0]] = {{"Value", row[1]}, {"LastUpdated", row[2]}, {"Permission", row[3]}};
    }
    BackendOk(res, {{"Data", data}, {"DataVersion", version}});
  }

  // --- Graph protocol
  static void GraphError(httplib::Response& res, int code, int subcode, const std::string& message,
                         const std::string& title = "") {
    // Each Graph error leaves with HTTP 400; clients tell them apart by code and subcode. A
    // subcode of 0 and an empty title are left out of the answer.
    res.status = 400;
    json e = {{"message", message}, {"type", "OAuthException"}, {"code", code}, {"fbtrace_id", "local"}};
    if (subcode) e["error_subcode"] = subcode;
    if (!title.empty()) e["error_user_title"] = title;
    res.set_content(json{{"error", e}}.dump(), "application/json");
  }
  // Returns the user behind the access token, or writes the error and returns nullopt. An empty
  // token skips the lookup and gets the same answer as an expired one.
  std::optional<std::string> GraphUser(const httplib::Request& req, httplib::Response& res) {
    std::string token = req.get_param_value("access_token");
    auto user = token.empty() ? std::nullopt : UserOfToken(token);
    if (!user) GraphError(res, 190, 460, "Error validating access token: the session is invalid or has expired");
    return user;
  }
  // The profile with only the fields asked for ("id,name" when none are), as the Graph API
  // answers: "picture" takes ".height(N)" and ".width(N)"; an unknown field is an error.
  void Me(const httplib::Request& req, httplib::Response& res) {
    auto user = GraphUser(req, res);
    if (!user) return;
    auto row = db.One("SELECT id, name, email FROM social_users WHERE id=?", {*user});
    if (!row) return GraphError(res, 100, 0, "Unknown user");
    std::string fields = req.has_param("fields") ? req.get_param_value("fields") : "id,name";
    std::vector<std::string> asked;
    int depth = 0;
    std::string part;
    // Splits at commas outside brackets. The comma appended to the input flushes the last field,
    // and spaces are dropped. "id, picture.height(200).width(100)" becomes "id" and
    // "picture.height(200).width(100)".
    for (char c : fields + ",") {
      if (c == '(' || c == '{') ++depth;
      if (c == ')' || c == '}') --depth;
      if (c == ',' && depth == 0) {
        if (!part.empty()) asked.push_back(part);
        part.clear();
      } else if (c != ' ') {
        part.push_back(c);
      }
    }
    json me = json::object();
    for (const std::string& field : asked) {
      // The name ends at the first dot or brace, and what follows is treated as modifiers.
      // Modifiers are examined for picture alone.
      const std::string name = field.substr(0, field.find_first_of(".{"));
      if (name == "id") {
        me["id"] = (*row)[0];
      } else if (name == "name") {
        me["name"] = (*row)[1];
      } else if (name == "email") {
        me["email"] = (*row)[2];
      } else if (name == "picture") {
        static const std::regex modifier(R"(\.(height|width)\(([0-9]{1,4})\))");
        int height = 50, width = 50;
        std::string rest = field.substr(name.size());
        // Applies each modifier in turn, so a repeated one overrides the former. At most four
        // digits match, which keeps stoi in range; "height(5)" is raised to 16 and "height(9999)"
        // lowered to 2048.
        for (std::sregex_iterator m(rest.begin(), rest.end(), modifier), end; m != end; ++m) {
          ((*m)[1] == "height" ? height : width) = std::clamp(std::stoi((*m)[2]), 16, 2048);
        }
        // Removes the modifiers understood above; whatever is left is unknown and fails the
        // request. Thus "picture.height(100)" passes and "picture.type(large)" is an error.
        if (std::regex_replace(rest, modifier, "") != "") {
          return GraphError(res, 100, 0, "(#100) Unknown modifier in field picture: " + rest);
        }
        me["picture"] = {{"data", {{"height", height}, {"width", width}, {"is_silhouette", false},
                                   {"url", Base() + "/_picture/" + (*row)[0] + ".png?size=" + std::to_string(height)}}}};
      } else {
        return GraphError(res, 100, 0, "(#100) Tried accessing nonexisting field (" + name + ") on node type (User)");
      }
    }
    if (!me.contains("id")) me["id"] = (*row)[0];  // the node's id always comes along
    res.set_content(me.dump(), "application/json");
  }
  // Redirects to the image, or describes it as JSON when redirect is "false". Text that is not a
  // number makes atoi return 0, which the clamp raises to 16.
  void Picture(const httplib::Request& req, httplib::Response& res) {
    auto user = GraphUser(req, res);
    if (!user) return;
    int size = 194;
    if (req.has_param("height")) size = std::clamp(std::atoi(req.get_param_value("height").c_str()), 16, 675);
    std::string url = Base() + "/_picture/" + *user + ".png?size=" + std::to_string(size);
    if (req.get_param_value("redirect") == "false") {
      res.set_content(json{{"data", {{"height", size}, {"width", size}, {"is_silhouette", false}, {"url", url}}}}.dump(),
                      "application/json");
    } else {
      res.set_redirect(url);
    }
  }
  // Expects "app id|client token" with something on both sides of the bar. In "123|abc" the bar is
  // at 3, leaving "123" and "abc" to compare. An app id or client token that is not configured
  // accepts any non-empty value for its half.
  bool AppTokenOk(const httplib::Request& req) {
    std::string t = req.get_param_value("access_token");
    size_t bar = t.find('|');
    if (bar == std::string::npos || bar == 0 || bar + 1 == t.size()) return false;
    if (!options.appId.empty() && t.substr(0, bar) != options.appId) return false;
    if (!options.clientToken.empty() && t.substr(bar + 1) != options.clientToken) return false;
    return true;
  }
  void DeviceLogin(const httplib::Request& req, httplib::Response& res) {
    if (!AppTokenOk(req)) return GraphError(res, 190, 0, "Invalid OAuth access token (app id|client token)");
    // Two codes belong to one login: the long one is for the game's polling, the short one is for
    // the person to type on the /device page.
    std::string code = RandomHex(16), userCode = RandomUserCode();
    // A last poll of 0 lies far in the past, so the game's first poll is never too early.
    db.Query("INSERT INTO device_codes(code, user_code, created, last_poll, state) VALUES(?, ?, ?, 0, 'pending')",
             {code, userCode, NowSeconds()});
    res.set_content(json{{"code", code}, {"user_code", userCode}, {"verification_uri", Base() + "/device"},
                         {"expires_in", options.codeLifetime}, {"interval", options.pollInterval}}.dump(),
                    "application/json");
  }
  // Answers one poll of the game. Expiry is tested first, then the polling pace, then the person's
  // decision, so an expired code is reported as such even when it was approved.
  void DeviceStatus(const httplib::Request& req, httplib::Response& res) {
    if (!AppTokenOk(req)) return GraphError(res, 190, 0, "Invalid OAuth access token (app id|client token)");
    std::string code = req.get_param_value("code");
    auto row = db.One("SELECT created, last_poll, state, user_id FROM device_codes WHERE code=?", {code});
    if (!row) return GraphError(res, 100, 0, "Invalid code");
    double now = NowSeconds(), created = std::stod((*row)[0]), last = std::stod((*row)[1]);
    if (now - created > options.codeLifetime) {
      return GraphError(res, 31, 1349152, "The code has expired", "Activation Code Expired");
    }
    // Allows a quarter of a second for jitter. With an interval of 5 a poll 4.8 seconds after the
    // last one passes, while one after 4.7 seconds is refused.
    if (now - last < options.pollInterval - 0.25) {
      return GraphError(res, 31, 1349172, "Polling too frequently", "Polling Too Frequently");
    }
    // Reached after the pace test, so a refused poll does not restart the interval.
    db.Query("UPDATE device_codes SET last_poll=? WHERE code=?", {now, code});
    const std::string& state = (*row)[2];
    if (state == "declined") {
      // A decision is delivered once: the row is gone afterwards, and a further poll with this
      // code gets "Invalid code". The approved case below does the same.
      db.Query("DELETE FROM device_codes WHERE code=?", {code});
      return GraphError(res, 31, 1349173, "The person declined the login", "Authorization Declined");
    }
    if (state != "approved") {
      return GraphError(res, 31, 1349174, "Waiting for the person to approve", "Device Login Authorization Pending");
    }
    // The row read above stays available in memory, so user_id can still be used for the token
    // after the delete.
    db.Query("DELETE FROM device_codes WHERE code=?", {code});
    res.set_content(json{{"access_token", IssueToken((*row)[3])}, {"expires_in", 5183999},
                         {"data_access_expiration_time", static_cast<int64_t>(now) + 7776000}}.dump(),
                    "application/json");
  }
  // Settles a waiting code for the named person, who is created on first use, also when declining.
  // Returns false for an empty name and for a code that is unknown or already answered; the caller
  // holds dbMutex.
  bool Answer(const std::string& userCode, const std::string& name, bool approve) {
    auto row = db.One("SELECT code FROM device_codes WHERE user_code=? AND state='pending'", {userCode});
    if (!row || name.empty()) return false;
    db.Query("UPDATE device_codes SET state=?, user_id=? WHERE code=?",
             {std::string(approve ? "approved" : "declined"), UserIdFor(name), (*row)[0]});
    return true;
  }

  // Wraps the body as it is, without escaping, so text from a request must go through HtmlEscape
  // before it gets here.
  static std::string Page(const std::string& body) {
    return "<!doctype html><html><head><meta charset=utf-8><title>Device login (local stand-in)</title>"
           "<style>body{font-family:sans-serif;max-width:32em;margin:3em auto}"
           ".banner{background:#fff3c4;border:1px solid #d9b400;padding:.6em;margin-bottom:1.5em}"
           "input{font-size:1.2em;margin:.3em 0}</style></head><body>"
           "<div class=banner><b>Local stand-in.</b> This page belongs to the game's local test service, "
           "not to the real social network. No password is asked and nothing leaves this computer.</div>" +
           body + "</body></html>";
  }

  // Registers handlers and limits, before the server starts to listen. Routes that go through
  // Protocol are counted, can be hit by faults and hold dbMutex; the picture, device page and test
  // routes are registered directly and lock what they need themselves.
  void Routes() {
    // Limits a request body to 1 MiB (1048576 bytes).
    server.set_payload_max_length(1 << 20);
    // Idle keep-alive connections are let go soon, so that stopping never waits long.
    server.set_keep_alive_timeout(1);
    // Enough workers for the requests under way at once: the gate in front hands each one over
    // whole, so no worker ever waits on a slow client.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server.set_read_timeout(2);
    server.set_write_timeout(5);
    server.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      // The web build's page runs on another port of 127.0.0.1 and fetches across origins: only
      // that page's origin may read the answers (never another page, and never the test
      // commands under /_test/).
      const std::string origin = req.get_header_value("Origin");
      if (origin.empty() || req.path.rfind("/_test/", 0) == 0 || !PageOriginAllowed(origin)) return;
      res.set_header("Access-Control-Allow-Origin", origin);
      // Tells caches that the answer depends on the origin, so one kept for this page is not
      // served to another.
      res.set_header("Vary", "Origin");
      res.set_header("Access-Control-Allow-Headers", "Content-Type, Authorization, X-Authorization, X-PlayFabSDK, X-ReportErrorAsSuccess, "
                   "If-None-Match, X-Goog-Api-Key, X-Goog-Firebase-Installations-Auth");
      // Browsers hide this header from scripts of another origin unless it is named here.
      res.set_header("Access-Control-Expose-Headers", "ETag");
      res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    });
    // Answers the browser's preflight request. The headers that grant access are added by the
    // post-routing handler above, under the same two conditions, so the two must be changed
    // together.
    server.Options(".*", [this](const httplib::Request& req, httplib::Response& res) {
      res.status = PageOriginAllowed(req.get_header_value("Origin")) && req.path.rfind("/_test/", 0) != 0 ? 204 : 403;
    });

    analytics.Register(server, [this](httplib::Server::Handler h) { return Protocol(std::move(h)); });
    crashes.Register(server, [this](httplib::Server::Handler h) { return Protocol(std::move(h)); });
    installations.Register(server, [this](httplib::Server::Handler h) { return Protocol(std::move(h)); });
    // Links the two collaborators: a configuration fetch asks the installations whether its token,
    // API key and app id are acceptable.
    analytics.SetFetchCheck([this](const std::string& token, const std::string& apiKey, const std::string& appId) {
      return installations.FetchRefusal(token, apiKey, appId);
    });
    server.Post("/Client/LoginWithFacebook", Protocol([this](auto& q, auto& r) { LoginWithFacebook(q, r); }));
    server.Post("/Client/UpdateUserData", Protocol([this](auto& q, auto& r) { UpdateUserData(q, r); }));
    server.Post("/Client/GetUserData", Protocol([this](auto& q, auto& r) { GetUserData(q, r); }));
    // The optional version prefix lets "/me" and "/v1.0/me" reach the same handler.
    server.Get(R"(/(?:v[0-9.]+/)?me)", Protocol([this](auto& q, auto& r) { Me(q, r); }));
    server.Get(R"(/(?:v[0-9.]+/)?me/picture)", Protocol([this](auto& q, auto& r) { Picture(q, r); }));
    server.Post(R"(/(?:v[0-9.]+/)?device/login)", Protocol([this](auto& q, auto& r) { DeviceLogin(q, r); }));
    server.Post(R"(/(?:v[0-9.]+/)?device/login_status)", Protocol([this](auto& q, auto& r) { DeviceStatus(q, r); }));
    // Needs no access token and no stored user: the digits in the path are the seed of the
    // drawing.
    server.Get(R"(/_picture/([0-9]+)\.png)", [](const httplib::Request& req, httplib::Response& res) {
      int size = req.has_param("size") ? std::clamp(std::atoi(req.get_param_value("size").c_str()), 16, 675) : 194;
      res.set_content(EncodePicture(req.matches[1], size), "image/png");
    });

    server.Get("/device", [](const httplib::Request& req, httplib::Response& res) {
      // Escaped because the code from the address is placed inside the value attribute of the
      // form.
      std::string code = HtmlEscape(req.get_param_value("user_code"));
      res.set_content(Page("<h1>Log in to Bubble Grove</h1><p>Enter the code the game shows.</p>"
                           "<form method=post action=/device>"
                           "<label>Code<br><input name=user_code id=user_code autocomplete=off value=\"" + code + "\"></label><br>"
                           "<label>Your name<br><input name=name id=name value=\"Local Player\"></label><br>"
                           "<button name=action value=approve id=approve>Continue as this person</button> "
                           "<button name=action value=decline id=decline>Cancel</button></form>"),
                      "text/html");
    });
    server.Post("/device", [this](const httplib::Request& req, httplib::Response& res) {
      std::string code = req.get_param_value("user_code"), name = req.get_param_value("name");
      // Codes are stored in upper case, so one typed in lower case is accepted too.
      for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // Anything but "decline" counts as approval, including a missing action.
      bool approve = req.get_param_value("action") != "decline";
      bool done;
      {
        std::lock_guard lock(dbMutex);
        // A name longer than 100 bytes ends the test before Answer runs, so the code stays
        // pending.
        done = name.size() <= 100 && Answer(code, name, approve);
      }
      res.status = done ? 200 : 400;
      res.set_content(Page(done ? (approve ? "<h1 id=result>You are logged in.</h1><p>Return to the game.</p>"
                                           : "<h1 id=result>Login cancelled.</h1>")
                                : "<h1 id=result>That code is not waiting for a login.</h1><p><a href=/device>Try again</a></p>"),
                      "text/html");
    });

    // Test commands.
    server.Post("/_test/fault", [this](const httplib::Request& req, httplib::Response& res) {
      static const std::pair<const char*, Fault> kinds[] = {
          {"slow", Fault::Slow}, {"error", Fault::ServerError}, {"malformed", Fault::Malformed}, {"drop", Fault::Drop}};
      std::string kind = req.get_param_value("kind");
      for (auto& [name, fault] : kinds) {
        if (kind == name) {
          // Without a count one fault is queued. Other input is clamped to 1 to 100, so text that
          // is not a number also queues one.
          int count = req.has_param("count") ? std::clamp(std::atoi(req.get_param_value("count").c_str()), 1, 100) : 1;
          // The delay is 3 seconds unless given, and at most 60. It has an effect on slow faults
          // alone.
          double seconds = req.has_param("seconds") ? std::clamp(std::atof(req.get_param_value("seconds").c_str()), 0.0, 60.0) : 3.0;
          std::lock_guard lock(faultMutex);
          for (int i = 0; i < count; ++i) faults.push_back({fault, seconds, req.get_param_value("path")});
          res.set_content("ok\n", "text/plain");
          return;
        }
      }
      res.status = 400;
      res.set_content("kind is slow, error, malformed or drop\n", "text/plain");
    });
    // Drops the faults still queued; arrival counts remain.
    server.Post("/_test/clear", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(faultMutex);
      faults.clear();
      res.set_content("ok\n", "text/plain");
    });
    server.Post("/_test/expire", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(dbMutex);
      // Rows are flagged, not deleted, so people, accounts and their data survive and a new login
      // reaches the same account.
      db.Query("UPDATE social_tokens SET expired=1");
      db.Query("UPDATE sessions SET expired=1");
      res.set_content("ok\n", "text/plain");
    });
    server.Get("/_test/codes", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(dbMutex);
      json codes = json::array();
      // Lists the codes still waiting for an answer, so that a test can approve one without
      // reading it from the game's screen.
      for (const Row& r : db.Query("SELECT user_code FROM device_codes WHERE state='pending'")) codes.push_back(r[0]);
      res.set_content(codes.dump(), "application/json");
    });
    server.Get("/_test/records", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(dbMutex);
      json out = json::array();
      // The LEFT JOIN keeps accounts that have no PlayerData yet; their NULL value arrives as an
      // empty string.
      for (const Row& r : db.Query("SELECT u.name, a.playfab_id, d.value FROM accounts a JOIN social_users u ON u.id=a.social_id "
                                   "LEFT JOIN user_data d ON d.playfab_id=a.playfab_id AND d.key='PlayerData'")) {
        out.push_back({{"name", r[0]}, {"playFabId", r[1]}, {"PlayerData", r[2]}});
      }
      res.set_content(out.dump(), "application/json");
    });
  }
};

Service::Service(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}
Service::~Service() { Stop(); }

// Brings the service up in steps: database, routes, inner port, public port, thread. On failure it
// fills error, when given, and returns false before the thread exists, so a later Stop has nothing
// to do. A running service must not be started again, since assigning over a joinable thread ends
// the process.
bool Service::Start(std::string* error) {
  if (!impl_->db.ok()) {
    if (error) *error = "cannot open the database: " + impl_->db.error();
    return false;
  }
  impl_->Schema();
  impl_->Routes();
  // The server itself listens on a private port; the gate takes the public one.
  const int inner = impl_->server.bind_to_any_port("127.0.0.1");
  if (inner <= 0) {
    if (error) *error = "cannot listen on a loopback port";
    return false;
  }
  if (!impl_->gate.Start(impl_->options.port, inner, error)) return false;
  // Read back from the gate and stored before the thread starts, so the first request already sees
  // the final port in Base().
  impl_->port = impl_->gate.Port();
  // The thread captures this, so the Service object must stay in place until Stop has joined it.
  // The loop below waits until the server is really running; stopping an httplib server that is
  // not yet running has no effect, and the join in Stop would then hang.
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void Service::Stop() {
  // Makes a second call, the destructor after an explicit Stop, and a Stop without a successful
  // Start do nothing.
  if (!impl_->thread.joinable()) return;
  // The gate stands in front, so it is stopped before the server behind it. The join comes last,
  // because the thread uses impl_ until listening has ended.
  impl_->gate.Stop();
  impl_->server.stop();
  impl_->thread.join();
}

int Service::Port() const { return impl_->port; }
std::string Service::BaseUrl() const { return impl_->Base(); }

// Queues count copies behind those already waiting; zero or less adds none. Unlike the
// /_test/fault command, it does not clamp count or seconds.
void Service::InjectFault(Fault fault, int count, double seconds, const std::string& path) {
  std::lock_guard lock(impl_->faultMutex);
  for (int i = 0; i < count; ++i) impl_->faults.push_back({fault, seconds, path});
}

void Service::ClearFaults() {
  std::lock_guard lock(impl_->faultMutex);
  impl_->faults.clear();
}

// Ends social tokens and session tickets together, so a client needs a fresh social token before
// it can log in again. The auth tokens of installations are separate and stay valid.
void Service::ExpireTokens() {
  std::lock_guard lock(impl_->dbMutex);
  impl_->db.Query("UPDATE social_tokens SET expired=1");
  impl_->db.Query("UPDATE sessions SET expired=1");
}

// Does what the /device page does, but compares the code exactly as given, so it must be in upper
// case.
bool Service::AnswerDeviceCode(const std::string& userCode, const std::string& name, bool approve) {
  std::lock_guard lock(impl_->dbMutex);
  return impl_->Answer(userCode, name, approve);
}

// Creates the person on first use and adds a new token with each call; tokens issued before keep
// working.
std::string Service::TokenFor(const std::string& name) {
  std::lock_guard lock(impl_->dbMutex);
  return impl_->IssueToken(impl_->UserIdFor(name));
}

// Creates nothing. An unknown person, one without an account and one without a record all give an
// empty string, as does a record that is itself empty.
std::string Service::PlayerDataOf(const std::string& name) {
  std::lock_guard lock(impl_->dbMutex);
  auto row = impl_->db.One(
      "SELECT d.value FROM social_users u JOIN accounts a ON a.social_id=u.id JOIN user_data d "
      "ON d.playfab_id=a.playfab_id AND d.key='PlayerData' WHERE u.name=?", {name});
  return row ? (*row)[0] : std::string();
}

// Creates the person and the account when needed. The version is raised so that a client asking
// for changes since its last version sees the new value. UpdateCount does not count it, as that
// covers updates made over HTTP.
void Service::SetPlayerDataOf(const std::string& name, const std::string& value) {
  std::lock_guard lock(impl_->dbMutex);
  std::string account = impl_->AccountOf(impl_->UserIdFor(name), true, nullptr);
  impl_->PutData(account, "PlayerData", value);
  impl_->BumpVersion(account);
}

int Service::UpdateCount() const { return impl_->updates.load(); }
// Compares the whole path, unlike the prefix match for faults, and gives 0 for a path not seen.
// Requests answered by a fault are included.
int Service::ArrivedCount(const std::string& path) const {
  std::lock_guard lock(impl_->faultMutex);
  auto it = impl_->arrived.find(path);
  return it == impl_->arrived.end() ? 0 : it->second;
}
// The three references below point into impl_, so they must not be used after the Service is
// destroyed.
AnalyticsCollectors& Service::Analytics() { return impl_->analytics; }
CrashCollector& Service::Crashes() { return impl_->crashes; }
Installations& Service::InstallationService() { return impl_->installations; }

}  // namespace bg::local_service
