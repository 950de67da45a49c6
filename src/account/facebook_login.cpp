/*
 * Runs a device-code login and hands the resulting token to the cloud save's backend. LoginToFb
 * requests a code, PollWhenDue waits out the interval, Poll asks whether the player has approved,
 * and OnToken fetches the profile and stores the login before OnFbLoginSuccess goes on to PlayFab.
 * The answers along that chain carry the number of their attempt and do nothing once attempt_ has
 * moved on. The token and name live in the credential store and the user id in the preferences,
 * and a non-empty token is what counts as being logged in.
 */
#include "account/facebook_login.h"

#include "account/cloud_save.h"
#include "account/data_manager.h"
#include "level/preference_keys.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/image_decode.h"
#include "platform/storage/credentials.h"
#include "platform/storage/json.h"
#include "platform/storage/preferences.h"

namespace bg {

FacebookManager* FacebookManager::Instance = nullptr;

namespace {

// A missing token and an empty one both come back as "", which IsFbLoggedIn takes as logged out.
std::string StoredToken() {
  return CredentialStore::Current().Get(PreferenceKeys::FacebookAccessToken).value_or("");
}

std::string StoredName() {
  return CredentialStore::Current().Get(PreferenceKeys::FacebookUserName).value_or("");
}

// The stored login's values emptied: token, name, user id, login type and sync state.
void ClearStoredLogin() {
  CredentialStore::Current().Delete(PreferenceKeys::FacebookAccessToken);
  CredentialStore::Current().Delete(PreferenceKeys::FacebookUserName);
  Preferences::SetString(PreferenceKeys::FacebookId, "");
  SetStoredLoginType(LoginType::None);
  SetDataSyncState(DataSyncStateType::None);
}

}  // namespace

void LogOutOfFacebook() {
  if (FacebookManager::Instance) {
    // The manager's own logout also stales running answers, cancels requests and drops the
    // picture, which clearing the stored values alone would not do.
    FacebookManager::Instance->LogoutToFb();
  } else if (!StoredToken().empty()) {
    ClearStoredLogin();
  }
}

std::optional<FbUserData> FbUserData::FromJson(std::string_view text) {
  auto j = ParseJson(text);
  if (!j || !j->is_object()) return std::nullopt;
  FbUserData d;
  auto id = JsonStringAtMost(*j, "id", 128);
  if (!id || id->empty()) return std::nullopt;
  d.id = *id;
  // From here on members are optional: {"id":"7"} alone gives a record with an empty name, no
  // picture address and sizes of 0.
  d.name = JsonStringAtMost(*j, "name", 256).value_or("");
  d.email = JsonStringAtMost(*j, "email", 256).value_or("");
  // Each level is checked to be an object before going deeper, because the JSON library throws
  // when a string or number is indexed by key.
  if (j->contains("picture") && (*j)["picture"].is_object() && (*j)["picture"].contains("data") &&
      (*j)["picture"]["data"].is_object()) {
    const auto& p = (*j)["picture"]["data"];
    d.picture.height = JsonIntIn(p, "height", 0, 10000).value_or(0);
    d.picture.width = JsonIntIn(p, "width", 0, 10000).value_or(0);
    d.picture.is_silhouette = JsonBool(p, "is_silhouette").value_or(false);
    d.picture.url = JsonStringAtMost(p, "url", 2048).value_or("");
  }
  return d;
}

Signal<TexturePtr>& FacebookManager::onProPicReceived() {
  // Built on first use and shared by all managers, so a widget can connect before a manager exists
  // and stays connected when one is replaced.
  static Signal<TexturePtr> signal;
  return signal;
}

std::string& FacebookManager::FirstSceneName() {
  static std::string name;
  return name;
}

// A caller may supply its own network; null selects the Graph one with the current online
// settings, so network_ is set from here on.
FacebookManager::FacebookManager(std::unique_ptr<SocialNetwork> network) : network_(std::move(network)) {
  if (!network_) network_ = std::make_unique<GraphSocialNetwork>(OnlineSettings::Current());
}

FacebookManager::~FacebookManager() {
  // The request callbacks capture `this`, so requests still running are cancelled before the
  // members go away.
  network_->CancelAll();
  // A newer manager may already have taken Instance in its Awake; the older one must not clear it
  // then.
  if (Instance == this) Instance = nullptr;
}

void FacebookManager::Awake() {
  Instance = this;
  world().GetSubsystem<HttpPump>();
  // Written once per process: later managers find the name filled and leave it, so it stays the
  // first scene's.
  if (FirstSceneName().empty()) FirstSceneName() = world().sceneName();
}

void FacebookManager::Start() {
  Instance = this;
  facebookUIHandler.Init();
  // Of the profile only the name is kept, with the secrets. An older game kept the whole answer
  // (e-mail included) in the preferences: its name moves over and the rest goes.
  if (Preferences::HasKey(PreferenceKeys::FacebookUserData)) {
    auto old = FbUserData::FromJson(Preferences::GetString(PreferenceKeys::FacebookUserData));
    // The old name moves only into an empty slot and only for a login that still holds; a name
    // stored since then wins.
    if (old && !old->name.empty() && StoredName().empty() && IsFbLoggedIn()) {
      CredentialStore::Current().Set(PreferenceKeys::FacebookUserName, old->name);
    }
    // Deleted even when the old text did not parse, so this step is not repeated at the next
    // start.
    Preferences::DeleteKey(PreferenceKeys::FacebookUserData);
  }
  // Read after the move above, so a name just carried over is already in memory in this session.
  myFbUserData.id = FbID();
  myFbUserData.name = StoredName();
  if (IsFbLoggedIn()) FetchUserProfilePic();
}

bool FacebookManager::IsFbLoggedIn() const { return !StoredToken().empty(); }
std::string FacebookManager::FbAccessToken() const { return StoredToken(); }
std::string FacebookManager::FbID() const { return Preferences::GetString(PreferenceKeys::FacebookId); }
std::string FacebookManager::fbUserDataJson() const {
  return ToJsonText(nlohmann::json{{"id", FbID()}, {"name", StoredName()}});
}

void FacebookManager::LoginToFb() {
  // Set before the outcome is known; OnFbLoginFailed and CancelLogin put it back to None.
  SetStoredLoginType(LoginType::Facebook);
  ++attempt_;
  // Emptied before the view opens, so it cannot show the code of an earlier login while the new
  // one is on its way.
  facebookUIHandler.userCode.clear();
  facebookUIHandler.verificationUri.clear();
  facebookUIHandler.ActiveFacebookConnectingPopup();
  if (std::string missing = OnlineSettings::Current().WhatIsMissing(); !missing.empty()) {
    Log::Error("facebook: the online settings lack " + missing);
    OnFbLoginFailed();
    return;
  }
  RequestCode();
}

void FacebookManager::RequestCode() {
  // Copied for the callbacks to compare: if this login is 4 and a cancel raises attempt_ to 5, a
  // late answer still holding 4 is ignored.
  uint64_t attempt = attempt_;
  network_->RequestDeviceCode(
      [this, attempt](const DeviceCode& c) {
        if (attempt != attempt_) return;
        deviceCode_ = c.code;
        pollInterval_ = c.intervalSeconds;
        // Kept as a point in time, counted from the answer's arrival: 900 seconds received at
        // 12:00:00 expire at 12:15:00.
        codeExpires_ = Clock::Current().UtcNow().AddSeconds(c.expiresInSeconds);
        facebookUIHandler.userCode = c.userCode;
        facebookUIHandler.verificationUri = c.verificationUri;
        facebookUIHandler.ActiveFacebookConnectingPopup();  // now with the code to enter
        StartRoutine(PollWhenDue(attempt, pollInterval_));
      },
      [this, attempt](const OnlineError&) {
        if (attempt == attempt_) OnFbLoginFailed();
      });
}

// Waits once and then polls once; Poll starts the next wait itself, so one attempt has a single
// chain of waits and polls.
Routine FacebookManager::PollWhenDue(uint64_t attempt, double seconds) {
  DateTime due = Clock::Current().UtcNow().AddSeconds(seconds);
  co_await WaitUntil([due] { return Clock::Current().UtcNow() >= due; });
  // Checked before the expiry, or a login already cancelled would still bring up the failed view.
  if (attempt != attempt_) co_return;
  if (Clock::Current().UtcNow() >= codeExpires_) CodeExpired();
  else Poll(attempt);
}

void FacebookManager::CodeExpired() {
  // The code lives as long as the service said; the player may ask for a new one with retry.
  Log::Info("facebook: the login code expired unapproved");
  OnFbLoginFailed();
}

void FacebookManager::CancelLogin() {
  // Raised before the requests are cancelled, so a callback that still runs finds its attempt
  // stale.
  ++attempt_;
  network_->CancelAll();
  facebookUIHandler.DeActiveAllObject();
  if (GetDataSyncState() == DataSyncStateType::DataTransmitted) return;  // the link was already made
  Log::Info("facebook: the login was cancelled");
  if (PlayFabManager::Instance) {
    PlayFabManager::Instance->playFabLoginAPI().DropLogin();
    // The sync state has to be read before ClearStoredLogin below, which sets it to None and would
    // hide that a backend login had begun.
    if (GetDataSyncState() != DataSyncStateType::None) PlayFabManager::Instance->playFabLoginAPI().LogOutFromPlayFab();
  }
  if (IsFbLoggedIn()) ClearStoredLogin();
  // Needed even when no token was stored, since LoginToFb sets the type before the player
  // approves.
  SetStoredLoginType(LoginType::None);
}

void FacebookManager::Poll(uint64_t attempt) {
  network_->PollDeviceLogin(
      deviceCode_,
      [this, attempt](const DevicePoll& p) {
        if (attempt != attempt_) return;
        switch (p.state) {
          case DevicePoll::State::Approved: OnToken(p.accessToken); return;
          case DevicePoll::State::TooFast:
            // The wait grows by a second, up to 60, and stays longer for the rest of this login:
            // from 5 to 6, then 7 if told again. The fallthrough then waits with the new interval.
            pollInterval_ = std::min(pollInterval_ + 1, 60);
            [[fallthrough]];
          case DevicePoll::State::Pending:
            // Tested here too, so that no further wait is started for a code that has already run
            // out.
            if (Clock::Current().UtcNow() >= codeExpires_) {
              CodeExpired();
            } else {
              StartRoutine(PollWhenDue(attempt, pollInterval_));
            }
            return;
          case DevicePoll::State::Expired:
            // The service's word ends the login even if the local clock still leaves the code some
            // time.
            CodeExpired();
            return;
          case DevicePoll::State::Declined:
            Log::Info("facebook: the login was declined");
            OnFbLoginFailed();
            return;
        }
      },
      [this, attempt](const OnlineError&) {
        if (attempt == attempt_) OnFbLoginFailed();
      });
}

void FacebookManager::OnToken(const std::string& token) {
  uint64_t attempt = attempt_;
  // The token is stored only once the profile has been read, so a failed or unusable profile
  // leaves no new token behind.
  network_->GetProfile(
      token,
      [this, attempt, token](const std::string& profile) {
        if (attempt != attempt_) return;
        auto user = FbUserData::FromJson(profile);
        if (!user) return OnFbLoginFailed();
        if (!CredentialStore::Current().Set(PreferenceKeys::FacebookAccessToken, token)) {
          Log::Warning("facebook: the login token could not be stored; it lasts this session only");
        }
        Preferences::SetString(PreferenceKeys::FacebookId, user->id);
        if (!user->name.empty() && !CredentialStore::Current().Set(PreferenceKeys::FacebookUserName, user->name)) {
          Log::Warning("facebook: the player's name could not be stored; it shows this session only");
        }
        // Replaces the whole record, picture included, so isProfilePictureReady is false again
        // until the new picture has been decoded.
        myFbUserData = *user;
        myFbUserData.email.clear();  // not used by the game, so not kept
        // Must come after the token is stored: it reads the token back from the store and returns
        // at once when there is none.
        FetchUserProfilePic();
        OnFbLoginSuccess(token);
      },
      [this, attempt](const OnlineError&) {
        if (attempt == attempt_) OnFbLoginFailed();
      });
}

void FacebookManager::OnFbLoginSuccess(const std::string& accessToken) {
  facebookUIHandler.ActiveFacebookLoadingPopup();
  // Set before the backend login starts; CancelLogin takes any state but None as a sign that
  // PlayFab must be logged out as well.
  SetDataSyncState(DataSyncStateType::FbLoggedIn);
  if (PlayFabManager::Instance) {
    PlayFabManager::Instance->playFabLoginAPI().LoginWithAccessToken(accessToken, LoginApplyType::Customlogin);
  } else {
    Log::Error("facebook: no cloud save to log in to");
    facebookUIHandler.ActiveFacebookFailedPopup();
  }
}

void FacebookManager::OnFbLoginFailed() {
  ++attempt_;  // stops the polling of this login
  facebookUIHandler.ActiveFacebookFailedPopup();
  SetStoredLoginType(LoginType::None);
}

void FacebookManager::LogoutToFb() {
  // Without a stored token nothing is touched; a first login still waiting for approval is ended
  // by CancelLogin.
  if (!IsFbLoggedIn()) return;
  ++attempt_;
  network_->CancelAll();
  ClearStoredLogin();
  proPicSprite.reset();
  myFbUserData = {};
}

void FacebookManager::FetchUserProfilePic() {
  if (!IsFbLoggedIn()) return;
  network_->GetPicture(
      FbAccessToken(),
      [this](const std::string& bytes) {
        std::string why;
        auto texture = DecodeImage(bytes, kMaxPictureSide, &why);
        if (!texture) {
          Log::Warning("facebook: the profile picture is not usable (" + why + ")");
          return;
        }
        // The sizes come from the decoded image and replace those of the profile answer. They are
        // read before the texture is moved from below.
        myFbUserData.picture.height = texture->height();
        myFbUserData.picture.width = texture->width();
        myFbUserData.picture.isProfilePictureReady = true;
        // Shared and constant, so a widget holding the picture keeps it after a logout resets this
        // pointer.
        proPicSprite = std::make_shared<const Texture>(std::move(*texture));
        onProPicReceived().Emit(proPicSprite);
      },
      [](const OnlineError&) {});
}

void FacebookManager::OnSuccessViewClosed() {
  facebookUIHandler.DeActiveAllObject();
  if (world().sceneName() != FirstSceneName()) world().LoadScene(world().sceneName());
}

void FacebookManager::OnConfirmationSure() {
  // The direction was set by ActiveConfirmation when the player chose a side. Without a
  // PlayFabManager the overlay closes and nothing is transferred.
  TransmissionType type = facebookUIHandler.transmissionType;
  facebookUIHandler.DeActiveAllObject();
  if (!PlayFabManager::Instance) return;
  if (type == TransmissionType::ServerToDevice) PlayFabManager::Instance->SaveServerData();
  else PlayFabManager::Instance->SaveDeviceData();
}

}  // namespace bg
