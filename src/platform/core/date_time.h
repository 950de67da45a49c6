#pragma once
// Calendar date-times and durations for the wall-clock timers (next life, next spin, daily
// rewards). A DateTime counts 100-ns ticks since 0001-01-01 00:00:00 in the proleptic Gregorian
// calendar and carries whether it is local time or UTC. Nothing here reads a clock: the current
// time comes from Clock (platform/core/clock.h).
//
// Arithmetic never throws: results beyond 0001-01-01 .. 9999-12-31 23:59:59.9999999 are clamped
// to that range. Comparisons look at the ticks only, like the stored timers expect; compare
// values of the same kind (the game keeps local times throughout).

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bg {

class TimeSpan {
 public:
  static constexpr int64_t TicksPerMillisecond = 10'000;
  static constexpr int64_t TicksPerSecond = 10'000'000;
  static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
  static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
  static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

  constexpr TimeSpan() = default;
  constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}

  static constexpr TimeSpan FromTicks(int64_t ticks) { return TimeSpan(ticks); }
  // Rounded to the nearest tick; NaN gives zero, huge values saturate.
  static TimeSpan FromSeconds(double seconds);
  static TimeSpan FromMinutes(double minutes) { return FromSeconds(minutes * 60.0); }
  static TimeSpan FromHours(double hours) { return FromSeconds(hours * 3600.0); }
  static TimeSpan FromDays(double days) { return FromSeconds(days * 86400.0); }

  constexpr int64_t Ticks() const { return ticks_; }
  double TotalMilliseconds() const { return static_cast<double>(ticks_) / TicksPerMillisecond; }
  double TotalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }
  double TotalMinutes() const { return static_cast<double>(ticks_) / TicksPerMinute; }
  double TotalHours() const { return static_cast<double>(ticks_) / TicksPerHour; }
  double TotalDays() const { return static_cast<double>(ticks_) / TicksPerDay; }

  // Components of the span (all carry the span's sign), as a countdown shows them.
  constexpr int Days() const { return static_cast<int>(ticks_ / TicksPerDay); }
  constexpr int Hours() const { return static_cast<int>(ticks_ / TicksPerHour % 24); }
  constexpr int Minutes() const { return static_cast<int>(ticks_ / TicksPerMinute % 60); }
  constexpr int Seconds() const { return static_cast<int>(ticks_ / TicksPerSecond % 60); }

  constexpr TimeSpan operator-() const { return TimeSpan(-ticks_); }
  constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(ticks_ + o.ticks_); }
  constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(ticks_ - o.ticks_); }
  constexpr auto operator<=>(const TimeSpan&) const = default;

 private:
  int64_t ticks_ = 0;
};

enum class DateTimeKind { Unspecified, Utc, Local };

class DateTime {
 public:
  static constexpr int64_t MinTicks = 0;
  // 9999-12-31 23:59:59.9999999
  static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;
  // 1970-01-01 00:00:00, the origin of system clocks.
  static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;

  constexpr DateTime() = default;
  // Ticks outside the range are clamped.
  constexpr DateTime(int64_t ticks, DateTimeKind kind)
      : ticks_(ticks < MinTicks ? MinTicks : (ticks > MaxTicks ? MaxTicks : ticks)), kind_(kind) {}

  // nullopt for a date or time that does not exist (2023-02-29, hour 24...).
  static std::optional<DateTime> FromParts(int year, int month, int day, int hour = 0,
                                           int minute = 0, int second = 0,
                                           DateTimeKind kind = DateTimeKind::Local);
  static DateTime FromUnixSeconds(int64_t seconds, DateTimeKind kind = DateTimeKind::Utc);

  constexpr int64_t Ticks() const { return ticks_; }
  constexpr DateTimeKind Kind() const { return kind_; }

  int Year() const;
  int Month() const;  // 1 .. 12
  int Day() const;    // 1 .. 31
  int Hour() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerHour % 24); }
  int Minute() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMinute % 60); }
  int Second() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerSecond % 60); }
  int Millisecond() const {
    return static_cast<int>(ticks_ / TimeSpan::TicksPerMillisecond % 1000);
  }
  int DayOfYear() const;  // 1 .. 366
  // Midnight at the start of this day, same kind.
  DateTime Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_); }
  TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

  DateTime AddTicks(int64_t ticks) const;
  DateTime Add(TimeSpan span) const { return AddTicks(span.Ticks()); }
  DateTime AddSeconds(double seconds) const { return Add(TimeSpan::FromSeconds(seconds)); }
  DateTime AddMinutes(double minutes) const { return Add(TimeSpan::FromMinutes(minutes)); }
  DateTime AddHours(double hours) const { return Add(TimeSpan::FromHours(hours)); }
  DateTime AddDays(double days) const { return Add(TimeSpan::FromDays(days)); }

  // "yyyy-MM-dd HH:mm:ss", for logs and debug views.
  std::string ToString() const;

  DateTime operator+(TimeSpan span) const { return Add(span); }
  DateTime operator-(TimeSpan span) const { return AddTicks(-span.Ticks()); }
  TimeSpan operator-(DateTime other) const { return TimeSpan(ticks_ - other.ticks_); }
  constexpr bool operator==(const DateTime& o) const { return ticks_ == o.ticks_; }
  constexpr auto operator<=>(const DateTime& o) const { return ticks_ <=> o.ticks_; }

 private:
  int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Unspecified;
};

// The stored date-time form for timers kept in the preferences store: the decimal text of a
// signed 64-bit value whose low 62 bits hold the instant as UTC ticks and whose bit 63 marks it
// as local time (so the text is negative). It reads back the same on any platform that uses
// this binary date-time form, e.g. "-8602016068854775808" is 1970-01-01 00:00:00 UTC.
//
// `utcOffset` is local time minus UTC. These take it explicitly; clock.h has the forms that use
// the current clock's offset, which is what game code calls.
//  - Writing: a Local (or Unspecified) value is converted to UTC with the offset; a Utc value is
//    taken as it is. The result is always the local-marked form.
//  - Reading: the local-marked form converts back to local time with the offset. The UTC form
//    (bit 62 set, bit 63 clear) is converted to local time too; the unspecified form (both clear)
//    is taken as local wall time. Every result is a Local DateTime.
//  - Empty, non-numeric, out-of-range text or trailing characters read as nullopt.
std::string ToStoredForm(DateTime time, TimeSpan utcOffset);
std::optional<DateTime> FromStoredForm(std::string_view text, TimeSpan utcOffset);

}  // namespace bg
