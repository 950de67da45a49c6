/*
 * Pulls stock numbers into their range and remembers, under a lock, which bad readings were
 * already logged.
 */
#include "economy/stock_limits.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "platform/core/log.h"

namespace bg {

int ClampStoredStock(std::string_view what, long long value, int lo, int hi) {
  // Clamped while still long long, so 5000000000 becomes `hi` before the narrowing cast below.
  const long long clamped = std::clamp<long long>(value, lo, hi);
  if (clamped != value) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> logged;
    std::lock_guard lock(mutex);
    if (logged.insert(std::string(what) + "=" + std::to_string(value)).second) {
      Log::Warning(std::string(what) + " read as " + std::to_string(value) + ", outside " + std::to_string(lo) +
                   ".." + std::to_string(hi) + "; kept as " + std::to_string(clamped));
    }
  }
  return static_cast<int>(clamped);
}

}  // namespace bg
