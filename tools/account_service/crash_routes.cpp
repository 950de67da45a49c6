/*
 * A request to the envelope route is checked for its key, its project and a planned refusal, in
 * that order, and its body is then cut into items that fill one report. ProcessingErrors lists
 * problems in the event, which are stored with the report and do not refuse it. Reports stay in
 * memory, once per event id, and can be read as a page or as JSON. Routes and public methods share
 * this state under one mutex, so keys can be set and reports read while the server runs.
 */
#include "crash_routes.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace bg::local_service {

namespace {

using nlohmann::json;

constexpr size_t kMaxItems = 16;
constexpr size_t kMaxReports = 500;

void Answer(httplib::Response& res, int status, const std::string& detail) {
  res.status = status;
  res.set_content(json{{"detail", detail}}.dump(), "application/json");
}

// Upper and lower case both pass, but a UUID written with dashes does not, being 36 characters
// long.
bool IsHex32(const std::string& s) {
  return s.size() == 32 &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// "Sentry sentry_version=7,sentry_client=x/1,sentry_key=abc" -> "abc".
std::string KeyOf(const httplib::Request& req) {
  const std::string auth = req.get_header_value("X-Sentry-Auth");
  const size_t at = auth.find("sentry_key=");
  if (at != std::string::npos) {
    const size_t start = at + 11;
    const size_t end = auth.find_first_of(", ", start);
    return auth.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  return req.get_param_value("sentry_key");
}

}  // namespace

CrashCollector::CrashCollector() {
  // https://<key>@<host>/<project>
  if (const char* dsn = std::getenv("BG_CRASH_DSN"); dsn && *dsn) {
    std::string_view d(dsn);
    // The last slash must come after the '@', or one of the two in "://" would be taken for the
    // project's. With "://" at 5 and '@' at 11, the key is the 3 characters from 8. A value
    // without these marks sets neither key nor project.
    const size_t scheme = d.find("://"), at = d.find('@'), slash = d.rfind('/');
    if (scheme != std::string_view::npos && at != std::string_view::npos && slash != std::string_view::npos &&
        at > scheme && slash > at) {
      key_ = std::string(d.substr(scheme + 3, at - scheme - 3));
      project_ = std::string(d.substr(slash + 1));
    }
  }
}

namespace {

json ProcessingErrors(const json& event) {
  json errors = json::array();
  auto error = [&](const char* type, const std::string& name) { errors.push_back({{"type", type}, {"name", name}}); };
  const json* sdk = event.contains("sdk") && event["sdk"].is_object() ? &event["sdk"] : nullptr;
  if (!sdk || !sdk->contains("name") || !(*sdk)["name"].is_string() || !sdk->contains("version") ||
      !(*sdk)["version"].is_string()) {
    error("missing_attribute", "sdk");
  }
  if (event.contains("breadcrumbs") && event["breadcrumbs"].is_object() && event["breadcrumbs"].contains("values") &&
      event["breadcrumbs"]["values"].is_array()) {
    const json& crumbs = event["breadcrumbs"]["values"];
    // The index goes into the name, so a third crumb that lacks a timestamp is listed as
    // breadcrumbs.values.2.timestamp.
    for (size_t i = 0; i < crumbs.size(); ++i) {
      if (!crumbs[i].is_object() || !crumbs[i].contains("timestamp") ||
          !(crumbs[i]["timestamp"].is_string() || crumbs[i]["timestamp"].is_number())) {
        error("invalid_data", "breadcrumbs.values." + std::to_string(i) + ".timestamp");
      }
    }
  }
  bool nativeFrames = false;
  if (event.contains("exception") && event["exception"].is_object() && event["exception"].contains("values")) {
    for (const json& value : event["exception"]["values"]) {
      if (!value.is_object() || !value.contains("stacktrace") || !value["stacktrace"].is_object()) continue;
      for (const json& frame : value["stacktrace"].value("frames", json::array())) {
        nativeFrames = nativeFrames || (frame.is_object() && frame.contains("instruction_addr"));
      }
    }
  }
  const json* images = event.contains("debug_meta") && event["debug_meta"].is_object() &&
                               event["debug_meta"].contains("images") && event["debug_meta"]["images"].is_array()
                           ? &event["debug_meta"]["images"]
                           : nullptr;
  // Addresses can be matched to code only with the list of loaded images, so an absent or empty
  // list is an error just when some frame has an instruction_addr.
  if (nativeFrames && (!images || images->empty())) error("native_missing_images", "debug_meta.images");
  for (size_t i = 0; images && i < images->size(); ++i) {
    const json& image = (*images)[i];
    // rfind with position 0 tests for the prefix alone. is_number_unsigned turns down both -1 and
    // 4096.0 as a size.
    const bool ok = image.is_object() && image.value("type", "") == "elf" && image.contains("code_file") &&
                    image["code_file"].is_string() && image.contains("image_addr") && image["image_addr"].is_string() &&
                    image["image_addr"].get<std::string>().rfind("0x", 0) == 0 && image.contains("image_size") &&
                    image["image_size"].is_number_unsigned();
    if (!ok) error("invalid_data", "debug_meta.images." + std::to_string(i));
  }
  return errors;
}

}  // namespace

void CrashCollector::Register(httplib::Server& server, const Wrap& protocol) {
  // Only this route goes through protocol; the page and the test routes are served directly. The
  // group in the pattern is the project, which Envelope reads as matches[1].
  server.Post(R"(/api/([A-Za-z0-9_-]+)/envelope/?)",
              protocol([this](const httplib::Request& q, httplib::Response& r) { Envelope(q, r); }));
  server.Get("/_crash", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(Page(), "text/html; charset=utf-8");
  });
  server.Get("/_test/crash/reports", [this](const httplib::Request&, httplib::Response& res) {
    json list = json::array();
    for (const Report& r : Reports()) {
      list.push_back({{"project", r.projectId}, {"event_id", r.eventId}, {"event", r.event}, {"attachment", r.attachment},
                      {"errors", r.errors}});
    }
    // An attachment is kept as raw bytes; with the default error handler dump would throw on
    // invalid UTF-8.
    res.set_content(list.dump(2, ' ', false, json::error_handler_t::replace), "application/json");
  });
  server.Post("/_test/crash/clear", [this](const httplib::Request&, httplib::Response& res) {
    Clear();
    res.set_content("{}", "application/json");
  });
  server.Post("/_test/crash/refuse", [this](const httplib::Request& req, httplib::Response& res) {
    // atoi gives 0 for a missing or non-numeric status, which the range check then refuses. For
    // count, "abc" becomes 1 and 250 becomes 100.
    const int status = std::atoi(req.get_param_value("status").c_str());
    if (status < 400 || status > 599) return Answer(res, 400, "status is 400..599");
    const int count = req.has_param("count") ? std::clamp(std::atoi(req.get_param_value("count").c_str()), 1, 100) : 1;
    Refuse(status, count);
    res.set_content("{}", "application/json");
  });
}

// An empty key or project turns its comparison off, though a request must still carry some key.
void CrashCollector::SetKey(std::string publicKey, std::string projectId) {
  std::lock_guard lock(mutex_);
  key_ = std::move(publicKey);
  project_ = std::move(projectId);
}

void CrashCollector::Refuse(int status, int count) {
  std::lock_guard lock(mutex_);
  refuseStatus_ = status;
  refuseCount_ = count;
}

std::vector<CrashCollector::Report> CrashCollector::Reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

int CrashCollector::RefusedKeys() const {
  std::lock_guard lock(mutex_);
  return refusedKeys_;
}

// The key and project stay set. Forgetting the seen ids lets the same event be kept again.
void CrashCollector::Clear() {
  std::lock_guard lock(mutex_);
  reports_.clear();
  seen_.clear();
  refuseCount_ = 0;
  refusedKeys_ = 0;
}

void CrashCollector::Envelope(const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(mutex_);
  const std::string project = req.matches[1];
  const std::string key = KeyOf(req);
  // A wrong key or project returns before the planned refusals are looked at, so it uses none of
  // them up.
  if (key.empty() || (!key_.empty() && key != key_)) {
    ++refusedKeys_;
    return Answer(res, 401, "unknown public key");
  }
  if (!project_.empty() && project != project_) return Answer(res, 404, "unknown project");
  if (refuseCount_ > 0) {
    --refuseCount_;
    if (refuseStatus_ == 429) {
      res.set_header("Retry-After", "60");
      res.set_header("X-Sentry-Rate-Limits", "60:error:organization");
    }
    return Answer(res, refuseStatus_, "refused by a test command");
  }
  // The header line, then per item a header line and its payload.
  std::string_view body(req.body);
  auto line = [&body]() -> std::string_view {
    // Without a newline the rest of the body is the line and body becomes empty, which ends the
    // item loop. The views point into req.body, so nothing is copied.
    const size_t eol = body.find('\n');
    std::string_view l = body.substr(0, eol);
    body.remove_prefix(eol == std::string_view::npos ? body.size() : eol + 1);
    return l;
  };
  // With false as the last argument parse returns a discarded value instead of throwing, and that
  // is not an object either.
  json header = json::parse(line(), nullptr, false);
  if (!header.is_object()) return Answer(res, 400, "the envelope header is not a JSON object");
  Report report;
  report.projectId = project;
  report.eventId = header.value("event_id", "");
  for (size_t items = 0; !body.empty(); ++items) {
    if (items >= kMaxItems) return Answer(res, 400, "too many items");
    json item = json::parse(line(), nullptr, false);
    if (!item.is_object() || !item.contains("type") || !item["type"].is_string()) {
      return Answer(res, 400, "an item header without a type");
    }
    std::string_view payload;
    // A given length cuts the payload by bytes, so it may hold newlines. A length of 5 with 3
    // bytes left is refused, since substr would quietly return the 3.
    if (item.contains("length")) {
      if (!item["length"].is_number_unsigned() || item["length"].get<size_t>() > body.size()) {
        return Answer(res, 400, "an item's length is past the end of the envelope");
      }
      const size_t length = item["length"].get<size_t>();
      payload = body.substr(0, length);
      body.remove_prefix(length);
      if (!body.empty() && body.front() == '\n') body.remove_prefix(1);
    } else {
      payload = line();
    }
    const std::string type = item["type"];
    // Other item types are skipped but count towards kMaxItems. A later event or attachment
    // replaces an earlier one.
    if (type == "event") {
      report.event = json::parse(payload, nullptr, false);
      if (!report.event.is_object()) return Answer(res, 400, "the event is not a JSON object");
    } else if (type == "attachment") {
      report.attachment.assign(payload);
    }
    while (!body.empty() && body.front() == '\n') body.remove_prefix(1);
  }
  if (report.event.is_null()) return Answer(res, 400, "no event in the envelope");
  const std::string eventId = report.event.value("event_id", "");
  // The envelope's id may be absent, but when given it must equal the event's exactly, letter case
  // included.
  if (!IsHex32(eventId) || (!report.eventId.empty() && report.eventId != eventId)) {
    return Answer(res, 400, "the event id is missing or does not match the envelope's");
  }
  report.eventId = eventId;
  report.errors = ProcessingErrors(report.event);
  // The id is noted even when the list is full and the report is not kept. A repeat is not stored
  // again, yet gets the same answer as the first.
  if (seen_.insert(eventId).second && reports_.size() < kMaxReports) reports_.push_back(std::move(report));
  res.set_content(json{{"id", eventId}}.dump(), "application/json");
}

std::string CrashCollector::Page() const {
  std::lock_guard lock(mutex_);
  std::string rows;
  for (const Report& r : reports_) {
    std::string type, value;
    // at throws when a part is missing; the row is still shown, with empty cells, or with the type
    // alone if only the value fails.
    try {
      const json& e = r.event.at("exception").at("values").at(0);
      type = e.value("type", "");
      value = e.value("value", "");
    } catch (const json::exception&) {
    }
    // The event id goes in without Escape because Envelope admits only 32 hex digits.
    rows += "<tr><td><code>" + r.eventId + "</code></td><td>" + Escape(r.event.value("release", "")) + "</td><td>" +
            Escape(type) + "</td><td>" + Escape(value) + "</td><td><pre>" + Escape(r.attachment) + "</pre></td></tr>";
  }
  return "<!doctype html><html><head><meta charset=utf-8><title>Crash reports (local stand-in)</title>"
         "</head><body><h1>Crash reports received</h1><table border=1><tr><th>event</th><th>release</th>"
         "<th>type</th><th>detail</th><th>report</th></tr>" + rows + "</table></body></html>";
}

}  // namespace bg::local_service
