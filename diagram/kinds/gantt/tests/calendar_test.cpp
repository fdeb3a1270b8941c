// Civil dates over UTC milliseconds: day numbers, calendar months, reading and writing dates.
#include "kinds/gantt/calendar.h"

#include <gtest/gtest.h>

namespace {

using namespace pw::diagram::gantt;

// Writes times down to the millisecond, so each expected string checks the date, the time of day
// and any carry at once.
std::string iso(Time t) {
  return formatTime(t, "%Y-%m-%d %H:%M:%S.%L");
}

// Day numbers count from 1970-01-01 as day 0, and the table's weekdays run with 0 for 2023-12-31,
// a Sunday, and 4 for that first day, a Thursday. Each case is checked both ways, from the date to
// the number and back.
TEST(GanttCalendar, DaysAndCivilDatesAcrossLeapYearsAndYearEnds) {
  struct Case {
    std::int64_t y;
    int mo, d;
    std::int64_t day;
    int weekday;
  };
  const Case cases[] = {
      {1970, 1, 1, 0, 4},          {1969, 12, 31, -1, 3},      {2000, 2, 29, 11016, 2},
      {2000, 3, 1, 11017, 3},      {1900, 3, 1, -25508, 4},    {2024, 2, 29, 19782, 4},
      {2023, 12, 31, 19722, 0},    {2024, 1, 1, 19723, 1},     {2100, 3, 1, 47541, 1},
      {1600, 2, 29, -135081, 2},   {-1, 12, 31, -719529, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" + std::to_string(c.d));
    EXPECT_EQ(daysFromCivil(c.y, c.mo, c.d), c.day);
    const Civil back = civilFromDays(c.day);
    EXPECT_EQ(back.y, c.y);
    EXPECT_EQ(back.mo, c.mo);
    EXPECT_EQ(back.d, c.d);
    EXPECT_EQ(weekdayOf(c.day), c.weekday);
  }
  // Every day of four centuries reads back, one after the other.
  for (std::int64_t day = daysFromCivil(1899, 12, 25); day < daysFromCivil(2301, 1, 5); ++day) {
    const Civil c = civilFromDays(day);
    ASSERT_EQ(daysFromCivil(c.y, c.mo, c.d), day);
    const Civil next = civilFromDays(day + 1);
    ASSERT_TRUE(next.d == c.d + 1 || (next.d == 1 && c.d == daysInMonth(c.y, c.mo)));
  }
  // 1900 is divisible by 100 but not by 400, so it has no leap day, while 2000 does.
  EXPECT_EQ(daysInMonth(1900, 2), 28);
  EXPECT_EQ(daysInMonth(2000, 2), 29);
  // Fields past their range are carried: 30 February 2024 is 1 March, and hour 25 is 01:00 the
  // next day, so the result is 2 March at 01:00.
  EXPECT_EQ(iso(timeOf(2024, 2, 30, 25, 0)), "2024-03-02 01:00:00.000");  // carried over
  // One millisecond before the epoch must read as the last millisecond of 1969, so splitting a
  // time into days floors instead of truncating toward zero.
  EXPECT_EQ(iso(-1), "1969-12-31 23:59:59.999");
  // yd is the day of the year counted from 1, so 31 December of a leap year gives 366.
  EXPECT_EQ(parts(timeOf(2024, 12, 31)).yd, 366);
}

// Adding months or years clamps to the last day of the target month, as for 31 January plus one
// month. Fractional days and hours are added exactly, but months are rounded, so 1.5M is two
// months. A missing number, an unknown unit, an exponent, a sign or an overflowing number gives no
// duration.
TEST(GanttCalendar, DurationsInCalendarTerms) {
  struct Case {
    const char* start;
    const char* length;
    const char* end;  // empty: no duration or no time
  };
  const Case cases[] = {
      {"2024-01-31", "1M", "2024-02-29 00:00:00.000"},
      {"2023-01-31", "1M", "2023-02-28 00:00:00.000"},
      {"2024-01-31", "13M", "2025-02-28 00:00:00.000"},
      {"2024-02-29", "1y", "2025-02-28 00:00:00.000"},
      {"2024-02-29", "4y", "2028-02-29 00:00:00.000"},
      {"2024-12-15 18:30", "1M", "2025-01-15 18:30:00.000"},
      {"2024-12-31", "1d", "2025-01-01 00:00:00.000"},
      {"2024-02-28", "2d", "2024-03-01 00:00:00.000"},
      {"2023-02-28", "1d", "2023-03-01 00:00:00.000"},
      {"2024-01-01", "1.5d", "2024-01-02 12:00:00.000"},
      {"2024-01-01", "1.5M", "2024-03-01 00:00:00.000"},  // months are rounded
      {"2024-01-01", "0.5y", "2024-07-01 00:00:00.000"},
      {"2024-01-01", "2w", "2024-01-15 00:00:00.000"},
      {"2024-01-01", "90m", "2024-01-01 01:30:00.000"},
      {"2024-01-01", "1500ms", "2024-01-01 00:00:01.500"},
      {"2024-01-01", ".5h", "2024-01-01 00:30:00.000"},
      {"2024-01-01", "d", ""},
      {"2024-01-01", "5x", ""},
      {"2024-01-01", "1e3d", ""},
      {"2024-01-01", "-1d", ""},
      {"2024-01-01", "99999999999999999999d", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " + " + c.length);
    const std::optional<Duration> d = duration(c.length);
    std::optional<Time> end;
    // Every start here is a valid YYYY-MM-DD date, so the read date is used without a check.
    if (d) end = addDuration(*readDate(c.start, "YYYY-MM-DD"), *d);
    // An expected empty string means duration refused the length.
    EXPECT_EQ(end ? iso(*end) : "", c.end);
  }
}

// Space around the text is ignored, but trailing text is refused. Two-digit years from 69 go to
// 1969 and lower ones to 20xx. Fields out of range are refused, yet a day past the month's end
// rolls forward. X reads seconds with a fraction and x reads milliseconds. Brackets are matched as
// literal characters.
TEST(GanttCalendar, ReadingEachFormatToken) {
  struct Case {
    const char* format;
    const char* text;
    const char* time;  // empty: no date
  };
  const Case cases[] = {
      {"YYYY-MM-DD", " 2024-03-05 ", "2024-03-05 00:00:00.000"},
      {"YYYY", "-0044", "-0044-01-01 00:00:00.000"},
      {"YY-MM", "24-07", "2024-07-01 00:00:00.000"},
      {"YY-MM", "69-07", "1969-07-01 00:00:00.000"},
      {"M/D/YYYY", "3/5/2024", "2024-03-05 00:00:00.000"},
      {"M/D/YYYY", "12/25/2024", "2024-12-25 00:00:00.000"},
      {"DD/MM/YYYY", "31/12/2024", "2024-12-31 00:00:00.000"},
      {"DD/MM/YYYY", "32/12/2024", ""},
      {"DD/MM/YYYY", "1/12/2024", ""},  // DD wants two digits
      {"MM/DD/YYYY", "13/01/2024", ""},
      {"YYYY-MM-DD", "2024-02-30", "2024-03-01 00:00:00.000"},  // rolls into March
      {"YYYY-MM-DD", "2023-02-29", "2023-03-01 00:00:00.000"},
      {"HH:mm", "13:45", "1970-01-01 13:45:00.000"},
      {"HH:mm", "25:00", ""},
      {"HH:mm", "12:60", ""},
      {"H:m:s", "9:5:7", "1970-01-01 09:05:07.000"},
      {"YYYY-MM-DD HH:mm:ss.SSS", "2024-01-02 03:04:05.678", "2024-01-02 03:04:05.678"},
      {"ss", "60", ""},
      {"X", "1700000000.5", "2023-11-14 22:13:20.500"},
      {"x", "1700000000123", "2023-11-14 22:13:20.123"},
      {"x", "-1", "1969-12-31 23:59:59.999"},
      {"x", "99999999999999999999", ""},
      {"[YYYY]", "[2024]", "2024-01-01 00:00:00.000"},
      {"YYYY-MM-DD", "2024-03-05x", ""},
      // Another format falls back to ISO dates with or without a time.
      {"DD.MM.YYYY", "2024-03-05T10:30", "2024-03-05 10:30:00.000"},
      {"DD.MM.YYYY", "2024-03-05 10:30:15", "2024-03-05 10:30:15.000"},
      {"DD.MM.YYYY", "2024-03-05", "2024-03-05 00:00:00.000"},
      {"DD.MM.YYYY", "5.3.2024", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " / " + c.text);
    const std::optional<Time> t = readDate(c.text, c.format);
    EXPECT_EQ(t ? iso(*t) : "", c.time);
  }
}

// A Tuesday at 15:04:09.007 is chosen so that padding, the 12-hour clock and the afternoon marker
// all show.
TEST(GanttCalendar, WritingTimes) {
  const Time t = timeOf(2024, 3, 5, 15, 4, 9, 7);
  struct Case {
    const char* format;
    const char* text;
  };
  // %e pads the day with a space, %j is the day of the year in three digits, %s counts seconds
  // since the epoch, %% gives one percent sign, and an unknown directive such as %Q is copied as
  // written.
  const Case cases[] = {
      {"%Y-%m-%d %H:%M:%S.%L", "2024-03-05 15:04:09.007"},
      {"%e %b %y", " 5 Mar 24"},
      {"%A %a %B %j", "Tuesday Tue March 065"},
      {"%I:%M %p", "03:04 PM"},
      {"%s", "1709651049"},
      {"100%% %Q", "100% %Q"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatTime(t, c.format), c.text) << c.format;
  // Midnight on the 12-hour clock is 12 AM, not 00.
  EXPECT_EQ(formatTime(timeOf(2024, 1, 1), "%I %p"), "12 AM");
}

}  // namespace
