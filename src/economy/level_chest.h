#pragma once
// The rules of the map's level chest: it opens every few levels of progress (the interval in
// GameData::chestRewardOpenData), one chest for each reached threshold, at most one per next
// level. Its prize is 20 to 39 coins and one booster of three kinds. The panel that shows it
// lives in ui.

#include <string>

#include "level/bubble_types.h"

namespace bg {

class Random;
class RewardSystem;

struct ChestPrize {
  int chestCoinAmount = 0;  // 20..39
  int boosterNumber = 0;    // 0 SuperAim, 1 RainbowBubble, 2 CircleBomb
};

namespace LevelChest {
inline constexpr int kMinCoins = 20;
inline constexpr int kMaxCoinsExclusive = 40;

// The ordinal of the next chest ("RewardCounter", 1 when missing).
int RewardCounter();
// The interval as it is configured now; one that is 0 or negative makes every level a chest
// level (still one per level), and is logged once.
int Interval();
// The level at which the next chest opens.
long long OpensAtLevel();
// True when `level` has reached the next chest's level and no chest was collected at it.
bool IsChestAvailable(int level);
bool IsCollectedChest(int level);
// "open at \n Level N".
std::string LockedNote();

ChestPrize SetGiftBoxReward(Random& random);
PurchasableBoosterBubbleType BoosterOf(int boosterNumber);

// The chest of `level` marked collected, the counter moved on and `prize` given, all in one
// write: a kill never gives it twice nor loses it. False (nothing written or given) when the
// chest is not available at `level` or the write failed.
bool Collect(RewardSystem& rewards, int level, const ChestPrize& prize);
}  // namespace LevelChest

}  // namespace bg
