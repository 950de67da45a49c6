// A daily ad slot's reward and its mark survive a kill together: a child process collects a slot
// on a real store file and is SIGKILLed the moment the reward is given; the next start finds
// the reward given once and the slot collected, so the same slot never pays again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "account/data_manager.h"
#include "economy/booster_stock.h"
#include "economy/events.h"
#include "economy/reward_system.h"
#include "level/game_configuration.h"
#include "level/preference_keys.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"

namespace bg::test {
namespace {

namespace PK = PreferenceKeys;
using B = PurchasableBoosterBubbleType;

struct SlotCase {
  int slot;  // collected before it: the slots to its left
  int coins;
  int colourBombs;
};

class DailyAdKillTest : public ::testing::TestWithParam<SlotCase> {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("bg_daily_ad_kill_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    config.InitialCoins = 100;
    SetSharedGameConfiguration(&config);
    Clock::SetCurrent(&clock);
  }
  void TearDown() override {
    Clock::SetCurrent(nullptr);
    SetSharedGameConfiguration(nullptr);
    std::filesystem::remove_all(dir);
  }

  // One run of the game on the store file: the video of slot `slot` pays out (`watch`), the
  // process dies at the reward when `killAtReward`. Reads back what the store holds.
  void Run(bool watch, bool killAtReward) {
    SqlitePreferences file(dir / "preferences.db");
    Preferences::SetStore(&file);
    {
      HeadlessApp app;
      GameObject& services = app.world().CreateObject("Services");
      services.AddComponent<DataManager>(config);
      services.AddComponent<Events>();
      auto& rewards = services.AddComponent<RewardSystem>();
      rewards.gameConfig = &config;
      Connection kill = rewards.Granted.Connect([killAtReward](const RewardGrant&) {
        if (killAtReward) ::raise(SIGKILL);
      });
      app.Step();
      if (watch) {
        rewards.adRewardPopupIndex = GetParam().slot;
        rewards.WatchAdSequence();
      }
      colourBombs = GetBoosterStock(B::ColorBomb);
    }
    coins = Preferences::GetInt(PK::NumCoins, -1);
    collected = Preferences::GetInt(PK::CollectedRewardCount, -1);
    Preferences::SetStore(nullptr);
  }

  std::filesystem::path dir;
  GameConfiguration config;
  ManualClock clock{*DateTime::FromParts(2025, 6, 2, 15, 0, 0)};
  int coins = -1, colourBombs = -1, collected = -1;
};

TEST_P(DailyAdKillTest, KilledAtTheRewardTheSlotIsCollectedAndNeverPaysAgain) {
  const SlotCase c = GetParam();
  {
    SqlitePreferences file(dir / "preferences.db");
    Preferences::SetStore(&file);
    Preferences::SetString(PK::PlayerData, R"({"coin":100,"nextLevel":4,"boosterList":[2,2,2,2,2]})");
    Preferences::SetInt(PK::NumCoins, 100);
    Preferences::SetInt(PK::CollectedRewardCount, c.slot);
    Preferences::SetString(PK::LastDailyCoinCollect, ToStoredForm(clock.Now().Date()));
    Preferences::SetStore(nullptr);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Run(/*watch=*/true, /*killAtReward=*/true);
    ::_exit(3);  // no reward was given
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the reward was never given";

  Run(/*watch=*/false, false);
  EXPECT_EQ(coins, 100 + c.coins);
  EXPECT_EQ(colourBombs, 2 + c.colourBombs);
  EXPECT_EQ(collected, c.slot + 1) << "the slot is marked with its reward";
  Run(/*watch=*/true, false);  // the same slot's video once more
  EXPECT_EQ(coins, 100 + c.coins) << "a slot pays once";
  EXPECT_EQ(colourBombs, 2 + c.colourBombs);
  EXPECT_EQ(collected, c.slot + 1);
}

INSTANTIATE_TEST_SUITE_P(Slots, DailyAdKillTest, ::testing::Values(SlotCase{0, 25, 0}, SlotCase{2, 0, 1}),
                         [](const ::testing::TestParamInfo<SlotCase>& p) {
                           return "slot" + std::to_string(p.param.slot);
                         });

}  // namespace
}  // namespace bg::test
