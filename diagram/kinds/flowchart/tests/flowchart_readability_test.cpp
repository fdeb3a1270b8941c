// Flowcharts drawn and read back from their SVG: node boxes that do not collide, edges that go
// round the nodes and subgraphs they do not join, subgraph boxes that hold exactly their members,
// edge labels clear of the nodes and of each other. Membership comes from the generated source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "diagram.h"
#include "testing/readability.h"
#include "testing/svg_geometry.h"
#include "testing/xml_check.h"

namespace {

using namespace pw::diagram;
using namespace pw::diagram::test_support;

// ---- Graphs, written out as flowchart source ----

struct GraphNode {
  std::string id, cluster, label, shape;  // cluster "" is the top; shape "" the plain box
};
// A subgraph whose parent is empty is written at the top level by source(); any other subgraph is
// written inside the one its parent names. An empty dir writes no direction line.
struct GraphCluster {
  std::string id, parent, title, dir;
};
// link is the arrow text written between the edge's id and its label, for example "-->" or "---".
struct GraphEdge {
  std::string from, to, label, link;
};

// Bracket pairs of the shapes the graphs use.
const std::map<std::string, std::pair<std::string, std::string>> kBrackets = {
    {"rect", {"[", "]"}},    {"round", {"(", ")"}}, {"stadium", {"([", "])"}},
    {"sub", {"[[", "]]"}},   {"cyl", {"[(", ")]"}}, {"circle", {"((", "))"}},
    {"diamond", {"{", "}"}}, {"hex", {"{{", "}}"}}, {"odd", {">", "]"}},
    {"lean", {"[/", "/]"}},
};

// The graph is built through chained calls, since node, sub and edge each return the graph itself,
// and then written out by source(). Edge i is written with the id e<i>, and that is the data-id
// the checker looks for in the drawing, so the order of edges matters.
struct Graph {
  std::string name;
  std::string dir = "TB";
  std::vector<GraphNode> nodes;
  std::vector<GraphCluster> clusters;
  std::vector<GraphEdge> edges;

  Graph& node(std::string id, std::string cluster = "", std::string label = "",
              std::string shape = "") {
    nodes.push_back({std::move(id), std::move(cluster), std::move(label), std::move(shape)});
    return *this;
  }
  Graph& sub(std::string id, std::string parent = "", std::string title = "",
             std::string direction = "") {
    clusters.push_back({std::move(id), std::move(parent), std::move(title), std::move(direction)});
    return *this;
  }
  // An end that names neither a node nor a subgraph becomes a top-level node.
  Graph& edge(const std::string& from, const std::string& to, std::string label = "",
              std::string link = "-->") {
    // Each end is checked after the one before it may have been added. An edge from A to A
    // therefore creates node A only once.
    for (const std::string& end : {from, to}) {
      if (!isNode(end) && !isCluster(end)) node(end);
    }
    edges.push_back({from, to, std::move(label), std::move(link)});
    return *this;
  }

  bool isNode(const std::string& id) const {
    for (const GraphNode& n : nodes) {
      if (n.id == id) return true;
    }
    return false;
  }
  bool isCluster(const std::string& id) const {
    for (const GraphCluster& c : clusters) {
      if (c.id == id) return true;
    }
    return false;
  }
  // An unknown id and a top-level subgraph both give "", and "" ends the upward walk in within().
  std::string parentOf(const std::string& cluster) const {
    for (const GraphCluster& c : clusters) {
      if (c.id == cluster) return c.parent;
    }
    return "";
  }
  // Whether a node or subgraph lies in `cluster` (a subgraph lies in itself).
  bool within(const std::string& id, const std::string& cluster) const {
    // A subgraph starts the walk at itself. A node starts at its own subgraph, and an unknown node
    // starts at "", which gives false. For example, with Q in inner and inner inside outer, the
    // walk for within(Q, outer) visits inner, then outer, and returns true. The walk stops after
    // 64 steps, so parents that loop cannot spin forever.
    std::string at = id;
    if (!isCluster(id)) {
      at.clear();
      for (const GraphNode& n : nodes) {
        if (n.id == id) at = n.cluster;
      }
    }
    for (int depth = 0; !at.empty() && depth < 64; ++depth, at = parentOf(at)) {
      if (at == cluster) return true;
    }
    return false;
  }

  // Whether no edge has exactly one end inside `cluster` (the subgraph itself is not inside).
  bool closed(const std::string& cluster) const {
    // An edge to or from the subgraph's own id counts as outside. In edge-to-subgraph, B --> S and
    // S --> D leave S closed, while X --> Q in nested-crossing makes outer not closed.
    auto inside = [&](const std::string& id) { return id != cluster && within(id, cluster); };
    for (const GraphEdge& e : edges) {
      if (inside(e.from) != inside(e.to)) return false;
    }
    return true;
  }

  // The top-level nodes are written first, then each top-level subgraph with everything nested in
  // it, then every edge. For example, a diamond node d labelled Decide? becomes `d{"Decide?"}`,
  // and a second edge A to C labelled x becomes `A e1@-->|"x"| C`.
  std::string source() const {
    std::string s = "flowchart " + dir + "\n";
    auto declare = [&](const GraphNode& n, const std::string& indent) {
      s += indent + n.id;
      if (!n.label.empty() || !n.shape.empty()) {
        // Brackets are written only when a node has a label or a shape. A label with no shape uses
        // rect, and a shape with no label repeats the id. kBrackets.at throws for a shape name it
        // lacks.
        const auto& [open, close] = kBrackets.at(n.shape.empty() ? "rect" : n.shape);
        s += open + "\"" + (n.label.empty() ? n.id : n.label) + "\"" + close;
      }
      s += "\n";
    };
    // The lambda takes itself as a parameter so that it can recurse into child subgraphs. A lambda
    // cannot name itself otherwise.
    auto cluster = [&](auto& self, const GraphCluster& c, const std::string& indent) -> void {
      s += indent + "subgraph " + c.id;
      if (!c.title.empty()) s += " [\"" + c.title + "\"]";
      s += "\n";
      if (!c.dir.empty()) s += indent + "  direction " + c.dir + "\n";
      for (const GraphNode& n : nodes) {
        if (n.cluster == c.id) declare(n, indent + "  ");
      }
      for (const GraphCluster& child : clusters) {
        if (child.parent == c.id) self(self, child, indent + "  ");
      }
      s += indent + "end\n";
    };
    for (const GraphNode& n : nodes) {
      if (n.cluster.empty()) declare(n, "  ");
    }
    for (const GraphCluster& c : clusters) {
      if (c.parent.empty()) cluster(cluster, c, "  ");
    }
    // Edges last and at the top level, so that they place no node in a subgraph.
    for (std::size_t i = 0; i < edges.size(); ++i) {
      // The "e<i>@" prefix gives the edge the id that readabilityProblems and sceneOf expect,
      // where i is the index of the edge in `edges`.
      const GraphEdge& e = edges[i];
      s += "  " + e.from + " e" + std::to_string(i) + "@" + e.link;
      if (!e.label.empty()) s += "|\"" + e.label + "\"|";
      s += " " + e.to + "\n";
    }
    return s;
  }
};

// ---- The drawing, read back ----

struct Drawing {
  std::map<std::string, Box> nodes, clusters;       // by data-id
  std::map<std::string, std::vector<Point>> edges;  // by data-id, curves as chords
  std::vector<Box> labels;                          // in the order they were written
  std::vector<const XmlElement*> labelGroups;       // the same order
  // These are structural faults found while reading, such as missing ids, duplicates and
  // unreadable paths. readabilityProblems reports them before its own checks.
  std::vector<std::string> problems;
};

// The walk descends through the SVG while adding up the translations of ancestor groups. It stops
// at the first node, subgraph, edge-label group or edge path, so it never looks inside those
// elements. shapeExtent gets each such group together with the offset of its ancestors.
Drawing readDrawing(const XmlElement& root) {
  Drawing d;
  // A shapeExtent error is recorded even when a box still comes back. emplace refuses an id that
  // is already present, so an id drawn twice is reported and its first box is kept.
  auto remember = [&](std::map<std::string, Box>& into, const XmlElement& e, const char* what,
                      Point at) {
    const std::string* id = e.attr("data-id");
    std::string error;
    const std::optional<Box> box = shapeExtent(e, at, &error);
    if (!error.empty()) d.problems.push_back(std::string(what) + " path: " + error);
    if (!id || !box) {
      d.problems.push_back(std::string(what) + " without data-id or drawing");
    } else if (!into.emplace(*id, *box).second) {
      d.problems.push_back(std::string(what) + " " + *id + " drawn twice");
    }
  };
  // An edge-label group whose extent cannot be read is dropped without a problem being recorded.
  // It then shows up later as a mismatch between the label count and the number of labelled edges.
  auto walk = [&](auto& self, const XmlElement& e, Point at) -> void {
    if (e.name == "g" && e.hasClass("node")) return remember(d.nodes, e, "node", at);
    if (e.name == "g" && e.hasClass("cluster")) return remember(d.clusters, e, "subgraph", at);
    if (e.name == "g" && e.hasClass("edge-label")) {
      std::string error;
      if (const auto box = shapeExtent(e, at, &error)) {
        d.labels.push_back(*box);
        d.labelGroups.push_back(&e);
      }
      return;
    }
    if (e.name == "path" && e.hasClass("edge")) {
      const std::string* id = e.attr("data-id");
      const std::string* data = e.attr("d");
      const PathReading path = readPath(data ? *data : "");
      if (!id || !path.error.empty() || path.lines.empty()) {
        d.problems.push_back("unreadable edge path " + (data ? *data : std::string("(none)")) +
                             " " + path.error);
        return;
      }
      // operator[] reuses an existing entry, so two paths with the same data-id share one point
      // list.
      std::vector<Point>& points = d.edges[*id];
      for (const auto& line : path.lines) {
        // Each subpath's points are shifted by the ancestor offset and appended to a single list,
        // one subpath after another.
        for (Point p : line) points.push_back({p.x + at.x, p.y + at.y});
      }
      return;
    }
    // Only elements the walk does not stop at pass their own translation down to their children.
    const Point t = translation(e);
    for (const auto& child : e.children) self(self, *child, {at.x + t.x, at.y + t.y});
  };
  walk(walk, root, {});
  return d;
}

// ---- The checker ----

// How far an edge label may sit from its own edge.
constexpr double kLabelReach = 8;

// The same name is used for a label's shape and for the texts inside that label's group, which
// ties the two together in the shared checks.
std::string labelName(std::size_t k) {
  return "label " + std::to_string(k);
}

// The drawing as the shared checks see it: nodes, subgraphs (solid when laid out alone) and
// edge labels as shapes, every text in the shape whose group holds it, edges as connectors.
Scene sceneOf(const Graph& g, const Drawing& d, const XmlElement& root,
              const std::vector<std::string>& labelled) {
  Scene scene;
  scene.drawing = viewBox(root);
  // This collects every enclosing subgraph at any depth, but not the id itself. The names use the
  // same "subgraph X" form as the shapes.
  auto clustersHolding = [&](const std::string& id) {
    std::vector<std::string> out;
    for (const GraphCluster& c : g.clusters) {
      if (c.id != id && g.within(id, c.id)) out.push_back("subgraph " + c.id);
    }
    return out;
  };
  for (const auto& [id, box] : d.nodes) scene.shapes.push_back({"node " + id, box, clustersHolding(id)});
  // The fourth field is g.closed(id), so only subgraphs that no edge crosses are marked. Labels
  // get false here, and nodes take the default.
  for (const auto& [id, box] : d.clusters)
    scene.shapes.push_back({"subgraph " + id, box, clustersHolding(id), g.closed(id)});
  for (std::size_t k = 0; k < d.labels.size(); ++k) {
    // A label lies within the subgraphs that hold both ends of its edge.
    std::vector<std::string> within;
    // This guards against a mismatch between the two counts. Any label past the labelled edges
    // gets no enclosing subgraphs.
    if (k < labelled.size()) {
      // labelled[k] has the form "e<i>", so dropping its first character gives the edge index. For
      // example, "e12" gives edge 12. This pairing relies on labels being written in edge order.
      const GraphEdge& e = g.edges[std::stoul(labelled[k].substr(1))];
      // The result is the intersection of the subgraphs holding each end. For example, an edge
      // from A in S to C in S lies within S, while an edge from A to a top-level B lies within
      // nothing.
      for (const std::string& c : clustersHolding(e.from)) {
        const std::vector<std::string> other = clustersHolding(e.to);
        if (std::find(other.begin(), other.end(), c) != other.end()) within.push_back(c);
      }
    }
    scene.shapes.push_back({labelName(k), d.labels[k], within, false});
  }
  for (TextBox& t : readTexts(root)) {
    // The walk goes from the innermost enclosing element outward and stops at the first owner it
    // finds, so the innermost node, subgraph or label group claims the text.
    for (auto it = t.path.rbegin(); it != t.path.rend() && t.in.empty(); ++it) {
      const XmlElement& e = **it;
      const std::string* id = e.attr("data-id");
      if (e.hasClass("node") && id) t.in = "node " + *id;
      if (e.hasClass("cluster") && id) t.in = "subgraph " + *id;
      if (e.hasClass("edge-label")) {
        // The label group is matched by pointer against the groups readDrawing kept. A label whose
        // extent could not be read gives its text no label owner.
        const auto at = std::find(d.labelGroups.begin(), d.labelGroups.end(), &e);
        if (at != d.labelGroups.end()) t.in = labelName(static_cast<std::size_t>(at - d.labelGroups.begin()));
      }
    }
    scene.texts.push_back(std::move(t));
  }
  // An end that names a subgraph is checked against the subgraph's box rather than a node's.
  auto what = [&](const std::string& id) { return (g.isCluster(id) ? "subgraph " : "node ") + id; };
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    const GraphEdge& e = g.edges[i];
    const std::string id = "e" + std::to_string(i);
    // Edges missing from the drawing are skipped here because readabilityProblems already reports
    // them.
    if (const auto it = d.edges.find(id); it != d.edges.end())
      scene.connectors.push_back({"edge " + id + " (" + e.from + " " + e.link + " " + e.to + ")",
                                  it->second, what(e.from), what(e.to)});
  }
  return scene;
}

// The checks run in this order: renderer warnings; a missing or malformed SVG, which stops
// everything; faults found while reading; completeness; how far each label sits from its edge; and
// finally the shared scene checks.
std::vector<std::string> readabilityProblems(const Graph& g, const RenderResult& r) {
  std::vector<std::string> problems;
  for (const Diagnostic& w : r.warnings) {
    problems.push_back("warning " + w.code + " " + std::to_string(w.line) + ":" +
                       std::to_string(w.column) + " " + w.detail);
  }
  if (!r.svg) {
    problems.push_back("no SVG");
    return problems;
  }
  const XmlResult xml = parseXml(*r.svg);
  if (!xml.root) {
    problems.push_back("SVG not well-formed: " + xml.error);
    return problems;
  }
  Drawing d = readDrawing(*xml.root);
  problems.insert(problems.end(), d.problems.begin(), d.problems.end());

  // Everything generated is drawn, once, and nothing else.
  for (const GraphNode& n : g.nodes) {
    if (!d.nodes.contains(n.id)) problems.push_back("node " + n.id + " not drawn");
  }
  for (const GraphCluster& c : g.clusters) {
    if (!d.clusters.contains(c.id)) problems.push_back("subgraph " + c.id + " not drawn");
  }
  // Only stray nodes are reported this way. Drawn subgraphs and edges are checked only for being
  // present.
  for (const auto& [id, box] : d.nodes) {
    if (!g.isNode(id)) problems.push_back("unknown node " + id + " drawn");
  }
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    const std::string id = "e" + std::to_string(i);
    if (!d.edges.contains(id)) problems.push_back("edge " + id + " not drawn");
  }

  // Edge labels, written in edge order for the edges that have one.
  std::vector<std::string> labelled;
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    if (!g.edges[i].label.empty()) labelled.push_back("e" + std::to_string(i));
  }
  // If the counts differ, the k-th label cannot be paired with the k-th labelled edge, so the
  // distance checks are skipped.
  if (labelled.size() != d.labels.size()) {
    problems.push_back(std::to_string(d.labels.size()) + " edge labels drawn for " +
                       std::to_string(labelled.size()) + " labelled edges");
  } else {
    for (std::size_t k = 0; k < d.labels.size(); ++k) {
      const auto it = d.edges.find(labelled[k]);
      if (it == d.edges.end()) continue;
      // The gap is the smallest distance from any chord of the edge to the label box. An edge with
      // a single point has no chord, so its gap stays at 1e300 and is reported.
      double gap = 1e300;
      const std::vector<Point>& pts = it->second;
      for (std::size_t m = 1; m < pts.size(); ++m)
        gap = std::min(gap, distance(pts[m - 1], pts[m], d.labels[k]));
      if (gap > kLabelReach) {
        problems.push_back("label of edge " + labelled[k] + " " + d.labels[k].text() + " is " +
                           num(gap) + " away from its edge");
      }
    }
  }

  // This call is qualified because the local vector named problems hides the shared function's
  // name.
  const std::vector<std::string> shared = test_support::problems(sceneOf(g, d, *xml.root, labelled));
  problems.insert(problems.end(), shared.begin(), shared.end());
  return problems;
}

// ---- The graphs ----

const char* const kDirections[] = {"TB", "BT", "LR", "RL"};

// A Mersenne Twister with a fixed seed, so every generated graph is the same on each run.
class Random {
 public:
  explicit Random(unsigned seed) : gen_(seed) {}
  // The result lies in 0..n-1 and is taken by modulo. n must be positive, since n = 0 would divide
  // by zero.
  int below(int n) { return static_cast<int>(gen_() % static_cast<unsigned>(n)); }
  // chance(30) is true for 30 of the 100 values below(100) can give.
  bool chance(int percent) { return below(100) < percent; }
  std::string label() {
    static const char* const kLabels[] = {"go",
                                          "Check input",
                                          "Retry?",
                                          "x",
                                          "OK",
                                          "validate the form",
                                          "Send the final report to the whole team"};
    return kLabels[below(7)];
  }
  std::string shape() {
    static const char* const kShapes[] = {"rect",   "round",   "stadium", "sub", "cyl",
                                          "circle", "diamond", "hex",     "odd", "lean"};
    // Every name here must also be a key of kBrackets, because source() looks shapes up with at().
    return kShapes[below(10)];
  }
  // A node with, now and then, a label and a shape of its own.
  void node(Graph& g, const std::string& id, const std::string& cluster = "") {
    // A node gets a label 40% of the time and a shape 30% of the time, each drawn independently.
    const bool labelled = chance(40);
    g.node(id, cluster, labelled ? label() : "", chance(30) ? shape() : "");
  }

 private:
  std::mt19937 gen_;
};

std::string nodeId(int i) {
  return "n" + std::to_string(i);
}

Graph tree(Random& r) {
  Graph g;
  // A tree has 12 to 25 nodes. Each node after n0 gets a parent chosen from the nodes before it,
  // which gives n - 1 edges and one tree rooted at n0.
  const int n = 12 + r.below(14);
  for (int i = 0; i < n; ++i) r.node(g, nodeId(i));
  for (int i = 1; i < n; ++i) g.edge(nodeId(r.below(i)), nodeId(i), r.chance(15) ? r.label() : "");
  return g;
}

// Layers of a few nodes, each node fed from the layer before, and edges that skip layers.
Graph longEdges(Random& r) {
  Graph g;
  // There are five layers of one to four nodes each, numbered in order. Every node below the first
  // layer is fed from a random node of the layer just above.
  std::vector<std::vector<int>> layers(5);
  int n = 0;
  for (auto& layer : layers) {
    for (int k = 1 + r.below(4); k > 0; --k) {
      layer.push_back(n);
      r.node(g, nodeId(n++));
    }
  }
  auto any = [&](const std::vector<int>& layer) {
    return nodeId(layer[r.below(int(layer.size()))]);
  };
  for (std::size_t l = 1; l < layers.size(); ++l) {
    for (int v : layers[l]) g.edge(any(layers[l - 1]), nodeId(v));
  }
  for (int k = 0; k < 6; ++k) {
    // Here a is 0 or 1. For a = 0, b is 2 to 4, and for a = 1, b is 3 to 4. So every extra edge
    // skips at least one layer and stays within the five layers.
    const int a = r.below(2);
    const int b = a + 2 + r.below(3 - a);
    g.edge(any(layers[a]), any(layers[b]), r.chance(30) ? r.label() : "");
  }
  return g;
}

Graph cycles(Random& r) {
  Graph g;
  // A ring of 6 to 10 nodes. The three extra edges may repeat an edge or be self-loops, since both
  // ends are drawn independently.
  const int n = 6 + r.below(5);
  for (int i = 0; i < n; ++i) r.node(g, nodeId(i));
  for (int i = 0; i < n; ++i) g.edge(nodeId(i), nodeId((i + 1) % n));
  for (int k = 0; k < 3; ++k) {
    g.edge(nodeId(r.below(n)), nodeId(r.below(n)), r.chance(30) ? r.label() : "");
  }
  // The node "back" is created by the edge. It forms a two-cycle with n0, and the way back is
  // labelled.
  g.edge(nodeId(0), "back").edge("back", nodeId(0), "return");
  return g;
}

Graph dense(Random& r) {
  Graph g;
  const int n = 8;
  for (int i = 0; i < n; ++i) r.node(g, nodeId(i));
  for (int k = 0; k < 24; ++k) {
    const int a = r.below(n);
    // The offset from a is 1 to 7 modulo 8, so b is never a. For example, a = 5 with an offset of
    // 7 gives b = 4. Repeated pairs are allowed among the 24 edges.
    const int b = (a + 1 + r.below(n - 1)) % n;
    g.edge(nodeId(a), nodeId(b), r.chance(10) ? r.label() : "");
  }
  return g;
}

Graph fan(Random& r) {
  Graph g;
  // The root fans out to 20 nodes. Labels go on the edges to n0, n7 and n14, and each node joins
  // the stadium-shaped sink 40% of the time.
  r.node(g, "root");
  g.node("sink", "", "Collect", "stadium");
  for (int i = 0; i < 20; ++i) {
    r.node(g, nodeId(i));
    g.edge("root", nodeId(i), i % 7 == 0 ? r.label() : "");
    if (r.chance(40)) g.edge(nodeId(i), "sink");
  }
  return g;
}

// Several unconnected parts: small trees, a cycle and lone nodes.
Graph components(Random& r) {
  Graph g;
  int n = 0;
  for (int part = 0; part < 3; ++part) {
    const int first = n;
    const int size = 2 + r.below(5);
    for (int k = 0; k < size; ++k) r.node(g, nodeId(n++));
    // Each part has 2 to 6 nodes, and each node's parent is drawn from earlier nodes of the same
    // part, so no edge joins two parts.
    for (int k = first + 1; k < n; ++k) g.edge(nodeId(first + r.below(k - first)), nodeId(k));
  }
  // c1, c2 and c3 are created by these edges and form a three-node cycle apart from the trees. The
  // three nodes after it have no edges at all.
  g.edge("c1", "c2").edge("c2", "c3").edge("c3", "c1");
  for (int k = 0; k < 3; ++k) r.node(g, nodeId(n++));
  return g;
}

// Nested subgraphs with random members. Without crossing edges every edge stays inside one
// subgraph (or joins two sibling subgraphs by their ids), so each subgraph is laid out alone.
Graph clustered(Random& r, bool crossing) {
  Graph g;
  // There are 3 to 5 subgraphs. A parent is always chosen among the subgraphs made earlier, so
  // nesting cannot loop.
  const int clusters = 3 + r.below(3);
  for (int c = 0; c < clusters; ++c) {
    const std::string parent = c > 0 && r.chance(50) ? "s" + std::to_string(r.below(c)) : "";
    // Two of the six entries are empty, so a third of the subgraphs keep the direction they
    // inherit.
    const char* dirs[] = {"", "", "TB", "LR", "BT", "RL"};
    g.sub("s" + std::to_string(c), parent, r.chance(60) ? r.label() : "", dirs[r.below(6)]);
  }
  const int n = 12 + r.below(7);
  for (int i = 0; i < n; ++i) {
    // A quarter of the nodes stay at the top level, and the rest go to a random subgraph.
    r.node(g, nodeId(i), r.chance(75) ? "s" + std::to_string(r.below(clusters)) : "");
  }
  auto clusterOf = [&](int i) { return g.nodes[static_cast<std::size_t>(i)].cluster; };
  for (int k = 0; k < n + 4; ++k) {
    const int a = r.below(n);
    int b = r.below(n);
    if (!crossing) {
      std::vector<int> same;
      for (int v = 0; v < n; ++v) {
        if (clusterOf(v) == clusterOf(a)) same.push_back(v);
      }
      // When edges must not cross, b is drawn from the nodes in exactly the same subgraph as a.
      // That set always contains a itself, so it is never empty.
      b = same[static_cast<std::size_t>(r.below(int(same.size())))];
    }
    // Half of the self-loops are dropped, so fewer than n + 4 edges may result.
    if (a == b && r.chance(50)) continue;
    g.edge(nodeId(a), nodeId(b), r.chance(20) ? r.label() : "");
  }
  // Sibling subgraphs joined by their ids.
  for (int c = 1; c < clusters; ++c) {
    const std::string id = "s" + std::to_string(c);
    for (int o = 0; o < c; ++o) {
      const std::string other = "s" + std::to_string(o);
      // Each subgraph gets at most one such edge, to the first earlier sibling that wins the draw.
      if (g.parentOf(id) == g.parentOf(other) && r.chance(50)) {
        g.edge(other, id);
        break;
      }
    }
  }
  return g;
}

// Dense graphs as people rarely write them but layouts meet: nodes spread over ranks, each
// below the top fed from a rank 1 to `span` above, extra edges of the same spans, ids and edge
// order shuffled so that no source order helps.
Graph shuffledLayers(Random& r, int n, int ranks, int extra, int span, bool labels) {
  Graph g;
  std::vector<int> rankOf(static_cast<std::size_t>(n));
  // Ranks are drawn at random and then sorted, so a node's rank never decreases as its number
  // grows. Some ranks may end up empty.
  for (int& k : rankOf) k = r.below(ranks);
  std::sort(rankOf.begin(), rankOf.end());
  std::map<int, std::vector<int>> byRank;
  for (int v = 0; v < n; ++v) byRank[rankOf[static_cast<std::size_t>(v)]].push_back(v);
  // pick may only be given a rank that holds nodes. For any other rank, operator[] would add an
  // empty list and below(0) would divide by zero.
  auto pick = [&](int rank) {
    const std::vector<int>& at = byRank[rank];
    return at[static_cast<std::size_t>(r.below(static_cast<int>(at.size())))];
  };
  // The nearest filled rank at or above `rank`, or -1.
  auto filled = [&](int rank) {
    while (rank >= 0 && !byRank.contains(rank)) --rank;
    // The walk goes toward rank 0 until it finds a rank that holds nodes. For example, with ranks
    // 3 and 4 empty, filled(4) gives 2.
    return rank;
  };
  // A set, so the same pair drawn twice becomes only one edge.
  std::set<std::pair<int, int>> pairs;
  for (int v = 0; v < n; ++v) {
    const int k = rankOf[static_cast<std::size_t>(v)];
    // The target is 1 to span ranks up, then moved further up to a filled rank. Nodes of rank 0,
    // and nodes with no filled rank above them, get no feeding edge.
    const int up = filled(k - 1 - r.below(span));
    if (k > 0 && up >= 0) pairs.insert({pick(up), v});
  }
  for (int k = 0; k < extra; ++k) {
    const int from = rankOf[static_cast<std::size_t>(r.below(n))];
    // The target is 1 to span ranks down, moved back up to a filled rank. If that lands on `from`
    // itself, no rank between held nodes, so the edge is dropped.
    const int to = filled(from + 1 + r.below(span));
    if (to > from) pairs.insert({pick(from), pick(to)});
  }
  std::vector<int> ids(static_cast<std::size_t>(n));
  for (int v = 0; v < n; ++v) ids[static_cast<std::size_t>(v)] = v;
  // A Fisher–Yates shuffle, so nodes are declared in an order unrelated to their ranks.
  for (int v = n - 1; v > 0; --v) std::swap(ids[static_cast<std::size_t>(v)], ids[static_cast<std::size_t>(r.below(v + 1))]);
  for (int v : ids) g.node(nodeId(v), "", r.chance(10) ? r.label() : "");
  std::vector<std::pair<int, int>> edges(pairs.begin(), pairs.end());
  for (int e = static_cast<int>(edges.size()) - 1; e > 0; --e)
    std::swap(edges[static_cast<std::size_t>(e)], edges[static_cast<std::size_t>(r.below(e + 1))]);
  // When labels is false, the && stops before chance(15), so no random draw is used up.
  for (const auto& [a, b] : edges) g.edge(nodeId(a), nodeId(b), labels && r.chance(15) ? r.label() : "");
  return g;
}

// Strongly connected rings of five, each with a chord, joined one after the other.
Graph ringsOfFive(Random&) {
  Graph g;
  for (int c = 0; c < 5; ++c) {
    // Ring c uses n(5c) to n(5c+4), and i % 5 closes the ring from its fifth node back to its
    // first. The chord runs from the ring's node 0 to its node 2.
    auto id = [c](int i) { return nodeId(c * 5 + (i % 5)); };
    for (int i = 0; i < 5; ++i) g.edge(id(i), id(i + 1));
    g.edge(id(0), id(2));
    // Node 3 of the previous ring feeds node 0 of this ring. For example, ring 1 is fed by n3 into
    // n5.
    if (c > 0) g.edge(nodeId((c - 1) * 5 + 3), id(0));
  }
  return g;
}

// Two ranks joined as one zigzag path, in shuffled order: drawable without a crossing.
Graph zigzag(Random& r) {
  Graph g;
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int i = 0; i < 10; ++i) {
    pairs.push_back({"t" + std::to_string(i), "b" + std::to_string(i)});
    // The pairs link t0, b0, t1, b1 and so on up to t9, b9, which gives 19 edges. The nodes are
    // created by the shuffled edges, so they are declared in shuffled order too.
    if (i + 1 < 10) pairs.push_back({"t" + std::to_string(i + 1), "b" + std::to_string(i)});
  }
  for (int e = static_cast<int>(pairs.size()) - 1; e > 0; --e)
    std::swap(pairs[static_cast<std::size_t>(e)], pairs[static_cast<std::size_t>(r.below(e + 1))]);
  for (const auto& [a, b] : pairs) g.edge(a, b);
  return g;
}

// Some nodes of a graph moved into three subgraphs (one nested) that edges cross.
Graph withSubgraphs(Graph g, Random& r) {
  // g2 is nested in g0. Each node has a 25% chance of moving into one of the three, so edges in
  // and out of them cross their borders.
  g.sub("g0", "", "First group").sub("g1", "", "Second").sub("g2", "g0", "Inner");
  for (GraphNode& n : g.nodes) {
    if (r.chance(25)) n.cluster = "g" + std::to_string(r.below(3));
  }
  return g;
}

std::vector<Graph> handWritten() {
  std::vector<Graph> out;
  // The returned reference is only good until the next push_back, which may reallocate the vector.
  // Each chain is therefore finished before the next add.
  auto add = [&](std::string name) -> Graph& {
    out.push_back(Graph{});
    out.back().name = std::move(name);
    return out.back();
  };
  add("self-loops")
      .edge("A", "A", "again")
      .edge("A", "A")
      .edge("A", "B")
      .edge("B", "B", "a long label on a loop")
      .edge("B", "C");
  add("labelled-loops").edge("A", "A", "yes").edge("A", "A", "no").edge("A", "B");
  // A wide loop label beside a node whose rank neighbour sits at the label's height.
  add("wide-loop-label")
      .edge("A", "B")
      .edge("A", "A", "Send the final report to the whole team")
      .edge("C", "B");
  // A repeated pair in both directions, two labelled parallels, and a "---" link written as an
  // open link.
  add("multi-edges")
      .edge("A", "B")
      .edge("A", "B")
      .edge("A", "B")
      .edge("B", "A")
      .edge("A", "C", "x")
      .edge("A", "C", "y")
      .edge("C", "B", "", "---");
  // One of two parallel edges labelled: the two take separate routes through the middle rank.
  add("labelled-parallel")
      .node("A")
      .node("C")
      .node("D")
      .node("B")
      .node("E")
      .edge("E", "D")
      .edge("A", "B")
      .edge("A", "B", "x");
  add("two-cycle").edge("A", "B", "yes").edge("B", "A", "no").edge("B", "C");
  // Edges attach to S by its id. Because closed() treats S itself as outside, S still counts as
  // closed.
  add("edge-to-subgraph")
      .sub("S", "", "Group")
      .node("A", "S")
      .node("C", "S")
      .edge("B", "S")
      .edge("S", "D")
      .edge("A", "C")
      .edge("B", "E");
  // S is closed and keeps its own LR direction inside a graph of any direction.
  add("closed-subgraph-own-direction")
      .sub("S", "", "Steps", "LR")
      .node("a1", "S")
      .node("a2", "S")
      .node("a3", "S")
      .edge("a1", "a2")
      .edge("a2", "a3")
      .edge("X", "S")
      .edge("S", "Z")
      .edge("X", "Y")
      .edge("Y", "Z");
  // Edges enter and leave inner from outside both subgraphs, so neither outer nor inner is closed.
  add("nested-crossing")
      .sub("outer", "", "Outer")
      .sub("inner", "outer", "Inner")
      .node("P", "outer")
      .node("Q", "inner")
      .node("R", "inner")
      .edge("X", "Q")
      .edge("R", "Y")
      .edge("P", "R")
      .edge("Q", "X2", "out")
      .edge("X", "Y");
  // pi, which runs BT, is joined by its id to node b of its LR parent po.
  add("nested-directions")
      .sub("po", "", "Outer LR", "LR")
      .sub("pi", "po", "Inner BT", "BT")
      .node("a", "po")
      .node("b", "po")
      .node("c", "pi")
      .node("d", "pi")
      .node("e", "pi")
      .edge("a", "b")
      .edge("c", "d")
      .edge("d", "e")
      .edge("pi", "b");
  // E is declared with no members.
  add("empty-subgraph").sub("E", "", "Nothing here").edge("A", "B").edge("B", "C");
  add("wide-title")
      .sub("S", "", "A very long subgraph title, far wider than the nodes inside")
      .node("A", "S")
      .edge("A", "B")
      .edge("C", "A");
  add("long-links").edge("A", "B", "long", "---->").edge("A", "C").edge("C", "D").edge("D", "B");
  add("shapes")
      .node("r", "", "rect", "rect")
      .node("ro", "", "round", "round")
      .node("s", "", "stadium", "stadium")
      .node("f", "", "framed", "sub")
      .node("c", "", "cylinder", "cyl")
      .node("ci", "", "circle", "circle")
      .node("d", "", "Decide?", "diamond")
      .node("h", "", "hexagon", "hex")
      .node("k", "", "odd", "odd")
      .node("l", "", "leaning", "lean")
      .edge("r", "ro")
      .edge("ro", "s")
      .edge("s", "f")
      .edge("f", "c")
      .edge("c", "ci")
      .edge("ci", "d")
      .edge("d", "h", "yes")
      .edge("d", "k", "no")
      .edge("h", "l")
      .edge("k", "l");
  add("long-labels")
      .node("A", "", "A fairly long label for a node that has a lot to say")
      .node("B", "", "short")
      .edge("A", "B", "an edge label that is long as well")
      .edge("A", "C", "c")
      .edge("B", "D", "to D")
      .edge("C", "D", "a second long edge label, beside the first");
  // A flat edge between neighbouring ranks, past a node of its own rank.
  add("flat-edge")
      .node("P")
      .sub("S", "", "G")
      .node("Q", "S")
      .node("R", "S")
      .node("T", "S")
      .edge("P", "Q", "x")
      .edge("T", "P");
  // An edge to a node one rank on, with another node of that rank between them.
  add("past-rank-neighbour")
      .node("n3")
      .node("n14")
      .sub("s0")
      .node("n13", "s0")
      .sub("s4", "", "validate the form")
      .node("n0", "s4")
      .node("n10", "s4")
      .edge("n13", "n3")
      .edge("n14", "n0");
  // Four levels of nesting, with edges that climb and descend several levels and one edge leaving
  // all of them.
  add("deep-nesting")
      .sub("l1", "", "one")
      .sub("l2", "l1", "two")
      .sub("l3", "l2", "three")
      .sub("l4", "l3", "four")
      .node("a", "l1")
      .node("b", "l2")
      .node("c", "l3")
      .node("d", "l4")
      .edge("a", "d")
      .edge("d", "b")
      .edge("c", "top")
      .edge("b", "c");
  // Besides the edge between the two subgraph ids, a --> c and b --> d cross from S1 to S2, so
  // neither subgraph is closed.
  add("sibling-subgraphs")
      .sub("S1", "", "Left")
      .sub("S2", "", "Right")
      .node("a", "S1")
      .node("b", "S1")
      .node("c", "S2")
      .node("d", "S2")
      .edge("a", "c")
      .edge("b", "d")
      .edge("S1", "S2")
      .edge("a", "b");
  return out;
}

std::vector<Graph> allGraphs() {
  // The list holds 19 hand-written graphs in all 4 directions, 8 families at 4 seeds each, 4 dense
  // families in 4 directions both plain and grouped, and one large graph. That makes 76 + 32 + 32
  // + 1 graphs.
  std::vector<Graph> out;
  for (Graph& g : handWritten()) {
    for (const char* dir : kDirections) {
      // Each copy changes only its direction and name, and the direction becomes a suffix so that
      // test names stay unique.
      Graph copy = g;
      copy.dir = dir;
      copy.name += std::string("-") + dir;
      out.push_back(std::move(copy));
    }
  }
  const std::pair<const char*, std::function<Graph(Random&)>> families[] = {
      {"tree", tree},
      {"long-edges", longEdges},
      {"cycles", cycles},
      {"dense", dense},
      {"fan", fan},
      {"components", components},
      {"subgraphs-closed", [](Random& r) { return clustered(r, false); }},
      {"subgraphs-crossed", [](Random& r) { return clustered(r, true); }},
  };
  for (const auto& [name, make] : families) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      // Each seed gets one direction, taken from its position in kDirections.
      Random r(seed * 7919);
      Graph g = make(r);
      g.dir = kDirections[seed - 1];
      g.name = std::string(name) + "-" + std::to_string(seed) + "-" + g.dir;
      out.push_back(std::move(g));
    }
  }
  // The dense families in every direction, each plain and with subgraphs, a seed per direction.
  const std::pair<const char*, std::function<Graph(Random&)>> dense[] = {
      {"layered-200", [](Random& r) { return shuffledLayers(r, 200, 12, 120, 1, false); }},
      {"long-spans", [](Random& r) { return shuffledLayers(r, 50, 14, 30, 6, true); }},
      {"rings", ringsOfFive},
      {"zigzag", zigzag},
  };
  for (const auto& [name, make] : dense) {
    for (unsigned d = 0; d < 4; ++d) {
      for (bool grouped : {false, true}) {
        // The plain and grouped variants start from the same seed, so the grouped graph is the
        // plain one with some nodes moved into subgraphs.
        Random r(d * 104729 + 17);
        Graph g = make(r);
        if (grouped) g = withSubgraphs(std::move(g), r);
        g.dir = kDirections[d];
        g.name = std::string(name) + (grouped ? "-grouped-" : "-") + g.dir;
        out.push_back(std::move(g));
      }
    }
  }
  Random r(1000);
  // A 1000-node graph, kept at the default TB direction.
  Graph large = shuffledLayers(r, 1000, 30, 500, 1, false);
  large.name = "layered-1000";
  out.push_back(std::move(large));
  return out;
}

// GoogleTest calls this to print a parameter, so failures show the graph's name rather than its
// bytes.
void PrintTo(const Graph& g, std::ostream* os) {
  *os << g.name;
}

class FlowchartReadability : public testing::TestWithParam<Graph> {};

TEST_P(FlowchartReadability, DrawingReadsCleanly) {
  const Graph& g = GetParam();
  const std::string source = g.source();
  RenderOptions options;
  options.idPrefix = "t";
  // The renderer's limits are set as three numbers whose meaning the renderer defines.
  options.limits = {1e7, 1e4, 1e4};
  const RenderResult r = render(source, options);
  // PW_READABILITY_DUMP=DIR keeps each source and drawing for a look.
  if (const char* dir = std::getenv("PW_READABILITY_DUMP")) {
    std::ofstream(std::string(dir) + "/" + g.name + ".txt") << source;
    if (r.svg) std::ofstream(std::string(dir) + "/" + g.name + ".svg") << *r.svg;
  }
  const std::vector<std::string> problems = readabilityProblems(g, r);
  // Only the first 12 problems are listed, followed by how many more there were and the source
  // that produced them.
  if (problems.empty()) return;
  std::string report;
  for (std::size_t i = 0; i < problems.size() && i < 12; ++i) report += "  " + problems[i] + "\n";
  if (problems.size() > 12) report += "  … " + std::to_string(problems.size() - 12) + " more\n";
  ADD_FAILURE() << g.name << ": " << problems.size() << " problem(s)\n"
                << report << "source:\n"
                << source;
}

std::string testName(const testing::TestParamInfo<Graph>& graph) {
  std::string name = graph.param.name;
  // GoogleTest parameter names may only hold letters, digits and underscores, so each '-' becomes
  // '_'.
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Graphs, FlowchartReadability, testing::ValuesIn(allGraphs()), testName);

// The checker itself: each fault it looks for, planted in a drawing by hand.
TEST(FlowchartReadabilityChecker, FindsPlantedFaults) {
  // Subgraph S holds A. Edge e0 runs from A to B with label "l", and e1 runs from B to C, so
  // exactly one label is expected.
  Graph g;
  g.sub("S", "", "").node("A", "S").edge("A", "B", "l").edge("B", "C");
  // The groups are written in the order the checker's walk meets them. The fixed viewBox gives the
  // drawing its bounds.
  auto drawing = [](std::string nodes, std::string clusters, std::string edges,
                    std::string labels) {
    RenderResult r;
    r.svg = "<svg viewBox=\"0 0 200 200\"><g class=\"clusters\">" + clusters + "</g><g class=\"edges\">" + edges +
            "</g><g class=\"edge-labels\">" + labels + "</g><g class=\"nodes\">" + nodes +
            "</g></svg>";
    return r;
  };
  // Each node is a 40 by 20 box centred on its translation. For example, B at 50,100 spans 30,90
  // to 70,110.
  auto node = [](std::string id, int x, int y) {
    return "<g class=\"node\" data-id=\"" + id + "\" transform=\"translate(" + std::to_string(x) +
           " " + std::to_string(y) +
           ")\"><rect x=\"-20\" y=\"-10\" width=\"40\" height=\"20\"/><text>" + id + "</text></g>";
  };
  const std::string goodNodes = node("A", 50, 30) + node("B", 50, 100) + node("C", 50, 170);
  // S spans 10,5 to 90,55 and so holds A, whose box spans 30,20 to 70,40.
  const std::string cluster =
      "<g class=\"cluster\" data-id=\"S\"><rect x=\"10\" y=\"5\" "
      "width=\"80\" height=\"50\"/></g>";
  // e0 runs straight from the bottom of A to the top of B, and e1 curves from the bottom of B to
  // the top of C.
  const std::string goodEdges =
      "<path class=\"edge\" data-id=\"e0\" d=\"M50,40L50,90\"/>"
      "<path class=\"edge\" data-id=\"e1\" d=\"M50,110C50,130 50,140 "
      "50,160\"/>";
  // A 10 by 10 label centred at 50,65, lying across e0's straight run between A and B.
  const std::string label =
      "<g class=\"edge-label\" transform=\"translate(50 65)\"><rect x=\"-5\" y=\"-5\" "
      "width=\"10\" height=\"10\"/></g>";
  EXPECT_EQ(readabilityProblems(g, drawing(goodNodes, cluster, goodEdges, label)),
            std::vector<std::string>{});

  struct Case {
    RenderResult drawn;
    std::string expected;  // the start of a problem found
  };
  // The planted faults are as follows. C at 70,110 overlaps B. C at 80,50 pokes into S, which does
  // not hold it. A at 80,30 sticks out past S's right edge at 90. e1 ends at 50,20 inside A. e1
  // climbs through A's box. D is not in the graph. The label sits on B. The substr call keeps only
  // e1 from goodEdges.
  const Case cases[] = {
      {drawing(node("A", 50, 30) + node("B", 50, 100) + node("C", 70, 110), cluster, goodEdges,
               label),
       "node B [30,90 70,110] overlaps node C"},
      {drawing(node("A", 50, 30) + node("B", 50, 100) + node("C", 80, 50), cluster,
               "<path class=\"edge\" data-id=\"e0\" d=\"M50,40L50,90\"/>"
               "<path class=\"edge\" data-id=\"e1\" d=\"M50,110L80,60\"/>",
               label),
       "node C [60,40 100,60] overlaps subgraph S"},
      {drawing(node("A", 80, 30) + node("B", 50, 100) + node("C", 50, 170), cluster,
               "<path class=\"edge\" data-id=\"e0\" d=\"M80,40L50,90\"/>" +
                   goodEdges.substr(goodEdges.find("<path", 5)),
               label),
       "subgraph S [10,5 90,55] does not hold node A"},
      {drawing(goodNodes, cluster,
               "<path class=\"edge\" data-id=\"e0\" d=\"M50,40L50,90\"/>"
               "<path class=\"edge\" data-id=\"e1\" d=\"M50,110C120,110 120,20 50,20\"/>",
               label),
       "edge e1 (B --> C) ends at 50,20, away from node C"},
      {drawing(goodNodes, cluster,
               "<path class=\"edge\" data-id=\"e0\" d=\"M50,40L50,90\"/>"
               "<path class=\"edge\" data-id=\"e1\" d=\"M50,110L50,10L100,10L50,160\"/>",
               label),
       "edge e1 (B --> C) passes through node A"},
      {drawing(goodNodes + node("D", 150, 130), cluster, goodEdges, label), "unknown node D drawn"},
      {drawing(goodNodes, cluster, goodEdges,
               "<g class=\"edge-label\" transform=\"translate(50 95)\"><rect x=\"-5\" y=\"-5\" "
               "width=\"10\" height=\"10\"/></g>"),
       "node B [30,90 70,110] overlaps label 0"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> found = readabilityProblems(g, c.drawn);
    // Matching is by prefix, because each message goes on with details after the part given in
    // expected.
    const bool named = std::any_of(found.begin(), found.end(), [&](const std::string& p) {
      return p.starts_with(c.expected);
    });
    EXPECT_TRUE(named) << c.expected << "\n" << testing::PrintToString(found);
  }
}

}  // namespace
