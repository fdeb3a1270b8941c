// Gantt charts: statements, tasks placed by dates, durations, references and excluded days.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/codes.h"
#include "kinds/gantt/gantt.h"
#include "testing/print.h"

namespace {

using namespace pw::diagram;
using namespace pw::diagram::gantt;

// Prints the date alone when the time falls exactly on a day boundary, and adds hours and minutes
// otherwise, so whole-day tasks stay short in the expectations.
std::string day(Time t) {
  return formatTime(t, t % DAY == 0 ? "%Y-%m-%d" : "%Y-%m-%d %H:%M");
}

// Each task as "LABEL start→end" with " (drawn to D)" when the drawn end differs.
std::vector<std::string> placed(const Ir& ir) {
  std::vector<std::string> out;
  for (const Task& t : ir.tasks) {
    std::string s = t.label.text + " " + day(t.startTime) + "→" + day(t.endTime);
    // The drawn end differs from the end when excluded days stretch a task: for example, a one-day
    // task on Friday 5 January ends on Monday the 8th but is drawn only to Saturday the 6th.
    if (t.renderEndTime != t.endTime) s += " (drawn to " + day(t.renderEndTime) + ")";
    out.push_back(s);
  }
  return out;
}

// "after" starts a task at the latest end among the ids it lists, and "until" ends it at the
// earliest start among them. References resolve whatever their order in the text. A task with no
// start follows the task before it in the file, so D starts where A ends, on the 2nd. With
// weekends excluded, 36h from Friday uses Friday's 24 hours and puts the other 12 on Monday, so it
// ends at Monday 12:00. With a Friday–Saturday weekend, 9 January and Mondays excluded, two days
// from Thursday the 4th count Thursday and Sunday and skip past Monday and Tuesday, so A ends on
// the 10th. When all seven days are excluded, nothing is stretched. Both end dates come out as the
// 4th, so A, read before inclusiveEndDates, is placed the same as B.
TEST(GanttParse, TasksPlacedInTime) {
  struct Case {
    const char* name;
    const char* body;
    std::vector<std::string> tasks;
  };
  const Case cases[] = {
      {"after a task", "A : a1, 2024-01-01, 3d\nB : after a1, 2d",
       {"A 2024-01-01→2024-01-04", "B 2024-01-04→2024-01-06"}},
      {"a chain of after given in reverse order",
       "C : c, after b, 1d\nB : b, after a, 2d\nA : a, 2024-01-01, 1d\nD : 1w",
       {"C 2024-01-04→2024-01-05", "B 2024-01-02→2024-01-04", "A 2024-01-01→2024-01-02",
        "D 2024-01-02→2024-01-09"}},
      {"after several: the latest end",
       "A : a, 2024-01-01, 5d\nB : b, 2024-01-01, 2d\nC : after b a, 1d",
       {"A 2024-01-01→2024-01-06", "B 2024-01-01→2024-01-03", "C 2024-01-06→2024-01-07"}},
      {"until several: the earliest start",
       "U : u, 2024-01-01, until y x\nX : x, 2024-01-10, 1d\nY : y, 2024-01-05, 1d",
       {"U 2024-01-01→2024-01-05", "X 2024-01-10→2024-01-11", "Y 2024-01-05→2024-01-06"}},
      {"until a start that follows an until",
       "A : a, 2024-01-01, until b\nB : b, after c, until d\nC : c, 2024-01-03, 2d\n"
       "D : d, 2024-01-09, 1d",
       {"A 2024-01-01→2024-01-05", "B 2024-01-05→2024-01-09", "C 2024-01-03→2024-01-05",
        "D 2024-01-09→2024-01-10"}},
      {"month ends and leap days",
       "A : 2024-01-31, 1M\nB : 2023-01-31, 1M\nC : 2024-02-29, 1y\nD : 2024-12-31, 1d",
       {"A 2024-01-31→2024-02-29", "B 2023-01-31→2023-02-28", "C 2024-02-29→2025-02-28",
        "D 2024-12-31→2025-01-01"}},
      {"excluded weekends stretch a task over them",
       "excludes weekends\nThree : 2024-01-05, 3d\nOne : 2024-01-05, 1d\nHalf : 2024-01-05, 36h\n"
       "Ten : 2024-01-01, 10d",
       {"Three 2024-01-05→2024-01-10", "One 2024-01-05→2024-01-08 (drawn to 2024-01-06)",
        "Half 2024-01-05→2024-01-08 12:00", "Ten 2024-01-01→2024-01-15 (drawn to 2024-01-13)"}},
      {"a Friday–Saturday weekend, weekdays and dates",
       "weekend friday\nexcludes weekends, 2024-01-09 monday\nA : 2024-01-04, 2d",
       {"A 2024-01-04→2024-01-10 (drawn to 2024-01-08)"}},
      {"every weekday excluded: nothing stretches",
       "excludes weekends monday tuesday wednesday thursday friday\nA : 2024-01-01, 2d",
       {"A 2024-01-01→2024-01-03"}},
      {"dates given as the end, whole days with inclusiveEndDates",
       "A : 2024-01-01, 2024-01-03\ninclusiveEndDates\nB : 2024-01-01, 2024-01-03",
       {"A 2024-01-01→2024-01-04", "B 2024-01-01→2024-01-04"}},
      {"the date format in force when the task is read",
       "dateFormat DD/MM/YYYY HH:mm\nA : 31/12/2024 22:00, 3h\ndateFormat X\nB : 0, 1d",
       {"A 2024-12-31 22:00→2025-01-01 01:00", "B 1970-01-01→1970-01-02"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParseResult<Ir> r = parse(std::string("gantt\n") + c.body);
    ASSERT_TRUE(r.ir);
    EXPECT_EQ(r.warnings, Diagnostics{});
    EXPECT_EQ(placed(*r.ir), c.tasks);
  }
}

// Each warning holds a code, a line, a column and a text, and line numbers count the added header.
// Two tasks that wait on each other both stay unresolved and are dropped, while C stays. One
// unknown id among others names only that id and leaves the task placed from the rest. A task
// whose end comes before its start is kept with no length at its start. A date that cannot be read
// drops its task. includes, todayMarker and tickInterval 0day give no warning here.
TEST(GanttParse, RefusedStatementsAndReferences) {
  struct Case {
    const char* body;
    Diagnostics warnings;
    std::vector<std::string> tasks;
  };
  const Case cases[] = {
      {"A : a, after b, 1d\nB : b, after a, 1d\nC : c, 2024-01-01, 1d",
       {{codes::unknownReference, 2, 1, "A: unresolved dates"},
        {codes::unknownReference, 3, 1, "B: unresolved dates"}},
       {"C 2024-01-01→2024-01-02"}},
      {"A : a, after nowhere, 1d\nB : b, 2024-01-01, 1d\nC : after b nowhere, 1d",
       {{codes::unknownReference, 2, 1, "A: unresolved dates"},
        {codes::unknownReference, 4, 1, "nowhere"}},
       {"B 2024-01-01→2024-01-02", "C 2024-01-02→2024-01-03"}},
      {"Backwards : 2024-01-05, 2024-01-01",
       {{codes::syntax, 2, 1, "Backwards: ends before it starts"}},
       {"Backwards 2024-01-05→2024-01-05"}},
      {"dateFormat DD/MM/YYYY\nA : 32/12/2024, 1d\nB : 31/12/2024, soon\nC : crit, done\n"
       "D : a, b, c, d\nE : 31/12/2024, 1d",
       {{codes::syntax, 3, 1, "start 32/12/2024"},
        {codes::syntax, 4, 1, "end soon"},
        {codes::syntax, 5, 1, "C: crit, done"},
        {codes::syntax, 6, 1, "D: a, b, c, d"}},
       {"E 2024-12-31→2025-01-01"}},
      {"gantt more\nexcludes weekends, someday\nweekday funday\nweekend sunday\n"
       "click a1 call cb()\nnot a statement\nincludes 2024-01-01\ntodayMarker off\n"
       "tickInterval 0day",
       {{codes::syntax, 2, 7, "more"},  // the header line is the body's second
        {codes::syntax, 3, 1, "excludes someday"},
        {codes::syntax, 4, 1, "weekday funday"},
        {codes::syntax, 5, 1, "weekend sunday"},
        {codes::ignoredClick, 6, 1, "click a1"},
        {codes::syntax, 7, 1, "not a statement"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string body = std::string(c.body).starts_with("gantt") ? std::string("\n") + c.body
                                                                       : std::string("gantt\n") + c.body;
    const ParseResult<Ir> r = parse(body);
    ASSERT_TRUE(r.ir);
    EXPECT_EQ(r.warnings, c.warnings);
    EXPECT_EQ(placed(*r.ir), c.tasks);
  }
  // Without a gantt header there is no chart at all, only the one warning.
  const ParseResult<Ir> none = parse("chart\nA : 2024-01-01, 1d");
  EXPECT_FALSE(none.ir);
  EXPECT_EQ(none.warnings, (Diagnostics{{codes::syntax, 1, 1, "missing gantt header"}}));
}

// The gantt object in the config sets displayMode and axisFormat as if they were written in the
// chart. The title loses its %% comment and its surrounding spaces. friday is excluded as weekday
// 5 and monday is read as weekday 1. The task that repeats d1 is given task3, after its 1-based
// position. Sections count from the unnamed one at 0, so Build is 1, Empty 2 and Review 3, and
// size comes to nine nodes, as many as the tasks and sections together.
TEST(GanttParse, SettingsSectionsIdsAndTags) {
  Value preset = Value::object();
  preset.set("displayMode", Value::string("compact"));
  preset.set("axisFormat", Value::string("%d %b"));
  Value config = Value::object();
  config.set("gantt", preset);
  const ParseResult<Ir> r = parse(
      "gantt\n  title  Plan %% a comment\n  accTitle: Acc\n  dateFormat YYYY-MM-DD\n"
      "  tickInterval 2week\n  excludes 2024-01-10 friday\n  weekday monday\n  topAxis\n"
      "  Unsectioned : u, 2024-01-01, 1d\n  section Build\n"
      "  Design : done, crit, d1, 2024-01-02, 3d\n  Again : d1, 2024-01-02, 1d\n"
      "  Ship : milestone, after d1, 0d\n  section Empty\n  section Review\n"
      "  Freeze : vert, v, 2024-01-04, 0d\n",
      ParseOptions{std::nullopt, config});
  ASSERT_TRUE(r.ir);
  EXPECT_EQ(r.warnings, Diagnostics{});
  const Ir& ir = *r.ir;
  EXPECT_EQ(ir.title, "Plan");
  EXPECT_EQ(ir.accTitle, "Acc");
  EXPECT_TRUE(ir.compact);
  EXPECT_TRUE(ir.topAxis);
  EXPECT_EQ(ir.axisFormat, "%d %b");
  ASSERT_TRUE(ir.tickInterval);
  EXPECT_EQ(ir.tickInterval->every, 2);
  EXPECT_EQ(ir.tickInterval->unit, Unit::Week);
  EXPECT_EQ(ir.weekday, 1);
  EXPECT_EQ(ir.excludes.days, std::vector<int>{5});
  EXPECT_EQ(ir.excludes.dates, std::vector<std::int64_t>{daysFromCivil(2024, 1, 10)});
  ASSERT_EQ(ir.sections.size(), 4u);  // the unnamed first one, then three
  EXPECT_EQ(ir.sections[1].label.text, "Build");
  ASSERT_EQ(ir.tasks.size(), 5u);
  EXPECT_EQ(ir.tasks[1].id, "d1");
  EXPECT_EQ(ir.tasks[2].id, "task3");  // d1 was taken
  EXPECT_TRUE(ir.tasks[1].tags.done && ir.tasks[1].tags.crit && !ir.tasks[1].tags.active);
  EXPECT_TRUE(ir.tasks[3].tags.milestone);
  EXPECT_EQ(ir.tasks[3].section, 1);
  EXPECT_EQ(ir.tasks[4].section, 3);
  EXPECT_EQ(size(ir).nodes, 9u);
  // Friday the 5th is excluded, so Design (3 days from Tuesday the 2nd) ends on the 6th.
  EXPECT_EQ(ir.tasks[1].endTime, timeOf(2024, 1, 6));
}

}  // namespace
