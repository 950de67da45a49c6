/*
 * Hands out coins, boosters and lives for ads, ratings, daily rewards and prizes, and tells
 * listeners what was really added. Coins go through CoinsSystem's Credit, which can carry a
 * PreferenceBatch so that a reward and the mark that it was paid share one write. Amounts
 * announced by Granted are differences between the balance or stock before and after, so a capped
 * reward is announced at its true size. The member boosterBubbleType is shared state: the
 * overloads without a type act on whatever was set there last.
 */
#include "economy/reward_system.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "account/data_manager.h"
#include "economy/booster_stock.h"
#include "economy/check_for_free_lives.h"
#include "economy/daily_ad_reward.h"
#include "economy/events.h"
#include "economy/lives_system.h"
#include "economy/stock_limits.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace bg {

namespace {

using B = PurchasableBoosterBubbleType;
// The order matters beyond the granting: AddFreeBoosters leaves boosterBubbleType on the last
// entry, CircleBomb.
constexpr std::array<B, 5> kFreeBoosterOrder = {B::SuperAim, B::RainbowBubble, B::HorizontalBomb, B::ColorBomb,
                                                B::CircleBomb};
constexpr int kFreeBoosterCount = 3;

// A negative amount is a caller's mistake; a reward never takes anything away.
int NonNegative(int amount, std::string_view what) {
  if (amount >= 0) return amount;
  Log::Error("a reward of " + std::to_string(amount) + " " + std::string(what) + " was asked for; nothing is given");
  return 0;
}

}  // namespace

RewardSystem* RewardSystem::Instance = nullptr;

std::string EarnedCoinsAlert(int coins) { return "You Earned " + std::to_string(coins) + " Coins."; }
std::string RateUsAlert(int coins) { return "Congratulations! \n You Earned " + std::to_string(coins) + " Coins."; }

void RewardSystem::Awake() {
  // A duplicate returns before the reward table is loaded, so its table stays empty.
  if (Instance) return;  // a later duplicate stays inert
  Instance = this;
  dailyRewardData = LoadRewardData();
  // A coins system that was set beforehand is kept; the shared one only fills the gap.
  if (!coinsSystem) coinsSystem = &CoinsSystem::Instance();
  // A new player starts with the initial coins.
  coinsSystem->InitialiseBalance();
}

void RewardSystem::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

// `with` holds preference changes that must be stored together with the coins, such as the mark
// that a reward was collected.
void RewardSystem::GrantCoins(int amount, std::string_view from, PreferenceBatch with) {
  amount = NonNegative(amount, "coins");
  // Zero coins with a filled batch still go on to Credit, since the batch has to be written even
  // when no coins are due.
  if (amount == 0 && with.Empty()) return;
  // The balance stops at kMaxCoins; it never wraps.
  const int before = CoinsSystem::Balance();
  if (!coinsSystem->Credit(amount, std::move(with))) {
    Log::Error("reward: " + std::to_string(amount) + " coins (" + std::string(from) + ") not stored");
    return;
  }
  Log::Info("reward: " + std::to_string(amount) + " coins (" + std::string(from) + ")");
  // With room for only 30 more coins, a reward of 50 announces 30; at the cap nothing is
  // announced. The booster type in a coin grant is just a filler.
  if (const int added = CoinsSystem::Balance() - before; added > 0) {
    Granted.Emit(RewardGrant{RewardGrant::Kind::Coins, PurchasableBoosterBubbleType::SuperAim, added});
  }
}

// Takes long long so that callers can pass an unchecked sum; it is clamped before it becomes an
// int.
void RewardSystem::SetStock(PurchasableBoosterBubbleType type, long long count) {
  SetBoosterStock(type, static_cast<int>(std::clamp<long long>(count, 0, kMaxBoosterStock)));
}

// Without a screen the alert is dropped silently; the reward itself does not depend on it.
void RewardSystem::Alert(GameObject* screen, const std::string& text) {
  if (screen) AlertRequested.Emit(*screen, text);
}

void RewardSystem::AdCoinReward(int coinAmount) { GrantCoins(coinAmount, "ad reward"); }

void RewardSystem::AdBooster(PurchasableBoosterBubbleType type, int amount) {
  amount = NonNegative(amount, "boosters");
  const int before = GetBoosterStock(type);
  SetStock(type, static_cast<long long>(before) + amount);
  // The stock is read again because SetStock may have cut the sum at kMaxBoosterStock.
  if (const int added = GetBoosterStock(type) - before; added > 0) {
    Granted.Emit(RewardGrant{RewardGrant::Kind::Booster, type, added});
  }
}

void RewardSystem::AdBooster(int boosterAmount) { AdBooster(boosterBubbleType, boosterAmount); }

void RewardSystem::AdWatchBooster() { AdBooster(boosterBubbleType, 1); }

// Sets the stock to `number` instead of adding to it, and sends no Granted signal, unlike
// AdBooster.
void RewardSystem::AdBoosters(int number) { SetStock(boosterBubbleType, NonNegative(number, "boosters")); }

// Gives coins and boosters in a single write together with `with`, and returns false when that
// write fails. Callers should show or announce the prize only on true. `shownByGiver` is passed on
// unchanged to the Granted listeners.
bool RewardSystem::GrantPrize(int coins, PurchasableBoosterBubbleType booster, int boosterAmount,
                              PreferenceBatch with, std::string_view from, bool shownByGiver) {
  coins = NonNegative(coins, "coins");
  boosterAmount = NonNegative(boosterAmount, "boosters");
  const int coinsBefore = CoinsSystem::Balance();
  const int boostersBefore = GetBoosterStock(booster);
  std::function<void(PlayerData&)> addBoosters;
  if (boosterAmount > 0) {
    // Captures local variables by reference, so it may only run during the Credit call below and
    // must not be kept. With no boosters due the function stays empty.
    addBoosters = [&](PlayerData& record) {
      const auto index = static_cast<size_t>(ToIndex(booster));
      if (record.boosterList.size() <= index) record.boosterList.resize(index + 1, 0);
      // Starts from the stock read above and not from the record's own number, so the difference
      // announced later is measured from the same base.
      record.boosterList[index] = static_cast<int>(
          std::clamp<long long>(static_cast<long long>(boostersBefore) + boosterAmount, 0, kMaxBoosterStock));
    };
  }
  if (!coinsSystem->Credit(coins, std::move(with), addBoosters)) {
    Log::Error("the " + std::string(from) + " prize could not be stored: nothing is given");
    return false;
  }
  Log::Info("reward: " + std::to_string(coins) + " coins and " + std::to_string(boosterAmount) + " " +
            std::string(ToString(booster)) + " (" + std::string(from) + ")");
  if (const int added = CoinsSystem::Balance() - coinsBefore; added > 0) {
    Granted.Emit(RewardGrant{RewardGrant::Kind::Coins, PurchasableBoosterBubbleType::SuperAim, added, shownByGiver});
  }
  if (const int added = GetBoosterStock(booster) - boostersBefore; added > 0) {
    Granted.Emit(RewardGrant{RewardGrant::Kind::Booster, booster, added, shownByGiver});
  }
  return true;
}

// Sets each listed booster to three, whatever the stock was, so repeating it after a failed write
// gives the same result.
bool RewardSystem::AddFreeBoosters(PreferenceBatch extra) {
  DataManager* data = DataManager::Instance;
  if (!data) {
    Log::Error("the free boosters with no player record: nothing is given");
    return false;
  }
  // Works on a copy: the new stocks reach the player record only through CommitRecord, together
  // with `extra`.
  PlayerData record = data->playerData();
  for (B type : kFreeBoosterOrder) {
    const auto index = static_cast<size_t>(ToIndex(type));
    if (record.boosterList.size() <= index) record.boosterList.resize(index + 1, 0);
    record.boosterList[index] = kFreeBoosterCount;
    boosterBubbleType = type;
  }
  if (!data->CommitRecord(std::move(extra), std::move(record))) {
    Log::Error("the free boosters could not be stored; they are given at the next start");
    return false;
  }
  return true;
}

// Returns true only if the number of lives really rose, which AddWatchAdLife relies on before it
// shows its alert.
bool RewardSystem::AdLives(int amount, bool /*isPurchasedViaCoin*/) {
  amount = NonNegative(amount, "lives");
  CheckForFreeLives* lives = CheckForFreeLives::Find(world());
  if (!lives) {
    Log::Warning("a life reward with no life countdown in the scene: nothing is given");
    return false;
  }
  // Lives stop at MaxLives: a refill there gives nothing, and says so.
  const int before = LivesSystem::Lives();
  // The checks run left to right, so a zero amount never reaches RefillLives, and the count is
  // compared only after the refill.
  return amount > 0 && lives->RefillLives(amount, false) && LivesSystem::Lives() > before;
}

void RewardSystem::AddWatchAdLife() {
  // The alert only tells of a life that was given.
  if (AdLives(1, false)) Alert(levelScreen.get(), std::string(kOneLifeAlert));
}

void RewardSystem::AddWatchAdCoin() {
  // A negative configured amount counts as zero, for the grant and for the alert's text alike.
  const int coins = std::max(0, Config().RewardedAdCoins);
  GrantCoins(coins, "rewarded ad");
  Alert(levelScreen.get(), EarnedCoinsAlert(coins));
}

void RewardSystem::AdRateUsCoin(PreferenceBatch extra) {
  GrantCoins(kRateUsCoins, "rating", std::move(extra));
  // Looks the screen up by name at this moment, so it does not depend on SetLevelScreenReference
  // having been called.
  Alert(world().Find(kLevelScreenObject), RateUsAlert(kRateUsCoins));
}

void RewardSystem::WatchAdSequence() {
  // The slot's prize and its mark go in one write: a kill never leaves a slot paid and still
  // open, and a slot that is not the open one pays nothing.
  const std::optional<int> slot = DailyAdReward::SlotToCollect(adRewardPopupIndex, kDailyAdSlots);
  if (!slot) return;
  // The mark is only prepared here; it is stored by GrantPrize along with the prize.
  PreferenceBatch mark = DailyAdReward::CollectedMark(*slot, kDailyAdSlots);
  bool given = false;
  std::string alert;
  switch (*slot) {
    case 0:
    case 1:
      // Slots 0 and 1 pay coins from kSlotCoins. The booster named here has an amount of 0, so
      // none is added.
      given = GrantPrize(kSlotCoins[*slot], B::SuperAim, 0, std::move(mark), "daily ad reward");
      alert = EarnedCoinsAlert(kSlotCoins[*slot]);
      break;
    case 2:
      given = GrantPrize(0, B::ColorBomb, 1, std::move(mark), "daily ad reward");
      alert = std::string(kColorBombAlert);
      break;
    // Every slot after 2 gives one circle bomb.
    default:
      given = GrantPrize(0, B::CircleBomb, 1, std::move(mark), "daily ad reward");
      alert = std::string(kCircleBombAlert);
      break;
  }
  // After a failed write the mark is not stored either, so the alert, the analytics event and the
  // sequence event are all left out.
  if (!given) return;
  Alert(levelScreen.get(), alert);
  AnalyticsEvent.Emit(RewardEventNames::WatchAdRewardCollected, RewardEventNames::WatchAdRewardNumber, *slot);
  Events::RaisOnSequenceRewardAd();
}

void RewardSystem::AdDailyRewards(int number) {
  const auto& days = dailyRewardData.rewardData;
  // Days count from 1, so 0 and negative numbers are refused, as is any day past the table's end;
  // an empty table refuses all of them.
  if (number < 1 || static_cast<size_t>(number) > days.size()) {
    Log::Error("daily reward of day " + std::to_string(number) + " asked for; the table has " +
               std::to_string(days.size()) + " days: nothing is given");
    return;
  }
  // The analytics count from 0: day 1 is sent as 0.
  AnalyticsEvent.Emit(RewardEventNames::CollectDailyRewards, RewardEventNames::DailyRewardNumber, number - 1);
  const Reward& reward = days[static_cast<size_t>(number - 1)];
  // An entry with both flags set gives only its coins; one with neither gives nothing.
  if (reward.isCoinReward) {
    GrantCoins(reward.coinAmount, "daily reward");
  } else if (reward.isBoosterReward) {
    // Must be set before the call below, which takes its type from this member. It keeps this
    // value afterwards.
    boosterBubbleType = reward.booster;
    AdBooster(reward.boosterAmount);
  }
}

void RewardSystem::SetLevelScreenReference() {
  GameObject* screen = world().Find(kLevelScreenObject);
  if (!screen) Log::Warning("no \"LevelScreen\" object to show reward alerts on");
  // A missing screen clears the reference instead of keeping an earlier one, and Alert then shows
  // nothing.
  levelScreen = screen ? ObjRef(*screen) : ObjRef();
}

}  // namespace bg
