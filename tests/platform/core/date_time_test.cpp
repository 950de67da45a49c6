/*
 * Checks calendar dates, time spans, the text form in which a moment is saved, and the clocks that
 * supply the current time. Dates are counted in ticks of 100 nanoseconds from the start of year 1,
 * and most expected values are written out rather than computed by the code under test.
 * Stored-form tests usually pass the UTC offset explicitly; the one that leaves it out installs a
 * manual clock first. The current clock is shared by the whole process, so tests that replace it
 * put it back.
 */
#include "platform/core/date_time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/core/clock.h"

namespace bg {
namespace {

// Takes only dates that exist: the result of FromParts is dereferenced unchecked, and it is empty
// for a refused date.
DateTime Local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return *DateTime::FromParts(y, mo, d, h, mi, s, DateTimeKind::Local);
}
DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return *DateTime::FromParts(y, mo, d, h, mi, s, DateTimeKind::Utc);
}
constexpr TimeSpan Hours(int h) { return TimeSpan(h * TimeSpan::TicksPerHour); }

TEST(DateTime, CalendarFieldsAndText) {
  const DateTime t = Local(2024, 2, 29, 12, 34, 56);
  EXPECT_EQ(t.Ticks(), 638448068960000000);
  EXPECT_EQ(t.Year(), 2024);
  EXPECT_EQ(t.Month(), 2);
  EXPECT_EQ(t.Day(), 29);
  EXPECT_EQ(t.Hour(), 12);
  EXPECT_EQ(t.Minute(), 34);
  EXPECT_EQ(t.Second(), 56);
  EXPECT_EQ(t.DayOfYear(), 60);
  EXPECT_EQ(t.ToString(), "2024-02-29 12:34:56");
  EXPECT_EQ(t.Date().ToString(), "2024-02-29 00:00:00");
  EXPECT_EQ(t.Date().Kind(), DateTimeKind::Local);
  // Time since midnight: 43200 + 2040 + 56 = 45296 seconds.
  EXPECT_EQ(t.TimeOfDay().TotalSeconds(), 12 * 3600 + 34 * 60 + 56);
  EXPECT_EQ(DateTime(DateTime::UnixEpochTicks, DateTimeKind::Utc).ToString(),
            "1970-01-01 00:00:00");
  EXPECT_EQ(DateTime().ToString(), "0001-01-01 00:00:00");
  EXPECT_EQ(DateTime(DateTime::MaxTicks, DateTimeKind::Local).ToString(), "9999-12-31 23:59:59");
}

// A part out of range gives an empty result instead of carrying over, so hour 24 does not become
// midnight of the next day.
TEST(DateTime, FromPartsRefusesDatesThatDoNotExist) {
  EXPECT_TRUE(DateTime::FromParts(2000, 2, 29));   // divisible by 400: leap
  EXPECT_FALSE(DateTime::FromParts(1900, 2, 29));  // divisible by 100: not leap
  EXPECT_FALSE(DateTime::FromParts(2023, 2, 29));
  EXPECT_FALSE(DateTime::FromParts(2023, 4, 31));
  EXPECT_FALSE(DateTime::FromParts(2023, 13, 1));
  EXPECT_FALSE(DateTime::FromParts(2023, 1, 0));
  EXPECT_FALSE(DateTime::FromParts(0, 1, 1));
  EXPECT_FALSE(DateTime::FromParts(2023, 1, 1, 24));
  EXPECT_FALSE(DateTime::FromParts(2023, 1, 1, 0, 60));
}

TEST(DateTime, ArithmeticAcrossMonthYearAndLeapDay) {
  struct Case {
    DateTime start;
    double days;
    const char* expected;
  };
  // The rows cross a leap day, a plain February, the century year 2100 and a year's end, forwards
  // and backwards. One second written as 1.0 / 86400 days is not exact in binary, yet must land on
  // midnight: a result one tick short would print as 23:59:59.
  const Case cases[] = {
      {Local(2024, 2, 28, 10), 1, "2024-02-29 10:00:00"},
      {Local(2024, 2, 28, 10), 2, "2024-03-01 10:00:00"},
      {Local(2023, 2, 28, 10), 1, "2023-03-01 10:00:00"},
      {Local(2100, 2, 28), 1, "2100-03-01 00:00:00"},
      {Local(2023, 12, 31, 23, 59, 59), 1.0 / 86400, "2024-01-01 00:00:00"},
      {Local(2024, 3, 1), -1, "2024-02-29 00:00:00"},
      {Local(2024, 1, 1), -0.5, "2023-12-31 12:00:00"},
      {Local(2024, 1, 31), 366, "2025-01-31 00:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.start.AddDays(c.days).ToString(), c.expected)
        << c.start.ToString() << " + " << c.days;
  }
  EXPECT_EQ((Local(2024, 3, 1) - Local(2024, 2, 1)).TotalDays(), 29);
  EXPECT_EQ((Local(2023, 3, 1) - Local(2023, 2, 1)).TotalDays(), 28);
  EXPECT_EQ((Local(2024, 1, 1) - Local(2023, 12, 31, 23, 59, 30)).TotalSeconds(), 30);
  EXPECT_EQ(Local(2024, 5, 1).AddSeconds(90).AddMinutes(-1).AddHours(1).ToString(),
            "2024-05-01 01:00:30");
  EXPECT_EQ(Local(2024, 5, 1) + TimeSpan::FromHours(25), Local(2024, 5, 2, 1));
  EXPECT_EQ(Local(2024, 5, 1) - TimeSpan::FromDays(1), Local(2024, 4, 30));
  // A millisecond is 10000 ticks, so the fraction must survive the conversion from seconds.
  EXPECT_LT(Local(2024, 5, 1), Local(2024, 5, 1).AddSeconds(0.001));
  EXPECT_EQ(Local(2024, 5, 1).AddSeconds(0.25).Millisecond(), 250);
}

TEST(DateTime, ArithmeticClampsAtTheEndsOfTheCalendar) {
  EXPECT_EQ(Local(9999, 12, 31).AddDays(2).Ticks(), DateTime::MaxTicks);
  EXPECT_EQ(Local(1, 1, 2).AddDays(-5).Ticks(), DateTime::MinTicks);
  // 1e300 seconds does not fit a 64-bit tick count, so the limit has to apply before the
  // conversion to an integer. The INT64_MAX and INT64_MIN cases below would likewise overflow if
  // simply added and then compared.
  EXPECT_EQ(Local(2024, 1, 1).AddSeconds(1e300).Ticks(), DateTime::MaxTicks);
  EXPECT_EQ(Local(2024, 1, 1).AddSeconds(-1e300).Ticks(), DateTime::MinTicks);
  EXPECT_EQ(Local(2024, 1, 1).AddTicks(INT64_MAX).Ticks(), DateTime::MaxTicks);
  EXPECT_EQ(Local(2024, 1, 1).AddTicks(INT64_MIN).Ticks(), DateTime::MinTicks);
  // NaN has no direction to clamp towards, so the date stays as it was.
  EXPECT_EQ(Local(2024, 1, 1).AddSeconds(std::numeric_limits<double>::quiet_NaN()),
            Local(2024, 1, 1));
}

TEST(TimeSpan, TotalsAndCountdownComponents) {
  const TimeSpan span = TimeSpan::FromSeconds(1 * 86400 + 2 * 3600 + 3 * 60 + 4.5);
  EXPECT_EQ(span.Days(), 1);
  EXPECT_EQ(span.Hours(), 2);
  EXPECT_EQ(span.Minutes(), 3);
  EXPECT_EQ(span.Seconds(), 4);
  EXPECT_DOUBLE_EQ(span.TotalSeconds(), 93784.5);
  EXPECT_DOUBLE_EQ(TimeSpan::FromMinutes(90).TotalHours(), 1.5);
  // Components are cut towards zero and each carries the sign: -90 minutes is -1 hour and -30
  // minutes, not -2 hours and +30.
  const TimeSpan negative = -TimeSpan::FromMinutes(90);
  EXPECT_EQ(negative.Hours(), -1);
  EXPECT_EQ(negative.Minutes(), -30);
  EXPECT_LT(negative, TimeSpan());
}

// Values below are worked out by hand: ticks of the instant in UTC, minus 2^63 (bit 63 set,
// read as a signed number).
TEST(StoredForm, WritesKnownValues) {
  // 1970-01-01 00:00:00 UTC: 621355968000000000 - 9223372036854775808.
  EXPECT_EQ(ToStoredForm(Local(1970, 1, 1), TimeSpan()), "-8602016068854775808");
  // The same instant seen from UTC+02:00.
  EXPECT_EQ(ToStoredForm(Local(1970, 1, 1, 2), Hours(2)), "-8602016068854775808");
  // 2000-01-01 00:00:00 UTC is 630822816000000000 ticks.
  EXPECT_EQ(ToStoredForm(Local(1999, 12, 31, 19), Hours(-5)), "-8592549220854775808");
  // 2024-03-10 08:00 at UTC+02:00 is 06:00 UTC, 638456472000000000 ticks.
  EXPECT_EQ(ToStoredForm(Local(2024, 3, 10, 8), Hours(2)), "-8584915564854775808");
  // A UTC value is taken as it is.
  EXPECT_EQ(ToStoredForm(Utc(1970, 1, 1), Hours(2)), "-8602016068854775808");
}

TEST(StoredForm, ReadsKnownValues) {
  // Adding 2^63 back to the stored number gives 621355968000000000, the epoch's ticks in UTC. The
  // offset is then added, so the next line reads the same text as 02:00. An empty result would
  // compare unequal to any date.
  EXPECT_EQ(FromStoredForm("-8602016068854775808", TimeSpan()), Local(1970, 1, 1));
  EXPECT_EQ(FromStoredForm("-8602016068854775808", Hours(2)), Local(1970, 1, 1, 2));
  EXPECT_EQ(FromStoredForm("-8584915564854775808", Hours(2)), Local(2024, 3, 10, 8));
  EXPECT_EQ(FromStoredForm("-8584915564854775808", Hours(2))->Kind(), DateTimeKind::Local);
  // UTC form (bit 62): 2024-02-29 12:34:56 UTC, read as local time at UTC+01:00.
  EXPECT_EQ(FromStoredForm("5250134087387387904", Hours(1)), Local(2024, 2, 29, 13, 34, 56));
  // Unspecified form (no flag bits): the wall time as it is.
  EXPECT_EQ(FromStoredForm("638448068960000000", Hours(1)), Local(2024, 2, 29, 12, 34, 56));
  // The last representable second, stored from UTC.
  EXPECT_EQ(FromStoredForm("-6067993060864775808", TimeSpan()), Local(9999, 12, 31, 23, 59, 59));
}

TEST(StoredForm, RoundTripKeepsTheInstantWhenTheOffsetChanges) {
  ManualClock clock(Utc(2024, 6, 1, 12), Hours(1));
  // Must come before the calls below that pass no offset, because those take it from the current
  // clock.
  Clock::SetCurrent(&clock);
  const DateTime due = clock.Now().AddMinutes(30);  // 13:30 local
  const std::string stored = ToStoredForm(due);
  EXPECT_EQ(FromStoredForm(stored), due);

  // The player flies to UTC-05:00 and reopens the game 10 minutes later.
  clock.SetUtcOffset(Hours(-5));
  // It is now 12:10 UTC, or 07:10 on the new wall clock. The due moment, 12:30 UTC, reads as 07:30
  // there, while a saved wall time would still have said 13:30.
  clock.AdvanceSeconds(600);
  const std::optional<DateTime> read = FromStoredForm(stored);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->ToString(), "2024-06-01 07:30:00");
  EXPECT_EQ((*read - clock.Now()).TotalMinutes(), 20);  // still 20 minutes to go
  // The clock is a local variable, so it must stop being the current one before it is destroyed.
  Clock::SetCurrent(nullptr);
}

TEST(StoredForm, RoundTripsAtTheEdgesOfTheCalendar) {
  // The offsets push the UTC instant off the calendar. Midnight of 0001-01-01 at UTC+14 is 14
  // hours before the first tick, and the last second of 9999 at UTC-12 falls in the year 10000.
  // Clamping while storing would lose the time: the first case would come back as 14:00.
  for (const TimeSpan offset : {Hours(14), Hours(-12), TimeSpan()}) {
    for (const DateTime t : {Local(1, 1, 1), Local(1, 1, 1, 5), Local(9999, 12, 31, 23, 59, 59),
                             Local(2024, 2, 29, 23, 59, 59)}) {
      const std::optional<DateTime> back = FromStoredForm(ToStoredForm(t, offset), offset);
      ASSERT_TRUE(back) << t.ToString();
      EXPECT_EQ(*back, t) << t.ToString() << " offset " << offset.TotalHours();
    }
  }
}

TEST(StoredForm, MalformedTextReadsAsNothing) {
  // The whole text must be one signed decimal number, with no spaces, plus sign or trailing
  // characters. The last three rows do parse as numbers but decode to dates past the calendar's
  // end.
  const char* cases[] = {
      "",
      " ",
      "abc",
      "-",
      "--5",
      "+5",
      "1e5",
      "0x10",
      "12.5",
      " -8602016068854775808",
      "-8602016068854775808 ",
      "-8602016068854775808x",
      "9223372036854775808",   // one above the largest signed 64-bit value
      "-9223372036854775809",  // one below the smallest
      "99999999999999999999999",
      "3155378976000000000",   // unspecified form one tick after 9999-12-31
      "7767064994427387904",   // UTC form one tick after the end (3155378976000000000 | 2^62)
      "-6067993060854775808",  // local form one tick after the end (3155378976000000000 - 2^63)
  };
  for (const char* text : cases) {
    EXPECT_FALSE(FromStoredForm(text, TimeSpan())) << '"' << text << '"';
  }
  // The number takes 20 characters, and length 21 takes in the zero byte after it. Without the
  // explicit length the view would stop there and hold a valid value.
  EXPECT_FALSE(FromStoredForm(std::string_view("-8602016068854775808\0", 21), TimeSpan()));
}

TEST(Clock, ManualClockAndCurrent) {
  ManualClock clock(Utc(2024, 12, 31, 23, 30), Hours(2));
  // 23:30 UTC plus two hours crosses into the next day, month and year.
  EXPECT_EQ(clock.Now(), Local(2025, 1, 1, 1, 30));
  EXPECT_EQ(clock.Now().Kind(), DateTimeKind::Local);
  clock.AdvanceSeconds(3600);
  EXPECT_EQ(clock.UtcNow(), Utc(2025, 1, 1, 0, 30));
  clock.SetUtcNow(Local(2025, 1, 1, 12));  // a local value goes in through the offset
  EXPECT_EQ(clock.UtcNow(), Utc(2025, 1, 1, 10));

  Clock::SetCurrent(&clock);
  EXPECT_EQ(&Clock::Current(), &clock);
  Clock::SetCurrent(nullptr);
  // Null does not leave the program without a clock: Current still returns a reference, to some
  // other one.
  EXPECT_NE(&Clock::Current(), &clock);
}

TEST(Clock, SystemClockAgreesWithTheOperatingSystem) {
  SystemClock clock;
  const std::time_t before = std::time(nullptr);
  const DateTime utc = clock.UtcNow();
  const std::time_t after = std::time(nullptr);
  // Whole seconds since 1970, comparable with time(). The readings taken before and after bracket
  // the clock's own, so the check holds even if a second ticks over in between.
  const int64_t seconds = (utc.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);

  std::tm local{};
  localtime_r(&after, &local);
  EXPECT_EQ(clock.UtcOffset().TotalSeconds(), static_cast<double>(local.tm_gmtoff));
  // Subtraction works on the ticks and ignores the kind, so local minus UTC leaves the offset. Now
  // is read later than `utc`, and the two seconds allow for the time in between.
  EXPECT_NEAR((clock.Now() - utc).TotalSeconds(), static_cast<double>(local.tm_gmtoff), 2.0);
}

}  // namespace
}  // namespace bg
