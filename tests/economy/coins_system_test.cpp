/*
 * Checks how the coin balance is kept in the preferences, changed through SpendCoins, BuyCoins and
 * Pay, and reported to the BalanceChanged listeners. A change that goes through is stored, and
 * when a DataManager is running the coin of its record goes into the same write. When the write is
 * refused, the balance, the record and the listeners are all left as they were. The last test also
 * covers the stored lives, which are clamped on reading as the coins are.
 */
#include <climits>
#include <optional>
#include <vector>

#include "account/data_manager.h"
#include "account/player_data.h"
#include "economy/coins_system.h"
#include "economy/economy_fixture.h"
#include "economy/lives_system.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/world.h"

namespace bg::test {
namespace {

namespace PK = PreferenceKeys;

using CoinsSystemTest = EconomyTest;

TEST_F(CoinsSystemTest, BalanceChangesAreClampedAndReported) {
  struct Case {
    const char* name;
    std::optional<int> stored;  // nullopt: a new player with no balance yet
    bool spend;
    int amount;
    int expected;
  };
  // The fixture's initial coins are 100, so a new player who spends 30 is left with 70. INT_MAX -
  // 5 plus 10 stops at INT_MAX, and -40 is taken as 0 before 10 is added, giving 10 and not -30.
  const Case cases[] = {
      {"spend more than owned stops at zero", 30, true, 50, 0},
      {"spend exactly the balance", 50, true, 50, 0},
      {"spend on a new player starts from the initial coins", std::nullopt, true, 30, 70},
      {"buy on a new player adds to the initial coins", std::nullopt, false, 10, 110},
      {"buy never wraps past the largest balance", INT_MAX - 5, false, 10, INT_MAX},
      {"a negative stored balance counts as zero", -40, false, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The balance of the case before must go, or the cases without a stored value would not start
    // as a new player.
    prefs.DeleteAll();
    if (c.stored) Preferences::SetInt(PK::NumCoins, *c.stored);
    CoinsSystem coins;
    coins.GameConfig = &config;
    std::vector<int> reported;
    // The connection is kept in a variable because it ends when the object is destroyed.
    Connection listening = coins.BalanceChanged.Connect([&](int n) { reported.push_back(n); });
    if (c.spend) {
      coins.SpendCoins(c.amount);
    } else {
      coins.BuyCoins(c.amount);
    }
    // The default of -1 tells a balance that was never written from one that is zero.
    EXPECT_EQ(Preferences::GetInt(PK::NumCoins, -1), c.expected);
    EXPECT_EQ(reported.back(), c.expected);
  }
}

TEST_F(CoinsSystemTest, ListenersAreCalledInOrderAndMayLeaveWhileBeingTold) {
  CoinsSystem coins;
  coins.GameConfig = &config;
  std::vector<int> calls;
  // Declared ahead of the first listener, whose callback holds a reference to it, and connected
  // only afterwards so that it comes second in the calling order.
  Connection second;
  Connection first = coins.BalanceChanged.Connect([&](int) {
    calls.push_back(1);
    second.Disconnect();  // a shop closing because of the change it was told about
  });
  second = coins.BalanceChanged.Connect([&](int) { calls.push_back(2); });
  Connection third = coins.BalanceChanged.Connect([&](int) { calls.push_back(3); });
  coins.BuyCoins(5);
  // The second listener left before its turn and is not called in the round already under way,
  // while the third is still reached.
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  EXPECT_EQ(Preferences::GetInt(PK::NumCoins), 105);
  {
    Connection gone = coins.BalanceChanged.Connect([&](int) { calls.push_back(4); });
  }  // a display destroyed: its connection goes with it
  calls.clear();
  // The first listener disconnects the second once more in this round, which must do no harm.
  coins.SpendCoins(5);
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

// The player record keeps a copy of the balance for the cloud save: every change writes both
// in one write, and the record in memory follows.
class CoinsWithRecordTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    coins.GameConfig = &config;
  }
  DataManager& StartRecord() { return app.world().CreateObject("DataManager").AddComponent<DataManager>(config); }
  // The coin of the stored record.
  int StoredRecordCoin() {
    // Reads the stored text and not the manager's memory, so a change that was never written shows
    // up. The -1 for a missing or unreadable record cannot be mistaken for a balance, which is
    // never below zero.
    auto record = PlayerData::FromJson(Preferences::GetString(PK::PlayerData));
    return record ? record->coin : -1;
  }

  HeadlessApp app;
  CoinsSystem coins;
};

TEST_F(CoinsWithRecordTest, EveryBalanceChangeWritesTheRecordsCoinInTheSameWrite) {
  DataManager& data = StartRecord();
  struct Step {
    const char* name;
    std::function<void()> act;
    int balance;
  };
  // Each step goes on from the balance the last one left: 100, then 500 after buying 400, 380
  // after spending 120, and 300 after paying 80. Their order therefore matters.
  const Step steps[] = {
      {"a new player's balance", [&] { coins.InitialiseBalance(); }, 100},
      {"coins bought", [&] { coins.BuyCoins(400); }, 500},
      {"coins spent", [&] { coins.SpendCoins(120); }, 380},
      {"a purchase", [&] { EXPECT_TRUE(coins.Pay(80, PreferenceBatch().SetInt(PK::NumLives, 5))); }, 300},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    prefs.writes.clear();
    s.act();
    EXPECT_EQ(CoinsSystem::Balance(), s.balance);
    EXPECT_EQ(StoredRecordCoin(), s.balance);
    EXPECT_EQ(data.playerData().coin, s.balance);
    // This has to stop the test on failure, because the next lines look into the first write.
    ASSERT_EQ(prefs.writes.size(), 1u) << "one write for the balance and its copy";
    EXPECT_TRUE(prefs.writes[0].count(std::string(PK::NumCoins)));
    EXPECT_TRUE(prefs.writes[0].count(std::string(PK::PlayerData)));
  }
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 5) << "what the coins bought came in the same write";
}

// The balance wins over the record's copy: 730 replaces 100 in the stored record and in memory.
TEST_F(CoinsWithRecordTest, ARecordOutOfStepWithTheBalanceIsBroughtInLine) {
  Preferences::SetInt(PK::NumCoins, 730);
  Preferences::SetString(PK::PlayerData, R"({"coin":100,"nextLevel":4,"boosterList":[3,3,3,3,3]})");
  DataManager& data = StartRecord();
  int told = 0;
  Connection listening = coins.BalanceChanged.Connect([&](int) { ++told; });
  coins.InitialiseBalance();
  EXPECT_EQ(StoredRecordCoin(), 730);
  EXPECT_EQ(data.playerData().coin, 730);
  EXPECT_EQ(data.GetNextLevel(), 4) << "the rest of the record is kept";
  EXPECT_EQ(told, 0) << "the balance itself did not change";
  // The first call had to write the record, so the list is cleared to see the second call alone.
  prefs.writes.clear();
  coins.InitialiseBalance();
  EXPECT_TRUE(prefs.writes.empty()) << "nothing to write once they agree";
}

TEST_F(CoinsWithRecordTest, ARefusedWriteChangesNothingAndTellsNoOne) {
  DataManager& data = StartRecord();
  // Done before the listener connects, so that only the refused changes could be counted.
  coins.BuyCoins(100);  // 200
  int told = 0;
  Connection listening = coins.BalanceChanged.Connect([&](int) { ++told; });
  prefs.refuse = true;
  coins.BuyCoins(50);
  coins.SpendCoins(50);
  // The lives are in the batch handed to Pay, so they must be kept out together with the price.
  EXPECT_FALSE(coins.Pay(10, PreferenceBatch().SetInt(PK::NumLives, 5)));
  prefs.refuse = false;
  EXPECT_EQ(CoinsSystem::Balance(), 200);
  EXPECT_EQ(data.playerData().coin, 200);
  EXPECT_EQ(told, 0);
  EXPECT_FALSE(Preferences::HasKey(PK::NumLives));
}

TEST_F(CoinsSystemTest, PayingMoreThanTheBalanceWritesNothing) {
  CoinsSystem coins;
  coins.GameConfig = &config;
  // With 99 coins a price of 100 is one too many, while 99 is accepted and leaves exactly 0. No
  // manager is running here, so Pay works without a player record.
  Preferences::SetInt(PK::NumCoins, 99);
  EXPECT_FALSE(coins.Pay(100, PreferenceBatch().SetInt(PK::NumLives, 5)));
  EXPECT_FALSE(coins.Pay(-5, PreferenceBatch().SetInt(PK::NumLives, 5))) << "a negative price is no gift";
  EXPECT_EQ(CoinsSystem::Balance(), 99);
  EXPECT_FALSE(Preferences::HasKey(PK::NumLives));
  EXPECT_TRUE(coins.Pay(99, PreferenceBatch().SetInt(PK::NumLives, 5)));
  EXPECT_EQ(CoinsSystem::Balance(), 0);
}

// Stored stocks outside the game's range read as the nearest value inside and are logged once.
TEST_F(CoinsSystemTest, StoredStocksOutOfRangeAreClampedAndLoggedOnce) {
  struct Case {
    std::string_view key;
    int stored;
    int expected;
  };
  const Case cases[] = {
      {PK::NumCoins, -7001, 0},
      {PK::NumLives, -7002, 0},
      {PK::NumLives, 1'000'000'007, 99},
      {PK::NumLives, 99, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
    Preferences::SetInt(c.key, c.stored);
    // Cleared after the value is stored, so that only lines from the three reads below are
    // counted.
    log.clear();
    for (int i = 0; i < 3; ++i) {
      const int read = c.key == PK::NumCoins ? CoinsSystem::Balance() : LivesSystem::Lives();
      EXPECT_EQ(read, c.expected);
    }
    // The stored 99 is the top of the range for lives and reads unchanged, so it must log nothing.
    const size_t lines = c.stored == c.expected ? 0u : 1u;
    ASSERT_EQ(log.size(), lines);
    if (lines) {
      // The line has to name the value found in storage, not the one it was clamped to.
      EXPECT_NE(log[0].find(std::to_string(c.stored)), std::string::npos) << log[0];
    }
  }
}

}  // namespace
}  // namespace bg::test
