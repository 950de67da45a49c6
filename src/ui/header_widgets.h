#pragma once
// The two counters at the top of the map and game screens: the coin balance with a "+" that
// opens the shop, and the lives with the time to the next one.

#include "economy/check_for_free_lives.h"
#include "economy/coins_system.h"
#include "platform/core/game_object.h"
#include "platform/core/signal.h"
#include "platform/ui/graphic.h"

namespace bg {

class BuyCoinsWidget : public Component {
 public:
  const GameConfiguration* GameConfig = nullptr;
  bg::CoinsSystem* coinsSystem = &CoinsSystem::Instance();
  Ref<Text> numCoinsText;

  void OnBuyButtonPressed();
  void OnCoinsChanged(int coins);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  Connection balanceConnection_;
};

class BuyLivesWidget : public Component {
 public:
  const GameConfiguration* GameConfig = nullptr;
  Sprite enabledLifeSprite, disabledLifeSprite;
  Ref<Image> lifeImage;
  Ref<Text> numLivesText, timeToNextLifeText;
  Ref<Image> buttonImage;
  Sprite enabledButtonSprite, disabledButtonSprite;
  Ref<CheckForFreeLives> freeLivesChecker;

  void OnBuyButtonPressed();
  void OnLivesCountdownUpdated(TimeSpan remaining, int lives);
  void OnLivesCountdownFinished(int lives);

  // "04:07": minutes and seconds of the remaining time; hours are not shown.
  static std::string FormatCountdown(TimeSpan remaining);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void ShowLives(int lives);
  void SetButtonSprite(bool full);
  CheckForFreeLives::Listener countdownConnections_;
};

}  // namespace bg
