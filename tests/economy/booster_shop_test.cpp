/*
 * Checks the booster shop's prices and purchases against an in-memory store and a headless world.
 * Prices are set on a GameData component in that world, the stock comes from a stored player
 * record that a DataManager picks up, and the coins come from the preferences. For a purchase the
 * record has to exist and take over the balance before Buy runs; the tests then compare the result
 * with the stock, the coins and the writes the store recorded.
 */
#include <climits>
#include <optional>

#include "account/data_manager.h"
#include "account/player_data.h"
#include "economy/booster_stock.h"
#include "economy/economy_fixture.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/world.h"
#include "services/game_data.h"

namespace bg::test {
namespace {

namespace PK = PreferenceKeys;
using Type = PurchasableBoosterBubbleType;

class BoosterShopTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    coins.GameConfig = &config;
    prices = &app.world().CreateObject("GameData").AddComponent<GameData>();
  }
  // The JSON goes into the store before the DataManager is created, because the new component
  // starts from what is stored. The record's coin is 0 until InitialiseBalance copies the balance
  // in. Slot 0 of the list is the super-aim stock, slot 1 the rainbow bubble's.
  DataManager& StartRecord(std::string_view boosterList) {
    Preferences::SetString(PK::PlayerData,
                           R"({"coin":0,"nextLevel":1,"boosterList":)" + std::string(boosterList) + "}");
    return app.world().CreateObject("DataManager").AddComponent<DataManager>(config);
  }

  HeadlessApp app;
  CoinsSystem coins;
  GameData* prices = nullptr;
};

TEST_F(BoosterShopTest, ThreeCostThreeTimesThePriceLessTenAndNeverLessThanOne) {
  struct Case {
    int price;
    int count;
    int cost;
  };
  // Three at a price of 20 cost 3 * 20 - 10 = 50. At a price of 2 the same sum is 6 - 10 = -4, so
  // the price of one, 2, is charged instead.
  const Case cases[] = {
      {20, 1, 20}, {20, 3, 50}, {20, 2, 20},  // only the pack of three has its own price
      {2, 3, 2},                               // a tiny price: three never cost less than one
      {-5, 1, 1},                              // nothing is ever free
      {INT_MAX, 3, INT_MAX},                   // no wrap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.price) + " x" + std::to_string(c.count));
    prices->boosterPrice.RainbowBubbleBoosterPrice = c.price;
    EXPECT_EQ(BoosterShop::GetBoosterCost(Type::RainbowBubble, c.count), c.cost);
  }
  prices->boosterPrice.ColorBombBoosterAmount = 2;
  EXPECT_EQ(BoosterShop::GetBoosterAmount(Type::ColorBomb, 3), 2) << "the pack size, whatever the count";
}

// A purchase gives the whole amount bought or does not happen: the coins, the record's coin
// and the stock are one write.
TEST_F(BoosterShopTest, APurchaseGivesEveryBoosterPaidForOrNothing) {
  struct Case {
    const char* name;
    int stock;  // stored super-aim stock
    int count;
    int coinsBefore;
    BoosterShop::Result result;
    int stockAfter;
    int coinsAfter;
  };
  using R = BoosterShop::Result;
  // One costs 20 and three cost 50, so 50 coins are just enough and 49 are not. A negative stock
  // counts as 0 before the purchase: -1 and one bought gives 1, not 0. The limit is 999: 996 + 3
  // fits, while 997 + 3 = 1000 is refused whole instead of being cut to 999.
  const Case cases[] = {
      {"one", 2, 1, 100, R::Bought, 3, 80},
      {"three", 0, 3, 50, R::Bought, 3, 0},
      {"too few coins", 0, 3, 49, R::NotEnoughCoins, 0, 49},
      {"a negative stored stock gets the full amount", -1, 1, 100, R::Bought, 1, 80},
      {"a wrapped stored stock gets the full amount", INT_MIN, 3, 100, R::Bought, 3, 50},
      {"a stock near the limit is not sold past it", 997, 3, 100, R::Refused, 997, 100},
      {"up to the limit is sold", 996, 3, 100, R::Bought, 999, 50},
  };
  prices->boosterPrice.SuperAimBoosterPrice = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs.DeleteAll();
    Preferences::SetInt(PK::NumCoins, c.coinsBefore);
    DataManager& data = StartRecord("[" + std::to_string(c.stock) + ",3,3,3,3]");
    coins.InitialiseBalance();  // the record takes the balance, as when a coin display opens
    // Forgets the writes of the set-up, so that the checks below count those of Buy alone.
    prefs.writes.clear();
    EXPECT_EQ(BoosterShop::Buy(Type::SuperAim, c.count, coins), c.result);
    EXPECT_EQ(GetBoosterStock(Type::SuperAim), std::clamp(c.stockAfter, 0, 999));
    EXPECT_EQ(CoinsSystem::Balance(), c.coinsAfter);
    if (c.result == R::Bought) {
      ASSERT_EQ(prefs.writes.size(), 1u) << "one write";
      const auto stored = PlayerData::FromJson(Preferences::GetString(PK::PlayerData));
      ASSERT_TRUE(stored);
      EXPECT_EQ(stored->boosterList[0], c.stockAfter);
      EXPECT_EQ(stored->coin, c.coinsAfter) << "the record's coin follows";
    } else {
      EXPECT_TRUE(prefs.writes.empty());
    }
    app.world().Destroy(data.gameObject());
    app.Step();
  }
}

TEST_F(BoosterShopTest, WithNoPlayerRecordNothingIsCharged) {
  Preferences::SetInt(PK::NumCoins, 100);
  EXPECT_EQ(BoosterShop::Buy(Type::ColorBomb, 1, coins), BoosterShop::Result::Refused);
  EXPECT_EQ(CoinsSystem::Balance(), 100);
}

TEST_F(BoosterShopTest, ARefusedWriteKeepsCoinsAndStock) {
  Preferences::SetInt(PK::NumCoins, 100);
  StartRecord("[1,3,3,3,3]");
  coins.InitialiseBalance();
  // Set only after the set-up, whose own writes have to succeed. Reads go on working while writes
  // are refused.
  prefs.refuse = true;
  EXPECT_EQ(BoosterShop::Buy(Type::SuperAim, 1, coins), BoosterShop::Result::Refused);
  prefs.refuse = false;
  EXPECT_EQ(CoinsSystem::Balance(), 100);
  EXPECT_EQ(GetBoosterStock(Type::SuperAim), 1);
  // The record in memory must not run ahead of the store: its coin is still the 100 it took from
  // the balance.
  EXPECT_EQ(DataManager::Instance->playerData().coin, 100);
}

TEST_F(BoosterShopTest, StoredStockOutsideTheRangeReadsClamped) {
  StartRecord("[-3,5000,3,3,3]");
  EXPECT_EQ(GetBoosterStock(Type::SuperAim), 0);
  EXPECT_EQ(GetBoosterStock(Type::RainbowBubble), 999);
  // The repeated read is deliberate: a bad value already reported must not be logged again, so
  // three reads leave two lines.
  EXPECT_EQ(GetBoosterStock(Type::RainbowBubble), 999);
  EXPECT_EQ(log.size(), 2u) << "one line for each bad value";
  SetBoosterStock(Type::HorizontalBomb, 123456);
  EXPECT_EQ(DataManager::Instance->GetBoosterValue(Type::HorizontalBomb), 999) << "nothing past the limit is stored";
}

}  // namespace
}  // namespace bg::test
