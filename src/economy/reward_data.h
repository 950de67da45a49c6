#pragma once
// The daily reward table: what each day of the daily reward gives, authored in
// content/dailyrewards.json:
//   {"rewardData": [{"rewardSprite": "coins", "isCoinReward": true, "coinAmount": 50},
//                   {"rewardSprite": "colorbomb", "isBoosterReward": true,
//                    "booster": "ColorBomb", "boosterAmount": 1}, ...]}
// Entry n − 1 is day n. A file that cannot be used gives an empty table (nothing is granted from
// it) and a logged line naming the file and the field.

#include <string>
#include <string_view>
#include <vector>

#include "level/bubble_types.h"

namespace bg {

struct Reward {
  std::string rewardSprite;  // the picture's name in the reward art
  bool isCoinReward = false;
  int coinAmount = 0;
  bool isBoosterReward = false;
  PurchasableBoosterBubbleType booster = PurchasableBoosterBubbleType::SuperAim;
  int boosterAmount = 0;
};

struct RewardData {
  std::vector<Reward> rewardData;
};

// Bounds of the table: no file of ours comes near them.
inline constexpr size_t kMaxRewardDays = 31;
inline constexpr int kMaxRewardCoins = 100000;
inline constexpr int kMaxRewardBoosters = 99;

// Reads a table from its text; false with `error` ("<file>: <field>: <what>") when it is unusable.
bool ParseRewardData(std::string_view text, std::string_view fileName, RewardData& out, std::string& error);
// The shipped table ("DailyRewards" in content); empty, with the fault logged, when unusable.
RewardData LoadRewardData();

}  // namespace bg
