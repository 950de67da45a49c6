#pragma once
// The settings popup of the home screen: sound and music switches, Facebook login or logout,
// and a progress reset.

#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"
#include "ui/popup.h"

namespace bg {

class AnimatedButton;
class Slider;

class SettingsPopup : public Popup {
 public:
  ObjRef fbLoginButton, fbLogoutButton;
  Ref<Slider> soundSlider, musicSlider;
  Ref<AnimatedButton> resetProgressButton;
  Ref<Image> resetProgressImage;
  Sprite resetProgressDisabledSprite;
  int currentSound = 0, currentMusic = 0;

  void OnSoundSliderValueChanged();
  void OnMusicSliderValueChanged();
  void OnFaceBookLoginClick();
  void OnFaceBookLogoutClick();
  void OnResetProgressButtonPressed();

 protected:
  void Start() override;

 private:
  Routine ShowLoginState();
};

}  // namespace bg
