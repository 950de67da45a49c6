#pragma once
// The test store, used by default: purchases are answered by a store sheet drawn by the game
// (the product, its price, buy and cancel), and a few reserved product ids answer at once
// without a sheet, for trying each path:
//   "bubblegrove.test.purchased"   always succeeds
//   "bubblegrove.test.canceled"    the player cancels
//   "bubblegrove.test.unavailable" the product is not available
//   "bubblegrove.test.declined"    the payment is declined
//
// Like a real store it keeps every confirmed purchase that was not yet reported completed (its
// own ledger, kept in the preferences store under "test_store_ledger", one "product token" line
// each) and delivers those again after a restart. A purchase its ledger cannot record is not
// made (it fails as "purchasing unavailable"): what it confirms, it always delivers again.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/signal.h"
#include "platform/services/store_provider.h"

namespace bg {

namespace TestStoreIds {
inline constexpr std::string_view Purchased = "bubblegrove.test.purchased";
inline constexpr std::string_view Canceled = "bubblegrove.test.canceled";
inline constexpr std::string_view Unavailable = "bubblegrove.test.unavailable";
inline constexpr std::string_view Declined = "bubblegrove.test.declined";
}  // namespace TestStoreIds

inline constexpr std::string_view kTestStoreLedgerKey = "test_store_ledger";

struct TestStoreSettings {
  // Catalogue entries (id, title and price); a registered product without one gets its id as
  // title and "$0.99".
  std::vector<StoreProduct> catalogue;
  // The store cannot be reached: initialisation fails.
  bool unavailable = false;
  // When set, the sheet's buy button answers with this failure instead of a purchase.
  std::optional<PurchaseFailureReason> buyAnswer;

  // "--store-unavailable", "--store-answer declined|canceled|unavailable|pending|unknown";
  // `used` as for TestAdSettings::ReadFlag.
  bool ReadFlag(std::string_view flag, const char* value, int& used, std::string& error);
  // The catalogue from content "TestStore" ({"products": {"id": {"title": .., "price": ..}}});
  // a missing or broken file leaves it empty (logged).
  void LoadCatalogue();
  // The settings of this run: what the command line asked for (read by main).
  static TestStoreSettings& ForThisRun();
};

class TestStore;

// The sheet of one purchase under way. The view draws it and calls Buy or Cancel once.
class TestStoreSheet {
 public:
  const StoreProduct& product() const { return product_; }
  void Buy();
  void Cancel();
  bool answered() const { return answered_; }
  Signal<> Ended;  // the sheet is answered; the view goes away

 private:
  friend class TestStore;
  TestStoreSheet(TestStore& store, StoreProduct product) : store_(&store), product_(std::move(product)) {}
  TestStore* store_;
  StoreProduct product_;
  bool answered_ = false;
};

class TestStore final : public StoreProvider, private StoreController {
 public:
  explicit TestStore(TestStoreSettings settings = {});
  ~TestStore() override;

  TestStoreSettings settings;

  void Initialize(std::vector<std::string> consumableIds, StoreListener& listener) override;
  void Poll() override;

  // The sheet on screen, or null.
  TestStoreSheet* sheet() { return sheet_.get(); }
  Signal<TestStoreSheet&> SheetShown;
  // Purchases confirmed and not yet reported completed.
  std::vector<StorePurchase> Unfinished() const;

  static constexpr size_t kMaxLedger = 64;

 private:
  friend class TestStoreSheet;
  const StoreProduct* Product(std::string_view productId) const override;
  void InitiatePurchase(std::string_view productId) override;
  void ConfirmPendingPurchase(const StorePurchase& purchase) override;

  void Confirm(const StoreProduct& product);
  void Fail(const StoreProduct& product, PurchaseFailureReason reason);
  bool SaveLedger(const std::vector<StorePurchase>& ledger) const;

  struct Answer {
    std::optional<StorePurchase> purchase;
    StoreProduct product;
    PurchaseFailureReason reason = PurchaseFailureReason::Unknown;
  };
  StoreListener* listener_ = nullptr;
  bool initPending_ = false;
  bool ready_ = false;
  std::vector<StoreProduct> products_;
  std::vector<Answer> answers_;
  std::unique_ptr<TestStoreSheet> sheet_;
  std::vector<std::unique_ptr<TestStoreSheet>> endedSheets_;
};

}  // namespace bg
