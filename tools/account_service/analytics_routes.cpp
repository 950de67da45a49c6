/*
 * Takes in analytics batches and serves remote values over HTTP, keeping everything in memory so
 * that tests and a small page can read it back. Register binds the routes. A batch passes key or
 * signature checks, then a shape check of each event, and is stored only if all its events pass.
 * Remote values are set through a test route or a method, and Fetch hands them out under an ETag
 * made from a version number. Handlers and accessors share the events, counters, keys and clock
 * under one mutex.
 */
#include "analytics_routes.h"

#include <httplib.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>
#include <ctime>
#include <regex>

namespace bg::local_service {

namespace {

using nlohmann::json;

// Base64 of the body's HMAC-SHA256, which Collector compares with the Authorization header. The
// raw bytes are signed, so the same JSON with different spacing gives another signature.
std::string Signature(const std::string& key, const std::string& body) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest, &length);
  // Base64 turns each 3 bytes, rounded up, into 4 characters: a 32-byte digest needs 4 * ((32 + 2)
  // / 3) = 44. EVP_EncodeBlock also writes a closing zero, which falls on the string's own
  // terminator and is not counted in n.
  std::string out(4 * ((length + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest,
                                static_cast<int>(length));
  out.resize(static_cast<size_t>(n > 0 ? n : 0));
  return out;
}

// Only fills in the response; the handler must return right after it, hence the `return
// Refuse(...)` form.
void Refuse(httplib::Response& res, int status, const std::string& why) {
  res.status = status;
  res.set_content(json{{"error", why}}.dump(), "application/json");
}

// One letter and up to 39 further characters, 40 at most. The whole name has to match, so
// "level-up" fails on its hyphen.
bool ValidName(const std::string& name) {
  static const std::regex pattern("[A-Za-z][A-Za-z0-9_]{0,39}");
  return std::regex_match(name, pattern);
}

// Covers element text, which is where Page puts the result. Working from the source characters
// keeps the & of an added entity from being escaped again.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

namespace {

// Why a named event is not of the measurement protocol's shape ("" when it is).
std::string NamedEventFault(const json& e) {
  // The order of these tests matters: get throws on a value of another type, so the type is
  // checked first.
  if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !ValidName(e["name"].get<std::string>())) {
    return "events[].name";
  }
  // Optional, but a positive integer when present; Measurement converts it later without checking
  // again.
  if (e.contains("timestamp_micros") && (!e["timestamp_micros"].is_number_integer() || e["timestamp_micros"].get<int64_t>() <= 0)) {
    return "events[].timestamp_micros";
  }
  if (!e.contains("params")) return "";
  const json& p = e["params"];
  if (!p.is_object() || p.size() > 25) return "events[].params";
  if (p.contains("session_id") && !p["session_id"].is_number_integer()) return "events[].params.session_id";
  if (p.contains("engagement_time_msec") &&
      (!p["engagement_time_msec"].is_number_integer() || p["engagement_time_msec"].get<int64_t>() < 1)) {
    return "events[].params.engagement_time_msec";
  }
  return "";
}

// Why a progression collector's event is not of its schema's shape ("" when it is).
std::string CollectorEventFault(const json& e) {
  // A version 4 UUID in lower case: the third group starts with 4, the fourth with 8, 9, a or b.
  static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  // An outcome followed by one to three parts of 1 to 64 characters. "Start:world1:level2" fits;
  // "Start" alone and "Fail::x" do not.
  static const std::regex progression("(Start|Fail|Complete)(:[^:]{1,64}){1,3}");
  if (!e.is_object() || !e.contains("category") || !e["category"].is_string()) return "category";
  if (!e.contains("session_id") || !e["session_id"].is_string() ||
      !std::regex_match(e["session_id"].get<std::string>(), uuid)) {
    return "session_id";
  }
  if (!e.contains("session_num") || !e["session_num"].is_number_integer() || e["session_num"].get<int64_t>() < 1) {
    return "session_num";
  }
  if (!e.contains("client_ts") || !e["client_ts"].is_number_integer()) return "client_ts";
  if (e["category"] == "progression") {
    if (!e.contains("event_id") || !e["event_id"].is_string() ||
        !std::regex_match(e["event_id"].get<std::string>(), progression)) {
      return "event_id";
    }
    // Only a completed attempt may carry attempt_num: "Fail:level2" with attempt_num 2 is refused.
    // Leaving the number out is accepted for every outcome.
    const bool complete = e["event_id"].get<std::string>().rfind("Complete:", 0) == 0;
    if (e.contains("attempt_num") &&
        (!complete || !e["attempt_num"].is_number_integer() || e["attempt_num"].get<int64_t>() < 1)) {
      return "attempt_num";
    }
  }
  return "";
}

}  // namespace

AnalyticsCollectors::AnalyticsCollectors() {
  now_ = [] { return static_cast<double>(std::time(nullptr)); };
  auto env = [](const char* name) {
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  // An empty measurement id, API secret or game key switches its own check off. The signature is
  // compared whatever the secret key holds.
  keys_ = {env("BG_MEASUREMENT_ID"), env("BG_MEASUREMENT_API_SECRET"), env("BG_GAMEANALYTICS_GAME_KEY"),
           env("BG_GAMEANALYTICS_SECRET_KEY")};
}

// The handlers capture `this`, so this object must outlive the server's use of them. The client
// routes go through `protocol`; the page and the test routes are bound directly.
void AnalyticsCollectors::Register(httplib::Server& server, const Wrap& protocol) {
  server.Post("/mp/collect", protocol([this](const httplib::Request& q, httplib::Response& r) {
                Measurement(q, r);
              }));
  server.Post(R"(/v2/([^/]+)/init)", protocol([this](const httplib::Request& q, httplib::Response& r) {
                Collector(q, r, true);
              }));
  server.Post(R"(/v2/([^/]+)/events)", protocol([this](const httplib::Request& q, httplib::Response& r) {
                Collector(q, r, false);
              }));
  server.Post(R"(/v1/projects/([^/]+)/namespaces/firebase:fetch)",
              protocol([this](const httplib::Request& q, httplib::Response& r) { Fetch(q, r); }));
  server.Get("/_analytics", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(Page(), "text/html; charset=utf-8");
  });
  server.Get("/_test/analytics/events", [this](const httplib::Request&, httplib::Response& res) {
    json list = json::array();
    for (const Event& e : Events()) list.push_back({{"channel", e.channel}, {"event", e.event}});
    res.set_content(list.dump(), "application/json");
  });
  server.Post("/_test/analytics/clock", [this](const httplib::Request& req, httplib::Response& res) {
    // atoll gives 0 for missing or non-numeric text, which removes the offset.
    SetClockOffset(std::atoll(req.get_param_value("offset").c_str()));
    res.set_content("{}", "application/json");
  });
  server.Post("/_test/analytics/clear", [this](const httplib::Request&, httplib::Response& res) {
    Clear();
    res.set_content("{}", "application/json");
  });
  server.Post("/_test/remote", [this](const httplib::Request& req, httplib::Response& res) {
    // With exceptions turned off, malformed text gives a discarded value, which then fails the
    // is_object test.
    auto body = json::parse(req.body, nullptr, false);
    if (!body.is_object()) return Refuse(res, 400, "a JSON object of key: text");
    // Values that are not text are stored as their JSON text, so 5 becomes "5". Each key is a
    // separate update: posting three keys raises the template version by three.
    for (auto& [k, v] : body.items()) SetRemoteValue(k, v.is_string() ? v.get<std::string>() : v.dump());
    res.set_content("{}", "application/json");
  });
}

void AnalyticsCollectors::SetClock(std::function<double()> unixNow) {
  std::lock_guard lock(mutex_);
  now_ = std::move(unixNow);
}

// Shifts only the server_ts of the init answer; the age limit in Measurement uses now_ alone.
void AnalyticsCollectors::SetClockOffset(int64_t seconds) {
  std::lock_guard lock(mutex_);
  clockOffset_ = seconds;
}

// Sent as given, whatever its JSON type, in place of the clock. Null brings the clock back.
void AnalyticsCollectors::SetServerTs(json value) {
  std::lock_guard lock(mutex_);
  serverTs_ = std::move(value);
}

int AnalyticsCollectors::StaleEvents() const {
  std::lock_guard lock(mutex_);
  return stale_;
}

void AnalyticsCollectors::SetKeys(Keys keys) {
  std::lock_guard lock(mutex_);
  keys_ = std::move(keys);
}

// Returns a copy, so callers can go through it without holding the lock.
std::vector<AnalyticsCollectors::Event> AnalyticsCollectors::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// With the seen ids forgotten, an event_uuid stored before can be stored again. Remote values and
// the clock are kept.
void AnalyticsCollectors::Clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
  seenIds_.clear();
  refused_ = 0;
}

void AnalyticsCollectors::SetRemoteValue(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  if (value.empty()) {
    remote_.erase(key);
  } else {
    remote_[key] = value;
  }
  // Raised even when nothing changed, so a caller with an older ETag gets a full answer next time.
  ++templateVersion_;
}

int AnalyticsCollectors::RefusedSignatures() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

void AnalyticsCollectors::Measurement(const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(mutex_);
  if (!keys_.measurementId.empty() && req.get_param_value("measurement_id") != keys_.measurementId) {
    return Refuse(res, 403, "unknown measurement id");
  }
  if (!keys_.apiSecret.empty() && req.get_param_value("api_secret") != keys_.apiSecret) {
    return Refuse(res, 403, "wrong api secret");
  }
  auto body = json::parse(req.body, nullptr, false);
  if (!body.is_object() || !body.contains("client_id") || !body["client_id"].is_string() ||
      !body.contains("events") || !body["events"].is_array() || body["events"].size() > 25) {
    return Refuse(res, 400, "not a measurement batch");
  }
  // All events are checked before any is stored, so one bad event leaves nothing of its batch
  // behind.
  for (const json& e : body["events"]) {
    if (const std::string fault = NamedEventFault(e); !fault.empty()) return Refuse(res, 400, "invalid " + fault);
  }
  const double now = now_();
  for (const json& e : body["events"]) {
    if (e.contains("timestamp_micros")) {
      const double at = static_cast<double>(e["timestamp_micros"].get<int64_t>()) / 1e6;
      // 72 hours are 259,200 seconds. With now at 1,000,000, times from 740,800 to 1,259,200 are
      // kept, both ends included. An event outside is counted and dropped while the batch still
      // gets 204; one without a timestamp is not tested.
      if (at < now - 72 * 3600 || at > now + 72 * 3600) {
        ++stale_;
        continue;
      }
    }
    events_.push_back({"measurement", e});
  }
  res.status = 204;
}

void AnalyticsCollectors::Collector(const httplib::Request& req, httplib::Response& res, bool init) {
  std::lock_guard lock(mutex_);
  const std::string key = req.matches[1];
  if (!keys_.gameKey.empty() && key != keys_.gameKey) return Refuse(res, 401, "unknown game key");
  // Checked on the raw body before parsing. Only a mismatch here adds to refused_; an unknown game
  // key does not.
  if (req.get_header_value("Authorization") != Signature(keys_.secretKey, req.body)) {
    ++refused_;
    return Refuse(res, 401, "signature does not match");
  }
  auto body = json::parse(req.body, nullptr, false);
  if (init) {
    if (!body.is_object()) return Refuse(res, 400, "init wants a JSON object");
    // A value from SetServerTs wins; otherwise it is the clock in whole seconds plus the offset.
    const json serverTs = serverTs_.is_null() ? json(static_cast<int64_t>(now_()) + clockOffset_) : serverTs_;
    res.set_content(json{{"enabled", true}, {"server_ts", serverTs}, {"flags", json::array()}}.dump(),
                    "application/json");
    return;
  }
  if (!body.is_array()) return Refuse(res, 400, "events want a JSON array");
  for (const json& e : body) {
    if (const std::string fault = CollectorEventFault(e); !fault.empty()) return Refuse(res, 400, "invalid " + fault);
  }
  for (const json& e : body) {
    // insert reports false for an id already seen, in this batch or an earlier one. Events without
    // a text event_uuid are stored each time.
    if (e.contains("event_uuid") && e["event_uuid"].is_string() &&
        !seenIds_.insert(e["event_uuid"].get<std::string>()).second) {
      continue;  // sent again after a lost answer: taken once
    }
    events_.push_back({"gameanalytics", e});
  }
  res.set_content("{}", "application/json");
}

void AnalyticsCollectors::SetFetchCheck(FetchCheck check) {
  std::lock_guard lock(mutex_);
  fetchCheck_ = std::move(check);
}

// The quotes are part of the tag: version 3 gives "etag-3", quotes included.
std::string AnalyticsCollectors::RemoteETag() const {
  std::lock_guard lock(mutex_);
  return "\"etag-" + std::to_string(templateVersion_) + "\"";
}

void AnalyticsCollectors::Fetch(const httplib::Request& req, httplib::Response& res) {
  auto body = json::parse(req.body, nullptr, false);
  if (!body.is_object()) return Refuse(res, 400, "fetch wants a JSON object");
  std::string apiKey = req.get_param_value("key");
  if (apiKey.empty()) apiKey = req.get_header_value("X-Goog-Api-Key");
  const std::string appId = body.contains("appId") && body["appId"].is_string() ? body["appId"].get<std::string>() : "";
  FetchCheck check;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the check runs without the mutex held and a slow one does not block the other
    // handlers.
    check = fetchCheck_;
  }
  if (check) {
    auto [status, message] = check(req.get_header_value("X-Goog-Firebase-Installations-Auth"), apiKey, appId);
    // A status of 0 lets the request through; any other becomes the HTTP status and the error's
    // code.
    if (status) {
      res.status = status;
      const char* name = status == 401 ? "UNAUTHENTICATED" : status == 403 ? "PERMISSION_DENIED" : "INVALID_ARGUMENT";
      res.set_content(json{{"error", {{"code", status}, {"message", message}, {"status", name}}}}.dump(),
                      "application/json");
      return;
    }
  }
  // RemoteETag takes the mutex itself, so it is called before the lock below.
  const std::string etag = RemoteETag();
  std::lock_guard lock(mutex_);
  res.set_header("ETag", etag);
  // The values the caller holds (its ETag) are still the ones served: nothing is sent again.
  if (req.get_header_value("If-None-Match") == etag) {
    res.status = 304;
    return;
  }
  // With no values set, the state says so, but the entries (empty) and the version are still sent.
  const bool empty = remote_.empty();
  res.set_content(json{{"entries", remote_},
                       {"state", empty ? "NO_TEMPLATE" : "UPDATE"},
                       {"templateVersion", templateVersion_}}.dump(),
                  "application/json");
}

std::string AnalyticsCollectors::Page() const {
  std::lock_guard lock(mutex_);
  std::string rows;
  for (const Event& e : events_) {
    // The channel is one of two fixed words set in this class, so only the event's text goes
    // through Escape.
    rows += "<tr><td>" + e.channel + "</td><td><code>" + Escape(e.event.dump()) + "</code></td></tr>";
  }
  return "<!doctype html><html><head><meta charset=utf-8><title>Analytics (local stand-in)</title>"
         "</head><body><h1>Events received</h1><table border=1>" + rows + "</table></body></html>";
}

}  // namespace bg::local_service
