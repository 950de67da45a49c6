#pragma once
// The coin shop: one row per coin pack of the tuning record. Buying goes through the store;
// the coins arrive when the store confirms, and the shop sparkles whenever the balance changes.

#include <vector>

#include "economy/coins_system.h"
#include "platform/core/game_object.h"
#include "platform/core/signal.h"
#include "platform/ui/graphic.h"
#include "ui/popup.h"

namespace bg {

class BuyCoinsPopup;

class PurchasableItem : public Component {
 public:
  Ref<BuyCoinsPopup> owner;  // the shop that made the row
  ObjRef mostPopular, bestValue, discount;
  Ref<Text> discountText, numCoinsText, priceText;
  Ref<Image> coinsImage;
  std::vector<Sprite> coinIcons;  // indexed by CoinIcon
  ObjRef coinsParticles;          // where the sparkle comes from
  IapItem cachedItem;

  void Fill(const IapItem& item);
  void OnPurchaseButtonPressed();
  void PlayCoinParticles();
};

class BuyCoinsPopup : public Popup {
 public:
  const GameConfiguration* GameConfig = nullptr;  // the shared record when empty
  bg::CoinsSystem* coinsSystem = &CoinsSystem::Instance();
  ObjRef purchasableItems;  // the list container
  // Builds one row under the container (the row template).
  std::function<PurchasableItem&(World&, Transform*)> purchasableItemTemplate;
  Ref<PurchasableItem> currentPurchasableItem;

  void OnCloseButtonPressed() { Close(); }
  void OnCoinsChanged(int coins);
  void SetCurrentPurchasableItem(PurchasableItem* item) { currentPurchasableItem = Ref<PurchasableItem>(item); }
  // The overlay over the shop's rows while the store answers a purchase; it takes their
  // touches, so no second purchase starts meanwhile. Close stays above it.
  ObjRef loadingPopup;
  void OpenLoadingPopup();
  void CloseLoadingPopup();
  // The store's outcome: the overlay goes and an alert with `text` opens on the shop's screen
  // (none for an empty text: a cancelled purchase).
  void ShowPurchaseOutcome(const std::string& text);
  // Credits coins directly (not the store's path).
  void OnBuyButtonPressed(int numCoins);

  const std::vector<Ref<PurchasableItem>>& rows() const { return rows_; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  std::vector<Ref<PurchasableItem>> rows_;
  Connection balanceConnection_;
  Connection storeConnection_;
};

}  // namespace bg
