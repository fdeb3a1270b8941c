/*
 * Tests the ordering phase: initialOrder's layers, crossings against a pairwise count, order on
 * small hand-built graphs, cluster contiguity, invariants over seeded random graphs, and
 * degenerate input. Graph keeps each vertex's rank beside the OrderInput being built. addVertex
 * must create a vertex before addEdge can index its up and down lists. generate and clusterFault
 * build and check clustered inputs whose layers the tests then compare with what order returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "layout/order.h"

namespace {

using pw::diagram::layout::crossings;
using pw::diagram::layout::initialOrder;
using pw::diagram::layout::Layers;
using pw::diagram::layout::order;
using pw::diagram::layout::OrderInput;
using pw::diagram::layout::OrderResult;
using Adjacency = std::vector<std::vector<int>>;

// The reference count tries every pair of edges between each two consecutive layers, O(E²). Two
// edges cross only when their positions are strictly inverted at both ends, so edges that share an
// endpoint never count. Heads missing from the next layer are skipped.
long long bruteCrossings(const Layers& layers, const Adjacency& down) {
  long long total = 0;
  for (std::size_t l = 0; l + 1 < layers.size(); ++l) {
    std::vector<std::pair<int, int>> edges;
    for (std::size_t i = 0; i < layers[l].size(); ++i)
      for (int w : down[layers[l][i]]) {
        auto at = std::find(layers[l + 1].begin(), layers[l + 1].end(), w);
        if (at != layers[l + 1].end())
          edges.push_back({static_cast<int>(i), static_cast<int>(at - layers[l + 1].begin())});
      }
    for (std::size_t a = 0; a < edges.size(); ++a)
      for (std::size_t b = a + 1; b < edges.size(); ++b)
        if ((edges[a].first < edges[b].first && edges[a].second > edges[b].second) ||
            (edges[a].first > edges[b].first && edges[a].second < edges[b].second))
          ++total;
  }
  return total;
}

struct Graph {
  OrderInput input;
  std::vector<int> rank;
};

void addEdge(Graph& g, int v, int w) {
  g.input.down[v].push_back(w);
  g.input.up[w].push_back(v);
}

int addVertex(Graph& g, int r, int cluster, int border) {
  g.rank.push_back(r);
  g.input.down.emplace_back();
  g.input.up.emplace_back();
  g.input.cluster.push_back(cluster);
  g.input.border.push_back(border);
  return static_cast<int>(g.rank.size()) - 1;
}

// A proper layered graph: random ranks, long edges split by dummies, optional
// nested clusters with a left and right border in every rank they span.
Graph generate(std::uint32_t seed, int nodes, int edges, int ranks, int clusters) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Graph g;
  for (int c = 0; c < clusters; ++c) g.input.clusterParent.push_back(c == 0 ? -1 : pick(-1, c - 1));
  for (int v = 0; v < nodes; ++v)
    addVertex(g, pick(0, ranks - 1), clusters ? pick(-1, clusters - 1) : -1, 0);
  for (int e = 0; e < edges; ++e) {
    int a = pick(0, nodes - 1), b = pick(0, nodes - 1);
    if (g.rank[a] == g.rank[b]) continue;
    if (g.rank[a] > g.rank[b]) std::swap(a, b);
    int prev = a;
    for (int r = g.rank[a] + 1; r < g.rank[b]; ++r) {
      int d = addVertex(g, r, clusters && pick(0, 1) ? g.input.cluster[a] : -1, 0);
      addEdge(g, prev, d);
      prev = d;
    }
    addEdge(g, prev, b);
  }
  // Rank span of every cluster, its descendants included.
  std::vector<int> lo(clusters, ranks), hi(clusters, -1);
  const int vertices = static_cast<int>(g.rank.size());
  for (int v = 0; v < vertices; ++v)
    for (int c = g.input.cluster[v]; c >= 0; c = g.input.clusterParent[c])
      lo[c] = std::min(lo[c], g.rank[v]), hi[c] = std::max(hi[c], g.rank[v]);
  for (int c = 0; c < clusters; ++c)
    for (int side = 1; side <= 2; ++side) {
      int prev = -1;
      for (int r = lo[c]; r <= hi[c]; ++r) {
        int b = addVertex(g, r, c, side);
        if (prev >= 0) addEdge(g, prev, b);
        prev = b;
      }
    }
  g.input.layers = initialOrder(g.rank, g.input.down);
  return g;
}

// Every cluster occupies one run of each layer, its borders at the run's ends,
// and sibling clusters come in the same order in every layer.
std::string clusterFault(const OrderInput& in, const Layers& layers) {
  const std::size_t count = in.clusterParent.size();
  // Entry a·count+b gathers, over all layers, on which side a's run started relative to b's.
  // Seeing both sides means the two siblings swapped.
  std::vector<int> before(count * count, 0);  // 1: a left of b seen, 2: right of, 3: both
  for (std::size_t l = 0; l < layers.size(); ++l) {
    const auto& layer = layers[l];
    std::vector<int> start(count, -1);
    for (std::size_t c = 0; c < count; ++c) {
      int first = -1, last = -1, members = 0;
      for (std::size_t i = 0; i < layer.size(); ++i)
        for (int x = in.cluster[layer[i]]; x >= 0; x = in.clusterParent[x])
          if (x == static_cast<int>(c)) {
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
            ++members;
            break;
          }
      if (members == 0) continue;
      start[c] = first;
      std::string where = "layer " + std::to_string(l) + " cluster " + std::to_string(c);
      if (last - first + 1 != members) return where + " not contiguous";
      for (int i = first; i <= last; ++i) {
        int v = layer[i];
        if (in.cluster[v] != static_cast<int>(c)) continue;
        if (in.border[v] == 1 && i != first) return where + " left border inside";
        if (in.border[v] == 2 && i != last) return where + " right border inside";
      }
    }
    for (std::size_t a = 0; a < count; ++a)
      for (std::size_t b = 0; b < count; ++b)
        if (a != b && start[a] >= 0 && start[b] >= 0 &&
            in.clusterParent[a] == in.clusterParent[b]) {
          before[a * count + b] |= start[a] < start[b] ? 1 : 2;
          if (before[a * count + b] == 3)
            return "clusters " + std::to_string(a) + " and " + std::to_string(b) + " swap";
        }
  }
  return "";
}

TEST(LayoutOrder, InitialOrderIsDepthFirstFromRankThenIndex) {
  // 0 -> 2, 0 -> 1; 2 -> 3; vertex 4 at rank 1 is unreached and starts its own search.
  std::vector<int> rank = {0, 1, 1, 2, 1, 0};
  // From vertex 0 the search follows down-list order, so 2 comes before 1 in layer 1 and 3 lands
  // in layer 2; vertex 5's search then adds 4.
  Adjacency down = {{2, 1}, {}, {3}, {}, {}, {4}};
  Layers expected = {{0, 5}, {2, 1, 4}, {3}};
  EXPECT_EQ(initialOrder(rank, down), expected);
  EXPECT_TRUE(initialOrder({}, {}).empty());
}

TEST(LayoutOrder, CrossingsMatchBruteForceOnRandomLayerPairs) {
  std::mt19937 rng(7);
  for (int round = 0; round < 500; ++round) {
    int top = std::uniform_int_distribution<int>(0, 12)(rng);
    int bottom = std::uniform_int_distribution<int>(0, 12)(rng);
    int n = top + bottom;
    std::vector<int> ids(n);
    for (int i = 0; i < n; ++i) ids[i] = i;
    std::shuffle(ids.begin(), ids.end(), rng);
    Layers layers = {{ids.begin(), ids.begin() + top}, {ids.begin() + top, ids.end()}};
    Adjacency down(n);
    int edges = std::uniform_int_distribution<int>(0, 40)(rng);
    // The top && bottom guard keeps rng() % top and rng() % bottom from dividing by zero when a
    // layer is empty.
    for (int e = 0; e < edges && top && bottom; ++e)  // duplicates allowed
      down[layers[0][rng() % top]].push_back(layers[1][rng() % bottom]);
    ASSERT_EQ(crossings(layers, down), bruteCrossings(layers, down)) << "round " << round;
  }
}

TEST(LayoutOrder, AlreadyPlanarLayersAreNotSwept) {
  Graph g;
  // Vertex v goes to rank v / 2, so the six vertices form three layers of two.
  for (int v = 0; v < 6; ++v) addVertex(g, v / 2, -1, 0);
  addEdge(g, 0, 2), addEdge(g, 1, 3), addEdge(g, 2, 4), addEdge(g, 3, 5);
  g.input.layers = {{0, 1}, {2, 3}, {4, 5}};
  OrderResult r = order(g.input);
  EXPECT_EQ(r.sweeps, 0);
  EXPECT_EQ(r.crossings, 0);
  EXPECT_EQ(r.layers, g.input.layers);
}

TEST(LayoutOrder, SweepsRemoveAnAvoidableCrossing) {
  Graph g;
  for (int v = 0; v < 6; ++v) addVertex(g, v / 2, -1, 0);
  // 0→3 crosses 1→2 and 2→5 crosses 3→4, which gives the two crossings asserted next.
  addEdge(g, 0, 3), addEdge(g, 1, 2), addEdge(g, 2, 5), addEdge(g, 3, 4);
  g.input.layers = {{0, 1}, {2, 3}, {4, 5}};
  ASSERT_EQ(crossings(g.input.layers, g.input.down), 2);
  OrderResult r = order(g.input);
  EXPECT_EQ(r.crossings, 0);
  EXPECT_GE(r.sweeps, 1);
  EXPECT_EQ(crossings(r.layers, g.input.down), 0);
}

TEST(LayoutOrder, VerticesWithoutBarycenterKeepTheirPlace) {
  // y has no upper neighbour: it stays second while x and z swap around it.
  Graph g;
  int a = addVertex(g, 0, -1, 0), b = addVertex(g, 0, -1, 0);
  int x = addVertex(g, 1, -1, 0), y = addVertex(g, 1, -1, 0), z = addVertex(g, 1, -1, 0);
  // x's upper neighbour b sits at position 1 and z's upper neighbour a at position 0, so z moves
  // ahead of x.
  addEdge(g, a, z), addEdge(g, b, x);
  g.input.layers = {{a, b}, {x, y, z}};
  OrderResult r = order(g.input);
  EXPECT_EQ(r.crossings, 0);
  EXPECT_EQ(r.sweeps, 1);
  EXPECT_EQ(r.layers, (Layers{{a, b}, {z, y, x}}));
}

TEST(LayoutOrder, RightBiasedSweepsBreakTies) {
  // Sweeps 0 and 1 keep the tied vertices in place (one crossing each time); sweep 2
  // flips e and f, and sweep 3 then sorts the top layer to no crossing.
  Graph g;
  for (int v = 0; v < 6; ++v) addVertex(g, v / 3, -1, 0);
  const int a = 0, b = 1, c = 2, d = 3, e = 4, f = 5;
  // a, b and c form rank 0 and d, e and f form rank 1. Four edges give one crossing at the start.
  addEdge(g, a, d), addEdge(g, a, f), addEdge(g, b, e), addEdge(g, c, f);
  g.input.layers = {{a, b, c}, {d, e, f}};
  OrderResult r = order(g.input);
  EXPECT_EQ(r.crossings, 0);
  EXPECT_EQ(r.sweeps, 4);
  EXPECT_EQ(r.layers, (Layers{{a, c, b}, {d, f, e}}));
}

TEST(LayoutOrder, ALongEdgePassesAPathAsAWhole) {
  // A drawn flowchart of 12 nodes with cycles, dummies included (edges in the layout's order).
  // The dummies 15-16-17 of one long edge sit left of the path 26-8-18 on three layers: moving
  // any one vertex adds a crossing, moving the three together removes one. Best: 2.
  const std::vector<int> rank = {0, 1, 1, 1, 2, 3, 6, 6, 4, 5, 7, 7, 3, 4,
                                 5, 3, 4, 5, 5, 6, 6, 2, 2, 3, 4, 5, 3};
  // The list holds duplicate edges (0→3 and 9→6), which count as separate crossings.
  const std::pair<int, int> edges[] = {
      {0, 1},   {0, 2},   {0, 3},   {0, 3},   {2, 4},   {2, 22},  {3, 21},  {4, 5},   {4, 12},
      {4, 15},  {4, 26},  {5, 8},   {6, 11},  {6, 10},  {8, 18},  {8, 9},   {9, 6},   {9, 20},
      {9, 7},   {9, 6},   {12, 13}, {13, 14}, {14, 6},  {15, 16}, {16, 17}, {17, 7},  {18, 19},
      {19, 10}, {20, 11}, {21, 5},  {22, 23}, {23, 24}, {24, 25}, {25, 6},  {26, 8}};
  Graph g;
  for (int r : rank) addVertex(g, r, -1, 0);
  for (auto [v, w] : edges) addEdge(g, v, w);
  g.input.layers = initialOrder(g.rank, g.input.down);
  OrderResult r = order(g.input);
  EXPECT_EQ(r.crossings, 2);
  EXPECT_EQ(crossings(r.layers, g.input.down), 2);
}

TEST(LayoutOrder, SiblingClustersInOneLayerStayContiguous) {
  // Top layer: a1 b1 a2 b2 (clusters 0 and 1 interleaved), borders l0 r0 l1 r1 scattered;
  // the bottom layer pulls them apart in the other interleaving.
  Graph g;
  g.input.clusterParent = {-1, -1};
  int a1 = addVertex(g, 0, 0, 0), b1 = addVertex(g, 0, 1, 0), a2 = addVertex(g, 0, 0, 0),
      b2 = addVertex(g, 0, 1, 0);
  int l0 = addVertex(g, 0, 0, 1), r0 = addVertex(g, 0, 0, 2), l1 = addVertex(g, 0, 1, 1),
      r1 = addVertex(g, 0, 1, 2);
  int x = addVertex(g, 0, -1, 0);
  std::vector<int> bottom;
  for (int i = 0; i < 5; ++i) bottom.push_back(addVertex(g, 1, -1, 0));
  addEdge(g, a1, bottom[4]), addEdge(g, b1, bottom[0]), addEdge(g, a2, bottom[3]);
  addEdge(g, b2, bottom[1]), addEdge(g, x, bottom[2]);
  g.input.layers = {{r0, a1, l1, b1, x, a2, l0, b2, r1}, bottom};
  // Zero sweeps checks the repair of the scattered start alone. 32 sweeps checks that the
  // barycenter moves keep it intact too.
  for (int sweeps : {0, 32}) {
    g.input.maxSweeps = sweeps;
    OrderResult r = order(g.input);
    EXPECT_EQ(clusterFault(g.input, r.layers), "") << sweeps;
    // All nine top-layer vertices, borders and the unclustered x included, must still be present.
    EXPECT_EQ(r.layers[0].size(), 9u);
    EXPECT_EQ(r.crossings, crossings(r.layers, g.input.down));
  }
}

TEST(LayoutOrder, InvariantsOverGeneratedGraphs) {
  struct Shape {
    int nodes, edges, ranks, clusters;
  };
  const Shape shapes[] = {{1, 0, 1, 0},    {8, 6, 3, 0},     {30, 40, 6, 0}, {40, 120, 5, 0},
                          {60, 20, 10, 0}, {25, 30, 5, 3},   {50, 80, 8, 6}, {80, 60, 12, 10},
                          {20, 60, 3, 4},  {100, 150, 15, 8}};
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    // The ten shapes are cycled by seed, so each shape runs 20 times with different seeds.
    const Shape& s = shapes[seed % std::size(shapes)];
    Graph g = generate(seed, s.nodes, s.edges, s.ranks, s.clusters);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // maxSweeps 0 gives the starting order, after only the initial cluster arrangement, as the
    // baseline that the full run must not exceed.
    OrderInput contiguous = g.input;
    contiguous.maxSweeps = 0;
    OrderResult start = order(contiguous);
    OrderResult r = order(g.input);

    // Each returned layer must be a permutation of its input layer.
    ASSERT_EQ(r.layers.size(), g.input.layers.size());
    for (std::size_t l = 0; l < r.layers.size(); ++l) {
      auto got = r.layers[l], want = g.input.layers[l];
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      ASSERT_EQ(got, want) << "layer " << l;
    }
    EXPECT_EQ(r.crossings, crossings(r.layers, g.input.down));
    EXPECT_EQ(start.crossings, crossings(start.layers, g.input.down));
    EXPECT_LE(r.crossings, start.crossings);
    EXPECT_EQ(start.sweeps, 0);
    EXPECT_LE(r.sweeps, 32);
    if (start.crossings == 0) {
      EXPECT_EQ(r.sweeps, 0);
    }
    EXPECT_EQ(clusterFault(g.input, start.layers), "");
    EXPECT_EQ(clusterFault(g.input, r.layers), "");

    // Order's crossing count may not rise as the sweep cap grows from 1 to r.sweeps, and the last
    // cap must reproduce r.
    if (seed % 5 == 0) {  // the best layers are kept, not the last sweep's
      long long previous = start.crossings;
      for (int k = 1; k <= r.sweeps; ++k) {
        OrderInput capped = g.input;
        capped.maxSweeps = k;
        long long count = order(capped).crossings;
        EXPECT_LE(count, previous) << "after " << k << " sweeps";
        previous = count;
      }
      EXPECT_EQ(previous, r.crossings);
    }

    // A second call on the same input must give identical layers, crossings and sweeps.
    OrderResult again = order(g.input);
    EXPECT_EQ(again.layers, r.layers);
    EXPECT_EQ(again.crossings, r.crossings);
    EXPECT_EQ(again.sweeps, r.sweeps);
  }
}

TEST(LayoutOrder, LongChainsDeepNestingAndBadReferencesAreSafe) {
  // A 20000-layer chain, with its top 1000 vertices in clusters nested 1000 deep, must come back
  // unchanged with no crossings.
  const int n = 20000;
  std::vector<int> rank(n);
  Adjacency down(n), up(n);
  OrderInput in;
  for (int v = 0; v < n; ++v) {
    rank[v] = v;
    if (v + 1 < n) down[v].push_back(v + 1), up[v + 1].push_back(v);
    in.cluster.push_back(v < 1000 ? v : -1);  // the top 1000 vertices in nested clusters
  }
  for (int c = 0; c < 1000; ++c) in.clusterParent.push_back(c - 1);
  in.layers = initialOrder(rank, down);
  ASSERT_EQ(in.layers.size(), static_cast<std::size_t>(n));
  in.up = up;
  in.down = down;
  OrderResult r = order(in);
  EXPECT_EQ(r.crossings, 0);
  EXPECT_EQ(r.layers, in.layers);

  // Cluster cycles, out-of-range clusters and neighbours, negative sweeps.
  OrderInput bad;
  // Clusters 0 and 1 name each other as parent, cluster 7 and −3 are out of range, border 5 is
  // unknown, and down lists name 99 and −1. The cluster and border lists are also shorter than the
  // vertex count.
  bad.layers = {{0, 1, 2}, {3, 4}};
  bad.down = {{4, 99, -1}, {3}, {}};
  bad.up = {{}, {}, {}, {1}, {0}};
  bad.cluster = {0, 1, 7, -3};
  bad.border = {1, 2, 1, 5};
  bad.clusterParent = {1, 0};
  bad.maxSweeps = -5;
  OrderResult b = order(bad);
  ASSERT_EQ(b.layers.size(), 2u);
  // A negative sweep cap gives zero sweeps, and the reported crossings still match a recount.
  EXPECT_EQ(b.sweeps, 0);
  EXPECT_EQ(b.crossings, crossings(b.layers, bad.down));
  EXPECT_TRUE(order(OrderInput{}).layers.empty());
}

}  // namespace
