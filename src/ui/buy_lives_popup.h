#pragma once
// Offers a full set of lives for coins, or one life for watching an ad; with a full bar neither.

#include "level/game_configuration.h"
#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"
#include "ui/popup.h"

namespace bg {

class AnimatedButton;

class BuyLivesPopup : public Popup {
 public:
  const GameConfiguration* GameConfig = nullptr;  // the shared record when empty
  Ref<Text> refillCostText;
  Ref<AnimatedButton> refillButton;
  Ref<AnimatedButton> adButton;  // "Watch: +1"
  Ref<Image> refillButtonImage;
  Sprite refillButtonDisabledSprite;
  ObjRef livesParticles;

  void OnRefillButtonPressed();
  void SingleLifeRefillButtonClicked();
  void DisableRefillButton();
  void DisableAdButton();
  void OnCloseButtonPressed() { Close(); }

  static constexpr const char* kAdNotLoadedText = "Ad could not Load.\nPlease try again later.";

 protected:
  void Start() override;
};

}  // namespace bg
