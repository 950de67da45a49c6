#pragma once
// The game backend's client API (log in with a social token, user data), behind an interface
// the cloud save calls, so that tests and other platforms can put another one in its place.
//
// Every request ends in exactly one of its two callbacks, on the frame thread, unless the client
// is destroyed first (then in none). Answers are checked before use: an answer that does not
// have the protocol's shape is a Malformed error, never a half-filled result.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/net/http.h"
#include "platform/services/online_error.h"
#include "platform/services/online_settings.h"

namespace bg {

// The user data as read, with the backend's DataVersion of it (it rises with every update).
struct UserDataAnswer {
  std::map<std::string, std::string> values;
  int64_t dataVersion = -1;  // -1: the answer did not say
  bool unchanged = false;    // nothing changed since the version asked about: no values came
};

struct BackendSession {
  std::string sessionTicket, playFabId, entityToken, entityId, entityType;
  bool newlyCreated = false;
};

class GameBackend {
 public:
  virtual ~GameBackend() = default;
  using OnError = std::function<void(const OnlineError&)>;

  // Logs in with the social network's access token, creating the account when allowed.
  virtual void LoginWithFacebook(const std::string& accessToken, bool createAccount,
                                 std::function<void(const BackendSession&)> onDone, OnError onError) = 0;
  // The most keys the backend takes in one update; a larger one is refused (Rejected).
  static constexpr size_t kMaxKeysPerUpdate = 10;
  // Sets (adds or replaces) the given keys of the player's user data.
  virtual void UpdateUserData(const std::map<std::string, std::string>& data, std::function<void()> onDone,
                              OnError onError) = 0;
  // The player's user data: key to value text.
  virtual void GetUserData(const std::string& playFabId,
                           std::function<void(const std::map<std::string, std::string>&)> onDone,
                           OnError onError) = 0;
  // The user data only when it changed since `sinceVersion` (a DataVersion the caller holds):
  // otherwise `unchanged` with no values.
  virtual void GetUserDataIfChanged(const std::string& playFabId, int64_t sinceVersion,
                                    std::function<void(const UserDataAnswer&)> onDone, OnError onError) {
    (void)sinceVersion;
    GetUserData(playFabId, [onDone](const std::map<std::string, std::string>& v) { onDone({v, -1, false}); },
                std::move(onError));
  }
  // The DataVersion the last update or read of the user data answered (-1: none yet).
  virtual int64_t LastDataVersion() const { return -1; }
  // The session the user data requests go with (empty: none).
  virtual void SetSessionTicket(std::string ticket) = 0;
  // Drops every request under way (no callback runs for them).
  virtual void CancelAll() = 0;
};

// The backend's REST client API over HTTP: JSON envelope {"code","status","data"} or
// {"code","error","errorCode","errorMessage"}, the session ticket in "X-Authorization".
class PlayFabRestBackend final : public GameBackend {
 public:
  explicit PlayFabRestBackend(const OnlineSettings& settings, HttpClient* http = nullptr);

  void LoginWithFacebook(const std::string& accessToken, bool createAccount,
                         std::function<void(const BackendSession&)> onDone, OnError onError) override;
  void UpdateUserData(const std::map<std::string, std::string>& data, std::function<void()> onDone,
                      OnError onError) override;
  void GetUserData(const std::string& playFabId,
                   std::function<void(const std::map<std::string, std::string>&)> onDone,
                   OnError onError) override;
  void GetUserDataIfChanged(const std::string& playFabId, int64_t sinceVersion,
                            std::function<void(const UserDataAnswer&)> onDone, OnError onError) override;
  int64_t LastDataVersion() const override { return dataVersion_; }
  void SetSessionTicket(std::string ticket) override { ticket_ = std::move(ticket); }
  void CancelAll() override { calls_.clear(); }

  // Reads an answer's envelope: the "data" object, or the error it carries.
  static bool ReadEnvelope(const HttpResponse& response, nlohmann::json* data, OnlineError* error);
  // Reads a user data answer; false (with `error`) when it does not have the protocol's shape.
  static bool ReadUserData(const nlohmann::json& data, UserDataAnswer* answer, OnlineError* error);

 private:
  void Call(const std::string& api, const nlohmann::json& body, bool withSession,
            std::function<void(const nlohmann::json&)> onData, OnError onError);

  OnlineSettings settings_;
  HttpClient* http_;
  std::string ticket_;
  int64_t dataVersion_ = -1;
  uint64_t nextCall_ = 0;
  std::map<uint64_t, HttpCall> calls_;
};

}  // namespace bg
