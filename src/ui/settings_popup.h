#pragma once
// The settings popup of the home screen: sound, music and colour-blind switches, Facebook login
// or logout with the cloud copy's state ("Not synced" and a retry when an upload failed), and a
// progress reset.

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
  void OnColorBlindSliderValueChanged();  // the symbols show from the next level on
  void OnFaceBookLoginClick();
  void OnFaceBookLogoutClick();
  void OnSyncRetryClick();
  void OnResetProgressButtonPressed();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  Routine ShowLoginState();
  void ShowSyncStatus(CloudSyncStatus status);

  Connection syncChanged_;
};

}  // namespace bg
