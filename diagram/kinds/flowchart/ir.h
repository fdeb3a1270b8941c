// The flowchart IR: what the flowchart parser hands to the layered layout and the writer.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/graph.h"
#include "source/value.h"
#include "svg/style_decl.h"
#include "text/text.h"

namespace pw::diagram::flowchart {

using Direction = graph::Direction;
using graph::name;
enum class Stroke { Normal, Thick, Dotted, Invisible };
enum class Head { None, Arrow, Cross, Circle };

constexpr std::string_view name(Stroke s) {
  constexpr std::string_view names[] = {"normal", "thick", "dotted", "invisible"};
  return names[static_cast<int>(s)];
}
constexpr std::string_view name(Head h) {
  constexpr std::string_view names[] = {"none", "arrow", "cross", "circle"};
  return names[static_cast<int>(h)];
}

struct Node {
  std::string id;
  Label label;                       // a node made by reference alone shows its id
  std::string shape = "rect";        // a canonical shape name (shape_names.h)
  std::vector<std::string> classes;  // no duplicates, in order of first assignment
  StyleDecls style;
  int line = 0;  // where the node first appears
  int column = 0;
};

struct Edge {
  std::optional<std::string> id;
  std::string from;  // node ids; an end may also name a cluster
  std::string to;
  Stroke stroke = Stroke::Normal;
  Head start = Head::None;
  Head end = Head::Arrow;
  int minLen = 1;  // ranks the edge spans at least, 1–16
  std::optional<Label> label;
  std::vector<std::string> classes;
  StyleDecls style;
  std::optional<std::string> curve;  // from linkStyle … interpolate or an attribute block
  int line = 0;                      // just after the link token and its label
  int column = 0;
};

// A subgraph.
struct Cluster {
  std::string id;
  Label label;
  std::optional<std::string> parent;   // cluster id
  std::vector<std::string> nodes;      // direct member nodes, in order of membership
  std::vector<std::string> clusters;   // direct child clusters
  std::optional<Direction> direction;  // from `direction` inside the subgraph
  std::vector<std::string> classes;
  StyleDecls style;
  int line = 0;  // of its `subgraph` statement
  int column = 0;
};

// `linkStyle default …`
struct LinkDefault {
  StyleDecls style;
  std::optional<std::string> curve;
};

struct Ir {
  int v = 1;
  std::string type = "flowchart";
  std::optional<std::string> title;  // from the front matter
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  Direction direction = Direction::TB;
  std::vector<Node> nodes;        // in order of creation
  std::vector<Edge> edges;        // in order of creation; the index is the edge's linkStyle number
  std::vector<Cluster> clusters;  // in order of their `subgraph` statements
  std::map<std::string, StyleDecls, std::less<>> classDefs;
  LinkDefault linkDefault;
};

}  // namespace pw::diagram::flowchart
