#pragma once
// Sends the durable queue's reports of one collector in batches, from the frame thread: one
// request at a time, the reports removed from the queue only when the collector accepted them,
// and after a failure a wait that doubles with each failure in a row (up to a ceiling) with a
// random part, so that many players coming back online do not all send at once.
//
// Two collectors: the measurement protocol of a web stream for the named events, and the
// progression collector (an init per session, then signed event batches).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/date_time.h"
#include "platform/core/random.h"
#include "platform/net/http.h"
#include "platform/services/analytics_settings.h"
#include "platform/storage/report_queue.h"

namespace bg {

class ReportSender {
 public:
  enum class Verdict {
    Accepted,  // the collector took them
    Retry,     // no answer, busy, or not now: try again later
    Rejected   // the collector will never take these (a malformed batch): they are dropped
  };
  virtual ~ReportSender() = default;
  virtual std::string_view Channel() const = 0;
  virtual bool Configured() const = 0;
  virtual size_t MaxCount() const = 0;
  virtual size_t MaxBytes() const = 0;
  // A request to make before any batch (nullopt when none is due).
  virtual std::optional<HttpRequest> Handshake() { return std::nullopt; }
  virtual Verdict HandshakeAnswer(const HttpResponse&) { return Verdict::Accepted; }
  virtual HttpRequest Batch(const std::vector<QueuedReport>& reports) = 0;
  virtual Verdict Judge(const HttpResponse& response) = 0;
};

// The verdict of a plain collector by the HTTP status: 2xx taken, 408/429/5xx and no answer
// retried, any other refusal dropped.
ReportSender::Verdict VerdictByStatus(const HttpResponse& response);

// base64(HMAC-SHA256(key, message)), the progression collector's signature.
std::string HmacSha256Base64(std::string_view key, std::string_view message);

// Named events ({"name":..., "params":{...}} each) to a web stream, 25 a request.
class MeasurementSender final : public ReportSender {
 public:
  static constexpr std::string_view kChannel = "measurement";
  MeasurementSender(const AnalyticsSettings& settings, std::string clientId);
  std::string_view Channel() const override { return kChannel; }
  bool Configured() const override { return settings_.MeasurementConfigured(); }
  size_t MaxCount() const override { return 25; }
  size_t MaxBytes() const override { return 120 * 1024; }
  HttpRequest Batch(const std::vector<QueuedReport>& reports) override;
  Verdict Judge(const HttpResponse& response) override { return VerdictByStatus(response); }
  static std::string EventForCollector(const std::string& stored);

 private:
  AnalyticsSettings settings_;
  std::string clientId_;
};

// Progression, design, ad and business events (each a complete event object) to the
// progression collector: an init once a session, then JSON arrays signed with the secret key.
class GameAnalyticsSender final : public ReportSender {
 public:
  static constexpr std::string_view kChannel = "gameanalytics";
  GameAnalyticsSender(const AnalyticsSettings& settings, std::string platform,
                      std::string osVersion);
  std::string_view Channel() const override { return kChannel; }
  bool Configured() const override { return settings_.GameAnalyticsConfigured(); }
  size_t MaxCount() const override { return 100; }
  size_t MaxBytes() const override { return 900 * 1024; }
  std::optional<HttpRequest> Handshake() override;
  Verdict HandshakeAnswer(const HttpResponse& response) override;
  HttpRequest Batch(const std::vector<QueuedReport>& reports) override;
  Verdict Judge(const HttpResponse& response) override;
  bool Initialised() const { return initialised_; }
  // The collector's clock minus ours in whole seconds, from the last init answer whose
  // "server_ts" was a time the game takes (nullopt until one came).
  std::optional<int64_t> ServerOffset() const { return serverOffset_; }
  // The range of "server_ts" taken: from 2020 to 2100. Outside it the answer's time is refused.
  static constexpr int64_t kEarliestServerTime = 1577836800;
  static constexpr int64_t kLatestServerTime = 4102444800;

 private:
  HttpRequest Signed(const std::string& path, std::string body) const;

  AnalyticsSettings settings_;
  std::string platform_;
  std::string osVersion_;
  bool initialised_ = false;
  std::optional<int64_t> serverOffset_;
};

class ReportUploader {
 public:
  static constexpr double kFirstRetrySeconds = 2;
  static constexpr double kLongestRetrySeconds = 300;
  static constexpr double kIdleCheckSeconds = 1;

  ReportUploader(ReportQueue& queue, std::unique_ptr<ReportSender> sender, uint64_t seed);
  // Once a frame: starts the next request when one is due.
  void Tick();
  bool Busy() const { return call_.Pending(); }
  int FailuresInARow() const { return failures_; }
  ReportSender& Sender() { return *sender_; }

 private:
  void Failed(std::string_view why);
  DateTime Now() const;

  ReportQueue& queue_;
  std::unique_ptr<ReportSender> sender_;
  Random random_;
  HttpCall call_;
  DateTime nextAttempt_;
  int failures_ = 0;
  bool unconfiguredLogged_ = false;
};

}  // namespace bg
