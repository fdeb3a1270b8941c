// The flowchart writer and its paints, on hand-made layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "diagram.h"
#include "kinds/flowchart/flowchart.h"
#include "kinds/flowchart/paints.h"
#include "kinds/flowchart/parse.h"
#include "kinds/flowchart/write.h"
#include "svg/palette.h"
#include "svg/shapes.h"
#include "svg/svg.h"
#include "testing/xml_check.h"
#include "testing/print.h"

namespace {

using namespace pw::diagram;
using namespace pw::diagram::flowchart;
using pw::diagram::test_support::parseXml;
using pw::diagram::test_support::XmlElement;

// Lays out the text with the built-in measure and default options; the expected markup in several
// tests calls this again, so the expected and drawn sides measure the same text identically.
TextBlock textOf(std::string_view text) {
  return layoutText(Label{std::string(text), false}, builtinMeasure(), TextOptions{});
}

// An IR and a layout built side by side, drawn with the default palette.
struct Chart {
  // The IR, layout and labels below are parallel: each helper appends one entry to every matching
  // vector, so entry k in each refers to the same node, edge or cluster.
  Ir ir;
  layout::Layout placed;
  Labels labels;
  // Declared before colours on purpose: members are built in declaration order, and the palette
  // call below writes into this list, so it must already exist.
  Diagnostics warnings;
  // The colour set the tests compare against, such as nodeText and nodeStroke, and the boxes'
  // #FFFFDE and #AAAA33.
  Palette colours = palette("default", Value(), warnings);

  // A 300 by 200 canvas; HeadingBand relies on it for the centred heading x of 150 and the height
  // of 200 plus the band.
  Chart() {
    placed.width = 300;
    placed.height = 200;
  }

  // Appends a 60 by 40 node at (x, y) with its id as label. The returned reference points into
  // ir.nodes and stays valid only until the next node is added, because the vector may reallocate.
  Node& node(std::string id, double x = 50, double y = 30, std::string shape = "rect") {
    layout::PlacedNode p;
    // Taken before the push, so the index is the new node's position in ir.nodes.
    p.index = ir.nodes.size();
    p.x = x;
    p.y = y;
    p.w = 60;
    p.h = 40;
    placed.nodes.push_back(std::move(p));
    labels.nodes.push_back(textOf(id));
    // The per-node looks must line up with the nodes; NodeStylesClassesAndEscaping edits
    // looks.back() to hide the label of the node just added.
    labels.looks.emplace_back();
    labels.looksAcross.emplace_back();
    // The last two fields are the line and column used in diagnostics;
    // RefusedDeclarationsWarnAtTheElement expects warnings at the 3, 5 it passes here.
    ir.nodes.push_back(Node{id, Label{id, false}, shape, {}, {}, 1, 1});
    return ir.nodes.back();
  }

  // Appends an edge from A to B that follows the given points exactly, with an empty label. It has
  // the same reference rule as node().
  Edge& edge(std::vector<Point> points, Stroke stroke = Stroke::Normal, Head start = Head::None,
             Head end = Head::Arrow) {
    Edge e;
    e.from = "A";
    e.to = "B";
    e.stroke = stroke;
    e.start = start;
    e.end = end;
    e.line = 2;
    e.column = 7;
    layout::EdgeRoute route;
    route.index = ir.edges.size();
    route.points = std::move(points);
    placed.edges.push_back(std::move(route));
    labels.edges.emplace_back();
    ir.edges.push_back(std::move(e));
    return ir.edges.back();
  }

  // Appends a cluster box. Its title height comes from the laid-out id, and its pad is 8, which is
  // what the Clusters test uses to place the title at y + (8 + title height) / 2.
  Cluster& cluster(std::string id, double x, double y, double w, double h) {
    layout::ClusterBox box;
    box.index = ir.clusters.size();
    box.x = x;
    box.y = y;
    box.w = w;
    box.h = h;
    labels.clusters.push_back(textOf(id));
    box.titleH = labels.clusters.back().height;
    box.pad = 8;
    placed.clusters.push_back(std::move(box));
    Cluster c;
    c.id = id;
    c.label = Label{id, false};
    ir.clusters.push_back(std::move(c));
    return ir.clusters.back();
  }

  // The last edge's label: its box in the layout, its text beside it.
  void label(layout::EdgeLabelBox box, TextBlock text) {
    // Edge routes are optional in the layout, so this must follow edge() directly while the last
    // route is still engaged.
    placed.edges.back()->label = box;
    labels.edges.back() = std::move(text);
  }

  // Recomputes the paints from the current IR on each call, so styles set after node() or edge()
  // are picked up. The "p" prefix gives ids such as p-arrow-0. Warnings from paints and render
  // collect in the same list, so calling this twice records them twice.
  std::string svg(const TextBlock* heading = nullptr, std::optional<std::string_view> title = {},
                  std::optional<std::string_view> desc = {}) {
    const Paints styles = paints(ir, warnings);
    return render(ir, labels, placed,
                  WriteOptions{"p", colours, "default", "flowchart", styles, title, desc, heading,
                               warnings});
  }

  // Same as svg() but parsed; on a parse failure it reports the parser error and the raw SVG and
  // returns null, so callers assert on the result.
  std::unique_ptr<XmlElement> xml(const TextBlock* heading = nullptr,
                                  std::optional<std::string_view> title = {},
                                  std::optional<std::string_view> desc = {}) {
    const std::string out = svg(heading, title, desc);
    auto parsed = parseXml(out);
    EXPECT_TRUE(parsed.root) << parsed.error << "\n" << out;
    return std::move(parsed.root);
  }
};

std::string attr(const XmlElement& e, std::string_view name) {
  const std::string* v = e.attr(name);
  return v ? *v : "<none>";
}

// Collects every element that has the class, in visit order; tests index the result, so nodes[0]
// is the first node drawn.
std::vector<const XmlElement*> withClass(const XmlElement& root, std::string_view name) {
  std::vector<const XmlElement*> out;
  root.visit([&](const XmlElement& e) {
    if (e.hasClass(name)) out.push_back(&e);
  });
  return out;
}

// Expects exactly one match; with none, at(0) throws and the test fails instead of reading past
// the end.
const XmlElement& group(const XmlElement& root, std::string_view name) {
  const auto found = withClass(root, name);
  EXPECT_EQ(found.size(), 1u) << name;
  return *found.at(0);
}

// Marker ids in document order, which is the order the writer first needs each marker.
std::vector<std::string> markerIds(const XmlElement& root) {
  std::vector<std::string> ids;
  for (const XmlElement* m : root.all("marker")) ids.push_back(attr(*m, "id"));
  return ids;
}

// ---- Paints ----

TEST(FlowchartPaints, LaterDeclarationsWin) {
  Ir ir;
  // The default class supplies node fill and stroke, and its color becomes the text fill #333.
  ir.classDefs["default"] = {{"fill", "#111"}, {"stroke", "#222"}, {"color", "#333"}};
  // font-size "20px" should come out unitless as "20" in the text paint.
  ir.classDefs["c"] = {{"fill", "#aaa"}, {"font-size", "20px"}, {"font-weight", "bold"}};
  ir.classDefs["d"] = {{"fill", "#bbb"}, {"font-style", "italic"}};
  // The link default applies to every edge before the edge's own classes and style.
  ir.linkDefault.style = {{"stroke", "#e01"}, {"stroke-width", "3"}};
  // "classed" lists c then d, so d's fill #bbb wins over c's #aaa and default's #111. "own" has
  // its own fill, which beats its class. "missing" names an undefined class and keeps only the
  // default, with no warning.
  ir.nodes = {Node{"plain", {}, "rect", {}, {}, 1, 1},
              Node{"classed", {}, "rect", {"c", "d"}, {}, 2, 1},
              Node{"own", {}, "rect", {"c"}, {{"fill", "#ccc"}}, 3, 1},
              Node{"missing", {}, "rect", {"nope"}, {}, 4, 1}};
  Edge e0;
  Edge e1;
  e1.classes = {"c"};
  // The own stroke #e02 overrides the link default's #e01, while stroke-width 3 from the default
  // survives. The fill is discarded.
  e1.style = {{"stroke", "#e02"}, {"fill", "#fff"}};
  ir.edges = {e0, e1};
  Cluster cl;
  cl.id = "S";
  // The cluster gets d's fill and italic but none of the default's entries.
  cl.classes = {"d"};
  ir.clusters = {cl};

  Diagnostics warnings;
  const Paints p = paints(ir, warnings);
  // An unknown class and an edge fill both pass silently.
  EXPECT_TRUE(warnings.empty());

  // References into p are fine here because p lives until the end of the test.
  struct Case {
    const Paint& paint;
    StyleMap shape;
    StyleMap text;
  };
  const Case cases[] = {
      {p.node("plain"), {{"fill", "#111"}, {"stroke", "#222"}}, {{"fill", "#333"}}},
      {p.node("classed"),
       {{"fill", "#bbb"}, {"stroke", "#222"}},
       {{"fill", "#333"}, {"font-size", "20"}, {"font-weight", "bold"}, {"font-style", "italic"}}},
      {p.node("own"),
       {{"fill", "#ccc"}, {"stroke", "#222"}},
       {{"fill", "#333"}, {"font-size", "20"}, {"font-weight", "bold"}}},
      {p.node("missing"), {{"fill", "#111"}, {"stroke", "#222"}}, {{"fill", "#333"}}},
      // Clusters skip `default`; edges never take a fill.
      {p.cluster("S"), {{"fill", "#bbb"}}, {{"font-style", "italic"}}},
      {p.edge(0), {{"stroke", "#e01"}, {"stroke-width", "3"}}, {}},
      {p.edge(1),
       {{"stroke", "#e02"}, {"stroke-width", "3"}},
       {{"font-size", "20"}, {"font-weight", "bold"}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].paint.shape, cases[i].shape) << "case " << i;
    EXPECT_EQ(cases[i].paint.text, cases[i].text) << "case " << i;
  }

  // The callable maps a label owner and index to a font whose base size is 14, raised or styled by
  // the text paint of that element.
  const FontOf font = fontOf(ir, p, 14);
  struct FontCase {
    LabelOwner owner;
    std::size_t index;
    double size;
    bool bold, italic;
  };
  const FontCase fonts[] = {
      {LabelOwner::node, 0, 14, false, false},
      {LabelOwner::node, 1, 20, true, true},
      {LabelOwner::cluster, 0, 14, false, true},
      {LabelOwner::edge, 1, 20, true, false},
      {LabelOwner::edge, 9, 14, false, false},  // out of range: the base font
  };
  for (const FontCase& c : fonts) {
    const Font f = font(c.owner, c.index);
    EXPECT_EQ(f.size, c.size) << c.index;
    EXPECT_EQ(f.bold, c.bold) << c.index;
    EXPECT_EQ(f.italic, c.italic) << c.index;
  }
}

TEST(FlowchartPaints, RefusedDeclarationsWarnAtTheElement) {
  Ir ir;
  // The url() fill is refused, and the stroke beside it is still kept.
  ir.nodes = {Node{"A", {}, "rect", {}, {{"fill", "url(#x)"}, {"stroke", "#123"}}, 3, 5}};
  Edge e;
  // An unknown property is refused with a warning. This url() fill produces none, because edges
  // discard fill silently, as in the test above.
  e.style = {{"bogus", "1"}, {"fill", "url(#y)"}};
  e.line = 4;
  e.column = 9;
  ir.edges = {e};
  Diagnostics warnings;
  const Paints p = paints(ir, warnings);
  // Each warning carries the element's own line and column and the text "property: value", with
  // nodes reported before edges.
  EXPECT_EQ(warnings, (Diagnostics{{"diagram/style-dropped", 3, 5, "fill: url(#x)"},
                                   {"diagram/style-dropped", 4, 9, "bogus: 1"}}));
  EXPECT_EQ(p.node("A").shape, (StyleMap{{"stroke", "#123"}}));
}

// ---- Writer ----

TEST(FlowchartWrite, SingleNodeDocument) {
  Chart c;
  c.node("A", 50, 30);
  const std::string out = c.svg();
  const auto root = parseXml(out).root;
  ASSERT_TRUE(root) << out;
  EXPECT_EQ(attr(*root, "aria-roledescription"), "flowchart");
  EXPECT_TRUE(root->hasClass("zel-diagram-flowchart"));
  EXPECT_EQ(attr(*root, "width"), "300");
  EXPECT_EQ(attr(*root, "height"), "200");

  std::vector<std::string> layers;
  // The four layers come in a fixed stacking order, so nodes paint over edges and their labels,
  // and clusters sit underneath everything.
  for (const auto& child : root->children) layers.push_back(attr(*child, "class"));
  EXPECT_EQ(layers, (std::vector<std::string>{"clusters", "edges", "edge-labels", "nodes"}));
  // Markers alone create defs, so a chart without edge heads has no defs element.
  EXPECT_TRUE(root->all("defs").empty());

  const XmlElement& node = group(*root, "node");
  EXPECT_EQ(attr(node, "class"), "node");
  EXPECT_EQ(attr(node, "data-id"), "A");
  EXPECT_EQ(attr(node, "transform"), "translate(50 30)");
  // The shape must sit immediately after the group's opening tag and before the text, so the label
  // is painted on top of the shape.
  const std::string expectedShape =
      shapes::draw("rect", 60, 40, shapes::styleSets({}, c.colours.nodeFill, c.colours.nodeStroke));
  EXPECT_NE(out.find(R"~(transform="translate(50 30)">)~" + expectedShape + "<text"),
            std::string::npos)
      << out;
  const auto text = node.all("text");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0]->allText(), "A");
  EXPECT_EQ(attr(*text[0], "fill"), c.colours.nodeText);
}

// A zero-size layout still gives a 1 by 1 drawing.
TEST(FlowchartWrite, EmptyLayoutIsAtLeastOneUnit) {
  Chart c;
  c.placed.width = 0;
  c.placed.height = 0;
  const auto root = c.xml();
  ASSERT_TRUE(root);
  EXPECT_EQ(attr(*root, "width"), "1");
  EXPECT_EQ(attr(*root, "height"), "1");
}

TEST(FlowchartWrite, NodeStylesClassesAndEscaping) {
  Chart c;
  Node& a = c.node("a<&\"b");
  // Only important-1 and ok_2 should survive: the writer's own names node and edge-label, and
  // 9bad, which starts with a digit, are left out.
  a.classes = {"node", "9bad", "important-1", "edge-label", "ok_2"};
  // fill and stroke-width go to the shape; color and font-weight go to the label text; the stroke
  // falls back to the palette.
  a.style = {{"fill", "#f00"}, {"stroke-width", "4"}, {"color", "#0f0"}, {"font-weight", "bold"}};
  Node& h = c.node("H", 150, 30);
  h.shape = "fork";
  // Hides the label of H, the node just added.
  c.labels.looks.back().showLabel = false;
  const auto root = c.xml();
  ASSERT_TRUE(root);
  const auto nodes = withClass(*root, "node");
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(attr(*nodes[0], "class"), "node important-1 ok_2");
  // The parser decodes entities, so getting the raw id back shows it was escaped on output.
  EXPECT_EQ(attr(*nodes[0], "data-id"), "a<&\"b");
  const XmlElement& rect = *nodes[0]->all("rect").at(0);
  EXPECT_EQ(attr(rect, "fill"), "#f00");
  EXPECT_EQ(attr(rect, "stroke"), c.colours.nodeStroke);
  EXPECT_EQ(attr(rect, "stroke-width"), "4");
  const XmlElement& text = *nodes[0]->all("text").at(0);
  EXPECT_EQ(attr(text, "fill"), "#0f0");
  EXPECT_EQ(attr(text, "font-weight"), "bold");
  EXPECT_TRUE(nodes[1]->all("text").empty());  // a shape that shows no label
}

TEST(FlowchartWrite, Markers) {
  struct EdgeSpec {
    Head start, end;
    std::string stroke;  // the edge's own stroke colour, or none
  };
  struct Case {
    std::vector<EdgeSpec> edges;
    std::vector<std::string> ids;
    std::vector<std::pair<std::string, std::string>> refs;  // marker-start, marker-end per edge
  };
  const std::string none = "<none>";
  // A marker is shared by its kind and colour, and its numeric suffix counts distinct markers
  // across all kinds. In the last case, circle gets 0 and cross gets 1, and the second edge's
  // circle end reuses p-circle-0.
  const Case cases[] = {
      {{{Head::None, Head::Arrow, ""}}, {"p-arrow-0"}, {{none, "url(#p-arrow-0)"}}},
      {{{Head::None, Head::None, ""}}, {}, {{none, none}}},
      {{{Head::None, Head::Arrow, ""}, {Head::None, Head::Arrow, "#f00"}},
       {"p-arrow-0", "p-arrow-1"},
       {{none, "url(#p-arrow-0)"}, {none, "url(#p-arrow-1)"}}},
      {{{Head::None, Head::Arrow, "#f00"}, {Head::None, Head::Arrow, "#f00"}},
       {"p-arrow-0"},
       {{none, "url(#p-arrow-0)"}, {none, "url(#p-arrow-0)"}}},
      {{{Head::Arrow, Head::Arrow, ""}}, {"p-arrow-0"}, {{"url(#p-arrow-0)", "url(#p-arrow-0)"}}},
      {{{Head::Circle, Head::Cross, ""}, {Head::None, Head::Circle, ""}},
       {"p-circle-0", "p-cross-1"},
       {{"url(#p-circle-0)", "url(#p-cross-1)"}, {none, "url(#p-circle-0)"}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Chart c;
    for (const EdgeSpec& spec : cases[i].edges) {
      Edge& e = c.edge({{0, 0}, {0, 100}}, Stroke::Normal, spec.start, spec.end);
      // An empty spec stroke leaves the edge on the palette colour.
      if (!spec.stroke.empty()) e.style = {{"stroke", spec.stroke}};
    }
    const auto root = c.xml();
    ASSERT_TRUE(root);
    EXPECT_EQ(markerIds(*root), cases[i].ids) << "case " << i;
    const auto paths = group(*root, "edges").all("path");
    ASSERT_EQ(paths.size(), cases[i].refs.size()) << "case " << i;
    for (std::size_t k = 0; k < paths.size(); ++k) {
      EXPECT_EQ(attr(*paths[k], "marker-start"), cases[i].refs[k].first) << "case " << i;
      EXPECT_EQ(attr(*paths[k], "marker-end"), cases[i].refs[k].second) << "case " << i;
    }
  }

  // The marker takes the edge's colour; defs come right after title and desc.
  Chart c;
  // The marker must take #abc from the edge's stroke, which headMarker reproduces.
  c.edge({{0, 0}, {0, 100}}).style = {{"stroke", "#abc"}};
  const auto root = c.xml(nullptr, "T", "D");
  ASSERT_TRUE(root);
  // With a title and a description, defs comes third, after both of them.
  ASSERT_GE(root->children.size(), 3u);
  EXPECT_EQ(root->children[0]->name, "title");
  EXPECT_EQ(root->children[1]->name, "desc");
  EXPECT_EQ(root->children[2]->name, "defs");
  EXPECT_NE(c.svg().find(headMarker("p-arrow-0", "arrow", "#abc")), std::string::npos);
}

TEST(FlowchartWrite, EdgePathAttributes) {
  struct Case {
    Stroke stroke;
    StyleDecls style;
    std::optional<std::string> id;
    std::vector<std::string> classes;
    std::string expected;  // the attributes after d
  };
  // Thick gives width 3.5 and dotted adds dasharray "3 3". A comma-separated dasharray is
  // rewritten as "5 1", and an own stroke-width replaces the default.
  const Case cases[] = {
      {Stroke::Normal, {}, {}, {}, R"( fill="none" stroke="#333333" stroke-width="2")"},
      {Stroke::Thick, {}, {}, {}, R"( fill="none" stroke="#333333" stroke-width="3.5")"},
      {Stroke::Dotted,
       {},
       {},
       {},
       R"( fill="none" stroke="#333333" stroke-width="2" stroke-dasharray="3 3")"},
      {Stroke::Dotted,
       {{"stroke-dasharray", "5,1"}, {"stroke-width", "1"}},
       {},
       {},
       R"( fill="none" stroke="#333333" stroke-width="1" stroke-dasharray="5 1")"},
      {Stroke::Thick,
       {{"opacity", "0.5"}, {"stroke-opacity", ".25"}, {"fill-opacity", "0.1"}, {"fill", "red"}},
       {},
       {},
       R"( fill="none" stroke="#333333" stroke-width="3.5" opacity="0.5" stroke-opacity="0.25")"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Chart c;
    Edge& e = c.edge({{0, 0}, {0, 100}}, cases[i].stroke, Head::None, Head::None);
    e.style = cases[i].style;
    const std::string out = c.svg();
    // The path's classes always begin with edge and edge-<stroke name>.
    EXPECT_NE(out.find(R"(<path class="edge edge-)" + std::string(name(cases[i].stroke)) +
                       R"(" d="M0,0L0,100")" + cases[i].expected + "/>"),
              std::string::npos)
        << "case " << i << "\n"
        << out;
  }

  Chart c;
  Edge& e = c.edge({{0, 0}, {0, 100}}, Stroke::Normal, Head::None, Head::None);
  e.id = "e&1";
  // Expected "hot cool": the built-in names edge and cluster and the digit-led 1x are left out,
  // and the repeated hot appears once, in first-seen order.
  e.classes = {"edge", "hot", "1x", "hot", "cluster", "cool"};
  const auto root = c.xml();
  ASSERT_TRUE(root);
  const XmlElement& path = *group(*root, "edges").all("path").at(0);
  EXPECT_EQ(attr(path, "class"), "edge edge-normal hot cool");
  EXPECT_EQ(attr(path, "data-id"), "e&1");
}

TEST(FlowchartWrite, InvisibleAndDroppedEdgesAreNotDrawn) {
  Chart c;
  // Edge 0 is invisible, edge 1 has no route and is listed as dropped, and edge 2 alone should be
  // drawn.
  c.edge({{0, 0}, {0, 100}}, Stroke::Invisible);
  c.edge({{0, 0}, {0, 100}});
  c.placed.edges.back().reset();
  c.placed.dropped = {1};
  c.edge({{5, 0}, {5, 100}}, Stroke::Normal, Head::None, Head::Cross);
  for (std::size_t i = 0; i < c.placed.edges.size(); ++i) {
    // Labels go only on edges that have a route, so edge 0's label being absent shows that
    // invisible edges skip their labels too.
    if (!c.placed.edges[i]) continue;
    c.placed.edges[i]->label = layout::EdgeLabelBox{0, 50, 20, 10};
    c.labels.edges[i] = textOf("x");
  }
  // On a drawn edge this curve would warn "cardinal drawn as basis"; an empty warning list proves
  // skipped edges are not examined.
  c.ir.edges[0].curve = "cardinal";  // skipped edges do not warn either
  const auto root = c.xml();
  ASSERT_TRUE(root);
  const auto paths = group(*root, "edges").all("path");
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(attr(*paths[0], "d"), "M5,0L5,100");
  // The cross is numbered 0 because the invisible edge's arrow never got a marker.
  EXPECT_EQ(markerIds(*root), (std::vector<std::string>{"p-cross-0"}));
  EXPECT_EQ(withClass(*root, "edge-label").size(), 1u);
  EXPECT_TRUE(c.warnings.empty());
}

TEST(FlowchartWrite, ArrowsPullTheRouteBack) {
  struct Case {
    Head start, end;
    std::vector<Point> points;
    std::string d;
  };
  // An arrow pulls its end 4 units back along the end segment. Along (0,0) to (30,40), length 50,
  // that is 4 × (0.6, 0.8), which gives (2.4, 3.2). A last segment 6 long is kept whole, and one
  // 6.5 long is cut to 2.5. Circle and cross heads leave the route alone, and a single point gives
  // an empty d.
  const Case cases[] = {
      {Head::None, Head::Arrow, {{0, 0}, {0, 100}}, "M0,0L0,96"},
      {Head::Arrow, Head::None, {{0, 0}, {0, 100}}, "M0,4L0,100"},
      {Head::Arrow, Head::Arrow, {{0, 0}, {30, 40}, {30, 100}}, "M2.4,3.2L30,40L30,96"},
      {Head::None, Head::Arrow, {{0, 0}, {0, 100}, {6, 100}}, "M0,0L0,100L6,100"},
      {Head::None, Head::Arrow, {{0, 0}, {0, 100}, {6.5, 100}}, "M0,0L0,100L2.5,100"},
      {Head::Circle, Head::Cross, {{0, 0}, {0, 100}}, "M0,0L0,100"},
      {Head::None, Head::Arrow, {{3, 3}}, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Chart c;
    // Linear, so the expected d is just the shortened points joined by L.
    c.edge(cases[i].points, Stroke::Normal, cases[i].start, cases[i].end).curve = "linear";
    const auto root = c.xml();
    ASSERT_TRUE(root);
    EXPECT_EQ(attr(*group(*root, "edges").all("path").at(0), "d"), cases[i].d) << "case " << i;
  }
}

TEST(FlowchartWrite, Curves) {
  const std::vector<Point> points = {{0, 0}, {50, 50}, {0, 100}};
  const std::string longName(40, 'z');
  struct Case {
    std::optional<std::string> own;
    std::optional<std::string> linkDefault;
    std::optional<std::string> config;
    std::string drawn;
    std::optional<std::string> warning;
  };
  // Precedence: the edge's own curve, then the link default, then flowchart.curve in the config,
  // then basis. An unsupported name is drawn as basis with a warning, and a name longer than 30
  // characters is cut to 30 in the message.
  const Case cases[] = {
      {{}, {}, {}, "basis", {}},
      {{}, {}, "step", "step", {}},
      {{}, "stepBefore", "step", "stepBefore", {}},
      {"stepAfter", "stepBefore", "step", "stepAfter", {}},
      {"cardinal", {}, {}, "basis", "cardinal drawn as basis"},
      {{}, {}, "monotoneX", "basis", "monotoneX drawn as basis"},
      {longName, {}, {}, "basis", std::string(30, 'z') + " drawn as basis"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Chart c;
    c.edge(points, Stroke::Normal, Head::None, Head::None).curve = cases[i].own;
    c.ir.linkDefault.curve = cases[i].linkDefault;
    if (cases[i].config) {
      Value section = Value::object();
      section.set("curve", Value::string(*cases[i].config));
      c.ir.config.set("flowchart", std::move(section));
    }
    const auto root = c.xml();
    ASSERT_TRUE(root);
    EXPECT_EQ(attr(*group(*root, "edges").all("path").at(0), "d"),
              curvePath(points, cases[i].drawn))
        << "case " << i;
    Diagnostics expected;
    if (cases[i].warning) expected.push_back({"diagram/curve", 2, 7, *cases[i].warning});
    EXPECT_EQ(c.warnings, expected) << "case " << i;
  }
}

TEST(FlowchartWrite, EdgeLabels) {
  Chart c;
  c.edge({{0, 0}, {0, 100}});
  c.label({10, 50, 30.5, 17}, textOf("yes"));
  Edge& styled = c.edge({{0, 0}, {0, 100}});
  styled.style = {{"color", "#0a0"}, {"font-style", "italic"}};
  c.label({20, 60, 30, 17}, textOf("no"));
  c.edge({{0, 0}, {0, 100}});
  c.label({20, 60, 0, 0}, TextBlock{});
  const std::string out = c.svg();
  // The label group is translated to the box's centre (10, 50), with a background rect centred on
  // it: x = -30.5 / 2 = -15.25 and y = -17 / 2 = -8.5.
  EXPECT_NE(out.find(R"~(<g class="edge-label" transform="translate(10 50)"><rect x="-15.25" )~"
                     R"(y="-8.5" width="30.5" height="17" fill="#E8E8E8"/>)" +
                     textAt(textOf("yes"), 0, 0, R"( fill="#333333")") + "</g>"),
            std::string::npos)
      << out;
  const auto root = parseXml(out).root;
  ASSERT_TRUE(root) << out;
  const auto labels = withClass(*root, "edge-label");
  // Three edges have labels, but the third has an empty TextBlock and draws nothing.
  ASSERT_EQ(labels.size(), 2u);  // a label without lines draws nothing
  const XmlElement& text = *labels[1]->all("text").at(0);
  EXPECT_EQ(attr(text, "fill"), "#0a0");
  EXPECT_EQ(attr(text, "font-style"), "italic");
}

TEST(FlowchartWrite, Clusters) {
  Chart c;
  // class cluster is the writer's own and is dropped, so only team is added.
  c.cluster("outer", 10, 20, 200, 150).classes = {"cluster", "team"};
  Cluster& inner = c.cluster("inner", 30, 60, 100, 80);
  inner.style = {{"fill", "#fee"}, {"stroke-dasharray", "4 2"}, {"color", "#00f"}};
  // The default class never reaches clusters, so both boxes keep the palette stroke #AAAA33.
  c.ir.classDefs["default"] = {{"stroke", "#999"}};  // nodes only
  const auto root = c.xml();
  ASSERT_TRUE(root);
  const auto& boxes = group(*root, "clusters").children;
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(attr(*boxes[0], "class"), "cluster team");
  EXPECT_EQ(attr(*boxes[0], "data-id"), "outer");
  EXPECT_EQ(attr(*boxes[1], "data-id"), "inner");

  const std::string out = c.svg();
  // The title is centred in the top band of pad plus title height, and at x = 10 + 200 / 2 = 110.
  const double titleY = 20 + (8 + textOf("outer").height) / 2;
  EXPECT_NE(out.find(R"(<rect x="10" y="20" width="200" height="150" fill="#FFFFDE" )"
                     R"(stroke="#AAAA33" stroke-width="1"/>)" +
                     textAt(textOf("outer"), 110, titleY, R"( fill="#333333")") + "</g>"),
            std::string::npos)
      << out;
  const XmlElement& rect = *boxes[1]->all("rect").at(0);
  EXPECT_EQ(attr(rect, "fill"), "#fee");
  EXPECT_EQ(attr(rect, "stroke"), "#AAAA33");
  EXPECT_EQ(attr(rect, "stroke-dasharray"), "4 2");
  EXPECT_EQ(attr(*boxes[1]->all("text").at(0), "fill"), "#00f");
}

TEST(FlowchartWrite, HeadingBand) {
  const TextBlock heading = textOf("Title");
  // The heading band is the heading height plus 12, with 6 above the text, which the y check below
  // reflects.
  const double band = heading.height + 12;
  struct Case {
    std::optional<std::string_view> title, desc;
    bool edge;
    std::vector<std::string> before;  // elements ahead of the heading text
  };
  // Title, desc and defs, when present, precede the heading text. The third case has a title
  // without a desc, plus an edge whose arrow brings in defs.
  const Case cases[] = {
      {{}, {}, false, {}},
      {"T", "D", false, {"title", "desc"}},
      {"T", {}, true, {"title", "defs"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Chart c;
    c.node("A");
    if (cases[i].edge) c.edge({{0, 0}, {0, 100}});
    const auto root = c.xml(&heading, cases[i].title, cases[i].desc);
    ASSERT_TRUE(root);
    EXPECT_EQ(attr(*root, "height"), num(200 + band)) << "case " << i;
    const std::size_t k = cases[i].before.size();
    ASSERT_EQ(root->children.size(), k + 2) << "case " << i;
    for (std::size_t j = 0; j < k; ++j) EXPECT_EQ(root->children[j]->name, cases[i].before[j]);
    const XmlElement& text = *root->children[k];
    EXPECT_EQ(text.name, "text");
    EXPECT_EQ(attr(text, "class"), "title");
    EXPECT_EQ(attr(text, "font-weight"), "bold");
    EXPECT_EQ(attr(text, "x"), "150");
    EXPECT_EQ(attr(text, "y"), num(6 + heading.height / 2));
    const XmlElement& rest = *root->children[k + 1];
    // The whole chart is moved down by the band, and the four layers keep their order inside it.
    EXPECT_EQ(attr(rest, "transform"), "translate(0 " + num(band) + ")");
    std::vector<std::string> layers;
    for (const auto& child : rest.children) layers.push_back(attr(*child, "class"));
    EXPECT_EQ(layers, (std::vector<std::string>{"clusters", "edges", "edge-labels", "nodes"}));
  }

  // A title wider than the chart widens the drawing (8 either side) and centres the chart.
  {
    Chart c;
    c.node("A");
    const TextBlock wide = textOf(std::string(60, 'W'));
    ASSERT_GT(wide.width + 16, 300);
    const auto root = c.xml(&wide);
    ASSERT_TRUE(root);
    // Widening to ceil(text width + 16) and then shifting the chart by half the extra width keeps
    // both the heading and the chart centred.
    const double width = std::ceil(wide.width + 16);
    EXPECT_EQ(attr(*root, "width"), num(width));
    EXPECT_EQ(attr(*root->children[0], "x"), num(width / 2));
    EXPECT_EQ(attr(*root->children[1], "transform"),
              "translate(" + num((width - 300) / 2) + " " + num(wide.height + 12) + ")");
  }

  // A heading without lines adds no band.
  Chart c;
  const TextBlock empty;
  // An empty heading gives no band, no heading text and no wrapper, just the four layers.
  const auto root = c.xml(&empty);
  ASSERT_TRUE(root);
  EXPECT_EQ(attr(*root, "height"), "200");
  EXPECT_EQ(root->children.size(), 4u);
}

// ---- Through the front door: paints, layout and writer together ----

std::unique_ptr<XmlElement> rendered(std::string_view source, Diagnostics* warnings = nullptr) {
  RenderOptions options;
  options.idPrefix = "p";
  const RenderResult r = render(source, options);
  if (warnings) *warnings = r.warnings;
  EXPECT_TRUE(r.svg) << source;
  if (!r.svg) return nullptr;
  auto xml = parseXml(*r.svg);
  EXPECT_TRUE(xml.root) << xml.error << "\n" << *r.svg;
  return std::move(xml.root);
}

TEST(FlowchartDraw, LoneNodeHasTheRectSize) {
  const auto root = rendered("graph TD\nA");
  ASSERT_TRUE(root);
  const XmlElement& node = group(*root, "node");
  EXPECT_EQ(attr(node, "data-id"), "A");
  // The expected size is computed with shapes::size from the measured default-font text rather
  // than hard-coded, so it tracks the measure.
  const shapes::Size size = shapes::size("rect", measure("A", Font{}), 18);
  const XmlElement& rect = *node.all("rect").at(0);
  EXPECT_EQ(attr(rect, "width"), num(size.w));
  EXPECT_EQ(attr(rect, "height"), num(size.h));
  EXPECT_EQ(node.all("text").at(0)->allText(), "A");
}

TEST(FlowchartDraw, LinkKinds) {
  struct Case {
    std::string_view source;
    std::size_t paths;
    std::vector<std::string> markers;
    std::string dasharray, width;
  };
  // Each link syntax maps to a stroke: --- has no head, -.-> is dotted, ==> is 3.5 wide, and ~~~
  // draws nothing. The red linkStyle on the second edge forces a second arrow marker.
  const Case cases[] = {
      {"graph TD\nA-->B", 1, {"p-arrow-0"}, "<none>", "2"},
      {"graph TD\nA---B", 1, {}, "<none>", "2"},
      {"graph TD\nA-.->B", 1, {"p-arrow-0"}, "3 3", "2"},
      {"graph TD\nA==>B", 1, {"p-arrow-0"}, "<none>", "3.5"},
      {"graph TD\nA-->B\nB-->C\nlinkStyle 1 stroke:#f00",
       2,
       {"p-arrow-0", "p-arrow-1"},
       "<none>",
       "2"},
      {"graph TD\nA~~~B", 0, {}, "", ""},
  };
  for (const Case& c : cases) {
    const auto root = rendered(c.source);
    ASSERT_TRUE(root);
    const auto paths = group(*root, "edges").all("path");
    ASSERT_EQ(paths.size(), c.paths) << c.source;
    EXPECT_EQ(markerIds(*root), c.markers) << c.source;
    // The invisible case has no path, so its empty expectations are never compared.
    if (c.paths == 0) continue;
    EXPECT_EQ(attr(*paths[0], "stroke-dasharray"), c.dasharray) << c.source;
    EXPECT_EQ(attr(*paths[0], "stroke-width"), c.width) << c.source;
  }

  // An invisible link still ranks B below A.
  const auto root = rendered("graph TD\nA~~~B");
  ASSERT_TRUE(root);
  const auto nodes = withClass(*root, "node");
  ASSERT_EQ(nodes.size(), 2u);
  auto centreY = [](const XmlElement& e) {
    const std::string t = attr(e, "transform");
    // Reads the y from "translate(x y)", the number after the space.
    return std::stod(t.substr(t.find(' ') + 1));
  };
  EXPECT_GT(centreY(*nodes[1]), centreY(*nodes[0]) + 50);
}

TEST(FlowchartDraw, PaintsReachLayoutAndWriter) {
  Diagnostics warnings;
  // Both nodes have the same text, so only A's 28px font can make its box wider; this shows paints
  // are applied before layout measures labels.
  const auto root = rendered(
      "graph LR\nA[same]\nB[same]\nA-->B\nstyle A font-size:28px,stroke:url(x)\n"
      "linkStyle 0 interpolate cardinal",
      &warnings);
  ASSERT_TRUE(root);
  const auto nodes = withClass(*root, "node");
  ASSERT_EQ(nodes.size(), 2u);
  const double big = std::stod(attr(*nodes[0]->all("rect").at(0), "width"));
  const double small = std::stod(attr(*nodes[1]->all("rect").at(0), "width"));
  EXPECT_GT(big, small + 20);
  EXPECT_EQ(attr(*nodes[0]->all("text").at(0), "font-size"), "28");
  EXPECT_EQ(warnings, (Diagnostics{{"diagram/style-dropped", 2, 1, "stroke: url(x)"},
                                   {"diagram/curve", 4, 5, "cardinal drawn as basis"}}));
}

TEST(FlowchartDraw, DroppedEdgesWarn) {
  // An edge whose end names nothing the layout knows cannot be placed.
  ParseResult<flowchart::Ir> parsed = flowchart::parse("graph TD\nA-->B");
  ASSERT_TRUE(parsed.ir);
  Ir ir = *parsed.ir;
  // A copy of the real edge whose target names no node, so the layout cannot place it.
  Edge ghost = ir.edges[0];
  ghost.to = "ghost";
  ghost.line = 5;
  ghost.column = 3;
  ir.edges.push_back(ghost);

  Diagnostics warnings;
  const Palette colours = palette("default", Value(), warnings);
  // draw is given the IR directly, so the layout step runs on the extra edge instead of it being
  // rejected earlier by the parser.
  const std::string out = flowchart::draw(
      ir, DrawOptions{builtinMeasure(), 14, "p", colours, "default", "flowchart", {}, {}, nullptr,
                      warnings});
  auto xml = parseXml(out);
  ASSERT_TRUE(xml.root) << xml.error;
  EXPECT_EQ(group(*xml.root, "edges").all("path").size(), 1u);
  // The dropped edge is reported at its own line and column as "from -> to", and only the good
  // edge is drawn.
  EXPECT_EQ(warnings, (Diagnostics{{"diagram/edge-dropped", 5, 3, "A -> ghost"}}));
}

}  // namespace
