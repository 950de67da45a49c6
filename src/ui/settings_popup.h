#pragma once
// The settings popup (home, map and pause popup): sound, music and colour-blind switches,
// Facebook login or logout, and a progress reset after a confirmation.

#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"
#include "ui/popup.h"

namespace bg {

class AnimatedButton;
class Slider;

class SettingsPopup : public Popup {
 public:
  ObjRef fbLoginButton, fbLogoutButton;
  Ref<Slider> soundSlider, musicSlider, colorBlindSlider;
  Ref<AnimatedButton> resetProgressButton;
  Ref<Image> resetProgressImage;
  Sprite resetProgressDisabledSprite;
  int currentSound = 0, currentMusic = 0;

  void OnSoundSliderValueChanged();
  void OnMusicSliderValueChanged();
  void OnColorBlindSliderValueChanged();  // an open level shows the symbols at once
  void OnFaceBookLoginClick();
  void OnFaceBookLogoutClick();
  // Asks first; a yes resets the progress (coins and boosters stay) and sends the reset record
  // to the cloud while logged in.
  void OnResetProgressButtonPressed();

  static constexpr const char* kResetQuestion = "Start again from level 1?";
  static constexpr const char* kResetDetail = "(Stars and levels are reset.\nCoins and boosters stay.)";
  static constexpr const char* kResetDone = "Your progress was reset.\nLevel 1 is waiting for you!";
  static constexpr const char* kResetFailed = "Your progress could not be reset.\nPlease try again later.";

 protected:
  void Start() override;

 private:
  Routine ShowLoginState();
  void ResetProgress();
  void DisableReset();
};

}  // namespace bg
