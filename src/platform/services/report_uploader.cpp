#include "platform/services/report_uploader.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/services/social_network.h"
#include "platform/storage/json.h"

namespace bg {

ReportSender::Verdict VerdictByStatus(const HttpResponse& response) {
  if (!response.Answered()) return ReportSender::Verdict::Retry;
  const int s = response.status;
  if (s >= 200 && s < 300) return ReportSender::Verdict::Accepted;
  if (s == 408 || s == 429 || s >= 500 || s == 0) return ReportSender::Verdict::Retry;
  return ReportSender::Verdict::Rejected;
}

std::string HmacSha256Base64(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  std::string encoded(4 * ((length + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest,
                                      static_cast<int>(length));
  encoded.resize(static_cast<size_t>(std::max(written, 0)));
  return encoded;
}

// ---- measurement protocol ------------------------------------------------------------------

MeasurementSender::MeasurementSender(const AnalyticsSettings& settings, std::string clientId)
    : settings_(settings), clientId_(std::move(clientId)) {}

HttpRequest MeasurementSender::Batch(const std::vector<QueuedReport>& reports) {
  std::string body = "{\"client_id\":" + nlohmann::json(clientId_).dump() + ",\"events\":[";
  for (size_t i = 0; i < reports.size(); ++i) {
    if (i) body += ',';
    body += reports[i].body;
  }
  body += "]}";
  HttpRequest request;
  request.method = "POST";
  request.url = settings_.measurementBaseUrl + "/mp/collect?measurement_id=" +
                UrlEncode(settings_.measurementId) + "&api_secret=" +
                UrlEncode(settings_.measurementApiSecret);
  request.logUrl = settings_.measurementBaseUrl + "/mp/collect";
  request.timeoutSeconds = settings_.requestTimeoutSeconds;
  request.Header("Content-Type", "application/json");
  request.body = std::move(body);
  return request;
}

// ---- progression collector -----------------------------------------------------------------

GameAnalyticsSender::GameAnalyticsSender(const AnalyticsSettings& settings, std::string platform,
                                         std::string osVersion)
    : settings_(settings), platform_(std::move(platform)), osVersion_(std::move(osVersion)) {}

HttpRequest GameAnalyticsSender::Signed(const std::string& path, std::string body) const {
  HttpRequest request;
  request.method = "POST";
  request.url = settings_.gameAnalyticsBaseUrl + "/v2/" + UrlEncode(settings_.gameAnalyticsGameKey) +
                path;
  request.logUrl = settings_.gameAnalyticsBaseUrl + "/v2/***" + path;
  request.timeoutSeconds = settings_.requestTimeoutSeconds;
  request.Header("Content-Type", "application/json");
  request.Header("Authorization", HmacSha256Base64(settings_.gameAnalyticsSecretKey, body));
  request.body = std::move(body);
  return request;
}

std::optional<HttpRequest> GameAnalyticsSender::Handshake() {
  if (initialised_) return std::nullopt;
  const nlohmann::json body = {
      {"platform", platform_}, {"os_version", osVersion_}, {"sdk_version", "rest api v2"}};
  return Signed("/init", body.dump());
}

ReportSender::Verdict GameAnalyticsSender::HandshakeAnswer(const HttpResponse& response) {
  Verdict verdict = VerdictByStatus(response);
  if (verdict != Verdict::Accepted) {
    // Wrong keys are not the reports' fault: they wait for the keys to be mended.
    return Verdict::Retry;
  }
  auto json = ParseJson(response.body);
  if (!json || !json->is_object()) {
    Log::Warning("analytics: the progression collector's init answer is not a JSON object");
    return Verdict::Retry;
  }
  auto enabled = json->find("enabled");
  if (enabled != json->end() && enabled->is_boolean() && !enabled->get<bool>()) {
    Log::Info("analytics: the progression collector is switched off for this game");
    return Verdict::Retry;
  }
  initialised_ = true;
  return Verdict::Accepted;
}

HttpRequest GameAnalyticsSender::Batch(const std::vector<QueuedReport>& reports) {
  std::string body = "[";
  for (size_t i = 0; i < reports.size(); ++i) {
    if (i) body += ',';
    body += reports[i].body;
  }
  body += ']';
  return Signed("/events", std::move(body));
}

ReportSender::Verdict GameAnalyticsSender::Judge(const HttpResponse& response) {
  if (response.Answered() && response.status == 401) {
    initialised_ = false;  // keys or signature refused: init again before the next batch
    return Verdict::Retry;
  }
  return VerdictByStatus(response);
}

// ---- uploader ------------------------------------------------------------------------------

ReportUploader::ReportUploader(ReportQueue& queue, std::unique_ptr<ReportSender> sender,
                               uint64_t seed)
    : queue_(queue), sender_(std::move(sender)), random_(seed), nextAttempt_(Now()) {}

DateTime ReportUploader::Now() const { return Clock::Current().UtcNow(); }

void ReportUploader::Failed(std::string_view why) {
  ++failures_;
  const double wait =
      std::min(kLongestRetrySeconds, kFirstRetrySeconds * std::pow(2.0, std::min(failures_ - 1, 16)));
  const double jittered = wait * (0.5 + 0.5 * static_cast<double>(random_.Value()));
  nextAttempt_ = Now().AddSeconds(jittered);
  Log::Info("analytics: " + std::string(sender_->Channel()) + " " + std::string(why) +
            "; trying again in " + std::to_string(static_cast<int>(std::ceil(jittered))) + " s");
}

void ReportUploader::Tick() {
  if (call_.Pending() || Now() < nextAttempt_) return;
  if (!sender_->Configured()) {
    if (!unconfiguredLogged_) {
      unconfiguredLogged_ = true;
      Log::Info("analytics: no keys for " + std::string(sender_->Channel()) +
                "; its reports stay queued");
    }
    nextAttempt_ = Now().AddSeconds(kLongestRetrySeconds);
    return;
  }
  if (const int64_t dropped = queue_.TakeDroppedCount(); dropped > 0) {
    Log::Warning("analytics: " + std::to_string(dropped) +
                 " reports were dropped, oldest first, while the queue was full");
  }
  if (auto handshake = sender_->Handshake()) {
    call_ = HttpClient::Current().Send(std::move(*handshake), [this](const HttpResponse& r) {
      if (sender_->HandshakeAnswer(r) == ReportSender::Verdict::Accepted) {
        failures_ = 0;
        nextAttempt_ = Now();
      } else {
        Failed("init not accepted");
      }
    });
    return;
  }
  std::vector<QueuedReport> batch =
      queue_.TakeBatch(sender_->Channel(), sender_->MaxCount(), sender_->MaxBytes());
  if (batch.empty()) {
    nextAttempt_ = Now().AddSeconds(kIdleCheckSeconds);
    return;
  }
  std::vector<int64_t> ids;
  ids.reserve(batch.size());
  for (const QueuedReport& r : batch) ids.push_back(r.id);
  call_ = HttpClient::Current().Send(
      sender_->Batch(batch), [this, ids = std::move(ids)](const HttpResponse& r) {
        switch (sender_->Judge(r)) {
          case ReportSender::Verdict::Accepted:
            queue_.Accepted(ids);
            failures_ = 0;
            nextAttempt_ = Now();
            break;
          case ReportSender::Verdict::Retry:
            queue_.Release(ids);
            Failed(r.Answered() ? "batch not taken (status " + std::to_string(r.status) + ")"
                                : "batch not sent (" + std::string(FailureName(r.failure)) + ")");
            break;
          case ReportSender::Verdict::Rejected:
            queue_.Accepted(ids);
            failures_ = 0;
            Log::Warning("analytics: " + std::string(sender_->Channel()) + " refused a batch of " +
                         std::to_string(ids.size()) + " reports (status " +
                         std::to_string(r.status) + "); they are dropped");
            break;
        }
      });
}

}  // namespace bg
