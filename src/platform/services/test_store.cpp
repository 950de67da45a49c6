/*
 * Turns purchase requests into queued answers and hands them to the listener from Poll, so the
 * listener never hears back inside the call that asked. Initialize builds the product list and
 * marks the start as pending; the next Poll reports it and queues what the ledger still holds. A
 * request is answered at once or through a sheet, and both ways end in Confirm or Fail. Confirm
 * writes the ledger before it queues the success, and ConfirmPendingPurchase strikes the entry
 * again. The ledger is read afresh from the preferences for each of these steps, with no copy held
 * in memory.
 */
#include "platform/services/test_store.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/storage/content.h"
#include "platform/storage/json.h"
#include "platform/storage/preferences.h"

namespace bg {

namespace {

constexpr size_t kMaxText = 256;
constexpr size_t kMaxCatalogue = 64;

// One "product token" line a purchase; neither holds a space (the store makes the tokens and
// registers no product id with one).
std::vector<StorePurchase> LoadLedger() {
  std::vector<StorePurchase> ledger;
  const std::string text = Preferences::GetString(kTestStoreLedgerKey, "");
  size_t at = 0;
  while (at < text.size() && ledger.size() < TestStore::kMaxLedger) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // Steps over the newline. For a last line without one this lands past the end of the text,
    // which ends the loop.
    at = end + 1;
    const size_t space = line.find(' ');
    // Both halves must be non-empty: in "gems test.5.1" the space is at 4, giving product "gems"
    // and token "test.5.1". A dropped line also leaves the stored text at the next save, which
    // rewrites the whole ledger.
    if (space == std::string::npos || space == 0 || space + 1 >= line.size() || line.size() > 2 * kMaxText) {
      Log::Error("test store: a line of its ledger of unfinished purchases is unreadable and is dropped");
      continue;
    }
    ledger.push_back({line.substr(0, space), line.substr(space + 1)});
  }
  return ledger;
}

}  // namespace

TestStoreSettings& TestStoreSettings::ForThisRun() {
  static TestStoreSettings settings;
  return settings;
}

// An unfamiliar flag is no error: it returns true with `used` at 0, so the caller can try it
// elsewhere. A bad answer value returns false, also with `used` at 0.
bool TestStoreSettings::ReadFlag(std::string_view flag, const char* value, int& used, std::string& error) {
  used = 0;
  if (flag == "--store-unavailable") {
    unavailable = true;
    used = 1;
  } else if (flag == "--store-answer") {
    static const std::pair<std::string_view, PurchaseFailureReason> kAnswers[] = {
        {"declined", PurchaseFailureReason::PaymentDeclined},
        {"canceled", PurchaseFailureReason::UserCancelled},
        {"unavailable", PurchaseFailureReason::ProductUnavailable},
        {"pending", PurchaseFailureReason::ExistingPurchasePending},
        {"unknown", PurchaseFailureReason::Unknown},
    };
    // A missing argument becomes empty text, which matches no name and so ends in the error below.
    const std::string_view v = value ? value : "";
    for (const auto& [name, reason] : kAnswers) {
      if (v == name) {
        buyAnswer = reason;
        used = 2;
        return true;
      }
    }
    error = "--store-answer wants declined, canceled, unavailable, pending or unknown";
    return false;
  }
  return true;
}

void TestStoreSettings::LoadCatalogue() {
  auto text = ReadContentText("TestStore");
  if (!text) return;
  std::string error;
  auto json = ParseJson(*text, &error);
  const nlohmann::json* products = nullptr;
  if (json && json->is_object()) {
    auto it = json->find("products");
    // Points into `json`, which must stay alive through the loop below. A list of 65 products is
    // refused whole, while a single bad entry is only skipped.
    if (it != json->end() && it->is_object() && it->size() <= kMaxCatalogue) products = &*it;
  }
  if (!products) {
    Log::Error("content/teststore.json: \"products\" is not a list of at most 64 products" +
               (error.empty() ? std::string() : ": " + error));
    return;
  }
  for (const auto& [id, entry] : products->items()) {
    auto title = JsonStringAtMost(entry, "title", kMaxText);
    auto price = JsonStringAtMost(entry, "price", kMaxText);
    if (!title || !price || id.size() > kMaxText) {
      Log::Error("content/teststore.json: product \"" + id.substr(0, kMaxText) + "\" wants a title and a price");
      continue;
    }
    catalogue.push_back(StoreProduct{id, *price, *title});
  }
}

// ------------------------------------------------------------------------------- sheet

void TestStoreSheet::Buy() {
  // The first answer wins, so a second tap or a Cancel after Buy does nothing. The sheet stays in
  // place until Poll sees it answered.
  if (answered_ || !store_) return;
  answered_ = true;
  if (store_->settings.buyAnswer) store_->Fail(product_, *store_->settings.buyAnswer);
  else store_->Confirm(product_);
}

void TestStoreSheet::Cancel() {
  if (answered_ || !store_) return;
  answered_ = true;
  store_->Fail(product_, PurchaseFailureReason::UserCancelled);
}

// ------------------------------------------------------------------------------- store

TestStore::TestStore(TestStoreSettings s) : settings(std::move(s)) {}

TestStore::~TestStore() {
  if (sheet_) sheet_->store_ = nullptr;
}

void TestStore::Initialize(std::vector<std::string> consumableIds, StoreListener& listener) {
  listener_ = &listener;
  products_.clear();
  for (std::string& id : consumableIds) {
    // A space or newline in an id would break the ledger's line format, so such an id is left out.
    if (id.empty() || id.size() > kMaxText || id.find_first_of(" \n") != std::string::npos) continue;
    if (Product(id)) continue;  // registered twice: one catalogue entry
    auto it = std::find_if(settings.catalogue.begin(), settings.catalogue.end(),
                           [&](const StoreProduct& p) { return p.id == id; });
    const bool reserved = id == TestStoreIds::Purchased || id == TestStoreIds::Canceled ||
                          id == TestStoreIds::Unavailable || id == TestStoreIds::Declined;
    // Without a catalogue entry, "gems" is listed as "gems" at "$0.99".
    products_.push_back(it != settings.catalogue.end() ? *it
                                                       : StoreProduct{id, "$0.99", reserved ? "Test purchase" : id});
  }
  for (std::string_view id : {TestStoreIds::Purchased, TestStoreIds::Canceled, TestStoreIds::Unavailable,
                              TestStoreIds::Declined}) {
    if (!Product(id)) products_.push_back(StoreProduct{std::string(id), "$0.99", "Test purchase"});
  }
  initPending_ = true;
}

std::vector<StorePurchase> TestStore::Unfinished() const { return LoadLedger(); }

// The pointer leads into products_, so it is good only until the next Initialize rebuilds that
// list.
const StoreProduct* TestStore::Product(std::string_view productId) const {
  for (const StoreProduct& p : products_) {
    if (p.id == productId) return &p;
  }
  return nullptr;
}

void TestStore::InitiatePurchase(std::string_view productId) {
  const StoreProduct* product = Product(productId);
  if (!product || productId == TestStoreIds::Unavailable) {
    const std::string id(productId.substr(0, kMaxText));
    Fail(product ? *product : StoreProduct{id, "", id},
         PurchaseFailureReason::ProductUnavailable);
    return;
  }
  // Checked before the reserved ids, so even those fail as pending while a sheet is open and
  // unanswered.
  if (sheet_ && !sheet_->answered()) {
    Fail(*product, PurchaseFailureReason::ExistingPurchasePending);
    return;
  }
  if (productId == TestStoreIds::Purchased) return Confirm(*product);
  if (productId == TestStoreIds::Canceled) return Fail(*product, PurchaseFailureReason::UserCancelled);
  if (productId == TestStoreIds::Declined) return Fail(*product, PurchaseFailureReason::PaymentDeclined);
  if (sheet_) endedSheets_.push_back(std::move(sheet_));
  sheet_.reset(new TestStoreSheet(*this, *product));
  SheetShown.Emit(*sheet_);
}

void TestStore::Confirm(const StoreProduct& product) {
  // The store's own record comes first: a confirmed purchase survives anything that follows.
  std::vector<StorePurchase> ledger = LoadLedger();
  // LoadLedger stops at kMaxLedger entries, so a 65th would be written but not read back.
  if (ledger.size() >= kMaxLedger) {
    Fail(product, PurchaseFailureReason::ExistingPurchasePending);
    return;
  }
  static int counter = 0;
  // The counter separates purchases made in the same tick: at tick 1000 they get "test.1000.1" and
  // "test.1000.2". It starts over with each run, where the ticks tell the tokens apart.
  StorePurchase purchase{product.id,
                         "test." + std::to_string(Clock::Current().UtcNow().Ticks()) + "." + std::to_string(++counter)};
  ledger.push_back(purchase);
  if (!SaveLedger(ledger)) {
    // A real store never confirms a purchase it has not recorded: this one is not made, and
    // nothing is promised that a restart could not keep.
    Log::Error("test store: its ledger could not be written; the purchase is not made");
    Fail(product, PurchaseFailureReason::PurchasingUnavailable);
    return;
  }
  answers_.push_back({purchase, product, {}});
}

void TestStore::Fail(const StoreProduct& product, PurchaseFailureReason reason) {
  // No purchase marks the answer as a failure. The product is copied, as the sheet it may come
  // from can be gone before delivery.
  answers_.push_back({std::nullopt, product, reason});
}

bool TestStore::SaveLedger(const std::vector<StorePurchase>& ledger) const {
  std::string text;
  for (const StorePurchase& p : ledger) text += p.productId + " " + p.token + "\n";
  return Preferences::SetString(kTestStoreLedgerKey, text);
}

void TestStore::ConfirmPendingPurchase(const StorePurchase& purchase) {
  std::vector<StorePurchase> ledger = LoadLedger();
  // Matched by token, since the same product can be in the ledger more than once.
  auto it = std::find_if(ledger.begin(), ledger.end(), [&](const StorePurchase& p) { return p.token == purchase.token; });
  if (it == ledger.end()) {
    Log::Warning("test store: a purchase reported completed that it does not know (already completed?)");
    return;
  }
  ledger.erase(it);
  if (!SaveLedger(ledger)) {
    Log::Warning("test store: a completed purchase could not be struck from its ledger; it is delivered again");
  }
}

void TestStore::Poll() {
  if (!listener_) return;
  // Sheets retired during the last Poll are freed only now, so a view reacting to Ended does not
  // lose the sheet under its hands.
  endedSheets_.clear();
  if (initPending_) {
    // Cleared before the listener is called, so an Initialize made from inside the callback is
    // kept for the next Poll.
    initPending_ = false;
    if (settings.unavailable) {
      listener_->OnInitializeFailed(InitializationFailureReason::PurchasingUnavailable);
      return;
    }
    ready_ = true;
    listener_->OnInitialized(*this);
    // What was confirmed before and never reported completed comes again.
    for (const StorePurchase& p : LoadLedger()) answers_.push_back({p, StoreProduct{p.productId, "", ""}, {}});
  }
  // Answers queued before a successful start wait here.
  if (!ready_) return;
  // The view is told first, so by the time the listener hears the result the sheet is closed and
  // sheet() gives null.
  if (sheet_ && sheet_->answered()) {
    sheet_->Ended.Emit();
    endedSheets_.push_back(std::move(sheet_));
  }
  std::vector<Answer> now;
  // The listener may start another purchase from its callback, which adds to answers_. Swapping
  // keeps this loop's list unchanged, and the new answer goes out with the next Poll.
  now.swap(answers_);
  for (const Answer& a : now) {
    if (a.purchase) listener_->ProcessPurchase(*a.purchase);
    else listener_->OnPurchaseFailed(a.product, a.reason);
  }
}

}  // namespace bg
