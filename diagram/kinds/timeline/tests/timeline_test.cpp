// Timelines: periods, events and sections read, laid out both ways, coloured, and read back.
#include "kinds/timeline/timeline.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "diagnostics/codes.h"
#include "testing/drawing.h"
#include "testing/fixtures.h"
#include "testing/print.h"
#include "testing/readability.h"

namespace {

using namespace pw::diagram;
using test_support::elementsWithClass;

// Each period as "LABEL[section]: EVENT | EVENT".
std::vector<std::string> periods(const timeline::Ir& ir) {
  std::vector<std::string> out;
  for (const timeline::Period& p : ir.periods) {
    // A period with no section prints "-". Each event adds " LABEL |", so a period without events
    // ends at the colon.
    std::string s = p.label.text + "[" + (p.section ? std::to_string(*p.section) : "-") + "]:";
    for (const timeline::Event& e : p.events) s += " " + e.label.text + " |";
    out.push_back(s);
  }
  return out;
}

TEST(TimelineParse, PeriodsEventsAndSections) {
  struct Case {
    const char* body;
    std::vector<std::string> periods;
    Diagnostics warnings;
  };
  const Case cases[] = {
      {"2021 : Launch : Beta\n2022 : GA", {"2021[-]: Launch | Beta |", "2022[-]: GA |"}, {}},
      {"12:30 : lunch", {"12[-]: :30 | lunch |"}, {}},
      {": early\n2020\n  : more : and more %% a comment\n: last:",
       {"2020[-]: more | and more | last |"},
       {{codes::syntax, 2, 1, "an event with no period"}}},
      {"A\nsection One\nB : b #amp; c\nsection Empty\nsection Two\nC",
       {"A[-]:", "B[0]: b & c |", "C[2]:"}, {}},
      {" : x\n2020 :: y", {"2020[-]: : | y |"}, {{codes::syntax, 2, 2, "an event with no period"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Statements are numbered from the header, which is why expected warning lines start at 2.
    const ParseResult<timeline::Ir> r = timeline::parse(std::string("timeline\n") + c.body);
    ASSERT_TRUE(r.ir);
    EXPECT_EQ(periods(*r.ir), c.periods);
    EXPECT_EQ(r.warnings, c.warnings);
  }
  const ParseResult<timeline::Ir> td = timeline::parse("timeline TB\ntitle History\n1990 : x");
  ASSERT_TRUE(td.ir);
  EXPECT_TRUE(td.ir->topDown);
  EXPECT_EQ(td.ir->title, "History");
  EXPECT_EQ(timeline::size(*td.ir).nodes, 2u);
  const ParseResult<timeline::Ir> odd = timeline::parse("timeline sideways");
  // Column 10 is where "sideways" starts, after "timeline ".
  EXPECT_EQ(odd.warnings, (Diagnostics{{codes::syntax, 1, 10, "sideways"}}));
  const ParseResult<timeline::Ir> none = timeline::parse("history\n1990");
  EXPECT_FALSE(none.ir);
  // A missing header leaves no Ir at all.
  EXPECT_EQ(none.warnings, (Diagnostics{{codes::syntax, 1, 1, "missing timeline header"}}));
}

timeline::Layout layoutOf(std::string_view body) {
  const ParseResult<timeline::Ir> r = timeline::parse(body);
  EXPECT_TRUE(r.ir);
  // All layout tests share the test measure, a font size of 14 and an empty config, which makes
  // the box sizes in the expectations below fixed numbers.
  return timeline::layout(*r.ir, timeline::LayoutOptions{test_support::tenPerByte(), 14, Value::object()});
}

TEST(TimelineLayout, LeftToRight) {
  const timeline::Layout l =
      layoutOf("timeline\nsection Early\n2021 : Launch : Beta\n2022 : GA\nsection Late\n2023");
  // Boxes 150 wide, 12 apart; a one-line box is 18 + 20 high.
  ASSERT_EQ(l.sections.size(), 2u);
  EXPECT_EQ(l.sections[0].text.box.x, 20);
  // The section spans its two periods: 2 × 150 + 12 = 312.
  EXPECT_EQ(l.sections[0].text.box.w, 312);
  ASSERT_EQ(l.periods.size(), 3u);
  // The second period is one box and one gap to the right: 20 + 150 + 12 = 182.
  EXPECT_EQ(l.periods[1].box.x, 182);
  EXPECT_EQ(l.periods[0].box.y, 20 + 38 + 12);
  // The axis sits 6 below a gap under the periods' row: 70 + 38 + 12 + 6.
  EXPECT_EQ(l.axisFrom.y, 70 + 38 + 12 + 6);
  // The axis runs past the last period by one gap: 20 + 450 + 24 + 12 = 506.
  EXPECT_EQ(l.axisTo.x, 20 + 3 * 150 + 2 * 12 + 12);
  ASSERT_EQ(l.events.size(), 3u);
  EXPECT_EQ(l.events[0].text.box.y, l.axisFrom.y + 18);
  EXPECT_EQ(l.events[1].text.box.y, l.events[0].text.box.y + 38 + 12);
  ASSERT_EQ(l.connectors.size(), 2u);
  // Connectors drop from a period's bottom edge.
  EXPECT_EQ(l.connectors[0].from.y, l.periods[0].box.y + 38);
  EXPECT_EQ(l.connectors[0].to.y, l.events[1].text.box.y);  // the last event's top
  // The height covers the last event plus a 20 margin, rounded up.
  EXPECT_EQ(l.height, std::ceil(l.events[1].text.box.y + 38 + 20));
  EXPECT_EQ(l.width, l.axisTo.x + 20);
}

TEST(TimelineLayout, TopDown) {
  const timeline::Layout l = layoutOf("timeline TD\nsection Era\n2021 : Launch : Beta\n2022");
  ASSERT_EQ(l.periods.size(), 2u);
  // S is the width of the section column in top-down mode.
  const double S = 30 + 20;  // "Era", bold, and 20
  EXPECT_EQ(l.periods[0].box.x, 20 + S + 12);
  EXPECT_EQ(l.axisFrom.x, 20 + S + 12 + 150 + 12 + 6);
  ASSERT_EQ(l.events.size(), 2u);
  EXPECT_EQ(l.events[0].text.box.x, l.axisFrom.x + 18);
  // Events of one period step sideways by a box width plus a gap: 150 + 12 = 162.
  EXPECT_EQ(l.events[1].text.box.x, l.events[0].text.box.x + 162);
  EXPECT_EQ(l.events[1].text.box.y, l.periods[0].box.y);
  EXPECT_EQ(l.periods[1].box.y, l.periods[0].box.y + 38 + 12);
  ASSERT_EQ(l.sections.size(), 1u);
  // In top-down mode, the section spans the height of its two periods and the gap between them.
  EXPECT_EQ(l.sections[0].text.box.h, 2 * 38 + 12);
  EXPECT_EQ(l.axisTo.y, l.periods[1].box.y + 38 + 12 + 6);
  EXPECT_EQ(l.connectors[0].to.x, l.events[1].text.box.x);
}

TEST(TimelineSvg, ColourSlots) {
  const std::string body = "timeline\nBefore\nsection A\n2021 : x\nsection B\n2022 : y";
  const auto svg = test_support::drawnSvg(
      "%%{init: {'themeVariables': {'cScale1': '#123456', 'cScaleLabel1': 'nonsense!'}}}%%\n" + body);
  ASSERT_TRUE(svg);
  const auto periods = elementsWithClass(*svg, "period");
  ASSERT_EQ(periods.size(), 3u);
  // With sections, a period takes its section's slot; one before them takes slot 0.
  EXPECT_EQ(*periods[0]->all("rect")[0]->attr("fill"), *periods[1]->all("rect")[0]->attr("fill"));
  EXPECT_EQ(*periods[2]->all("rect")[0]->attr("fill"), "#123456");
  EXPECT_EQ(*elementsWithClass(*svg, "event")[1]->all("rect")[0]->attr("fill"), "#123456");
  const RenderResult r = render("%%{init: {'themeVariables': {'cScaleLabel1': 'nonsense!'}}}%%\n" + body);
  EXPECT_EQ(r.warnings, (Diagnostics{{codes::theme, 0, 0, "cScaleLabel1: invalid colour"}}));
  const auto single = test_support::drawnSvg(
      "---\nconfig:\n  timeline:\n    disableMulticolor: true\n---\n" + body);
  ASSERT_TRUE(single);
  const auto fills = elementsWithClass(*single, "period");
  // With disableMulticolor, boxes from different sections share one fill.
  EXPECT_EQ(*fills[0]->all("rect")[0]->attr("fill"), *fills[2]->all("rect")[0]->attr("fill"));
  EXPECT_EQ(elementsWithClass(*svg, "axis").size(), 1u);
  // Only 2021 and 2022 have events, which is why there are two connectors.
  EXPECT_EQ(elementsWithClass(*svg, "connector").size(), 2u);
}

// Timelines read back in both directions: texts inside their boxes, boxes apart, connectors
// from their period, in every theme.
TEST(TimelineReadability, DrawingsReadCleanly) {
  using namespace test_support;
  auto history = [](const char* direction, int events, bool sections) {
    std::string s = std::string("timeline ") + direction + "\ntitle A history of things\n";
    // Periods cycle through 1, 2 and 3 events. The `i < events` check can end the last period
    // early, so exactly `events` events are written.
    for (int i = 0, period = 0; i < events; ++period) {
      // When sections are on, a new section opens every fourth period.
      if (sections && period % 4 == 0) s += "section Era " + std::to_string(period / 4) + "\n";
      s += std::to_string(1900 + period * 7);
      for (int k = 0; k < 1 + period % 3 && i < events; ++k, ++i)
        s += std::string(" : ") + (i % 4 == 0 ? "An event with a rather long description " : "Event ") +
             std::to_string(i);
      s += "\n";
    }
    return s;
  };
  // The bare headers cover diagrams with nothing to lay out.
  const std::string sources[] = {"timeline", "timeline TD", history("LR", 60, true),
                                 history("TD", 60, true), history("LR", 12, false),
                                 history("TD", 12, false)};
  for (const std::string& source : sources) {
    inEveryTheme(source, [](const XmlElement& svg) {
      Scene scene;
      scene.drawing = viewBox(svg);
      std::map<const XmlElement*, std::string> names;
      std::string error;
      for (const char* cls : {"section", "period", "event"}) {
        for (const XmlElement* e : elementsWithClass(svg, cls)) {
          // data-id tells apart boxes of the same class, so every reported problem names the box
          // involved.
          const std::string name = std::string(cls) + " " + *e->attr("data-id");
          names[e] = name;
          // The first child is the box's rect, because appendBox writes the rect before the text.
          scene.shapes.push_back({name, *shapeExtent(*e->children[0], {}, &error)});
        }
      }
      // names lets addTexts attribute each text to the box that contains it.
      addTexts(scene, svg, names);
      EXPECT_EQ(problems(scene), std::vector<std::string>{});
    });
  }
}

}  // namespace
