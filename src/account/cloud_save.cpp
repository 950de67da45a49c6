#include "account/cloud_save.h"

#include <algorithm>
#include <cstdio>

#include "account/data_manager.h"
#include "account/facebook_login.h"
#include "level/file_utils.h"
#include "level/preference_keys.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/storage/credentials.h"
#include "platform/storage/json.h"
#include "platform/storage/preferences.h"

namespace bg {

PlayFabManager* PlayFabManager::Instance = nullptr;

namespace {

FacebookUIHandler* Views() {
  return FacebookManager::Instance ? &FacebookManager::Instance->facebookUIHandler : nullptr;
}

LoginType CurrentLoginType() {
  return static_cast<LoginType>(Preferences::GetInt(PreferenceKeys::LoginType, 0));
}

// A UTC date-time as the JSON text of an ISO 8601 string: "\"2026-12-25T10:12:30Z\"".
std::string LoginTimeJson(DateTime t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02dT%02d:%02d:%02dZ\"", t.Year(), t.Month(), t.Day(), t.Hour(),
                t.Minute(), t.Second());
  return buf;
}

std::optional<DateTime> ParseLoginTime(const std::string& text) {
  int y, mo, d, h, mi, s;
  if (std::sscanf(text.c_str(), "\"%4d-%2d-%2dT%2d:%2d:%2dZ\"", &y, &mo, &d, &h, &mi, &s) != 6) return std::nullopt;
  return DateTime::FromParts(y, mo, d, h, mi, s);
}

}  // namespace

void SetStoredLoginType(LoginType type) {
  if (DataManager::Instance) DataManager::Instance->SetLoginType(type);
  else Preferences::SetInt(PreferenceKeys::LoginType, static_cast<int>(type));
}

DataSyncStateType GetDataSyncState() {
  int v = Preferences::GetInt(PreferenceKeys::DataSyncState, 0);
  return v >= 0 && v <= 3 ? static_cast<DataSyncStateType>(v) : DataSyncStateType::None;
}

void SetDataSyncState(DataSyncStateType state) {
  Preferences::SetInt(PreferenceKeys::DataSyncState, static_cast<int>(state));
}

// --- PlayFabAuthentication

std::string PlayFabAuthentication::ToJson() const {
  return ToJsonText(nlohmann::json{{"ClientSessionTicket", ClientSessionTicket}, {"PlayFabId", PlayFabId},
                                   {"EntityToken", EntityToken}, {"EntityId", EntityId}, {"EntityType", EntityType}});
}

std::optional<PlayFabAuthentication> PlayFabAuthentication::FromJson(std::string_view text) {
  auto j = ParseJson(text);
  if (!j || !j->is_object()) return std::nullopt;
  PlayFabAuthentication a;
  auto take = [&](const char* member, std::string& out) {
    auto v = JsonStringAtMost(*j, member, 4096);
    if (v) out = *v;
    return v.has_value();
  };
  if (!take("ClientSessionTicket", a.ClientSessionTicket) || !take("PlayFabId", a.PlayFabId)) return std::nullopt;
  take("EntityToken", a.EntityToken);
  take("EntityId", a.EntityId);
  take("EntityType", a.EntityType);
  return a;
}

// --- PlayFabLogin

bool PlayFabLogin::IsLogin() {
  std::string last = Preferences::GetString(PreferenceKeys::PlayFabLastLogin);
  std::string stored = CredentialStore::Current().Get(PreferenceKeys::AuthenticationKey).value_or("");
  if (last.empty() || stored.empty()) return false;
  auto when = ParseLoginTime(last);
  auto auth = PlayFabAuthentication::FromJson(stored);
  if (!when || !auth || auth->Empty() || !(*when < Clock::Current().UtcNow())) return false;
  playFabAuthentication = *auth;
  backend_.SetSessionTicket(auth->ClientSessionTicket);
  return true;
}

void PlayFabLogin::AutoLogin() {
  std::string token = CredentialStore::Current().Get(PreferenceKeys::FacebookAccessToken).value_or("");
  if (!token.empty() && CurrentLoginType() == LoginType::Facebook) {
    LoginWithAccessToken(token, LoginApplyType::Autologin);
  } else {
    LogOutOfFacebook();
    LogOutFromPlayFab();
  }
}

void PlayFabLogin::LoginWithAccessToken(const std::string& accessToken, LoginApplyType type) {
  loginState = PlayfabLoginState::Connecting;
  loginApplyType_ = type;
  uint64_t attempt = ++attempt_;
  if (type == LoginApplyType::Customlogin) {
    owner_.StartRoutine(owner_.TimeOut(attempt, Clock::Current().UtcNow()));
  }
  backend_.LoginWithFacebook(
      accessToken, true,
      [this, attempt](const BackendSession& s) {
        if (attempt == attempt_) OnLoginSuccess(s);
      },
      [this, attempt, type](const OnlineError& e) {
        if (attempt != attempt_) return;
        if (type == LoginApplyType::Customlogin) OnPlayFabLoginFailError(e);
        else OnPlayfabErrorLogout(e);
      });
}

Routine PlayFabManager::TimeOut(uint64_t attempt, DateTime started) {
  DateTime due = started.AddSeconds(PlayFabLogin::kTimeOutSeconds);
  co_await WaitUntil([due] { return Clock::Current().UtcNow() >= due; });
  PlayFabLogin& login = *playFabLoginAPI_;
  if (attempt != login.attempt_ || login.loginState != PlayfabLoginState::Connecting) co_return;
  Log::Warning("cloud save: the login got no answer in 10 s");
  login.loginState = PlayfabLoginState::TimeOut;
  if (auto* v = Views()) v->ActiveFacebookFailedPopup();
  SetStoredLoginType(LoginType::None);
}

void PlayFabLogin::OnLoginSuccess(const BackendSession& s) {
  if (loginState == PlayfabLoginState::TimeOut) {
    // The player was already told it failed: the late answer changes nothing else.
    Log::Info("cloud save: a login answer came after the time-out and is dropped");
    LogOutOfFacebook();
    return;
  }
  playFabAuthentication = {s.sessionTicket, s.playFabId, s.entityToken, s.entityId, s.entityType};
  Preferences::SetString(PreferenceKeys::PlayFabLastLogin, LoginTimeJson(Clock::Current().UtcNow()));
  loginState = PlayfabLoginState::LoggedIn;
  // A background login belongs to a link made earlier: its state stays as it is, so a failed
  // background upload never undoes the link at the next start.
  if (loginApplyType_ == LoginApplyType::Customlogin) SetDataSyncState(DataSyncStateType::PlayfabLoggedIn);
  SetPlayFabAuthentication(playFabAuthentication);
  Log::Info(std::string("cloud save: logged in") + (s.newlyCreated ? " (new account)" : ""));
  if (loginApplyType_ == LoginApplyType::Autologin) {
    owner_.SendWholePlayerDataUpdated();
  } else if (s.newlyCreated) {
    owner_.SendWholePlayerData();
  } else {
    owner_.GetWholePlayerData();
  }
}

void PlayFabLogin::OnPlayFabLoginFailError(const OnlineError& e) {
  Log::Warning(std::string("cloud save: login failed: ") + OnlineErrorName(e.kind));
  loginState = PlayfabLoginState::LogginFailed;
  if (auto* v = Views()) v->ActiveFacebookFailedPopup();
  LogOutOfFacebook();
}

void PlayFabLogin::OnPlayfabErrorLogout(const OnlineError& e) {
  Log::Warning(std::string("cloud save: background login failed: ") + OnlineErrorName(e.kind));
  loginState = PlayfabLoginState::LogginFailed;
  LogOutOfFacebook();
}

void PlayFabLogin::LogOutFromPlayFab() {
  ++attempt_;  // answers still on the way belong to a session that is gone
  playFabAuthentication = {};
  backend_.SetSessionTicket({});
  CredentialStore::Current().Delete(PreferenceKeys::AuthenticationKey);
  SetStoredLoginType(LoginType::None);
  SetDataSyncState(DataSyncStateType::None);
}

void PlayFabLogin::SetPlayFabAuthentication(const PlayFabAuthentication& context) {
  backend_.SetSessionTicket(context.ClientSessionTicket);
  if (!CredentialStore::Current().Set(PreferenceKeys::AuthenticationKey, context.ToJson())) {
    Log::Warning("cloud save: the session could not be stored; the next upload logs in again");
  }
}

// --- PlayFabManager

PlayFabManager::PlayFabManager(std::unique_ptr<GameBackend> backend) : backend_(std::move(backend)) {
  if (!backend_) backend_ = std::make_unique<PlayFabRestBackend>(OnlineSettings::Current());
  playFabLoginAPI_ = std::make_unique<PlayFabLogin>(*this, *backend_);
  playerAPI_ = std::make_unique<PlayerApi>(*backend_);
  playerDataForPlayFab.coin = 250;
  playerDataForPlayFab.boosterList.clear();
}

PlayFabManager::~PlayFabManager() {
  backend_->CancelAll();
  if (Instance == this) Instance = nullptr;
}

void PlayFabManager::Awake() {
  world().GetSubsystem<HttpPump>();
}

void PlayFabManager::Start() {
  Instance = this;
  DataSyncStateType state = GetDataSyncState();
  if (state == DataSyncStateType::FbLoggedIn || state == DataSyncStateType::PlayfabLoggedIn) {
    Log::Info("cloud save: a link was interrupted last time; logging out so the next one starts afresh");
    LogOutOfFacebook();
    playFabLoginAPI_->LogOutFromPlayFab();
  }
}

void PlayFabManager::OnLevelWon() {
  if (CurrentLoginType() == LoginType::None) return;
  int count = Preferences::GetInt(PreferenceKeys::LevelWonCount, 0) + 1;
  Preferences::SetInt(PreferenceKeys::LevelWonCount, count);
  int gap = DataManager::Instance ? std::max(1, DataManager::Instance->gameConfiguration().SyncDataLevelGap) : 1;
  if (count % gap == 0) SendPlayerDataIfLogin();
}

void PlayFabManager::OnProgressReset() {
  if (CurrentLoginType() == LoginType::None) return;
  SendPlayerDataIfLogin();
}

void PlayFabManager::SendPlayerDataIfLogin() {
  dataSendType = DataSendType::AutoSend;
  if (playFabLoginAPI_->IsLogin()) SendWholePlayerDataUpdated();
  else playFabLoginAPI_->AutoLogin();
}

void PlayFabManager::SendWholePlayerData() {
  dataSendType = DataSendType::CustomSend;
  Send(true);
}

void PlayFabManager::SendWholePlayerDataUpdated() { Send(false); }

void PlayFabManager::Send(bool isLoggingIn) {
  if (uploadInFlight_) {
    queuedUpload_ = queuedUpload_.value_or(false) || isLoggingIn;
    return;
  }
  isLoggingIn_ = isLoggingIn;
  gameData_ = {{std::string(DataManager::preferenceKey), GetPlayerDataForPlayfabJson()}};
  uploadInFlight_ = true;
  auto next = [this] {
    uploadInFlight_ = false;
    if (auto queued = std::exchange(queuedUpload_, std::nullopt)) Send(*queued);
  };
  playerAPI_->UpdateUserData(
      gameData_,
      [this, next] {
        gameData_.clear();
        SetDataSyncState(DataSyncStateType::DataTransmitted);
        Log::Info("cloud save: the player record is uploaded");
        if (isLoggingIn_) {
          if (auto* v = Views()) v->ActiveFacebookSucessPopup();
        }
        next();
      },
      [this, next](const OnlineError& e) {
        OnPlayFabDataSendError(e);
        next();
      });
}

void PlayFabManager::OnPlayFabDataSendError(const OnlineError& e) {
  Log::Warning(std::string("cloud save: the upload failed: ") + OnlineErrorName(e.kind));
  // The state is not advanced: an interrupted link is undone at the next start, a periodic
  // upload is tried again at the next trigger. During a link the player may retry at once.
  if (isLoggingIn_) {
    if (auto* v = Views()) v->ActiveFacebookFailedPopup();
  }
}

void PlayFabManager::GetWholePlayerData() {
  playerAPI_->GetUserData(
      playFabLoginAPI_->playFabAuthentication.PlayFabId,
      [this](const std::map<std::string, std::string>& data) { OnAllDataReceived(data); },
      [this](const OnlineError& e) { OnPlayFabDataReceiveError(e); });
}

void PlayFabManager::OnPlayFabDataReceiveError(const OnlineError& e) {
  Log::Warning(std::string("cloud save: the download failed: ") + OnlineErrorName(e.kind));
  if (auto* v = Views()) v->ActiveFacebookFailedPopup();
}

void PlayFabManager::OnAllDataReceived(const std::map<std::string, std::string>& data) {
  auto it = data.find(std::string(DataManager::preferenceKey));
  if (it == data.end() || it->second.empty()) {
    // An account that never got a record: the device record becomes the server's.
    Log::Info("cloud save: the account has no record yet; uploading the device's");
    SendWholePlayerData();
    return;
  }
  std::string why;
  auto server = PlayerData::FromJson(it->second, &why);
  if (!server || !PlayerData::InGameRanges(it->second, &why)) {
    Log::Warning("cloud save: the server's record is not usable (" + why + "); the device keeps its own");
    OnPlayFabDataReceiveError({OnlineError::Kind::Malformed, 0, why});
    return;
  }
  playerDataForPlayFab = *server;
  if (!DataManager::Instance) return;
  const PlayerData& device = DataManager::Instance->playerData();
  if (auto* v = Views()) {
    v->syncFigures = {server->nextLevel, server->coin, device.nextLevel,
                      Preferences::GetInt(PreferenceKeys::NumCoins, device.coin)};
    v->ActiveFacebookProgressPopup();
  }
  // A record reset more often holds the only progress made since that reset: it wins whole,
  // whatever the other's level (a reset is never undone by a copy made before it). Between
  // records of the same count the further next level wins, a tie going to the server.
  const bool serverWins = server->progressResets != device.progressResets
                              ? server->progressResets > device.progressResets
                              : server->nextLevel >= device.nextLevel;
  if (serverWins) SaveServerData();
  else SaveDeviceData();
}

void PlayFabManager::SaveServerData() {
  if (!DataManager::Instance) return;
  PlayerData record = DataManager::Instance->playerData();
  record.coin = playerDataForPlayFab.coin;
  record.nextLevel = playerDataForPlayFab.nextLevel;
  if (!playerDataForPlayFab.boosterList.empty()) record.boosterList = playerDataForPlayFab.boosterList;
  // The server's progress was reset since this device's: what the device won before that reset
  // goes too.
  const bool resetSince = playerDataForPlayFab.progressResets > record.progressResets;
  record.progressResets = playerDataForPlayFab.progressResets;
  PreferenceBatch batch;
  // The balance the player sees follows the restored record.
  batch.SetInt(PreferenceKeys::NumCoins, record.coin);
  // Levels below the restored next level count as won: 3 stars where none are stored. Stars
  // the player earned stay, and the next level itself stays unplayed.
  const int last = FileUtils::LastShippedLevel();
  for (int n = 1; n <= last; ++n) {
    const std::string stars = PreferenceKeys::LevelStarsKey(n);
    if (resetSince) {
      if (n < record.nextLevel) batch.SetInt(stars, 3);
      else if (Preferences::HasKey(stars)) batch.DeleteKey(stars);
      if (Preferences::HasKey(PreferenceKeys::LevelScoreKey(n))) batch.DeleteKey(PreferenceKeys::LevelScoreKey(n));
    } else if (n < record.nextLevel && Preferences::GetInt(stars, 0) <= 0) {
      batch.SetInt(stars, 3);
    }
  }
  if (!DataManager::Instance->CommitRecord(std::move(batch), record)) {
    Log::Error("cloud save: the server's record could not be stored on the device");
    if (auto* v = Views()) v->ActiveFacebookFailedPopup();
    return;
  }
  SetDataSyncState(DataSyncStateType::DataTransmitted);
  Log::Info("cloud save: the server's record is restored (next level " + std::to_string(record.nextLevel) + ")");
  if (auto* v = Views()) v->ActiveFacebookSucessPopup();
}

void PlayFabManager::SaveDeviceData() {
  SendWholePlayerData();
  if (DataManager::Instance) DataManager::Instance->SavePlayerData();
  // Success is shown when the upload is done (its failure shows the failed view instead).
  if (auto* v = Views()) v->ActiveFacebookLoadingPopup();
}

std::string PlayFabManager::GetPlayerDataForPlayfabJson() const {
  PlayerData record = DataManager::Instance ? DataManager::Instance->playerData() : PlayerData{};
  record.coin = Preferences::GetInt(PreferenceKeys::NumCoins, record.coin);
  return record.ToJson();
}

}  // namespace bg
