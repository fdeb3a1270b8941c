// Ranking for the layered layout: assigns each vertex an integer rank so that
// every edge v→w has rank(w) − rank(v) ≥ minlen, keeping the total weighted
// edge length small (network simplex). Deterministic: ties go to the lower
// vertex or edge index.
#pragma once

#include <optional>
#include <vector>

namespace pw::diagram::layout {

struct RankEdge {
  int v = 0;          // tail
  int w = 0;          // head
  double minlen = 1;  // rounded; negative or NaN counts as 0
  double weight = 1;  // non-finite counts as 0
};

struct RankResult {
  std::vector<int> rank;  // per vertex; each connected component starts at 0
  int iterations = 0;     // tree exchanges made, over all components
};

// Vertices are 0..n-1. Self loops and edges naming a vertex outside that
// range are ignored; parallel edges v→w merge (largest minlen, summed weight).
// `maxIterations` caps the exchanges (default max(1000, 4 × merged edges)).
// Cycles are tolerated: the result is then not feasible for every edge, but
// the call still terminates.
RankResult rank(int n, const std::vector<RankEdge>& edges,
                std::optional<int> maxIterations = {});

}  // namespace pw::diagram::layout
