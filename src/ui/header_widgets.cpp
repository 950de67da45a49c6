/*
 * Keeps the coin and life counters in step with the economy. Each widget draws the present value
 * in Start, then redraws from the notices it has subscribed to, and drops the subscription in
 * OnDestroy. Lives come either with the time left or as a finished countdown. The buy buttons open
 * their popup on the world's current screen, unless it is already open or loading.
 */
#include "ui/header_widgets.h"

#include <cstdio>

#include "platform/core/world.h"
#include "ui/base_screen.h"
#include "ui/buy_coins_popup.h"
#include "ui/buy_lives_popup.h"
#include "ui/ui_kit.h"

namespace bg {

void BuyCoinsWidget::Start() {
  // The coins system is shared, so a configuration it already has is kept. It is set before
  // InitialiseBalance, so that the balance is set up with it in place.
  if (!coinsSystem->GameConfig) coinsSystem->GameConfig = GameConfig;
  coinsSystem->InitialiseBalance();
  // The first value is drawn by hand, because the connection below reports later changes only.
  OnCoinsChanged(CoinsSystem::Balance());
  balanceConnection_ = coinsSystem->BalanceChanged.Connect([this](int coins) { OnCoinsChanged(coins); });
}

void BuyCoinsWidget::OnDestroy() { balanceConnection_.Disconnect(); }

void BuyCoinsWidget::OnCoinsChanged(int coins) {
  if (Text* t = numCoinsText.get()) t->text = ui::GroupDigits(coins);
}

void BuyCoinsWidget::OnBuyButtonPressed() {
  BaseScreen* screen = BaseScreen::Current(world());
  if (!screen || screen->IsOpenOrLoading("Popups/BuyCoinsPopup")) return;
  screen->OpenPopup("Popups/BuyCoinsPopup");
}

std::string BuyLivesWidget::FormatCountdown(TimeSpan remaining) {
  char text[16];
  // Minutes and seconds are separate parts of the time: 90 seconds gives "01:30".
  std::snprintf(text, sizeof text, "%02d:%02d", remaining.Minutes(), remaining.Seconds());
  return text;
}

void BuyLivesWidget::Start() {
  // A checker wired beforehand is kept. If the search finds none either, the lives are still drawn
  // but no countdown arrives.
  if (!freeLivesChecker) freeLivesChecker = Ref<CheckForFreeLives>(CheckForFreeLives::Find(world()));
  const int lives = LivesSystem::Lives();
  ShowLives(lives);
  SetButtonSprite(lives == ConfigOrShared(GameConfig).MaxLives);
  if (CheckForFreeLives* checker = freeLivesChecker.get()) {
    countdownConnections_ = checker->Subscribe([this](TimeSpan r, int l) { OnLivesCountdownUpdated(r, l); },
                                               [this](int l) { OnLivesCountdownFinished(l); });
  }
}

void BuyLivesWidget::OnDestroy() { countdownConnections_ = {}; }

void BuyLivesWidget::ShowLives(int lives) {
  if (Text* t = numLivesText.get()) t->text = std::to_string(lives);
  if (Image* image = lifeImage.get()) {
    const Sprite& s = lives == 0 ? disabledLifeSprite : enabledLifeSprite;
    // Without a sprite the picture stays as it was, and the lower alpha alone marks zero lives.
    if (s) image->sprite = s;
    image->color.a = lives == 0 ? 0.6f : 1.f;
  }
}

void BuyLivesWidget::SetButtonSprite(bool full) {
  Image* image = buttonImage.get();
  if (!image) return;
  const Sprite& s = full ? disabledButtonSprite : enabledButtonSprite;
  if (s) image->sprite = s;
}

void BuyLivesWidget::OnLivesCountdownUpdated(TimeSpan remaining, int lives) {
  if (Text* t = timeToNextLifeText.get()) t->text = FormatCountdown(remaining);
  ShowLives(lives);
  SetButtonSprite(lives == ConfigOrShared(GameConfig).MaxLives);
}

void BuyLivesWidget::OnLivesCountdownFinished(int lives) {
  if (Text* t = timeToNextLifeText.get()) t->text = "Full";
  ShowLives(lives);
  SetButtonSprite(true);
}

void BuyLivesWidget::OnBuyButtonPressed() {
  if (LivesSystem::Lives() >= ConfigOrShared(GameConfig).MaxLives) return;
  BaseScreen* screen = BaseScreen::Current(world());
  if (!screen || screen->IsOpenOrLoading("Popups/BuyLivesPopup")) return;
  screen->OpenPopup("Popups/BuyLivesPopup");
}

}  // namespace bg
