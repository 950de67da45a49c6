// The reward system's grants, alerts and events, on an empty store with a player record holding
// two of every booster and the initial 100 coins.

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "account/data_manager.h"
#include "economy/booster_stock.h"
#include "economy/check_for_free_lives.h"
#include "economy/events.h"
#include "economy/lives_system.h"
#include "economy/reward_data.h"
#include "economy/reward_system.h"
#include "economy/stock_limits.h"
#include "economy_fixture.h"
#include "level/preference_keys.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/world.h"

namespace bg::test {
namespace {

namespace PK = PreferenceKeys;
using B = PurchasableBoosterBubbleType;

// Drives the reward system through its public calls and checks what each one leaves behind: the
// coin balance, the booster stock, the saved player record, and the signals it raises. The fixture
// builds the services on one object and turns alerts, analytics and the ad sequence event into
// plain strings and a counter, which the tests compare as a whole. A table of grants runs once
// with the level map open and once without. Single tests then cover signal order, refused writes,
// caps, lives, the daily table and a restart of the service.
class RewardSystemTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    // The watch-an-ad expectations below count on this amount: 100 coins become 125, and the alert
    // says 25.
    config.RewardedAdCoins = 25;
    World& w = app.world();
    w.RegisterScene("none", [](World&) {});  // TearDown clears the objects with it
    // Stored before the services are created, so the player record is in place by the time
    // DataManager is added. The five counts are in booster enum order, the same order as the
    // expected stocks in the tests.
    Preferences::SetString(PK::PlayerData, R"({"coin":100,"nextLevel":4,"boosterList":[2,2,2,2,2]})");
    GameObject& services = w.CreateObject("Services");
    services.AddComponent<DataManager>(config);
    services.AddComponent<Events>();
    rewards = &services.AddComponent<RewardSystem>();
    rewards->gameConfig = &config;
    // Each alert is kept as the screen object's name, a colon and the text, so a comparison also
    // shows which object the alert was sent to.
    connections.push_back(rewards->AlertRequested.Connect(
        [this](GameObject& screen, const std::string& text) { alerts.push_back(screen.name() + ": " + text); }));
    // Flattened to "event parameter=value", for example "Watch_Ad_Reward_Collect
    // Watch_Ad_Reward_Number=0", so name, parameter and number are checked by one string
    // comparison.
    connections.push_back(rewards->AnalyticsEvent.Connect([this](std::string_view e, std::string_view p, int v) {
      analytics.push_back(std::string(e) + " " + std::string(p) + "=" + std::to_string(v));
    }));
    // Goes through Events::Instance, so the Events component has to be added before this line.
    connections.push_back(Events::Instance->onAdSequenceReward.Connect([this] { ++sequenceRaised; }));
  }
  void TearDown() override {
    // The handlers capture this fixture, so their connections are let go before the scene change
    // and the base teardown run.
    connections.clear();
    app.world().LoadSceneImmediate("none");
    EconomyTest::TearDown();
  }

  // The level map, as the map screen announces itself.
  void OpenLevelMap() {
    app.world().CreateObject(std::string(kLevelScreenObject));
    // The call is given no object, so the screen must already be in the world under its expected
    // name.
    rewards->SetLevelScreenReference();
  }
  // Returns the stock as the game reads it, indexed by booster kind, so position 4 is ColorBomb.
  // StoredBooster reads the saved record instead; comparing both shows that a grant reached the
  // store and not just memory.
  std::vector<int> Boosters() const {
    std::vector<int> counts;
    for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) counts.push_back(GetBoosterStock(static_cast<B>(i)));
    return counts;
  }
  int StoredBooster(B type) const {
    auto record = PlayerData::FromJson(Preferences::GetString(PK::PlayerData));
    // An unreadable record gives -1, which matches no expected stock, so it shows up as a failed
    // comparison.
    return record ? record->boosterList.at(static_cast<size_t>(ToIndex(type))) : -1;
  }

  HeadlessApp app;
  // Owned by the Services object. Once a test destroys that object, as the restart test does, go
  // through RewardSystem::Instance instead of this pointer.
  RewardSystem* rewards = nullptr;
  std::vector<Connection> connections;
  // Both lists grow for the whole test; a test that checks one phase on its own clears them first.
  std::vector<std::string> alerts, analytics;
  int sequenceRaised = 0;
};

// Today's daily ad slots collected so far: `count`.
void CollectedToday(int count) {
  // The count decides which slot is open: with 2 collected, slots 0 and 1 are done and only slot 2
  // can pay. The date is written with it so that the count stands for today.
  Preferences::SetInt(PK::CollectedRewardCount, count);
  Preferences::SetString(PK::LastDailyCoinCollect, ToStoredForm(Clock::Current().Now().Date()));
}

// SuperAim, RainbowBubble, HorizontalBomb, CircleBomb, ColorBomb.
struct GrantCase {
  const char* name;
  // Takes the reward system as an argument because the table is built before a fixture exists.
  std::function<void(RewardSystem&)> grant;
  int coins;                  // added to the 100
  std::vector<int> boosters;  // the stock after
  // Written without the "LevelScreen: " prefix, which the test adds itself.
  const char* alert;          // on the level map; "" for none
  const char* analytics;      // "" for none
  bool raisesSequence;
};

const GrantCase kGrants[] = {
    {"AdCoinReward", [](RewardSystem& r) { r.AdCoinReward(40); }, 40, {2, 2, 2, 2, 2}, "", "", false},
    {"AdBoosterOfKind", [](RewardSystem& r) { r.AdBooster(B::HorizontalBomb, 2); }, 0, {2, 2, 4, 2, 2}, "", "", false},
    {"AdBoosterOfSetKind",
     [](RewardSystem& r) {
       // The one-argument form adds to whichever kind is set here: 2 + 3 gives 5 RainbowBubble.
       r.boosterBubbleType = B::RainbowBubble;
       r.AdBooster(3);
     },
     0, {2, 5, 2, 2, 2}, "", "", false},
    {"AdWatchBooster",
     [](RewardSystem& r) {
       r.boosterBubbleType = B::SuperAim;
       r.AdWatchBooster();
     },
     0, {3, 2, 2, 2, 2}, "", "", false},
    {"AdBoostersSetsTheCount",
     [](RewardSystem& r) {
       // AdBoosters replaces the stock where AdBooster adds to it, so the result is 7 and not 2 +
       // 7.
       r.boosterBubbleType = B::CircleBomb;
       r.AdBoosters(7);
     },
     0, {2, 2, 2, 7, 2}, "", "", false},
    {"AddWatchAdCoin", [](RewardSystem& r) { r.AddWatchAdCoin(); }, 25, {2, 2, 2, 2, 2}, "You Earned 25 Coins.", "",
     false},
    {"AdRateUsCoin", [](RewardSystem& r) { r.AdRateUsCoin(); }, 200, {2, 2, 2, 2, 2},
     "Congratulations! \n You Earned 200 Coins.", "", false},
    {"Slot0",
     [](RewardSystem& r) {
       // No CollectedToday call is needed: the empty store counts as nothing collected, which
       // leaves slot 0 open.
       r.adRewardPopupIndex = 0;
       r.WatchAdSequence();
     },
     25, {2, 2, 2, 2, 2}, "You Earned 25 Coins.", "Watch_Ad_Reward_Collect Watch_Ad_Reward_Number=0", true},
    {"Slot1",
     [](RewardSystem& r) {
       CollectedToday(1);
       r.adRewardPopupIndex = 1;
       r.WatchAdSequence();
     },
     30, {2, 2, 2, 2, 2}, "You Earned 30 Coins.", "Watch_Ad_Reward_Collect Watch_Ad_Reward_Number=1", true},
    {"Slot2OneColorBomb",
     [](RewardSystem& r) {
       CollectedToday(2);
       r.adRewardPopupIndex = 2;
       // The slot names its own booster, so this kind must have no effect: SuperAim stays at 2 and
       // ColorBomb goes to 3.
       r.boosterBubbleType = B::SuperAim;  // whatever it held before
       r.WatchAdSequence();
     },
     0, {2, 2, 2, 2, 3}, "You Earned \n 1 Color Bomb Booster!", "Watch_Ad_Reward_Collect Watch_Ad_Reward_Number=2",
     true},
    {"Slot3OneCircleBomb",
     [](RewardSystem& r) {
       CollectedToday(3);
       r.adRewardPopupIndex = 3;
       r.WatchAdSequence();
     },
     0, {2, 2, 2, 3, 2}, "You Earned \n 1 Circle-Bomb Booster!", "Watch_Ad_Reward_Collect Watch_Ad_Reward_Number=3",
     true},
    {"Slot4GivesNothing",
     [](RewardSystem& r) {
       // Count and index agree here, so the slot is not turned down for being out of turn. There
       // is simply no reward behind index 4, and neither a report nor the sequence event follows.
       CollectedToday(4);
       r.adRewardPopupIndex = 4;
       r.WatchAdSequence();
     },
     0, {2, 2, 2, 2, 2}, "", "", false},
    {"ASlotThatIsNotTheOpenOneGivesNothing",
     [](RewardSystem& r) {
       // Two slots are collected, so slot 1 has already been paid and only slot 2 is open. The
       // mismatch must leave coins, stock, report and event untouched.
       CollectedToday(2);
       r.adRewardPopupIndex = 1;  // a reward reported again, or late
       r.WatchAdSequence();
     },
     0, {2, 2, 2, 2, 2}, "", "", false},
};

// Adds the parameter through WithParamInterface because the shared fixture already brings the test
// base class. The bool says whether the level map is open.
class RewardGrants : public RewardSystemTest, public ::testing::WithParamInterface<std::tuple<GrantCase, bool>> {};

TEST_P(RewardGrants, GrantAlertAndEventsOnTheMapOrDuringALevel) {
  const auto& [c, onMap] = GetParam();
  if (onMap) OpenLevelMap();  // otherwise a reward earned during a level: no map screen
  c.grant(*rewards);

  EXPECT_EQ(CoinsSystem::Balance(), 100 + c.coins);
  EXPECT_EQ(DataManager::Instance->playerData().coin, 100 + c.coins) << "the record's copy follows";
  EXPECT_EQ(Boosters(), c.boosters);
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    EXPECT_EQ(StoredBooster(static_cast<B>(i)), c.boosters[static_cast<size_t>(i)]) << "saved at once, kind " << i;
  }
  std::vector<std::string> expectedAlerts;
  // An empty string means no alert, hence the test on its first character. During a level the
  // grant is the same but no alert is expected.
  if (onMap && *c.alert) expectedAlerts.push_back("LevelScreen: " + std::string(c.alert));
  EXPECT_EQ(alerts, expectedAlerts);
  EXPECT_EQ(analytics, *c.analytics ? std::vector<std::string>{c.analytics} : std::vector<std::string>{});
  // The event does not depend on the map: a paid slot raises it once in both runs.
  EXPECT_EQ(sequenceRaised, c.raisesSequence ? 1 : 0);
}

// Combine pairs each row with both map states, so 13 rows make 26 tests.
INSTANTIATE_TEST_SUITE_P(Table, RewardGrants, ::testing::Combine(::testing::ValuesIn(kGrants), ::testing::Bool()),
                         [](const auto& p) {
                           // Row names become part of the test name, so they must be unique and
                           // hold only letters, digits and underscores.
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) ? "_OnMap" : "_InLevel");
                         });

TEST_F(RewardSystemTest, TheSequenceEventIsRaisedAfterTheGrantAndItsReport) {
  OpenLevelMap();
  std::vector<std::string> order;
  auto a = rewards->AlertRequested.Connect([&](GameObject&, const std::string&) { order.push_back("alert"); });
  auto b = rewards->AnalyticsEvent.Connect([&](std::string_view, std::string_view, int) { order.push_back("report"); });
  auto c = Events::Instance->onAdSequenceReward.Connect([&] {
    // The stock is read inside the handler, so "3" proves that the bomb was already added to the
    // starting 2 when listeners were called.
    order.push_back("raised with " + std::to_string(GetBoosterStock(B::ColorBomb)) + " colour bombs");
  });
  CollectedToday(2);
  rewards->adRewardPopupIndex = 2;
  rewards->WatchAdSequence();
  EXPECT_EQ(order, (std::vector<std::string>{"alert", "report", "raised with 3 colour bombs"}));
}

TEST_F(RewardSystemTest, FreeBoostersLeaveExactlyThreeOfEachKindInOneWriteWithTheCallersFlag) {
  // One kind starts below three and one above, so the result tells setting apart from adding or
  // topping up: 0 and 9 must both end at 3.
  DataManager::Instance->UpdateBoosterValue(B::SuperAim, 0);
  DataManager::Instance->UpdateBoosterValue(B::ColorBomb, 9);
  // Drops the writes made by the set-up and the two updates above, so that the count below covers
  // the gift alone.
  prefs.writes.clear();
  // The caller's flag travels in the batch handed over, and AddFreeBoosters commits it together
  // with the player record.
  PreferenceBatch flag;
  flag.SetInt(PK::AdFreeBoosters, 1);
  ASSERT_TRUE(rewards->AddFreeBoosters(std::move(flag)));
  EXPECT_EQ(Boosters(), (std::vector<int>{3, 3, 3, 3, 3}));
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) EXPECT_EQ(StoredBooster(static_cast<B>(i)), 3);
  ASSERT_EQ(prefs.writes.size(), 1u) << "a kill between gift and flag must neither skip nor repeat it";
  EXPECT_EQ(prefs.writes[0], (RecordingPreferences::Keys{std::string(PK::AdFreeBoosters), std::string(PK::PlayerData)}));
  EXPECT_EQ(Preferences::GetInt(PK::AdFreeBoosters), 1);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(RewardSystemTest, FreeBoostersRefusedByTheStoreChangeNothing) {
  prefs.refuse = true;
  PreferenceBatch flag;
  flag.SetInt(PK::AdFreeBoosters, 1);
  // A refused commit must leave memory as it was too. Otherwise a later save of the record could
  // store the gift without its flag, and the gift would be given again.
  EXPECT_FALSE(rewards->AddFreeBoosters(std::move(flag)));
  prefs.refuse = false;
  EXPECT_EQ(Boosters(), (std::vector<int>{2, 2, 2, 2, 2})) << "the record in memory is unchanged too";
  EXPECT_FALSE(Preferences::HasKey(PK::AdFreeBoosters)) << "so the next start gives them";
}

TEST_F(RewardSystemTest, RateUsGivesTwoHundredAtEveryCallWithTheAlertOnTheMapFoundThen) {
  // The map exists but has not announced itself: the rating alert looks for it by name.
  app.world().CreateObject(std::string(kLevelScreenObject));
  for (int call = 1; call <= 3; ++call) {
    rewards->AdRateUsCoin();
    // Nothing limits the rating reward to one payment here: the balance goes 300, 500, 700.
    EXPECT_EQ(CoinsSystem::Balance(), 100 + 200 * call);
  }
  EXPECT_EQ(alerts.size(), 3u);
  rewards->AddWatchAdCoin();
  EXPECT_EQ(alerts.size(), 3u) << "the other alerts go only to the announced map";
}

TEST_F(RewardSystemTest, AMapScreenThatWentAwayGetsNoAlert) {
  OpenLevelMap();
  // The reward system was told of a screen that no longer exists. It has to notice this, skip the
  // alert and still pay the coins.
  app.world().LoadSceneImmediate("none");  // into a level: the map is gone
  rewards->AddWatchAdCoin();
  EXPECT_EQ(CoinsSystem::Balance(), 125);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(RewardSystemTest, GrantsStopAtTheCapsAndNeverTakeAway) {
  // The cases share one fixture and run in order, so coins carry over from one to the next: the
  // first must see the untouched 100. The booster cases each use a different kind and so do not
  // disturb one another.
  struct Case {
    const char* name;
    std::function<void()> before, grant;
    std::function<int()> read;
    int expected;
  } cases[] = {
      {"a negative coin reward", [] {}, [this] { rewards->AdCoinReward(-50); }, [] { return CoinsSystem::Balance(); },
       100},
      {"coins near the largest int", [] { CoinsSystem::Instance().BuyCoins(INT_MAX - 110); },
       [this] { rewards->AdCoinReward(25); }, [] { return CoinsSystem::Balance(); }, kMaxCoins},
      {"rate us at the largest int", [] { CoinsSystem::Instance().BuyCoins(INT_MAX); },
       [this] { rewards->AdRateUsCoin(); }, [] { return CoinsSystem::Balance(); }, kMaxCoins},
      {"boosters near the cap", [] { SetBoosterStock(B::ColorBomb, kMaxBoosterStock - 1); },
       [this] { rewards->AdBooster(B::ColorBomb, 5); }, [] { return GetBoosterStock(B::ColorBomb); }, kMaxBoosterStock},
      {"a stock set past the cap",
       [this] { rewards->boosterBubbleType = B::SuperAim; }, [this] { rewards->AdBoosters(100000); },
       [] { return GetBoosterStock(B::SuperAim); }, kMaxBoosterStock},
      {"a huge booster grant", [] {}, [this] { rewards->AdBooster(B::RainbowBubble, INT_MAX); },
       [] { return GetBoosterStock(B::RainbowBubble); }, kMaxBoosterStock},
      {"a negative booster grant", [] {}, [this] { rewards->AdBooster(B::HorizontalBomb, -5); },
       [] { return GetBoosterStock(B::HorizontalBomb); }, 2},
      {"a negative stock", [this] { rewards->boosterBubbleType = B::CircleBomb; }, [this] { rewards->AdBoosters(-1); },
       [] { return GetBoosterStock(B::CircleBomb); }, 0},
  };
  // The second case shows why the cap must be applied before adding: 100 + (INT_MAX - 110) is
  // INT_MAX - 10, and a plain int sum with 25 more would overflow.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    c.grant();
    EXPECT_EQ(c.read(), c.expected);
  }
}

TEST_F(RewardSystemTest, LivesComeThroughTheCountdownAndOnlyAGivenLifeIsAnnounced) {
  OpenLevelMap();
  rewards->AddWatchAdLife();
  EXPECT_TRUE(alerts.empty()) << "no life countdown in the scene: nothing given, nothing told";
  EXPECT_FALSE(Preferences::HasKey(PK::NumLives));

  app.world().CreateObject("Lives").AddComponent<CheckForFreeLives>();
  ASSERT_EQ(LivesSystem::Lives(), 5);
  rewards->AddWatchAdLife();
  EXPECT_EQ(LivesSystem::Lives(), 5) << "lives never pass the maximum";
  EXPECT_TRUE(alerts.empty()) << "a life at the maximum was not given";
  // One below the maximum of 5, so this time a life can be given and the alert must follow.
  Preferences::SetInt(PK::NumLives, 4);
  rewards->AddWatchAdLife();
  EXPECT_EQ(LivesSystem::Lives(), 5);
  EXPECT_EQ(alerts, std::vector<std::string>{"LevelScreen: You Get 1 Life."});

  Preferences::SetInt(PK::NumLives, 7);  // stored above the maximum by an older version
  alerts.clear();
  rewards->AddWatchAdLife();
  EXPECT_EQ(LivesSystem::Lives(), 7) << "kept, never lowered";
  EXPECT_TRUE(alerts.empty());
  // The return value tells whether lives were given; with 7 stored there is no room, so it is
  // false.
  EXPECT_TRUE(rewards->AdLives(2, /*isPurchasedViaCoin=*/true) == false) << "at the maximum";
  // Leaves room for the full amount: 1 + 2 gives 3, below the maximum.
  Preferences::SetInt(PK::NumLives, 1);
  EXPECT_TRUE(rewards->AdLives(2, /*isPurchasedViaCoin=*/true));
  EXPECT_EQ(LivesSystem::Lives(), 3);
  EXPECT_EQ(CoinsSystem::Balance(), 100) << "a reward is never charged, whatever the flag says";
}

TEST_F(RewardSystemTest, DailyRewardsGiveTheirDayOfTheTable) {
  std::string error;
  ASSERT_TRUE(ParseRewardData(R"({"rewardData": [
      {"isCoinReward": true, "coinAmount": 50},
      {"isBoosterReward": true, "booster": "ColorBomb", "boosterAmount": 2},
      {"rewardSprite": "nothing"}]})",
                              "test.json", rewards->dailyRewardData, error))
      << error;
  // Days count from 1 while the analytics number counts from 0, so day 1 is reported as 0.
  rewards->AdDailyRewards(1);
  rewards->AdDailyRewards(2);
  // A day without a reward is still reported, which is why the expected list ends with number 2.
  rewards->AdDailyRewards(3);  // neither kind: nothing
  EXPECT_EQ(CoinsSystem::Balance(), 150);
  EXPECT_EQ(Boosters(), (std::vector<int>{2, 2, 2, 2, 4}));
  // A booster day leaves its kind selected in the shared field, and the empty day after it does
  // not reset that.
  EXPECT_EQ(rewards->boosterBubbleType, B::ColorBomb);
  // The table has three days, so 0 and 4 are the nearest values outside it. None of these may pay
  // or report, and the analytics list stays at three entries.
  for (int outside : {0, 4, -1, INT_MAX}) rewards->AdDailyRewards(outside);
  EXPECT_EQ(CoinsSystem::Balance(), 150);
  EXPECT_EQ(analytics, (std::vector<std::string>{"Collect_Daily_Rewards Reward_Number=0",
                                                 "Collect_Daily_Rewards Reward_Number=1",
                                                 "Collect_Daily_Rewards Reward_Number=2"}));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(RewardSystemTest, TheShippedDailyRewardTableReads) {
  EXPECT_FALSE(LoadRewardData().rewardData.empty());
  // Loading may succeed and still log a complaint, so the log is searched for the table's name as
  // well.
  for (const std::string& line : log) EXPECT_EQ(line.find("dailyrewards"), std::string::npos) << line;
}

TEST(RewardDataTest, AFaultyTableNamesTheFileAndField) {
  std::string thirtyTwoDays = R"({"rewardData": [)";
  // One day more than the 31 allowed, with a comma before each entry but the first to keep the
  // JSON valid, so that length is the only fault.
  for (int i = 0; i < 32; ++i) thirtyTwoDays += std::string(i ? "," : "") + R"({"isCoinReward": true, "coinAmount": 5})";
  thirtyTwoDays += "]}";
  const struct {
    std::string text, fault;
  } cases[] = {
      {"{", "d.json: (file): not valid JSON"},
      {"[]", "d.json: (file): must be a JSON object"},
      {R"({"days": []})", "d.json: days: unknown field"},
      {R"({})", "d.json: rewardData: missing"},
      {thirtyTwoDays, "d.json: rewardData: missing, not a list or longer than 31 days"},
      {R"({"rewardData": [7]})", "d.json: rewardData[0]: must be an object"},
      {R"({"rewardData": [{"isCoinReward": true}]})", "d.json: rewardData[0].coinAmount"},
      {R"({"rewardData": [{"isCoinReward": true, "coinAmount": -5}]})", "d.json: rewardData[0].coinAmount"},
      {R"({"rewardData": [{"isCoinReward": true, "coinAmount": 1e30}]})", "d.json: rewardData[0].coinAmount"},
      {R"({"rewardData": [{}, {"isBoosterReward": true, "booster": "Hammer", "boosterAmount": 1}]})",
       "d.json: rewardData[1].booster"},
      {R"({"rewardData": [{"isBoosterReward": true, "booster": "SuperAim", "boosterAmount": 1000}]})",
       "d.json: rewardData[0].boosterAmount"},
      {R"({"rewardData": [{"isCoinReward": "yes"}]})", "d.json: rewardData[0].isCoinReward"},
      {R"({"rewardData": [{"coins": 5}]})", "d.json: rewardData[0].coins: unknown field"},
  };
  for (const auto& c : cases) {
    RewardData table;
    // Two rows stand in the table beforehand, so a parser that cleared or partly filled it before
    // failing would be noticed.
    table.rewardData.resize(2);
    std::string error;
    EXPECT_FALSE(ParseRewardData(c.text, "d.json", table, error)) << c.text;
    // Searching backwards from position 0 is a "starts with" test, so a case may give just the
    // file and field and leave out the rest of the message.
    EXPECT_EQ(error.rfind(c.fault, 0), 0u) << error;
    EXPECT_EQ(table.rewardData.size(), 2u) << "a faulty table replaces nothing";
  }
}

TEST_F(RewardSystemTest, ANewPlayerStartsWithTheInitialCoinsAndAReturningOneKeepsTheirs) {
  // The services live across scene loads; these go with their objects.
  auto startAgain = [this](const char* name) {
    app.world().Destroy(RewardSystem::Instance->gameObject());
    // The step lets the destruction take effect. Instance must be empty before the next component
    // is added, or that one would count as a duplicate.
    app.Step();
    ASSERT_EQ(RewardSystem::Instance, nullptr);
    app.world().CreateObject(name).AddComponent<RewardSystem>();
  };
  // A missing coin entry is what marks a new player; the fallback of -1 below tells "nothing
  // written" from a real balance.
  Preferences::DeleteKey(PK::NumCoins);
  startAgain("Again");
  EXPECT_EQ(Preferences::GetInt(PK::NumCoins, -1), config.InitialCoins);

  // Differs from the initial amount, so a start that wrote the initial coins again would be seen.
  Preferences::SetInt(PK::NumCoins, 7);
  startAgain("Again");
  EXPECT_EQ(CoinsSystem::Balance(), 7);
  ASSERT_NE(RewardSystem::Instance, nullptr);
  app.world().CreateObject("Duplicate").AddComponent<RewardSystem>();
  EXPECT_EQ(&RewardSystem::Instance->gameObject(), app.world().Find("Again")) << "a later duplicate stays inert";
}

}  // namespace
}  // namespace bg::test
