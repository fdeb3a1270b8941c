// The shared readability checks: a clean scene passes, and each planted fault is named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/readability.h"

namespace {

using namespace pw::diagram;
using namespace pw::diagram::test_support;

// Two nodes in a group, joined by an edge, each with its text; a title over them.
Scene clean() {
  Scene s;
  // Boxes are x0, y0, x1, y1; the drawing is 200 square from the origin.
  s.drawing = {0, 0, 200, 200};
  // The group is shapes[0], so shapes[1] is node a. Both nodes name the group as their holder; the
  // group names none.
  s.shapes = {{"group", {10, 30, 190, 190}, {}, false},
              {"a", {20, 40, 80, 70}, {"group"}},
              {"b", {20, 140, 80, 170}, {"group"}}};
  // texts[0] is the title above the group, tied to no shape; A and B each name the node they sit
  // in.
  s.texts = {{"Title", {80, 5, 120, 25}, ""},
             {"A", {40, 45, 60, 65}, "a"},
             {"B", {40, 145, 60, 165}, "b"}};
  // The connector runs straight down x = 50, from a's bottom edge at y 70 to b's top edge at y
  // 140.
  s.connectors = {{"a-b", {{50, 70}, {50, 140}}, "a", "b"}};
  return s;
}

TEST(ReadabilityChecks, CleanSceneHasNoProblem) {
  // Comparing against an empty vector prints every problem found if this fails.
  EXPECT_EQ(problems(clean()), std::vector<std::string>{});
}

TEST(ReadabilityChecks, EachPlantedFaultIsNamed) {
  struct Case {
    const char* fault;
    void (*plant)(Scene&);
    const char* expected;  // the start of the one problem found
  };
  // Each plant should raise exactly one problem. Moving a to x0 0 puts it left of the group's x0
  // of 10. Ending the connector at y 120 leaves it 20 short of b's top.
  const Case cases[] = {
      {"text on text", [](Scene& s) { s.texts[0].box = {35, 50, 55, 60}; s.texts[0].in = "a"; },
       "text \"Title\" [35,50 55,60] lies over text \"A\""},
      {"text out of its shape", [](Scene& s) { s.texts[1].box = {70, 45, 95, 65}; },
       "text \"A\" [70,45 95,65] leaves its shape a"},
      {"text out of the drawing", [](Scene& s) { s.texts[0].box = {180, 5, 210, 25}; },
       "text \"Title\" [180,5 210,25] leaves the drawing"},
      {"text over another box", [](Scene& s) { s.texts[0].box = {70, 45, 90, 60}; s.texts[0].in = "group"; },
       "text \"Title\" [70,45 90,60] lies over a"},
      {"box over box", [](Scene& s) { s.shapes.push_back({"c", {70, 60, 100, 90}, {"group"}}); },
       "a [20,40 80,70] overlaps c"},
      {"box out of its holder", [](Scene& s) { s.shapes[1].box = {0, 40, 60, 70}; },
       "group [10,30 190,190] does not hold a"},
      {"connector off its end", [](Scene& s) { s.connectors[0].points.back() = {50, 120}; },
       "a-b ends at 50,120, away from b"},
      {"connector through a box", [](Scene& s) {
         // c spans y 95 to 115 and x 30 to 70, across the connector's path at x = 50.
         s.shapes.push_back({"c", {30, 95, 70, 115}, {"group"}});
       }, "a-b passes through c"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh clean scene, so faults never pile up.
    Scene s = clean();
    c.plant(s);
    const std::vector<std::string> found = problems(s);
    // ASSERT returns from the whole test, so a case that finds zero or several problems hides
    // every case after it.
    ASSERT_EQ(found.size(), 1u) << c.fault << ": " << testing::PrintToString(found);
    // Only the start of the message is compared; anything after the expected prefix is free.
    EXPECT_EQ(found[0].substr(0, std::string(c.expected).size()), c.expected) << c.fault;
  }
}

TEST(ReadabilityChecks, TextsReadBackFromTheSvg) {
  // The group is shifted to (100, 50), and its two lines of "ab" sit at y ±6.5, anchored at their
  // middle; the second line is a nested bold span.
  const XmlResult xml = parseXml(
      R"x(<svg viewBox="0 0 300 100" font-size="10"><g transform="translate(100 50)">)x"
      R"x(<text x="0" y="-6.5" text-anchor="middle"><tspan x="0" y="-6.5">ab</tspan>)x"
      R"x(<tspan x="0" y="6.5"><tspan font-weight="bold">ab</tspan></tspan></text></g></svg>)x");
  ASSERT_TRUE(xml.root) << xml.error;
  // The drawing box comes from the viewBox, so x1 is its width of 300.
  const Box drawing = viewBox(*xml.root);
  EXPECT_EQ(drawing.x1, 300);
  const std::vector<TextBox> texts = readTexts(*xml.root);
  ASSERT_EQ(texts.size(), 1u);
  // The two line spans join with a newline, and the nested bold span's text is included.
  EXPECT_EQ(texts[0].text, "ab\nab");
  // The expected edges are the group's y of 50 shifted by the outer line positions, plus 6.5 more
  // each way: 37 to 63.
  EXPECT_NEAR(texts[0].box.y0, 50 - 6.5 - 6.5, 1e-9);
  EXPECT_NEAR(texts[0].box.y1, 50 + 6.5 + 6.5, 1e-9);
  EXPECT_NEAR(texts[0].box.x0 + texts[0].box.x1, 200, 1e-9);  // centred on x = 100
  // Only a lower bound is set, so the test does not depend on exact glyph advances.
  EXPECT_GT(texts[0].box.x1 - texts[0].box.x0, 10);
  ASSERT_EQ(texts[0].path.size(), 2u);
  // path holds two elements, and the translated g comes second.
  EXPECT_EQ(texts[0].path[1]->name, "g");
}

}  // namespace
