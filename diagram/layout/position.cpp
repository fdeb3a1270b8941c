/*
 * Computes one centre coordinate per vertex along the layers of a layered graph. prepare first
 * cleans the input into a Graph, and typeOneConflicts marks the edges that cross segments joining
 * two dummies. align then runs four times, once for each mix of sweeping from the top or the
 * bottom and leftwards or rightwards, and each run gives its own coordinates. position keeps the
 * narrowest of the four as a reference, shifts the other three onto its left or right edge, and
 * gives each vertex the mean of its two middle values.
 */
#include "layout/position.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pw::diagram::layout {

namespace {

// The input, cleaned so that the passes below can trust it: every layered vertex has one place,
// and its neighbour lists hold distinct vertices of the adjacent layer only.
struct Graph {
  int n = 0;
  std::vector<std::vector<int>> layers;
  std::vector<int> layerOf;                            // -1: in no layer
  std::vector<int> idx;                                // left-to-right place in its layer
  std::vector<std::vector<int>> up, down;              // input order
  std::vector<std::vector<int>> upSorted, downSorted;  // by place
  std::vector<double> width;
  std::vector<char> dummy;
  std::vector<int> border;
};

// Builds one vertex's neighbour list, keeping only in-range vertices of `layer` in their input
// order. seenStamp[w] == v means w was already taken for this v, so repeats are skipped without
// clearing the stamps between vertices.
std::vector<int> cleanNeighbours(const Graph& g, const std::vector<std::vector<int>>& lists, int v,
                                 int layer, std::vector<int>& seenStamp) {
  std::vector<int> out;
  // An out-of-range v or layer gives an empty list, as for the up list of the top layer (layer
  // -1).
  if (static_cast<size_t>(v) >= lists.size() || layer < 0 ||
      static_cast<size_t>(layer) >= g.layers.size())
    return out;
  for (int w : lists[static_cast<size_t>(v)]) {
    if (w < 0 || w >= g.n || g.layerOf[static_cast<size_t>(w)] != layer) continue;
    if (seenStamp[static_cast<size_t>(w)] == v) continue;
    seenStamp[static_cast<size_t>(w)] = v;
    out.push_back(w);
  }
  return out;
}

Graph prepare(const PositionInput& in) {
  Graph g;
  // n covers every array and every layered vertex. For example, layers {{0, 5}} with a width array
  // of size 3 gives n = 6.
  size_t n =
      std::max({in.up.size(), in.down.size(), in.width.size(), in.dummy.size(), in.border.size()});
  for (const auto& layer : in.layers)
    for (int v : layer)
      if (v >= 0) n = std::max(n, static_cast<size_t>(v) + 1);
  g.n = static_cast<int>(n);
  g.layerOf.assign(n, -1);
  g.idx.assign(n, 0);
  g.layers.resize(in.layers.size());
  for (size_t i = 0; i < in.layers.size(); ++i) {
    for (int v : in.layers[i]) {
      // A negative vertex or a repeat is dropped, so a vertex keeps its first place only.
      if (v < 0 || g.layerOf[static_cast<size_t>(v)] >= 0) continue;
      g.layerOf[static_cast<size_t>(v)] = static_cast<int>(i);
      g.idx[static_cast<size_t>(v)] = static_cast<int>(g.layers[i].size());
      g.layers[i].push_back(v);
    }
  }
  g.width.assign(n, 0.0);
  g.dummy.assign(n, 0);
  g.border.assign(n, 0);
  for (size_t v = 0; v < n; ++v) {
    // A non-finite or missing width counts as 0.
    if (v < in.width.size() && std::isfinite(in.width[v])) g.width[v] = in.width[v];
    if (v < in.dummy.size()) g.dummy[v] = in.dummy[v] ? 1 : 0;
    if (v < in.border.size()) g.border[v] = in.border[v];
  }
  g.up.resize(n);
  g.down.resize(n);
  std::vector<int> seen(n, -1);
  for (int v = 0; v < g.n; ++v) {
    int layer = g.layerOf[static_cast<size_t>(v)];
    if (layer < 0) continue;
    g.up[static_cast<size_t>(v)] = cleanNeighbours(g, in.up, v, layer - 1, seen);
  }
  // Stamps restart at -1 so that the down pass begins with no vertex seen.
  std::fill(seen.begin(), seen.end(), -1);
  for (int v = 0; v < g.n; ++v) {
    int layer = g.layerOf[static_cast<size_t>(v)];
    if (layer < 0) continue;
    g.down[static_cast<size_t>(v)] = cleanNeighbours(g, in.down, v, layer + 1, seen);
  }
  // The sorted copies give the left-to-right order that the median choice in align needs. The
  // unsorted up lists serve typeOneConflicts.
  auto byPlace = [&g](int a, int b) {
    return g.idx[static_cast<size_t>(a)] < g.idx[static_cast<size_t>(b)];
  };
  g.upSorted = g.up;
  g.downSorted = g.down;
  for (auto& l : g.upSorted) std::sort(l.begin(), l.end(), byPlace);
  for (auto& l : g.downSorted) std::sort(l.begin(), l.end(), byPlace);
  return g;
}

// An edge between consecutive layers, named by its upper then lower end.
uint64_t edgeKey(const Graph& g, int a, int b) {
  // Ordering the ends by layer gives (a, b) and (b, a) one key, so a lookup works from either end.
  if (g.layerOf[static_cast<size_t>(a)] > g.layerOf[static_cast<size_t>(b)]) std::swap(a, b);
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// Type 1 conflicts: edges crossing an inner segment (dummy to dummy), which must stay straight.
std::vector<uint64_t> typeOneConflicts(const Graph& g) {
  // k0 and k1 are the upper places of consecutive inner segments. A non-inner edge below them
  // whose upper end lies outside [k0, k1] crosses one of those segments.
  std::vector<uint64_t> conflicts;
  for (size_t i = 1; i < g.layers.size(); ++i) {
    const auto& upper = g.layers[i - 1];
    const auto& lower = g.layers[i];
    int k0 = 0;
    size_t scan = 0;
    for (size_t l1 = 0; l1 < lower.size(); ++l1) {
      int v = lower[l1];
      int inner = -1;
      if (g.dummy[static_cast<size_t>(v)]) {
        for (int u : g.up[static_cast<size_t>(v)]) {
          if (g.dummy[static_cast<size_t>(u)]) {
            inner = u;
            break;
          }
        }
      }
      // Only an inner-segment end or the last vertex of the layer closes a stretch. The last
      // vertex then uses k1 = last upper place.
      if (inner < 0 && l1 + 1 != lower.size()) continue;
      int k1 = inner >= 0 ? g.idx[static_cast<size_t>(inner)] : static_cast<int>(upper.size()) - 1;
      // scan only moves forward, so each lower vertex's edges are checked once per pair of layers.
      for (; scan <= l1; ++scan) {
        int s = lower[scan];
        for (int u : g.up[static_cast<size_t>(s)]) {
          int p = g.idx[static_cast<size_t>(u)];
          if ((p < k0 || p > k1) &&
              !(g.dummy[static_cast<size_t>(u)] && g.dummy[static_cast<size_t>(s)]))
            conflicts.push_back(edgeKey(g, u, s));
        }
      }
      k0 = k1;
    }
  }
  // Sorted and unique so that isConflict can binary-search.
  std::sort(conflicts.begin(), conflicts.end());
  conflicts.erase(std::unique(conflicts.begin(), conflicts.end()), conflicts.end());
  return conflicts;
}

struct BlockEdge {
  int from, to;
  double sep;
};

// One of the four alignments; returns a coordinate per vertex (0 for vertices in no layer).
std::vector<double> align(const Graph& g, const std::vector<uint64_t>& conflicts, bool fromTop,
                          bool leftward, const PositionInput& in) {
  const size_t n = static_cast<size_t>(g.n);
  const size_t layerCount = g.layers.size();
  // In rightward runs, places are mirrored so that "to the right of r" reads the same in both
  // directions.
  auto place = [&](int v) {
    int i = g.idx[static_cast<size_t>(v)];
    if (leftward) return i;
    return static_cast<int>(
               g.layers[static_cast<size_t>(g.layerOf[static_cast<size_t>(v)])].size()) -
           1 - i;
  };
  auto isConflict = [&](int a, int b) {
    return std::binary_search(conflicts.begin(), conflicts.end(), edgeKey(g, a, b));
  };
  // Vertex at alignment step k of a layer.
  auto at = [&](const std::vector<int>& layer, size_t k) {
    return leftward ? layer[k] : layer[layer.size() - 1 - k];
  };

  // Vertical alignment by medians.
  std::vector<int> root(n);
  std::vector<char> aligned(n, 0);
  for (size_t v = 0; v < n; ++v) root[v] = static_cast<int>(v);
  for (size_t step = 0; step < layerCount; ++step) {
    const auto& layer = g.layers[fromTop ? step : layerCount - 1 - step];
    // r is the place of the last neighbour aligned in this layer. It resets per layer.
    int r = -1;
    for (size_t k = 0; k < layer.size(); ++k) {
      int v = at(layer, k);
      const auto& ws =
          fromTop ? g.upSorted[static_cast<size_t>(v)] : g.downSorted[static_cast<size_t>(v)];
      if (ws.empty()) continue;
      size_t m = ws.size();
      // One median when m is odd, two when m is even. For example, m = 4 gives lo = 1 and hi = 2,
      // tried in sweep order.
      size_t lo = (m - 1) / 2;
      size_t hi = m / 2;
      for (size_t med = lo; med <= hi; ++med) {
        int w = leftward ? ws[med] : ws[m - 1 - med];
        // v is skipped if it is already aligned, if its candidate is not strictly beyond r
        // (aligning would cross an earlier alignment), or if the edge is a marked conflict.
        if (aligned[static_cast<size_t>(v)] || r >= place(w) || isConflict(v, w)) continue;
        // w's layer was handled in an earlier step, so root[w] is already final and v joins that
        // block.
        root[static_cast<size_t>(v)] = root[static_cast<size_t>(w)];
        aligned[static_cast<size_t>(v)] = 1;
        r = place(w);
      }
    }
  }

  // Block graph: left block to right block, keeping the largest separation per pair.
  std::vector<BlockEdge> edges;
  for (const auto& layer : g.layers) {
    for (size_t k = 1; k < layer.size(); ++k) {
      int u = at(layer, k - 1);
      int v = at(layer, k);
      int ur = root[static_cast<size_t>(u)];
      int vr = root[static_cast<size_t>(v)];
      if (ur == vr) continue;
      // a and b are the true left and right vertices in the layer, whatever the sweep order, as
      // sep expects.
      int a = leftward ? u : v;
      int b = leftward ? v : u;
      double s = in.sep ? in.sep(a, b)
                        : (g.width[static_cast<size_t>(a)] + g.width[static_cast<size_t>(b)]) / 2;
      if (!std::isfinite(s)) s = 0;
      edges.push_back({ur, vr, s});
    }
  }
  std::sort(edges.begin(), edges.end(), [](const BlockEdge& a, const BlockEdge& b) {
    return a.from != b.from ? a.from < b.from : a.to < b.to;
  });
  size_t kept = 0;
  // Edges are sorted by (from, to), so equal pairs are adjacent and are merged with their largest
  // separation.
  for (size_t e = 0; e < edges.size(); ++e) {
    if (kept > 0 && edges[kept - 1].from == edges[e].from && edges[kept - 1].to == edges[e].to) {
      edges[kept - 1].sep = std::max(edges[kept - 1].sep, edges[e].sep);
    } else {
      edges[kept++] = edges[e];
    }
  }
  edges.resize(kept);

  // Out- and in-edges as offset arrays (edges are sorted by tail already).
  std::vector<size_t> outStart(n + 1, 0), inStart(n + 1, 0);
  for (const auto& e : edges) {
    ++outStart[static_cast<size_t>(e.from) + 1];
    ++inStart[static_cast<size_t>(e.to) + 1];
  }
  for (size_t v = 0; v < n; ++v) {
    outStart[v + 1] += outStart[v];
    inStart[v + 1] += inStart[v];
  }
  std::vector<size_t> inEdges(edges.size());
  {
    // fill starts at each block's in-edge offset and advances as in-edges are placed.
    std::vector<size_t> fill(inStart.begin(), inStart.end() - 1);
    for (size_t e = 0; e < edges.size(); ++e) inEdges[fill[static_cast<size_t>(edges[e].to)]++] = e;
  }

  // Topological order of the blocks (Kahn). Should the input be inconsistent enough to make a
  // cycle, the blocks left over follow in index order so that the passes still end.
  std::vector<int> order;
  std::vector<size_t> indegree(n, 0);
  std::vector<char> isBlock(n, 0);
  for (size_t v = 0; v < n; ++v)
    if (g.layerOf[v] >= 0 && root[v] == static_cast<int>(v)) isBlock[v] = 1;
  for (size_t v = 0; v < n; ++v) indegree[v] = inStart[v + 1] - inStart[v];
  for (size_t v = 0; v < n; ++v)
    if (isBlock[v] && indegree[v] == 0) order.push_back(static_cast<int>(v));
  for (size_t head = 0; head < order.size(); ++head) {
    size_t b = static_cast<size_t>(order[head]);
    for (size_t e = outStart[b]; e < outStart[b + 1]; ++e) {
      size_t c = static_cast<size_t>(edges[e].to);
      if (--indegree[c] == 0) order.push_back(static_cast<int>(c));
    }
  }
  size_t blockCount = static_cast<size_t>(std::count(isBlock.begin(), isBlock.end(), 1));
  if (order.size() < blockCount) {
    std::vector<char> placed(n, 0);
    for (int b : order) placed[static_cast<size_t>(b)] = 1;
    for (size_t v = 0; v < n; ++v)
      if (isBlock[v] && !placed[v]) order.push_back(static_cast<int>(v));
  }

  // Compaction: as far left as the predecessors allow, then pulled right towards the successors.
  std::vector<double> xs(n, 0.0);
  // Longest path: each block sits at the largest predecessor x plus its sep, or at 0 with none.
  // For example, predecessors at 0 (sep 10) and 5 (sep 3) give 10.
  for (int b : order) {
    size_t bi = static_cast<size_t>(b);
    double x = 0;
    bool any = false;
    for (size_t k = inStart[bi]; k < inStart[bi + 1]; ++k) {
      const auto& e = edges[inEdges[k]];
      double cand = xs[static_cast<size_t>(e.from)] + e.sep;
      if (!any || cand > x) x = cand;
      any = true;
    }
    xs[bi] = x;
  }
  // The border at the far end of the sweep is never pulled.
  const int pinned = leftward ? 2 : 1;
  // In reverse order each block's successors are settled before it is moved.
  for (size_t k = order.size(); k-- > 0;) {
    size_t bi = static_cast<size_t>(order[k]);
    if (g.border[bi] == pinned) continue;
    double x = std::numeric_limits<double>::infinity();
    for (size_t e = outStart[bi]; e < outStart[bi + 1]; ++e)
      x = std::min(x, xs[static_cast<size_t>(edges[e].to)] - edges[e].sep);
    // A block only moves right, to the least x its successors allow. A block with no successors
    // stays put.
    if (x != std::numeric_limits<double>::infinity() && x > xs[bi]) xs[bi] = x;
  }

  std::vector<double> coord(n, 0.0);
  for (size_t v = 0; v < n; ++v) {
    if (g.layerOf[v] < 0) continue;
    double x = xs[static_cast<size_t>(root[v])];
    // Rightward runs work in mirrored space, so their coordinates are negated back.
    coord[v] = leftward ? x : -x;
  }
  return coord;
}

}  // namespace

std::vector<double> position(const PositionInput& in) {
  Graph g = prepare(in);
  const size_t n = static_cast<size_t>(g.n);
  std::vector<int> placed;
  for (const auto& layer : g.layers) placed.insert(placed.end(), layer.begin(), layer.end());
  std::vector<double> result(n, 0.0);
  // With no layered vertex, every coordinate stays 0.
  if (placed.empty()) return result;

  std::vector<uint64_t> conflicts = typeOneConflicts(g);
  // up-left, up-right, down-left, down-right
  std::array<std::vector<double>, 4> xs;
  std::array<bool, 4> leftward{true, false, true, false};
  // a < 2 sweeps from the top. Even indices are leftward.
  for (size_t a = 0; a < 4; ++a) xs[a] = align(g, conflicts, a < 2, leftward[a], in);

  // extent includes half widths, while lowest and highest track centres only.
  std::array<double, 4> lowest{}, highest{};
  size_t best = 0;
  double bestExtent = 0;
  for (size_t a = 0; a < 4; ++a) {
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    lowest[a] = left;
    highest[a] = right;
    for (int v : placed) {
      double x = xs[a][static_cast<size_t>(v)];
      double half = g.width[static_cast<size_t>(v)] / 2;
      left = std::min(left, x - half);
      right = std::max(right, x + half);
      lowest[a] = std::min(lowest[a], x);
      highest[a] = std::max(highest[a], x);
    }
    double extent = right - left;
    // On equal extents the earlier alignment is kept.
    if (a == 0 || extent < bestExtent) {
      best = a;
      bestExtent = extent;
    }
  }
  for (size_t a = 0; a < 4; ++a) {
    // Leftward runs are moved so their leftmost centre meets the reference's leftmost. Rightward
    // runs are moved so their rightmost centres meet.
    double delta = leftward[a] ? lowest[best] - lowest[a] : highest[best] - highest[a];
    if (delta == 0) continue;
    for (int v : placed) xs[a][static_cast<size_t>(v)] += delta;
  }

  for (int v : placed) {
    size_t vi = static_cast<size_t>(v);
    std::array<double, 4> c{xs[0][vi], xs[1][vi], xs[2][vi], xs[3][vi]};
    std::sort(c.begin(), c.end());
    // The mean of the middle two of four ignores the extremes. For example, 0, 2, 4 and 10 give 3.
    result[vi] = (c[1] + c[2]) / 2;
  }
  return result;
}

}  // namespace pw::diagram::layout
