#include "diagram_kinds.h"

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
  int limit;             // n at the default limits (1,000 nodes, 500 edges, 50,000 bytes)
  std::string (*source)(int n);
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

// One row per drawn kind; each new kind adds its own.
const KindInput kKinds[] = {
    {"pie", "slices", 1000, pieSource},
    {"flowchart", "nodes", 1000, flowchartSource},
    {"packet", "fields", 1000, packetSource},
    {"kanban", "nodes", 1000, kanbanSource},
    {"mindmap", "nodes", 501, mindmapSource},
};

const char* const kSource = "/tmp/pw-bench-diagrams.mmd";

Figures drawn(const std::string& source) {
  std::ofstream(kSource, std::ios::binary) << source;
  Figures f = measureProcess({PW_PAGEWRIGHT_BIN, "diagram", "--id-prefix", "b", kSource}, 9, 30);
  std::remove(kSource);
  return f;
}

}  // namespace

void diagramKinds() {
  std::printf("diagram kinds: the `pagewright diagram` process on each kind's largest input at\n"
              "the default limits and on a tenth of it (CPU = user+sys, medians of 9 runs)\n");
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
    const Figures atLimit = drawn(full);
    const Figures tenth = drawn(k.source(k.limit / 10));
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
