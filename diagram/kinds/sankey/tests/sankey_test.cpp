// Sankey diagrams: records, parser, columns and bands, and the SVG they make.
#include "kinds/sankey/sankey.h"

#include <gtest/gtest.h>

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

// Measure function shared by every layout in these tests.
const MeasureFn& kTenPerByte = test_support::tenPerByte();

Value sankeyConfig(std::string key, Value value) {
  return test_support::sectionConfig("sankey", {{std::move(key), std::move(value)}});
}

// Parses with default options and lays out at font size 14; an empty Layout is returned when
// parsing fails.
sankey::Layout layoutOf(std::string_view body, const Value& config = Value::object()) {
  ParseResult<sankey::Ir> parsed = sankey::parse(body);
  EXPECT_TRUE(parsed.ir);
  if (!parsed.ir) return {};
  return sankey::layout(*parsed.ir, sankey::LayoutOptions{kTenPerByte, 14, config});
}

// Joins the text of every run on every line with no separator between lines.
std::string labelOf(const sankey::NodeLayout& n) {
  std::string out;
  for (const TextLine& line : n.label.lines) {
    for (const Run& r : line.runs) out += r.text;
  }
  return out;
}

// ---- Parser ----

TEST(SankeyParse, Records) {
  using Fields = std::vector<std::string>;
  // Spaces around unquoted fields are trimmed.
  EXPECT_EQ(sankey::record("a, b ,3"), (Fields{"a", "b", "3"}));
  // Spaces between a closing quote and its comma are skipped.
  EXPECT_EQ(sankey::record("\"Coal, hard\" ,Power,3.5"), (Fields{"Coal, hard", "Power", "3.5"}));
  // A doubled quote inside quotes is one quote, and the trailing comma adds an empty third field.
  EXPECT_EQ(sankey::record("\"say \"\"hi\"\"\",b,"), (Fields{"say \"hi\"", "b", ""}));
  // Empty text is one empty field, not a failure.
  EXPECT_EQ(sankey::record(""), (Fields{""}));
  EXPECT_FALSE(sankey::record("\"A,B,1"));
  EXPECT_FALSE(sankey::record("\"A\" x,B,1"));
}

// Each case lists the links kept, as "source>target value", and the warnings expected with their
// line and column.
TEST(SankeyParse, Statements) {
  struct Case {
    std::string_view body;
    std::vector<std::string> links;  // "source>target value"
    Diagnostics warnings;
  };
  const Case cases[] = {
      {"sankey\nA,B,10\nA,C,5\n\"Coal, hard\",Power,3.5\nA,B,1e2",
       {"A>B 10", "A>C 5", "Coal, hard>Power 3.5", "A>B 100"},
       {}},
      {"sankey-beta\nA,B\n\"A,B,1\nA,B,-3\nA,B,x\n,B,1\nA,B,1,2\nA,B,1e999",
       {},
       {{"diagram/syntax", 2, 1, "2 fields, not 3: A,B"},
        {"diagram/syntax", 3, 1, "unclosed quote: \"A,B,1"},
        {"diagram/syntax", 4, 1, "not a value: -3"},
        {"diagram/syntax", 5, 1, "not a value: x"},
        {"diagram/syntax", 6, 1, "an empty node name"},
        {"diagram/syntax", 7, 1, "4 fields, not 3: A,B,1,2"},
        {"diagram/syntax", 8, 1, "not a value: 1e999"}}},
      {"sankey\nA,B,1\nB,C,1\nC,A,1\nA,A,1\nA,C,2",
       {"A>B 1", "B>C 1", "A>C 2"},
       {{"diagram/syntax", 4, 1, "circular link C \xE2\x86\x92 A"},
        {"diagram/syntax", 5, 1, "circular link A \xE2\x86\x92 A"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const ParseResult<sankey::Ir> r = sankey::parse(c.body);
    ASSERT_TRUE(r.ir);
    EXPECT_EQ(r.warnings, c.warnings);
    std::vector<std::string> links;
    for (const sankey::Link& l : r.ir->links) {
      char value[32];
      // "%g" prints 100 as "100" and 3.5 as "3.5", matching the expected strings.
      std::snprintf(value, sizeof value, "%g", l.value);
      links.push_back(r.ir->nodes[std::size_t(l.source)].id + ">" +
                      r.ir->nodes[std::size_t(l.target)].id + " " + value);
    }
    EXPECT_EQ(links, c.links);
  }
  // "accDescr: coal, gas and oil" splits into two fields, so it is tried as an accessibility
  // statement rather than warned about.
  const ParseResult<sankey::Ir> acc =
      sankey::parse("sankey\naccTitle: Flows\naccDescr: coal, gas and oil\nA,B,1");
  EXPECT_EQ(acc.warnings, Diagnostics{});
  EXPECT_EQ(acc.ir->accDescr, "coal, gas and oil");
  const ParseResult<sankey::Ir> none = sankey::parse("graph\nA,B,1");
  EXPECT_FALSE(none.ir);
  EXPECT_EQ(none.warnings, (Diagnostics{{"diagram/syntax", 1, 1, "missing sankey header"}}));
}

// ---- Layout ----

TEST(SankeyLayout, ColumnsByAlignment) {
  // A feeds B and C, and B feeds D, so C is a sink one step from A while D is two steps away.
  const std::string body = "sankey\nA,B,10\nA,C,5\nB,D,10\n";
  struct Case {
    std::string alignment;
    std::vector<int> columns;  // A, B, C, D
  };
  // Per the expectations, justify and right move the sink C to the last column, while left and
  // center keep it at 1.
  const Case cases[] = {{"justify", {0, 1, 2, 2}},
                        {"left", {0, 1, 1, 2}},
                        {"right", {0, 1, 2, 2}},
                        {"center", {0, 1, 1, 2}}};
  for (const Case& c : cases) {
    const sankey::Layout l = layoutOf(body, sankeyConfig("nodeAlignment", Value::string(c.alignment)));
    std::vector<int> columns;
    for (const sankey::NodeLayout& n : l.nodes) columns.push_back(n.column);
    EXPECT_EQ(columns, c.columns) << c.alignment;
  }
  const sankey::Layout l = layoutOf(body);
  // A's value is the sum of its outgoing links, 10 + 5, and the label shows it unless showValues
  // is false.
  EXPECT_EQ(l.nodes[0].value, 15);
  EXPECT_EQ(labelOf(l.nodes[0]), "A 15");
  EXPECT_EQ(labelOf(layoutOf(body, sankeyConfig("showValues", Value::boolean(false))).nodes[0]), "A");
  // Columns of three: the bars fill the 400 high plot less two paddings.
  EXPECT_NEAR(l.ky, (400 - 12) / 15.0, 1e-9);
}

TEST(SankeyLayout, BandsEndOnTheirBars) {
  // Nodes number by first appearance: A 0, X 1, B 2, C 3, D 4, E 5, F 6, Z 7, W 8, so the zero
  // link Z,W joins nodes 7 and 8.
  const sankey::Layout l =
      layoutOf("sankey\nA,X,3\nB,X,5\nX,C,4\nX,D,2\nX,E,2\nB,F,1\nZ,W,0\n");
  for (const sankey::LinkLayout& k : l.links) {
    const sankey::NodeLayout& s = l.nodes[std::size_t(k.source)];
    const sankey::NodeLayout& t = l.nodes[std::size_t(k.target)];
    // Bands start exactly at the source bar's right edge and end exactly at the target bar's left
    // edge.
    EXPECT_EQ(k.x0, s.x + s.w);
    EXPECT_EQ(k.x1, t.x);
    // Each band end stays within its bar's vertical span, allowing 0.02 for rounding.
    EXPECT_GE(k.y0 - k.width / 2, s.y - 0.02) << k.index;
    EXPECT_LE(k.y0 + k.width / 2, s.y + s.h + 0.02) << k.index;
    EXPECT_GE(k.y1 - k.width / 2, t.y - 0.02) << k.index;
    EXPECT_LE(k.y1 + k.width / 2, t.y + t.h + 0.02) << k.index;
  }
  // Links of 0 still draw a bar 1 high.
  EXPECT_EQ(l.nodes[7].h, 1);
  EXPECT_EQ(l.nodes[8].h, 1);
  // No two bars or labels of a column meet.
  for (const sankey::NodeLayout& a : l.nodes) {
    for (const sankey::NodeLayout& b : l.nodes) {
      if (&a == &b || a.column != b.column) continue;
      // Labels and bars are compared only by their vertical intervals, since both share a column.
      EXPECT_TRUE(a.labelY + a.labelH <= b.labelY || b.labelY + b.labelH <= a.labelY);
      EXPECT_TRUE(a.y + a.h <= b.y || b.y + b.h <= a.y);
    }
  }
}

// ---- SVG ----

TEST(SankeySvg, ColoursLabelsAndPaths) {
  // Front matter gives a title and a sankey section; B's colour is valid but A's is not, so A
  // falls back to the first colour of the cycle.
  const std::string body =
      "---\ntitle: Energy\nconfig:\n  sankey:\n    linkColor: target\n    labelStyle: outlined\n"
      "    nodeColors:\n      B: \"#123456\"\n      A: not a colour\n---\nsankey\nA,B,10\n";
  const RenderResult r = render(body);
  ASSERT_TRUE(r.svg);
  const std::string& svg = *r.svg;
  EXPECT_NE(svg.find(R"(aria-roledescription="sankey")"), std::string::npos);
  EXPECT_NE(svg.find(R"(class="title")"), std::string::npos);
  // With linkColor target, the only band takes B's colour.
  EXPECT_NE(svg.find(R"(stroke="#123456" stroke-opacity="0.5")"), std::string::npos) << svg;
  EXPECT_NE(svg.find(R"(fill="#4E79A7" stroke="none")"), std::string::npos);
  // The outlined label style draws a white halo under the text in the default theme.
  EXPECT_NE(svg.find(R"(fill="#FFFFFF" stroke="#FFFFFF" stroke-width="3")"), std::string::npos);
  EXPECT_TRUE(parseXml(svg).root);
  // LinkLayout fields in order: index 0, source 0, target 1, value 1, width 2, then x0 10, y0 20,
  // x1 30, y1 40; the midpoint x, (10 + 30) / 2 = 20, is used for both control points.
  EXPECT_EQ(sankey::linkPath({0, 0, 1, 1, 2, 10, 20, 30, 40}), "M 10,20 C 20,20 20,40 30,40");

  RenderOptions dark;
  dark.theme = "dark";
  const RenderResult d = render(body, dark);
  // The dark theme switches the halo to #333333.
  EXPECT_NE(d.svg->find(R"(fill="#333333" stroke="#333333")"), std::string::npos);
  // A linkColor that is not target, source or gradient is used for every band when accepted as a
  // colour.
  const RenderResult red = render("%%{init: {\"sankey\": {\"linkColor\": \"red\"}}}%%\nsankey\nA,B,1");
  EXPECT_NE(red.svg->find(R"(stroke="red")"), std::string::npos);
}

// Flows between neighbouring columns read back from the SVG: bars, labels and bands (as
// connectors from bar to bar); no band through a bar it does not join, no label over another
// or over a bar, from a handful of nodes to the limit, in every theme.
TEST(SankeyReadability, DrawingsReadCleanly) {
  using namespace test_support;
  // Builds a grid of nodes N<column>-<row>, each linking to the same row and the next row,
  // wrapping, in the following column; the same-row link is skipped for every third row when a
  // column has more than one node. Values run from 1 to 13: flows(2, 1) gives the link N0-0,N1-0
  // twice, each of value 1.
  auto flows = [](int columns, int perColumn) {
    std::string s = "sankey\n";
    for (int c = 0; c + 1 < columns; ++c) {
      for (int j = 0; j < perColumn; ++j) {
        const std::string from = "N" + std::to_string(c) + "-" + std::to_string(j);
        for (int k : {j, (j + 1) % perColumn}) {
          if (k == j && perColumn > 1 && j % 3 == 2) continue;
          s += from + ",N" + std::to_string(c + 1) + "-" + std::to_string(k) + "," +
               std::to_string(1 + (j * 7 + k * 3 + c) % 13) + "\n";
        }
      }
    }
    return s;
  };
  // Thirty nodes in five columns: energy from sources to end uses.
  const std::string energy =
    "sankey\n"
    "Coal,Coal plants,40\n"
    "Natural gas,Gas plants,60\n"
    "Crude oil,Refineries,90\n"
    "Uranium,Nuclear plants,30\n"
    "Wind,Wind farms,25\n"
    "Sunlight,Solar farms,15\n"
    "Coal plants,Electricity grid,30\n"
    "Coal plants,Heat network,10\n"
    "Gas plants,Electricity grid,25\n"
    "Gas plants,Gas grid,35\n"
    "Refineries,Petrol,40\n"
    "Refineries,Diesel,35\n"
    "Refineries,Jet fuel,15\n"
    "Nuclear plants,Electricity grid,30\n"
    "Wind farms,Electricity grid,25\n"
    "Solar farms,Electricity grid,15\n"
    "Electricity grid,Homes,45\n"
    "Electricity grid,Offices,30\n"
    "Electricity grid,Factories,40\n"
    "Electricity grid,Rail,10\n"
    "Gas grid,Homes,20\n"
    "Gas grid,Factories,15\n"
    "Petrol,Road transport,40\n"
    "Diesel,Road transport,25\n"
    "Diesel,Rail,10\n"
    "Heat network,Homes,6\n"
    "Heat network,Offices,4\n"
    "Jet fuel,Aviation,15\n"
    "Homes,Heating,40\n"
    "Homes,Lighting,10\n"
    "Homes,Appliances,21\n"
    "Offices,Heating,14\n"
    "Offices,Lighting,12\n"
    "Offices,Appliances,8\n"
    "Factories,Machines,45\n"
    "Factories,Heating,10\n"
    "Road transport,Travel,45\n"
    "Road transport,Freight,20\n"
    "Aviation,Travel,12\n"
    "Aviation,Freight,3\n"
    "Rail,Travel,12\n"
    "Rail,Freight,8\n";
  // Inputs range from one column pair up to 60 nodes per column, plus a lone zero link with a
  // title.
  const std::string sources[] = {flows(2, 1), flows(3, 4), flows(5, 6), flows(5, 60), energy,
                                 "---\ntitle: Only one link\n---\nsankey\nSource,Sink,0\n"};
  for (const std::string& source : sources) {
    for (const char* theme : {"default", "dark", "forest", "neutral", "base"}) {
      RenderOptions options;
      options.theme = theme;
      const RenderResult r = render(source, options);
      ASSERT_TRUE(r.svg) << source << (r.warnings.empty() ? "" : r.warnings[0].detail);
      const XmlResult xml = parseXml(*r.svg);
      ASSERT_TRUE(xml.root) << xml.error;
      Scene scene;
      scene.drawing = viewBox(*xml.root);
      // Each node's first child shape becomes a scene shape named after the node's data-id.
      xml.root->visit([&](const XmlElement& e) {
        if (e.hasClass("sankey-node")) {
          std::string error;
          const auto box = shapeExtent(*e.children.at(0), {}, &error);
          ASSERT_TRUE(box) << error;
          scene.shapes.push_back({"node " + *e.attr("data-id"), *box});
        }
      });
      // The body is reparsed from its header so that band data-ids index the Ir's links.
      const ParseResult<sankey::Ir> ir = sankey::parse(source.substr(source.find("sankey")));
      xml.root->visit([&](const XmlElement& e) {
        if (!e.hasClass("sankey-link")) return;
        // Each band becomes a connector naming its two end nodes, so its touching those bars is
        // expected.
        const sankey::Link& l = ir.ir->links.at(std::size_t(std::stoi(*e.attr("data-id"))));
        const PathReading path = readPath(*e.attr("d"));
        // Each band path must read back as exactly one line.
        ASSERT_EQ(path.lines.size(), 1u) << path.error;
        scene.connectors.push_back({"link " + *e.attr("data-id"), path.lines[0],
                                    "node " + std::to_string(l.source),
                                    "node " + std::to_string(l.target)});
      });
      for (TextBox& t : readTexts(*xml.root)) scene.texts.push_back(std::move(t));
      // problems lists every readability fault found in the scene, and an empty list is expected.
      EXPECT_EQ(problems(scene), std::vector<std::string>{}) << theme << "\n" << source;
    }
  }
}

}  // namespace
