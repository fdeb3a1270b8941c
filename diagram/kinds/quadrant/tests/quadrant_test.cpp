// Quadrant charts: parser, layout (label placement above all) and the SVG they make.
#include "kinds/quadrant/quadrant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "diagram.h"
#include "testing/fixtures.h"
#include "testing/print.h"
#include "testing/readability.h"
#include "testing/xml_check.h"
#include "text/number_text.h"

namespace {

using namespace pw::diagram;
using test_support::parseXml;
using test_support::XmlElement;

// Makes every text 10 units wide per byte, so sizes in the layout tests are predictable, e.g.
// "Bad" is 30.
const MeasureFn& kTenPerByte = test_support::tenPerByte();

// Wraps the entries under the quadrantChart key, the section the layout reads.
Value sectionConfig(std::vector<std::pair<std::string, Value>> entries) {
  return test_support::sectionConfig("quadrantChart", std::move(entries));
}

// Parses with default options and lays out at font size 14; a failed parse fails the expectation
// and gives an empty Layout.
quadrant::Layout layoutOf(std::string_view body, const Value& config = Value::object()) {
  ParseResult<quadrant::Ir> parsed = quadrant::parse(body);
  EXPECT_TRUE(parsed.ir);
  if (!parsed.ir) return {};
  return quadrant::layout(*parsed.ir, quadrant::LayoutOptions{kTenPerByte, 14, config});
}

// Same 0.01 tolerance as the layout's own test, so labels that only touch pass.
bool overlap(const quadrant::Box& a, const quadrant::Box& b) {
  return std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x) > 0.01 &&
         std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y) > 0.01;
}

// ---- Parser ----

TEST(QuadrantParse, Statements) {
  struct Case {
    std::string_view body;
    // Points are written as "label x y class", with "-" for no class.
    std::vector<std::string> points;  // "label x y class"
    Diagnostics warnings;
  };
  // Cases cover plain, quoted and class points, out-of-range points, malformed statements of
  // several kinds, and dropped styles. In the style case the point is still kept and
  // "stroke-width: 2px" is accepted.
  const Case cases[] = {
      {"quadrantChart\nA: [0.3, 0.6]\n  \"B c\" : [ 1 , +0 ]\nC:::hot: [0.2,0.8]",
       {"A 0.3 0.6 -", "B c 1 0 -", "C 0.2 0.8 hot"},
       {}},
      {"quadrantChart\nPoint A: [1.2, 0.3]\nP: [-0.1, 0.5]",
       {},
       {{"diagram/syntax", 2, 1, "point \"Point A\" outside [0, 1]: 1.2, 0.3"},
        {"diagram/syntax", 3, 1, "point \"P\" outside [0, 1]: -0.1, 0.5"}}},
      {"quadrantChart\nx-axis Low --> Mid --> High\n: [0.1, 0.2]\nA: [x, 0.2]\nA: [0.1 0.2]\n"
       "A:::1x: [0.1, 0.2]\nsomething else\nquadrant-5 Q",
       {},
       {{"diagram/syntax", 2, 1, "x-axis Low --> Mid --> High"},
        {"diagram/syntax", 3, 1, ": [0.1, 0.2]"},
        {"diagram/syntax", 4, 1, "A: [x, 0.2]"},
        {"diagram/syntax", 5, 1, "A: [0.1 0.2]"},
        {"diagram/syntax", 6, 1, "A:::1x: [0.1, 0.2]"},
        {"diagram/syntax", 7, 1, "something else"},
        {"diagram/syntax", 8, 1, "quadrant-5 Q"}}},
      {"quadrantChart\nA: [0.5, 0.5] color #fff, opacity: 1, radius: big, stroke-width: 2px",
       {"A 0.5 0.5 -"},
       {{"diagram/style-dropped", 2, 1, "color #fff"},
        {"diagram/style-dropped", 2, 1, "opacity: 1"},
        {"diagram/style-dropped", 2, 1, "radius: big"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const ParseResult<quadrant::Ir> r = quadrant::parse(c.body);
    ASSERT_TRUE(r.ir);
    EXPECT_EQ(r.warnings, c.warnings);
    std::vector<std::string> points;
    for (const quadrant::Point& p : r.ir->points) {
      // decimalText prints "+0" as 0 and 1.0 as 1, matching the expected strings.
      points.push_back(p.label.text + " " + decimalText(p.x) + " " + decimalText(p.y) + " " +
                       p.className.value_or("-"));
    }
    EXPECT_EQ(points, c.points);
  }
}

TEST(QuadrantParse, AxesQuadrantsTitleAndStyles) {
  ParseOptions options;
  options.title = "From front matter";
  // The body covers axes, quadrants, entity codes, an accessibility title, a repeated class and
  // style caps; "quadrant-2" alone leaves quadrant 2 unset.
  const ParseResult<quadrant::Ir> r = quadrant::parse(
      "quadrantChart\n"
      "x-axis Low Reach --> High Reach\n"
      "y-axis \"`**Low**`\"\n"
      "quadrant-1 We should expand\nquadrant-3 #lt;Re-evaluate#gt;\nquadrant-2\n"
      "accTitle: Reach\n"
      "classDef hot color: #ff0000, radius: 9\n"
      "classDef hot color: #00ff00, stroke-width: 80\n"
      "A:::hot: [0.2, 0.8]\n"
      "B:::hot: [0.3, 0.8] color: blue, Stroke-Color: #123\n"
      "C: [0.5, 0.5] radius: 200\n"
      "D:::none: [0.5, 0.5]\n",
      options);
  ASSERT_TRUE(r.ir);
  // Style caps and unknown classes give no warnings.
  EXPECT_EQ(r.warnings, Diagnostics{});
  const quadrant::Ir& ir = *r.ir;
  EXPECT_EQ(ir.title, "From front matter");
  EXPECT_EQ(ir.accTitle, "Reach");
  EXPECT_EQ(ir.xLeft->text, "Low Reach");
  EXPECT_EQ(ir.xRight->text, "High Reach");
  EXPECT_EQ(ir.yBottom->text, "**Low**");
  EXPECT_TRUE(ir.yBottom->markdown);
  EXPECT_FALSE(ir.yTop);
  EXPECT_EQ(ir.quadrants[0]->text, "We should expand");
  EXPECT_FALSE(ir.quadrants[1]);
  EXPECT_EQ(ir.quadrants[2]->text, "<Re-evaluate>");
  // The later class definition replaces the earlier; a point's own values win over its class.
  EXPECT_EQ(ir.points[0].style.color, "#00ff00");
  // Radius 9 from the first definition is gone, because the later definition replaces the style
  // whole.
  EXPECT_FALSE(ir.points[0].style.radius);
  // 80 is capped at 50.
  EXPECT_EQ(ir.points[0].style.strokeWidth, 50);
  EXPECT_EQ(ir.points[1].style.color, "blue");
  // The property name is case-insensitive, and "#123" counts as a colour.
  EXPECT_EQ(ir.points[1].style.strokeColor, "#123");
  // 200 is capped at 100.
  EXPECT_EQ(ir.points[2].style.radius, 100);
  // An undefined class is ignored without a warning.
  EXPECT_FALSE(ir.points[3].style.color);

  // An empty title statement clears the title from the options.
  EXPECT_EQ(quadrant::parse("quadrantChart\ntitle\n", options).ir->title, std::nullopt);
  const ParseResult<quadrant::Ir> bad = quadrant::parse("%% c\n  pie\nA: [0.1, 0.1]");
  EXPECT_FALSE(bad.ir);
  EXPECT_EQ(bad.warnings,
            (Diagnostics{{"diagram/syntax", 2, 3, "missing quadrantChart header"}}));
}

// ---- Layout ----

TEST(QuadrantLayout, PointsMoveQuadrantAndAxisLabels) {
  const std::string base =
      "quadrantChart\nx-axis Low --> High\ny-axis Bad --> Good\nquadrant-1 One\nquadrant-3 Three\n";
  // Without points, quadrant labels are centred and x labels sit above the plot.
  const quadrant::Layout empty = layoutOf(base);
  EXPECT_FALSE(empty.hasPoints);
  const quadrant::Box& q1 = empty.quadrants[0].box;
  const quadrant::Box& l1 = empty.quadrants[0].label->box;
  EXPECT_NEAR(l1.y + l1.height / 2, q1.y + q1.height / 2, 0.01);
  EXPECT_NEAR(l1.x + l1.width / 2, q1.x + q1.width / 2, 0.01);
  // Axes come in the order x-left, x-right, y-bottom, y-top.
  ASSERT_EQ(empty.axes.size(), 4u);
  EXPECT_EQ(empty.axes[0].key, "x-left");
  EXPECT_LT(empty.axes[0].text.box.y, empty.plot.y);  // x labels at the top
  EXPECT_TRUE(empty.axes[2].rotate);
  EXPECT_LT(empty.axes[2].text.box.x, empty.plot.x);  // y labels at the left
  EXPECT_EQ(empty.axes[2].text.box.height, 30);       // "Bad" turned a quarter

  // One point moves the quadrant label to the top, 5 below the quadrant's edge, and the x labels
  // to the bottom, left-aligned 5 into their half.
  const quadrant::Layout one = layoutOf(base + "A: [0.5, 0.5]\n");
  EXPECT_TRUE(one.hasPoints);
  EXPECT_EQ(one.quadrants[0].label->box.y, one.quadrants[0].box.y + 5);
  EXPECT_GT(one.axes[0].text.box.y, one.plot.y + one.plot.height);
  EXPECT_EQ(one.axes[0].text.box.x, one.plot.x + 5);  // left-aligned in its half

  // chartWidth given as the text "300" is read as a number.
  const quadrant::Layout right =
      layoutOf(base, sectionConfig({{"yAxisPosition", Value::string("right")},
                                    {"xAxisPosition", Value::string("bottom")},
                                    {"chartWidth", Value::string("300")}}));
  EXPECT_GT(right.axes[2].text.box.x, right.plot.x + right.plot.width);
  EXPECT_GT(right.axes[0].text.box.y, right.plot.y + right.plot.height);
  EXPECT_LE(right.width, 300);
}

TEST(QuadrantLayout, LabelCandidates) {
  // Two points at one place: below, then above.
  const quadrant::Layout same = layoutOf("quadrantChart\nA: [0.5, 0.5]\nB: [0.5, 0.5]\n");
  const quadrant::PointLayout& a = same.points[0];
  const quadrant::PointLayout& b = same.points[1];
  EXPECT_EQ(a.label->box.y, a.cy + a.r + 5);
  EXPECT_EQ(b.label->box.y + b.label->box.height, b.cy - b.r - 5);
  EXPECT_EQ(same.width, 500);  // the plot and its padding, not grown

  // Near the bottom-right corner, below, above and right leave the frame: left is taken.
  const quadrant::Layout corner = layoutOf("quadrantChart\nCorner: [0.98, 0.05]\n");
  const quadrant::PointLayout& c = corner.points[0];
  EXPECT_LT(c.label->box.x + c.label->box.width, c.cx);
  EXPECT_EQ(corner.width, 500);

  // No candidate fits inside the narrowest chart: the first free one (below) is taken and the
  // frame grows to 2 beyond it where it crosses, moving everything right.
  const quadrant::Layout grown =
      layoutOf("quadrantChart\nA long point label: [0, 0]\n",
               sectionConfig({{"chartWidth", Value::number(100)},
                              {"chartHeight", Value::number(100)}}));
  const quadrant::PointLayout& p = grown.points[0];
  const quadrant::Box& g = p.label->box;
  EXPECT_EQ(g.y, p.cy + p.r + 5);
  EXPECT_EQ(g.x, 2);
  EXPECT_EQ(grown.width, std::ceil(100 + g.width / 2 - 5 + 2));  // 60 of 120 left of the plot's edge at 5
  EXPECT_EQ(grown.height, g.y + g.height + 2);
  EXPECT_EQ(grown.plot.x, 5 + g.width / 2 - 5 + 2);
}

// Crowded corners: forty points, ten to a corner a little apart, with the built-in widths; no
// label over a label or another point's circle.
TEST(QuadrantLayout, CrowdedCornersKeepLabelsApart) {
  // Each point goes to a corner by i % 4, and is k = i / 4 within it. Points spread in three
  // columns 0.1 apart and rows 0.09 apart; odd corners start at x 0.72, corners 0 and 1 at y 0.7.
  std::string body = "quadrantChart\nquadrant-1 Expand\nquadrant-3 Drop\n";
  for (int i = 0; i < 40; ++i) {
    const int corner = i % 4, k = i / 4;
    const double x = (corner % 2 ? 0.72 : 0.03) + 0.1 * (k % 3);
    const double y = (corner < 2 ? 0.7 : 0.02) + 0.09 * (k / 3);
    body += "Item " + std::to_string(i) + ": [" + decimalText(x) + ", " + decimalText(y) + "]\n";
  }
  ParseResult<quadrant::Ir> parsed = quadrant::parse(body);
  // The built-in measure gives realistic label widths rather than the fixed ten per byte.
  const quadrant::Layout l =
      quadrant::layout(*parsed.ir, quadrant::LayoutOptions{builtinMeasure(), 14, Value::object()});
  // Each pair is checked both ways: label against label and label against the other point's
  // circle.
  for (const quadrant::PointLayout& p : l.points) {
    for (const quadrant::PointLayout& q : l.points) {
      if (&p == &q) continue;
      EXPECT_FALSE(overlap(p.label->box, q.label->box)) << p.index << " " << q.index;
      EXPECT_FALSE(overlap(p.label->box, {q.cx - q.r, q.cy - q.r, 2 * q.r, 2 * q.r}))
          << p.index << " over point " << q.index;
    }
  }
}

// ---- SVG ----

TEST(QuadrantSvg, StructureColoursAndStyles) {
  const RenderResult r = render(
      "quadrantChart\ntitle Reach\nquadrant-1 One\nclassDef hot color: #ff0000\n"
      "A:::hot: [0.2, 0.8]\nB:::hot: [0.3, 0.7] color: #0000ff, stroke-width: 2\n");
  ASSERT_TRUE(r.svg);
  const std::string& svg = *r.svg;
  EXPECT_NE(svg.find(R"(aria-roledescription="quadrantChart")"), std::string::npos);
  EXPECT_NE(svg.find(R"(class="zel-diagram zel-diagram-quadrant zel-theme-default")"),
            std::string::npos);
  EXPECT_NE(svg.find(R"(<g class="quadrant quadrant-1" data-id="1"><rect)"), std::string::npos);
  // Point A takes the class colour and the default radius 5.
  EXPECT_NE(svg.find(R"(r="5" fill="#ff0000"/>)"), std::string::npos);
  // B's own colour overrides the class's and also sets its stroke.
  EXPECT_NE(svg.find(R"(fill="#0000ff" stroke="#0000ff" stroke-width="2"/>)"), std::string::npos);
  EXPECT_NE(svg.find(R"(<path class="border-internal" d="M)"), std::string::npos);
  EXPECT_NE(svg.find(R"(class="title" fill=)"), std::string::npos);
  EXPECT_TRUE(parseXml(svg).root);

  // EC (236) moves 0.15 toward FF: 236 + 0.15 × 19 = 238.85, giving EF. 10, 20, 30 halved toward
  // zero give 08, 10, 18.
  EXPECT_EQ(quadrant::mix("#ECECFF", "#ffffff", 0.15), "#EFEFFF");
  EXPECT_EQ(quadrant::mix("#102030", "#000000", 0.5), "#081018");
  EXPECT_EQ(quadrant::mix("red", "#000000", 0.5), "red");

  // The dark theme darkens the quadrants from 1 to 4; the light ones lighten.
  for (const char* theme : {"default", "dark"}) {
    RenderOptions options;
    options.theme = theme;
    const RenderResult t = render("quadrantChart\nA: [0.1, 0.1]\n", options);
    const auto xml = parseXml(*t.svg);
    std::vector<int> sums;
    xml.root->visit([&](const XmlElement& e) {
      if (!e.hasClass("quadrant")) return;
      const std::string c = *e.children.at(0)->attr("fill");
      sums.push_back(std::stoi(c.substr(1, 2), nullptr, 16) + std::stoi(c.substr(3, 2), nullptr, 16) +
                     std::stoi(c.substr(5, 2), nullptr, 16));
    });
    ASSERT_EQ(sums.size(), 4u);
    for (int i = 1; i < 4; ++i) {
      if (std::string(theme) == "dark") {
        // Dark themes must fall strictly from quadrant 1 to 4; light ones may only stay level or
        // rise.
        EXPECT_LT(sums[i], sums[i - 1]);
      } else {
        EXPECT_GE(sums[i], sums[i - 1]);
      }
    }
  }
}

// Generated charts read back from their SVG: texts (the y labels turned back), point circles
// and the plot; no text over text, over a point or out of the drawing, from one point to the
// limit, in every theme.
TEST(QuadrantReadability, DrawingsReadCleanly) {
  using namespace test_support;
  auto chart = [](int n, bool title) {
    // Points fill a side × side grid; the chart grows 52 per column from 150, kept within 400 to
    // 2000. For example, 40 points give side 7 and size 514, and 1000 give side 32 and size 1814.
    const int side = int(std::ceil(std::sqrt(double(n))));
    const int size = std::clamp(150 + 52 * side, 400, 2000);
    std::string s = "---\nconfig:\n  quadrantChart:\n    chartWidth: " + std::to_string(size) +
                    "\n    chartHeight: " + std::to_string(size) + "\n---\nquadrantChart\n";
    if (title) s += "title Reach and engagement of campaigns\n";
    s += "x-axis Low Reach --> High Reach\ny-axis Low Engagement --> High Engagement\n"
         "quadrant-1 We should expand\nquadrant-2 Need to promote\nquadrant-3 Re-evaluate\n"
         "quadrant-4 May be improved\n";
    for (int i = 0; i < n; ++i) {
      // Rows keep off the bands at the quadrants' tops, where their labels are.
      const double x = (0.5 + i % side) / side, f = (0.5 + i / side) / side;
      // Lower rows map to 0.04–0.36 and upper rows to 0.52–0.86 of the height.
      const double y = f < 0.5 ? 0.04 + f * 0.64 : 0.52 + (f - 0.5) * 0.68;
      // Coordinates are rounded to three decimals so they print as short texts.
      s += "p" + std::to_string(i) + ": [" + decimalText(std::round(x * 1000) / 1000) + ", " +
           decimalText(std::round(y * 1000) / 1000) + "]\n";
    }
    return s;
  };
  // Sizes run from 1 to 1000 points, plus a chart with one axis end and a lone quadrant label.
  const std::string sources[] = {chart(1, true), chart(7, false), chart(40, true),
                                 chart(300, false), chart(1000, true),
                                 "quadrantChart\nx-axis Left\nquadrant-2 Only a quadrant label\n"};
  for (const std::string& source : sources) {
    for (const char* theme : {"default", "dark", "forest", "neutral", "base"}) {
      RenderOptions options;
      options.theme = theme;
      const RenderResult r = render(source, options);
      ASSERT_TRUE(r.svg) << source;
      // None of these charts may give warnings, style or syntax alike.
      ASSERT_EQ(r.warnings, Diagnostics{});
      const XmlResult xml = parseXml(*r.svg);
      ASSERT_TRUE(xml.root) << xml.error;
      Scene scene;
      scene.drawing = viewBox(*xml.root);
      int n = 0;
      // Each circle becomes a shape named by its order in the SVG.
      xml.root->visit([&](const XmlElement& e) {
        if (e.name != "circle") return;
        const double cx = std::stod(*e.attr("cx")), cy = std::stod(*e.attr("cy")),
                     rr = std::stod(*e.attr("r"));
        scene.shapes.push_back({"point " + std::to_string(n++), {cx - rr, cy - rr, cx + rr, cy + rr}});
      });
      for (TextBox& t : readTexts(*xml.root)) {
        for (const XmlElement* e : t.path) {
          // A text under any transformed element is a y label. Its box is turned back a quarter
          // about its centre, swapping half-width and half-height.
          if (!e->attr("transform")) continue;
          const double cx = (t.box.x0 + t.box.x1) / 2, cy = (t.box.y0 + t.box.y1) / 2;
          const double hw = (t.box.y1 - t.box.y0) / 2, hh = (t.box.x1 - t.box.x0) / 2;
          t.box = {cx - hw, cy - hh, cx + hw, cy + hh};
        }
        scene.texts.push_back(std::move(t));
      }
      // problems lists texts over texts, over points or outside the drawing; none may remain.
      EXPECT_EQ(problems(scene), std::vector<std::string>{}) << theme << "\n" << source;
    }
  }
}

}  // namespace
