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

// The themes of the chapters: the background pictures of the game scene and the ground of the
// map's path. A level names one of them, or none for the first.
inline constexpr std::array<std::string_view, 6> kLevelBackgrounds = {"meadow", "forest", "pond",
                                                                      "autumn", "snow",   "candy"};
bool IsLevelBackground(std::string_view name);

// The level each bought booster is introduced in; from then on every level offers it.
int BoosterIntroductionLevel(PurchasableBoosterBubbleType type);

// One line per fault, each starting with `file` and naming the field.
std::vector<std::string> CheckLevelContent(const LevelInfo& level, std::string_view file, std::string_view text);

}  // namespace bg
