/*
 * Handles the taps on the map's promotional and consent windows: the rating prompt, the link to
 * another game, the privacy notice and the special offer. The rating and privacy answers pass
 * through TakeAction, so a window accepts one answer. The offer first asks the store whether its
 * item can be sold, then waits for a shop message after a purchase is started.
 */
#include "map/promo_popups.h"

#include <utility>

#include "economy/reward_system.h"
#include "economy/store_services.h"
#include "level/preference_keys.h"
#include "map/links.h"
#include "platform/core/app_services.h"
#include "platform/core/log.h"
#include "platform/storage/preferences.h"
#include "ui/alert_popup.h"
#include "ui/base_screen.h"

namespace bg {

namespace PK = PreferenceKeys;

// --- rating prompt

void RateUsPopup::Awake() {
  Popup::Awake();
  for (const ObjRef& star : stars) {
    if (GameObject* o = star.get()) o->SetActive(true);
  }
}

void RateUsPopup::OnYesButtonClicked() {
  // A second tap, or a No after a Yes, stops here, so the coins are requested once.
  if (!TakeAction()) return;
  Report({ScreenReport::What::RateUsYes});
  AppServices::OpenURL(Links().gameStorePage);
  // The reward first, then the close, on the same second.
  StartRoutine(AdCoin());
  StartRoutine(StopStar());
}

// The stars vanish at once while the window stays for kCloseDelay. RateUsSuccess is not written on
// this path.
void RateUsPopup::OnNoButtonClicked() {
  if (!TakeAction()) return;
  StartRoutine(StopStar());
  Report({ScreenReport::What::RateUsNo});
  for (const ObjRef& star : stars) {
    if (GameObject* o = star.get()) o->SetActive(false);
  }
}

Routine RateUsPopup::AdCoin() {
  co_await Wait(kCloseDelay);
  // The rating is recorded with its coins, in one write, not when the store page opens: a game
  // closed while the player is in the store keeps the prompt, and the coins, for next time.
  if (RewardSystem* rewards = RewardSystem::Instance) {
    PreferenceBatch rated;
    rated.SetInt(PK::RateUsSuccess, 1);
    // The flag travels inside the batch, so without a reward system neither the flag nor the coins
    // are stored.
    rewards->AdRateUsCoin(std::move(rated));
  } else {
    Log::Error("the rating coins with no reward system: nothing is given");
  }
}

Routine RateUsPopup::StopStar() {
  co_await Wait(kCloseDelay);
  Close();
}

// --- cross-promotion

void CrossPromotionHandler::OnCrossPromotionButtonClicked() {
  // Only the report needs a screen; the store page opens either way.
  if (BaseScreen* s = screen.get()) s->Reported.Emit({ScreenReport::What::CrossPromotion});
  AppServices::OpenURL(Links().promotedGameStorePage);
}

// --- privacy

void PrivacyPolicyPopup::Awake() {
  Popup::Awake();
  if (Text* t = summaryText.get()) t->text = Links().privacySummary;
}

void PrivacyPolicyPopup::OnAgreeButtonClicked() {
  if (!TakeAction()) return;
  Preferences::SetInt(PK::PrivacyPolicy, 1);
  Close();
}

void PrivacyPolicyPopup::OnPrivacyPolicy() {
  // Checks for an answer without giving one, so the policy can be opened repeatedly and Agree
  // still works afterwards.
  if (hasActed()) return;
  AppServices::OpenURL(Links().privacyPolicy);
}

// --- special offer

const IapItem* OfferPopup::Item() const {
  // The first item marked as an offer wins and later ones are ignored; null means there is none.
  for (const IapItem& item : ConfigOrShared(GameConfig).IapItems) {
    if (item.Offer) return &item;
  }
  return nullptr;
}

bool OfferPopup::IsOnSale() const {
  const IapItem* item = Item();
  PurchaseService* store = PurchaseService::Instance();
  // The order matters: each test guards the next from a null item or store. Callers rely on a true
  // result before they dereference either.
  return item && store && store->HasController() && store->LocalizedPrice(item->StoreId);
}

void OfferPopup::Start() {
  Popup::Start();
  const bool onSale = IsOnSale();
  for (const ObjRef* o : {&buyButton, &priceTag}) {
    if (GameObject* g = o->get()) g->SetActive(onSale);
  }
  if (GameObject* note = unavailableNote.get()) note->SetActive(!onSale);
  // With nothing to sell, no price is read and no shop message is listened for.
  if (!onSale) return;
  if (auto price = PurchaseService::Instance()->LocalizedPrice(Item()->StoreId)) {
    if (Text* t = priceText.get()) t->text = *price;
  }
  outcome_ = PurchaseService::Instance()->ShopMessage.Connect([this](const std::string& text) {
    if (!waiting_) return;  // another purchase's end
    // An empty text also ends the wait, only without an alert, so the player can try again.
    waiting_ = false;
    BaseScreen* screen = ParentScreen.get();
    if (!text.empty() && screen) {
      // The text is captured by value, so the setup function does not depend on the signal's
      // argument.
      screen->OpenPopup<AlertPopup>("Popups/AlertPopup", [text](AlertPopup& alert) { alert.SetText(text); });
    }
  });
}

// The handler captures this popup, so it must be disconnected before the popup goes away.
void OfferPopup::OnDestroy() { outcome_.Disconnect(); }

void OfferPopup::OnBuyButtonClicked() {
  // The store is asked again because its state may have changed since Start.
  if (waiting_ || isClosing() || !IsOnSale()) return;
  // Set before the purchase begins: a message arriving during the call would otherwise be ignored
  // and leave the popup waiting.
  waiting_ = true;
  PurchaseService::Instance()->InitiatePurchase(Item()->StoreId);
}

}  // namespace bg
