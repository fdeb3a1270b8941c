/*
 * Converts between millisecond UTC timestamps and proleptic Gregorian dates with pure integer day
 * arithmetic, reads dates and durations from text, and formats times. Day numbers are the bridge:
 * `dayOf` floors a time to a day, `civilFromDays` and `daysFromCivil` map days to and from
 * year-month-day, and `parts` and `timeOf` split and rebuild whole times. `readDate` tries the
 * caller's pattern through `readWith`, then fixed ISO-style patterns. `addDuration` sends month
 * and year units through `addMonths` and other units through fixed lengths, and both reject
 * results beyond `kTimeLimit`.
 */
#include "kinds/gantt/calendar.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "text/text.h"

namespace pw::diagram::gantt {

namespace {

// C++ division truncates toward zero, so one is subtracted when there is a remainder and the signs
// differ. Example: floorDiv(-1, DAY) is -1, so 1 ms before 1970 falls on day -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdays = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Pads the absolute value and puts the sign in front, e.g. padded(-5, 4) gives "-0005".
std::string padded(std::int64_t v, int width, char pad = '0') {
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (int(digits.size()) < width) digits.insert(0, std::size_t(width) - digits.size(), pad);
  return v < 0 ? "-" + digits : digits;
}

// Fields read so far; `whole` is set by X and x, which give the time at once.
struct Fields {
  // These defaults make any field the format does not mention read as 1970-01-01 00:00:00.000.
  std::int64_t y = 1970;
  int mo = 1, d = 1, H = 0, M = 0, S = 0, L = 0;
  std::optional<Time> whole;
};

// Exactly `min`..`max` digits at `at`; advances `at`.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t min, std::size_t max) {
  // Reads greedily up to `max` digits and fails when fewer than `min` are found; `at` moves only
  // on success. Example: "2024" with min 2, max 2 reads 20 and leaves `at` on "24".
  std::size_t n = 0;
  int v = 0;
  while (n < max && at + n < text.size() && isDigit(text[at + n])) v = v * 10 + (text[at + n++] - '0');
  if (n < min) return std::nullopt;
  at += n;
  return v;
}

// Seconds (optionally fractional) or milliseconds since 1970, with an optional sign.
std::optional<Time> epoch(std::string_view text, std::size_t& at, bool seconds) {
  // Needs at least one digit, either before or after the point; a fraction is allowed only for
  // seconds, and the whole span is capped at 24 characters.
  std::size_t i = at;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const std::size_t first = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  bool any = i > first;
  if (seconds && i < text.size() && text[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    any = any || i > fraction;
  }
  if (!any || i - at > 24) return std::nullopt;
  const double v = std::strtod(std::string(text.substr(at, i - at)).c_str(), nullptr);
  // Seconds become milliseconds, e.g. "1.5" read as X gives 1500.
  const double ms = seconds ? roundHalfUp(v * 1000) : v;
  // Written as a negated comparison so a NaN also fails.
  if (!(std::fabs(ms) <= double(kTimeLimit))) return std::nullopt;
  at = i;
  return Time(ms);
}

std::optional<Time> readWith(std::string_view text, std::string_view format) {
  // Tokens are matched in list order, and longer forms precede their shorter prefixes (YYYY before
  // YY, MM before M), so the longest token wins.
  static constexpr std::string_view kTokens[] = {"YYYY", "SSS", "YY", "MM", "DD", "HH", "mm", "ss",
                                                 "M",    "D",   "H",  "m",  "s",  "X",  "x"};
  Fields f;
  std::size_t at = 0;
  for (std::size_t i = 0; i < format.size();) {
    std::string_view token;
    for (std::string_view t : kTokens)
      if (format.substr(i).starts_with(t)) {
        token = t;
        break;
      }
    if (token.empty()) {
      // Any format character that is not a token must match the text exactly.
      if (at >= text.size() || text[at] != format[i]) return std::nullopt;
      ++at;
      ++i;
      continue;
    }
    i += token.size();
    std::optional<int> v;
    if (token == "YYYY") {
      const bool minus = at < text.size() && text[at] == '-';
      if (minus) ++at;
      v = digits(text, at, 4, 4);
      if (v) f.y = minus ? -*v : *v;
    } else if (token == "YY") {
      v = digits(text, at, 2, 2);
      // Two-digit years pivot at 69: "68" gives 2068, "69" gives 1969.
      if (v) f.y = *v < 69 ? 2000 + *v : 1900 + *v;
    } else if (token == "X" || token == "x") {
      // X reads seconds and x reads milliseconds; `continue` skips the digit check because `whole`
      // holds the result.
      f.whole = epoch(text, at, token == "X");
      if (!f.whole) return std::nullopt;
      continue;
    } else {
      const bool two = token.size() >= 2;
      // Single-letter tokens take one or two digits, doubled tokens exactly two, and SSS exactly
      // three.
      v = token == "SSS" ? digits(text, at, 3, 3) : digits(text, at, two ? 2 : 1, 2);
      if (v) {
        const char c = token[0];
        (c == 'M' ? f.mo : c == 'D' ? f.d : c == 'H' ? f.H : c == 'm' ? f.M : c == 's' ? f.S : f.L) = *v;
      }
    }
    if (!v) return std::nullopt;
  }
  // Trailing unread text fails the whole pattern.
  if (at != text.size()) return std::nullopt;
  // An epoch token overrides every other field and skips the range checks.
  if (f.whole) return f.whole;
  // Days up to 31 pass for every month and carry over in `timeOf`, e.g. 2023-02-31 becomes
  // 2023-03-03; hour 24 is accepted.
  if (f.mo < 1 || f.mo > 12 || f.d < 1 || f.d > 31 || f.H > 24 || f.M > 59 || f.S > 59)
    return std::nullopt;
  return timeOf(f.y, f.mo, f.d, f.H, f.M, f.S, f.L);
}

std::string_view trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// Shifts the year to start in March so the leap day ends it, and splits it into 400-year eras of
// 146097 days. Traced, 1970-01-01 gives era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 −
// 719468 = 0.
std::int64_t daysFromCivil(std::int64_t y, int mo, int d) {
  y -= mo <= 2;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Runs `daysFromCivil` in reverse; January and February belong to the shifted year, so the year is
// raised by one for them.
Civil civilFromDays(std::int64_t day) {
  day += 719468;
  const std::int64_t era = floorDiv(day, 146097);
  const std::int64_t doe = day - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = int(doy - (153 * mp + 2) / 5 + 1);
  const int mo = int(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (mo <= 2), mo, d};
}

int daysInMonth(std::int64_t y, int mo) {
  if (mo == 2) return (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 29 : 28;
  return mo == 4 || mo == 6 || mo == 9 || mo == 11 ? 30 : 31;
}

std::int64_t dayOf(Time t) {
  return floorDiv(t, DAY);
}

int weekdayOf(std::int64_t day) {
  // Day 0 was a Thursday, hence the offset 4, and the added 7 keeps negative remainders positive:
  // day -1 gives 3, Wednesday.
  return int(((day % 7) + 7 + 4) % 7);
}

Parts parts(Time t) {
  const std::int64_t day = dayOf(t);
  const Civil c = civilFromDays(day);
  // The day is floored, so the time within the day is always between 0 and DAY − 1, even before
  // 1970.
  const Time ms = t - day * DAY;
  return {c.y,
          c.mo,
          c.d,
          int(ms / 3600000),
          int(ms / 60000 % 60),
          int(ms / 1000 % 60),
          int(ms % 1000),
          weekdayOf(day),
          int(day - daysFromCivil(c.y, 1, 1) + 1)};
}

// The fields are summed linearly, which is what makes an out-of-range day, hour or minute carry
// into the next unit.
Time timeOf(std::int64_t y, int mo, int d, int H, int M, int S, int L) {
  return (daysFromCivil(y, mo, 1) + d - 1) * DAY + Time(H) * 3600000 + Time(M) * 60000 +
         Time(S) * 1000 + L;
}

Time unitLength(Unit unit) {
  switch (unit) {
    case Unit::Millisecond: return 1;
    case Unit::Second: return 1000;
    case Unit::Minute: return 60000;
    case Unit::Hour: return 3600000;
    case Unit::Day: return DAY;
    case Unit::Week: return 7 * DAY;
    case Unit::Month: return 30 * DAY;
    case Unit::Year: return 365 * DAY;
  }
  return DAY;
}

// Takes unsigned digits with an optional fraction (".5" and "5." both pass), followed by a unit
// that must be exactly the rest of the text, case included, so "m" means minutes and "M" months.
// Example: "1.5d" gives {1.5, Day}.
std::optional<Duration> duration(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isDigit(text[i])) ++i;
  bool any = i > 0;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    any = any || i > fraction;
  }
  if (!any || i > 24) return std::nullopt;
  static constexpr std::pair<std::string_view, Unit> kUnits[] = {
      {"ms", Unit::Millisecond}, {"s", Unit::Second}, {"m", Unit::Minute}, {"h", Unit::Hour},
      {"d", Unit::Day},          {"w", Unit::Week},   {"M", Unit::Month},  {"y", Unit::Year}};
  const std::string_view unit = text.substr(i);
  for (const auto& [name, u] : kUnits)
    if (unit == name) return Duration{std::strtod(std::string(text.substr(0, i)).c_str(), nullptr), u};
  return std::nullopt;
}

std::optional<Time> addMonths(Time t, std::int64_t n) {
  // Bounds `n` before the month index is computed.
  if (n > 12 * 300000 || n < -12 * 300000) return std::nullopt;
  const std::int64_t day = dayOf(t);
  const Civil c = civilFromDays(day);
  // Counts months from year 0; `floorDiv` keeps indices before year 0 mapping to the right year
  // and month.
  const std::int64_t index = c.y * 12 + (c.mo - 1) + n;
  const std::int64_t y = floorDiv(index, 12);
  const int mo = int(index - y * 12) + 1;
  // The day is clamped to the target month, e.g. January 31 plus one month gives February 28 (29
  // in a leap year); the time of day is kept.
  const int d = std::min(c.d, daysInMonth(y, mo));
  const Time out = daysFromCivil(y, mo, d) * DAY + (t - day * DAY);
  if (out > kTimeLimit || out < -kTimeLimit) return std::nullopt;
  return out;
}

std::optional<Time> addDuration(Time t, const Duration& d) {
  if (d.unit == Unit::Month || d.unit == Unit::Year) {
    // Fractional months are rounded to whole ones, e.g. 1.5y becomes 18 months.
    const double months = roundHalfUp(d.unit == Unit::Year ? d.amount * 12 : d.amount);
    if (!(std::fabs(months) <= 12 * 300000)) return std::nullopt;
    return addMonths(t, std::int64_t(months));
  }
  // Fixed units add their length in milliseconds, e.g. 1.5d adds 129600000.
  const double out = double(t) + roundHalfUp(d.amount * double(unitLength(d.unit)));
  if (!(std::fabs(out) <= double(kTimeLimit))) return std::nullopt;
  return Time(out);
}

std::optional<Time> readDate(std::string_view text, std::string_view format) {
  text = trimmed(text);
  if (std::optional<Time> t = readWith(text, format)) return t;
  // A text is accepted by the first pattern it fully consumes, so the caller's format always takes
  // precedence over these.
  for (std::string_view fallback : {"YYYY-MM-DDTHH:mm:ss", "YYYY-MM-DD HH:mm:ss", "YYYY-MM-DDTHH:mm",
                                    "YYYY-MM-DD HH:mm", "YYYY-MM-DD"})
    if (std::optional<Time> t = readWith(text, fallback)) return t;
  return std::nullopt;
}

std::string formatTime(Time t, std::string_view format) {
  const Parts p = parts(t);
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A '%' at the very end of the format is copied as is.
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    const char c = format[++i];
    switch (c) {
      case 'Y': out += padded(p.y, 4); break;
      // The modulo keeps the result non-negative, so year -1 prints as "99".
      case 'y': out += padded(((p.y % 100) + 100) % 100, 2); break;
      case 'm': out += padded(p.mo, 2); break;
      case 'd': out += padded(p.d, 2); break;
      case 'e': out += padded(p.d, 2, ' '); break;
      case 'H': out += padded(p.H, 2); break;
      // Hours 0 and 12 both print as 12, and 13 prints as "01".
      case 'I': out += padded(p.H % 12 == 0 ? 12 : p.H % 12, 2); break;
      case 'M': out += padded(p.M, 2); break;
      case 'S': out += padded(p.S, 2); break;
      case 'L': out += padded(p.L, 3); break;
      // Floors to whole seconds, so -1 ms prints as -1.
      case 's': out += std::to_string(floorDiv(t, 1000)); break;
      case 'b': out += kMonths[std::size_t(p.mo - 1)].substr(0, 3); break;
      case 'B': out += kMonths[std::size_t(p.mo - 1)]; break;
      case 'a': out += kWeekdays[std::size_t(p.wd)].substr(0, 3); break;
      case 'A': out += kWeekdays[std::size_t(p.wd)]; break;
      case 'j': out += padded(p.yd, 3); break;
      case 'p': out += p.H < 12 ? "AM" : "PM"; break;
      case '%': out += '%'; break;
      default: out += '%'; out += c;
    }
  }
  return out;
}

}  // namespace pw::diagram::gantt
