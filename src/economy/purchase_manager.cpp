/*
 * Turns the store's answers into coins, boosters, shop messages and sales reports. Start hands the
 * store the product ids and this object as its listener, Update polls it, and the answers arrive
 * through OnInitialized, ProcessPurchase and OnPurchaseFailed. Whether a purchase was credited
 * before is decided against a freshly loaded journal, so the stored text counts and not memory.
 * Complete puts confirmed purchases into unnoted_, and NoteCompleted carries them into the journal
 * a frame later. A purchase that cannot be credited now is left unconfirmed, so that the store
 * keeps it for a later delivery.
 */
#include "economy/purchase_manager.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "account/data_manager.h"
#include "account/record_limits.h"
#include "level/preference_keys.h"
#include "platform/core/log.h"

namespace bg {

PurchaseManager* PurchaseManager::Instance = nullptr;

// The reason's number is the index into the table, so the order of the texts has to follow the
// enum's values. Numbers outside 0 to 7 get the same text as the last entry.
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

namespace {

// The reasons by the store's own names: they fit the report's cart type.
std::string_view ReasonName(PurchaseFailureReason reason) {
  switch (reason) {
    case PurchaseFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
    case PurchaseFailureReason::ExistingPurchasePending: return "ExistingPurchasePending";
    case PurchaseFailureReason::ProductUnavailable: return "ProductUnavailable";
    case PurchaseFailureReason::SignatureInvalid: return "SignatureInvalid";
    case PurchaseFailureReason::UserCancelled: return "UserCancelled";
    case PurchaseFailureReason::PaymentDeclined: return "PaymentDeclined";
    case PurchaseFailureReason::DuplicateTransaction: return "DuplicateTransaction";
    // Leaves the switch instead of returning, so a value outside the enum ends in the same
    // "Unknown".
    case PurchaseFailureReason::Unknown: break;
  }
  return "Unknown";
}

}  // namespace

// Works in three passes: find the currency, collect the digits while counting those after the
// decimal point, then scale to the smallest unit. Anything ambiguous gives no value rather than a
// guess, and ReportSale then reports USD 0.
std::optional<PurchaseManager::Price> PurchaseManager::ParsePrice(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  struct Symbol {
    std::string_view text, code;
  };
  static const Symbol kSymbols[] = {{"US$", "USD"}, {"$", "USD"}, {"\xE2\x82\xAC", "EUR"}, {"\xC2\xA3", "GBP"},
                                    {"\xC2\xA5", "JPY"}, {"\xE2\x82\xB9", "INR"}, {"\xE2\x82\xA9", "KRW"}};
  std::string currency;
  // A three-letter code written out ("USD 0.99", "0,99 EUR") comes first.
  for (size_t i = 0; i + 3 <= text.size() && currency.empty(); ++i) {
    auto upper = [&](size_t k) { return text[k] >= 'A' && text[k] <= 'Z'; };
    // The letters on both sides are checked so that three capitals inside a longer word are not
    // taken for a code: in "PRICE 5" the "PRI" is followed by a letter and is passed over.
    const bool edgeBefore = i == 0 || !std::isalpha(static_cast<unsigned char>(text[i - 1]));
    const bool edgeAfter = i + 3 == text.size() || !std::isalpha(static_cast<unsigned char>(text[i + 3]));
    if (edgeBefore && edgeAfter && upper(i) && upper(i + 1) && upper(i + 2)) currency = text.substr(i, 3);
  }
  // Symbols count only when no written code was found, and the first match in table order wins.
  // They are compared as UTF-8 bytes, so the euro sign is a three-byte search.
  for (const Symbol& s : kSymbols) {
    if (currency.empty() && text.find(s.text) != std::string_view::npos) currency = s.code;
  }
  if (currency.empty()) return std::nullopt;
  // The digits; the last separator followed by one or two digits is the decimal point.
  std::string digits;
  // -1 means no decimal point seen yet; from 0 on it counts the digits after it. For "1.299,00 €"
  // the dot has three digits behind it and is skipped as grouping, the comma has two and sets 0,
  // and the loop ends with digits "129900" and a count of 2.
  int fractionDigits = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (fractionDigits >= 0) ++fractionDigits;
      digits += c;
      // Nine digits at most keep std::stoll from overflowing, and even 999999999 times 100 still
      // fits a long long.
      if (digits.size() > 9) return std::nullopt;
    } else if ((c == '.' || c == ',') && !digits.empty()) {
      // n is the length of the digit run right after the separator; it alone tells a decimal point
      // (1 or 2) from a thousands mark (3).
      size_t n = 0;
      while (i + 1 + n < text.size() && text[i + 1 + n] >= '0' && text[i + 1 + n] <= '9') ++n;
      if (n == 1 || n == 2) {
        // A second decimal point makes the text unreadable, as in "1.50.20".
        if (fractionDigits >= 0) return std::nullopt;
        fractionDigits = 0;
      } else if (n != 3 || fractionDigits >= 0 || digits.front() == '0') {
        return std::nullopt;  // not a grouping of thousands ("0.999", "1.5.000")
      }
    } else if (!digits.empty() && c != ' ' && c != '\xC2' && c != '\xA0') {
      // Spaces and the two bytes of a UTF-8 no-break space do not end the number, so "1 299,00 €"
      // also reads as 129900. Other characters before the first digit are passed over.
      break;  // the number is over
    }
  }
  if (digits.empty()) return std::nullopt;
  const int minorDigits = currency == "JPY" || currency == "KRW" ? 0 : 2;
  if (fractionDigits < 0) fractionDigits = 0;
  // A yen or won price with decimals is refused: "¥1.50" has two fraction digits where none are
  // allowed.
  if (fractionDigits > minorDigits) return std::nullopt;
  long long amount = std::stoll(digits);
  // Fills up the missing fraction digits: "$1.5" gives digits "15" with one fraction digit, so one
  // step makes 150; "$5" takes two steps to 500.
  for (int k = fractionDigits; k < minorDigits; ++k) amount *= 10;
  // The bound also guarantees that the cast to int below loses nothing.
  if (amount > 1'000'000'000) return std::nullopt;
  return Price{currency, static_cast<int>(amount)};
}

// Used for sales and failures alike; an empty `failure` marks a sale. Without a controller or a
// known product there is no price text, which ends in the same USD 0 as an unreadable one.
void PurchaseManager::ReportSale(const std::string& productId, std::string_view failure) {
  const StoreProduct* product = Controller ? Controller->Product(productId) : nullptr;
  std::optional<Price> price = product ? ParsePrice(product->localizedPrice) : std::nullopt;
  if (!price) {
    Log::Warning("purchases: the price of " + productId.substr(0, 256) + " could not be read; its sale is reported without an amount");
    price = Price{"USD", 0};
  }
  SaleReported.Emit(productId, *price, failure);
}

// The first manager keeps both slots. A purchase service that is already registered is left in
// place.
void PurchaseManager::Awake() {
  if (!Instance) Instance = this;
  if (!PurchaseService::Instance()) PurchaseService::SetInstance(this);
}

void PurchaseManager::OnDestroy() {
  // Comes first, while the pending list still exists: purchases confirmed in this last frame have
  // no later Update to note them.
  NoteCompleted();
  if (Instance == this) Instance = nullptr;
  if (PurchaseService::Instance() == this) PurchaseService::SetInstance(nullptr);
  // The controller is a plain pointer handed over by the store, so it is dropped before the store
  // is destroyed.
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
  // Noting goes before polling, so a purchase completed during this Poll is written in the next
  // frame and not in the same one as its credit.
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

// Called before the earlier credits are reported and again before each delivered purchase is
// judged. After a successful rebuild the stored journal is whole again, so later calls return at
// the first check.
bool PurchaseManager::EnsureJournal() {
  if (!PurchaseJournal::Load().damaged()) return true;
  // Kept aside, and told to the player, once: the next start finds the same text kept.
  const std::string text = Preferences::GetString(PreferenceKeys::PurchaseJournal, "");
  // The copy has to be stored before the rebuilt journal overwrites the damaged text. If the game
  // is killed in between, the next start finds an equal copy, skips this block and goes straight
  // to the rebuild.
  if (Preferences::GetString(PreferenceKeys::PurchaseJournalDamaged, "") != text) {
    if (DataManager::Instance) DataManager::Instance->NoteRecoveredDamage();
    if (!Preferences::SetString(PreferenceKeys::PurchaseJournalDamaged, text)) {
      Log::Error("purchases: the damaged journal could not be kept aside; purchases wait until it is");
      return false;
    }
  }
  // Rebuilt from the copy kept aside: what it still shows is never credited again.
  const PurchaseJournal rebuilt =
      PurchaseJournal::Rebuild(Preferences::GetString(PreferenceKeys::PurchaseJournalDamaged, ""));
  if (!rebuilt.Store()) {
    Log::Error("purchases: the journal could not be rebuilt; purchases wait until it is");
    return false;
  }
  Log::Warning("purchases: the journal was rebuilt from its damaged copy (" + std::to_string(rebuilt.credited().size()) +
               " credited, " + std::to_string(rebuilt.completed().size()) + " completed)");
  return true;
}

void PurchaseManager::OnInitialized(StoreController& controller) {
  // Set before the journal is checked, so the shop has its prices even while the journal cannot be
  // written.
  Controller = &controller;
  if (!EnsureJournal()) return;  // the purchases the store delivers wait too
  // Credited before the game stopped, but the store was never told: tell it now.
  const std::vector<PurchaseJournal::Entry> unreported = PurchaseJournal::Load().credited();
  for (const PurchaseJournal::Entry& e : unreported) {
    Log::Info("purchases: a purchase of " + e.productId + " credited earlier is reported complete now");
    // StorePurchase takes the product first and the token second, the reverse of the journal's
    // Entry.
    Complete({e.productId, e.token});
  }
}

void PurchaseManager::OnInitializeFailed(InitializationFailureReason) {
  Log::Warning("purchases: the store could not be started; coin packs cannot be bought in this run");
}

// Expects the token to be in the journal as credited already, since NoteCompleted later moves it
// from there to the completed list.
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
  // The list is taken over before the write. If the write fails, these purchases are not retried
  // in this run; their entries stay credited, and OnInitialized picks them up at the next start.
  now.swap(unnoted_);
  PurchaseJournal journal = PurchaseJournal::Load();
  if (!journal.MarkCompleted(now)) {
    Log::Error("purchases: the journal could not note completed purchases; they are reported again at the next start");
    return;
  }
  for (const StorePurchase& p : now) StepReached.Emit(Step::Completed, p);
}

// The checks run from cheapest to most final: token, journal state, repeated delivery, known
// product, room, and only then the credit. Returning without a confirmation leaves the purchase
// with the store; the exits for repeated deliveries and unknown products do confirm, because
// nothing more is owed for them.
void PurchaseManager::ProcessPurchase(const StorePurchase& purchase) {
  StepReached.Emit(Step::Delivered, purchase);
  // Each way out tells the open shop, so its overlay never waits for good.
  if (purchase.token.empty() || purchase.token.size() > PurchaseJournal::kMaxTokenBytes) {
    Log::Error("purchases: the store confirmed a purchase without a usable token; nothing is credited");
    ShopMessage.Emit("There was an error when purchasing: the store's answer could not be read.");
    return;
  }
  if (!EnsureJournal()) {
    // Not credited and not completed: the store delivers it again once the journal is whole.
    ShopMessage.Emit(std::string(kCoinsLaterText));
    return;
  }
  PurchaseJournal journal = PurchaseJournal::Load();
  if (journal.IsCompleted(purchase.token)) {
    Log::Warning("purchases: the store delivered a purchase of " + purchase.productId +
                 " again that was credited and completed before; nothing is credited");
    // Confirmed directly and not through Complete: the token is on the completed list already, so
    // there is nothing left to note.
    if (Controller) Controller->ConfirmPendingPurchase(purchase);
    ShopMessage.Emit(std::string(kAlreadyCreditedText));
    return;
  }
  if (journal.IsCredited(purchase.token)) {
    Log::Warning("purchases: the store delivered a purchase of " + purchase.productId +
                 " again that was credited before; it is reported complete, nothing is credited");
    Complete(purchase);
    ShopMessage.Emit(std::string(kAlreadyCreditedText));
    return;
  }
  const auto& items = Config().IapItems;
  auto item = std::find_if(items.begin(), items.end(), [&](const IapItem& i) { return i.StoreId == purchase.productId; });
  if (item == items.end()) {
    Log::Warning("purchases: a purchase of the unknown product \"" + purchase.productId.substr(0, 256) +
                 "\" is completed without credit");
    // No journal entry exists for this purchase, so Complete and its later note are not needed
    // here either.
    if (Controller) Controller->ConfirmPendingPurchase(purchase);
    ShopMessage.Emit("There was an error when purchasing: this product is not sold any more.");
    return;
  }
  if (journal.Full()) {
    Log::Error("purchases: the journal is full of purchases the store was not told about; this one waits");
    ShopMessage.Emit(std::string(kCoinsLaterText));
    return;
  }
  PreferenceBatch batch;
  // Changes only the local journal and the batch. Nothing is stored until Credit writes the batch,
  // so returning before that leaves the stored journal as it was.
  journal.AddCredited({purchase.token, purchase.productId}, batch);
  // A pack with boosters (the special offer) adds them in the same write as its coins.
  std::function<void(PlayerData&)> addBoosters;
  if (item->Boosters > 0) {
    addBoosters = [n = item->Boosters](PlayerData& record) {
      // A shorter list is filled up with zeros so that each purchasable booster has a place to add
      // to.
      if (record.boosterList.size() < static_cast<size_t>(kNumPurchasableBoosterBubbleTypes)) {
        record.boosterList.resize(static_cast<size_t>(kNumPurchasableBoosterBubbleTypes), 0);
      }
      for (size_t i = 0; i < static_cast<size_t>(kNumPurchasableBoosterBubbleTypes); ++i) {
        // Added as long long and then clamped, so a large stock stops at kMaxBoosterStock instead
        // of overflowing int.
        record.boosterList[i] =
            static_cast<int>(std::clamp<long long>(static_cast<long long>(record.boosterList[i]) + n, 0, kMaxBoosterStock));
      }
    };
    if (!DataManager::Instance) {
      Log::Error("purchases: a pack with boosters and no player record; it is credited at the next start");
      ShopMessage.Emit(std::string(kCoinsLaterText));
      return;
    }
  }
  // Coins, boosters and journal entry succeed or fail together here; the sale report and the
  // thanks below must stay behind this check.
  if (!CoinsSystem->Credit(item->NumCoins, std::move(batch), addBoosters)) {
    // Not completed: the store delivers it again at the next start.
    Log::Error("purchases: the coins of a purchase could not be stored; it is credited at the next start");
    ShopMessage.Emit(std::string(kCoinsLaterText));
    return;
  }
  StepReached.Emit(Step::Credited, purchase);
  ReportSale(purchase.productId, "");
  Log::Info("purchases: " + std::to_string(item->NumCoins) + " coins credited for " + purchase.productId);
  ShopMessage.Emit(item->Boosters > 0 ? "You purchased " + std::to_string(item->NumCoins) + " coins and " +
                                             std::to_string(item->Boosters) + " of every booster!"
                                       : "You purchased " + std::to_string(item->NumCoins) + " coins!");
  // Last on purpose: once the store is told, it need not deliver the purchase again, so the credit
  // has to be stored by then.
  Complete(purchase);
}

void PurchaseManager::OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason) {
  Log::Info("purchases: a purchase of " + product.id.substr(0, 256) + " failed: " + GetPurchaseFailureReasonString(reason));
  std::string title = product.localizedTitle;
  // The failure may come with a product that has no title; the controller's own record of it is
  // then asked.
  if (title.empty() && Controller) {
    if (const StoreProduct* p = Controller->Product(product.id)) title = p->localizedTitle;
  }
  // Cancelled purchases are reported too, before the quiet exit below.
  ReportSale(product.id, ReasonName(reason));
  if (reason == PurchaseFailureReason::UserCancelled) {
    ShopMessage.Emit("");  // the player's own choice: the sheet closes quietly
    return;
  }
  ShopMessage.Emit("There was an error when purchasing " + title + ": " + GetPurchaseFailureReasonString(reason));
}

}  // namespace bg
