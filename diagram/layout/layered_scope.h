// Inside the layered layout: the diagram-wide facts every scope needs, and the layout of one
// scope (the top of the chart or one closed subgraph) into its own frame.
#pragma once

#include <vector>

#include "layout/layered.h"

namespace pw::diagram::layout::detail {

// One end of an edge as the layout sees it.
struct Endpoint {
  enum class Kind { none, node, super, phantom } kind = Kind::none;
  int index = -1;     // node index, or cluster index for super and phantom
  int scope = -1;     // the closed cluster whose layout holds the item, -1 the top
  int cutAt = -1;     // open cluster whose box the route stops at, or -1
};

struct Diagram {
  const graph::Graph* graph = nullptr;
  graph::Spacing s;

  std::vector<double> titleW;  // per cluster: its title's width, 0 when blank
  std::vector<double> titleH;  // the band its title takes

  std::vector<int> nodeCluster;    // first cluster listing the node, or -1
  std::vector<int> parent;         // cluster parent index, or -1
  std::vector<std::vector<int>> children;
  std::vector<int> depth;
  std::vector<bool> closed;
  std::vector<int> clusterScope;   // nearest closed strict ancestor, or -1
  std::vector<int> nodeScope;      // nearest closed cluster among own and ancestors, or -1

  std::vector<Endpoint> from, to;  // per edge
  std::vector<bool> dropped;       // per edge

  graph::Direction directionOf(int scope, graph::Direction parentDirection) const;
};

// A scope laid out in its own frame: everything from (0, 0) to (width, height).
struct ScopeResult {
  double width = 0;
  double height = 0;
  std::vector<PlacedNode> nodes;
  std::vector<ClusterBox> clusters;
  std::vector<EdgeRoute> edges;
  LayoutStats stats;
};

ScopeResult layoutScope(const Diagram& d, int scope, graph::Direction dir);

}  // namespace pw::diagram::layout::detail
