#pragma once
// The Facebook login: the login for devices without a browser login (the game shows a code and
// an address, the player approves on another screen, the game polls), the profile and picture,
// then the backend login and data exchange of the cloud save. FacebookUIHandler says which one
// overlay is shown; the views themselves are drawn by the UI layer, which listens to it.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/date_time.h"
#include "platform/core/routine.h"
#include "platform/core/signal.h"
#include "platform/render/texture.h"
#include "platform/services/social_network.h"

namespace bg {

struct Picture {
  int height = 0, width = 0;
  bool is_silhouette = false;
  bool isProfilePictureReady = false;
  std::string url;
};

struct FbUserData {
  std::string id, name, email;
  Picture picture;
  // The profile answer, or nullopt when it lacks a text id (other members may be missing).
  static std::optional<FbUserData> FromJson(std::string_view text);
};

// Logs out of Facebook through the current FacebookManager, or, with none, clears the stored
// login the same way (the cloud save's start-up may run first).
void LogOutOfFacebook();

enum class TransmissionType : int32_t { ServerToDevice = 0, DeviceToServer = 1 };

enum class FacebookView { None, Login, Connecting, Failed, Success, Progress, Confirmation, Loading };

class FacebookUIHandler {
 public:
  Signal<FacebookView> Changed;

  void Init() { DeActiveAllObject(); }
  void ActiveFacebookLoginPopup() { Show(FacebookView::Login); }
  void ActiveFacebookConnectingPopup() { Show(FacebookView::Connecting); }
  // Why the failed view is up: a login or download that did not go through, or an account whose
  // cloud copy is damaged (refused whole: the device's progress stays as it is).
  enum class Failure { Connection, DamagedCloudCopy };
  void ActiveFacebookFailedPopup(Failure why = Failure::Connection) {
    failure = why;
    Show(FacebookView::Failed);
  }
  void ActiveFacebookSucessPopup() { Show(FacebookView::Success); }
  void ActiveFacebookProgressPopup() { Show(FacebookView::Progress); }
  void ActiveFacebookLoadingPopup() { Show(FacebookView::Loading); }
  void ActiveConfirmation(TransmissionType type) {
    transmissionType = type;
    Show(FacebookView::Confirmation);
  }
  void DeActiveAllObject() { Show(FacebookView::None); }
  FacebookView Shown() const { return shown_; }

  // What the views show: the code and address of a device login, the two records of a sync.
  std::string userCode, verificationUri;
  struct SyncFigures {
    int serverLevel = 0, serverCoins = 0, deviceLevel = 0, deviceCoins = 0;
    int serverBoosters = 0, deviceBoosters = 0;
    int serverStars = -1, deviceStars = 0;  // -1: the account's record does not say
  } syncFigures;
  TransmissionType transmissionType = TransmissionType::ServerToDevice;
  Failure failure = Failure::Connection;

 private:
  void Show(FacebookView view) {
    shown_ = view;
    Changed.Emit(view);
  }
  FacebookView shown_ = FacebookView::None;
};

class FacebookManager : public Component {
 public:
  explicit FacebookManager(std::unique_ptr<SocialNetwork> network = nullptr);
  ~FacebookManager() override;

  // The most recently created one.
  static FacebookManager* Instance;

  FbUserData myFbUserData;
  FacebookUIHandler facebookUIHandler;
  // Raised with the profile picture; the profile widgets listen.
  static Signal<TexturePtr>& onProPicReceived();
  TexturePtr proPicSprite;

  void LoginToFb();
  void LogoutToFb();
  bool IsFbLoggedIn() const;
  bool IsFbInitialized() const { return true; }
  void FetchUserProfilePic();

  std::string FbAccessToken() const;
  std::string FbID() const;
  // What is kept of the profile: {"id":...,"name":...} (the name in the credential store).
  std::string fbUserDataJson() const;

  void OnFbLoginSuccess(const std::string& accessToken);
  void OnFbLoginFailed();

  // The first scene the game opened: closing the success view there does not reload it.
  static std::string& FirstSceneName();
  // The success view's done, close and back.
  void OnSuccessViewClosed();
  // The data-sync view's buttons and its confirmation.
  void OnSyncChoice(TransmissionType type) { facebookUIHandler.ActiveConfirmation(type); }
  void OnConfirmationSure();
  void OnConfirmationClose() { facebookUIHandler.ActiveFacebookProgressPopup(); }
  // The connecting view's cancel, and the end of a login whose overlay went with its scene: the
  // login and its polling stop, a link not yet done is undone, no overlay stays up.
  void CancelLogin();

  // The largest picture side taken; a bigger or broken image is ignored.
  static constexpr int kMaxPictureSide = 1024;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void RequestCode();
  Routine PollWhenDue(uint64_t attempt, double seconds);
  void Poll(uint64_t attempt);
  void CodeExpired();
  void OnToken(const std::string& token);

  std::unique_ptr<SocialNetwork> network_;
  uint64_t attempt_ = 0;  // a new login or a logout makes the answers of older ones stale
  std::string deviceCode_;
  int pollInterval_ = 5;
  DateTime codeExpires_;
};

}  // namespace bg
