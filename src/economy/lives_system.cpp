#include "economy/lives_system.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/storage/preferences.h"

namespace bg {

LivesSystem& LivesSystem::Instance() {
  static LivesSystem instance;
  return instance;
}

int LivesSystem::Lives() { return Preferences::GetInt(PreferenceKeys::NumLives, 0); }

void LivesSystem::AddLife(const GameConfiguration& config) const {
  Preferences::SetInt(PreferenceKeys::NumLives, std::min(Lives() + 1, config.MaxLives));
}

void LivesSystem::RemoveLife(const GameConfiguration& /*config*/) const {
  Preferences::SetInt(PreferenceKeys::NumLives, std::max(Lives() - 1, 0));
}

void LivesSystem::Refill(int livesCount, bool isPurchaseViaCoin) const {
  if (isPurchaseViaCoin) {
    Preferences::SetInt(PreferenceKeys::NumLives, 5);
    return;
  }
  const int64_t lives = static_cast<int64_t>(Lives()) + livesCount;
  Preferences::SetInt(PreferenceKeys::NumLives, static_cast<int>(std::clamp<int64_t>(lives, 0, INT_MAX)));
}

}  // namespace bg
