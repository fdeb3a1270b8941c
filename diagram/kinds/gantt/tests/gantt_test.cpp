// Gantt charts drawn: rows, ticks, labels beside or inside their bars, the writer's looks, and
// drawings read back over every theme and spans from hours to centuries.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kinds/gantt/gantt.h"
#include "testing/drawing.h"
#include "testing/fixtures.h"
#include "testing/readability.h"

namespace {

using namespace pw::diagram;
using test_support::elementsWithClass;

// Parses with the given config and lays out with the measure that makes each byte ten units wide
// and a font size of 14, so the expected widths can be worked out by hand.
gantt::Layout layoutOf(std::string_view body, const Value& config = Value::object()) {
  const ParseResult<gantt::Ir> r = gantt::parse(body, ParseOptions{std::nullopt, config});
  EXPECT_TRUE(r.ir);
  return gantt::layout(*r.ir, gantt::LayoutOptions{test_support::tenPerByte(), 14, config});
}

// Takes the first run of a tick label's first line, with "-" for a tick that has no label.
std::vector<std::string> tickTexts(const gantt::Layout& l) {
  std::vector<std::string> out;
  for (const gantt::Tick& t : l.ticks)
    out.push_back(t.label ? t.label->lines[0].runs[0].text : "-");
  return out;
}

// With no axisFormat, labels show the date and the time. Over 12 hours the ticks fall every 3
// hours, and only every other one is labelled. Weekly ticks land on the chosen weekday. Monthly
// ticks fall on month indexes that are multiples of the step, so 5month first lands in March 2024.
// A chart with no tasks spans the first day from the epoch.
TEST(GanttLayout, TicksFromTheLadderOrTheInterval) {
  struct Case {
    const char* body;
    std::vector<std::string> ticks;  // "-": a tick left without a label
  };
  const Case cases[] = {
      // Three years at the default width: at most 8 ticks, so every 6 months.
      {"axisFormat %Y-%m\nA : 2024-01-01, 3y",
       {"2024-01", "2024-07", "2025-01", "2025-07", "2026-01", "2026-07", "2027-01"}},
      {"A : 2024-01-01 06:00, 12h",
       {"2024-01-01 06:00", "-", "2024-01-01 12:00", "-", "2024-01-01 18:00"}},
      {"axisFormat %H:%M\nA : 2024-01-01 06:00, 12h",
       {"06:00", "09:00", "12:00", "15:00", "18:00"}},
      {"tickInterval 1week\nweekday monday\naxisFormat %a %d\nA : 2024-01-03, 3w",
       {"Mon 08", "Mon 15", "Mon 22"}},
      {"tickInterval 5month\naxisFormat %b %Y\nA : 2024-01-01, 1y", {"Mar 2024", "Aug 2024", "Jan 2025"}},
      {"axisFormat %Y\nA : 1900-01-01, 300y", {"1900", "1950", "2000", "2050", "2100", "2150", "2200"}},
      {"", {"1970-01-01 00:00", "-", "1970-01-01 12:00", "-", "1970-01-02 00:00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(tickTexts(layoutOf(std::string("gantt\n") + c.body)), c.ticks);
  }
  // More than a thousand ticks asked for: the ladder's.
  EXPECT_EQ(tickTexts(layoutOf("gantt\ntickInterval 1millisecond\naxisFormat %m\nA : 2024-01-01, 3M")),
            (std::vector<std::string>{"01", "02", "03", "04"}));
}

// The label column is "Review", 6 bytes at 10 each, plus 20, which is 80, and the chart starts 10
// past it at 90. A 24-high bar sits 4 below the top of its 32-high row. The milestone is a square
// with sides 0.8 of the bar height, turned into a diamond as wide as its diagonal. The marker
// takes no row (row -1) and spans the whole chart height, so Read takes row 3 and the chart is
// four rows high.
TEST(GanttLayout, RowsBarsMilestonesAndMarkers) {
  const gantt::Layout l = layoutOf(
      "gantt\ntitle Plan\nsection Build\nLong enough : 2024-01-01, 10d\nNarrow : 2024-01-11, 1d\n"
      "Done : milestone, 2024-01-12, 0d\nsection Review\nFreeze : vert, 2024-01-06, 0d\n"
      "Read : 2024-01-13, 2d");
  // Bars 24 high in rows of 32; the label column as wide as "Review" + 20, the chart 10 beside.
  EXPECT_EQ(l.chart.x, 90);
  EXPECT_EQ(l.chart.width, 640);
  EXPECT_EQ(l.chart.y, 10 + 22 + 10);  // below the title (size 17, lines of 22)
  ASSERT_EQ(l.tasks.size(), 5u);
  const gantt::TaskLayout& wide = l.tasks[0];
  EXPECT_EQ(wide.row, 0);
  EXPECT_EQ(wide.box.height, 24);
  EXPECT_EQ(wide.box.y, l.chart.y + 4);
  EXPECT_TRUE(wide.inside);
  EXPECT_DOUBLE_EQ(wide.labelBox.x + wide.labelBox.width / 2, wide.box.x + wide.box.width / 2);
  const gantt::TaskLayout& narrow = l.tasks[1];
  EXPECT_FALSE(narrow.inside);
  EXPECT_DOUBLE_EQ(narrow.labelBox.x, narrow.box.x + narrow.box.width + 5);
  const gantt::TaskLayout& milestone = l.tasks[2];
  EXPECT_EQ(milestone.row, 2);
  EXPECT_NEAR(milestone.box.width, 24 * 0.8 * std::sqrt(2.0), 1e-9);
  EXPECT_DOUBLE_EQ(milestone.labelBox.x, milestone.box.x + milestone.box.width + 4);
  const gantt::TaskLayout& marker = l.tasks[3];
  EXPECT_EQ(marker.row, -1);
  EXPECT_EQ(marker.box.height, l.chart.height);
  EXPECT_GT(marker.labelBox.y, l.tickLabelY);
  EXPECT_EQ(l.tasks[4].row, 3);
  EXPECT_EQ(l.chart.height, 4 * 32);
  ASSERT_EQ(l.sections.size(), 2u);
  EXPECT_EQ(l.sections[1].box.y, l.chart.y + 3 * 32);
  EXPECT_EQ(l.sections[1].box.width, l.width);
  EXPECT_GE(l.width, narrow.labelBox.x + narrow.labelBox.width + 10);
}

// Compact mode puts each task on the first row it fits. B can start where A ends, on A's row. D
// would fit on row 0 after the one-day bar, but that bar's label, drawn beside it, takes the room,
// so D goes to row 1.
TEST(GanttLayout, CompactRowsLeaveRoomForOutsideLabels) {
  const gantt::Layout l = layoutOf(
      "gantt\ndisplayMode: compact\nsection S\nA : 2024-01-01, 10d\nB : 2024-01-11, 10d\n"
      "C : 2024-01-05, 2d\nLabel beside : 2024-01-21, 1d\nD : 2024-01-22, 10d");
  ASSERT_EQ(l.tasks.size(), 5u);
  EXPECT_EQ(l.tasks[1].row, 0);  // after A on A's row
  EXPECT_EQ(l.tasks[2].row, 1);  // overlaps A
  EXPECT_EQ(l.tasks[3].row, 0);
  EXPECT_EQ(l.tasks[4].row, 1);  // the label beside the 1-day bar takes row 0's room
  EXPECT_EQ(l.chart.height, 2 * 32);
}

// Eleven working days from Monday 1 January end on the 16th, so the chart is 15 days wide. The
// first weekend, from Saturday the 6th, begins 5 days in, and Saturday and Sunday merge into one
// strip.
TEST(GanttLayout, ExcludedDaysAsMergedStrips) {
  const gantt::Layout l = layoutOf("gantt\nexcludes weekends\nA : 2024-01-01, 11d");
  // Two weekends within the range, each one strip of two days.
  ASSERT_EQ(l.excluded.size(), 2u);
  const double dayWidth = l.chart.width / 15;  // the range ends on the 16th
  EXPECT_NEAR(l.excluded[0].x, l.chart.x + 5 * dayWidth, 1e-9);
  EXPECT_NEAR(l.excluded[0].width, 2 * dayWidth, 1e-9);
  // Over 2010 days the layout draws no strips at all.
  EXPECT_EQ(layoutOf("gantt\nexcludes weekends\nA : 2024-01-01, 2010d").excluded.size(), 0u);
}

// Markers come first in the drawing, and each task group's classes follow the order done, active,
// crit, milestone, vert. An id that is not plain is replaced by "task" and the task's 1-based
// position, so Two becomes task2. A crit task keeps the done fill when it is done and gets the
// crit fill otherwise. The title is the drawing's last child.
TEST(GanttSvg, ClassesColoursAndIds) {
  const auto svg = test_support::drawnSvg(
      "gantt\ntitle Plan\nsection A\nOne : done, crit, o.1, 2024-01-01, 3d\n"
      "Two : active, t w, 2024-01-02, 3d\nThree : crit, 2024-01-03, 1d\nsection B\n"
      "M : milestone, 2024-01-04, 0d\nV : vert, crit, 2024-01-02, 0d\n");
  ASSERT_TRUE(svg);
  const auto tasks = elementsWithClass(*svg, "task");
  ASSERT_EQ(tasks.size(), 5u);
  // The marker first, under the bars.
  EXPECT_EQ(*tasks[0]->attr("class"), "task task-crit task-vert");
  EXPECT_EQ(*tasks[0]->all("path")[0]->attr("stroke-dasharray"), "4 3");
  EXPECT_EQ(*tasks[0]->all("path")[0]->attr("stroke"), "#FF4444");
  EXPECT_EQ(*tasks[1]->attr("class"), "task task-done task-crit");
  EXPECT_EQ(*tasks[1]->attr("data-id"), "o.1");
  EXPECT_EQ(*tasks[2]->attr("data-id"), "task2");  // "t w" is no plain id
  auto rect = [&](int i) { return tasks[std::size_t(i)]->all("rect")[0]; };
  EXPECT_EQ(*rect(1)->attr("fill"), "#D3D3D3");
  EXPECT_EQ(*rect(1)->attr("stroke"), "#FF4444");
  EXPECT_EQ(*rect(3)->attr("fill"), "#FF8888");
  const auto sections = elementsWithClass(*svg, "section");
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_TRUE(sections[1]->hasClass("section-1"));
  EXPECT_EQ(elementsWithClass(*svg, "title")[0]->allText(), "Plan");
  EXPECT_EQ(svg->children.back()->attr("class") ? *svg->children.back()->attr("class") : "",
            "title");  // drawn last, and no heading band
}

// Charts read back: labels inside their bars or beside them over nothing else, tick and marker
// labels apart, in every theme; spans from an hour to centuries.
TEST(GanttReadability, DrawingsReadCleanly) {
  using namespace test_support;
  // Builds a plan in which each tag, start and length follows from the task's number by
  // remainders, so every run draws the same chart. A section starts every tasks/sections tasks,
  // and every third task starts after the one before it. Other starts are dates from January to
  // June on days 10 to 19. Lengths run from 1 to 9 days, and now and then a marker is added.
  auto plan = [](int tasks, int sections, bool compact) {
    std::string s = "gantt\ntitle A project plan\nexcludes weekends\n";
    if (compact) s += "displayMode compact\n";
    const char* names[] = {"Write the brief", "Design", "Build the parser", "QA", "Ship it"};
    for (int i = 0; i < tasks; ++i) {
      if (i % std::max(1, tasks / sections) == 0) s += "section Phase " + std::to_string(i) + "\n";
      const std::string id = "t" + std::to_string(i);
      const char* tag = i % 11 == 5 ? "milestone, " : i % 7 == 3 ? "crit, " : i % 5 == 1 ? "done, " : "";
      const std::string start = i == 0 ? "2024-01-01" : i % 3 == 0 ? "after t" + std::to_string(i - 1)
                                                                   : "2024-0" + std::to_string(1 + i % 6) + "-1" + std::to_string(i % 10);
      s += std::string(names[i % 5]) + " " + std::to_string(i) + " : " + tag + id + ", " + start +
           ", " + std::to_string(1 + i % 9) + "d\n";
      if (i % 13 == 7) s += "Gate " + std::to_string(i) + " : vert, 2024-0" + std::to_string(1 + i % 6) + "-15, 0d\n";
    }
    return s;
  };
  std::vector<std::string> sources = {"gantt", "gantt\ntitle Only a title that is rather long indeed",
                                      plan(40, 6, false), plan(40, 6, true), plan(300, 20, true)};
  // Each span is drawn with the default axis format and with a long one. Two markers one minute
  // apart check that their labels are kept apart.
  for (const char* span : {"1h", "6h", "1d", "3d", "2w", "2M", "6M", "1y", "3y", "20y", "300y"}) {
    for (const char* format : {"", "axisFormat %A %e %B %Y %H:%M\n"})
      sources.push_back(std::string("gantt\n") + format + "A : 2024-01-01, " + span +
                        "\nB : 2024-01-01 07:00, 30m\nC : vert, 2024-01-01 08:00, 0d\n"
                        "D : vert, 2024-01-01 08:01, 0d\n");
  }
  for (const std::string& source : sources) {
    inEveryTheme(source, [](const XmlElement& svg) {
      Scene scene;
      scene.drawing = viewBox(svg);
      std::map<const XmlElement*, std::string> names;
      std::string error;
      // Bands are added first, so each task box can record the bands that contain it. Names count
      // from band 0, as the size is read before the new entry.
      for (const XmlElement* band : elementsWithClass(svg, "section")) {
        const std::string name = "band " + std::to_string(names.size());
        names[band] = name;
        scene.shapes.push_back({name, *shapeExtent(*band->children[0], {}, &error)});
      }
      for (const XmlElement* task : elementsWithClass(svg, "task")) {
        // Markers are left out of the shapes; their labels are still checked by addTexts as texts.
        if (task->hasClass("task-vert")) continue;
        const std::string name = "task " + *task->attr("data-id");
        std::vector<std::string> within;
        // Each task group holds its shape first and its label group second, and the readers here
        // rely on that order.
        const Box box = *shapeExtent(*task->children[0], {}, &error);
        for (const Shape& s : scene.shapes)
          if (s.box.contains(box)) within.push_back(s.name);
        scene.shapes.push_back({name, box, within});
        const XmlElement& label = *task->children[1];
        // A label outside its bar is tied to no shape, so it must lie over nothing else. A label
        // inside its bar belongs to that bar.
        if (!label.hasClass("outside")) names[&label] = name;
      }
      addTexts(scene, svg, names);
      EXPECT_EQ(error, "");
      EXPECT_EQ(problems(scene), std::vector<std::string>{});
    });
  }
}

}  // namespace
