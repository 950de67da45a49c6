#include "ui/buy_lives_popup.h"

#include "economy/check_for_free_lives.h"
#include "economy/coins_system.h"
#include "economy/lives_system.h"
#include "economy/store_services.h"
#include "platform/core/world.h"
#include "ui/alert_popup.h"
#include "ui/animated_button.h"
#include "ui/base_screen.h"
#include "ui/buy_coins_popup.h"
#include "ui/ui_art.h"
#include "ui/ui_kit.h"

namespace bg {

void BuyLivesPopup::Start() {
  Popup::Start();
  const GameConfiguration& config = ConfigOrShared(GameConfig);
  if (LivesSystem::Lives() >= config.MaxLives) {
    DisableRefillButton();
    DisableAdButton();
  }
  if (Text* t = refillCostText.get()) t->text = std::to_string(config.LivesRefillCost);
}

void BuyLivesPopup::DisableAdButton() {
  // A full bar has no room for a life.
  if (AnimatedButton* b = adButton.get()) b->Interactable = false;
}

void BuyLivesPopup::DisableRefillButton() {
  // Without a disabled sprite the button keeps its look, but it still stops reacting below.
  if (Image* image = refillButtonImage.get(); image && refillButtonDisabledSprite) {
    image->sprite = refillButtonDisabledSprite;
  }
  if (AnimatedButton* b = refillButton.get()) b->Interactable = false;
}

void BuyLivesPopup::OnRefillButtonPressed() {
  const GameConfiguration& config = ConfigOrShared(GameConfig);
  if (CoinsSystem::Balance() < config.LivesRefillCost) {
    // Not enough coins: the shop first, and this offer again once the shop closes.
    BaseScreen* screen = ParentScreen.get();
    if (!screen) return;
    screen->CloseCurrentPopup();
    Ref<BaseScreen> screenRef(screen);
    screen->OpenPopup<BuyCoinsPopup>("Popups/BuyCoinsPopup", [screenRef](BuyCoinsPopup& shop) {
      shop.OnClose.AddListener([screenRef] {
        if (BaseScreen* s = screenRef.get()) s->OpenPopup("Popups/BuyLivesPopup");
      });
    });
    return;
  }
  CheckForFreeLives* lives = CheckForFreeLives::Find(world());
  if (!lives) return;  // nowhere to put the lives: nothing is charged either
  if (!lives->RefillLives(5, true)) return;  // nothing was charged
  Report({ScreenReport::What::LivesBoughtWithCoins});
  if (GameObject* p = livesParticles.get()) {
    ui::Burst(world(), &p->transform(), {0, 0}, UiArt::Heart(), 10, 110, 30);
    ui::Burst(world(), &p->transform(), {0, 0}, UiArt::Sparkle(), 10, 90, 16);
  }
  DisableRefillButton();
  DisableAdButton();
}

void BuyLivesPopup::SingleLifeRefillButtonClicked() {
  if (LivesSystem::Lives() >= ConfigOrShared(GameConfig).MaxLives) return;  // no life to give
  if (AdManager::RewardedAdLoaded()) {
    AdManager* ads = AdManager::Instance();
    ads->SetRewardNumber(3);
    Report({ScreenReport::What::LifeForVideo});
    ads->ShowVideoAd();
    Close();
    return;
  }
  // The alert belongs to the level map; during a level nothing is shown.
  GameObject* levelScreen = world().Find("LevelScreen");
  BaseScreen* screen = levelScreen ? levelScreen->GetComponent<BaseScreen>() : nullptr;
  if (!screen) return;
  screen->OpenPopup<AlertPopup>("Popups/AlertPopup", [](AlertPopup& alert) { alert.SetText(kAdNotLoadedText); });
}

}  // namespace bg
