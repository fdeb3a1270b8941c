/*
 * Generates seeded layered graphs and times the `pagewright diagram` process drawing them, beside
 * Graphviz dot when it is on PATH. layeredGraph builds an edge list; flowchartText and dotText
 * write that graph in each syntax; measureGraph writes them to temporary files and runs both
 * programs through measureProcess; print formats one Row. flowchartLayout measures a one-node
 * graph as the process floor, then a growth series with the limits raised, then two graphs at the
 * default limits. layeredFlowchart exposes the same generator to other benchmarks.
 */
#include "flowchart_layout.h"

#include "diagram_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pw::bench {

namespace {

// A layered graph: nodes in layers about √n wide, each node below the first layer fed from the
// layer above while edges last, then edges to the next layer, a few that skip layers and a few
// that go back up (cycles). With fewer edges than nodes the rest of the nodes stand alone.
struct Graph {
  int nodes = 0;
  // Pairs of (from, to) node indices, each in [0, nodes).
  std::vector<std::pair<int, int>> edges;
};

// The same arguments always give the same graph, since std::mt19937 is fully specified by its
// seed.
Graph layeredGraph(int nodes, int edges, unsigned seed) {
  std::mt19937 gen(seed);
  auto below = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
  // Smallest width whose square reaches `nodes`: 1000 nodes give width 32 and 32 layers, the last
  // holding only nodes 992 to 999.
  int width = 1;
  while (width * width < nodes) ++width;
  const int layers = (nodes + width - 1) / width;
  auto layerOf = [&](int v) { return v / width; };
  // A random node of `layer`; the min keeps the draw inside a short last layer.
  auto inLayer = [&](int layer) {
    const int first = layer * width;
    return first + below(std::min(width, nodes - first));
  };
  Graph g;
  g.nodes = nodes;
  // First pass: each node from the second layer on gets one parent from the layer above, in index
  // order, until edges run out. With 1000 nodes and 500 edges only nodes 32 to 531 are fed and the
  // rest stand alone.
  for (int v = width; v < nodes && static_cast<int>(g.edges.size()) < edges; ++v) {
    g.edges.emplace_back(inLayer(layerOf(v) - 1), v);
  }
  // The layer check matters: with a single layer every draw lands in the source's own layer and
  // would be skipped forever.
  while (static_cast<int>(g.edges.size()) < edges && layers > 1) {
    // Below 70 the edge goes to the next layer (the previous one from the last); 70 to 94 skips
    // two or three layers down, capped at the last; 95 and up goes back to any earlier layer,
    // except from the first layer.
    const int roll = below(100);
    const int from = below(nodes);
    const int layer = layerOf(from);
    int to = layer + 1 < layers ? layer + 1 : layer - 1;
    if (roll >= 70 && roll < 95) to = std::min(layers - 1, layer + 2 + below(2));
    if (roll >= 95 && layer > 0) to = below(layer);
    // Drops draws that land in the source's own layer, e.g. a skip from the last layer capped back
    // onto it.
    if (to == layer) continue;
    g.edges.emplace_back(from, inLayer(to));
  }
  return g;
}

// Marks every edge endpoint; the others have to be declared alone or neither output would contain
// them.
std::vector<bool> touched(const Graph& g) {
  std::vector<bool> t(static_cast<std::size_t>(g.nodes), false);
  for (const auto& [a, b] : g.edges)
    t[static_cast<std::size_t>(a)] = t[static_cast<std::size_t>(b)] = true;
  return t;
}

std::string flowchartText(const Graph& g) {
  std::string s = "flowchart TB\n";
  const std::vector<bool> t = touched(g);
  for (int v = 0; v < g.nodes; ++v) {
    if (!t[static_cast<std::size_t>(v)]) s += "  n" + std::to_string(v) + "\n";
  }
  for (const auto& [a, b] : g.edges)
    s += "  n" + std::to_string(a) + " --> n" + std::to_string(b) + "\n";
  return s;
}

// The same graph for dot, spaced like our defaults (50 between nodes and between ranks).
std::string dotText(const Graph& g) {
  std::string s =
      "digraph G {\n  nodesep=0.69; ranksep=0.69;\n  node [shape=box, fontname=Arial, "
      "fontsize=14];\n";
  const std::vector<bool> t = touched(g);
  for (int v = 0; v < g.nodes; ++v) {
    if (!t[static_cast<std::size_t>(v)]) s += "  n" + std::to_string(v) + ";\n";
  }
  for (const auto& [a, b] : g.edges)
    s += "  n" + std::to_string(a) + " -> n" + std::to_string(b) + ";\n";
  return s + "}\n";
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Searches PATH entries in order for an executable `dot`; an empty entry means the current
// directory, and with PATH unset only /usr/bin is tried.
std::optional<std::string> findDot() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/dot";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

struct Row {
  std::string name;
  Figures ours;
  std::optional<Figures> dot;
};

// Source files sit at fixed paths in /tmp, so two measurements cannot overlap. raiseLimits sets
// all three limits to 100000000 so the growth series is drawn rather than rejected.
Row measureGraph(const std::string& name, const Graph& g, const std::optional<std::string>& dot,
                 bool raiseLimits) {
  const std::string source = "/tmp/pw-bench-flowchart.mmd";
  const std::string dotSource = "/tmp/pw-bench-flowchart.dot";
  writeFile(source, flowchartText(g));
  std::vector<std::string> argv = {PW_PAGEWRIGHT_BIN, "diagram", "--id-prefix", "b"};
  if (raiseLimits) {
    for (const char* option : {"--max-nodes", "--max-edges", "--max-bytes"}) {
      argv.push_back(option);
      argv.push_back("100000000");
    }
  }
  argv.push_back(source);
  // Five runs with 60 s patience for ours, three with 30 s for dot.
  Row row{name, measureProcess(argv, 5, 60), std::nullopt};
  if (dot) {
    writeFile(dotSource, dotText(g));
    row.dot = measureProcess({*dot, "-Tsvg", dotSource}, 3, 30);
  }
  std::remove(source.c_str());
  std::remove(dotSource.c_str());
  return row;
}

void print(const Row& row) {
  std::printf("  %-26s", row.name.c_str());
  if (!row.ours.ok) {
    std::printf(" failed: %s\n", row.ours.firstError.c_str());
    return;
  }
  std::printf(" %8.3f %8.3f %8.1f %8.0f", row.ours.cpu, row.ours.wall, row.ours.peakMB,
              row.ours.outputKB);
  // The run count is shown only when measureProcess cut the runs short.
  if (row.ours.runs < 5) std::printf(" (%d run%s)", row.ours.runs, row.ours.runs == 1 ? "" : "s");
  if (row.dot && row.dot->ok) {
    // Above 1 means ours used more CPU than dot; 0 when dot's CPU reads as zero.
    std::printf(" | %8.3f %8.1f  %6.3fx", row.dot->cpu, row.dot->peakMB,
                row.dot->cpu > 0 ? row.ours.cpu / row.dot->cpu : 0.0);
    if (row.dot->runs < 3) {
      std::printf("  (dot: %d run%s)", row.dot->runs, row.dot->runs == 1 ? "" : "s");
    }
  } else if (row.dot) {
    std::printf(" | dot failed: %s", row.dot->firstError.c_str());
  }
  std::printf("\n");
  // Printed even when the run succeeded, so warnings stay visible.
  if (!row.ours.firstError.empty()) {
    std::printf("  %-26s (stderr: %s)\n", "", row.ours.firstError.c_str());
  }
}

}  // namespace

std::string layeredFlowchart(int nodes, int edges, unsigned seed) {
  return flowchartText(layeredGraph(nodes, edges, seed));
}

void flowchartLayout() {
  const std::optional<std::string> dot = findDot();
  std::printf("flowchart layout: the `pagewright diagram` process on seeded layered graphs\n");
  std::printf("(CPU = user+sys of the child; medians of 5 runs, of 3 for dot; peak = ru_maxrss)\n");
  std::printf("  %-26s %8s %8s %8s %8s", "graph", "CPU s", "wall s", "peak MB", "SVG KB");
  if (dot) std::printf(" | %8s %8s  %7s", "dot CPU", "peak MB", "ours/dot");
  std::printf("\n");

  // One node and no edges: the source is just `n0`, so this run measures process startup; dot is
  // not run for it.
  Graph one;
  one.nodes = 1;
  const Row floor = measureGraph("1 node (process floor)", one, std::nullopt, false);
  print(floor);

  std::printf("growth, edges = 1.55 x nodes, limits raised\n");
  std::vector<std::pair<int, double>> cpuByNodes;
  for (int n : {100, 200, 500, 1000}) {
    // 1.55 × n in integers: 100 gives 155, 1000 gives 1550.
    const int m = n * 155 / 100;
    const Row row = measureGraph(std::to_string(n) + " nodes, " + std::to_string(m) + " edges",
                                 layeredGraph(n, m, 20240601), dot, true);
    print(row);
    if (row.ours.ok) cpuByNodes.emplace_back(n, row.ours.cpu);
  }
  // Needs at least two sizes that succeeded; the ratio compares the first and last of them.
  if (cpuByNodes.size() >= 2) {
    // Above the floor, what the diagram itself costs.
    const double base = floor.ours.ok ? floor.ours.cpu : 0;
    const auto& [n0, t0] = cpuByNodes.front();
    const auto& [n1, t1] = cpuByNodes.back();
    // E.g. 20 ms above the floor at 100 nodes and 400 ms at 1000 print x20.0 for x10; 0 when the
    // first size did not exceed the floor.
    std::printf(
        "  CPU above the floor: %.1f ms at %d nodes, %.1f ms at %d nodes (x%.1f for x%.0f)\n",
        (t0 - base) * 1e3, n0, (t1 - base) * 1e3, n1, t0 > base ? (t1 - base) / (t0 - base) : 0.0,
        double(n1) / n0);
  }

  std::printf("at the default limits\n");
  // 500 edges are fewer than the 968 nodes below the first layer, so only the feeding pass runs
  // and the rest stand alone.
  print(measureGraph("1000 nodes, 500 edges", layeredGraph(1000, 500, 7), dot, false));
  // Width 15 gives 185 feeding edges; the other 315 come from the random pass.
  print(measureGraph("dense: 200 nodes, 500 edges", layeredGraph(200, 500, 11), dot, false));
  if (!dot) std::printf("(Graphviz dot not found: no comparison)\n");
}

}  // namespace pw::bench
