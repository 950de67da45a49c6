// The level chest's schedule and prize, on an empty store with a player record.

#include <string>

#include "economy/booster_stock.h"
#include "economy/level_chest.h"
#include "prize_fixture.h"
#include "level/preference_keys.h"
#include "platform/core/random.h"

namespace bg::test {
namespace {

namespace PK = PreferenceKeys;
using B = PurchasableBoosterBubbleType;

// Sets a chest interval of ten on top of the prize set-up, so the expected values start from 100
// coins, two of each booster and a reward counter of 1.
class LevelChestTest : public PrizeTest {
 protected:
  void SetUp() override {
    // The base set-up must come first: it creates the tuning record that `data` points to, which
    // is null until then.
    PrizeTest::SetUp();
    data->chestRewardOpenData.ChestOpenLevelInterval = 10;
  }
};

TEST_F(LevelChestTest, ScheduleWithIntervalTen) {
  EXPECT_FALSE(LevelChest::IsChestAvailable(9));
  EXPECT_EQ(LevelChest::LockedNote(), "open at \n Level 10");
  ASSERT_TRUE(LevelChest::IsChestAvailable(10));
  // The prize is 27 coins and booster number 2, the circle bomb: 100 + 27 = 127 coins and 2 + 1 =
  // 3 bombs. The collected flag is stored under the level number itself, here "10".
  ASSERT_TRUE(LevelChest::Collect(*rewards, 10, {27, 2}));
  EXPECT_EQ(CoinsSystem::Balance(), 127);
  EXPECT_EQ(GetBoosterStock(B::CircleBomb), 3);
  EXPECT_EQ(Preferences::GetInt("10", 0), 1);
  EXPECT_EQ(LevelChest::RewardCounter(), 2);
  EXPECT_EQ(LevelChest::LockedNote(), "open at \n Level 20");
  // The flag, the counter and the prize are one write.
  EXPECT_EQ(prefs.writes.back(),
            (RecordingPreferences::Keys{"10", "RewardCounter", "num_coins", std::string(PK::PlayerData)}));
  EXPECT_FALSE(LevelChest::Collect(*rewards, 10, {27, 2}));  // a second tap gives nothing
  EXPECT_EQ(CoinsSystem::Balance(), 127);
}

TEST_F(LevelChestTest, APlayerFarAheadCollectsOnePerNewNextLevel) {
  struct Step {
    int level;
    bool available;
    int counterAfter;
  };
  // A chest needs a level of at least counter times ten, and a level not yet collected. Level 25
  // passes 10 and moves the counter to 2; asked again it is refused by its own flag. Level 26
  // passes 20, 27 and 29 fall short of 30, and 30 opens the next.
  for (const Step& s : {Step{25, true, 2}, Step{25, false, 2}, Step{26, true, 3}, Step{27, false, 3},
                        Step{29, false, 3}, Step{30, true, 4}}) {
    EXPECT_EQ(LevelChest::IsChestAvailable(s.level), s.available) << "level " << s.level;
    if (s.available) {
      EXPECT_TRUE(LevelChest::Collect(*rewards, s.level, {20, 0}));
    }
    EXPECT_EQ(LevelChest::RewardCounter(), s.counterAfter) << "level " << s.level;
  }
  // Three chests were collected, each with booster number 0: 2 + 3 = 5.
  EXPECT_EQ(GetBoosterStock(B::SuperAim), 5);
}

TEST_F(LevelChestTest, ZeroOrNegativeIntervalGivesOneChestPerLevelAndIsTold) {
  for (int interval : {0, -5}) {
    data->chestRewardOpenData.ChestOpenLevelInterval = interval;
    // Each interval gets its own level, since the flag left by the first round would close the
    // same level in the second.
    const int level = interval == 0 ? 3 : 4;
    ASSERT_TRUE(LevelChest::IsChestAvailable(level));
    ASSERT_TRUE(LevelChest::Collect(*rewards, level, {20, 1}));
    EXPECT_FALSE(LevelChest::IsChestAvailable(level));
    EXPECT_FALSE(LevelChest::Collect(*rewards, level, {20, 1}));
  }
  EXPECT_EQ(CoinsSystem::Balance(), 140);
  EXPECT_EQ(GetBoosterStock(B::RainbowBubble), 4);
  bool told = false;
  for (const std::string& line : log) told |= line.find("the chest interval is -5") != std::string::npos;
  EXPECT_TRUE(told);
}

TEST_F(LevelChestTest, PrizeDrawStaysInRangeAndKindsFollowTheNumber) {
  Random random(7);
  bool seen[3] = {};
  for (int i = 0; i < 300; ++i) {
    const ChestPrize p = LevelChest::SetGiftBoxReward(random);
    ASSERT_GE(p.chestCoinAmount, 20);
    ASSERT_LE(p.chestCoinAmount, 39);
    ASSERT_GE(p.boosterNumber, 0);
    ASSERT_LE(p.boosterNumber, 2);
    // The fatal range checks above leave the test on a bad number, so this index stays within the
    // array.
    seen[p.boosterNumber] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  EXPECT_EQ(LevelChest::BoosterOf(0), B::SuperAim);
  EXPECT_EQ(LevelChest::BoosterOf(1), B::RainbowBubble);
  EXPECT_EQ(LevelChest::BoosterOf(2), B::CircleBomb);
}

TEST_F(LevelChestTest, RefusedWriteLosesNothingAndGivesNothing) {
  prefs.refuse = true;
  EXPECT_FALSE(LevelChest::Collect(*rewards, 10, {30, 0}));
  prefs.refuse = false;
  EXPECT_EQ(CoinsSystem::Balance(), 100);
  EXPECT_TRUE(LevelChest::IsChestAvailable(10));
  // The counter still reads its starting value of 1, so the same chest can be collected later.
  EXPECT_EQ(LevelChest::RewardCounter(), 1);
}

}  // namespace
}  // namespace bg::test
