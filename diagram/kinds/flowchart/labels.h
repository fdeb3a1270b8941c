// The flowchart as the layered layout sees it: labels measured, node boxes sized by their
// shapes in both flows, and the graph record built from them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "graph/graph.h"
#include "kinds/flowchart/ir.h"
#include "text/measure.h"
#include "text/text.h"

namespace pw::diagram::flowchart {

// Whose label a font is asked for; `index` counts in the IR's nodes, clusters or edges.
enum class LabelOwner { node, cluster, edge };
using FontOf = std::function<Font(LabelOwner owner, std::size_t index)>;

// Where a node's label sits in its box, and whether its shape shows it at all.
struct NodeLook {
  double dx = 0;
  double dy = 0;
  bool showLabel = true;
};

struct Labels {
  double fontSize = 14;  // the base size, clamped to 4–96
  std::vector<TextBlock> nodes;
  std::vector<std::optional<TextBlock>> edges;  // none when blank
  std::vector<TextBlock> clusters;
  std::vector<NodeLook> looks;        // per node, in a top–bottom flow
  std::vector<NodeLook> looksAcross;  // in a left–right flow
};

struct Prepared {
  Labels labels;
  graph::Graph graph;
};

// Spacing and label wrapping from the `flowchart` section of `ir.config`, each value clamped.
// `measure` empty: the built-in table; `fontOf` empty: the base font for every label.
Prepared prepare(const Ir& ir, const MeasureFn& measure, double fontSize, const FontOf& fontOf);

}  // namespace pw::diagram::flowchart
