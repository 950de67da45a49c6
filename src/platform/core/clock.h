#pragma once
// The wall clock behind lives, spin and daily-reward timers. Game code asks Clock::Current()
// and never the system clock, so tests and the headless backend can set the date, the time zone
// and the passing of time.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/date_time.h"

namespace bg {

class World;

// Seconds of a steady clock from an arbitrary start, for how long work takes within a frame (a
// piece of work spread over frames stops when its share of the frame is used). Never a date.
double MonotonicSeconds();

class Clock {
 public:
  virtual ~Clock() = default;

  virtual DateTime UtcNow() const = 0;
  // Local time minus UTC right now (for example +02:00 in Central European summer time).
  virtual TimeSpan UtcOffset() const = 0;
  // Local time; the system clock overrides this to read the instant and the offset together.
  virtual DateTime Now() const;

  // The process-wide clock; a SystemClock unless a test or the headless backend set another.
  // SetCurrent does not take ownership; nullptr restores the system clock.
  static Clock& Current();
  static void SetCurrent(Clock* clock);
};

class SystemClock final : public Clock {
 public:
  DateTime UtcNow() const override;
  TimeSpan UtcOffset() const override;
  DateTime Now() const override;
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  // Starts at 2024-01-01 00:00:00 UTC with a zero offset.
  ManualClock();
  explicit ManualClock(DateTime utcNow, TimeSpan utcOffset = TimeSpan());

  DateTime UtcNow() const override { return utcNow_; }
  TimeSpan UtcOffset() const override { return utcOffset_; }

  // A Local value is turned into UTC with the current offset.
  void SetUtcNow(DateTime now);
  void SetUtcOffset(TimeSpan offset) { utcOffset_ = offset; }
  void AdvanceSeconds(double seconds) { utcNow_ = utcNow_.AddSeconds(seconds); }
  void Advance(TimeSpan span) { utcNow_ = utcNow_ + span; }

 private:
  DateTime utcNow_;
  TimeSpan utcOffset_;
};

// A clock on screen that counts whole seconds of the wall clock: the loop of a still screen
// wakes when the next one begins, so the count changes on time.
void WakeForNextWallSecond(World& world);

// The stored date-time form (see date_time.h) with the current clock's offset.
std::string ToStoredForm(DateTime local);
std::optional<DateTime> FromStoredForm(std::string_view text);

}  // namespace bg
