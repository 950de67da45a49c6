#pragma once
// What one side of the cloud save holds, this device or the account on the server, and how two
// of them compare and merge. The account keeps the player record under "PlayerData" and the
// stars of each level under "LevelStars" (a compact list, level 1 first: [3,2,0,1]).
//
// Nothing here lowers a player's figures on its own: the comparison says which side holds
// something the other lacks, so that a link asks the player when each side does, and the merge
// of an upload raises progress only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/player_data.h"

namespace bg {

struct CloudProgress {
  PlayerData record;       // its coin is the balance the player has
  std::vector<int> stars;  // stars of level n at n - 1
  // False for an account whose record was saved before the stars were kept with it.
  bool starsKnown = true;

  int Stars(int level) const;
  int TotalStars() const;
  int TotalBoosters() const;
};

// The user-data key of the stars, and the most levels its list may hold.
inline constexpr std::string_view kLevelStarsKey = "LevelStars";
inline constexpr size_t kMaxStarLevels = 5000;

std::string StarsToJson(const std::vector<int>& stars);
// The list, or nullopt with `why` when it is not a list of at most kMaxStarLevels whole
// numbers 0..3.
std::optional<std::vector<int>> StarsFromJson(std::string_view text, std::string* why);

// Which side holds something the other lacks: a further next level, more coins, more of a
// booster, more stars on a level (stars only when the server's are known).
struct ProgressDifference {
  bool deviceHasMore = false, serverHasMore = false;
};
ProgressDifference CompareProgress(const CloudProgress& device, const CloudProgress& server);

// An upload's merge with an account another device changed since this one's last sync, where
// `base` is the record both held then. Progress goes upward: the further next level, each
// level's higher stars. Coins and each booster count are the server's plus what this device
// gained or spent since the base (never below 0 nor above the game's limit), so that neither
// device's purchases nor spending are lost or counted twice.
CloudProgress MergeUpward(const CloudProgress& device, const CloudProgress& server, const PlayerData& base);

}  // namespace bg
