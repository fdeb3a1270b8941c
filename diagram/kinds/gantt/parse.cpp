/*
 * Turns a gantt body into an Ir by checking the header, taking presets from the `gantt` config
 * section, and then reading each statement by its first word: settings, sections, accessibility
 * statements, or `label : data` task lines passed to TaskReader. Statement order matters: dates
 * are read with whatever dateFormat is current at that point, and a later statement overrides an
 * earlier setting or a preset. `excludes weekends` becomes weekdays only at the end, once the
 * `weekend` choice is known. After that, excluded days and dates are sorted and deduplicated,
 * which the binary searches elsewhere need, and resolve computes every task's times.
 */
#include <algorithm>
#include <array>
#include <map>

#include "diagnostics/codes.h"
#include "kinds/gantt/gantt.h"
#include "parse/parse_common.h"
#include "text/codepoints.h"

namespace pw::diagram::gantt {

namespace {

constexpr std::array<std::string_view, 7> kDayNames = {"sunday",   "monday", "tuesday", "wednesday",
                                                       "thursday", "friday", "saturday"};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::optional<int> weekdayNamed(std::string_view name) {
  const std::string l = lower(name);
  for (std::size_t i = 0; i < kDayNames.size(); ++i)
    if (l == kDayNames[i]) return int(i);
  return std::nullopt;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t';
}

// Any separator character splits, and empty pieces are dropped: "a,,b " with " ," gives a and b.
std::vector<std::string_view> words(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && separators.find(text[i]) == std::string_view::npos) continue;
    if (i > from) out.push_back(text.substr(from, i - from));
    from = i + 1;
  }
  return out;
}

// Reads digits followed by a unit that must match exactly, with or without a space between them:
// "2week" and "2 week" pass, while "0day", "day" and "2weeks" do not. The digit loop stops at
// 1000000 so the count cannot overflow.
std::optional<TickInterval> tickInterval(std::string_view text) {
  std::size_t i = 0;
  std::int64_t every = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && every < 1000000)
    every = every * 10 + (text[i++] - '0');
  if (i == 0 || every < 1 || every >= 1000000) return std::nullopt;
  static constexpr std::pair<std::string_view, Unit> kUnits[] = {
      {"millisecond", Unit::Millisecond}, {"second", Unit::Second}, {"minute", Unit::Minute},
      {"hour", Unit::Hour}, {"day", Unit::Day}, {"week", Unit::Week}, {"month", Unit::Month}};
  const std::string_view unit = trimSpace(text.substr(i));
  for (const auto& [name, u] : kUnits)
    if (unit == name) return TickInterval{int(every), u};
  return std::nullopt;
}

struct TaskReader {
  Ir& ir;
  // Ids taken so far, so that a repeated id gets a generated name instead.
  std::map<std::string, int, std::less<>> ids;

  // `after a b` / `until a b`: the ids; none when the text is not of that form.
  static std::optional<std::vector<std::string>> references(std::string_view text,
                                                            std::string_view word) {
    const std::optional<std::string_view> rest = common::afterWord(text, word);
    if (!rest || rest->empty()) return std::nullopt;
    std::vector<std::string> out;
    for (std::string_view id : words(*rest, " \t")) out.emplace_back(id);
    return out;
  }

  // The detail of a refusal, or none when the task was added.
  std::optional<std::string> add(std::string_view label, std::string_view data, int section,
                                 common::Place place) {
    // Data is split on commas and each item is trimmed. Empty items are kept and count as
    // positions.
    std::vector<std::string_view> items;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= data.size(); ++i) {
      if (i < data.size() && data[i] != ',') continue;
      items.push_back(trimSpace(data.substr(from, i - from)));
      from = i + 1;
    }
    Task task;
    // Tags are consumed only at the front. The first item that is not a tag ends the tags, and any
    // tag after it is read as a position.
    std::size_t first = 0;
    for (; first < items.size(); ++first) {
      const std::string_view t = items[first];
      bool* tag = t == "active"      ? &task.tags.active
                  : t == "done"      ? &task.tags.done
                  : t == "crit"      ? &task.tags.crit
                  : t == "milestone" ? &task.tags.milestone
                  : t == "vert"      ? &task.tags.vert
                                     : nullptr;
      if (!tag) break;
      *tag = true;
    }
    // The positions count from the end: one item is the end, two are start and end, three are id,
    // start and end. For example, "done, des1, after a, 5d" gives the done tag, id des1, start
    // "after a" and end "5d".
    const std::size_t count = items.size() - first;
    if (count == 0 || count > 3) return std::string(label) + ": " + std::string(data);
    const std::string_view id = count == 3 ? items[first] : std::string_view();
    const std::string_view start = count >= 2 ? items[items.size() - 2] : std::string_view();
    const std::string_view end = items.back();

    // With a single item the start keeps its default, following the previous task.
    if (count >= 2) {
      if (auto after = references(start, "after")) {
        task.start = Start{Start::After, std::move(*after), 0};
      } else if (std::optional<Time> t = readDate(start, ir.dateFormat)) {
        task.start = Start{Start::Date, {}, *t};
      } else {
        return "start " + std::string(start);
      }
    }
    // The forms are tried in this order, and the first that reads wins.
    if (auto until = references(end, "until")) {
      task.end.kind = End::Until;
      task.end.ids = std::move(*until);
    } else if (std::optional<Duration> d = duration(end)) {
      task.end.kind = End::Length;
      task.end.length = *d;
    } else if (std::optional<Time> t = readDate(end, ir.dateFormat)) {
      task.end.kind = End::Date;
      task.end.time = *t;
    } else {
      return "end " + std::string(end);
    }
    task.index = int(ir.tasks.size());
    // An empty or already used id is replaced by "task" plus the 1-based index, so the third task
    // without an id becomes task3.
    task.id = !id.empty() && !ids.count(id) ? std::string(id) : "task" + std::to_string(task.index + 1);
    ids.emplace(task.id, task.index);
    task.label = common::readLabel(label);
    task.section = section;
    task.line = place.line;
    task.column = place.column;
    ir.tasks.push_back(std::move(task));
    return std::nullopt;
  }
};

}  // namespace

ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> out;
  const common::Split split = common::statements(body);
  // On a bad header the result carries only warnings and no Ir.
  if (!common::expectHeader(split, {"gantt"}, "gantt", out.warnings)) return out;
  Ir& ir = out.ir.emplace();
  ir.title = options.title;
  ir.config = options.config;
  // Presets are read before the statements, so a statement in the body overrides them.
  if (const Value* preset = options.config.find("gantt"); preset && preset->isObject()) {
    if (const Value* v = preset->find("axisFormat"); v && v->isString()) ir.axisFormat = v->asString();
    if (const Value* v = preset->find("displayMode"); v && v->isString())
      ir.compact = v->asString() == "compact";
    if (const Value* v = preset->find("topAxis"); v && v->isBool()) ir.topAxis = v->asBool();
  }
  const common::Locator where(body);
  TaskReader tasks{ir, {}};
  bool weekends = false, fridayWeekend = false;
  std::optional<int> openSection;
  for (const common::Statement& s : split.statements) {
    const std::string_view text = common::withoutComment(s.text);
    // Byte offset of the statement in the body, used to locate warnings.
    const std::size_t offset = std::size_t(text.data() - body.data());
    auto warn = [&](std::string_view code, std::string_view detail) {
      common::report(out.warnings, where, code, offset, detail);
    };
    if (text.empty()) continue;
    if (s.inHeader) {
      warn(codes::syntax, text);
      continue;
    }
    const std::size_t space = text.find_first_of(" \t");
    const std::string_view word = text.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? "" : trimSpace(text.substr(space));
    if (auto acc = common::accessibility(text)) {
      (acc->key == "accTitle" ? ir.accTitle : ir.accDescr) = std::move(acc->value);
    } else if (word == "title") {
      // An empty title clears any title given in the options.
      ir.title = rest.empty() ? std::nullopt : std::optional<std::string>(rest);
    } else if (word == "dateFormat") {
      ir.dateFormat = rest;
    } else if (word == "axisFormat") {
      ir.axisFormat = std::string(rest);
    } else if (word == "tickInterval") {
      // An interval that cannot be read is dropped without a warning.
      if (auto interval = tickInterval(rest)) ir.tickInterval = interval;
    } else if (word == "excludes") {
      for (std::string_view item : words(rest, " \t,")) {
        if (lower(item) == "weekends") {
          weekends = true;
        } else if (std::optional<int> day = weekdayNamed(item)) {
          ir.excludes.days.push_back(*day);
        } else if (std::optional<Time> t = readDate(item, ir.dateFormat)) {
          ir.excludes.dates.push_back(dayOf(*t));
        } else {
          warn(codes::syntax, "excludes " + std::string(item));
        }
      }
    } else if (word == "includes" || word == "todayMarker") {
      continue;
    } else if (word == "weekend") {
      const std::string day = lower(rest);
      // The last valid `weekend` statement decides which two days `weekends` excludes.
      if (day == "friday" || day == "saturday")
        fridayWeekend = day == "friday";
      else
        warn(codes::syntax, text);
    } else if (word == "weekday") {
      if (std::optional<int> day = weekdayNamed(rest))
        ir.weekday = *day;
      else
        warn(codes::syntax, text);
    } else if (word == "inclusiveEndDates") {
      ir.inclusiveEndDates = true;
    } else if (word == "topAxis") {
      ir.topAxis = true;
    } else if (text.starts_with("displayMode") &&
               (text.size() == 11 || isSpace(text[11]) || text[11] == ':')) {
      std::string_view mode = trimSpace(text.substr(11));
      if (mode.starts_with(':')) mode = trimSpace(mode.substr(1));
      ir.compact = mode == "compact";
    } else if (word == "click") {
      warn(codes::ignoredClick, "click " + std::string(rest.substr(0, rest.find_first_of(" \t"))));
    } else if (word == "section") {
      openSection = int(ir.sections.size());
      ir.sections.push_back(Section{*openSection, common::readLabel(rest)});
    } else if (const std::size_t colon = text.find(':', 1); colon != std::string_view::npos) {
      // Tasks before any `section` go into one unlabelled section 0, created once.
      if (!openSection) {
        openSection = 0;
        ir.sections.push_back(Section{0, Label{}});
      }
      const std::optional<std::string> refused =
          tasks.add(trimSpace(text.substr(0, colon)), trimSpace(text.substr(colon + 1)),
                    *openSection, where.at(offset));
      if (refused) warn(codes::syntax, *refused);
    } else {
      warn(codes::syntax, text);
    }
  }
  if (weekends) {
    // Weekday numbers start at Sunday = 0, so a Friday weekend excludes 5 and 6, and the default
    // excludes 6 and 0.
    ir.excludes.days.push_back(fridayWeekend ? 5 : 6);
    ir.excludes.days.push_back(fridayWeekend ? 6 : 0);
  }
  auto sortUnique = [](auto& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  };
  sortUnique(ir.excludes.days);
  sortUnique(ir.excludes.dates);
  resolve(ir, out.warnings);
  return out;
}

Counts size(const Ir& ir) {
  // Tasks are counted after resolve, so dropped tasks are not included.
  return {ir.tasks.size() + ir.sections.size(), 0};
}

}  // namespace pw::diagram::gantt
