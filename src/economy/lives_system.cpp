/*
 * Works out new life counts from the current one and the limits; nothing is written here, so
 * callers store the result themselves.
 */
#include "economy/lives_system.h"

#include <algorithm>
#include <cstdint>

#include "economy/stock_limits.h"
#include "platform/storage/preferences.h"

namespace bg {

LivesSystem& LivesSystem::Instance() {
  static LivesSystem instance;
  return instance;
}

int LivesSystem::Lives() {
  return ClampStoredStock("life count \"num_lives\"", Preferences::GetInt(PreferenceKeys::NumLives, 0), 0, kLivesCap);
}

int LivesSystem::AfterAddLife(int lives, const GameConfiguration& config) {
  // With MaxLives 5, 4 gives 5 and 7 stays 7, since the outer max undoes the cut.
  return std::max(lives, std::min(lives + 1, config.MaxLives));
}

int LivesSystem::AfterRemoveLife(int lives) { return std::max(lives - 1, 0); }

int LivesSystem::AfterRefill(int lives, int livesCount, bool isPurchaseViaCoin, const GameConfiguration& config) {
  const int full = std::clamp(config.MaxLives, 0, kLivesCap);
  if (isPurchaseViaCoin) return std::max(lives, std::min(5, full));
  const int64_t added = std::clamp<int64_t>(static_cast<int64_t>(lives) + livesCount, 0, full);
  // A negative livesCount can shrink the sum but not the result.
  return static_cast<int>(std::max<int64_t>(lives, added));
}

}  // namespace bg
