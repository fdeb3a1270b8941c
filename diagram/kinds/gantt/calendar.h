// Civil-calendar arithmetic over whole milliseconds of UTC since 1970-01-01 (proleptic
// Gregorian; never the local time zone nor the machine's clock): dates read in a pattern,
// times written in one, durations added in calendar terms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pw::diagram::gantt {

using Time = std::int64_t;  // ms of UTC since 1970-01-01
inline constexpr Time DAY = 86400000;
// Times beyond ±100,000,000 days from 1970 are not read nor reached by additions.
inline constexpr Time kTimeLimit = 8640000000000000;

struct Civil {
  std::int64_t y = 1970;
  int mo = 1;  // 1–12
  int d = 1;   // 1–31
};
std::int64_t daysFromCivil(std::int64_t y, int mo, int d);  // day 0 is 1970-01-01
Civil civilFromDays(std::int64_t day);
int daysInMonth(std::int64_t y, int mo);

// The day number of a time (floor), and its weekday (0 = Sunday).
std::int64_t dayOf(Time t);
int weekdayOf(std::int64_t day);

struct Parts {
  std::int64_t y;
  int mo, d, H, M, S, L;
  int wd;  // weekday, 0 = Sunday
  int yd;  // day of the year, 1-based
};
Parts parts(Time t);
// Fields past their range carry over (day 32 is the next month's first).
Time timeOf(std::int64_t y, int mo, int d, int H = 0, int M = 0, int S = 0, int L = 0);

enum class Unit { Millisecond, Second, Minute, Hour, Day, Week, Month, Year };
struct Duration {
  double amount = 0;
  Unit unit = Unit::Day;
};
// `1.5d`, `3w`, `2M`: a number (digits, optional fraction) and ms, s, m, h, d, w, M or y.
std::optional<Duration> duration(std::string_view text);
// Fixed units add their length; months and years whole calendar months, the day of the month
// clamped to the target month's length. None when the result leaves the time limit.
std::optional<Time> addDuration(Time t, const Duration& d);
std::optional<Time> addMonths(Time t, std::int64_t n);
Time unitLength(Unit unit);  // ms of a fixed unit (a month counts 30 days, a year 365)

// The time that `text` (trimmed) spells in `format` (YYYY, YY, MM, M, DD, D, HH, H, mm, m,
// ss, s, SSS, X, x; other characters literal), falling back to `YYYY-MM-DD[( |T)HH:MM[:SS]]`.
std::optional<Time> readDate(std::string_view text, std::string_view format);

// `%Y-%m-%d`-style text of a time (English names; unknown `%X` kept as written).
std::string formatTime(Time t, std::string_view format);

}  // namespace pw::diagram::gantt
