// `./pw bench flowchart`: the whole `pagewright diagram` process on generated flowcharts.
#pragma once

#include <string>

namespace pw::bench {

// CPU time and peak memory of the process for layered graphs of growing size, at the default
// limits and for a dense graph, beside Graphviz dot on the same graphs when it is installed.
void flowchartLayout();

// The flowchart source of a seeded layered graph (what `flowchartLayout` draws).
std::string layeredFlowchart(int nodes, int edges, unsigned seed);

}  // namespace pw::bench
