#pragma once
// The social network's Graph API: the profile and picture queries and the login for devices
// without a browser login (a code the person enters on another screen, then polling), behind
// an interface the social login calls.
//
// Every request ends in exactly one of its callbacks on the frame thread, unless the client is
// destroyed first (then in none). Answers are checked before use.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/net/http.h"
#include "platform/services/online_error.h"
#include "platform/services/online_settings.h"

namespace bg {

struct DeviceCode {
  std::string code;             // sent back when polling (never shown, never logged)
  std::string userCode;         // shown to the person
  std::string verificationUri;  // where the person enters it
  int intervalSeconds = 5;
  int expiresInSeconds = 420;
};

struct DevicePoll {
  enum class State { Approved, Pending, TooFast, Expired, Declined };
  State state = State::Pending;
  std::string accessToken;  // when Approved
};

class SocialNetwork {
 public:
  virtual ~SocialNetwork() = default;
  using OnError = std::function<void(const OnlineError&)>;

  virtual void RequestDeviceCode(std::function<void(const DeviceCode&)> onDone, OnError onError) = 0;
  virtual void PollDeviceLogin(const std::string& code, std::function<void(const DevicePoll&)> onDone,
                               OnError onError) = 0;
  // GET "me?fields=id,name,email,picture.height(675).width(675)": the answer's JSON text.
  virtual void GetProfile(const std::string& accessToken, std::function<void(const std::string&)> onDone,
                          OnError onError) = 0;
  // GET "/me/picture?type=square&height=194&width=194": the image file's bytes.
  virtual void GetPicture(const std::string& accessToken, std::function<void(const std::string&)> onDone,
                          OnError onError) = 0;
  virtual void CancelAll() = 0;
};

class GraphSocialNetwork final : public SocialNetwork {
 public:
  explicit GraphSocialNetwork(const OnlineSettings& settings, HttpClient* http = nullptr);

  void RequestDeviceCode(std::function<void(const DeviceCode&)> onDone, OnError onError) override;
  void PollDeviceLogin(const std::string& code, std::function<void(const DevicePoll&)> onDone,
                       OnError onError) override;
  void GetProfile(const std::string& accessToken, std::function<void(const std::string&)> onDone,
                  OnError onError) override;
  void GetPicture(const std::string& accessToken, std::function<void(const std::string&)> onDone,
                  OnError onError) override;
  void CancelAll() override { calls_.clear(); }

  // The largest picture file taken (the picture is 194 pixels square).
  static constexpr size_t kMaxPictureBytes = 2u << 20;

 private:
  void Send(HttpRequest request, std::function<void(const HttpResponse&)> onAnswer);
  std::string Url(const std::string& path) const;
  std::string AppToken() const;

  OnlineSettings settings_;
  HttpClient* http_;
  uint64_t nextCall_ = 0;
  std::map<uint64_t, HttpCall> calls_;
};

// Form and query encoding of a value.
std::string UrlEncode(std::string_view value);

}  // namespace bg
