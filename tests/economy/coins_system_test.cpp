#include <climits>
#include <vector>

#include "economy/coins_system.h"
#include "economy_fixture.h"

namespace bg::test {
namespace {

using CoinsSystemTest = EconomyTest;

TEST_F(CoinsSystemTest, BalanceChangesAreClampedAndReported) {
  struct Case {
    const char* name;
    std::optional<int> stored;  // nullopt: a new player with no balance yet
    bool spend;
    int amount;
    int expected;
  };
  const Case cases[] = {
      {"spend more than owned stops at zero", 30, true, 50, 0},
      {"spend exactly the balance", 50, true, 50, 0},
      {"spend on a new player starts from the initial coins", std::nullopt, true, 30, 70},
      {"buy on a new player adds to the initial coins", std::nullopt, false, 10, 110},
      {"buy never wraps past the largest balance", INT_MAX - 5, false, 10, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs.DeleteAll();
    if (c.stored) Preferences::SetInt(PreferenceKeys::NumCoins, *c.stored);
    CoinsSystem coins;
    coins.GameConfig = &config;
    std::vector<int> reported;
    coins.Subscribe([&](int n) { reported.push_back(n); });
    if (c.spend) {
      coins.SpendCoins(c.amount);
    } else {
      coins.BuyCoins(c.amount);
    }
    EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumCoins, -1), c.expected);
    EXPECT_EQ(reported, std::vector<int>{c.expected});
  }
}

TEST_F(CoinsSystemTest, SubscribersAreCalledInOrderAndMayLeaveWhileBeingTold) {
  CoinsSystem coins;
  coins.GameConfig = &config;
  std::vector<int> calls;
  CoinsSystem::SubscriptionId second = 0;
  coins.Subscribe([&](int) {
    calls.push_back(1);
    coins.Unsubscribe(second);  // a shop closing because of the change it was told about
  });
  second = coins.Subscribe([&](int) { calls.push_back(2); });
  coins.Subscribe([&](int) { calls.push_back(3); });
  coins.BuyCoins(5);
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::NumCoins), 105);
}

}  // namespace
}  // namespace bg::test
