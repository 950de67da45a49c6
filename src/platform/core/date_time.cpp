#include "platform/core/date_time.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace bg {
namespace {

// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t kEpochDays = DateTime::UnixEpochTicks / TimeSpan::TicksPerDay;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int year;
  int month;
  int day;
};

constexpr Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return Civil{static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

static_assert(DaysFromCivil(1, 1, 1) == -kEpochDays);
static_assert(DaysFromCivil(2000, 3, 1) == 11017);

Civil CivilOf(int64_t ticks) { return CivilFromDays(ticks / TimeSpan::TicksPerDay - kEpochDays); }

constexpr bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr int DaysInMonth(int y, int m) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Bits of the stored form.
constexpr uint64_t kLocalMask = uint64_t{1} << 63;
constexpr uint64_t kUtcMask = uint64_t{1} << 62;
constexpr uint64_t kTicksMask = kUtcMask - 1;
constexpr int64_t kTicksCeiling = int64_t{1} << 62;

// Real offsets stay within -12 h .. +14 h; an absurd one is held within a day so that every
// value written can be read back and no sum overflows.
int64_t OffsetTicks(TimeSpan utcOffset) {
  constexpr int64_t kLimit = TimeSpan::TicksPerDay - TimeSpan::TicksPerSecond;
  const int64_t t = utcOffset.Ticks();
  return t < -kLimit ? -kLimit : (t > kLimit ? kLimit : t);
}

}  // namespace

TimeSpan TimeSpan::FromSeconds(double seconds) {
  if (std::isnan(seconds)) return TimeSpan();
  const double ticks = std::round(seconds * static_cast<double>(TicksPerSecond));
  // 2^63 is exactly representable; anything at or beyond it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  if (ticks >= kLimit) return TimeSpan(std::numeric_limits<int64_t>::max());
  if (ticks <= -kLimit) return TimeSpan(std::numeric_limits<int64_t>::min());
  return TimeSpan(static_cast<int64_t>(ticks));
}

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute,
                                            int second, DateTimeKind kind) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
  if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  const int64_t days = DaysFromCivil(year, month, day) + kEpochDays;
  const int64_t ticks = days * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
                        minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond;
  return DateTime(ticks, kind);
}

DateTime DateTime::FromUnixSeconds(int64_t seconds, DateTimeKind kind) {
  constexpr int64_t kMaxSeconds = (MaxTicks - UnixEpochTicks) / TimeSpan::TicksPerSecond;
  constexpr int64_t kMinSeconds = -UnixEpochTicks / TimeSpan::TicksPerSecond;
  if (seconds > kMaxSeconds) return DateTime(MaxTicks, kind);
  if (seconds < kMinSeconds) return DateTime(MinTicks, kind);
  return DateTime(UnixEpochTicks + seconds * TimeSpan::TicksPerSecond, kind);
}

int DateTime::Year() const { return CivilOf(ticks_).year; }
int DateTime::Month() const { return CivilOf(ticks_).month; }
int DateTime::Day() const { return CivilOf(ticks_).day; }

int DateTime::DayOfYear() const {
  const int64_t days = ticks_ / TimeSpan::TicksPerDay - kEpochDays;
  return static_cast<int>(days - DaysFromCivil(CivilFromDays(days).year, 1, 1)) + 1;
}

DateTime DateTime::AddTicks(int64_t ticks) const {
  int64_t result = 0;
  if (__builtin_add_overflow(ticks_, ticks, &result)) {
    result = ticks > 0 ? MaxTicks : MinTicks;
  }
  return DateTime(result, kind_);  // the constructor clamps to the calendar's range
}

std::string DateTime::ToString() const {
  const Civil c = CivilOf(ticks_);
  char buffer[96];  // room for any int, so the compiler can prove nothing is cut
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day,
                Hour(), Minute(), Second());
  return buffer;
}

std::string ToStoredForm(DateTime time, TimeSpan utcOffset) {
  int64_t utc = time.Ticks();
  if (time.Kind() != DateTimeKind::Utc) utc -= OffsetTicks(utcOffset);
  // Instants just before 0001-01-01 UTC wrap to the top of the 62-bit range.
  if (utc < 0) utc += kTicksCeiling;
  const uint64_t bits = static_cast<uint64_t>(utc) | kLocalMask;
  return std::to_string(std::bit_cast<int64_t>(bits));
}

std::optional<DateTime> FromStoredForm(std::string_view text, TimeSpan utcOffset) {
  // "-9223372036854775808" is the longest form; anything longer is not one.
  if (text.size() > 20) return std::nullopt;
  int64_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (text.empty() || error != std::errc() || end != last) return std::nullopt;

  const uint64_t bits = std::bit_cast<uint64_t>(value);
  int64_t ticks = static_cast<int64_t>(bits & kTicksMask);
  if (bits & kLocalMask) {
    // UTC ticks; bit 62 (a repeated daylight-saving hour) does not change the instant.
    if (ticks > kTicksCeiling - TimeSpan::TicksPerDay) ticks -= kTicksCeiling;
    ticks += OffsetTicks(utcOffset);
    // Times just before 0001-01-01 wrap to the first day, as other readers of this form do.
    if (ticks < 0) ticks += TimeSpan::TicksPerDay;
  } else {
    if (ticks > DateTime::MaxTicks) return std::nullopt;
    if (bits & kUtcMask) ticks += OffsetTicks(utcOffset);
  }
  if (ticks < DateTime::MinTicks || ticks > DateTime::MaxTicks) return std::nullopt;
  return DateTime(ticks, DateTimeKind::Local);
}

}  // namespace bg
