/*
 * Gives the game its wall time through one replaceable clock pointer, and falls back to the
 * operating system's clock while that pointer is null. System time is read as UTC ticks of 100
 * nanoseconds, and the local offset is worked out for a given instant. The stored-form helpers and
 * the wake-up for on-screen seconds ask the current clock, so a manual clock steers them too; the
 * steady clock at the end is independent of it.
 */
#include "platform/core/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

#include "platform/core/world.h"

namespace bg {
namespace {

std::atomic<Clock*>& CurrentClock() {
  static std::atomic<Clock*> clock{nullptr};
  return clock;
}

SystemClock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}

int64_t UtcTicksNow() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks =
      std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>(
          sinceEpoch);
  return DateTime::UnixEpochTicks + ticks.count();
}

// Daylight saving is judged at the given instant; if the lookup fails the offset is zero.
TimeSpan OffsetAt(int64_t utcTicks) {
  const std::time_t seconds =
      static_cast<std::time_t>((utcTicks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return TimeSpan();
  return TimeSpan(static_cast<int64_t>(local.tm_gmtoff) * TimeSpan::TicksPerSecond);
}

}  // namespace

DateTime Clock::Now() const {
  return DateTime((UtcNow() + UtcOffset()).Ticks(), DateTimeKind::Local);
}

Clock& Clock::Current() {
  Clock* clock = CurrentClock().load(std::memory_order_acquire);
  return clock ? *clock : TheSystemClock();
}

void Clock::SetCurrent(Clock* clock) { CurrentClock().store(clock, std::memory_order_release); }

DateTime SystemClock::UtcNow() const { return DateTime(UtcTicksNow(), DateTimeKind::Utc); }

TimeSpan SystemClock::UtcOffset() const { return OffsetAt(UtcTicksNow()); }

DateTime SystemClock::Now() const {
  // One reading serves both parts, so a daylight-saving change cannot fall between instant and
  // offset.
  const int64_t utc = UtcTicksNow();
  return DateTime(utc + OffsetAt(utc).Ticks(), DateTimeKind::Local);
}

ManualClock::ManualClock()
    : ManualClock(*DateTime::FromParts(2024, 1, 1, 0, 0, 0, DateTimeKind::Utc)) {}

ManualClock::ManualClock(DateTime utcNow, TimeSpan utcOffset) : utcOffset_(utcOffset) {
  SetUtcNow(utcNow);
}

void ManualClock::SetUtcNow(DateTime now) {
  // With an offset of +02:00, 14:00 Local is kept as 12:00 UTC.
  const int64_t ticks =
      now.Kind() == DateTimeKind::Local ? now.Ticks() - utcOffset_.Ticks() : now.Ticks();
  utcNow_ = DateTime(ticks, DateTimeKind::Utc);
}

std::string ToStoredForm(DateTime local) {
  return ToStoredForm(local, Clock::Current().UtcOffset());
}

std::optional<DateTime> FromStoredForm(std::string_view text) {
  return FromStoredForm(text, Clock::Current().UtcOffset());
}

void WakeForNextWallSecond(World& world) {
  // A quarter into a second leaves 0.75 to wait; exactly on a boundary it is a full 1, so the wake
  // time lies ahead.
  const int64_t intoSecond = Clock::Current().UtcNow().Ticks() % TimeSpan::TicksPerSecond;
  const double rest = static_cast<double>(TimeSpan::TicksPerSecond - intoSecond) / static_cast<double>(TimeSpan::TicksPerSecond);
  world.WakeAt(world.time.unscaledTime + rest);
}

double MonotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace bg
