#include "economy/purchase_manager.h"

#include <algorithm>

#include "account/data_manager.h"
#include "level/preference_keys.h"
#include "platform/core/log.h"

namespace bg {

PurchaseManager* PurchaseManager::Instance = nullptr;

std::string PurchaseManager::GetPurchaseFailureReasonString(int reason) {
  static const char* const kTexts[] = {
      "Purchasing is not available.", "Existing purchase pending.", "Product is not available.",
      "Invalid signature.",           "User cancelled.",            "Payment was declined.",
      "Duplicate transaction.",       "Unknown error.",
  };
  if (reason < 0 || reason > 7) return "Unknown error.";
  return kTexts[reason];
}

std::string PurchaseManager::GetPurchaseFailureReasonString(PurchaseFailureReason reason) {
  return GetPurchaseFailureReasonString(static_cast<int>(reason));
}

void PurchaseManager::Awake() {
  if (!Instance) Instance = this;
  if (!PurchaseService::Instance()) PurchaseService::SetInstance(this);
}

void PurchaseManager::OnDestroy() {
  NoteCompleted();
  if (Instance == this) Instance = nullptr;
  if (PurchaseService::Instance() == this) PurchaseService::SetInstance(nullptr);
  Controller = nullptr;
  Store.reset();
}

void PurchaseManager::Start() {
  if (!Store) {
    Log::Error("purchases: no store was given; the shop's buttons do nothing");
    return;
  }
  std::vector<std::string> ids;
  for (const IapItem& item : Config().IapItems) ids.push_back(item.StoreId);
  Store->Initialize(std::move(ids), *this);
}

void PurchaseManager::Update() {
  NoteCompleted();
  if (Store) Store->Poll();
}

std::optional<std::string> PurchaseManager::LocalizedPrice(std::string_view storeId) const {
  if (!Controller) return std::nullopt;
  const StoreProduct* p = Controller->Product(storeId);
  if (!p || p->localizedPrice.empty()) return std::nullopt;
  return p->localizedPrice;
}

void PurchaseManager::InitiatePurchase(std::string_view storeId) {
  if (Controller) Controller->InitiatePurchase(storeId);
}

void PurchaseManager::OnInitialized(StoreController& controller) {
  Controller = &controller;
  // Credited before the game stopped, but the store was never told: tell it now.
  PurchaseJournal journal = PurchaseJournal::Load();
  if (journal.damaged()) {
    // Kept aside, and told to the player, once: the next start finds the same text kept.
    const std::string text = Preferences::GetString(PreferenceKeys::PurchaseJournal, "");
    if (Preferences::GetString(PreferenceKeys::PurchaseJournalDamaged, "") != text) {
      Preferences::SetString(PreferenceKeys::PurchaseJournalDamaged, text);
      if (DataManager::Instance) DataManager::Instance->NoteRecoveredDamage();
    }
  }
  const std::vector<PurchaseJournal::Entry> unreported = journal.credited();
  for (const PurchaseJournal::Entry& e : unreported) {
    Log::Info("purchases: a purchase of " + e.productId + " credited earlier is reported complete now");
    Complete({e.productId, e.token});
  }
}

void PurchaseManager::OnInitializeFailed(InitializationFailureReason) {
  Log::Warning("purchases: the store could not be started; coin packs cannot be bought in this run");
}

void PurchaseManager::Complete(const StorePurchase& purchase) {
  if (Controller) Controller->ConfirmPendingPurchase(purchase);
  StepReached.Emit(Step::Reported, purchase);
  // Noted on the next frame, so a purchase costs one write in its frame. Until then the credited
  // entry keeps the purchase from being credited twice.
  unnoted_.push_back(purchase);
}

void PurchaseManager::NoteCompleted() {
  if (unnoted_.empty()) return;
  std::vector<StorePurchase> now;
  now.swap(unnoted_);
  PurchaseJournal journal = PurchaseJournal::Load();
  if (!journal.MarkCompleted(now)) {
    Log::Error("purchases: the journal could not note completed purchases; they are reported again at the next start");
    return;
  }
  for (const StorePurchase& p : now) StepReached.Emit(Step::Completed, p);
}

void PurchaseManager::ProcessPurchase(const StorePurchase& purchase) {
  StepReached.Emit(Step::Delivered, purchase);
  if (purchase.token.empty() || purchase.token.size() > PurchaseJournal::kMaxTokenBytes) {
    Log::Error("purchases: the store confirmed a purchase without a usable token; nothing is credited");
    return;
  }
  PurchaseJournal journal = PurchaseJournal::Load();
  if (journal.IsCompleted(purchase.token)) {
    Log::Warning("purchases: the store delivered a purchase of " + purchase.productId +
                 " again that was credited and completed before; nothing is credited");
    if (Controller) Controller->ConfirmPendingPurchase(purchase);
    return;
  }
  if (journal.IsCredited(purchase.token)) {
    Log::Warning("purchases: the store delivered a purchase of " + purchase.productId +
                 " again that was credited before; it is reported complete, nothing is credited");
    Complete(purchase);
    return;
  }
  const auto& items = Config().IapItems;
  auto item = std::find_if(items.begin(), items.end(), [&](const IapItem& i) { return i.StoreId == purchase.productId; });
  if (item == items.end()) {
    Log::Warning("purchases: a purchase of the unknown product \"" + purchase.productId.substr(0, 256) +
                 "\" is completed without credit");
    if (Controller) Controller->ConfirmPendingPurchase(purchase);
    return;
  }
  if (journal.Full()) {
    Log::Error("purchases: the journal is full of purchases the store was not told about; this one waits");
    return;
  }
  PreferenceBatch batch;
  journal.AddCredited({purchase.token, purchase.productId}, batch);
  if (!CoinsSystem->Credit(item->NumCoins, std::move(batch))) {
    // Not completed: the store delivers it again at the next start.
    Log::Error("purchases: the coins of a purchase could not be stored; it is credited at the next start");
    ShopMessage.Emit("There was an error when purchasing: the coins will arrive at the next start.");
    return;
  }
  StepReached.Emit(Step::Credited, purchase);
  Log::Info("purchases: " + std::to_string(item->NumCoins) + " coins credited for " + purchase.productId);
  ShopMessage.Emit("You purchased " + std::to_string(item->NumCoins) + " coins!");
  Complete(purchase);
}

void PurchaseManager::OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason) {
  Log::Info("purchases: a purchase of " + product.id.substr(0, 256) + " failed: " + GetPurchaseFailureReasonString(reason));
  std::string title = product.localizedTitle;
  if (title.empty() && Controller) {
    if (const StoreProduct* p = Controller->Product(product.id)) title = p->localizedTitle;
  }
  ShopMessage.Emit("There was an error when purchasing " + title + ": " + GetPurchaseFailureReasonString(reason));
}

}  // namespace bg
