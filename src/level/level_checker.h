#pragma once
// What the game expects of an authored level beyond what the loader refuses: exact row widths,
// a sound colour list, a background the game paints, reachable goals, rising stars, every bubble hanging from the top row, and
// the booster plan (each bought booster offered from the level that introduces it). Used by
// tools/level_check.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "level/level_info.h"

namespace bg {

// The background pictures the game paints; a level names one of them, or none for the first.
inline constexpr std::array<std::string_view, 6> kLevelBackgrounds = {"meadow", "forest", "pond",
                                                                      "beach",  "canyon", "night"};
bool IsLevelBackground(std::string_view name);

// The level each bought booster is introduced in; from then on every level offers it.
int BoosterIntroductionLevel(PurchasableBoosterBubbleType type);

// One line per fault, each starting with `file` and naming the field.
std::vector<std::string> CheckLevelContent(const LevelInfo& level, std::string_view file, std::string_view text);

}  // namespace bg
