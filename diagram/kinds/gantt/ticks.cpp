/*
 * Lists the axis tick times between two instants for a step of some number of units, or gives null
 * when there would be more than most ticks. Months and years count calendar months, so ticks fall
 * on month starts at multiples of the step. Shorter units step by fixed lengths from the epoch,
 * and weeks step from the first chosen weekday.
 */
#include "kinds/gantt/gantt.h"

namespace pw::diagram::gantt {

namespace {

// Rounds toward negative infinity: for -7 and 2, C++ gives -3 with remainder -1, and the signs
// differ, so the result is -4.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
  return -floorDiv(-a, b);
}

// Counts months from year 0, so March 2024 is 2024 × 12 + 2 = 24290, and monthStart turns 24290
// back into 1 March 2024.
std::int64_t monthIndex(Time t) {
  const Civil c = civilFromDays(dayOf(t));
  return c.y * 12 + c.mo - 1;
}

Time monthStart(std::int64_t index) {
  const std::int64_t y = floorDiv(index, 12);
  return daysFromCivil(y, int(index - y * 12) + 1, 1) * DAY;
}

}  // namespace

std::optional<std::vector<Time>> ticksOf(Step step, Time from, Time to, int weekday,
                                         std::int64_t most) {
  std::vector<Time> out;
  // A step below 1 or an empty range gives an empty list rather than null.
  if (step.every < 1 || to < from) return out;
  if (step.unit == Unit::Month || step.unit == Unit::Year) {
    const std::int64_t every = step.unit == Unit::Year ? step.every * 12 : step.every;
    std::int64_t first = monthIndex(from);
    // The first tick must not come before from, so a range starting mid-month begins with the next
    // month.
    if (monthStart(first) < from) ++first;
    // Aligns to multiples of the step: for 5 months from January 2024, 24288 / 5 rounds up to
    // 4858, and 4858 × 5 = 24290 is March 2024.
    first = ceilDiv(first, every);
    const std::int64_t last = floorDiv(monthIndex(to), every);
    if (last - first + 1 > most) return std::nullopt;
    for (std::int64_t k = first; k <= last; ++k) out.push_back(monthStart(k * every));
    return out;
  }
  // Weeks begin on the first `weekday` from 1970-01-01 (a Thursday).
  const Time origin = step.unit == Unit::Week ? Time((weekday - 4 + 7) % 7) * DAY : 0;
  // Refuses a step whose length would overflow past kTimeLimit, before the multiplication.
  if (step.every > kTimeLimit / unitLength(step.unit)) return out;
  const Time length = step.every * unitLength(step.unit);
  const std::int64_t first = ceilDiv(from - origin, length);
  const std::int64_t last = floorDiv(to - origin, length);
  if (last - first + 1 > most) return std::nullopt;
  for (std::int64_t k = first; k <= last; ++k) out.push_back(origin + k * length);
  return out;
}

}  // namespace pw::diagram::gantt
