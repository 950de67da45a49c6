#pragma once
// The cloud save: the backend session of a player logged in with Facebook, the cloud copy of
// the player record under the user-data key "PlayerData" with the stars under "LevelStars", the
// device-versus-server decision at a link and the upload every SyncDataLevelGap-th win while
// logged in.
//
// A link never lowers the player's figures silently: when one side is ahead on everything
// (level, coins, each booster, each level's stars) it is taken at once; when each side holds
// something the other lacks, the data-sync view stays up with both sides' figures and the
// player chooses, and the chosen side is taken whole. An upload never lowers what the account
// holds: it reads the account first and, when another device changed it since this one's last
// sync (the data version says), merges upward (see cloud_progress.h) on both sides.
//
// An upload refused for an expired session logs in again with the stored token and is tried
// once more; when that fails too, SyncStatus() is NotSynced and the upload waits for the next
// win or RetrySync().
//
// "Data_Sync_State" follows a player-requested link: FbLoggedIn -> PlayfabLoggedIn ->
// DataTransmitted. Found at FbLoggedIn or PlayfabLoggedIn at start (the game was killed during
// a link), it logs the player out, so the next link starts from scratch.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "account/cloud_progress.h"
#include "account/data_manager.h"
#include "account/player_data.h"
#include "platform/core/component.h"
#include "platform/core/date_time.h"
#include "platform/core/routine.h"
#include "platform/core/signal.h"
#include "platform/services/game_backend.h"

namespace bg {

enum class PlayfabLoginState : int32_t { None = 0, Connecting = 1, LoggedIn = 2, LogginFailed = 3, TimeOut = 4 };
enum class LoginApplyType : int32_t { Autologin = 0, Customlogin = 1 };
enum class DataSendType : int32_t { AutoSend = 0, CustomSend = 1 };
enum class DataSyncStateType : int32_t { None = 0, FbLoggedIn = 1, PlayfabLoggedIn = 2, DataTransmitted = 3 };
enum class CloudSyncStatus { Synced, Uploading, NotSynced };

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
  // A new session from the stored Facebook token, for an upload whose session expired; the
  // player is not logged out when it fails.
  void LogInAgain(std::function<void()> onDone, GameBackend::OnError onError);
  // The login under way, if any, is given up: its answer is dropped.
  void DropLogin() {
    ++attempt_;
    if (loginState == PlayfabLoginState::Connecting) loginState = PlayfabLoginState::None;
  }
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
  void UpdateUserData(const std::map<std::string, std::string>& data, std::function<void(int64_t)> onDone,
                      GameBackend::OnError onError) {
    backend_.UpdateUserData(data, std::move(onDone), std::move(onError));
  }
  void GetUserData(const std::string& playFabId, std::function<void(const UserData&)> onDone,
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
  // The account's record at a link: compared with the device's, taken or uploaded when one
  // side is ahead on everything; otherwise the data-sync view stays up for the player.
  void OnAllDataReceived(const UserData& data);
  void SaveServerData();  // the account's record, with its stars, replaces the device's whole
  void SaveDeviceData();  // the device's record replaces the account's whole
  // The cloud copy built from the player record, with the coin balance the player has.
  std::string GetPlayerDataForPlayfabJson() const;
  // The device's side: the record with the balance, the stars of each shipped level.
  CloudProgress DeviceProgress() const;

  bool UploadInFlight() const { return uploadInFlight_; }
  CloudSyncStatus SyncStatus() const { return syncStatus_; }
  Signal<CloudSyncStatus> SyncStatusChanged;
  // The settings' retry of an upload that failed.
  void RetrySync();

 protected:
  void Awake() override;
  void Start() override;

 private:
  friend class PlayFabLogin;
  void Send(bool isLoggingIn);
  // A background upload: the account is read, merged upward with the device, then written.
  void ReadAndMerge(bool loggedInAgain);
  void Write(CloudProgress progress, bool loggedInAgain);
  // An upload's failure: once for an expired session, `retry` runs after a new login.
  void UploadFailed(const OnlineError& error, bool loggedInAgain, std::function<void()> retry);
  void UploadDone();
  void SetSyncStatus(CloudSyncStatus status);
  // `progress` on the device in one write with the account's data version it came with: taken
  // whole (stars included), or raising only (a merge).
  bool ApplyToDevice(const CloudProgress& progress, bool whole, int64_t dataVersion);
  void ForgetSync();
  // The account's side from its user data; nullopt with `why` empty when it holds no record,
  // with `why` saying what is wrong when its record or stars are not usable.
  static std::optional<CloudProgress> ServerProgress(const UserData& data, std::string* why);
  void OnPlayFabDataSendError(const OnlineError& error);
  void OnPlayFabDataReceiveError(const OnlineError& error);
  Routine TimeOut(uint64_t attempt, DateTime started);

  std::unique_ptr<GameBackend> backend_;
  std::unique_ptr<PlayFabLogin> playFabLoginAPI_;
  std::unique_ptr<PlayerApi> playerAPI_;
  std::map<std::string, std::string> gameData_;
  bool isLoggingIn_ = false;
  bool uploadInFlight_ = false;
  uint64_t session_ = 0;  // a logout makes the answers of uploads under way stale
  CloudSyncStatus syncStatus_ = CloudSyncStatus::Synced;
  bool uploadWaiting_ = false;  // failed; goes with the next win or a retry
  // The account's side at a link, kept while the player chooses.
  CloudProgress serverProgress_;
  int64_t serverVersion_ = 0;
  // An upload asked for while one was in flight: sent when it ends, with the newest record.
  std::optional<bool> queuedUpload_;  // its isLoggingIn
};

}  // namespace bg
