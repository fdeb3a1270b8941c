// Pie charts: parser, layout geometry and the SVG they make.
#include "kinds/pie/pie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "diagram.h"
#include "svg/palette.h"
#include "testing/print.h"
#include "testing/readability.h"
#include "testing/xml_check.h"

namespace {

using namespace pw::diagram;
using pw::diagram::test_support::parseXml;
using pw::diagram::test_support::XmlElement;
constexpr double kPi = std::numbers::pi;

// Ten units per byte: geometry that is easy to follow.
const MeasureFn kTenPerByte = [](std::string_view text, const Font&) {
  // A width that depends only on byte count, so a label of n bytes is exactly 10n wide and
  // expected extents can be worked out by hand.
  return 10.0 * double(text.size());
};

// Parses the body with default options and lays it out at font size 14. On a parse failure it
// records a test failure and returns an empty layout, so the calling test keeps running.
pie::Layout layoutOf(std::string_view body, const Value& config = Value::object()) {
  ParseResult<pie::Ir> parsed = pie::parse(body);
  EXPECT_TRUE(parsed.ir);
  if (!parsed.ir) return {};
  return pie::layout(*parsed.ir, pie::LayoutOptions{kTenPerByte, 14, config});
}

// For example, `pieConfig("donutHole", 0.5)` builds `{"pie": {"donutHole": 0.5}}`, which is the
// shape `layout` reads its settings from.
Value pieConfig(std::string_view key, Value value) {
  Value section = Value::object();
  section.set(std::string(key), std::move(value));
  Value config = Value::object();
  config.set("pie", std::move(section));
  return config;
}

double centreX(const pie::Box& b) {
  return b.x + b.width / 2;
}
double centreY(const pie::Box& b) {
  return b.y + b.height / 2;
}

// The root of a drawn SVG, which must be well-formed.
std::unique_ptr<XmlElement> drawn(std::string_view source, RenderOptions options = {}) {
  // Renders through the public `render` entry point, so the whole pipeline is exercised. It
  // returns null, after recording a failure, when there is no SVG or the SVG is not well-formed
  // XML.
  const RenderResult r = render(source, options);
  EXPECT_TRUE(r.svg) << source;
  if (!r.svg) return nullptr;
  auto xml = parseXml(*r.svg);
  EXPECT_TRUE(xml.root) << xml.error << "\n" << *r.svg;
  return std::move(xml.root);
}

std::vector<const XmlElement*> withClass(const XmlElement& root, std::string_view name) {
  std::vector<const XmlElement*> out;
  // `visit` walks the tree in document order, so the returned elements follow drawing order.
  root.visit([&](const XmlElement& e) {
    if (e.hasClass(name)) out.push_back(&e);
  });
  return out;
}

// ---- Parser ----

TEST(PieParse, Statements) {
  struct Case {
    std::string_view body;
    std::vector<std::pair<std::string, double>> slices;
    std::optional<std::string> title;
    bool showData = false;
    Diagnostics warnings;
  };
  // Each case gives a body, the accepted slices in order, the expected title and `showData`, and
  // the exact warnings with line and column.
  const Case cases[] = {
      {"pie\n\"A\" : 1\n  \"B\":3.25", {{"A", 1}, {"B", 3.25}}, std::nullopt, false, {}},
      {"pie:\n\"A\" : .5", {{"A", 0.5}}, std::nullopt, false, {}},
      {"pie showData\n\"A\" : 1", {{"A", 1}}, std::nullopt, true, {}},
      {"pie showData title Hello there  \n\"A\" : 1", {{"A", 1}}, "Hello there", true, {}},
      {"pie\nshowData\ntitle  Pets \n", {}, "Pets", true, {}},
      {"pie title\n", {}, std::nullopt, false, {}},
      {"pie\n\"caf#233; #lt;b#gt;\" : 2\n\"\" : 1",
       {{"caf\xC3\xA9 <b>", 2}, {"", 1}},
       std::nullopt,
       false,
       {}},
      // The first statement of a label holds it, silently.
      {"pie\n\"A\" : 1\n\"A\" : 2", {{"A", 1}}, std::nullopt, false, {}},
      {"pie\n\"A\" : -1\n\"A\" : 2\n\"B\" : -0",
       {{"B", 0}},
       std::nullopt,
       false,
       {{"diagram/syntax", 2, 1, "negative value for \"A\""}}},
      {"pie\n  \"A\" : 1.\n\"B\" : 1e3\n\"C\" 3\n\"D\" : 1 2\nshowDataX\ntitleless\n\"E : 1",
       {},
       std::nullopt,
       false,
       {{"diagram/syntax", 2, 3, "\"A\" : 1."},
        {"diagram/syntax", 3, 1, "\"B\" : 1e3"},
        {"diagram/syntax", 4, 1, "\"C\" 3"},
        {"diagram/syntax", 5, 1, "\"D\" : 1 2"},
        {"diagram/syntax", 6, 1, "showDataX"},
        {"diagram/syntax", 7, 1, "titleless"},
        {"diagram/syntax", 8, 1, "\"E : 1"}}},
  };
  // Every slice must have a plain label and an index equal to its position among the accepted
  // slices.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const ParseResult<pie::Ir> r = pie::parse(c.body);
    ASSERT_TRUE(r.ir);
    EXPECT_EQ(r.warnings, c.warnings);
    EXPECT_EQ(r.ir->title, c.title);
    EXPECT_EQ(r.ir->showData, c.showData);
    std::vector<std::pair<std::string, double>> slices;
    for (const pie::Slice& s : r.ir->slices) {
      EXPECT_FALSE(s.label.markdown);
      EXPECT_EQ(s.index, int(slices.size()));
      slices.emplace_back(s.label.text, s.value);
    }
    EXPECT_EQ(slices, c.slices);
  }
}

TEST(PieParse, PlacesTitlesAndAccessibility) {
  ParseOptions options;
  options.title = "From front matter";
  options.config = pieConfig("donutHole", Value::number(0.5));
  ParseResult<pie::Ir> r = pie::parse(
      "pie\n  accTitle: Short\naccDescr {\n  one\n  two\n}\n\n   \"x\" : 4\n", options);
  ASSERT_TRUE(r.ir);
  EXPECT_EQ(r.ir->title, "From front matter");
  EXPECT_EQ(r.ir->accTitle, "Short");
  EXPECT_EQ(r.ir->accDescr, "one\ntwo");
  EXPECT_EQ(r.ir->config, options.config);
  ASSERT_EQ(r.ir->slices.size(), 1u);
  EXPECT_EQ(r.ir->slices[0].line, 8);
  EXPECT_EQ(r.ir->slices[0].column, 4);
  EXPECT_EQ(pie::size(*r.ir).nodes, 1u);
  EXPECT_EQ(pie::size(*r.ir).edges, 0u);

  // A `title` statement replaces the front matter's, an empty one removes it.
  EXPECT_EQ(pie::parse("pie title Own", options).ir->title, "Own");
  EXPECT_EQ(pie::parse("pie\ntitle", options).ir->title, std::nullopt);

  r = pie::parse("\n\ngraph TD");
  EXPECT_FALSE(r.ir);
  EXPECT_EQ(r.warnings, (Diagnostics{{"diagram/syntax", 3, 1, "missing pie header"}}));
}

// ---- Layout ----

TEST(PieLayout, SlicesGoClockwiseLargestFirst) {
  // B (3 of 4) is drawn first as the larger slice. Its angle is 3/4 × 2π = 1.5π, and A fills the
  // rest up to 2π.
  const pie::Layout l = layoutOf("pie\n\"A\" : 1\n\"B\" : 3");
  EXPECT_EQ(l.total, 4);
  EXPECT_EQ(l.cx, 174);
  EXPECT_EQ(l.cy, 174);
  ASSERT_EQ(l.slices.size(), 2u);
  const pie::SliceLayout& b = l.slices[0];
  const pie::SliceLayout& a = l.slices[1];
  EXPECT_EQ(b.index, 1);
  EXPECT_EQ(b.rank, 0);
  EXPECT_DOUBLE_EQ(b.start, 0);
  EXPECT_DOUBLE_EQ(b.end, 1.5 * kPi);  // twelve to nine o'clock
  EXPECT_EQ(a.index, 0);
  EXPECT_DOUBLE_EQ(a.start, 1.5 * kPi);
  EXPECT_DOUBLE_EQ(a.end, 2 * kPi);
  ASSERT_TRUE(b.label && a.label);
  EXPECT_EQ(b.label->text, "75%");
  EXPECT_EQ(a.label->text, "25%");
  // 105 from the centre along the middle angle.
  EXPECT_NEAR(centreX(b.label->box), 174 + std::sin(0.75 * kPi) * 105, 0.01);
  EXPECT_NEAR(centreY(b.label->box), 174 - std::cos(0.75 * kPi) * 105, 0.01);
  // B's large-arc flag is 1 because 1.5π is more than half a turn. A's flag is 0 because its
  // quarter turn is not.
  EXPECT_EQ(pie::sector(b.cx, b.cy, 0, 140, b.start, b.end), "M174,174L174,34A140,140 0 1 1 34,174Z");
  EXPECT_EQ(pie::sector(a.cx, a.cy, 0, 140, a.start, a.end), "M174,174L34,174A140,140 0 0 1 174,34Z");

  // Legend rows in drawing order, centred on the pie; 18 high (the text), 6 apart.
  ASSERT_EQ(l.legend.size(), 2u);
  EXPECT_EQ(l.legend[0].text.text, "B");
  EXPECT_EQ(l.legend[0].row.x, 358);
  // Two rows of 18 with a gap of 6 are 42 high. Centring them on 174 puts the first top at 174 −
  // 21 and the second at 174 + 3.
  EXPECT_EQ(l.legend[0].row.y, 174 - 21);
  EXPECT_EQ(l.legend[0].row.height, 18);
  EXPECT_EQ(l.legend[0].swatch.width, 17);
  // A swatch 17 high, centred in an 18-high row starting at 153, starts at 153.5.
  EXPECT_EQ(l.legend[0].swatch.y, 153.5);
  EXPECT_EQ(l.legend[0].text.box.x, 358 + 17 + 6);
  EXPECT_EQ(l.legend[1].row.y, 174 + 3);
  // Right: the legend (391) and the margin; bottom: the pie (174 + 154) and the margin.
  EXPECT_EQ(l.width, 411);
  EXPECT_EQ(l.height, 348);
}

TEST(PieLayout, SingleSliceIsAFullCircle) {
  const pie::Layout l = layoutOf("pie\n\"Only\" : 7");
  ASSERT_EQ(l.slices.size(), 1u);
  const pie::SliceLayout& s = l.slices[0];
  ASSERT_TRUE(s.label);
  EXPECT_EQ(s.label->text, "100%");
  EXPECT_NEAR(centreX(s.label->box), 174, 0.01);
  // A full circle's middle angle is π, straight down, so the label sits 105 below the centre.
  EXPECT_NEAR(centreY(s.label->box), 174 + 105, 0.01);
  // A full turn cannot be one arc, so it is drawn as two half-turn arcs from twelve to six o'clock
  // and back.
  EXPECT_EQ(pie::sector(s.cx, s.cy, 0, 140, s.start, s.end),
            "M174,34A140,140 0 1 1 174,314A140,140 0 1 1 174,34Z");
  // The inner circle is traced with sweep 0, the opposite way to the outer circle, so the hole
  // stays unfilled under the default nonzero fill rule.
  EXPECT_EQ(pie::sector(s.cx, s.cy, 70, 140, s.start, s.end),
            "M174,34A140,140 0 1 1 174,314A140,140 0 1 1 174,34Z"
            "M174,104A70,70 0 1 0 174,244A70,70 0 1 0 174,104Z");
}

TEST(PieLayout, TitleLegendAndExtent) {
  struct Case {
    std::string body;
    double cy;
    double width;
    double height;
    double firstRowY;
  };
  std::string tall = "pie\n";
  // The values 1 to 30 make 30 rows, and the widest label is three bytes, for example `S30`,
  // giving 30 wide.
  for (int i = 1; i <= 30; ++i) tall += "\"S" + std::to_string(i) + "\" : " + std::to_string(i) + "\n";
  const Case cases[] = {
      // Title 17 bold, 22 high: the pie's top moves from 20 to 20 + 22 + 10.
      {"pie title T\n\"A\" : 1", 206, 411, 380, 206 - 9},
      // A title wider than everything else sets the width; it is centred.
      {"pie title " + std::string(60, 'w') + "\n\"A\" : 1", 206, 640, 380, 206 - 9},
      // A long label widens the legend.
      {"pie\n\"" + std::string(50, 'l') + "\" : 1", 174, 358 + 17 + 6 + 500 + 20, 348, 174 - 9},
      // 30 rows (714 high) would start above the margin: everything moves down.
      {tall, 174 + 203, 358 + 17 + 6 + 30 + 20, 714 + 40, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 20));
    const pie::Layout l = layoutOf(c.body);
    EXPECT_EQ(l.cy, c.cy);
    EXPECT_EQ(l.width, c.width);
    EXPECT_EQ(l.height, c.height);
    ASSERT_FALSE(l.legend.empty());
    EXPECT_EQ(l.legend[0].row.y, c.firstRowY);
    // Whatever else changes, a title always sits on the top margin and is centred on the full
    // width.
    if (l.title) {
      EXPECT_EQ(l.title->box.y, 20);
      EXPECT_EQ(centreX(l.title->box), l.width / 2);
    }
  }
}

TEST(PieLayout, SettingsFromTheConfiguration) {
  // Donut: ring sectors with inner radius 70; the default text position is between the rings.
  pie::Layout l = layoutOf("pie\n\"A\" : 1\n\"B\" : 3", pieConfig("donutHole", Value::number(0.5)));
  EXPECT_EQ(l.inner, 70);
  const pie::SliceLayout& b = l.slices[0];
  EXPECT_EQ(pie::sector(b.cx, b.cy, l.inner, l.r, b.start, b.end),
            "M174,34A140,140 0 1 1 34,174L104,174A70,70 0 1 0 174,104Z");
  ASSERT_TRUE(b.label);
  // With a hole of 70, three quarters of the way across the ring is 70 + 0.75 × 70 = 122.5 from
  // the centre.
  EXPECT_NEAR(std::hypot(centreX(b.label->box) - 174, centreY(b.label->box) - 174), 122.5, 0.01);

  // Clamped settings: a hole of at most 0.9, a text position of at most 1.
  EXPECT_EQ(layoutOf("pie\n\"A\" : 1", pieConfig("donutHole", Value::number(5))).inner, 126);
  EXPECT_EQ(layoutOf("pie\n\"A\" : 1", pieConfig("donutHole", Value::string("0.5"))).inner, 0);
  l = layoutOf("pie\n\"A\" : 1", pieConfig("textPosition", Value::number(-3)));
  ASSERT_TRUE(l.slices[0].label);
  // A text position of −3 is clamped to 0, which puts the single full-circle slice's label on the
  // centre.
  EXPECT_NEAR(centreY(l.slices[0].label->box), 174, 0.01);

  // The highlighted slice moves 14 out along its middle angle; the pie's centre stays.
  l = layoutOf("pie\n\"A\" : 1\n\"B\" : 3", pieConfig("highlightSlice", Value::string("A")));
  EXPECT_EQ(l.cx, 174);
  EXPECT_EQ(l.cy, 174);
  EXPECT_EQ(l.slices[0].offset, 0);
  EXPECT_EQ(l.slices[1].offset, 14);
  // A is ranked second, spanning 1.5π to 2π, so its middle angle is 1.75π, the direction it moves
  // out along.
  EXPECT_NEAR(l.slices[1].cx, 174 + std::sin(1.75 * kPi) * 14, 0.01);
  EXPECT_NEAR(l.slices[1].cy, 174 - std::cos(1.75 * kPi) * 14, 0.01);
  // A slice without an angle is not moved.
  l = layoutOf("pie\n\"A\" : 0\n\"B\" : 3", pieConfig("highlightSlice", Value::string("A")));
  // With a value of 0, A has no angle and is not moved, even though it is named as the highlighted
  // slice.
  EXPECT_EQ(l.slices[1].offset, 0);
}

TEST(PieLayout, PercentagesOnlyWhereTheyFit) {
  // All zero: no angles, no percentages, but every label in the legend.
  pie::Layout l = layoutOf("pie\n\"A\" : 0\n\"B\" : 0");
  EXPECT_EQ(l.legend.size(), 2u);
  for (const pie::SliceLayout& s : l.slices) {
    // With a total of 0, every slice gets a zero span.
    EXPECT_EQ(s.end - s.start, 0);
    EXPECT_FALSE(s.label);
  }
  // A thin slice has no room for its text.
  l = layoutOf("pie\n\"Big\" : 1000\n\"Thin\" : 1");
  EXPECT_TRUE(l.slices[0].label);
  EXPECT_FALSE(l.slices[1].label);
  // Halves round up.
  l = layoutOf("pie\n\"A\" : 1\n\"B\" : 7");
  // 1 of 8 is 12.5% and 7 of 8 is 87.5%; both round up at the half.
  EXPECT_EQ(l.slices[1].label->text, "13%");  // 12.5
  EXPECT_EQ(l.slices[0].label->text, "88%");  // 87.5
}

TEST(PieLayout, ShowDataValuesInTheLegend) {
  // The legend lists slices largest first. Values print in their shortest form, so `2.50` shows as
  // `2.5` and the 22-digit value as `1e+21`.
  const pie::Layout l = layoutOf("pie showData\n\"A\" : 1\n\"B\" : 0.5\n\"C\" : 1000000000000000000000\n\"D\" : 2.50");
  std::vector<std::string> texts;
  for (const pie::LegendRow& row : l.legend) texts.push_back(row.text.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"C [1e+21]", "D [2.5]", "A [1]", "B [0.5]"}));
}

TEST(PieLayout, InSector) {
  struct Case {
    double x, y, rInner, a0, a1;
    bool inside;
  };
  // Centre (0, 0), outer radius 10; y grows downwards, angles clockwise from twelve o'clock.
  const Case cases[] = {
      {0, -5, 0, 0, kPi / 2, true},          // on the start edge
      {5, 0, 0, 0, kPi / 2, true},           // on the end edge
      {3, -3, 0, 0, kPi / 2, true},          // inside
      {-3, -3, 0, 0, kPi / 2, false},        // the other side of twelve o'clock
      {0, -10.005, 0, 0, kPi / 2, true},     // just outside the rim, within tolerance
      {0, -10.02, 0, 0, kPi / 2, false},
      {2, -2, 5, 0, kPi / 2, false},         // in the hole
      {-3, -3, 0, 1.5 * kPi, 2 * kPi, true}, // the last quarter
      {-3, 3, 0, 0, 2 * kPi, true},          // a full turn holds every angle
      {0, 0, 0, kPi, 1.5 * kPi, true},       // the centre itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // The centre is at (0, 0) with an outer radius of 10 in every case; only the point, the hole
    // and the angles vary.
    EXPECT_EQ(pie::inSector(c.x, c.y, 0, 0, c.rInner, 10, c.a0, c.a1), c.inside);
  }
}

// ---- SVG ----

TEST(PieSvg, StructureAndColoursInEveryTheme) {
  // The total is 486. Dogs is 386/486 ≈ 79.4%, shown as 79%, and Rats is 15/486 ≈ 3.1%.
  const std::string source = "pie title Pets\n\"Dogs\" : 386\n\"Cats\" : 85\n\"Rats\" : 15";
  for (std::string_view theme : kThemes) {
    SCOPED_TRACE(theme);
    RenderOptions options;
    options.theme = std::string(theme);
    const auto svg = drawn(source, options);
    ASSERT_TRUE(svg);
    Diagnostics ignored;
    // The expected colours come from the same palette function, so the test follows each theme
    // rather than fixing hex values.
    const Palette colours = palette(theme, Value(), ignored);
    const auto& sliceColours = pie::sliceColours(theme);

    EXPECT_EQ(*svg->attr("aria-roledescription"), "pie");
    EXPECT_EQ(*svg->attr("class"), "zel-diagram zel-diagram-pie zel-theme-" + std::string(theme));
    EXPECT_EQ(svg->children[0]->name, "title");

    const auto slices = withClass(*svg, "slice");
    ASSERT_EQ(slices.size(), 3u);
    // Slice groups appear in rank order. Each fill is the theme's colour at that rank, and
    // `data-id` equals the rank only because the source already lists slices largest first.
    for (std::size_t rank = 0; rank < slices.size(); ++rank) {
      const XmlElement& g = *slices[rank];
      EXPECT_TRUE(g.hasClass("slice-" + std::to_string(rank)));
      EXPECT_EQ(*g.attr("data-id"), std::to_string(rank));  // already largest first
      const XmlElement& path = *g.children[0];
      EXPECT_EQ(path.name, "path");
      EXPECT_EQ(*path.attr("fill"), sliceColours[rank]);
      EXPECT_EQ(*path.attr("stroke"), colours.edge);
      EXPECT_EQ(*path.attr("stroke-width"), "1");
    }
    // Dogs and Cats have room for their percentage, Rats (3%) not.
    const auto labels = withClass(*svg, "slice-label");
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->allText(), "79%");
    EXPECT_EQ(*labels[0]->children[0]->attr("fill"), colours.nodeText);

    const auto outline = withClass(*svg, "pie-outline");
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(*outline[0]->attr("r"), "140");
    EXPECT_EQ(*outline[0]->attr("fill"), "none");
    EXPECT_EQ(*outline[0]->attr("stroke-width"), "2");

    const auto items = withClass(*svg, "legend-item");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2]->allText(), "Rats");
    // A swatch takes the same colour as its slice's rank, and its text is left-anchored.
    EXPECT_EQ(*items[2]->children[0]->attr("fill"), sliceColours[2]);
    EXPECT_EQ(*items[2]->children[1]->attr("text-anchor"), "start");
    EXPECT_EQ(*items[2]->children[1]->attr("fill"), colours.edgeText);

    const auto title = withClass(*svg, "title");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0]->allText(), "Pets");
    EXPECT_EQ(*title[0]->attr("fill"), colours.title);
    EXPECT_EQ(*title[0]->attr("font-weight"), "bold");
  }
}

TEST(PieSvg, ManySmallSlicesAndAwkwardLabels) {
  std::string source = "pie\n";
  // 200 equal slices of 1.8° each are too thin for any percentage. The extra slice's backslash
  // does not escape the closing quote, so its label ends at `\`.
  for (int i = 0; i < 200; ++i) source += "\"slice " + std::to_string(i) + "\" : 1\n";
  source += "\"<b>&amp;</b> 'q' \\\" : 0\n";
  const auto svg = drawn(source);
  ASSERT_TRUE(svg);
  // Every slice with an angle is drawn, the empty one only in the legend; the colours cycle.
  const auto slices = withClass(*svg, "slice");
  ASSERT_EQ(slices.size(), 200u);
  // There are 12 colours per theme, so slice 12 repeats slice 0.
  EXPECT_EQ(*slices[12]->children[0]->attr("fill"), *slices[0]->children[0]->attr("fill"));
  EXPECT_TRUE(withClass(*svg, "slice-label").empty());
  const auto items = withClass(*svg, "legend-item");
  ASSERT_EQ(items.size(), 201u);
  // The `<b>` tags turn into a bold element and are not read back as text; everything else in the
  // label remains.
  EXPECT_EQ(items[200]->allText(), "&amp; 'q' \\");
  EXPECT_EQ(*items[200]->children[1]->children[0]->attr("font-weight"), "bold");
  // The legend is taller than the pie: its first row (18 high) sits on the margin.
  EXPECT_EQ(*items[0]->children[0]->attr("y"), "20.5");
}

TEST(PieSvg, OutlineWidthFromThemeVariables) {
  // Numbers and numeric strings, with or without `px`, are used as given. 30 is capped at 20, and
  // a word, a negative number or a boolean falls back to 2.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"5", "5"}, {"\"5px\"", "5"}, {"\"2.5\"", "2.5"}, {"30", "20"},
      {"\"wide\"", "2"}, {"-1", "2"}, {"true", "2"},
  };
  for (const auto& [value, width] : cases) {
    SCOPED_TRACE(value);
    const std::string source = "%%{init: {\"themeVariables\": {\"pieOuterStrokeWidth\": " +
                               std::string(value) + "}}}%%\npie\n\"A\" : 1";
    const auto svg = drawn(source);
    ASSERT_TRUE(svg);
    EXPECT_EQ(*withClass(*svg, "pie-outline")[0]->attr("stroke-width"), width);
  }
}

TEST(PieSvg, HighlightMovesTheSliceNotTheOutline) {
  const auto svg = drawn(
      "%%{init: {\"pie\": {\"highlightSlice\": \"A\", \"donutHole\": 0.5}}}%%\n"
      "pie\n\"A\" : 1\n\"B\" : 3");
  ASSERT_TRUE(svg);
  const auto outline = withClass(*svg, "pie-outline");
  // The outline stays on the pie's centre even though a slice has moved out.
  EXPECT_EQ(*outline[0]->attr("cx"), "174");
  EXPECT_EQ(*outline[0]->attr("cy"), "174");
  const auto slices = withClass(*svg, "slice");
  // B is not moved; A's ring sector starts 14 out along 315°.
  EXPECT_EQ(*slices[0]->children[0]->attr("d"),
            "M174,34A140,140 0 1 1 34,174L104,174A70,70 0 1 0 174,104Z");
  // A is moved 14 along 1.75π, putting its centre at about (164.1, 164.1). Its outer start at 1.5π
  // lies 140 to the left, at (24.1, 164.1), and its large-arc flag is 0 for a quarter turn.
  EXPECT_TRUE(slices[1]->children[0]->attr("d")->starts_with("M24.1,164.1A140,140 0 0 1 "))
      << *slices[1]->children[0]->attr("d");
}

// Pies read back: the circle, the legend's swatches and every text, checked by the shared
// readability checks over small, crowded, long-labelled and titled pies in every theme.
TEST(PieReadability, DrawingsReadCleanly) {
  using namespace pw::diagram::test_support;
  auto pie = [](int slices, const std::string& label, const std::string& head) {
    std::string source = head + "\n";
    for (int i = 0; i < slices; ++i)
      source += "\"" + label + " " + std::to_string(i) + "\" : " + std::to_string(1 + (i * 37) % 11) + "\n";
    return source;
  };
  const std::string sources[] = {
      pie(1, "Only", "pie"),
      pie(3, "Dogs", "pie title Pets adopted by volunteers"),
      pie(12, "a label that goes on and on", "pie showData"),
      pie(40, "x", "pie title A"),
      pie(200, "slice", "pie"),
      "pie\n\"big\" : 1000\n\"tiny\" : 0.001\n\"zero\" : 0\n",
  };
  for (const std::string& source : sources) {
    for (const char* theme : {"default", "dark", "forest", "neutral", "base"}) {
      RenderOptions options;
      options.theme = theme;
      const RenderResult r = render(source, options);
      ASSERT_TRUE(r.svg) << source;
      const XmlResult xml = parseXml(*r.svg);
      ASSERT_TRUE(xml.root) << xml.error;
      Scene scene;
      scene.drawing = viewBox(*xml.root);
      // The first `circle` is taken as the outline, since slices are drawn as paths. Its bounding
      // square becomes the `pie` shape.
      const XmlElement* outline = xml.root->all("circle").at(0);
      const double cx = std::stod(*outline->attr("cx")), cy = std::stod(*outline->attr("cy"));
      const double radius = std::stod(*outline->attr("r"));
      scene.shapes.push_back({"pie", {cx - radius, cy - radius, cx + radius, cy + radius}});
      int swatch = 0;
      xml.root->visit([&](const XmlElement& e) {
        if (!e.hasClass("legend-item")) return;
        std::string error;
        // Each legend item's first child is its swatch. Swatches whose extent cannot be read are
        // left out of the scene.
        const auto box = shapeExtent(*e.children.at(0), {}, &error);
        if (box) scene.shapes.push_back({"swatch " + std::to_string(swatch++), *box});
      });
      for (TextBox& t : readTexts(*xml.root)) {
        for (const XmlElement* e : t.path) {
          // Percentage texts are tagged as lying in the `pie` shape, since they are drawn on top
          // of it.
          if (e->hasClass("slice-label")) t.in = "pie";
        }
        scene.texts.push_back(std::move(t));
      }
      const std::vector<std::string> found = problems(scene);
      EXPECT_EQ(found, std::vector<std::string>{}) << theme << "\n" << source;
    }
  }
}

}  // namespace
