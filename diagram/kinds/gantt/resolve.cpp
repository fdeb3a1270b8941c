#include <algorithm>
#include <map>

#include "diagnostics/codes.h"
#include "kinds/gantt/gantt.h"

namespace pw::diagram::gantt {

namespace {

// Days that count for durations, given the excluded weekdays and dates.
class WorkingDays {
 public:
  explicit WorkingDays(const Excludes& excludes) {
    for (int d : excludes.days) weekdays_[std::size_t(d)] = false;
    perWeek_ = int(std::count(weekdays_.begin(), weekdays_.end(), true));
    for (std::int64_t day : excludes.dates)
      if (weekdays_[std::size_t(weekdayOf(day))]) dates_.push_back(day);
    any_ = perWeek_ < 7 || !dates_.empty();
  }

  // Walking day by day from the day after the start, each excluded day met moves the end one
  // day on; the drawn end stops before a run of excluded days that closes the task. Every
  // weekday excluded: nothing can be stretched, so nothing is.
  std::pair<Time, Time> stretch(Time start, Time end) const {
    const Time span = end - start;
    if (!any_ || perWeek_ == 0 || span < DAY || span > 100000 * DAY) return {end, end};
    const std::int64_t n = span / DAY, first = dayOf(start) + 1;
    // The n-th working day from `first` is the k-th day: the smallest k with n working days.
    std::int64_t lo = n, hi = (n / perWeek_ + 2) * 7 + std::int64_t(dates_.size());
    while (lo < hi) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      if (working(first, mid) >= n)
        hi = mid;
      else
        lo = mid + 1;
    }
    const Time stretched = end + (lo - n) * DAY;
    if (span % DAY != 0) return {stretched, stretched};
    std::int64_t run = 0;
    while (run < lo - 1 && !isWorking(first + lo - 2 - run)) ++run;
    return {stretched, stretched - run * DAY};
  }

 private:
  bool isWorking(std::int64_t day) const {
    return weekdays_[std::size_t(weekdayOf(day))] &&
           !std::binary_search(dates_.begin(), dates_.end(), day);
  }

  // Working days among the `count` days from `first`.
  std::int64_t working(std::int64_t first, std::int64_t count) const {
    std::int64_t out = count / 7 * perWeek_;
    for (std::int64_t d = first + count / 7 * 7; d < first + count; ++d)
      out += weekdays_[std::size_t(weekdayOf(d))];
    const auto from = std::lower_bound(dates_.begin(), dates_.end(), first);
    const auto to = std::lower_bound(from, dates_.end(), first + count);
    return out - (to - from);
  }

  std::array<bool, 7> weekdays_{true, true, true, true, true, true, true};
  int perWeek_ = 7;
  std::vector<std::int64_t> dates_;  // excluded dates on otherwise working weekdays
  bool any_ = false;
};

// The start and the end of every task as nodes of one dependency graph (2i: start, 2i + 1:
// end), evaluated in an order where every input comes first; what a cycle or a missing first
// task holds back stays unknown.
class Resolver {
 public:
  Resolver(std::vector<Task>& tasks, const Ir& ir)
      : tasks_(tasks), days_(ir.excludes), inclusive_(ir.inclusiveEndDates) {
    for (const Task& t : tasks) ids_.emplace(t.id, t.index);
    const std::size_t n = tasks.size();
    waiting_.assign(2 * n, 0);
    dependents_.assign(2 * n, {});
    known_.assign(2 * n, false);
    for (std::size_t i = 0; i < n; ++i) {
      const Task& t = tasks[i];
      if (t.start.kind != Start::Date) {
        const std::vector<int> after = existing(t.start.ids);
        if (!after.empty()) {
          for (int j : after) needs(2 * i, 2 * std::size_t(j) + 1);
        } else if (i == 0) {
          waiting_[0] = 1;  // no earlier task to follow: never known
        } else {
          needs(2 * i, 2 * i - 1);
        }
      }
      const std::vector<int> until = t.end.kind == End::Until ? existing(t.end.ids) : std::vector<int>{};
      if (until.empty()) needs(2 * i + 1, 2 * i);
      for (int j : until) needs(2 * i + 1, 2 * std::size_t(j));
    }
  }

  void run() {
    std::vector<std::size_t> ready;
    for (std::size_t v = 0; v < waiting_.size(); ++v)
      if (waiting_[v] == 0) ready.push_back(v);
    while (!ready.empty()) {
      const std::size_t v = ready.back();
      ready.pop_back();
      if (!evaluate(v)) continue;
      known_[v] = true;
      for (std::size_t w : dependents_[v])
        if (--waiting_[w] == 0) ready.push_back(w);
    }
  }

  bool resolved(std::size_t i) const { return known_[2 * i] && known_[2 * i + 1]; }
  bool names(const std::string& id) const { return ids_.count(id) > 0; }

 private:
  std::vector<int> existing(const std::vector<std::string>& ids) const {
    std::vector<int> out;
    for (const std::string& id : ids)
      if (auto found = ids_.find(id); found != ids_.end()) out.push_back(found->second);
    return out;
  }

  void needs(std::size_t v, std::size_t input) {
    ++waiting_[v];
    dependents_[input].push_back(v);
  }

  bool evaluate(std::size_t v) {
    Task& t = tasks_[v / 2];
    if (v % 2 == 0) {
      const std::vector<int> after = existing(t.start.ids);
      if (t.start.kind == Start::Date) {
        t.startTime = t.start.time;
      } else if (after.empty()) {
        t.startTime = tasks_[v / 2 - 1].endTime;
      } else {
        t.startTime = tasks_[std::size_t(after[0])].endTime;
        for (int j : after) t.startTime = std::max(t.startTime, tasks_[std::size_t(j)].endTime);
      }
      return true;
    }
    switch (t.end.kind) {
      case End::Until: {
        t.endTime = t.startTime;
        const std::vector<int> until = existing(t.end.ids);
        if (!until.empty()) t.endTime = tasks_[std::size_t(until[0])].startTime;
        for (int j : until) t.endTime = std::min(t.endTime, tasks_[std::size_t(j)].startTime);
        t.renderEndTime = t.endTime;
        return true;
      }
      case End::Date:
        t.endTime = t.renderEndTime = t.end.time + (inclusive_ ? DAY : 0);
        return true;
      case End::Length: {
        const std::optional<Time> end = addDuration(t.startTime, t.end.length);
        if (!end) return false;
        std::tie(t.endTime, t.renderEndTime) = days_.stretch(t.startTime, *end);
        return true;
      }
    }
    return false;
  }

  std::vector<Task>& tasks_;
  WorkingDays days_;
  bool inclusive_;
  std::map<std::string, int, std::less<>> ids_;
  std::vector<int> waiting_;                        // inputs not yet known
  std::vector<std::vector<std::size_t>> dependents_;  // who waits for each node
  std::vector<bool> known_;
};

}  // namespace

void resolve(Ir& ir, Diagnostics& warnings) {
  Resolver resolver(ir.tasks, ir);
  resolver.run();
  std::vector<Task> kept;
  for (std::size_t i = 0; i < ir.tasks.size(); ++i) {
    Task& t = ir.tasks[i];
    auto warn = [&](std::string_view code, const std::string& detail) {
      warnings.push_back(Diagnostic{std::string(code), t.line, t.column, cutUnits(detail, 120)});
    };
    if (!resolver.resolved(i)) {
      warn(codes::unknownReference, t.label.text + ": unresolved dates");
      continue;
    }
    for (const std::vector<std::string>* ids : {&t.start.ids, &t.end.ids})
      for (const std::string& id : *ids)
        if (!resolver.names(id)) warn(codes::unknownReference, id);
    if (t.endTime < t.startTime) {
      warn(codes::syntax, t.label.text + ": ends before it starts");
      t.endTime = t.renderEndTime = t.startTime;
    }
    t.index = int(kept.size());
    kept.push_back(std::move(t));
  }
  ir.tasks = std::move(kept);
}

}  // namespace pw::diagram::gantt
