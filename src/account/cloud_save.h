#pragma once
// The cloud save: the backend session of a player logged in with Facebook, the cloud copy of
// the player record under the user-data key "PlayerData", the device-versus-server decision at
// a link (the further next level wins, a tie goes to the server) and the upload every
// SyncDataLevelGap-th win while logged in.
//
// "Data_Sync_State" follows a player-requested link: FbLoggedIn -> PlayfabLoggedIn ->
// DataTransmitted. Found at FbLoggedIn or PlayfabLoggedIn at start (the game was killed during
// a link), it logs the player out, so the next link starts from scratch.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "account/data_manager.h"
#include "account/player_data.h"
#include "platform/core/component.h"
#include "platform/core/date_time.h"
#include "platform/core/routine.h"
#include "platform/services/game_backend.h"

namespace bg {

enum class PlayfabLoginState : int32_t { None = 0, Connecting = 1, LoggedIn = 2, LogginFailed = 3, TimeOut = 4 };
enum class LoginApplyType : int32_t { Autologin = 0, Customlogin = 1 };
enum class DataSendType : int32_t { AutoSend = 0, CustomSend = 1 };
enum class DataSyncStateType : int32_t { None = 0, FbLoggedIn = 1, PlayfabLoggedIn = 2, DataTransmitted = 3 };

DataSyncStateType GetDataSyncState();
void SetDataSyncState(DataSyncStateType state);
// "Login_Type", through the player record's owner when there is one.
void SetStoredLoginType(LoginType type);

// The backend session, kept as JSON under "Authentication_Key" in the credential store.
struct PlayFabAuthentication {
  std::string ClientSessionTicket, PlayFabId, EntityToken, EntityId, EntityType;
  std::string ToJson() const;
  static std::optional<PlayFabAuthentication> FromJson(std::string_view text);
  bool Empty() const { return ClientSessionTicket.empty(); }
};

// The cloud copy of the player record (same JSON form as PlayerData).
using PlayerDataForPlayFab = PlayerData;

class PlayFabManager;

class PlayFabLogin {
 public:
  PlayFabLogin(PlayFabManager& owner, GameBackend& backend) : owner_(owner), backend_(backend) {}

  PlayfabLoginState loginState = PlayfabLoginState::None;
  PlayFabAuthentication playFabAuthentication;

  // A stored session and login time earlier than now: the session is loaded and handed to the
  // backend client.
  bool IsLogin();
  void AutoLogin();
  void LoginWithAccessToken(const std::string& accessToken, LoginApplyType loginApplyType);
  void LogOutFromPlayFab();
  void SetPlayFabAuthentication(const PlayFabAuthentication& context);

  // How long a player-requested login waits for its answer.
  static constexpr double kTimeOutSeconds = 10.0;

 private:
  friend class PlayFabManager;
  void OnLoginSuccess(const BackendSession& session);
  void OnPlayFabLoginFailError(const OnlineError& error);
  void OnPlayfabErrorLogout(const OnlineError& error);

  PlayFabManager& owner_;
  GameBackend& backend_;
  LoginApplyType loginApplyType_ = LoginApplyType::Autologin;
  uint64_t attempt_ = 0;  // a newer login makes the answers of older ones stale
};

class PlayerApi {
 public:
  explicit PlayerApi(GameBackend& backend) : backend_(backend) {}
  void UpdateUserData(const std::map<std::string, std::string>& data, std::function<void()> onDone,
                      GameBackend::OnError onError) {
    backend_.UpdateUserData(data, std::move(onDone), std::move(onError));
  }
  void GetUserData(const std::string& playFabId, std::function<void(const std::map<std::string, std::string>&)> onDone,
                   GameBackend::OnError onError) {
    backend_.GetUserData(playFabId, std::move(onDone), std::move(onError));
  }

 private:
  GameBackend& backend_;
};

class PlayFabManager : public Component {
 public:
  // The backend client from the online settings when none is given.
  explicit PlayFabManager(std::unique_ptr<GameBackend> backend = nullptr);
  ~PlayFabManager() override;

  static PlayFabManager* Instance;

  PlayFabLogin& playFabLoginAPI() { return *playFabLoginAPI_; }
  PlayerApi& playerAPI() { return *playerAPI_; }
  DataSendType dataSendType = DataSendType::AutoSend;
  // The last record received from the server.
  PlayerDataForPlayFab playerDataForPlayFab;

  // After a won level was recorded: counts it while logged in and uploads every
  // SyncDataLevelGap-th one.
  void OnLevelWon();
  // After the player reset their progress: while logged in the reset record goes up at once
  // (it wins over the older copy on the server at every later link or restore anyway).
  void OnProgressReset();
  void SendPlayerDataIfLogin();
  void SendWholePlayerData();         // the upload of a link the player asked for
  void SendWholePlayerDataUpdated();  // a background upload
  void GetWholePlayerData();
  void OnAllDataReceived(const std::map<std::string, std::string>& data);
  void SaveServerData();
  void SaveDeviceData();
  // The cloud copy built from the player record, with the coin balance the player has.
  std::string GetPlayerDataForPlayfabJson() const;

  bool UploadInFlight() const { return uploadInFlight_; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  friend class PlayFabLogin;
  void Send(bool isLoggingIn);
  void OnPlayFabDataSendError(const OnlineError& error);
  void OnPlayFabDataReceiveError(const OnlineError& error);
  Routine TimeOut(uint64_t attempt, DateTime started);

  std::unique_ptr<GameBackend> backend_;
  std::unique_ptr<PlayFabLogin> playFabLoginAPI_;
  std::unique_ptr<PlayerApi> playerAPI_;
  std::map<std::string, std::string> gameData_;
  bool isLoggingIn_ = false;
  bool uploadInFlight_ = false;
  // An upload asked for while one was in flight: sent when it ends, with the newest record.
  std::optional<bool> queuedUpload_;  // its isLoggingIn
};

}  // namespace bg
