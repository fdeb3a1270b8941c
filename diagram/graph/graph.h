// The neutral graph record: what a graph-like kind hands to the layered layout. Every kind
// (flowchart, class, state, ER, …) converts its own IR into it: boxes already sized, each with
// the outline its edges end on, label boxes already measured.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "svg/shapes.h"

namespace pw::diagram::graph {

enum class Direction { TB, BT, LR, RL };

constexpr std::string_view name(Direction d) {
  constexpr std::string_view names[] = {"TB", "BT", "LR", "RL"};
  return names[static_cast<int>(d)];
}

constexpr bool across(Direction d) { return d == Direction::LR || d == Direction::RL; }

struct Size {
  double w = 0;
  double h = 0;
};

// A node's box and the outline its edges end on, in the node's frame (centre (0, 0)).
struct Box {
  double w = 0;
  double h = 0;
  shapes::Outline outline;
};

struct Node {
  Box box;                    // as laid out in a top–bottom flow
  std::optional<Box> across;  // in a left–right flow, where it differs
};

// An edge end: a node, or a whole cluster; `none` (an unknown name) drops the edge.
struct End {
  enum class Kind { none, node, cluster } kind = Kind::none;
  int index = -1;
};

struct Edge {
  End from;
  End to;
  int minLen = 1;             // ranks the edge spans at least
  std::optional<Size> label;  // the label's text block; none when it has no label
};

struct Cluster {
  int parent = -1;                     // an earlier cluster, else none
  std::vector<int> nodes;              // direct member nodes; a node belongs to the first cluster listing it
  std::optional<Direction> direction;  // its own flow, when laid out apart
  std::optional<Size> title;           // the title's text block; none when blank
};

// Gaps between boxes, ranks, edges and cluster borders, and the margin round the drawing.
struct Spacing {
  double nodeSep = 50;
  double rankSep = 50;
  double edgeSep = 20;
  double clusterPad = 12;
  double margin = 8;
};

struct Graph {
  Direction direction = Direction::TB;
  std::vector<Node> nodes;
  std::vector<Edge> edges;
  std::vector<Cluster> clusters;
  Spacing spacing;
};

}  // namespace pw::diagram::graph
