// The layered layout of a graph record: cycles broken, ranks, dummy vertices for long edges,
// crossing reduction, coordinates, cluster boxes, edge routes and edge label places.
//
// A cluster that no edge crosses is laid out alone, in its own direction, and takes part in
// its parent's layout as one box; a cluster that edges cross stays open: its members are kept
// together in every rank by border vertices, in as few ranks as its own edges allow, and its
// left and right borders each stand in one place.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "graph/graph.h"
#include "svg/svg.h"

namespace pw::diagram::layout {

struct PlacedNode {
  std::size_t index = 0;  // in the graph's nodes
  double x = 0, y = 0;    // centre
  double w = 0, h = 0;
  bool across = false;  // laid out in a left–right flow (its `across` box when it has one)
};

struct ClusterBox {
  std::size_t index = 0;  // in the graph's clusters
  int depth = 0;          // number of ancestors
  double x = 0, y = 0;    // top-left
  double w = 0, h = 0;
  double titleH = 0;  // the band the title takes
  double pad = 0;
};

struct EdgeLabelBox {
  double x = 0, y = 0;  // centre
  double w = 0, h = 0;
};

struct EdgeRoute {
  std::size_t index = 0;  // in the graph's edges
  std::vector<Point> points;
  std::optional<EdgeLabelBox> label;
  bool selfLoop = false;
};

struct LayoutStats {
  int ranks = 0;
  int dummies = 0;
  long long crossings = 0;
  int reversed = 0;
  int iterations = 0;
  int scopes = 0;
  bool repaired = true;  // false where a cluster's borders could not each stand in one place
};

struct Layout {
  double width = 0;  // margin included, rounded up
  double height = 0;
  std::vector<PlacedNode> nodes;
  std::vector<ClusterBox> clusters;             // outermost first
  std::vector<std::optional<EdgeRoute>> edges;  // by graph edge index; none when dropped
  std::vector<std::size_t> dropped;             // graph edge indices that could not be laid out
  LayoutStats stats;
};

// Never throws for any graph; all coordinates are rounded to hundredths.
Layout layout(const graph::Graph& graph);

}  // namespace pw::diagram::layout
