#pragma once
// The one way free rewards reach the player: coins, lives and boosters from rewarded ads, the
// daily ad rewards, the spin wheel, the level chest, the rating prompt and the first-start
// boosters. Each grant goes through the owner of its stock (CoinsSystem, the booster stock in the
// player record, the life countdown), never fails, never takes anything away and stops at the
// stock's cap.
//
// Alerts that tell the player what was earned are asked for through AlertRequested with the
// level-map screen's object; the UI connects to it and opens the alert popup there. With no
// level map on screen (a reward earned during a level) the grant happens and no alert shows.

#include <string>
#include <string_view>

#include "economy/coins_system.h"
#include "economy/reward_data.h"
#include "level/bubble_types.h"
#include "level/game_configuration.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/signal.h"
#include "platform/storage/preferences.h"

namespace bg {

// The reward analytics events and their parameters.
namespace RewardEventNames {
inline constexpr std::string_view WatchAdRewardCollected = "Watch_Ad_Reward_Collect";
inline constexpr std::string_view WatchAdRewardNumber = "Watch_Ad_Reward_Number";
inline constexpr std::string_view CollectDailyRewards = "Collect_Daily_Rewards";
inline constexpr std::string_view DailyRewardNumber = "Reward_Number";
}  // namespace RewardEventNames

// The name of the level-map screen's object.
inline constexpr std::string_view kLevelScreenObject = "LevelScreen";

// Alert texts.
inline constexpr std::string_view kOneLifeAlert = "You Get 1 Life.";
inline constexpr std::string_view kColorBombAlert = "You Earned \n 1 Color Bomb Booster!";
inline constexpr std::string_view kCircleBombAlert = "You Earned \n 1 Circle-Bomb Booster!";
std::string EarnedCoinsAlert(int coins);  // "You Earned 25 Coins."
std::string RateUsAlert(int coins);       // "Congratulations! \n You Earned 200 Coins."

// What a grant added, for the screen that shows it (coins fly to the coin counter, boosters to
// where they are used).
struct RewardGrant {
  enum class Kind { Coins, Booster } kind = Kind::Coins;
  PurchasableBoosterBubbleType booster = PurchasableBoosterBubbleType::SuperAim;
  int amount = 0;  // what was added (after the stock's cap)
  bool shownByGiver = false;  // the giver shows it arriving itself (the wheel's prize flight)
};

class RewardSystem : public Component {
 public:
  // The active instance (the first one created), or null.
  static RewardSystem* Instance;

  // Coins the rating prompt gives.
  static constexpr int kRateUsCoins = 200;
  // The daily ad reward slots: 25 coins, 30 coins, a colour bomb, a circle bomb.
  static constexpr int kDailyAdSlots = 4;
  static constexpr int kSlotCoins[2] = {25, 30};

  const GameConfiguration* gameConfig = nullptr;  // the shared record when empty
  CoinsSystem* coinsSystem = &CoinsSystem::Instance();
  RewardData dailyRewardData;  // read from content when the system starts
  // The daily ad reward slot being earned; set by the daily reward popup before its ad.
  int adRewardPopupIndex = 0;
  // The kind the single-kind grants (AdBooster(int), AdWatchBooster, AdBoosters) act on; callers
  // set it just before calling them.
  PurchasableBoosterBubbleType boosterBubbleType = PurchasableBoosterBubbleType::SuperAim;
  // The level-map screen, while one is loaded.
  ObjRef levelScreen;

  // An alert for the player, to be opened on `screen` (an object holding the scene's screen).
  Signal<GameObject& /*screen*/, const std::string& /*text*/> AlertRequested;
  // Coins or boosters added by a grant (none for a grant that added nothing).
  Signal<const RewardGrant&> Granted;
  // A reward analytics event with its one parameter; the analytics service connects to it.
  Signal<std::string_view /*event*/, std::string_view /*parameter*/, int /*value*/> AnalyticsEvent;

  void AdCoinReward(int coinAmount);
  void AdBooster(PurchasableBoosterBubbleType type, int amount);
  void AdBooster(int boosterAmount);
  void AdWatchBooster();
  void AdBoosters(int number);
  // Three of each booster kind, replacing the stock, in one write together with `extra` (the
  // caller's own entries: the home screen's "AdFreeBoosters" flag), so a kill never gives them
  // twice or loses them. False, with nothing written, when the write failed or there is no
  // player record.
  bool AddFreeBoosters(PreferenceBatch extra = {});
  // A prize of `coins` coins and `boosterAmount` boosters of `booster` (none when 0), stored in
  // one write together with `with` (what records the prize as given: a timer, a flag), so a
  // kill never gives it twice or loses it. False, with nothing written or given, when the write
  // failed or boosters are asked for with no player record.
  // `shownByGiver`: the giver shows the prize arriving itself (the screen does not fly it again).
  bool GrantPrize(int coins, PurchasableBoosterBubbleType booster, int boosterAmount, PreferenceBatch with,
                  std::string_view from, bool shownByGiver = false);
  // Lives through the life countdown of the loaded scenes; false when none was given (no
  // countdown in the scenes, or the lives already at their cap).
  // `isPurchasedViaCoin` is not passed on: a reward is never charged.
  bool AdLives(int amount, bool isPurchasedViaCoin);
  void AddWatchAdLife();
  void AddWatchAdCoin();
  // 200 coins, in one write with `extra` (the rating popup's "RateUsSuccess"), so the rating is
  // never kept without its coins nor paid twice.
  void AdRateUsCoin(PreferenceBatch extra = {});
  // The daily ad reward slot `adRewardPopupIndex` (see DailyAdReward::SlotToCollect for which
  // slot pays), its prize and its mark in one write; then onAdSequenceReward.
  void WatchAdSequence();
  // Day `number` (1 = the first entry) of the daily reward table; nothing outside the table.
  void AdDailyRewards(int number);

  // Remembers the object named "LevelScreen"; the level map calls it when it is built.
  void SetLevelScreenReference();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  const GameConfiguration& Config() const { return ConfigOrShared(gameConfig); }
  // Adds (never subtracts) coins, in one write with `with`.
  void GrantCoins(int amount, std::string_view from, PreferenceBatch with = {});
  // The stock of `type` set to `count`, kept within 0..kMaxBoosterStock.
  void SetStock(PurchasableBoosterBubbleType type, long long count);
  void Alert(GameObject* screen, const std::string& text);
};

}  // namespace bg
