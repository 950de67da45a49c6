// Each purchase is credited exactly once even when the game is killed (SIGKILL) at any step
// between the store's confirmation and the journal's last note. A child process buys a pack on
// a real store file and kills itself at the step; the next start must end with the coins
// credited once and the store told the purchase is complete.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "economy/purchase_manager.h"
#include "level/game_configuration.h"
#include "level/preference_keys.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/services/test_store.h"
#include "platform/storage/preferences.h"

namespace bg::test {
namespace {

namespace PK = PreferenceKeys;
using Step = PurchaseManager::Step;

class PurchaseKillTest : public ::testing::TestWithParam<Step> {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("bg_purchase_kill_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    config.InitialCoins = 100;
    config.IapItems = {{"coins_pack_2", 2500}};
    SetSharedGameConfiguration(&config);
    Clock::SetCurrent(&clock);
  }
  void TearDown() override {
    Clock::SetCurrent(nullptr);
    SetSharedGameConfiguration(nullptr);
    std::filesystem::remove_all(dir);
  }

  // One run of the game on the store file: starts the purchase service, lets the store deliver,
  // and buys a pack when `buy` is set. `killAt`, when given, ends the process at that step.
  void Run(bool buy, std::optional<Step> killAt) {
    SqlitePreferences file(dir / "preferences.db");
    Preferences::SetStore(&file);
    {
      HeadlessApp app;
      auto& manager = app.world().CreateObject("Purchases").AddComponent<PurchaseManager>();
      manager.GameConfig = &config;
      auto store = std::make_unique<TestStore>();
      TestStore* s = store.get();
      manager.Store = std::move(store);
      Connection kill = manager.StepReached.Connect([killAt](Step step, const StorePurchase&) {
        if (killAt && step == *killAt) ::raise(SIGKILL);
      });
      app.Step(2);
      if (buy) {
        manager.InitiatePurchase("coins_pack_2");
        if (s->sheet()) s->sheet()->Buy();
        app.Step(2);
      }
      unfinished = s->Unfinished().size();
    }
    coins = Preferences::GetInt(PK::NumCoins, -1);
    journalCredited = PurchaseJournal::Load().credited().size();
    Preferences::SetStore(nullptr);
  }

  std::filesystem::path dir;
  GameConfiguration config;
  ManualClock clock;
  int coins = -1;
  size_t unfinished = 0, journalCredited = 0;
};

TEST_P(PurchaseKillTest, KilledAtAStepTheNextStartCreditsOnceAndCompletes) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Run(/*buy=*/true, GetParam());
    ::_exit(3);  // the step was never reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the purchase reached the step";

  Run(/*buy=*/false, std::nullopt);
  EXPECT_EQ(coins, 100 + 2500) << "credited exactly once";
  EXPECT_EQ(unfinished, 0u) << "the store was told the purchase is complete";
  EXPECT_EQ(journalCredited, 0u);
  Run(/*buy=*/false, std::nullopt);
  EXPECT_EQ(coins, 100 + 2500) << "and a further start changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Steps, PurchaseKillTest,
                         ::testing::Values(Step::Delivered, Step::Credited, Step::Reported, Step::Completed),
                         [](const ::testing::TestParamInfo<Step>& p) {
                           switch (p.param) {
                             case Step::Delivered: return std::string("after_the_store_confirmed");
                             case Step::Credited: return std::string("after_the_credit");
                             case Step::Reported: return std::string("after_reporting_completion");
                             case Step::Completed: return std::string("after_the_journal_noted_it");
                           }
                           return std::string("step");
                         });

}  // namespace
}  // namespace bg::test
