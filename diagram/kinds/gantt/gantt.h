// Gantt charts: tasks as bars on a time axis, grouped in sections, with milestones, vertical
// markers, excluded days and tasks placed after or until others. Dates: calendar.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/gantt/calendar.h"
#include "kinds/kind.h"
#include "source/value.h"
#include "text/text.h"

namespace pw::diagram::gantt {

struct Tags {
  bool active = false, done = false, crit = false, milestone = false, vert = false;
};

struct Start {
  enum Kind { Prev, After, Date } kind = Prev;
  std::vector<std::string> ids;  // of After
  Time time = 0;                 // of Date
};

struct End {
  enum Kind { Until, Length, Date } kind = Length;
  std::vector<std::string> ids;  // of Until
  Duration length;               // of Length
  Time time = 0;                 // of Date
};

struct Task {
  int index = 0;
  std::string id;
  Label label;
  int section = 0;
  Tags tags;
  Start start;
  End end;
  Time startTime = 0, endTime = 0;
  Time renderEndTime = 0;  // the end drawn: before a closing run of excluded days
  int line = 0;
  int column = 0;
};

struct Section {
  int index = 0;
  Label label;
};

struct TickInterval {
  int every = 1;
  Unit unit = Unit::Day;
};

struct Excludes {
  std::vector<int> days;            // weekdays, 0 = Sunday, sorted
  std::vector<std::int64_t> dates;  // day numbers, sorted
};

struct Ir {
  std::optional<std::string> title;
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  std::string dateFormat = "YYYY-MM-DD";
  std::optional<std::string> axisFormat;
  std::optional<TickInterval> tickInterval;
  Excludes excludes;
  int weekday = 0;  // first day of week ticks
  bool inclusiveEndDates = false;
  bool compact = false;
  bool topAxis = false;
  std::vector<Section> sections;
  std::vector<Task> tasks;  // resolved; those whose dates stay unknown are dropped
};

// `gantt`, then settings (dateFormat, axisFormat, tickInterval, excludes, weekend, weekday,
// inclusiveEndDates, topAxis, displayMode), `title`, `section`, accessibility statements and
// tasks `LABEL : [tags,] [[ID,] START,] END`.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});
Counts size(const Ir& ir);  // tasks + sections / 0

// Start and end times of the parsed tasks: references followed in any order, durations
// stretched over excluded days. Tasks left unresolved are reported and dropped, the others
// renumbered.
void resolve(Ir& ir, Diagnostics& warnings);

// ---- Layout ----

struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct Step {
  Unit unit = Unit::Day;
  std::int64_t every = 1;
};

// The tick times of `step` within [from, to] (weeks begin on `weekday`, months count from
// year 0), or none when there are more than `most`.
std::optional<std::vector<Time>> ticksOf(Step step, Time from, Time to, int weekday,
                                         std::int64_t most);

struct Tick {
  Time time = 0;
  double x = 0;
  std::optional<TextBlock> label;  // none where labels would crowd each other
};

struct SectionBand {
  int index = 0;
  Box box;
  TextBlock label;
};

struct TaskLayout {
  int index = 0;
  int row = -1;  // none for a vertical marker
  Box box;       // bar, diamond's bounds, or the marker's line (zero width)
  TextBlock label;
  Box labelBox;
  bool inside = false;  // label inside its bar
};

struct Layout {
  double width = 0;
  double height = 0;
  double fontSize = 14;
  double smallSize = 12;
  std::optional<TextBlock> title;
  double titleY = 10;
  Box chart;
  std::vector<SectionBand> sections;
  std::vector<Box> excluded;
  std::vector<Tick> ticks;
  double tickLabelY = 0;  // centre of the labels below the chart
  std::optional<double> topTickLabelY;
  std::vector<TaskLayout> tasks;
};

struct LayoutOptions {
  const MeasureFn& measure;
  double fontSize = 14;
  const Value& config;  // section `gantt`: useWidth, numberSectionStyles
};

Layout layout(const Ir& ir, const LayoutOptions& options);

// ---- SVG ----

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options);
std::string draw(const Ir& ir, const DrawOptions& options);  // layout + render

}  // namespace pw::diagram::gantt
