#pragma once
// Connects the store to the game: registers the coin packs of the tuning record as consumable
// products, keeps the store's controller (prices and purchase start for the shop rows), credits
// the coins of every confirmed purchase exactly once (through PurchaseJournal) and tells the
// open shop the outcome.
//
// The order for each confirmed purchase: the credit and its journal entry in one write, the
// shop's message, then the store is told the purchase is complete, then (on the next frame)
// the journal notes that. At start, purchases the journal shows credited but not noted
// complete are reported again. Every way a purchase ends is told to the open shop.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "economy/coins_system.h"
#include "economy/purchase_journal.h"
#include "economy/store_services.h"
#include "level/game_configuration.h"
#include "platform/core/component.h"
#include "platform/core/signal.h"
#include "platform/services/store_provider.h"

namespace bg {

class PurchaseManager : public Component, public PurchaseService, public StoreListener {
 public:
  // The active instance (the first one created), or null.
  static PurchaseManager* Instance;

  const GameConfiguration* GameConfig = nullptr;  // the shared record when empty
  bg::CoinsSystem* CoinsSystem = &CoinsSystem::Instance();
  // The store (the test store unless a platform store is given); set before the manager starts.
  std::unique_ptr<StoreProvider> Store;
  // Handed over when the store is ready; null until then and after a failed start.
  StoreController* Controller = nullptr;

  // The steps of one confirmed purchase, for the kill tests and the log.
  enum class Step { Delivered, Credited, Reported, Completed };
  Signal<Step, const StorePurchase&> StepReached;

  // The shop's texts for a purchase that is not credited now.
  static constexpr std::string_view kCoinsLaterText =
      "There was an error when purchasing: the coins will arrive at the next start.";
  static constexpr std::string_view kAlreadyCreditedText = "The coins of this purchase were credited before.";

  static std::string GetPurchaseFailureReasonString(PurchaseFailureReason reason);
  static std::string GetPurchaseFailureReasonString(int reason);

  // A store's shown price as the sales report takes it: the currency's code and the amount in
  // its smallest unit ("$0.99" -> USD 99, "1.299,00 €" -> EUR 129900, "¥120" -> JPY 120).
  struct Price {
    std::string currency;
    int amount = 0;
  };
  static std::optional<Price> ParsePrice(std::string_view localizedPrice);
  // The end of a sale, for the analytics: the product, its price (USD 0 when the shown price
  // cannot be read) and why it failed ("" for a sale).
  Signal<const std::string& /*productId*/, const Price&, std::string_view /*failure*/> SaleReported;

  // PurchaseService
  bool HasController() const override { return Controller != nullptr; }
  std::optional<std::string> LocalizedPrice(std::string_view storeId) const override;
  void InitiatePurchase(std::string_view storeId) override;

  // StoreListener
  void OnInitialized(StoreController& controller) override;
  void OnInitializeFailed(InitializationFailureReason reason) override;
  void ProcessPurchase(const StorePurchase& purchase) override;
  void OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  const GameConfiguration& Config() const { return ConfigOrShared(GameConfig); }
  void Complete(const StorePurchase& purchase);
  // The sales report of a purchase that went through or failed (`failure` names the reason).
  void ReportSale(const std::string& productId, std::string_view failure);
  void NoteCompleted();
  // A damaged journal is kept aside (told once) and rebuilt from that copy; false while that
  // cannot be written: purchases are then neither credited nor completed, so the store keeps
  // them for a later start.
  bool EnsureJournal();
  std::vector<StorePurchase> unnoted_;  // reported complete, not yet noted in the journal
};

}  // namespace bg
