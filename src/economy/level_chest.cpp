/*
 * Decides when a level chest opens, draws its prize and collects it. The stored counter times the
 * interval gives the opening level, and a key per level records collection. Collect checks both,
 * then passes the marks to RewardSystem::GrantPrize along with the prize.
 */
#include "economy/level_chest.h"

#include <algorithm>

#include "economy/reward_system.h"
#include "level/preference_keys.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/storage/preferences.h"
#include "services/game_data.h"

namespace bg::LevelChest {

namespace {
namespace PK = PreferenceKeys;
using B = PurchasableBoosterBubbleType;
}  // namespace

int RewardCounter() { return Preferences::GetInt(PK::RewardCounter, 1); }

int Interval() {
  const int interval = GameData::Instance().chestRewardOpenData.ChestOpenLevelInterval;
  if (interval <= 0) {
    // Starts at 1 because a valid interval never reaches this branch, so the first bad value is
    // always logged.
    static int told = 1;  // a value told once, again only when it changes
    if (told != interval) {
      told = interval;
      Log::Warning("the chest interval is " + std::to_string(interval) +
                   ": every level opens a chest, one chest per level");
    }
  }
  return interval;
}

long long OpensAtLevel() { return static_cast<long long>(RewardCounter()) * Interval(); }

bool IsCollectedChest(int level) { return Preferences::HasKey(PK::ChestCollectedKey(level)); }

// The key matters when progress is ahead of the counter: with interval 5 at level 12, collecting
// the chest due at 5 moves the threshold to 10, already reached, yet level 12 gives no second
// chest.
bool IsChestAvailable(int level) { return level >= OpensAtLevel() && !IsCollectedChest(level); }

std::string LockedNote() { return "open at \n Level " + std::to_string(OpensAtLevel()); }

ChestPrize SetGiftBoxReward(Random& random) {
  ChestPrize prize;
  prize.chestCoinAmount = random.Range(kMinCoins, kMaxCoinsExclusive);
  prize.boosterNumber = random.Range(0, 3);
  return prize;
}

B BoosterOf(int boosterNumber) {
  switch (boosterNumber) {
    case 1:
      return B::RainbowBubble;
    case 2:
      return B::CircleBomb;
    // Any number other than 1 or 2 lands here, so an out-of-range prize still yields a booster.
    default:
      return B::SuperAim;
  }
}

bool Collect(RewardSystem& rewards, int level, const ChestPrize& prize) {
  if (!IsChestAvailable(level)) {
    Log::Warning("the chest at level " + std::to_string(level) + " is not there to collect; nothing is given");
    return false;
  }
  // The lower bound repairs a damaged counter: a stored -5 becomes 1, not -4. The upper bound
  // keeps the value within int for the cast below.
  const long long next = std::clamp<long long>(static_cast<long long>(RewardCounter()) + 1, 1, 1'000'000'000);
  PreferenceBatch batch;
  batch.SetInt(PK::ChestCollectedKey(level), 1);
  batch.SetInt(PK::RewardCounter, static_cast<int>(next));
  return rewards.GrantPrize(prize.chestCoinAmount, BoosterOf(prize.boosterNumber), 1, std::move(batch), "level chest");
}

}  // namespace bg::LevelChest
