#pragma once
// The game's own range of every figure the player record carries. A figure read from outside
// the device (the cloud copy) that falls outside is a damaged record, refused whole.

#include <climits>

#include "level/file_utils.h"

namespace bg {

// Coins never go below zero and never wrap past the largest int.
inline constexpr int kMaxCoins = INT_MAX;
// Per booster kind.
inline constexpr int kMaxBoosterStock = 999;
// The next level stops one past the most levels the game can ship.
inline constexpr int kMaxRecordNextLevel = FileUtils::kMaxLevels + 1;

}  // namespace bg
