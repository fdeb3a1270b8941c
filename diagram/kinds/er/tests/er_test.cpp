// Entity-relationship diagrams: attributes, cardinalities, statements, the table sizes, crow's
// feet on their boxes, and generated schemas read back for readability.
#include "kinds/er/er.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/codes.h"
#include "testing/drawing.h"
#include "testing/fixtures.h"
#include "testing/graph_scene.h"
#include "testing/print.h"

namespace {

using namespace pw::diagram;
using test_support::elementsWithClass;
using test_support::XmlElement;

// Puts sep between the parts and none before the first, so {"PK", "FK"} joined with "," gives
// "PK,FK".
std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : std::string(sep)) + p;
  return out;
}

TEST(ErParse, AttributesAndCardinalities) {
  struct Case {
    const char* line;
    const char* read;  // type|name|keys|comment, or "" when refused
  };
  // The refused lines are a lone word, an unknown key and a type that starts with a quote.
  const Case cases[] = {
      {"string name PK \"the name\"", "string|name|PK|the name"},
      {"int id PK, FK", "int|id|PK,FK|"},
      {"int id PK,UK \"x\"", "int|id|PK,UK|x"},
      {"varchar(255) email UK", "varchar(255)|email|UK|"},
      {"string[] tags", "string[]|tags||"},
      {"string", ""},
      {"int id XK", ""},
      {"\"quoted\" x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto a = er::attribute(c.line);
    if (std::string_view(c.read).empty()) {
      EXPECT_FALSE(a);
      continue;
    }
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type + "|" + a->name + "|" + joined(a->keys, ",") + "|" + a->comment.value_or(""),
              c.read);
  }
  const std::pair<const char*, const char*> cards[] = {
      {"|o", "zero-or-one"}, {"o|", "zero-or-one"}, {"||", "only-one"},     {"}o", "zero-or-more"},
      {"o{", "zero-or-more"}, {"}|", "one-or-more"}, {"|{", "one-or-more"}};
  // All seven symbols are checked through their marker names; a reversed brace such as `{|` must
  // be refused.
  for (const auto& [token, kind] : cards) EXPECT_EQ(er::markerOf(*er::cardOf(token)), kind) << token;
  EXPECT_FALSE(er::cardOf("{|"));
}

// Flattens an Ir to one string per entity, relationship and group. A label appears in brackets
// only when it differs from the id or is Markdown, and `md` marks the Markdown case.
std::vector<std::string> summary(const er::Ir& ir) {
  std::vector<std::string> out;
  for (const er::Entity& e : ir.entities) {
    std::string s = "entity " + e.id;
    if (e.label.text != e.id || e.label.markdown) s += " [" + e.label.text + (e.label.markdown ? "]md" : "]");
    for (const er::Attribute& a : e.attributes) s += " | " + a.type + " " + a.name;
    for (const std::string& c : e.cssClasses) s += " :::" + c;
    if (e.group) s += " in " + *e.group;
    if (!e.style.empty()) s += " styled";
    out.push_back(s);
  }
  for (const er::Relationship& r : ir.relationships) {
    out.push_back(r.from + " " + std::string(er::markerOf(r.fromCard)) + (r.identifying ? " -- " : " .. ") +
                  std::string(er::markerOf(r.toCard)) + " " + r.to + (r.label ? " : " + r.label->text : ""));
  }
  for (const er::Group& g : ir.groups)
    out.push_back("group " + g.id + " [" + g.label.text + "]" + (g.parent ? " in " + *g.parent : "") +
                  (g.direction ? " " + std::string(graph::name(*g.direction)) : ""));
  return out;
}

TEST(ErParse, Statements) {
  struct Case {
    std::string body;
    std::vector<std::string> elements;
    Diagnostics warnings;
  };
  const Case cases[] = {
      {"erDiagram\nCUSTOMER ||--o{ ORDER : places",
       {"entity CUSTOMER", "entity ORDER", "CUSTOMER only-one -- zero-or-more ORDER : places"}, {}},
      {"erDiagram\nA }|..|{ B\nA one or more to zero or many B\nA 1 optionally to 0+ C : \"has\"",
       {"entity A", "entity B", "entity C", "A one-or-more .. one-or-more B",
        "A one-or-more -- zero-or-more B", "A only-one .. zero-or-more C : has"},
       {}},
      {"erDiagram\nCUSTOMER {\n  string name PK \"the name\"\n  int age\n}\np[Person] {\n}\n\"Order Line\"",
       {"entity CUSTOMER | string name | int age", "entity p [Person]", "entity Order Line [Order Line]md"},
       {}},
      {"erDiagram\nsubgraph Shop [\"The shop\"]\n  direction LR\n  ORDER\n  subgraph\n  end\nend\n"
       "subgraph Shop\nend\nsubgraph \"Big one\"\nend\nORDER }o--|| Shop",
       {"entity ORDER in Shop", "ORDER zero-or-more -- only-one Shop", "group Shop [The shop] LR",
        "group subgraph-1 [] in Shop", "group Shop-2 [Shop]", "group Big one [Big one]"},
       {}},
      {"erDiagram\nA:::hot\nclass A,B cool\nclassDef hot fill:#f00\nstyle A fill:#0f0\nstyle Q fill:#f00",
       {"entity A :::hot :::cool styled", "entity B :::cool"},
       {{codes::unknownReference, 6, 1, "Q"}}},
      {"erDiagram\nend\nA ||--xx B\ndirection UP\nA {\n  what\n",
       {"entity A"},
       {{codes::syntax, 2, 1, "end without a subgraph"},
        {codes::syntax, 3, 1, "A ||--xx B"},
        {codes::syntax, 4, 1, "direction UP"},
        {codes::syntax, 6, 3, "what"},
        {codes::unclosedBlock, 7, 1, "attribute block closed at the end of the source"}}},
      {"erDiagram\nsubgraph a\nsubgraph b\n",
       {"group a [a]", "group b [b] in a"},
       {{codes::unclosedBlock, 4, 1, "2 subgraph(s) closed at the end of the source"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const ParseResult<er::Ir> parsed = er::parse(c.body);
    ASSERT_TRUE(parsed.ir);
    EXPECT_EQ(summary(*parsed.ir), c.elements);
    EXPECT_EQ(parsed.warnings, c.warnings);
  }
  // A misspelt header yields no Ir and exactly one warning.
  const auto none = er::parse("erDiagra\nA");
  EXPECT_FALSE(none.ir);
  ASSERT_EQ(none.warnings.size(), 1u);
  EXPECT_EQ(none.warnings[0].detail, "missing erDiagram header");

  std::string deep = "erDiagram\n";
  // Thirty-three nested subgraphs: the 33rd exceeds the depth limit, so only 32 groups exist and
  // the limit is the first warning.
  for (int d = 0; d < 33; ++d) deep += "subgraph g" + std::to_string(d) + "\n";
  const auto limited = er::parse(deep);
  ASSERT_TRUE(limited.ir);
  EXPECT_EQ(limited.ir->groups.size(), 32u);
  EXPECT_EQ(limited.warnings.at(0).detail, "subgraphs nested deeper than 32");
}

TEST(ErLayout, TableSizes) {
  const auto parsed = er::parse(
      "erDiagram\nCUSTOMER {\n  string name PK \"the name\"\n  int age\n}\nLONE");
  ASSERT_TRUE(parsed.ir);
  // At size 14 the line height is round(14 × 1.3) = 18. CUSTOMER's title is 80 wide and so needs
  // only 100, which leaves the column sum of 280 to set the width.
  const er::Layout lay = er::layout(*parsed.ir, test_support::tenPerByte(), 14);
  const er::Table& t = lay.tables[0];
  // Columns: the widest text + 20 (type "string" 60, name "name" 40, keys "PK" 20,
  // comment "the name" 80); title band 18 + 20; rows 18 + 8.
  EXPECT_EQ(t.columns, (std::array<double, 4>{80, 60, 40, 100}));
  EXPECT_EQ(t.titleBand, 38);
  EXPECT_EQ(t.rowHeight, 26);
  EXPECT_EQ(lay.graph.nodes[0].box.w, 280);
  EXPECT_EQ(lay.graph.nodes[0].box.h, 38 + 2 * 26);
  // Without attributes: at least 100 × 60.
  EXPECT_EQ(lay.graph.nodes[1].box.w, 100);
  EXPECT_EQ(lay.graph.nodes[1].box.h, 60);
}

// The Euclidean distance from p to the nearest point of b, zero when p lies inside.
double distanceToBox(Point p, const test_support::Box& b) {
  const double dx = std::max({b.x0 - p.x, 0.0, p.x - b.x1});
  const double dy = std::max({b.y0 - p.y, 0.0, p.y - b.y1});
  return std::hypot(dx, dy);
}

TEST(ErSvg, CrowsFeetOnTheirBoxesAndGroupEnds) {
  // `ITEM }o--|| Store` ends on the cluster Store, so cluster extents are collected along with
  // node extents, and that route must end within 1.5 of the cluster.
  const auto svg = test_support::drawnSvg(
      "erDiagram\ndirection LR\nCUSTOMER ||--o{ ORDER : places\nORDER }|..|{ ITEM\n"
      "subgraph Store\n  SHELF\nend\nITEM }o--|| Store\nCUSTOMER {\n  string name PK\n  int age\n}");
  ASSERT_TRUE(svg);
  std::map<std::string, test_support::Box> boxes;
  std::string error;
  for (const XmlElement* e : elementsWithClass(*svg, "node"))
    boxes[*e->attr("data-id")] = *test_support::shapeExtent(*e, {}, &error);
  for (const XmlElement* e : elementsWithClass(*svg, "cluster"))
    boxes[*e->attr("data-id")] = *test_support::shapeExtent(*e, {}, &error);
  const auto lines = elementsWithClass(*svg, "relationship");
  ASSERT_EQ(lines.size(), 3u);
  const char* ends[][2] = {{"CUSTOMER", "ORDER"}, {"ORDER", "ITEM"}, {"ITEM", "Store"}};
  const char* markers[][2] = {{"only-one", "zero-or-more"}, {"one-or-more", "one-or-more"},
                              {"zero-or-more", "only-one"}};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // The start marker follows the left cardinality and the end marker the right one, in the order
    // written.
    EXPECT_EQ(test_support::markerKind(*lines[k], "marker-start"), markers[k][0]);
    EXPECT_EQ(test_support::markerKind(*lines[k], "marker-end"), markers[k][1]);
    const auto route = test_support::routeWithMarkers(*lines[k]);
    EXPECT_LT(distanceToBox(route.front(), boxes.at(ends[k][0])), 1.5);
    EXPECT_LT(distanceToBox(route.back(), boxes.at(ends[k][1])), 1.5);
  }
  EXPECT_TRUE(lines[0]->hasClass("relationship-identifying"));
  // `ORDER }|..|{ ITEM` is non-identifying and is drawn dashed.
  EXPECT_EQ(*lines[1]->attr("stroke-dasharray"), "5 4");
  // CUSTOMER's two attribute rows are the only rows in the drawing, one odd and one even; the
  // other entities have none.
  EXPECT_EQ(elementsWithClass(*svg, "attribute-odd").size(), 1u);
  EXPECT_EQ(elementsWithClass(*svg, "attribute-even").size(), 1u);
  EXPECT_EQ(elementsWithClass(*svg, "edge-label").at(0)->allText(), "places");
}

// Generated schemas from tiny to the limit read cleanly in every theme.
TEST(ErReadability, DrawingsReadCleanly) {
  // Six cardinality pairs, cycled by entity index, mix identifying and non-identifying links and
  // cover every end kind.
  const char* cards[] = {"||--o{", "|o--|{", "}|..||", "||--||", "}o..o{", "|o--o|"};
  // Group k holds the entities k, k + groups + 1, k + 2 × (groups + 1) and so on. Every index
  // equal to groups modulo groups + 1 stays outside: with 3 groups, E3, E7 and so on are
  // ungrouped.
  auto schema = [&](int n, int groups, const std::string& dir) {
    std::string s = "erDiagram\ndirection " + dir + "\n";
    for (int k = 0; k < groups; ++k) {
      s += "subgraph G" + std::to_string(k) + " [\"Area " + std::to_string(k) + "\"]\n";
      for (int e = k; e < n; e += groups + 1) s += "  E" + std::to_string(e) + "\n";
      s += "end\n";
    }
    for (int e = 0; e < n; ++e) {
      s += "E" + std::to_string(e) + " {\n  int id PK\n";
      // Each E{e} gets e % 4 string fields beyond its id, and field1 carries FK and a comment.
      for (int a = 0; a < e % 4; ++a)
        s += "  string field" + std::to_string(a) + (a == 1 ? " FK \"points elsewhere\"" : "") + "\n";
      s += "}\n";
    }
    // Each E{e} from 1 on hangs from an earlier entity: e/2 when e is a multiple of 4 and (e-1)/3
    // otherwise, so E4 links from E2 and E5 from E1. The n entities thus form a tree of n - 1
    // relationships, and every third one has a quoted label.
    for (int e = 1; e < n; ++e)
      s += "E" + std::to_string(e % 4 == 0 ? e / 2 : (e - 1) / 3) + " " + cards[e % 6] + " E" + std::to_string(e) +
           (e % 3 == 0 ? " : \"has\"" : " : ref") + "\n";
    return s;
  };
  // The sources run from the bare header up to 150 ungrouped entities, across three directions.
  const std::string sources[] = {"erDiagram", schema(2, 0, "TB"), schema(20, 3, "TB"),
                                 schema(20, 2, "LR"), schema(80, 4, "TB"), schema(150, 0, "RL")};
  for (const std::string& source : sources) {
    const auto parsed = er::parse(source);
    ASSERT_TRUE(parsed.ir);
    const er::Ir& ir = *parsed.ir;
    test_support::GraphSceneParts parts;
    parts.lineClass = "relationship";
    // The line's data-id is read as the relationship's index into ir.relationships.
    parts.ends = [&](const XmlElement& line) {
      const er::Relationship& r = ir.relationships.at(std::stoul(*line.attr("data-id")));
      return std::pair{r.from, r.to};
    };
    // Gives the groups holding an entity, found by its id; an entity outside any group gives an
    // empty list.
    parts.holders = [&](const std::string& name) {
      std::vector<std::string> out;
      for (const er::Entity& e : ir.entities)
        if (e.id == name && e.group) out.push_back(*e.group);
      return out;
    };
    // Every theme must give an empty list of problems from the scene checks.
    test_support::inEveryTheme(source, [&](const XmlElement& svg) {
      EXPECT_EQ(test_support::firstProblems(test_support::graphScene(svg, parts)),
                std::vector<std::string>{});
    });
  }
}

}  // namespace
