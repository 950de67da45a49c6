#pragma once
// The settings popup (home, map and pause popup): sound, music and colour-blind switches,
// Facebook login or logout with the cloud copy's state ("Not synced" and a retry when an upload
// failed), and a progress reset after a confirmation.

#include "platform/core/game_object.h"
#include "platform/core/signal.h"
#include "platform/ui/graphic.h"
#include "ui/popup.h"

namespace bg {

class AnimatedButton;
class Slider;
class Text;
enum class CloudSyncStatus;

class SettingsPopup : public Popup {
 public:
  ObjRef fbLoginButton, fbLogoutButton;
  Ref<Slider> soundSlider, musicSlider, colorBlindSlider;
  ObjRef syncRow, syncRetryButton;
  Ref<Text> syncStatusText;
  Ref<AnimatedButton> resetProgressButton;
  Ref<Image> resetProgressImage;
  Sprite resetProgressDisabledSprite;
  int currentSound = 0, currentMusic = 0;

  void OnSoundSliderValueChanged();
  void OnMusicSliderValueChanged();
  void OnColorBlindSliderValueChanged();  // an open level shows the symbols at once
  void OnFaceBookLoginClick();
  void OnFaceBookLogoutClick();
  void OnSyncRetryClick();
  // Asks first; a yes resets the progress (coins and boosters stay) and sends the reset record
  // to the cloud while logged in.
  void OnResetProgressButtonPressed();

  static constexpr const char* kResetQuestion = "Start again from level 1?";
  static constexpr const char* kResetDetail = "(Stars and levels are reset.\nCoins and boosters stay.)";
  static constexpr const char* kResetDone = "Your progress was reset.\nLevel 1 is waiting for you!";
  static constexpr const char* kResetFailed = "Your progress could not be reset.\nPlease try again later.";

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  Routine ShowLoginState();
  void ShowSyncStatus(CloudSyncStatus status);
  void ResetProgress();
  void DisableReset();

  Connection syncChanged_;
};

}  // namespace bg
