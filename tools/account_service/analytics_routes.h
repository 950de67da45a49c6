#pragma once
// The local stand-ins of the analytics collectors (the named events' measurement protocol and
// the signed progression collector) and of the remote configuration fetch. Every event accepted
// is kept, in order, for tests and the page "/_analytics"; a progression request whose signature
// does not match the secret key is refused with 401; a repeated event id is taken once.
//
// Both check the events' shape as the real collectors' validation does and refuse a batch with
// a bad one (400, naming the field): named events need a number for "session_id", a whole
// number of milliseconds from 1 for "engagement_time_msec" and whole microseconds for
// "timestamp_micros"; progression events a lowercase version-4 "session_id", "session_num" from
// 1, a whole "client_ts", a "Start", "Fail" or "Complete" event id of one to three parts, and
// "attempt_num" (from 1) on Complete only. POST /_test/analytics/clock?offset=SECONDS moves the
// progression collector's clock as its init answers tell it (a device clock that is off).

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

class AnalyticsCollectors {
 public:
  struct Event {
    std::string channel;  // "measurement" or "gameanalytics"
    nlohmann::json event;
  };
  // When set, requests must carry these; when empty any value is taken (the signature is then
  // checked against an empty secret key).
  struct Keys {
    std::string measurementId;
    std::string apiSecret;
    std::string gameKey;
    std::string secretKey;
  };

  // The keys from the environment the game reads too (BG_MEASUREMENT_ID,
  // BG_MEASUREMENT_API_SECRET, BG_GAMEANALYTICS_GAME_KEY, BG_GAMEANALYTICS_SECRET_KEY), so that
  // ./play's game and service agree; unset ones are taken as empty.
  AnalyticsCollectors();

  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  using Wrap = std::function<Handler(Handler)>;
  void Register(httplib::Server& server, const Wrap& protocol);

  void SetKeys(Keys keys);
  // The collectors' clock, unix seconds (the system clock unless a test sets its own).
  void SetClock(std::function<double()> unixNow);
  // The progression collector's init answers with its clock moved by this many seconds (a
  // device clock that is off, seen from the other side); with a value set by
  // SetServerTs, that value instead.
  void SetClockOffset(int64_t seconds);
  void SetServerTs(nlohmann::json value);
  // Named events left out because they were dated more than 72 hours back or ahead of the
  // collector's clock (the real collector drops those too).
  int StaleEvents() const;
  std::vector<Event> Events() const;
  void Clear();
  // The remote configuration's values ("" removes one).
  void SetRemoteValue(const std::string& key, const std::string& value);
  int RefusedSignatures() const;
  // When set, a fetch this refuses ({status, message}; status 0: taken) is answered with that
  // status: the installation's auth token, the API key, the app id.
  using FetchCheck = std::function<std::pair<int, std::string>(const std::string& authToken, const std::string& apiKey,
                                                               const std::string& appId)>;
  void SetFetchCheck(FetchCheck check);
  // The ETag of the remote values now served (it changes with every change of a value).
  std::string RemoteETag() const;

 private:
  void Measurement(const httplib::Request& req, httplib::Response& res);
  void Collector(const httplib::Request& req, httplib::Response& res, bool init);
  void Fetch(const httplib::Request& req, httplib::Response& res);
  std::string Page() const;

  mutable std::mutex mutex_;
  Keys keys_;
  std::vector<Event> events_;
  std::set<std::string> seenIds_;
  nlohmann::json remote_ = nlohmann::json::object();
  int refused_ = 0;
  int stale_ = 0;
  int64_t clockOffset_ = 0;
  nlohmann::json serverTs_;  // null: the clock's
  std::function<double()> now_;
  FetchCheck fetchCheck_;
  int templateVersion_ = 1;
};

}  // namespace bg::local_service
