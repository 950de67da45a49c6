/*
 * Takes reports of one channel from the durable queue, has a sender turn them into an HTTP
 * request, and settles them by the sender's verdict on the answer. ReportUploader::Tick() drives
 * it: nothing happens while a call is pending or before nextAttempt_, then a handshake goes out if
 * the sender wants one, otherwise a batch. The callbacks move nextAttempt_ and failures_, which
 * decide when a later Tick() acts. The two senders differ in their envelope and in how they prove
 * who they are: one puts a secret in the address, the other signs the body with the SHA-256, HMAC
 * and Base64 code here.
 */
#include "platform/services/report_uploader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/services/social_network.h"
#include "platform/storage/json.h"

namespace bg {

// The order of the tests matters: 408 and 429 are picked out before the other 4xx codes fall
// through to Rejected, which makes the uploader drop the batch. So 204 is Accepted, 503 is Retry,
// and 302 or 413 is Rejected.
ReportSender::Verdict VerdictByStatus(const HttpResponse& response) {
  if (!response.Answered()) return ReportSender::Verdict::Retry;
  const int s = response.status;
  if (s >= 200 && s < 300) return ReportSender::Verdict::Accepted;
  if (s == 408 || s == 429 || s >= 500 || s == 0) return ReportSender::Verdict::Retry;
  return ReportSender::Verdict::Rejected;
}

namespace {

// SHA-256 of our own, so that the web build (which has no OpenSSL) signs the same way.
class Sha256 {
 public:
  // Input may come in pieces of any size: bytes gather in block_ and are compressed at each 64th,
  // so used_ is below 64 between calls. bits_ counts the whole message, not just what is buffered.
  void Update(const unsigned char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      block_[used_++] = data[i];
      if (used_ == 64) {
        Compress();
        used_ = 0;
      }
    }
    bits_ += static_cast<uint64_t>(size) * 8;
  }
  // Pads the message and gives the digest. The padding goes through Update() and changes the
  // state, so an object serves for one message only.
  std::array<unsigned char, 32> Finish() {
    // Saved first because the padding below also passes through Update() and would be counted in
    // bits_.
    const uint64_t bits = bits_;
    const unsigned char one = 0x80, zero = 0;
    // A one bit, then zeros up to byte 56, leave exactly eight bytes for the length. A 3-byte
    // message takes 0x80 and 52 zeros: 3 + 1 + 52 + 8 = 64. With 60 bytes the zeros run over into
    // a second block.
    Update(&one, 1);
    while (used_ != 56) Update(&zero, 1);
    unsigned char length[8];
    // Most significant byte first, as SHA-256 asks: a length of 24 bits ends in the byte 0x18.
    // These eight bytes fill the block, so the Update() after them runs the last Compress().
    for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    Update(length, 8);
    std::array<unsigned char, 32> out{};
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<unsigned char>(h_[i] >> (24 - 8 * j));
    }
    return out;
  }

 private:
  // n must be from 1 to 31, since a shift by 32 is undefined for a 32-bit value.
  static uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
  void Compress() {
    static constexpr uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      // Words are put together from bytes, high byte first, so the result does not depend on the
      // machine's byte order. The casts come before the shifts to keep a byte of 0x80 or more out
      // of the sign bit of an int.
      w[i] = static_cast<uint32_t>(block_[4 * i]) << 24 | static_cast<uint32_t>(block_[4 * i + 1]) << 16 |
             static_cast<uint32_t>(block_[4 * i + 2]) << 8 | block_[4 * i + 3];
    }
    // Each further word mixes four earlier ones; the sums are meant to wrap at 32 bits.
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // The order matters: each variable takes its neighbour's old value before that neighbour is
      // overwritten. e needs the old d, and a comes last because t1 and t2 already hold what it
      // needs.
      h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    // Added to the old state, not stored over it, which chains each block to those before it.
    h_[0] += a, h_[1] += b, h_[2] += c, h_[3] += d, h_[4] += e, h_[5] += f, h_[6] += g, h_[7] += h;
  }

  uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  unsigned char block_[64] = {};
  size_t used_ = 0;
  uint64_t bits_ = 0;
};

// Hashes a followed by b as one message without joining them in memory; HMAC uses this for its pad
// and the text after it.
std::array<unsigned char, 32> Sha256Of(std::string_view a, std::string_view b = {}) {
  Sha256 sha;
  sha.Update(reinterpret_cast<const unsigned char*>(a.data()), a.size());
  sha.Update(reinterpret_cast<const unsigned char*>(b.data()), b.size());
  return sha.Finish();
}

// Three bytes become four characters, with '=' for each byte missing at the end. The single byte
// 0x4D gives n = 0x4D0000, indexes 19 and 16, and so "TQ==". A 32-byte digest gives 44 characters,
// the last one '='.
std::string Base64(const unsigned char* data, size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < size; i += 3) {
    const uint32_t n = static_cast<uint32_t>(data[i]) << 16 |
                       (i + 1 < size ? static_cast<uint32_t>(data[i + 1]) << 8 : 0) |
                       (i + 2 < size ? data[i + 2] : 0);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < size ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < size ? kAlphabet[n & 63] : '=';
  }
  return out;
}

}  // namespace

std::string HmacSha256Base64(std::string_view key, std::string_view message) {
  unsigned char block[64] = {};
  // HMAC works with a key of exactly one 64-byte block: a longer key is replaced by its 32-byte
  // digest, and a shorter one keeps the zeros of the initialiser behind it.
  if (key.size() > 64) {
    const auto digest = Sha256Of(key);
    std::memcpy(block, digest.data(), digest.size());
  } else {
    std::memcpy(block, key.data(), key.size());
  }
  std::string inner(64, '\0'), outer(64, '\0');
  for (int i = 0; i < 64; ++i) {
    inner[static_cast<size_t>(i)] = static_cast<char>(block[i] ^ 0x36);
    outer[static_cast<size_t>(i)] = static_cast<char>(block[i] ^ 0x5c);
  }
  // The key goes in twice, under different masks: first before the message, then before the raw 32
  // bytes of the inner digest, not their text form.
  const auto innerDigest = Sha256Of(inner, message);
  const auto mac = Sha256Of(outer, std::string_view(reinterpret_cast<const char*>(innerDigest.data()),
                                                    innerDigest.size()));
  return Base64(mac.data(), mac.size());
}

// ---- measurement protocol ------------------------------------------------------------------

MeasurementSender::MeasurementSender(const AnalyticsSettings& settings, std::string clientId)
    : settings_(settings), clientId_(std::move(clientId)) {}

// A named event as the collector takes it. Reports stored by an older build carry the session
// as a text id, which the collector's clients never send: it is left out of those.
std::string MeasurementSender::EventForCollector(const std::string& stored) {
  // A cheap text search spares most work: only a report in which the member is followed directly
  // by a quote is parsed. Reports that do not parse go out as they were stored.
  if (stored.find("\"session_id\":\"") == std::string::npos) return stored;
  auto json = ParseJson(stored);
  if (!json || !json->is_object()) return stored;
  auto params = json->find("params");
  if (params != json->end() && params->is_object() && params->contains("session_id") &&
      !(*params)["session_id"].is_number_integer()) {
    params->erase("session_id");
  }
  return json->dump();
}

HttpRequest MeasurementSender::Batch(const std::vector<QueuedReport>& reports) {
  // The client id goes through the JSON writer for its quotes and escapes, while the stored events
  // are pasted in as text. Two events A and B give {"client_id":"x","events":[A,B]}, so each must
  // already be a complete object.
  std::string body = "{\"client_id\":" + nlohmann::json(clientId_).dump() + ",\"events\":[";
  for (size_t i = 0; i < reports.size(); ++i) {
    if (i) body += ',';
    body += EventForCollector(reports[i].body);
  }
  body += "]}";
  HttpRequest request;
  request.method = "POST";
  request.url = settings_.measurementBaseUrl + "/mp/collect?measurement_id=" +
                UrlEncode(settings_.measurementId) + "&api_secret=" +
                UrlEncode(settings_.measurementApiSecret);
  // The address for the log stops before the query, which carries the API secret.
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
  // The game key is part of the path here, so the log's address masks it.
  request.logUrl = settings_.gameAnalyticsBaseUrl + "/v2/***" + path;
  request.timeoutSeconds = settings_.requestTimeoutSeconds;
  request.Header("Content-Type", "application/json");
  // The signature covers the exact bytes sent, so the body must not change after this, and it has
  // to be signed before it is moved into the request.
  request.Header("Authorization", HmacSha256Base64(settings_.gameAnalyticsSecretKey, body));
  request.body = std::move(body);
  return request;
}

std::optional<HttpRequest> GameAnalyticsSender::Handshake() {
  // Once an init was accepted no other is due until Judge() sees a 401 and clears the flag.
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
  // Only an explicit false counts as switched off; a missing member, or one that is not a boolean,
  // lets the init pass. Retry keeps the events queued, and the init is asked again after the wait.
  if (enabled != json->end() && enabled->is_boolean() && !enabled->get<bool>()) {
    Log::Info("analytics: the progression collector is switched off for this game");
    return Verdict::Retry;
  }
  // The collector's time, to date the events by its clock rather than a device's that is off.
  auto serverTs = json->find("server_ts");
  // A missing or refused time does not fail the init, and an offset from an earlier answer stays
  // in force.
  if (serverTs != json->end()) {
    if (serverTs->is_number_integer() && serverTs->get<int64_t>() >= kEarliestServerTime &&
        serverTs->get<int64_t>() <= kLatestServerTime) {
      const double now = (Clock::Current().UtcNow() - DateTime::FromUnixSeconds(0)).TotalSeconds();
      // With a server time of 1700000100 and a device clock at 1700000000.4 the offset is 100; it
      // is negative when the device runs ahead.
      serverOffset_ = serverTs->get<int64_t>() - static_cast<int64_t>(std::floor(now));
    } else {
      Log::Warning("analytics: the progression collector's server_ts is not a time the game takes; refused");
    }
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
  // Tested before the general rule, under which a 401 would be Rejected and cost the reports.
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
  // The wait is 2 s after the first failure, 4 s after the second, 256 s after the eighth, and 300
  // s from the ninth on. The exponent is capped as well, so a long run of failures cannot make the
  // power grow without end.
  const double wait =
      std::min(kLongestRetrySeconds, kFirstRetrySeconds * std::pow(2.0, std::min(failures_ - 1, 16)));
  // Half of the wait is fixed and only the other half is scaled by the random value.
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
    // Looks again after the longest wait, while the flag above keeps the message to one per
    // uploader.
    nextAttempt_ = Now().AddSeconds(kLongestRetrySeconds);
    return;
  }
  if (const int64_t dropped = queue_.TakeDroppedCount(); dropped > 0) {
    Log::Warning("analytics: " + std::to_string(dropped) +
                 " reports were dropped, oldest first, while the queue was full");
  }
  // A handshake takes the whole turn: the batch waits for a later Tick(), after the answer has set
  // nextAttempt_.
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
  // Reports taken here must be settled by id, through Accepted() or Release(); each case of the
  // callback below does one of the two.
  std::vector<QueuedReport> batch =
      queue_.TakeBatch(sender_->Channel(), sender_->MaxCount(), sender_->MaxBytes());
  if (batch.empty()) {
    // Reports still on their way into the file go out at the next frame after they are in.
    if (!queue_.Writing(sender_->Channel())) nextAttempt_ = Now().AddSeconds(kIdleCheckSeconds);
    return;
  }
  // The answer comes after the batch has gone out of scope, so the callback carries the ids along.
  std::vector<int64_t> ids;
  ids.reserve(batch.size());
  for (const QueuedReport& r : batch) ids.push_back(r.id);
  call_ = HttpClient::Current().Send(
      sender_->Batch(batch), [this, ids = std::move(ids)](const HttpResponse& r) {
        switch (sender_->Judge(r)) {
          case ReportSender::Verdict::Accepted:
            queue_.Accepted(ids);
            failures_ = 0;
            // Due at once, so a long queue drains batch after batch with no idle wait between
            // them.
            nextAttempt_ = Now();
            break;
          case ReportSender::Verdict::Retry:
            queue_.Release(ids);
            Failed(r.Answered() ? "batch not taken (status " + std::to_string(r.status) + ")"
                                : "batch not sent (" + std::string(FailureName(r.failure)) + ")");
            break;
          case ReportSender::Verdict::Rejected:
            // The queue's Accepted() serves to remove refused reports too: released, they would be
            // sent and refused again. The collector did answer, so the run of failures ends, and
            // nextAttempt_, already past when the batch went out, lets the next Tick() carry on.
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
