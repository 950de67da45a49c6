/*
 * Talks to the Graph service for the device login, the profile and the picture. Each public
 * request builds its address and body and passes them to Send(), which applies the common timeout
 * and holds the call until its answer. Answers go through ReadJson(), which gives either a JSON
 * object or an OnlineError, and each handler then calls either onDone or onError. Failures passed
 * to onError are logged first by Report(). A device login starts with RequestDeviceCode(), whose
 * code is then given to PollDeviceLogin() until that yields an access token or a final state.
 */
#include "platform/services/social_network.h"

#include "platform/core/log.h"
#include "platform/storage/json.h"

namespace bg {

using nlohmann::json;

// Percent-encodes the bytes outside the unreserved set, so "a|b" becomes "a%7Cb" and a space
// "%20", not '+'. The loop variable is unsigned because a negative char would be invalid for
// isalnum and would give a wrong index into hex.
std::string UrlEncode(std::string_view value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

namespace {

// The Graph error object of an answer, as one of our kinds; false when the answer has none.
bool GraphError(const json& body, OnlineError* error, int* subcode) {
  // The member is tested before it is read, because operator[] on a const JSON object must not be
  // used with a missing key.
  if (!body.is_object() || !body.contains("error") || !body["error"].is_object()) return false;
  const json& e = body["error"];
  // An error without a code counts as 0 and so ends up as Rejected.
  int code = JsonInt(e, "code").value_or(0);
  *subcode = JsonInt(e, "error_subcode").value_or(0);
  error->code = code;
  error->kind = code == 190                               ? OnlineError::Kind::InvalidToken
                : (code == 4 || code == 17 || code == 341) ? OnlineError::Kind::RateLimited
                                                          : OnlineError::Kind::Rejected;
  error->detail = "Graph error " + std::to_string(code) + "/" + std::to_string(*subcode);
  return true;
}

// The JSON object of an answer, or the error it stands for.
std::optional<json> ReadJson(const HttpResponse& r, OnlineError* error, int* subcode) {
  *subcode = 0;
  if (!r.Answered()) {
    error->kind = r.failure == HttpResponse::Failure::Timeout ? OnlineError::Kind::Timeout : OnlineError::Kind::Network;
    error->detail = std::string(FailureName(r.failure));
    return std::nullopt;
  }
  auto body = ParseJson(r.body);
  // Looked at before the status, so that a refusal sent with a 4xx keeps its own code and subcode;
  // the status checks below would call it Malformed.
  if (body && GraphError(*body, error, subcode)) return std::nullopt;
  if (r.status >= 500) {
    *error = {OnlineError::Kind::Server, 0, "HTTP " + std::to_string(r.status)};
    return std::nullopt;
  }
  // Any status from 300 to 499 without a Graph error object ends here, even when its body is a
  // JSON object.
  if (!body || !body->is_object() || r.status >= 300) {
    *error = {OnlineError::Kind::Malformed, 0, "HTTP " + std::to_string(r.status) + ", not a JSON object"};
    return std::nullopt;
  }
  return body;
}

void Report(const char* what, const OnlineError& e) {
  Log::Warning(std::string("graph ") + what + ": " + OnlineErrorName(e.kind) + " (" + e.detail + ")");
}

}  // namespace

GraphSocialNetwork::GraphSocialNetwork(const OnlineSettings& settings, HttpClient* http)
    : settings_(settings), http_(http ? http : &HttpClient::Current()) {}

std::string GraphSocialNetwork::Url(const std::string& path) const {
  std::string base = settings_.graphBaseUrl;
  if (!settings_.graphVersion.empty()) base += "/" + settings_.graphVersion;
  return base + path;
}

std::string GraphSocialNetwork::AppToken() const {
  // The '|' between id and client token is not allowed bare in a form body, so callers pass the
  // result through UrlEncode().
  return settings_.facebookAppId + "|" + settings_.facebookClientToken;
}

void GraphSocialNetwork::Send(HttpRequest request, std::function<void(const HttpResponse&)> onAnswer) {
  request.timeoutSeconds = settings_.requestTimeoutSeconds;
  // Each request has its own number, so several can be under way and an answer removes only its
  // own entry.
  uint64_t id = nextCall_++;
  calls_[id] = http_->Send(std::move(request), [this, id, onAnswer = std::move(onAnswer)](const HttpResponse& r) {
    calls_.erase(id);
    onAnswer(r);
  });
}

void GraphSocialNetwork::RequestDeviceCode(std::function<void(const DeviceCode&)> onDone, OnError onError) {
  HttpRequest r;
  r.method = "POST";
  r.url = Url("/device/login");
  r.body = "access_token=" + UrlEncode(AppToken()) + "&scope=" + UrlEncode("public_profile,email");
  r.maxResponseBytes = 64 * 1024;
  r.Header("Content-Type", "application/x-www-form-urlencoded");
  Send(std::move(r), [onDone, onError](const HttpResponse& answer) {
    OnlineError e;
    int sub = 0;
    auto body = ReadJson(answer, &e, &sub);
    if (body) {
      DeviceCode c;
      auto code = JsonStringAtMost(*body, "code", 512);
      auto user = JsonStringAtMost(*body, "user_code", 64);
      auto uri = JsonStringAtMost(*body, "verification_uri", 512);
      // The poll interval and the code's life, when given, must be within the game's ranges: an
      // answer outside them is refused, never stretched to fit.
      auto interval = JsonIntIn(*body, "interval", 1, 60);
      auto expires = JsonIntIn(*body, "expires_in", 10, 3600);
      // An absent member and one out of range both come back empty, so contains() tells them
      // apart: with no "interval" the default of 5 seconds is used, while an interval of 0 refuses
      // the answer.
      const bool timesOk = (interval || !body->contains("interval")) && (expires || !body->contains("expires_in"));
      if (code && user && uri && !code->empty() && !user->empty() && !uri->empty() && timesOk) {
        c.code = *code;
        c.userCode = *user;
        c.verificationUri = *uri;
        c.intervalSeconds = interval.value_or(5);
        c.expiresInSeconds = expires.value_or(420);
        return onDone(c);
      }
      e = {OnlineError::Kind::Malformed, 0,
           timesOk ? "device code answer without code, user_code or verification_uri"
                   : "device code answer with an interval or lifetime out of range"};
    }
    Report("device/login", e);
    onError(e);
  });
}

void GraphSocialNetwork::PollDeviceLogin(const std::string& code, std::function<void(const DevicePoll&)> onDone,
                                         OnError onError) {
  HttpRequest r;
  r.method = "POST";
  r.url = Url("/device/login_status");
  r.body = "access_token=" + UrlEncode(AppToken()) + "&code=" + UrlEncode(code);
  r.maxResponseBytes = 64 * 1024;
  r.Header("Content-Type", "application/x-www-form-urlencoded");
  Send(std::move(r), [onDone, onError](const HttpResponse& answer) {
    OnlineError e;
    int sub = 0;
    auto body = ReadJson(answer, &e, &sub);
    DevicePoll p;
    if (!body) {
      // Waiting for the user comes back as a Graph error, so these four subcodes are states of the
      // login and go to onDone without a log line. A failure with no Graph error has subcode 0 and
      // falls through to onError.
      switch (sub) {
        case 1349174: p.state = DevicePoll::State::Pending; return onDone(p);
        case 1349172: p.state = DevicePoll::State::TooFast; return onDone(p);
        case 1349152: p.state = DevicePoll::State::Expired; return onDone(p);
        case 1349173: p.state = DevicePoll::State::Declined; return onDone(p);
        default: break;
      }
    } else if (auto token = JsonStringAtMost(*body, "access_token", 4096); token && !token->empty()) {
      p.state = DevicePoll::State::Approved;
      p.accessToken = *token;
      return onDone(p);
    } else {
      e = {OnlineError::Kind::Malformed, 0, "login status without access_token"};
    }
    Report("device/login_status", e);
    onError(e);
  });
}

void GraphSocialNetwork::GetProfile(const std::string& accessToken, std::function<void(const std::string&)> onDone,
                                    OnError onError) {
  HttpRequest r;
  // The field list has commas and brackets, so it is encoded as one value: "height(675)" goes out
  // as "height%28675%29".
  r.url = Url("/me?fields=" + UrlEncode("id,name,email,picture.height(675).width(675)") +
              "&access_token=" + UrlEncode(accessToken));
  r.maxResponseBytes = 64 * 1024;
  Send(std::move(r), [onDone, onError](const HttpResponse& answer) {
    OnlineError e;
    int sub = 0;
    auto body = ReadJson(answer, &e, &sub);
    if (body) {
      // The listener gets the raw JSON text, of which only the id was checked; name, email and
      // picture may be absent.
      if (auto id = JsonStringAtMost(*body, "id", 128); id && !id->empty()) return onDone(answer.body);
      e = {OnlineError::Kind::Malformed, 0, "profile without id"};
    }
    Report("me", e);
    onError(e);
  });
}

void GraphSocialNetwork::GetPicture(const std::string& accessToken, std::function<void(const std::string&)> onDone,
                                    OnError onError) {
  HttpRequest r;
  r.url = Url("/me/picture?type=square&height=194&width=194&access_token=" + UrlEncode(accessToken));
  r.maxResponseBytes = kMaxPictureBytes;
  Send(std::move(r), [onDone, onError](const HttpResponse& answer) {
    OnlineError e;
    // The image test comes first because picture bytes are not JSON and would be reported as
    // Malformed. rfind with position 0 is a prefix test: "image/jpeg" passes, "text/html" does
    // not.
    if (answer.Answered() && answer.status == 200 && answer.contentType.rfind("image/", 0) == 0) {
      return onDone(answer.body);
    }
    int sub = 0;
    // When ReadJson() fails it has already filled e; when it succeeds, the answer was a plain JSON
    // object in place of a picture, which needs an error of its own.
    if (ReadJson(answer, &e, &sub)) e = {OnlineError::Kind::Malformed, 0, "picture answer is not an image"};
    Report("me/picture", e);
    onError(e);
  });
}

}  // namespace bg
