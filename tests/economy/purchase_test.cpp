// Store purchases through the test store: confirmation, failures, the same pack twice, a store
// that answers twice, and the purchase journal after a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/data_manager.h"
#include "economy/purchase_manager.h"
#include "economy_fixture.h"
#include "level/preference_keys.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/world.h"
#include "platform/services/test_store.h"

namespace bg::test {
namespace {

namespace PK = PreferenceKeys;

class PurchaseTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    // The repeated id carries 7 coins so that a wrong pick shows in the balance: 107 instead of
    // 1100.
    config.IapItems = {{"coins_pack_1", 1000}, {"coins_pack_2", 2500}, {"coins_pack_1", 7}};
    for (std::string_view id : {TestStoreIds::Purchased, TestStoreIds::Canceled, TestStoreIds::Unavailable,
                                TestStoreIds::Declined}) {
      config.IapItems.push_back({std::string(id), 50});
    }
  }
  void TearDown() override {
    // The app must end before the base class takes away the preferences, clock and configuration
    // its components use.
    Stop();
    EconomyTest::TearDown();
  }

  // A fresh run of the game: a new manager over a new test store (the store's own ledger and
  // the journal live in the preferences, like the coins).
  // `withRecordOwner`: the player record's owner runs too (it tells recovered damage).
  void Start(bool withRecordOwner = false) {
    Stop();
    app = std::make_unique<HeadlessApp>();
    if (withRecordOwner) app->world().CreateObject("DataManager").AddComponent<DataManager>(config);
    GameObject& o = app->world().CreateObject("Purchases");
    manager = &o.AddComponent<PurchaseManager>();
    manager->GameConfig = &config;
    TestStoreSettings settings;
    settings.catalogue = {{"coins_pack_1", "$0.99", "Pouch of Coins"}};
    auto s = std::make_unique<TestStore>(settings);
    store = s.get();
    manager->Store = std::move(s);
    messages.clear();
    listening = manager->ShopMessage.Connect([this](const std::string& m) { messages.push_back(m); });
    app->Step(2);
    ASSERT_TRUE(manager->HasController());
  }
  void Stop() {
    listening.Disconnect();
    app.reset();
    manager = nullptr;
    store = nullptr;
  }
  // Starts a purchase and answers its sheet (when it has one) with buy or cancel.
  void Purchase(std::string_view id, bool buy = true) {
    manager->InitiatePurchase(id);
    if (TestStoreSheet* sheet = store->sheet()) buy ? sheet->Buy() : sheet->Cancel();
    app->Step(2);
  }
  int Coins() { return Preferences::GetInt(PK::NumCoins, -1); }
  void Step() { app->Step(2); }

  std::unique_ptr<HeadlessApp> app;
  PurchaseManager* manager = nullptr;
  TestStore* store = nullptr;
  std::vector<std::string> messages;
  Connection listening;
};

TEST_F(PurchaseTest, AConfirmedPackCreditsItsCoinsOnceAndIsCompleted) {
  Start();
  EXPECT_EQ(manager->LocalizedPrice("coins_pack_1"), "$0.99");
  manager->InitiatePurchase("coins_pack_1");
  ASSERT_TRUE(store->sheet());
  EXPECT_EQ(store->sheet()->product().localizedTitle, "Pouch of Coins");
  EXPECT_EQ(store->sheet()->product().localizedPrice, "$0.99");
  store->sheet()->Buy();
  store->sheet()->Buy();  // a second tap on the sheet
  app->Step(3);
  EXPECT_EQ(Coins(), 100 + 1000) << "the first entry of a store id counts; credited once";
  EXPECT_EQ(messages, std::vector<std::string>{"You purchased 1000 coins!"});
  EXPECT_TRUE(store->Unfinished().empty()) << "the store was told it is complete";
  // The journal entry has moved on: nothing waits as credited, and the one purchase is noted as
  // completed.
  EXPECT_TRUE(PurchaseJournal::Load().credited().empty());
  EXPECT_EQ(PurchaseJournal::Load().completed().size(), 1u);
}

TEST_F(PurchaseTest, TheSamePackTwiceIsCreditedTwice) {
  Start();
  Purchase("coins_pack_2");
  Purchase("coins_pack_2");
  // Two purchases of one pack are separate transactions, so the guard against repeats must not go
  // by product: 100 + 5000 = 5100.
  EXPECT_EQ(Coins(), 100 + 2 * 2500);
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(PurchaseTest, FailedPurchasesTellWhyAndCreditNothing) {
  struct Case {
    std::string_view id;
    bool buy;
    std::string message;
  };
  const Case cases[] = {
      {"coins_pack_1", false, ""},  // a cancel closes the sheet quietly
      {TestStoreIds::Canceled, true, ""},
      {TestStoreIds::Declined, true, "There was an error when purchasing Test purchase: Payment was declined."},
      {TestStoreIds::Unavailable, true, "There was an error when purchasing Test purchase: Product is not available."},
      {"no_such_pack", true, "There was an error when purchasing no_such_pack: Product is not available."},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    messages.clear();
    Purchase(c.id, c.buy);
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_EQ(Preferences::GetInt(PK::NumCoins, 100), 100);
  }
  messages.clear();
  Purchase(TestStoreIds::Purchased);
  EXPECT_EQ(messages, std::vector<std::string>{"You purchased 50 coins!"}) << "the reserved id that succeeds";
}

TEST_F(PurchaseTest, FailureReasonTexts) {
  // Codes 0 to 6 have their own text; 7 and values outside the list at either end share "Unknown
  // error."
  const std::pair<int, const char*> cases[] = {
      {0, "Purchasing is not available."}, {1, "Existing purchase pending."}, {2, "Product is not available."},
      {3, "Invalid signature."},           {4, "User cancelled."},            {5, "Payment was declined."},
      {6, "Duplicate transaction."},       {7, "Unknown error."},             {8, "Unknown error."},
      {-1, "Unknown error."},
  };
  for (auto [reason, text] : cases) EXPECT_EQ(PurchaseManager::GetPurchaseFailureReasonString(reason), text) << reason;
}

TEST_F(PurchaseTest, AStoreThatDeliversAPurchaseAgainCreditsItOnce) {
  Start();
  const StorePurchase purchase{"coins_pack_2", "token-1"};
  // Calls the manager directly with one fixed token, as a store repeating itself would. The token
  // is what marks the repeat, and the journal in the preferences carries it over the restart
  // below.
  manager->ProcessPurchase(purchase);
  manager->ProcessPurchase(purchase);
  Start();  // and once more after a restart
  manager->ProcessPurchase(purchase);
  EXPECT_EQ(Coins(), 100 + 2500);
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.find("again") != std::string::npos; }));
}

TEST_F(PurchaseTest, AnUnknownProductIsCompletedWithoutCredit) {
  Start();
  manager->ProcessPurchase({"retired_pack", "token-9"});
  EXPECT_EQ(Coins(), -1) << "nothing written";
  EXPECT_EQ(messages, std::vector<std::string>{"There was an error when purchasing: this product is not sold any more."});
}

// However a purchase ends, the open shop hears of it once (its overlay never waits for good).
TEST_F(PurchaseTest, EveryEndOfAPurchaseReachesTheShop) {
  Start();
  manager->ProcessPurchase({"coins_pack_2", "done-1"});
  Step();
  struct Case {
    const char* what;
    StorePurchase purchase;
    std::string message;
  };
  const Case cases[] = {
      {"no token", {"coins_pack_2", ""}, "There was an error when purchasing: the store's answer could not be read."},
      {"an oversized token", {"coins_pack_2", std::string(PurchaseJournal::kMaxTokenBytes + 1, 't')},
       "There was an error when purchasing: the store's answer could not be read."},
      {"a completed token", {"coins_pack_2", "done-1"}, std::string(PurchaseManager::kAlreadyCreditedText)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    manager->ProcessPurchase(c.purchase);
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
  }
  // A journal full of purchases the store was not told about.
  PurchaseJournal full;
  PreferenceBatch batch;
  for (size_t i = 0; i < PurchaseJournal::kMaxCredited; ++i) full.AddCredited({"t" + std::to_string(i), "x"}, batch);
  ASSERT_TRUE(Preferences::Commit(batch));
  messages.clear();
  manager->ProcessPurchase({"coins_pack_2", "one-more"});
  EXPECT_EQ(messages, std::vector<std::string>{std::string(PurchaseManager::kCoinsLaterText)});
  EXPECT_EQ(Coins(), 100 + 2500);
}

// The test store as a real one: a purchase its own ledger cannot record is never made, so
// nothing is promised for a next start that the next start does not keep.
TEST_F(PurchaseTest, AStoreThatCannotRecordAPurchaseDoesNotMakeIt) {
  Start();
  manager->InitiatePurchase("coins_pack_2");
  ASSERT_TRUE(store->sheet());
  prefs.refuse = true;  // a full disk
  store->sheet()->Buy();
  app->Step(2);
  prefs.refuse = false;
  EXPECT_EQ(messages,
            std::vector<std::string>{"There was an error when purchasing coins_pack_2: Purchasing is not available."});
  EXPECT_TRUE(store->Unfinished().empty());
  Start();
  EXPECT_EQ(Preferences::GetInt(PK::NumCoins, 100), 100) << "nothing bought, nothing owed";
}

// With the journal damaged, a purchase the store delivers again is held until the journal is
// rebuilt from the copy kept aside; what that copy shows is never credited twice.
TEST_F(PurchaseTest, ADamagedJournalHoldsRedeliveredPurchasesUntilItIsRebuilt) {
  const std::string damaged = R"({"credited": [{"token": "tok-A", "product": "coins_pack_1"}, {"token": "tok)";
  Preferences::SetString(PK::PurchaseJournal, damaged);
  Preferences::SetInt(PK::NumCoins, 1100);  // tok-A's 1000 coins were credited
  Preferences::SetString(kTestStoreLedgerKey, "coins_pack_1 tok-A\ncoins_pack_2 tok-B\n");

  // A start that cannot write holds both: neither credited nor completed.
  prefs.refuse = true;
  Start(true);
  prefs.refuse = false;
  EXPECT_EQ(Coins(), 1100);
  EXPECT_EQ(store->Unfinished().size(), 2u) << "the store keeps them";

  Start(true);
  EXPECT_EQ(DataManager::Instance->TakeProgressNotice(), DataManager::ProgressNotice::Damaged) << "told";
  EXPECT_EQ(Preferences::GetString(PK::PurchaseJournalDamaged, ""), damaged) << "kept aside";
  EXPECT_FALSE(PurchaseJournal::Load().damaged());
  EXPECT_EQ(Coins(), 1100 + 2500) << "tok-A is not credited again; tok-B, never credited, is";
  EXPECT_TRUE(store->Unfinished().empty());
  Start(true);
  EXPECT_EQ(Coins(), 1100 + 2500);
}

TEST_F(PurchaseTest, ARefusedWriteCreditsAtTheNextStart) {
  Start();
  prefs.refuse = false;
  manager->InitiatePurchase("coins_pack_2");
  store->sheet()->Buy();  // the store's own ledger is written here
  prefs.refuse = true;    // and then the disk refuses the credit
  // The purchase reaches the manager in these frames, and its credit is refused. It must then stay
  // unfinished in the store, since that is what brings it back at the next start.
  app->Step(2);
  prefs.refuse = false;
  EXPECT_EQ(Preferences::GetInt(PK::NumCoins, 100), 100);
  ASSERT_EQ(store->Unfinished().size(), 1u) << "not reported complete";
  Start();
  EXPECT_EQ(Coins(), 100 + 2500);
  EXPECT_TRUE(store->Unfinished().empty());
}

TEST_F(PurchaseTest, ADamagedJournalIsKeptAsideToldOnceAndPurchasesGoOn) {
  // Journal text cut off in the middle, so it cannot be parsed. It must survive unchanged under
  // the other key.
  Preferences::SetString(PK::PurchaseJournal, "{\"credited\": [");
  Start(true);
  EXPECT_EQ(Preferences::GetString(PK::PurchaseJournalDamaged, ""), "{\"credited\": [");
  EXPECT_EQ(DataManager::Instance->TakeProgressNotice(), DataManager::ProgressNotice::Damaged);
  // The second start must find a readable journal, or the same damage would be reported again.
  Start(true);
  EXPECT_EQ(DataManager::Instance->TakeProgressNotice(), DataManager::ProgressNotice::None) << "told once";
  Purchase("coins_pack_2");
  // The full pack is credited, so the damaged text does not block later purchases.
  EXPECT_EQ(Coins(), 100 + 2500);
}

}  // namespace
}  // namespace bg::test
