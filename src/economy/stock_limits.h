#pragma once
// The range of every stock the player holds. A stored value outside it (a damaged store, a
// number that wrapped in a cloud copy) is read as the nearest value inside, and the log says so
// once per stock and value in a session (not at every frame that reads it); the stored value
// itself is left for the next real change to mend.

#include <string_view>

#include "account/record_limits.h"

namespace bg {

// kMaxCoins and kMaxBoosterStock are the player record's own (account/record_limits.h).
// Lives never pass the refill maximum (MaxLives); a stored count is read within this.
inline constexpr int kLivesCap = 99;

// `value` clamped to lo..hi; when it was outside, logs "<what> read as <value>, outside lo..hi;
// kept as <clamped>" the first time for this `what` and value.
int ClampStoredStock(std::string_view what, long long value, int lo, int hi);

}  // namespace bg
