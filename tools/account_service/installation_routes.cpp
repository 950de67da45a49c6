/*
 * Keeps app installations and their auth tokens in two maps and decides whether a token is still
 * good. Create registers an id and hands out a refresh token with a first auth token; Generate
 * trades the refresh token for further auth tokens. Both go through Issue, which records the
 * expiry that FetchRefusal and Accepts compare with the clock. One non-recursive mutex guards
 * keys, maps and counters; the public methods using them after construction lock it, so code
 * holding it must not call those.
 */
#include "installation_routes.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>

namespace bg::local_service {

namespace {

using nlohmann::json;

double Now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The alphabet has exactly 64 characters, so the remainder of 64 picks each equally often. The
// generator is shared between threads, hence the lock.
std::string Random(size_t chars) {
  static std::mutex m;
  static std::mt19937_64 gen{std::random_device{}()};
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::lock_guard lock(m);
  std::string out;
  for (size_t i = 0; i < chars; ++i) out += kAlphabet[gen() % 64];
  return out;
}

void Error(httplib::Response& res, int code, const char* status, const std::string& message) {
  res.status = code;
  res.set_content(json{{"error", {{"code", code}, {"message", message}, {"status", status}}}}.dump(),
                  "application/json");
}

// The cast matters: isalnum is undefined for the negative values a plain char can hold.
bool ValidFid(const std::string& fid) {
  if (fid.size() != 22) return false;
  for (char c : fid) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  }
  return true;
}

}  // namespace

// getenv gives null for an unset variable, which a std::string cannot be assigned from.
Installations::Installations() {
  const char* key = std::getenv("BG_FIREBASE_API_KEY");
  apiKey_ = key ? key : "";
  const char* app = std::getenv("BG_FIREBASE_APP_ID");
  appId_ = app ? app : "";
}

void Installations::SetAppId(std::string appId) {
  std::lock_guard lock(mutex_);
  appId_ = std::move(appId);
}

// Checks run in order key, app id, token, and the first failure decides the answer.
std::pair<int, std::string> Installations::FetchRefusal(const std::string& authToken, const std::string& apiKey,
                                                        const std::string& appId) const {
  std::lock_guard lock(mutex_);
  if (apiKey.empty() || (!apiKey_.empty() && apiKey != apiKey_)) {
    return {400, "API key not valid. Please pass a valid API key."};
  }
  if (appId.empty() || (!appId_.empty() && appId != appId_)) return {400, "appId is missing or not this project's"};
  auto found = authUntil_.find(authToken);
  // A token is refused from the very second it runs out, the same limit as in Accepts.
  if (found == authUntil_.end() || found->second <= Now()) return {401, "installation auth token not valid"};
  return {0, ""};
}

void Installations::Register(httplib::Server& server, const Wrap& protocol) {
  server.Post(R"(/v1/projects/([^/]+)/installations)",
              protocol([this](const httplib::Request& q, httplib::Response& r) { Create(q, r); }));
  server.Post(R"(/v1/projects/([^/]+)/installations/([^/]+)/authTokens:generate)",
              protocol([this](const httplib::Request& q, httplib::Response& r) { Generate(q, r); }));
  server.Post("/_test/installations/expire", [this](const httplib::Request&, httplib::Response& res) {
    ExpireAuthTokens();
    res.set_content("{}", "application/json");
  });
}

void Installations::SetApiKey(std::string key) {
  std::lock_guard lock(mutex_);
  apiKey_ = std::move(key);
}

// Affects tokens issued from now on; earlier ones keep the expiry stored with them.
void Installations::SetTokenLifetime(int seconds) {
  std::lock_guard lock(mutex_);
  lifetime_ = seconds;
}

bool Installations::Accepts(const std::string& authToken) const {
  std::lock_guard lock(mutex_);
  auto found = authUntil_.find(authToken);
  return found != authUntil_.end() && found->second > Now();
}

void Installations::ExpireAuthTokens() {
  std::lock_guard lock(mutex_);
  authUntil_.clear();
}

int Installations::Registrations() const {
  std::lock_guard lock(mutex_);
  return registrations_;
}

int Installations::Renewals() const {
  std::lock_guard lock(mutex_);
  return renewals_;
}

// The caller holds mutex_. With the default lifetime a token issued at second 1000 runs out at
// 605800.
std::string Installations::Issue(const std::string& fid) {
  std::string token = "fis." + fid + "." + Random(40);
  authUntil_[token] = Now() + lifetime_;
  return token;
}

void Installations::Create(const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(mutex_);
  const std::string key = req.get_header_value("x-goog-api-key");
  if (key.empty() || (!apiKey_.empty() && key != apiKey_)) {
    return Error(res, 403, "PERMISSION_DENIED", "API key not valid");
  }
  auto body = json::parse(req.body, nullptr, false);
  // The order of these tests matters: the fid is read as a string after its presence and type are
  // known.
  if (!body.is_object() || !body.contains("fid") || !body["fid"].is_string() ||
      !ValidFid(body["fid"].get<std::string>()) || body.value("authVersion", "") != "FIS_v2") {
    return Error(res, 400, "INVALID_ARGUMENT", "a fid of 22 characters and authVersion FIS_v2");
  }
  const std::string appId = body.contains("appId") && body["appId"].is_string() ? body["appId"].get<std::string>() : "";
  if (appId.empty() || (!appId_.empty() && appId != appId_)) {
    return Error(res, 400, "INVALID_ARGUMENT", "Invalid app id");
  }
  const std::string fid = body["fid"].get<std::string>();
  const std::string refresh = "fisr." + Random(48);
  // Registering the same fid again replaces its refresh token, so the former one no longer matches
  // in Generate. Auth tokens already issued stay valid.
  refreshOf_[fid] = refresh;
  ++registrations_;
  res.set_content(json{{"name", "projects/" + std::string(req.matches[1]) + "/installations/" + fid},
                       {"fid", fid},
                       {"refreshToken", refresh},
                       {"authToken", {{"token", Issue(fid)}, {"expiresIn", std::to_string(lifetime_) + "s"}}}}
                      .dump(),
                  "application/json");
}

void Installations::Generate(const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(mutex_);
  const std::string fid = req.matches[2];
  auto found = refreshOf_.find(fid);
  if (found == refreshOf_.end()) return Error(res, 404, "NOT_FOUND", "no such installation");
  // The header must equal the scheme, one space and the stored token. The refresh token itself is
  // kept for the next renewal.
  if (req.get_header_value("Authorization") != "FIS_v2 " + found->second) {
    return Error(res, 401, "UNAUTHENTICATED", "the refresh token does not match");
  }
  ++renewals_;
  res.set_content(json{{"token", Issue(fid)}, {"expiresIn", std::to_string(lifetime_) + "s"}}.dump(),
                  "application/json");
}

}  // namespace bg::local_service
