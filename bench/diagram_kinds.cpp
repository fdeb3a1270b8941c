#include "diagram_kinds.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "diagram_process.h"
#include "flowchart_layout.h"

namespace pw::bench {

namespace {

// A kind's input with `n` of the elements its limit counts.
struct KindInput {
  const char* kind;
  const char* elements;  // what n counts
  int limit;             // n at the default limits (1,000 nodes, 500 edges, 50,000 bytes),
                         // or at the raised ones of `limits`
  std::string (*source)(int n);
  std::vector<std::string> limits = {};  // options raising the limits, for kinds measured above them
};

std::string pieSource(int n) {
  std::string s = "pie showData\n  title Shares\n";
  for (int i = 0; i < n; ++i)
    s += "  \"Slice " + std::to_string(i) + "\" : " + std::to_string(1 + (i * 37) % 101) + "\n";
  return s;
}

// Half as many edges as nodes: 1,000 nodes meet the 500-edge limit.
std::string flowchartSource(int n) {
  return layeredFlowchart(n, n / 2, 7);
}

// Fields of 1 to 16 bits: 1,000 of them end near bit 8,500.
std::string packetSource(int n) {
  std::string s = "packet\n  title Record\n";
  for (int i = 0; i < n; ++i)
    s += "  +" + std::to_string(1 + (i * 7) % 16) + ": \"Field " + std::to_string(i) + "\"\n";
  return s;
}

// Six columns; every fourth card has metadata (the byte limit allows no more).
std::string kanbanSource(int n) {
  const int columns = 6;
  std::string s = "kanban\n";
  for (int c = 0; c < columns; ++c) {
    s += "  c" + std::to_string(c) + "[Column " + std::to_string(c) + "]\n";
    for (int k = c; k < n - columns; k += columns) {
      s += "    k" + std::to_string(k) + "[Task " + std::to_string(k) + "]";
      if (k % 4 == 0) s += " @{ ticket: T-" + std::to_string(k) + ", priority: 'High' }";
      s += "\n";
    }
  }
  return s;
}

// A tree of fan-out 3; n nodes make n − 1 edges, so 501 meet the 500-edge limit.
std::string mindmapSource(int n) {
  std::string s = "mindmap\n  root((Centre))\n";
  std::vector<int> depth = {0};
  for (int i = 1; i < n; ++i) {
    depth.push_back(depth[std::size_t((i - 1) / 3)] + 1);
    s += std::string(std::size_t(2 + 2 * depth.back()), ' ') + "n" + std::to_string(i) + "[Idea " +
         std::to_string(i) + "]\n";
  }
  return s;
}

// Points scattered over the plot, many of them crowding each other's labels.
std::string quadrantSource(int n) {
  std::string s = "quadrantChart\n  title Campaigns\n  x-axis Low Reach --> High Reach\n"
                  "  y-axis Low Engagement --> High Engagement\n  quadrant-1 Expand\n";
  for (int i = 0; i < n; ++i) {
    s += "  Point " + std::to_string(i) + ": [0." + std::to_string(100 + (i * 37) % 900) +
         ", 0." + std::to_string(100 + (i * 91) % 900) + "]\n";
  }
  return s;
}

// Sections of twenty leaves under regions of five sections: three levels deep, n nodes.
std::string treemapSource(int n) {
  std::string s = "treemap\n";
  for (int i = 0; i < n; ++i) {
    if (i % 106 == 0) {
      s += "\"Region " + std::to_string(i) + "\"\n";
    } else if (i % 106 % 21 == 1) {
      s += "  \"Section " + std::to_string(i) + "\"\n";
    } else {
      s += "    \"Leaf " + std::to_string(i) + "\": " + std::to_string(1 + (i * 37) % 500) + "\n";
    }
  }
  return s;
}

// n links between neighbouring columns of five, two from each node.
std::string sankeySource(int n) {
  const int perColumn = std::max(1, n / 8);
  std::string s = "sankey\n";
  for (int i = 0; i < n; ++i) {
    const int column = i / (2 * perColumn), j = i / 2 % perColumn;
    const int to = (j + i % 2) % perColumn;
    s += "N" + std::to_string(column) + "-" + std::to_string(j) + ",N" +
         std::to_string(column + 1) + "-" + std::to_string(to) + "," +
         std::to_string(1 + (i * 37) % 50) + "\n";
  }
  return s;
}

// Fifty participants, every tenth message in a block and every seventh with a note.
std::string sequenceSource(int n) {
  std::string s = "sequenceDiagram\n  autonumber\n";
  for (int i = 0; i < n; ++i) {
    const int from = (i * 7) % 50, to = (i * 13 + 1) % 50;
    if (i % 10 == 0) s += "  loop Round " + std::to_string(i) + "\n";
    s += "    P" + std::to_string(from) + "->>P" + std::to_string(to) + ": call " + std::to_string(i) + "\n";
    if (i % 7 == 0) s += "    note over P" + std::to_string(to) + ": step " + std::to_string(i) + "\n";
    if (i % 10 == 9 || i + 1 == n) s += "  end\n";
  }
  return s;
}

// Sections of fifty tasks over months, most after an earlier one, every fifth task through an
// excluded weekend; n counts tasks and sections.
std::string ganttSource(int n) {
  std::string s = "gantt\n  title Release plan\n  excludes weekends\n";
  for (int i = 0, task = 0; i < n; ++i) {
    if (i % 51 == 0) {
      s += "  section Stream " + std::to_string(i / 51) + "\n";
      continue;
    }
    const std::string id = "t" + std::to_string(task);
    s += "  Task " + std::to_string(task) + " : " + (task % 17 == 3 ? "crit, " : "") + id + ", " +
         (task % 4 == 0 ? "2024-0" + std::to_string(1 + task % 9) + "-1" + std::to_string(task % 10)
                        : "after t" + std::to_string(std::max(0, task - 1 - task % 3))) +
         ", " + std::to_string(1 + task % 5) + "d\n";
    ++task;
  }
  return s;
}

// n classes in four namespaces, each with two members, joined as a tree by n − 1 relations of
// every kind, every third with cardinalities: 501 classes meet the 500-edge limit.
std::string classSource(int n) {
  const char* links[] = {"<|--", "*--", "o--", "-->", "..>", "..|>", "--"};
  std::string s = "classDiagram\n";
  for (int i = 0; i < n; ++i) {
    const std::string c = "C" + std::to_string(i);
    if (i % 5 < 4) s += "namespace N" + std::to_string(i % 5) + " {\n";
    s += "class " + c + " {\n+int f" + std::to_string(i) + "\n+run() bool\n}\n";
    if (i % 5 < 4) s += "}\n";
  }
  for (int i = 1; i < n; ++i) {
    s += "C" + std::to_string((i - 1) / 3) + (i % 3 == 0 ? " \"1\" " : " ") + links[i % 7] +
         (i % 3 == 0 ? " \"*\" C" : " C") + std::to_string(i) + "\n";
  }
  return s;
}

// Periods of one to three events under sections of ten periods; n counts all three.
std::string timelineSource(int n) {
  std::string s = "timeline\n  title History\n";
  for (int i = 0, period = 0; i < n; ++period) {
    if (period % 10 == 0) {
      s += "  section Age " + std::to_string(period / 10) + "\n";
      ++i;
    }
    s += "  " + std::to_string(1000 + period);
    ++i;
    for (int k = 0; k < 1 + period % 3 && i < n; ++k, ++i) s += " : Event " + std::to_string(i);
    s += "\n";
  }
  return s;
}

// Ten actors, tasks with one to four of them under sections of twenty; n counts tasks + actors.
std::string journeySource(int n) {
  std::string s = "journey\n  title A customer's year\n";
  for (int i = 0; i < n - 10; ++i) {
    if (i % 20 == 0) s += "  section Month " + std::to_string(i / 20) + "\n";
    s += "  Step " + std::to_string(i) + ": " + std::to_string(1 + i % 5) + ":";
    for (int a = 0; a <= i % 4; ++a) s += std::string(a ? "," : "") + " P" + std::to_string((i + a) % 10);
    s += "\n";
  }
  return s;
}

// n entities with two attributes, joined as a tree by n − 1 relationships.
std::string erSource(int n) {
  const char* cards[] = {"||--o{", "|o--|{", "}|..||", "||--||"};
  std::string s = "erDiagram\n";
  for (int i = 0; i < n; ++i)
    s += "E" + std::to_string(i) + " {\nint id PK\nstring name\n}\n";
  for (int i = 1; i < n; ++i)
    s += "E" + std::to_string((i - 1) / 3) + " " + cards[i % 4] + " E" + std::to_string(i) + " : has\n";
  return s;
}

// n states, every tenth one a composite holding the next nine, joined by n − 1 transitions.
std::string stateSource(int n) {
  std::string s = "stateDiagram-v2\n";
  for (int i = 1; i < n; ++i) {
    if (i % 10 == 1) s += "state K" + std::to_string(i) + " {\n";
    s += "S" + std::to_string(i - 1) + " --> S" + std::to_string(i) + (i % 4 == 0 ? " : go\n" : "\n");
    if (i % 10 == 0) s += "}\n";
  }
  return s;
}

// One row per drawn kind; each new kind adds its own.
const KindInput kKinds[] = {
    {"pie", "slices", 1000, pieSource},
    {"flowchart", "nodes", 1000, flowchartSource},
    {"packet", "fields", 1000, packetSource},
    {"kanban", "nodes", 1000, kanbanSource},
    {"mindmap", "nodes", 501, mindmapSource},
    {"quadrant", "points", 1000, quadrantSource},
    {"treemap", "nodes", 1000, treemapSource},
    {"sankey", "links", 500, sankeySource},
    {"sequence", "messages", 1000, sequenceSource, {"--max-edges", "1000"}},
    {"gantt", "nodes", 1000, ganttSource},
    {"timeline", "nodes", 1000, timelineSource},
    {"journey", "nodes", 1000, journeySource},
    {"class", "classes", 501, classSource},
    {"er", "entities", 501, erSource},
    {"state", "states", 501, stateSource},
};

const char* const kSource = "/tmp/pw-bench-diagrams.mmd";

Figures drawn(const std::string& source, const std::vector<std::string>& limits = {}) {
  std::ofstream(kSource, std::ios::binary) << source;
  std::vector<std::string> argv = {PW_PAGEWRIGHT_BIN, "diagram", "--id-prefix", "b"};
  argv.insert(argv.end(), limits.begin(), limits.end());
  argv.push_back(kSource);
  Figures f = measureProcess(argv, 9, 30);
  std::remove(kSource);
  return f;
}

}  // namespace

void diagramKinds() {
  std::printf("diagram kinds: the `pagewright diagram` process on each kind's largest input at\n"
              "the default limits (sequence: 1,000 edges) and on a tenth of it (CPU = user+sys, medians of 9 runs)\n");
  const Figures floor = drawn("pie\n  \"one\" : 1\n");
  if (!floor.ok) {
    std::printf("  process floor failed: %s\n", floor.firstError.c_str());
    return;
  }
  std::printf("  process floor (a one-slice pie): %.1f ms CPU, %.1f MB peak\n", floor.cpu * 1e3,
              floor.peakMB);
  std::printf("  %-12s %14s %7s %9s %9s %8s %8s %11s\n", "kind", "elements", "KB in", "CPU ms",
              "x floor", "peak MB", "SVG KB", "growth x10");
  for (const KindInput& k : kKinds) {
    const std::string full = k.source(k.limit);
    const Figures atLimit = drawn(full, k.limits);
    const Figures tenth = drawn(k.source(k.limit / 10), k.limits);
    const std::string what = std::to_string(k.limit) + " " + k.elements;
    if (!atLimit.ok || !tenth.ok) {
      std::printf("  %-12s %14s failed: %s\n", k.kind, what.c_str(),
                  (atLimit.ok ? tenth : atLimit).firstError.c_str());
      continue;
    }
    // Growth of what the drawing costs above the floor, for ten times the elements.
    const double above = atLimit.cpu - floor.cpu, aboveTenth = tenth.cpu - floor.cpu;
    std::printf("  %-12s %14s %7.1f %9.1f %9.1f %8.1f %8.0f", k.kind, what.c_str(),
                static_cast<double>(full.size()) / 1e3, atLimit.cpu * 1e3, atLimit.cpu / floor.cpu,
                atLimit.peakMB, atLimit.outputKB);
    if (aboveTenth > 0.0005)
      std::printf(" %11.1f\n", above / aboveTenth);
    else
      std::printf(" %11s\n", "(at floor)");
  }
}

}  // namespace pw::bench
