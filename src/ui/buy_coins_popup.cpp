/*
 * Runs the coin shop: each pack of the tuning record that is not a separate offer becomes a row,
 * and a press on a row hands its store id to the purchase service and raises a waiting overlay.
 * The answer comes back on two independent signals: a store message drops the overlay and may show
 * an alert, while a balance change sparkles on the row pressed last. The store path credits no
 * coins here.
 */
#include "ui/buy_coins_popup.h"

#include "economy/store_services.h"
#include "platform/core/world.h"
#include "ui/alert_popup.h"
#include "ui/base_screen.h"
#include "ui/sound_player.h"
#include "ui/ui_art.h"
#include "ui/ui_kit.h"

namespace bg {

// Rows are built with every badge visible, so filling one mostly means hiding what the pack lacks.
// A most popular pack loses the best value badge even when both flags are set, as the two share
// one spot.
void PurchasableItem::Fill(const IapItem& item) {
  cachedItem = item;
  if (Text* t = numCoinsText.get()) t->text = ui::GroupDigits(item.NumCoins);
  if (item.Discount >= 1) {
    if (Text* t = discountText.get()) t->text = std::to_string(item.Discount) + "%";
  } else if (GameObject* d = discount.get()) {
    d->SetActive(false);
  }
  if (item.MostPopular) {
    if (GameObject* b = bestValue.get()) b->SetActive(false);
  } else {
    if (GameObject* m = mostPopular.get()) m->SetActive(false);
    if (!item.BestValue) {
      if (GameObject* b = bestValue.get()) b->SetActive(false);
    }
  }
  // A negative value would become a huge index here, so the one bounds check covers both ends and
  // the row keeps its template picture.
  const size_t icon = static_cast<size_t>(item.CoinIcon);
  if (Image* image = coinsImage.get(); image && icon < coinIcons.size()) {
    image->sprite = coinIcons[icon];
    image->SetNativeSize();
  }
  PurchaseService* store = PurchaseService::Instance();
  if (store && store->HasController()) {
    if (auto price = store->LocalizedPrice(item.StoreId)) {
      if (Text* t = priceText.get()) t->text = *price;
    }
  }
}

void PurchasableItem::OnPurchaseButtonPressed() {
  PurchaseService* store = PurchaseService::Instance();
  if (!store || !store->HasController()) return;
  store->InitiatePurchase(cachedItem.StoreId);
  if (auto* shop = owner.get()) {
    shop->SetCurrentPurchasableItem(this);
    shop->OpenLoadingPopup();
  }
}

void PurchasableItem::PlayCoinParticles() {
  GameObject* from = coinsParticles.get();
  if (!from) return;
  ui::Burst(world(), &from->transform(), {0, 0}, UiArt::Coin(), 10, 80, 24);
  ui::Burst(world(), &from->transform(), {0, 0}, UiArt::Sparkle(), 8, 70, 16);
}

void BuyCoinsPopup::Start() {
  Popup::Start();
  balanceConnection_ = coinsSystem->BalanceChanged.Connect([this](int coins) { OnCoinsChanged(coins); });
  if (PurchaseService* store = PurchaseService::Instance()) {
    storeConnection_ = store->ShopMessage.Connect([this](const std::string& text) { ShowPurchaseOutcome(text); });
  }
  // The template builds the overlay visible, so it has to be hidden before the shop is used.
  CloseLoadingPopup();
  GameObject* list = purchasableItems.get();
  if (!list || !purchasableItemTemplate) return;
  for (const IapItem& item : ConfigOrShared(GameConfig).IapItems) {
    if (item.Offer) continue;  // sold from its own popup
    PurchasableItem& row = purchasableItemTemplate(world(), &list->transform());
    row.Fill(item);
    row.owner = Ref<BuyCoinsPopup>(this);
    rows_.push_back(Ref<PurchasableItem>(row));
  }
}

// Both handlers capture a bare this, so the signals must let go before the popup is gone.
void BuyCoinsPopup::OnDestroy() {
  balanceConnection_.Disconnect();
  storeConnection_.Disconnect();
}

void BuyCoinsPopup::OpenLoadingPopup() {
  if (GameObject* o = loadingPopup.get()) o->SetActive(true);
}

void BuyCoinsPopup::CloseLoadingPopup() {
  if (GameObject* o = loadingPopup.get()) o->SetActive(false);
}

void BuyCoinsPopup::ShowPurchaseOutcome(const std::string& text) {
  CloseLoadingPopup();
  if (text.empty()) return;  // a cancel: the sheet closes quietly
  if (BaseScreen* screen = ParentScreen.get()) {
    screen->OpenPopup<AlertPopup>("Popups/AlertPopup", [text](AlertPopup& alert) { alert.SetText(text); });
  }
}

void BuyCoinsPopup::OnCoinsChanged(int /*coins*/) {
  // With no row pressed yet, a balance change only plays the sound.
  if (PurchasableItem* row = currentPurchasableItem.get()) row->PlayCoinParticles();
  SoundPlayer::PlaySoundFx("CoinsPopButton");
}

void BuyCoinsPopup::OnBuyButtonPressed(int numCoins) { coinsSystem->BuyCoins(numCoins); }

}  // namespace bg
