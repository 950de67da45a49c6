// The prize wheel and the level chest on the level map, headless with the shipped content and a
// clock that moves only when told to: what the buttons open, the spin and its prize, the wait,
// and the chest's reveal and claim.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "account/data_manager.h"
#include "app/map_scene.h"
#include "economy/ad_manager.h"
#include "economy/booster_stock.h"
#include "economy/coins_system.h"
#include "economy/reward_system.h"
#include "level/preference_keys.h"
#include "map/level_map.h"
#include "map/map_page.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/clock.h"
#include "platform/core/resources.h"
#include "platform/storage/preferences.h"
#include "services/game_data.h"
#include "ui/alert_popup.h"
#include "ui/animated_button.h"
#include "ui/level_chest_popup.h"
#include "ui/popup_templates.h"
#include "ui/spin_wheel_popup.h"

namespace bg {
namespace {

namespace PK = PreferenceKeys;

class WheelChestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::SetStore(&prefs);
    Clock::SetCurrent(&clock);
    RegisterPopupTemplates();
    RegisterMapTemplates();
    Preferences::SetInt(PK::NumLives, 5);
  }
  // The order matters. The grant handler goes first, then the empty scene replaces the map while
  // the preferences and clock are still in place, and only then are the globals cleared, before
  // the members they point to are destroyed.
  void TearDown() override {
    grants.Disconnect();
    app.world().RegisterScene("empty", [](World&) {});
    app.world().LoadSceneImmediate("empty");
    Resources::ClearTemplates();
    Clock::SetCurrent(nullptr);
    Preferences::SetStore(nullptr);
  }
  // Starts a player with 250 coins and 3 of each of the five boosters. The chest interval and
  // wheel times are set after the build, so the tests rest on these numbers: a chest every 10
  // levels, a wait of 24 hours and 2 hours off for a video. Grants are recorded from the first
  // frame on, and the map is left with no popup open.
  void Open(int next) {
    Preferences::SetInt(PK::LastSelectedLevel, next);
    Preferences::SetString(PK::PlayerData, "{\"coin\":250,\"nextLevel\":" + std::to_string(next) +
                                               ",\"boosterList\":[3,3,3,3,3]}");
    scene = BuildMapSceneParts(app.world());
    if (DataManager::Instance) DataManager::Instance->LoadPlayerData();
    GameData::Instance().chestRewardOpenData.ChestOpenLevelInterval = 10;
    GameData::Instance().spinWheelTimeData = {24, 2};
    app.Step();
    grants = RewardSystem::Instance->Granted.Connect([this](const RewardGrant& g) { granted.push_back(g); });
    app.RunFor(3);  // the fox arrives; the start popup is closed below
    while (!screen().CurrentPopups.empty()) {
      screen().CurrentPopups.back()->GetComponent<Popup>()->Close();
      app.RunFor(0.6);
    }
  }
  LevelScreen& screen() { return *scene.screen; }
  // Searches depth first, a parent before its children, and returns the first active object of
  // that name. A hidden one gives null, so the tests use this to check what is shown as well as
  // what exists.
  static GameObject* Find(GameObject& o, const std::string& name) {
    if (o.name() == name && o.activeInHierarchy()) return &o;
    for (GameObject* c : o.children()) {
      if (GameObject* f = Find(*c, name)) return f;
    }
    return nullptr;
  }
  // Looks in the topmost popup alone if one is open, otherwise in the whole canvas, so a button on
  // the map is not found from under a popup.
  GameObject* OnTop(const std::string& name) {
    GameObject* root = screen().CurrentPopups.empty() ? screen().Canvas.get() : screen().CurrentPopups.back().get();
    return root ? Find(*root, name) : nullptr;
  }
  // Calls the click handler directly, then runs 0.15 s for the click to take effect. A failed
  // ASSERT here leaves Press, not the calling test.
  void Press(const std::string& name) {
    GameObject* found = OnTop(name);
    ASSERT_TRUE(found) << "no button " << name;
    found->GetComponent<AnimatedButton>()->OnPointerClick(0);
    app.RunFor(0.15);
  }
  bool Marked(const char* button) {
    GameObject* b = Find(*screen().Canvas, button);
    return b && Find(*b, "Indicator");
  }
  template <class T>
  T* Top() {
    return screen().TopPopup<T>();
  }

  MemoryPreferences prefs;
  std::unique_ptr<SqlitePreferences> file;  // a store on disk, for a test that kills the game
  ManualClock clock;
  HeadlessApp app{0.02};
  MapScene scene;
  std::vector<RewardGrant> granted;
  Connection grants;
};

TEST_F(WheelChestTest, AFreeSpinTurnsToItsSegmentGivesItsPrizeOnceAndStartsTheWait) {
  Open(5);
  EXPECT_TRUE(Marked("SpinWheelButton")) << "a first run has a spin at once";
  Press("SpinWheelButton");
  app.RunFor(0.5);
  SpinWheelPopup* wheel = Top<SpinWheelPopup>();
  ASSERT_TRUE(wheel);
  ASSERT_TRUE(OnTop("SpinButton"));
  EXPECT_FALSE(OnTop("AdButton"));
  // Read before the spin, because a new set is dealt after the prize and the stored number could
  // then point to another set.
  const int set = Preferences::GetInt(PK::CurrentSpinVariation, 0);

  Press("SpinButton");
  EXPECT_TRUE(wheel->isSpinning());
  wheel->OnStartSpinButtonClicked();  // a second press while it turns does nothing
  app.RunFor(wheel->content.speed + 0.1);
  ASSERT_FALSE(wheel->isSpinning());
  const float rotation = wheel->spinwheel->transform().localRotation;
  EXPECT_NEAR(rotation, SpinAngleFor(wheel->rewardNumber), 0.01f);
  // Whole turns aside, each segment is 45 degrees: reward 3 must stop at 135.
  EXPECT_NEAR(std::fmod(rotation, 360.f), 45.f * static_cast<float>(wheel->rewardNumber), 0.01f);

  const SpinReward& prize = wheel->content.veriations[static_cast<size_t>(set)].spinRewards[static_cast<size_t>(wheel->rewardNumber)];
  ASSERT_EQ(granted.size(), 1u);
  EXPECT_EQ(granted[0].kind == RewardGrant::Kind::Booster, prize.isBooster);
  EXPECT_EQ(granted[0].amount, prize.rewardAmount);
  EXPECT_FALSE(SpinWheelTimer::IsSpinAvailable());
  clock.AdvanceSeconds(1);
  app.RunFor(0.05);
  // One second of the 24-hour wait has passed on the clock, and the short run lets the label catch
  // up.
  EXPECT_EQ(wheel->TimerText->text, "23:59:59");
  EXPECT_TRUE(OnTop("AdButton"));
  EXPECT_FALSE(OnTop("SpinButton"));
  EXPECT_FALSE(Marked("SpinWheelButton"));

  // The prize flies off to the shop (a booster) or the coin counter, then a new set is dealt.
  EXPECT_TRUE(wheel->isAnimatingPrize());
  app.RunFor(3.2);
  EXPECT_FALSE(wheel->isAnimatingPrize());
  EXPECT_EQ(granted.size(), 1u);
  wheel->OnStartSpinButtonClicked();  // no spin while waiting
  app.RunFor(6);
  EXPECT_EQ(granted.size(), 1u);

  // The wall clock ends the wait, whatever the frames did.
  clock.AdvanceSeconds(24 * 3600);
  app.RunFor(1.1);
  // The clock is now one second past the wait, and the label stops at zero instead of going below
  // it.
  EXPECT_EQ(wheel->TimerText->text, "00:00:00");
  EXPECT_TRUE(Marked("SpinWheelButton"));
}

// Closing the wheel while it turns is no way to draw again: the spin was spent when it started
// and its prize comes at once.
TEST_F(WheelChestTest, AWheelClosedMidSpinGivesItsDrawOnceAndSpendsTheSpin) {
  Open(5);
  Press("SpinWheelButton");
  app.RunFor(0.5);
  Press("SpinButton");
  app.RunFor(1);
  Press("CloseButton");
  app.RunFor(8);
  EXPECT_EQ(granted.size(), 1u);
  EXPECT_FALSE(SpinWheelTimer::IsSpinAvailable());
  EXPECT_FALSE(HasPendingSpinPrize());
  EXPECT_FALSE(Marked("SpinWheelButton"));
}

// Killing the game while the wheel turns is no way to draw again either: a child process
// spins on a real store file and is SIGKILLed mid-spin; the next start has the spin spent and
// gives the drawn prize, once.
TEST_F(WheelChestTest, KilledMidSpinTheSpinIsSpentAndItsPrizeComesOnceAtTheNextStart) {
  const auto dir = std::filesystem::temp_directory_path() / ("bg_wheel_kill_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    file = std::make_unique<SqlitePreferences>(dir / "preferences.db");
    Preferences::SetStore(file.get());
    Preferences::SetInt(PK::NumLives, 5);
    Preferences::SetInt(PK::NumCoins, 250);
    Open(5);
    Press("SpinWheelButton");
    app.RunFor(0.5);
    Press("SpinButton");
    app.RunFor(1);
    ::raise(SIGKILL);
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  file = std::make_unique<SqlitePreferences>(dir / "preferences.db");
  Preferences::SetStore(file.get());

  auto stock = [] {
    int total = Preferences::GetInt(PK::NumCoins, 0);
    for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
      total += GetBoosterStock(static_cast<PurchasableBoosterBubbleType>(i));
    }
    return total;
  };
  // The next start, on what the store holds.
  auto restart = [&] {
    scene = BuildMapSceneParts(app.world());
    if (DataManager::Instance) DataManager::Instance->LoadPlayerData();
    app.RunFor(0.5);
  };
  const int before = 250 + 5 * 3;
  restart();
  EXPECT_FALSE(SpinWheelTimer::IsSpinAvailable()) << "the spin was spent as the wheel started";
  EXPECT_FALSE(Marked("SpinWheelButton"));
  EXPECT_FALSE(HasPendingSpinPrize()) << "the prize was given";
  const int after = stock();
  EXPECT_GT(after, before) << "coins or a booster came";
  restart();
  EXPECT_EQ(stock(), after) << "once";
  std::filesystem::remove_all(dir);  // the open file goes with the fixture, after the game
}

TEST_F(WheelChestTest, AWatchedVideoTakesTwoHoursOffTheWaitShown) {
  // Marks the first-run set-up as done, so the wheel opens with the 10-hour wait stored below
  // instead of a free spin. Both must be stored before Open.
  Preferences::SetInt(PK::SpinOneTimeSetup, 1);
  Preferences::SetString(PK::NextSpinTime, ToStoredForm(clock.Now() + TimeSpan::FromHours(10)));
  Open(5);
  Press("SpinWheelButton");
  app.RunFor(0.5);
  SpinWheelPopup* wheel = Top<SpinWheelPopup>();
  ASSERT_TRUE(wheel);
  EXPECT_EQ(wheel->TimerText->text, "10:00:00");
  ASSERT_TRUE(AdManager::Instance());
  // Stands for a video watched to its end: 10 hours less 2 gives 8, with the clock standing still.
  AdManager::Instance()->SpinWaitRewarded.Emit();
  app.RunFor(0.05);
  EXPECT_EQ(wheel->TimerText->text, "08:00:00");
  // Past the wait, the reopened wheel offers its spin.
  AdManager::Instance()->SpinWaitRewarded.Emit();
  AdManager::Instance()->SpinWaitRewarded.Emit();
  AdManager::Instance()->SpinWaitRewarded.Emit();
  AdManager::Instance()->SpinWaitRewarded.Emit();
  app.RunFor(0.05);
  // The four further signals take the remaining 8 hours off, 2 at a time, so the spin button
  // replaces the ad button.
  EXPECT_TRUE(OnTop("SpinButton"));
  EXPECT_FALSE(OnTop("AdButton"));
}

TEST_F(WheelChestTest, TheChestTellsItsLevelThenOpensOncePerLevel) {
  Open(9);
  EXPECT_FALSE(Marked("ChestButton"));
  Press("ChestButton");
  // Below level 10 the button opens no popup; it puts a note on the canvas instead.
  EXPECT_TRUE(screen().CurrentPopups.empty());
  GameObject* note = Find(*screen().Canvas, "Note");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->GetComponentInChildren<Text>()->text, "open at \n Level 10");
  app.RunFor(3);
  EXPECT_FALSE(Find(*screen().Canvas, "Note")) << "the note goes away";
}

TEST_F(WheelChestTest, RevealGivesThePrizeAndTheClaimClosesOnce) {
  Open(10);
  EXPECT_TRUE(Marked("ChestButton"));
  Press("ChestButton");
  app.RunFor(0.5);
  ChestPopup* chest = Top<ChestPopup>();
  ASSERT_TRUE(chest);
  EXPECT_FALSE(OnTop("ClaimButton"));
  const int coins = CoinsSystem::Balance();
  std::vector<std::string> events;
  Connection reports = RewardSystem::Instance->AnalyticsEvent.Connect(
      [&](std::string_view e, std::string_view, int v) { events.push_back(std::string(e) + " " + std::to_string(v)); });
  Press("GiftBox");
  Press("GiftBox");  // a second tap reveals nothing more
  ASSERT_TRUE(chest->isRevealed());
  EXPECT_EQ(events, std::vector<std::string>{"GiftBoxCollected 10"}) << "reported where the prize is given";
  const ChestPrize prize = chest->prize;
  EXPECT_EQ(CoinsSystem::Balance(), coins + prize.chestCoinAmount);
  EXPECT_EQ(GetBoosterStock(LevelChest::BoosterOf(prize.boosterNumber)), 4);
  EXPECT_EQ(Preferences::GetInt("10", 0), 1);
  EXPECT_EQ(Preferences::GetInt(PK::RewardCounter, 1), 2);
  EXPECT_FALSE(Marked("ChestButton"));
  EXPECT_EQ(chest->coinText->text, "x " + std::to_string(prize.chestCoinAmount));

  Press("ClaimButton");
  chest->OnPriceClaimButtonClicked();
  app.RunFor(1.6);
  EXPECT_TRUE(screen().CurrentPopups.empty());
  EXPECT_EQ(CoinsSystem::Balance(), coins + prize.chestCoinAmount) << "the claim adds nothing twice";
  EXPECT_EQ(events.size(), 1u) << "and reports nothing twice";
  Press("ChestButton");
  EXPECT_TRUE(screen().CurrentPopups.empty());
  EXPECT_EQ(Find(*screen().Canvas, "Note")->GetComponentInChildren<Text>()->text, "open at \n Level 20");
}

}  // namespace
}  // namespace bg
