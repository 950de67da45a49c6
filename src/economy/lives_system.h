#pragma once
// The life count ("num_lives") and the rules that change it. Stateless: the count lives in the
// preferences store. The rules give the new count; the life countdown writes it together with
// the next life's due time, so a life and its timer are never stored apart.

#include "level/game_configuration.h"
#include "level/preference_keys.h"

namespace bg {

class LivesSystem {
 public:
  static LivesSystem& Instance();

  // The count as stored (0 when missing), within 0..kLivesCap.
  static int Lives();

  // One more, up to MaxLives; a count already above it (stored by an older version) is kept.
  static int AfterAddLife(int lives, const GameConfiguration& config);
  // One fewer, never below 0.
  static int AfterRemoveLife(int lives);
  // Bought with coins: a set of 5 lives (whatever a larger MaxLives is). Otherwise adds
  // livesCount. Lives never pass MaxLives (a count already above it is kept, never lowered).
  static int AfterRefill(int lives, int livesCount, bool isPurchaseViaCoin, const GameConfiguration& config);
};

}  // namespace bg
