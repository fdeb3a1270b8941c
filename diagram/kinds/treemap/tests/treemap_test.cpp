// Treemaps: parser, value formats, the squarified layout and the SVG they make.
#include "kinds/treemap/treemap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "diagram.h"
#include "testing/fixtures.h"
#include "testing/print.h"
#include "testing/readability.h"
#include "testing/xml_check.h"

namespace {

using namespace pw::diagram;
using test_support::parseXml;
using test_support::XmlElement;

const MeasureFn& kTenPerByte = test_support::tenPerByte();

// Every layout in these tests uses font size 14 and, unless given, an empty config object.
treemap::Layout layoutOf(const treemap::Ir& ir, const Value& config = Value::object()) {
  return treemap::layout(ir, treemap::LayoutOptions{kTenPerByte, 14, config});
}

// A failed parse is recorded, but an empty `Ir` is returned so the test can go on.
treemap::Ir parsed(std::string_view body) {
  ParseResult<treemap::Ir> r = treemap::parse(body);
  EXPECT_TRUE(r.ir) << body;
  return r.ir ? *r.ir : treemap::Ir{};
}

// A layout lists placed nodes only, so nodes are looked up by index, and an unplaced one gives
// `nullptr`.
const treemap::NodeLayout* placed(const treemap::Layout& l, int index) {
  for (const treemap::NodeLayout& n : l.nodes) {
    if (n.index == index) return &n;
  }
  return nullptr;
}

double area(const treemap::Rect& r) {
  return r.width * r.height;
}

// ---- Parser ----

TEST(TreemapParse, Statements) {
  struct Case {
    std::string_view body;
    // Nodes appear in order of appearance. `%g` prints both values and totals, and "-" marks a
    // missing value or class.
    std::vector<std::string> nodes;  // "depth label value total class"
    Diagnostics warnings;
  };
  // In the first case Fruit has no value and totals 30 + 10. Nuts reads "1.5e1", which prints as
  // 15 with class hot.
  const Case cases[] = {
      {"treemap\n\"Fruit\"\n  \"Apple\": 30\n  \"Pear\": 10\n\"Nuts\", 1.5e1:::hot;",
       {"0 Fruit - 40 -", "1 Apple 30 30 -", "1 Pear 10 10 -", "0 Nuts 15 15 hot"},
       {}},
      {"treemap-beta\n\"A\"\n    \"B\"\n  \"C\": .5\n\"caf#233;\" : 0",
       {"0 A - 0.5 -", "1 B - 0 -", "1 C 0.5 0.5 -", "0 caf\xC3\xA9 0 0 -"},
       {}},
      {"treemap extra\n\"Loss\": -5\n\"Big\": 1e999\n\"A\" 3\nFruit\n\"B\": 1:::\n\"C\": x",
       {"0 Loss 0 0 -", "0 Big 0 0 -"},
       {{"diagram/syntax", 1, 9, "extra"},
        {"diagram/syntax", 2, 1, "value -5 is not a non-negative number"},
        {"diagram/syntax", 3, 1, "value 1e999 is not a non-negative number"},
        {"diagram/syntax", 4, 1, "\"A\" 3"},
        {"diagram/syntax", 5, 1, "Fruit"},
        {"diagram/syntax", 6, 1, "\"B\": 1:::"},
        {"diagram/syntax", 7, 1, "\"C\": x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const ParseResult<treemap::Ir> r = treemap::parse(c.body);
    ASSERT_TRUE(r.ir);
    EXPECT_EQ(r.warnings, c.warnings);
    std::vector<std::string> nodes;
    for (const treemap::Node& n : r.ir->nodes) {
      char total[32];
      // `%g` prints 1.5e1 as "15" and 0.5 as "0.5", which the expected strings rely on.
      std::snprintf(total, sizeof total, "%g", n.total);
      char value[32] = "-";
      if (n.value) std::snprintf(value, sizeof value, "%g", *n.value);
      nodes.push_back(std::to_string(n.depth) + " " + n.label.text + " " + value + " " + total +
                      " " + (n.classes.empty() ? "-" : n.classes[0]));
    }
    EXPECT_EQ(nodes, c.nodes);
  }
}

TEST(TreemapParse, TitleClassesNestingAndHeader) {
  // The option title "Front" is expected to be replaced by the trimmed `title` statement.
  ParseOptions options;
  options.title = "Front";
  const ParseResult<treemap::Ir> r =
      treemap::parse("treemap\ntitle  Budget \naccDescr: Where it goes\n"
                     "classDef hot,cold,__proto__ fill:#f00, stroke : blue;\n\"A\": 1\n",
                     options);
  ASSERT_TRUE(r.ir);
  EXPECT_EQ(r.ir->title, "Budget");
  EXPECT_EQ(r.ir->accDescr, "Where it goes");
  // Only hot and cold are stored, because "__proto__" is skipped. The declarations around ':' are
  // trimmed.
  EXPECT_EQ(r.ir->classDefs.size(), 2u);
  EXPECT_EQ(r.ir->classDefs.at("cold"), (StyleDecls{{"fill", "#f00"}, {"stroke", "blue"}}));
  EXPECT_EQ(r.ir->roots, std::vector<int>{0});

  std::string deep = "treemap\n";
  for (int i = 0; i < 66; ++i) deep += std::string(std::size_t(i), ' ') + "\"n\"\n";
  const ParseResult<treemap::Ir> d = treemap::parse(deep);
  EXPECT_EQ(d.ir->nodes.size(), 64u);
  EXPECT_EQ(d.warnings, (Diagnostics{{"diagram/syntax", 66, 65, "nesting deeper than 64"},
                                     {"diagram/syntax", 67, 66, "nesting deeper than 64"}}));

  const ParseResult<treemap::Ir> none = treemap::parse("pie\n\"A\": 1");
  EXPECT_FALSE(none.ir);
  EXPECT_EQ(none.warnings, (Diagnostics{{"diagram/syntax", 1, 1, "missing treemap header"}}));
}

TEST(TreemapFormat, Patterns) {
  struct Case {
    std::optional<std::string_view> pattern;
    double value;
    std::string_view text;
  };
  // Each row pairs a pattern with a value and the text expected for it. No pattern, an unknown
  // pattern ("zzz") and an overlong one are all expected to fall back to a plain grouped number.
  const Case cases[] = {
      {std::nullopt, 1234.4, "1,234.4"},  {"$0,0", 1234.4, "$1,234"},
      {",.2f", 1234.4, "1,234.40"},       {".2s", 1500, "1.5k"},
      {".3s", 0.00123, "1.23m"},          {"s", 0, "0.00000"},
      {"(,.1f", -3, "(3.0)"},             {"+d", 5, "+5"},
      {" d", 5, " 5"},                    {"e", 1500, "1.500000e+3"},
      {".3~f", 1.5, "1.5"},               {".1%", 0.123, "12.3%"},
      {"zzz", 1234, "1,234"},             {".3g", 0.000012345, "0.0000123"},
      {",", 1234567.891, "1,234,567.891"}, {",", INFINITY, "Infinity"},
      {"$.2f", -2, "-$2.00"},             {",.0f", 999999.5, "1,000,000"},
      {"this pattern is far too long", 1, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern.value_or("(none)")));
    EXPECT_EQ(treemap::formatter(c.pattern)(c.value), c.text);
  }
}

// ---- Layout ----

TEST(TreemapLayout, Squarify) {
  // The areas sum to 24, the area of the 6 by 4 rectangle, as `squarify` requires.
  const std::vector<treemap::Rect> cells =
      treemap::squarify({6, 6, 4, 3, 2, 2, 1}, treemap::Rect{0, 0, 6, 4});
  ASSERT_EQ(cells.size(), 7u);
  EXPECT_EQ(cells[0].width, 3);  // the first row is a column of 6 and 6 at the left
  EXPECT_EQ(cells[0].height, 2);
  // The second 6 sits right below the first, in the same left column.
  EXPECT_EQ(cells[1].y, 2);
  const double areas[] = {6, 6, 4, 3, 2, 2, 1};
  // Each cell must keep its requested area and stay within the rectangle, up to 1e-9.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_NEAR(area(cells[i]), areas[i], 1e-9) << i;
    EXPECT_GE(cells[i].x, -1e-9);
    EXPECT_LE(cells[i].x + cells[i].width, 6 + 1e-9);
    EXPECT_LE(cells[i].y + cells[i].height, 4 + 1e-9);
  }
}

TEST(TreemapLayout, SectionsLeavesAndBranches) {
  const treemap::Ir fruit =
      parsed("treemap\n\"Fruit\"\n  \"Apple\": 30\n  \"Pear\": 10\n\"Loss\": -5\n\"Nuts\": 20");
  const treemap::Layout l = layoutOf(fruit);
  EXPECT_EQ(l.width, 1016);
  EXPECT_EQ(l.height, 416);
  const treemap::NodeLayout* section = placed(l, 0);
  ASSERT_TRUE(section && section->label && section->value);
  EXPECT_FALSE(section->leaf);
  EXPECT_EQ(section->label->text, "Fruit");
  EXPECT_EQ(section->value->text, "40");
  // The section's name starts 6 in from the box's left edge, and its total ends 6 in from the
  // right edge.
  EXPECT_EQ(section->label->box.x, section->box->x + 6);
  EXPECT_EQ(section->value->box.x + section->value->box.width, section->box->x + section->box->width - 6);
  // Apple and Pear share Fruit's area 30 to 10, so their cells are expected to be in a 3 to 1
  // ratio.
  EXPECT_NEAR(area(placed(l, 1)->cell) / area(placed(l, 2)->cell), 3, 0.001);
  EXPECT_EQ(placed(l, 3), nullptr);  // a total of 0 is not placed
  EXPECT_EQ(placed(l, 0)->branch, 0);
  // Loss still counts among the roots, so Nuts is branch 2 even though Loss is not placed.
  EXPECT_EQ(placed(l, 4)->branch, 2);  // its position among the roots
  EXPECT_EQ(placed(l, 1)->branch, 0);
  const treemap::NodeLayout* apple = placed(l, 1);
  EXPECT_EQ(apple->label->size, 14);
  EXPECT_EQ(apple->value->text, "30");

  // A leaf too small for its name at size 6, and a section whose name is cut.
  const treemap::Ir small = parsed(
      "treemap\n\"A section with a very long name indeed that cannot fit\"\n  \"Big\": 100000\n"
      "  \"Tiny leaf with a name\": 1\n");
  // The same tree is laid out under a `treemap` section setting `nodeWidth` to 30.
  const Value config = test_support::sectionConfig("treemap", {{"nodeWidth", Value::number(30)}});
  const treemap::Layout s = layoutOf(small, config);
  const treemap::NodeLayout* head = placed(s, 0);
  ASSERT_TRUE(head->label);
  EXPECT_TRUE(head->label->text.ends_with("\xE2\x80\xA6")) << head->label->text;
  // The section's name is expected at size 6, cut, and within the box less 6 on each side.
  EXPECT_EQ(head->label->size, 6);
  EXPECT_LE(head->label->box.width, head->box->width - 12);
  const treemap::NodeLayout* tiny = placed(s, 2);
  ASSERT_TRUE(tiny);
  // The value 1 beside 100000 leaves the tiny leaf with neither a name nor a value.
  EXPECT_FALSE(tiny->label);
  EXPECT_FALSE(tiny->value);
}

// Two hundred leaves three levels deep: each cell's area follows its total among its siblings
// (within the rounding of the coordinates), and every text lies within its box.
TEST(TreemapLayout, AreasFollowTheValues) {
  std::string body = "treemap\n";
  int leaf = 0;
  // There are 4 regions of 5 sites of 10 leaves, 200 leaves in all. Each value is 5 + (leaf * 37)
  // % 95, which lies in 5..99, so every leaf is placed.
  for (int a = 0; a < 4; ++a) {
    body += "\"Region " + std::to_string(a) + "\"\n";
    for (int b = 0; b < 5; ++b) {
      body += "  \"Site " + std::to_string(a) + "." + std::to_string(b) + "\"\n";
      for (int c = 0; c < 10; ++c, ++leaf)
        body += "    \"Leaf " + std::to_string(leaf) + "\": " + std::to_string(5 + (leaf * 37) % 95) + "\n";
    }
  }
  const treemap::Ir ir = parsed(body);
  const treemap::Layout l = layoutOf(ir);
  std::map<int, std::vector<const treemap::NodeLayout*>> byParent;
  // Roots are grouped under -1.
  for (const treemap::NodeLayout& n : l.nodes) byParent[n.parent.value_or(-1)].push_back(&n);
  for (const auto& [parent, children] : byParent) {
    double totalArea = 0, totalValue = 0;
    for (const treemap::NodeLayout* n : children) totalArea += area(n->cell), totalValue += n->total;
    for (const treemap::NodeLayout* n : children) {
      // Each node's share of its siblings' combined area should match its share of their totals.
      // The tolerance grows with the cell's width plus height.
      const double expected = totalArea * n->total / totalValue;
      EXPECT_NEAR(area(n->cell), expected, 0.01 * (n->cell.width + n->cell.height) + 0.01)
          << "node " << n->index;
    }
  }
  for (const treemap::NodeLayout& n : l.nodes) {
    // Only the horizontal extent of each name and value is checked against its node's box.
    for (const auto* t : {&n.label, &n.value}) {
      if (!*t || !n.box) continue;
      EXPECT_GE((*t)->box.x, n.box->x);
      EXPECT_LE((*t)->box.x + (*t)->box.width, n.box->x + n.box->width + 0.01) << n.index;
    }
  }
}

// ---- SVG ----

TEST(TreemapSvg, ClassesStylesAndHeading) {
  // The front matter supplies the heading title. The `classDef` line also carries a declaration,
  // "bogus: 1", that is expected to be dropped.
  const RenderResult r = render(
      "---\ntitle: Fruit stall\n---\ntreemap\nclassDef hot fill:#f00, color: white, bogus: 1\n"
      "\"Fruit\"\n  \"A\": 1:::hot\n  \"B\": 2:::node\n");
  ASSERT_TRUE(r.svg);
  const std::string& svg = *r.svg;
  EXPECT_NE(svg.find(R"(aria-roledescription="treemap")"), std::string::npos);
  // The user class "node" on B is expected to be left out of its group's classes, while "hot" on A
  // is kept.
  EXPECT_NE(svg.find(R"(<g class="treemap-node treemap-leaf depth-1 section-0 hot" data-id="1">)"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find(R"(<g class="treemap-node treemap-leaf depth-1 section-0" data-id="2">)"),
            std::string::npos);
  EXPECT_NE(svg.find(R"(rx="3" ry="3" fill="#f00")"), std::string::npos);
  // The section Fruit is drawn translucent.
  EXPECT_NE(svg.find(R"(fill-opacity="0.45")"), std::string::npos);
  EXPECT_NE(svg.find(R"(class="title")"), std::string::npos);
  EXPECT_NE(svg.find(R"(<g transform="translate(0 )"), std::string::npos);
  EXPECT_NE(svg.find(R"(fill="white" font-size=)"), std::string::npos);
  EXPECT_EQ(r.warnings, (Diagnostics{{"diagram/style-dropped", 7, 3, "bogus: 1"}}));
  EXPECT_TRUE(parseXml(svg).root);
}

// Generated trees read back from their SVG: every box within its section's box, every text
// within its own box and over no other, from a handful of nodes to the limit, in every theme.
TEST(TreemapReadability, DrawingsReadCleanly) {
  using namespace test_support;
  // Builds `sections` departments of `perSection` teams each, with values 1 + (n * 53) % 200,
  // optionally under a front-matter title.
  auto tree = [](int sections, int perSection, bool title) {
    std::string s = title ? "---\ntitle: Spending by department and team\n---\ntreemap\n" : "treemap\n";
    int n = 0;
    for (int a = 0; a < sections; ++a) {
      s += "\"Department " + std::to_string(a) + "\"\n";
      for (int b = 0; b < perSection; ++b, ++n) {
        s += "  \"Team " + std::to_string(n) + "\": " + std::to_string(1 + (n * 53) % 200) + "\n";
      }
    }
    return s;
  };
  // Sizes run from one team up to 20 departments of 49 teams. The last source has markup in a name
  // and a value far smaller than its sibling's.
  const std::string sources[] = {tree(1, 1, false), tree(2, 3, true), tree(6, 20, false),
                                 tree(20, 49, true),
                                 "treemap\n\"<b>Bold</b> name\": 5\n\"x\": 0.00001\n"};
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
      Point band;  // the heading's band moves the nodes down
      for (const auto& child : xml.root->children) {
        // The translated group that holds the nodes gives the shift applied to every shape.
        if (child->name == "g" && child->attr("transform")) band = translation(*child);
      }
      xml.root->visit([&](const XmlElement& e) {
        if (!e.hasClass("treemap-node")) return;
        std::string error;
        // The first child of each node group is its rectangle.
        const auto box = shapeExtent(*e.children.at(0), band, &error);
        ASSERT_TRUE(box) << error;
        scene.shapes.push_back({"node " + *e.attr("data-id"), *box});
      });
      // Ancestry from the layout: the SVG is flat.
      const ParseResult<treemap::Ir> ir = treemap::parse(source.substr(source.find("treemap")));
      for (Shape& s : scene.shapes) {
        // `substr(5)` strips the "node " prefix.
        int i = std::stoi(s.name.substr(5));
        // Every ancestor up the parent chain is listed as a shape this one must lie within.
        while (ir.ir->nodes[std::size_t(i)].parent) {
          i = *ir.ir->nodes[std::size_t(i)].parent;
          s.within.push_back("node " + std::to_string(i));
        }
      }
      for (TextBox& t : readTexts(*xml.root)) {
        for (const XmlElement* e : t.path) {
          // The last `treemap-node` found on the text's path is taken as its owner.
          if (e->hasClass("treemap-node")) t.in = "node " + *e->attr("data-id");
        }
        scene.texts.push_back(std::move(t));
      }
      EXPECT_EQ(problems(scene), std::vector<std::string>{}) << theme << "\n" << source;
    }
  }
}

}  // namespace
