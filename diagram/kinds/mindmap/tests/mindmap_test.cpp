// Mindmaps: node shapes, the indentation tree, sides, columns and rows, and the drawing.
#include "kinds/mindmap/mindmap.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "diagnostics/codes.h"
#include "testing/drawing.h"
#include "testing/print.h"
#include "testing/readability.h"

namespace {

using namespace pw::diagram;
using mindmap::Shape;
using test_support::elementsWithClass;

// Checks each bracket form in both directions, an empty label, an id with a space that is refused,
// and brackets that do not close the text.
TEST(MindmapParse, NodeShapes) {
  struct Case {
    const char* text;
    std::string id, label;
    Shape shape;
  };
  const Case cases[] = {
      {"root((Centre))", "root", "Centre", Shape::Circle},
      {"))Boom((", "", "Boom", Shape::Bang},
      {"h{{Hex}}", "h", "Hex", Shape::Hexagon},
      {"id[Label]", "id", "Label", Shape::Rect},
      {"(Soft)", "", "Soft", Shape::Rounded},
      {"c)Cloud(", "c", "Cloud", Shape::Cloud},
      {"x[]", "x", "", Shape::Rect},
      {"my id[Label]", "", "my id[Label]", Shape::Default},
      {"a(b)c", "", "a(b)c", Shape::Default},
      {"Plain words", "", "Plain words", Shape::Default},
  };
  // SCOPED_TRACE puts the input in any failure message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const mindmap::NodeText node = mindmap::nodeOf(c.text);
    EXPECT_EQ(node.id, c.id);
    EXPECT_EQ(node.text, c.label);
    EXPECT_EQ(node.shape, c.shape);
  }
}

// The tree each body makes: every node as "label<parent", and the warnings.
TEST(MindmapParse, Tree) {
  // nodes lists each parsed node as label, then "<" and the parent's index, with no suffix for the
  // root.
  struct Case {
    std::string body;
    std::vector<std::string> nodes;
    Diagnostics warnings;
  };
  const Case cases[] = {
      {"mindmap\n  root((Centre))\n    a\n      a1\n    b", {"Centre", "a<0", "a1<1", "b<0"}, {}},
      // A line between two depths joins the nearest shallower open line.
      {"mindmap\nr\n      deep\n   mid\n  x", {"r", "deep<0", "mid<0", "x<0"}, {}},
      {"mindmap\nr\n\ta\n  \tb\n\tc", {"r", "a<0", "b<1", "c<0"}, {}},
      {"mindmap\nr\n  a\nsecond", {"r", "a<0", "second<0"},
       {{codes::syntax, 4, 1, "a second root joins the first one"}}},
      {"mindmap\nr\n  a\n  ::icon(fa fa-book)\n  :::urgent big urgent", {"r", "a<0"},
       {{codes::iconPlaceholder, 4, 3, "fa fa-book"}}},
      {"mindmap\n::icon(x)\nr", {"r"}, {{codes::syntax, 2, 1, "::icon(x)"}}},
      {"mindmap\nr\n  \"`Two\n  lines`\"\n  b", {"r", "Two\nlines<0", "b<0"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const ParseResult<mindmap::Ir> r = mindmap::parse(c.body);
    ASSERT_TRUE(r.ir);
    std::vector<std::string> nodes;
    for (const mindmap::Node& n : r.ir->nodes)
      nodes.push_back(n.label.text + (n.parent ? "<" + std::to_string(*n.parent) : ""));
    EXPECT_EQ(nodes, c.nodes);
    EXPECT_EQ(r.warnings, c.warnings);
  }
  // Re-parses the icon and class case to check the fields it set on node 1: the icon, the
  // de-duplicated classes and the default id.
  const ParseResult<mindmap::Ir> r = mindmap::parse("mindmap\nr\n  a\n  ::icon(fa fa-book)\n  :::urgent big urgent");
  EXPECT_EQ(r.ir->nodes[1].icon, "fa fa-book");
  EXPECT_EQ(r.ir->nodes[1].classes, (std::vector<std::string>{"urgent", "big"}));
  EXPECT_EQ(r.ir->nodes[1].id, "node-1");
  // One non-root node gives one edge.
  EXPECT_EQ(mindmap::size(*r.ir).edges, 1u);
}

TEST(MindmapParse, RefusalsAndDepthLimit) {
  // A wrong header produces only the warning. A body holding nothing but a comment has no node, so
  // no ir.
  EXPECT_EQ(mindmap::parse("graph\nr").warnings,
            (Diagnostics{{codes::syntax, 1, 1, "missing mindmap header"}}));
  const ParseResult<mindmap::Ir> empty = mindmap::parse("mindmap\n%% nothing");
  EXPECT_FALSE(empty.ir);
  EXPECT_EQ(empty.warnings, (Diagnostics{{codes::syntax, 1, 1, "a mindmap needs a root node"}}));
  std::string deep = "mindmap\n";
  for (int d = 0; d <= 66; ++d) deep += std::string(std::size_t(d), ' ') + "n" + std::to_string(d) + "\n";
  const ParseResult<mindmap::Ir> r = mindmap::parse(deep);
  ASSERT_TRUE(r.ir);
  EXPECT_EQ(r.ir->nodes.size(), 65u);
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_EQ(r.warnings[0], (Diagnostic{codes::limit, 67, 66, "nodes nested deeper than 64"}));
}

// Parses the body and lays it out with the built-in measure, size 14 and an empty config.
mindmap::Layout layoutOf(std::string_view body) {
  const ParseResult<mindmap::Ir> r = mindmap::parse(body);
  EXPECT_TRUE(r.ir);
  return mindmap::layout(*r.ir, mindmap::LayoutOptions{builtinMeasure(), 14, Value::object()});
}

TEST(MindmapLayout, SidesColumnsAndLinks) {
  // The first branch is bigger than the second: both go right only when it is smaller.
  EXPECT_EQ(layoutOf("mindmap\nr\n  a\n    a1\n  b").nodes[2 + 1].side, -1);
  EXPECT_EQ(layoutOf("mindmap\nr\n  a\n  b\n    b1").nodes[2].side, 1);
  // Nodes are root 0, a 1, a1 2, a2 3 and b 4. The circle root is square, drawn at size 16, and b
  // is on the left.
  const mindmap::Layout l = layoutOf("mindmap\nroot((Centre))\n  a[A]\n    a1\n      a2\n  b[B]");
  const auto& root = l.nodes[0];
  EXPECT_EQ(root.w, root.h);
  EXPECT_EQ(root.size, 16);
  EXPECT_EQ(l.nodes[4].side, -1);
  // Columns: a child's near edge is 40 out from its parent's column.
  EXPECT_EQ(l.nodes[1].x - l.nodes[1].w / 2, root.x + root.w / 2 + 40);
  EXPECT_EQ(l.nodes[4].x + l.nodes[4].w / 2, root.x - root.w / 2 - 40);
  // One edge for each non-root node, in node order.
  ASSERT_EQ(l.edges.size(), 4u);
  // Edge 0 leaves the root's right side, and its second point shares that x, since the root is
  // alone in its column.
  EXPECT_EQ(l.edges[0].points[0].x, root.x + root.w / 2);
  EXPECT_EQ(l.edges[0].points[1].x, l.edges[0].points[0].x);
  // For a→a1, the curve starts at a's column edge, runs 40 out, and ends at a1's left side.
  EXPECT_EQ(l.edges[1].points[1].x, l.nodes[1].x + l.nodes[1].w / 2);
  EXPECT_EQ(l.edges[1].points[3].x, l.nodes[2].x - l.nodes[2].w / 2);
  EXPECT_EQ(l.edges[1].points[2].x, l.edges[1].points[1].x + 40);
  // b is the leftmost node, and its outer edge sits at 20.
  EXPECT_EQ(l.nodes[4].x - l.nodes[4].w / 2, 20);  // the leftmost edge on the margin
}

TEST(MindmapLayout, SiblingSubtreesStackWithoutOverlap) {
  // A deep first subtree and a shallow second: the second tucks in as far as the levels allow.
  const mindmap::Layout l = layoutOf("mindmap\nr\n  a\n    a1\n    a2\n    a3\n  b\n  c\n  d\n  e\n  f");
  ASSERT_EQ(l.nodes[5].side, l.nodes[1].side);
  const auto bottom = [&](int i) { return l.nodes[std::size_t(i)].y + l.nodes[std::size_t(i)].h / 2; };
  const auto top = [&](int i) { return l.nodes[std::size_t(i)].y - l.nodes[std::size_t(i)].h / 2; };
  EXPECT_GE(top(5) - bottom(1), 17 - 0.01);
  // b only has to clear a in its own column, not a's children one column further out.
  EXPECT_LT(top(5) - bottom(1), 17 + 0.01);  // b sits under a, not under a3
  EXPECT_GE(top(3) - bottom(2), 17 - 0.01);
  // The parent is centred on its first and last child.
  EXPECT_NEAR(l.nodes[1].y, (l.nodes[2].y + l.nodes[4].y) / 2, 0.01);
}

TEST(MindmapSvg, ShapesLinksIconsAndClasses) {
  // Nodes are root 0, Bang 1, Hex 2, Cloud 3, Round 4, Rect 5 and plain 6. The icon and class
  // lines attach to b(Round).
  const auto svg = test_support::drawnSvg(
      "---\ntitle: Plans\n---\nmindmap\nroot((Centre))\n  a))Bang((\n    a1{{Hex}}\n"
      "      a2)Cloud(\n  b(Round)\n  ::icon(fa fa-book)\n  :::hot node bad!class\n  c[Rect]\n  plain");
  ASSERT_TRUE(svg);
  const auto links = elementsWithClass(*svg, "mindmap-link");
  ASSERT_EQ(links.size(), 6u);
  // Link widths fall with depth: depth 1 draws 3, depth 2 draws 2, depth 3 draws 1.
  EXPECT_EQ(*links[0]->attr("stroke-width"), "3");
  EXPECT_EQ(*links[1]->attr("stroke-width"), "2");
  EXPECT_EQ(*links[2]->attr("stroke-width"), "1");
  const auto nodes = elementsWithClass(*svg, "mindmap-node");
  ASSERT_EQ(nodes.size(), 7u);
  EXPECT_EQ(*nodes[0]->attr("class"), "node mindmap-node mindmap-circle section-root");
  // The Cloud node descends from the root's first child, so it is section-0. Round is the second
  // child, section-1, and keeps only "hot" from its class line.
  EXPECT_EQ(*nodes[3]->attr("class"), "node mindmap-node mindmap-cloud section-0");
  EXPECT_EQ(*nodes[4]->attr("class"), "node mindmap-node mindmap-rounded section-1 hot");
  EXPECT_EQ(*nodes[6]->attr("data-id"), "node-6");
  EXPECT_EQ(elementsWithClass(*svg, "icon-placeholder").size(), 1u);
  // A default-shape node carries its underline as the one line element.
  EXPECT_EQ(nodes[6]->all("line").size(), 1u);
  EXPECT_EQ(elementsWithClass(*svg, "title")[0]->allText(), "Plans");
  // The first outer point lies at radius 10 and angle 0. The first inner point is 8.5·cos(π/16) =
  // 8.3367 → 8.34 and 8.5·sin(π/16) = 1.658 → 1.66.
  EXPECT_EQ(mindmap::roundPath(Shape::Bang, 10, 10).substr(0, 15), "M10,0L8.34,1.66");
}

// Generated trees from tiny to the edge limit, wide and deep, read cleanly in every theme:
// no node over another, no text outside its node, every link ending on its two nodes.
TEST(MindmapReadability, DrawingsReadCleanly) {
  using namespace test_support;
  // The six bracket forms plus a bare label, picked by i % 7.
  const char* shapes[][2] = {{"[", "]"}, {"(", ")"}, {"((", "))"}, {"{{", "}}"}, {"))", "(("},
                             {")", "("}, {"", ""}};
  // Every node is written at indent 2 + 2·depth, with a label lengthened by the first (i·13) %
  // size characters of words. Every eleventh node gets an icon line indented past it. The parents
  // that parse finds follow the written indents.
  auto tree = [&](int nodes, int fanout, const std::string& words) {
    std::string s = "mindmap\n  root((The centre of it all))\n";
    std::vector<int> depth = {0};
    for (int i = 1; i < nodes; ++i) {
      const int parent = (i - 1) / fanout;
      depth.push_back(depth[std::size_t(parent)] + 1);
      const auto* shape = shapes[i % 7];
      s += std::string(std::size_t(2 + 2 * depth.back()), ' ') + "n" + std::to_string(i) + shape[0] +
           "Idea " + std::to_string(i) + words.substr(0, std::size_t((i * 13) % int(words.size()))) +
           shape[1] + "\n";
      if (i % 11 == 0) s += std::string(std::size_t(4 + 2 * depth.back()), ' ') + "::icon(fa fa-x)\n";
    }
    return s;
  };
  const std::string words = " with a long label that wraps over several lines of text";
  // The cases are a lone root, a small tree, 120 nodes, 501 nodes both narrow and wide, and a
  // chain 64 deep, which is exactly the depth limit.
  const std::string sources[] = {
      "mindmap\nOnly",
      tree(7, 2, words),
      tree(120, 3, words),
      tree(501, 2, words),
      tree(501, 30, " x"),
      "mindmap\nr\n" + [] {
        std::string chain;
        for (int d = 1; d <= 64; ++d) chain += std::string(std::size_t(d), ' ') + "d" + std::to_string(d) + "\n";
        return chain;
      }(),
  };
  // The parse is kept so that each link can be matched with its parent.
  for (const std::string& source : sources) {
    const ParseResult<mindmap::Ir> parsed = mindmap::parse(source);
    ASSERT_TRUE(parsed.ir);
    inEveryTheme(source, [&](const XmlElement& svg) {
      Scene scene;
      scene.drawing = viewBox(svg);
      std::map<const XmlElement*, std::string> names;
      const auto nodes = elementsWithClass(svg, "mindmap-node");
      std::string error;
      for (const XmlElement* node : nodes) {
        names[node] = *node->attr("data-id");
        // Each node's extent is recorded under its data-id, which names it in the scene.
        scene.shapes.push_back({names[node], *shapeExtent(*node, {}, &error)});
      }
      for (const XmlElement* link : elementsWithClass(svg, "mindmap-link")) {
        // A link's data-id is its child's index. Nodes are drawn in index order, so nodes.at gives
        // that node's element.
        const std::size_t to = std::stoul(*link->attr("data-id"));
        const std::size_t from = std::size_t(*parsed.ir->nodes.at(to).parent);
        Connector c{"link " + std::to_string(to), {}, *nodes.at(from)->attr("data-id"),
                    *nodes.at(to)->attr("data-id")};
        // The path is flattened into its line pieces, so the scene can check that both ends land
        // on their two nodes.
        for (const auto& line : readPath(*link->attr("d")).lines)
          c.points.insert(c.points.end(), line.begin(), line.end());
        scene.connectors.push_back(std::move(c));
      }
      addTexts(scene, svg, names);
      // problems lists overlaps, text outside its node and loose link ends; the list must be
      // empty.
      EXPECT_EQ(problems(scene), std::vector<std::string>{});
    });
  }
}

}  // namespace
