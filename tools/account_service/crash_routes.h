#pragma once
// The local stand-in of the crash collector: the envelope endpoint
// "POST /api/<project>/envelope/" with the public key in the "X-Sentry-Auth" header (or the
// "sentry_key" member of the address). Every report accepted is kept, in order, for tests and
// the page "/_crash"; a repeated event id is taken once.
//
// An event is taken even when parts of it cannot be used, as the real collector does; those
// parts are listed as the event's processing errors: breadcrumbs without a timestamp, no "sdk"
// name and version, native frames without the loaded images ("debug_meta.images") that their
// symbols are looked up by, an image without its file, address or size.
//
// Test commands: GET /_test/crash/reports (the reports as JSON: event id, event, attached
// report text, processing errors), POST /_test/crash/clear, POST /_test/crash/refuse?status=429&count=1 (the next
// envelopes are answered with that status instead; 429 carries Retry-After). The service's
// other faults (/_test/fault: slow, error, malformed, drop) apply to the endpoint too.

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace bg::local_service {

class CrashCollector {
 public:
  struct Report {
    std::string projectId;
    std::string eventId;
    nlohmann::json event;
    std::string attachment;  // the report file as the game wrote it
    // What the collector could not use, as it lists them beside an event it took
    // ({"type": "invalid_data", "name": "breadcrumbs.values.0.timestamp"}).
    nlohmann::json errors = nlohmann::json::array();
  };

  // The key and project of BG_CRASH_DSN when set, so that ./play's game and service agree;
  // otherwise any non-empty key and any project are taken.
  CrashCollector();

  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  using Wrap = std::function<Handler(Handler)>;
  void Register(httplib::Server& server, const Wrap& protocol);

  void SetKey(std::string publicKey, std::string projectId = "");
  // The next `count` envelopes are answered with `status` and not kept.
  void Refuse(int status, int count);
  std::vector<Report> Reports() const;
  int RefusedKeys() const;
  void Clear();

 private:
  void Envelope(const httplib::Request& req, httplib::Response& res);
  std::string Page() const;

  mutable std::mutex mutex_;
  std::string key_;
  std::string project_;
  std::vector<Report> reports_;
  std::set<std::string> seen_;
  int refuseStatus_ = 0;
  int refuseCount_ = 0;
  int refusedKeys_ = 0;
};

}  // namespace bg::local_service
