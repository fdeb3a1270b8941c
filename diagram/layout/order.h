// Ordering of vertices within ranks: initial order, crossing count and the
// crossing-reducing sweeps that keep clusters contiguous.
//
// Vertices are dense integers. Every edge of `down`/`up` is expected to join
// consecutive layers (long edges split by dummy vertices); neighbours that are
// out of range or not in the adjacent layer are ignored. Deterministic: ties
// are settled by position or index.
#pragma once

#include <vector>

namespace pw::diagram::layout {

// One list per rank, the vertices of that rank from left to right.
using Layers = std::vector<std::vector<int>>;

// Depth-first along `down` from the vertices sorted by (rank, index); each
// vertex joins its rank's layer when first visited. Negative ranks count as 0.
Layers initialOrder(const std::vector<int>& rank, const std::vector<std::vector<int>>& down);

// Edge crossings between every pair of consecutive layers, O(E log V).
long long crossings(const Layers& layers, const std::vector<std::vector<int>>& down);

struct OrderInput {
  Layers layers;                           // each vertex >= 0 once; negative entries dropped
  std::vector<std::vector<int>> up, down;  // neighbours in the rank above / below
  std::vector<int> cluster;                // innermost open cluster of a vertex, or -1
  std::vector<int> border;                 // 0, 1 = left border, 2 = right border of cluster[v]
  std::vector<int> clusterParent;          // parent of each cluster, or -1
  int maxSweeps = 32;
};

struct OrderResult {
  Layers layers;  // the best layers found
  long long crossings = 0;
  int sweeps = 0;  // sweeps run
};

// Barycenter sweeps, alternately down and up, keeping every cluster contiguous with its
// borders at its ends; once they settle, exchanges of adjacent vertices, sweeps with
// exchanges and sifting rounds with moves of whole long edges, each kept only where it lowers
// the count. When crossings are left, the same from other starting orders (mirrored, from the
// bottom, shuffled; fewer on larger graphs), kept only where strictly better. Returns the
// layers with the fewest crossings. `maxSweeps` bounds the sweeps of both kinds per start
// (0: contiguity only).
OrderResult order(const OrderInput& input);

}  // namespace pw::diagram::layout
