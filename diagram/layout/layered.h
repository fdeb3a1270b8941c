// The layered layout of a flowchart: cycles broken, ranks, dummy vertices for long edges,
// crossing reduction, coordinates, cluster boxes, edge routes and edge labels.
//
// A subgraph that no edge crosses is laid out alone, in its own direction, and takes part in
// its parent's layout as one box; a subgraph that edges cross stays open: its members are kept
// together in every rank by border vertices and its box is straightened afterwards.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "flowchart/ir.h"
#include "measure.h"
#include "svg.h"
#include "text.h"
#include "value.h"

namespace pw::diagram::layout {

// Whose label a font is asked for; `index` counts in the IR's nodes, clusters or edges.
enum class LabelOwner { node, cluster, edge };
using FontOf = std::function<Font(LabelOwner owner, std::size_t index)>;

struct BoxSize {
  double w = 0;
  double h = 0;
};
// Replaces the shape size rule (the node then shows no label of its own).
using SizeOf = std::function<BoxSize(const flowchart::Node& node, flowchart::Direction dir)>;

struct LayeredOptions {
  MeasureFn measure;    // empty: the built-in table
  double fontSize = 14; // clamped to 4–96
  FontOf fontOf;        // empty: the base font for every label
  const Value* config = nullptr;  // the diagram's configuration; its `flowchart` section
  SizeOf sizeOf;
};

struct PlacedNode {
  std::size_t index = 0;  // in the IR's nodes
  std::string id;
  std::string shape;
  double x = 0, y = 0;  // centre
  double w = 0, h = 0;
  double labelDx = 0, labelDy = 0;
  bool showLabel = true;
  TextBlock text;
  std::vector<std::string> classes;
};

struct ClusterBox {
  std::size_t index = 0;  // in the IR's clusters
  std::string id;
  int depth = 0;        // number of ancestors
  double x = 0, y = 0;  // top-left
  double w = 0, h = 0;
  TextBlock text;  // the title
  double titleH = 0;
  double pad = 0;
  std::vector<std::string> classes;
};

struct EdgeLabelBox {
  double x = 0, y = 0;  // centre
  double w = 0, h = 0;
  TextBlock text;
};

struct EdgeRoute {
  std::size_t index = 0;  // in the IR's edges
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
  bool repaired = true;  // false when straightening a cluster failed somewhere
};

struct Layout {
  double width = 0;  // margin included, rounded up
  double height = 0;
  double fontSize = 14;
  std::vector<PlacedNode> nodes;
  std::vector<ClusterBox> clusters;           // outermost first
  std::vector<std::optional<EdgeRoute>> edges;  // by IR edge index; none when dropped
  std::vector<std::size_t> dropped;           // IR edge indices that could not be laid out
  LayoutStats stats;
};

// Never throws for any IR; all coordinates are rounded to hundredths.
Layout layout(const flowchart::Ir& ir, const LayeredOptions& options = {});

}  // namespace pw::diagram::layout
