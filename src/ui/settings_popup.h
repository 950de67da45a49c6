#pragma once
// The settings popup of the home screen: sound, music and colour-blind switches, Facebook login
// or logout, and a progress reset.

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
  void OnColorBlindSliderValueChanged();  // the symbols show from the next level on
  void OnFaceBookLoginClick();
  void OnFaceBookLogoutClick();
  void OnResetProgressButtonPressed();

 protected:
  void Start() override;

 private:
  Routine ShowLoginState();
};

}  // namespace bg
