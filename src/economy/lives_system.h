#pragma once
// The life count ("num_lives"). Stateless: every operation reads and writes the preferences store.

#include "level/preference_keys.h"
#include "level/game_configuration.h"

namespace bg {


class LivesSystem {
 public:
  static LivesSystem& Instance();

  static int Lives();
  // One more, up to MaxLives.
  void AddLife(const GameConfiguration& config) const;
  // One fewer, never below 0.
  void RemoveLife(const GameConfiguration& config) const;
  // Bought with coins: a full set of 5 lives (whatever MaxLives is). Otherwise adds livesCount
  // with no upper clamp (the one-life ad reward goes past the maximum).
  void Refill(int livesCount, bool isPurchaseViaCoin) const;
};

}  // namespace bg
