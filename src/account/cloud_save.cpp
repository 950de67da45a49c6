/*
 * Keeps a player's progress in step with an account on a backend. A login the player starts
 * uploads the device's progress to a new account, or downloads an existing one and compares the
 * two; a background upload reads the account, merges and writes the result. Results arrive in
 * callbacks, so attempt_ numbers the logins and session_ the uploads' sessions, and an answer
 * carrying an old number is dropped. One upload runs at a time, with later requests folded into a
 * single queued one. The stored sync state records how far a link got, so that an interrupted one
 * can be undone at the next start.
 */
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

// Null while there is no FacebookManager, so callers check it and go on without showing a view.
FacebookUIHandler* Views() {
  return FacebookManager::Instance ? &FacebookManager::Instance->facebookUIHandler : nullptr;
}

LoginType CurrentLoginType() {
  return static_cast<LoginType>(Preferences::GetInt(PreferenceKeys::LoginType, 0));
}

// A UTC date-time as the JSON text of an ISO 8601 string: "\"2026-12-25T10:12:30Z\"".
std::string LoginTimeJson(DateTime t) {
  // A four-digit year gives 22 characters, quotes included, plus the terminator, so 40 leaves
  // room.
  char buf[40];
  std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02dT%02d:%02d:%02dZ\"", t.Year(), t.Month(), t.Day(), t.Hour(),
                t.Minute(), t.Second());
  return buf;
}

// Reads the form LoginTimeJson writes, with its opening quote. Text that does not yield all six
// numbers gives nullopt, which IsLogin treats as not logged in.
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

// A stored number outside 0 to 3, say 7, reads as None instead of being cast to a state the code
// does not handle.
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

// The ticket and the player id are required. The three entity members are optional: take leaves
// the field empty when one is not accepted, and its result is ignored for them.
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
  // Decides from stored data alone, without asking the server. The last login must lie in the
  // past, so a clock set back before it counts as logged out. A true result also has an effect: it
  // loads the stored session and hands its ticket to the backend, which the calls that follow rely
  // on. A ticket the server has let expire still passes here and is dealt with in UploadFailed.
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
    // Without a token, or with another login type, there is nothing to log in with, so the link is
    // dropped. LogOutFromPlayFab ends in ForgetSync, which also takes the status back from the
    // Uploading that SendPlayerDataIfLogin set.
    LogOutOfFacebook();
    LogOutFromPlayFab();
  }
}

void PlayFabLogin::LoginWithAccessToken(const std::string& accessToken, LoginApplyType type) {
  loginState = PlayfabLoginState::Connecting;
  loginApplyType_ = type;
  // Both callbacks and the timeout keep this number. A newer login or a logout raises attempt_,
  // after which a late answer to this one no longer matches and is ignored.
  uint64_t attempt = ++attempt_;
  // Only a login the player is waiting for gets a time limit.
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

// Waits on the clock rather than on the request, then looks at what became of the login.
Routine PlayFabManager::TimeOut(uint64_t attempt, DateTime started) {
  DateTime due = started.AddSeconds(PlayFabLogin::kTimeOutSeconds);
  co_await WaitUntil([due] { return Clock::Current().UtcNow() >= due; });
  PlayFabLogin& login = *playFabLoginAPI_;
  // Ends quietly if the login was answered or replaced. If this routine watches attempt 4 and the
  // player has started attempt 5, the numbers differ and the new login is left alone.
  if (attempt != login.attempt_ || login.loginState != PlayfabLoginState::Connecting) co_return;
  Log::Warning("cloud save: the login got no answer in 10 s");
  login.loginState = PlayfabLoginState::TimeOut;
  // Its answer, should it still come, is dropped; a retry the player starts meanwhile is a
  // login of its own and goes on untouched.
  ++login.attempt_;
  if (auto* v = Views()) v->ActiveFacebookFailedPopup();
  LogOutOfFacebook();
  SetStoredLoginType(LoginType::None);
}

void PlayFabLogin::OnLoginSuccess(const BackendSession& s) {
  playFabAuthentication = {s.sessionTicket, s.playFabId, s.entityToken, s.entityId, s.entityType};
  Preferences::SetString(PreferenceKeys::PlayFabLastLogin, LoginTimeJson(Clock::Current().UtcNow()));
  loginState = PlayfabLoginState::LoggedIn;
  // A background login belongs to a link made earlier: its state stays as it is, so a failed
  // background upload never undoes the link at the next start.
  if (loginApplyType_ == LoginApplyType::Customlogin) SetDataSyncState(DataSyncStateType::PlayfabLoggedIn);
  // The ticket has to reach the backend before the calls below, which act for this session.
  SetPlayFabAuthentication(playFabAuthentication);
  Log::Info(std::string("cloud save: logged in") + (s.newlyCreated ? " (new account)" : ""));
  // A background login goes on to a merge. A link to a new account has nothing to compare, so the
  // device's progress goes up whole; a link to an existing account downloads first and decides in
  // OnAllDataReceived.
  if (loginApplyType_ == LoginApplyType::Autologin) {
    owner_.SendWholePlayerDataUpdated();
  } else if (s.newlyCreated) {
    owner_.SendWholePlayerData();
  } else {
    owner_.GetWholePlayerData();
  }
}

// Takes failures of logins the player started, so it shows the failed view. Background failures go
// to OnPlayfabErrorLogout, which shows none.
void PlayFabLogin::OnPlayFabLoginFailError(const OnlineError& e) {
  Log::Warning(std::string("cloud save: login failed: ") + OnlineErrorName(e.kind));
  loginState = PlayfabLoginState::LogginFailed;
  if (auto* v = Views()) v->ActiveFacebookFailedPopup();
  LogOutOfFacebook();
}

void PlayFabLogin::OnPlayfabErrorLogout(const OnlineError& e) {
  // The link stays: the upload this login was for waits, and the settings offer a retry.
  Log::Warning(std::string("cloud save: background login failed: ") + OnlineErrorName(e.kind));
  loginState = PlayfabLoginState::LogginFailed;
  // The waiting flag makes OnLevelWon send at the next win whatever the level gap, and the
  // NotSynced status is the one in which RetrySync acts.
  owner_.uploadWaiting_ = true;
  owner_.SetSyncStatus(CloudSyncStatus::NotSynced);
}

// Renews the session in the middle of an upload. Unlike OnLoginSuccess it starts no transfer and
// leaves the data sync state alone; the caller continues in onDone.
void PlayFabLogin::LogInAgain(std::function<void()> onDone, GameBackend::OnError onError) {
  std::string token = CredentialStore::Current().Get(PreferenceKeys::FacebookAccessToken).value_or("");
  // With no token, onError runs at once, before this method returns.
  if (token.empty()) return onError({OnlineError::Kind::InvalidToken, 0, "no stored login token"});
  uint64_t attempt = ++attempt_;
  loginState = PlayfabLoginState::Connecting;
  backend_.LoginWithFacebook(
      token, true,
      [this, attempt, onDone](const BackendSession& s) {
        // After a logout neither callback runs, and none is needed, since ForgetSync has already
        // cleared the upload they belonged to.
        if (attempt != attempt_) return;
        playFabAuthentication = {s.sessionTicket, s.playFabId, s.entityToken, s.entityId, s.entityType};
        Preferences::SetString(PreferenceKeys::PlayFabLastLogin, LoginTimeJson(Clock::Current().UtcNow()));
        loginState = PlayfabLoginState::LoggedIn;
        SetPlayFabAuthentication(playFabAuthentication);
        onDone();
      },
      [this, attempt, onError](const OnlineError& e) {
        if (attempt != attempt_) return;
        loginState = PlayfabLoginState::LogginFailed;
        onError(e);
      });
}

// Ends the session in memory, in the backend and in the credential store, then clears the link and
// what was remembered of its last sync. The stored session must go too, or IsLogin would bring it
// back.
void PlayFabLogin::LogOutFromPlayFab() {
  ++attempt_;  // answers still on the way belong to a session that is gone
  playFabAuthentication = {};
  backend_.SetSessionTicket({});
  CredentialStore::Current().Delete(PreferenceKeys::AuthenticationKey);
  SetStoredLoginType(LoginType::None);
  SetDataSyncState(DataSyncStateType::None);
  owner_.ForgetSync();
}

void PlayFabLogin::SetPlayFabAuthentication(const PlayFabAuthentication& context) {
  backend_.SetSessionTicket(context.ClientSessionTicket);
  if (!CredentialStore::Current().Set(PreferenceKeys::AuthenticationKey, context.ToJson())) {
    Log::Warning("cloud save: the session could not be stored; the next upload logs in again");
  }
}

// --- PlayFabManager

PlayFabManager::PlayFabManager(std::unique_ptr<GameBackend> backend) : backend_(std::move(backend)) {
  // A null backend selects the REST one. This comes first because the login and the player API
  // below are built on *backend_.
  if (!backend_) backend_ = std::make_unique<PlayFabRestBackend>(OnlineSettings::Current());
  playFabLoginAPI_ = std::make_unique<PlayFabLogin>(*this, *backend_);
  playerAPI_ = std::make_unique<PlayerApi>(*backend_);
  playerDataForPlayFab.coin = 250;
  playerDataForPlayFab.boosterList.clear();
}

PlayFabManager::~PlayFabManager() {
  // Callbacks still waiting hold a raw this, so they are cancelled before the members go.
  backend_->CancelAll();
  // Leaves Instance alone if another manager has taken it over.
  if (Instance == this) Instance = nullptr;
}

void PlayFabManager::Awake() {
  world().GetSubsystem<HttpPump>();
}

void PlayFabManager::Start() {
  Instance = this;
  DataSyncStateType state = GetDataSyncState();
  // These two states mean a link began but did not reach DataTransmitted, which Write and
  // SaveServerData set once one side's progress has been taken over.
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
  // With a gap of 3, the wins counted 3, 6 and 9 upload. The minimum of 1 keeps the remainder
  // below from dividing by zero, and an upload left waiting goes with the next win whatever the
  // count.
  int gap = DataManager::Instance ? std::max(1, DataManager::Instance->gameConfiguration().SyncDataLevelGap) : 1;
  if (count % gap == 0 || uploadWaiting_) SendPlayerDataIfLogin();
}

void PlayFabManager::RetrySync() {
  // Acts only after a failure, so a second press while an upload runs does nothing.
  if (CurrentLoginType() == LoginType::None || syncStatus_ != CloudSyncStatus::NotSynced) return;
  SendPlayerDataIfLogin();
}

void PlayFabManager::SetSyncStatus(CloudSyncStatus status) {
  // Listeners hear of changes only. The field is set before Emit, so a listener that leads back
  // here with the same status stops at this line.
  if (status == syncStatus_) return;
  syncStatus_ = status;
  SyncStatusChanged.Emit(status);
}

// A reset goes up at once, without waiting for the level gap. Its higher reset count is what makes
// it win in ReadAndMerge.
void PlayFabManager::OnProgressReset() {
  if (CurrentLoginType() == LoginType::None) return;
  SendPlayerDataIfLogin();
}

void PlayFabManager::SendPlayerDataIfLogin() {
  dataSendType = DataSendType::AutoSend;
  if (playFabLoginAPI_->IsLogin()) {
    SendWholePlayerDataUpdated();
  } else {
    // The login comes first here, so the status is set before Send runs. Once logged in,
    // OnLoginSuccess calls SendWholePlayerDataUpdated itself.
    SetSyncStatus(CloudSyncStatus::Uploading);
    playFabLoginAPI_->AutoLogin();
  }
}

void PlayFabManager::SendWholePlayerData() {
  dataSendType = DataSendType::CustomSend;
  Send(true);
}

void PlayFabManager::SendWholePlayerDataUpdated() { Send(false); }

void PlayFabManager::Send(bool isLoggingIn) {
  if (uploadInFlight_) {
    // Requests made during an upload fold into one, and a link's request is not lost: false then
    // true gives true, and a later false leaves it true. No figures are kept with it, since Send
    // collects the device's progress when the queued upload runs.
    queuedUpload_ = queuedUpload_.value_or(false) || isLoggingIn;
    return;
  }
  isLoggingIn_ = isLoggingIn;
  // Stays set until UploadDone or ForgetSync clears it, so each way an upload ends has to reach
  // one of them.
  uploadInFlight_ = true;
  SetSyncStatus(CloudSyncStatus::Uploading);
  // The upload of a link carries the side the player chose (or the one ahead on everything)
  // whole; a background upload merges with the account first.
  if (isLoggingIn) Write(DeviceProgress(), false);
  else ReadAndMerge(false);
}

// Reads the account, settles the figures on the device, then writes them. loggedInAgain says the
// session was already renewed for this upload; it is passed on to Write so that the renewal
// happens at most once.
void PlayFabManager::ReadAndMerge(bool loggedInAgain) {
  const uint64_t session = session_;
  playerAPI_->GetUserData(
      playFabLoginAPI_->playFabAuthentication.PlayFabId,
      [this, session, loggedInAgain](const UserData& data) {
        if (session != session_) return;
        // Read when the answer arrives, not when the request was made, so a level won in between
        // is included.
        CloudProgress device = DeviceProgress();
        std::string why;
        auto server = ServerProgress(data, &why);
        // An empty reason means the account has no record yet. Either way the device's progress
        // goes up unmerged.
        if (!server) {
          if (!why.empty()) Log::Warning("cloud save: the account's record is not usable (" + why + "); the device's replaces it");
          return Write(device, loggedInAgain);
        }
        // A record reset more often wins whole: this device's reset goes up as it is, another
        // device's reset is taken here (what this device won before it goes too).
        if (device.record.progressResets > server->record.progressResets) return Write(device, loggedInAgain);
        if (server->record.progressResets > device.record.progressResets) {
          // Taken whole, so stars and figures may go down here. Nothing is written back, because
          // the account already holds this record.
          if (!ApplyToDevice(*server, true, data.dataVersion)) {
            return UploadFailed({OnlineError::Kind::Rejected, 0, "device store refused the account's record"}, true,
                                nullptr);
          }
          Log::Info("cloud save: the account's progress was reset on another device; taken here");
          uploadWaiting_ = false;
          SetSyncStatus(CloudSyncStatus::Synced);
          return UploadDone();
        }
        // The figures both sides held at the last sync: the account's own when no other device
        // changed it since; otherwise what this device remembers (when it remembers nothing,
        // the lower of the two, so that neither side loses anything).
        PlayerData base = server->record;
        const std::string knownVersion = Preferences::GetString(PreferenceKeys::CloudDataVersion);
        // With equal versions the base stays the server's own record, and the merge yields the
        // device's figures: server 300 and device 220 give 300 + (220 - 300) = 220.
        if (knownVersion != std::to_string(data.dataVersion)) {
          auto synced = PlayerData::FromJson(Preferences::GetString(PreferenceKeys::CloudSyncedRecord));
          if (synced && !knownVersion.empty()) {
            base = *synced;
          } else {
            // With the lower value as base the merge gives the higher one. Server 300 and device
            // 220 give 300 + (220 - 220) = 300; the other way round it is 220 + (300 - 220) = 300.
            base.coin = std::min(device.record.coin, server->record.coin);
            for (size_t i = 0; i < base.boosterList.size(); ++i) {
              int d = i < device.record.boosterList.size() ? device.record.boosterList[i] : 0;
              base.boosterList[i] = std::min(d, base.boosterList[i]);
            }
          }
          Log::Info("cloud save: another device changed the account since the last sync; merging");
        }
        CloudProgress merged = MergeUpward(device, *server, base);
        // The device takes the merge before the account does, and a refusal stops the upload, so
        // the account is not given figures the device failed to store. A merge that changed
        // nothing skips the store.
        if (!(merged.record == device.record && merged.stars == device.stars) &&
            !ApplyToDevice(merged, false, data.dataVersion)) {
          Log::Error("cloud save: the merged record could not be stored on the device; the upload waits");
          return UploadFailed({OnlineError::Kind::Rejected, 0, "device store refused the merge"}, true, nullptr);
        }
        Write(std::move(merged), loggedInAgain);
      },
      [this, session, loggedInAgain](const OnlineError& e) {
        if (session != session_) return;
        UploadFailed(e, loggedInAgain, [this] { ReadAndMerge(true); });
      });
}

// Replaces the account's record and stars with the given progress without looking at what is
// there; any merging has been done by the caller.
void PlayFabManager::Write(CloudProgress progress, bool loggedInAgain) {
  const uint64_t session = session_;
  gameData_ = {{std::string(DataManager::preferenceKey), progress.record.ToJson()},
               {std::string(kLevelStarsKey), StarsToJson(progress.stars)}};
  playerAPI_->UpdateUserData(
      gameData_,
      [this, session, record = progress.record](int64_t version) {
        if (session != session_) return;
        gameData_.clear();
        // The version and the record are stored in one batch because ReadAndMerge uses them as a
        // pair: the version tells whether another device wrote since, and the record is then the
        // base of the merge.
        PreferenceBatch batch;
        batch.SetString(PreferenceKeys::CloudDataVersion, std::to_string(version));
        batch.SetString(PreferenceKeys::CloudSyncedRecord, record.ToJson());
        Preferences::Commit(std::move(batch));
        // Marks the link as complete, so Start no longer undoes it.
        SetDataSyncState(DataSyncStateType::DataTransmitted);
        Log::Info("cloud save: the player record is uploaded");
        uploadWaiting_ = false;
        SetSyncStatus(CloudSyncStatus::Synced);
        if (isLoggingIn_) {
          if (auto* v = Views()) v->ActiveFacebookSucessPopup();
        }
        // Comes last because it may start the queued upload, which sets isLoggingIn_ and the
        // status anew.
        UploadDone();
      },
      [this, session, loggedInAgain, progress](const OnlineError& e) {
        if (session != session_) return;
        // The retry holds its own copy of the progress and sends the same figures again.
        UploadFailed(e, loggedInAgain, [this, progress] { Write(progress, true); });
      });
}

void PlayFabManager::UploadFailed(const OnlineError& e, bool loggedInAgain, std::function<void()> retry) {
  // An expired session gets one renewal, and only where there is a step to repeat. The upload
  // counts as in flight meanwhile, so new requests are queued.
  if (e.kind == OnlineError::Kind::InvalidSession && !loggedInAgain && retry) {
    Log::Info("cloud save: the session expired; logging in again with the stored token");
    const uint64_t session = session_;
    playFabLoginAPI_->LogInAgain(
        [this, session, retry] {
          if (session == session_) retry();
        },
        [this, session](const OnlineError& again) {
          // Passing true and no retry makes a failed renewal final instead of starting another.
          if (session == session_) UploadFailed(again, true, nullptr);
        });
    return;
  }
  // The error is handled before UploadDone, since a queued upload started there may change
  // isLoggingIn_, which decides how this failure is shown.
  OnPlayFabDataSendError(e);
  UploadDone();
}

void PlayFabManager::UploadDone() {
  // Cleared before Send, which would otherwise queue the request again. The exchange empties the
  // queue first, so a request that arrives during the new upload finds it free.
  uploadInFlight_ = false;
  if (auto queued = std::exchange(queuedUpload_, std::nullopt)) Send(*queued);
}

void PlayFabManager::OnPlayFabDataSendError(const OnlineError& e) {
  Log::Warning(std::string("cloud save: the upload failed: ") + OnlineErrorName(e.kind));
  // The state is not advanced: an interrupted link is undone at the next start. A background
  // upload waits for the next win or the settings' retry; during a link the player may retry at
  // once.
  if (isLoggingIn_) {
    if (auto* v = Views()) v->ActiveFacebookFailedPopup();
  } else {
    uploadWaiting_ = true;
    SetSyncStatus(CloudSyncStatus::NotSynced);
  }
}

void PlayFabManager::ForgetSync() {
  // Makes the answers of a running upload stale, which is why the in-flight flag can be cleared
  // without waiting for them.
  ++session_;
  uploadInFlight_ = false;
  queuedUpload_.reset();
  uploadWaiting_ = false;
  gameData_.clear();
  SetSyncStatus(CloudSyncStatus::Synced);
  PreferenceBatch batch;
  // These describe the account just left. Without them, a later merge falls back to the lower of
  // the two sides instead of using another account's figures as its base.
  batch.DeleteKey(PreferenceKeys::CloudDataVersion);
  batch.DeleteKey(PreferenceKeys::CloudSyncedRecord);
  Preferences::Commit(std::move(batch));
}

// The download step of a link. It changes nothing itself; OnAllDataReceived decides which side is
// kept.
void PlayFabManager::GetWholePlayerData() {
  playerAPI_->GetUserData(
      playFabLoginAPI_->playFabAuthentication.PlayFabId,
      [this](const UserData& data) { OnAllDataReceived(data); },
      [this](const OnlineError& e) { OnPlayFabDataReceiveError(e); });
}

void PlayFabManager::OnPlayFabDataReceiveError(const OnlineError& e) {
  Log::Warning(std::string("cloud save: the download failed: ") + OnlineErrorName(e.kind));
  // The sync state is not advanced, so a link that stops here is undone by Start at the next
  // launch.
  if (auto* v = Views()) v->ActiveFacebookFailedPopup();
}

// Gives nullopt in two cases that callers tell apart by why: empty when the account has no record,
// a reason when the record cannot be used. The text is cleared first so that an old reason cannot
// blur the two. why must not be null.
std::optional<CloudProgress> PlayFabManager::ServerProgress(const UserData& data, std::string* why) {
  why->clear();
  auto it = data.values.find(std::string(DataManager::preferenceKey));
  if (it == data.values.end() || it->second.empty()) return std::nullopt;  // no record yet
  CloudProgress server;
  auto record = PlayerData::FromJson(it->second, why);
  if (!record || !PlayerData::InGameRanges(it->second, why)) return std::nullopt;
  server.record = *record;
  auto stars = data.values.find(std::string(kLevelStarsKey));
  // A missing star list is accepted and marked as unknown, while a list that is present but
  // malformed rejects the whole record.
  server.starsKnown = stars != data.values.end();
  if (server.starsKnown) {
    auto list = StarsFromJson(stars->second, why);
    if (!list) return std::nullopt;
    server.stars = std::move(*list);
  }
  return server;
}

void PlayFabManager::OnAllDataReceived(const UserData& data) {
  std::string why;
  auto server = ServerProgress(data, &why);
  if (!server && why.empty()) {
    // An account that never got a record: the device record becomes the server's.
    Log::Info("cloud save: the account has no record yet; uploading the device's");
    SendWholePlayerData();
    return;
  }
  if (!server) {
    Log::Warning("cloud save: the server's record is not usable (" + why + "); the device keeps its own");
    // Unlike a background upload, which replaces an unusable record, a link stops here and writes
    // to neither side.
    if (auto* v = Views()) v->ActiveFacebookFailedPopup(FacebookUIHandler::Failure::DamagedCloudCopy);
    return;
  }
  playerDataForPlayFab = server->record;
  // Kept with the version because SaveServerData reads them, possibly much later, once the player
  // has chosen.
  serverProgress_ = *server;
  serverVersion_ = data.dataVersion;
  if (!DataManager::Instance) return;
  const CloudProgress device = DeviceProgress();
  if (auto* v = Views()) {
    // The figures are filled in before the view is opened. Stars of -1 stand for an account whose
    // stars are unknown, as opposed to one with 0.
    v->syncFigures = {server->record.nextLevel, server->record.coin, device.record.nextLevel, device.record.coin,
                      server->TotalBoosters(), device.TotalBoosters(),
                      server->starsKnown ? server->TotalStars() : -1, device.TotalStars()};
    v->ActiveFacebookProgressPopup();
  }
  // A record reset more often holds the only progress made since that reset: it wins whole,
  // whatever the other's figures (a reset is never undone by a copy made before it).
  if (server->record.progressResets != device.record.progressResets) {
    if (server->record.progressResets > device.record.progressResets) SaveServerData();
    else SaveDeviceData();
    return;
  }
  const ProgressDifference diff = CompareProgress(device, *server);
  // A device at level 12 with 100 coins against a server at level 10 with 250 sets both flags.
  // With 300 coins on the device only the first is set, and the device's side goes up without
  // asking.
  if (diff.deviceHasMore && diff.serverHasMore) {
    Log::Info("cloud save: each side holds something the other lacks; the player chooses");
    return;  // the data-sync view stays up
  }
  // Equal sides also end in SaveServerData, which needs no upload and stores the account's version
  // for the next merge.
  if (diff.deviceHasMore) SaveDeviceData();
  else SaveServerData();
}

void PlayFabManager::SaveServerData() {
  if (!DataManager::Instance) return;
  // Uses what OnAllDataReceived kept, so it must have run first. The true takes the account's side
  // whole, even where the device has more stars.
  if (!ApplyToDevice(serverProgress_, true, serverVersion_)) {
    Log::Error("cloud save: the server's record could not be stored on the device");
    if (auto* v = Views()) v->ActiveFacebookFailedPopup();
    return;
  }
  SetDataSyncState(DataSyncStateType::DataTransmitted);
  SetSyncStatus(CloudSyncStatus::Synced);
  Log::Info("cloud save: the server's record is restored (next level " +
            std::to_string(serverProgress_.record.nextLevel) + ")");
  if (auto* v = Views()) v->ActiveFacebookSucessPopup();
}

// Goes through Send(true), which writes the device's progress over the account's without a merge.
void PlayFabManager::SaveDeviceData() {
  SendWholePlayerData();
  if (DataManager::Instance) DataManager::Instance->SavePlayerData();
  // Success is shown when the upload is done (its failure shows the failed view instead).
  if (auto* v = Views()) v->ActiveFacebookLoadingPopup();
}

// Puts coins, stars, scores and the sync pair in one batch and hands it to CommitRecord together
// with the record. With whole set, stars may fall to the given ones; without it they only rise,
// unless the account was reset since. DataManager::Instance must exist.
bool PlayFabManager::ApplyToDevice(const CloudProgress& progress, bool whole, int64_t dataVersion) {
  // Starts from the device's record, so fields not assigned below keep their value.
  PlayerData record = DataManager::Instance->playerData();
  // The account's progress was reset since this device's: what the device won before that
  // reset goes too, best scores included.
  const bool resetSince = progress.record.progressResets > record.progressResets;
  record.coin = progress.record.coin;
  record.nextLevel = progress.record.nextLevel;
  // An empty list leaves the device's boosters as they are rather than wiping them.
  if (!progress.record.boosterList.empty()) record.boosterList = progress.record.boosterList;
  record.progressResets = progress.record.progressResets;
  PreferenceBatch batch;
  // The balance the player sees follows the record.
  batch.SetInt(PreferenceKeys::NumCoins, record.coin);
  const int last = FileUtils::LastShippedLevel();
  for (int n = 1; n <= last; ++n) {
    const std::string key = PreferenceKeys::LevelStarsKey(n);
    const int stored = resetSince ? 0 : Preferences::GetInt(key, 0);
    int wanted = progress.Stars(n);
    // With a next level of 7, levels 1 to 6 get 3 stars if they have none. A level 6 stored with 2
    // keeps its 2, and level 7 onwards keeps what is stored.
    if (!progress.starsKnown) {
      // A record saved without its stars: the levels below its next level count as won, with
      // 3 stars where none are stored; stars the player earned stay.
      wanted = n < record.nextLevel && stored <= 0 ? 3 : stored;
    }
    if (!whole && !resetSince) wanted = std::max(wanted, stored);
    if (wanted > 0) {
      // Compares with the preference itself, because stored is forced to 0 after a reset.
      // Unchanged levels stay out of the batch, and a level left with no stars loses its key.
      if (wanted != Preferences::GetInt(key, 0)) batch.SetInt(key, wanted);
    } else if (Preferences::HasKey(key)) {
      batch.DeleteKey(key);
    }
    if (resetSince && Preferences::HasKey(PreferenceKeys::LevelScoreKey(n))) batch.DeleteKey(PreferenceKeys::LevelScoreKey(n));
  }
  // The same pair Write stores after an upload, so the next merge knows which version and figures
  // this device last took.
  batch.SetString(PreferenceKeys::CloudDataVersion, std::to_string(dataVersion));
  batch.SetString(PreferenceKeys::CloudSyncedRecord, record.ToJson());
  return DataManager::Instance->CommitRecord(std::move(batch), record);
}

// Collects the device's side from the player record and the preferences. Without a DataManager it
// starts from a default record.
CloudProgress PlayFabManager::DeviceProgress() const {
  CloudProgress p;
  p.record = DataManager::Instance ? DataManager::Instance->playerData() : PlayerData{};
  // The balance in the preferences takes precedence; the record's coin is used when none is
  // stored.
  p.record.coin = Preferences::GetInt(PreferenceKeys::NumCoins, p.record.coin);
  const int last = FileUtils::LastShippedLevel();
  // The clamp keeps the list within what StarsFromJson accepts when it is read back. The zeros at
  // the end are then dropped, so 3, 2, 0, 1, 0, 0 becomes 3, 2, 0, 1; comparisons are unaffected,
  // as a missing entry counts as 0.
  for (int n = 1; n <= last; ++n) p.stars.push_back(std::clamp(Preferences::GetInt(PreferenceKeys::LevelStarsKey(n), 0), 0, 3));
  while (!p.stars.empty() && p.stars.back() == 0) p.stars.pop_back();
  return p;
}

std::string PlayFabManager::GetPlayerDataForPlayfabJson() const { return DeviceProgress().record.ToJson(); }

}  // namespace bg
