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

struct BackendSession {
  std::string sessionTicket, playFabId, entityToken, entityId, entityType;
  bool newlyCreated = false;
};

// The player's user data as the backend holds it: key to value text, and the data version, which
// the backend raises with every change (0 for an account that never had any).
struct UserData {
  std::map<std::string, std::string> values;
  int64_t dataVersion = 0;
  // Asked only if changed since a version the caller holds, and it did not: no values came.
  bool unchanged = false;
};

class GameBackend {
 public:
  virtual ~GameBackend() = default;
  using OnError = std::function<void(const OnlineError&)>;

  // Logs in with the social network's access token, creating the account when allowed.
  virtual void LoginWithFacebook(const std::string& accessToken, bool createAccount,
                                 std::function<void(const BackendSession&)> onDone, OnError onError) = 0;
  // Sets (adds or replaces) the given keys of the player's user data; done with the data
  // version the change made.
  virtual void UpdateUserData(const std::map<std::string, std::string>& data,
                              std::function<void(int64_t dataVersion)> onDone, OnError onError) = 0;
  // The player's user data with its data version.
  virtual void GetUserData(const std::string& playFabId, std::function<void(const UserData&)> onDone,
                           OnError onError) = 0;
  // The user data only when its version is newer than `sinceVersion` (the data version the
  // caller holds; the backend's "IfChangedFromDataVersion"): otherwise `unchanged` with no values.
  virtual void GetUserDataIfChanged(const std::string& playFabId, int64_t sinceVersion,
                                    std::function<void(const UserData&)> onDone, OnError onError) {
    (void)sinceVersion;
    GetUserData(playFabId, std::move(onDone), std::move(onError));
  }
  // The most keys the backend takes in one update; a larger one is refused (Rejected).
  static constexpr size_t kMaxKeysPerUpdate = 10;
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
  void UpdateUserData(const std::map<std::string, std::string>& data,
                      std::function<void(int64_t dataVersion)> onDone, OnError onError) override;
  void GetUserData(const std::string& playFabId, std::function<void(const UserData&)> onDone,
                   OnError onError) override;
  void GetUserDataIfChanged(const std::string& playFabId, int64_t sinceVersion,
                            std::function<void(const UserData&)> onDone, OnError onError) override;
  void SetSessionTicket(std::string ticket) override { ticket_ = std::move(ticket); }
  void CancelAll() override { calls_.clear(); }

  // Reads an answer's envelope: the "data" object, or the error it carries.
  static bool ReadEnvelope(const HttpResponse& response, nlohmann::json* data, OnlineError* error);
  // Reads a user data answer's "data"; false (with `error`) when it does not have the shape.
  static bool ReadUserData(const nlohmann::json& data, UserData* out, OnlineError* error);

 private:
  void Call(const std::string& api, const nlohmann::json& body, bool withSession,
            std::function<void(const nlohmann::json&)> onData, OnError onError);

  OnlineSettings settings_;
  HttpClient* http_;
  std::string ticket_;
  uint64_t nextCall_ = 0;
  std::map<uint64_t, HttpCall> calls_;
};

}  // namespace bg
