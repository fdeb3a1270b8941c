/*
 * Tests the rank function, which gives each vertex an integer rank so that every edge v→w spans at
 * least its minlen while the weighted sum of edge lengths stays small. Hand-picked graphs pin
 * exact rankings. Generated acyclic graphs check feasibility, that each component starts at rank
 * 0, that the cost is no worse than longest-path ranks, the iteration bound and repeatable
 * results. Small connected graphs are compared with a brute-force optimum. Cyclic and 20000-vertex
 * inputs check that the function terminates and leaves the lowest rank at 0. A fixed-seed
 * generator makes every case the same on every run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "layout/rank.h"

namespace {

using pw::diagram::layout::rank;
using pw::diagram::layout::RankEdge;
using pw::diagram::layout::RankResult;

struct Rng {
  uint64_t state;
  // A 64-bit linear congruential step; unsigned arithmetic wraps modulo 2^64, and only the high
  // bits are returned because the low bits of such a generator repeat with short periods.
  uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Shifting by 33 leaves 31 bits, so every value is below 2^31.
    return static_cast<uint32_t>(state >> 33);
  }
  // Needs k > 0, since k = 0 would divide by zero; the modulo makes small values very slightly
  // more likely.
  int below(int k) { return static_cast<int>(next() % static_cast<uint32_t>(k)); }
};

// One generated or hand-written input; name labels the failure messages, n is the vertex count.
struct Case {
  std::string name;
  int n = 0;
  std::vector<RankEdge> edges;
};

// Union-find that returns, for each vertex, the root of its component, so comp[v] == v marks
// exactly one vertex per component; every endpoint must lie in 0..n-1.
std::vector<int> componentOf(int n, const std::vector<RankEdge>& edges) {
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  // Links the root of v under the root of w, with no balancing; path halving keeps the finds
  // short.
  for (const RankEdge& e : edges) parent[find(e.v)] = find(e.w);
  std::vector<int> comp(n);
  for (int v = 0; v < n; ++v) comp[v] = find(v);
  return comp;
}

// Uses rank differences only, so shifting all ranks by a constant leaves it unchanged; an edge of
// weight 2 from rank 1 to rank 4 adds 6, and a self loop adds 0.
double weightedLength(const std::vector<int>& r, const std::vector<RankEdge>& edges) {
  double total = 0;
  for (const RankEdge& e : edges) total += e.weight * (r[e.w] - r[e.v]);
  return total;
}

// Self loops are skipped because no ranking can give r[v] - r[v] a positive minlen.
void expectFeasible(const Case& c, const std::vector<int>& r) {
  for (const RankEdge& e : c.edges) {
    if (e.v == e.w) continue;
    EXPECT_GE(r[e.w] - r[e.v], e.minlen) << c.name << " edge " << e.v << "->" << e.w;
  }
}

// The minimum rank is gathered under each component's root, then checked only at roots, where it
// is stored.
void expectComponentsStartAtZero(const Case& c, const std::vector<int>& r) {
  std::vector<int> comp = componentOf(c.n, c.edges);
  std::vector<int> lowest(c.n, INT32_MAX);
  for (int v = 0; v < c.n; ++v) lowest[comp[v]] = std::min(lowest[comp[v]], r[v]);
  for (int v = 0; v < c.n; ++v) {
    if (comp[v] == v) {
      EXPECT_EQ(lowest[v], 0) << c.name << " component of " << v;
    }
  }
}

// Acyclic generator: edges always run forward in a random permutation, so the
// longest-path ranks have a closed form to compare against.
Case randomDag(Rng& rng, int index) {
  // The shape cycles with the index, so every fifth case has the same shape.
  static const char* shapes[] = {"tree", "sparse", "dense", "disconnected", "layered"};
  int shape = index % 5;
  Case c;
  c.name = std::string(shapes[shape]) + " #" + std::to_string(index);
  // Dense graphs stay at most 25 vertices, as they get about a third of all n·(n−1)/2 pairs.
  c.n = 1 + rng.below(shape == 2 ? 25 : 60);
  std::vector<int> order(c.n);
  std::iota(order.begin(), order.end(), 0);
  // Fisher–Yates shuffle; edges are chosen between positions and then mapped through this order,
  // so vertex numbers do not reveal the direction.
  for (int i = c.n - 1; i > 0; --i) std::swap(order[i], order[rng.below(i + 1)]);
  auto add = [&](int a, int b) {
    if (a == b) return;
    // Each edge runs from the lower position to the higher one, so every edge points forward in
    // order and no cycle can form.
    if (a > b) std::swap(a, b);
    // One edge in five gets minlen 0, the rest 1 to 3; one in six gets weight 0.5, the rest 1 to
    // 4.
    double minlen = rng.below(5) == 0 ? 0 : 1 + rng.below(3);
    double weight = rng.below(6) == 0 ? 0.5 : 1 + rng.below(4);
    c.edges.push_back({order[a], order[b], minlen, weight});
  };
  switch (shape) {
    case 0:
      // Each position links back to one earlier position, giving a connected tree of n − 1 edges.
      for (int i = 1; i < c.n; ++i) add(rng.below(i), i);
      break;
    case 1:
      // About 1.5·n random pairs; pairs that fall on one position are dropped by add.
      for (int i = 0; i < c.n + c.n / 2; ++i) add(rng.below(c.n), rng.below(c.n));
      break;
    case 2:
      for (int a = 0; a < c.n; ++a) {
        for (int b = a + 1; b < c.n; ++b) {
          if (rng.below(3) == 0) add(a, b);
        }
      }
      break;
    case 3:  // islands of consecutive positions, some vertices left alone
      for (int i = 1; i < c.n; ++i) {
        // Every seventh position starts a new island with no edge back, and a quarter of the
        // others stay unlinked; the back step is at most min(i, 3), so for i = 1 the source is
        // position 0.
        if (i % 7 != 0 && rng.below(4) != 0) add(i - 1 - rng.below(std::min(i, 3)), i);
      }
      break;
    default:  // mostly short hops with a few long edges, like a flowchart
      for (int i = 1; i < c.n; ++i) {
        // std::max keeps the source at 0 or above for i = 1 and 2.
        add(std::max(0, i - 1 - rng.below(3)), i);
        if (rng.below(4) == 0) add(rng.below(i), i);
      }
      break;
  }
  // Parallel edges and self loops must not change the constraints' meaning.
  if (!c.edges.empty() && rng.below(3) == 0) c.edges.push_back(c.edges[rng.below(static_cast<int>(c.edges.size()))]);
  // A self loop of minlen 2 can never hold, so rank must ignore it rather than fail.
  if (rng.below(3) == 0) {
    int v = rng.below(c.n);
    c.edges.push_back({v, v, 2, 5});
  }
  return c;
}

// Longest-path ranks of an acyclic graph: sinks at 0, every other vertex as
// low as its out-edges allow. Unique, so independent of search order.
std::vector<int> longestPathRanks(const Case& c) {
  // Kahn's topological sort over the non-loop edges, then one relaxation pass in reverse order.
  std::vector<std::vector<const RankEdge*>> out(c.n);
  std::vector<int> indegree(c.n, 0);
  for (const RankEdge& e : c.edges) {
    if (e.v == e.w) continue;
    out[e.v].push_back(&e);
    ++indegree[e.w];
  }
  std::vector<int> topo;
  for (int v = 0; v < c.n; ++v) {
    if (indegree[v] == 0) topo.push_back(v);
  }
  // Indexing instead of iterators, because topo grows while it is read and push_back may
  // reallocate.
  for (size_t i = 0; i < topo.size(); ++i) {
    for (const RankEdge* e : out[topo[i]]) {
      if (--indegree[e->w] == 0) topo.push_back(e->w);
    }
  }
  std::vector<int> r(c.n, 0);
  // In reverse topological order every successor is final before its predecessor is set; ranks
  // come out zero or negative, which weightedLength does not mind.
  for (auto it = topo.rbegin(); it != topo.rend(); ++it) {
    bool any = false;
    for (const RankEdge* e : out[*it]) {
      int candidate = r[e->w] - static_cast<int>(e->minlen);
      // Example: a sink stays at 0, and a vertex whose only out-edge reaches it with minlen 2 gets
      // −2.
      r[*it] = any ? std::min(r[*it], candidate) : candidate;
      any = true;
    }
  }
  return r;
}

// Smallest weighted length over all feasible rankings with ranks in 0..span.
double bruteForceOptimum(const Case& c, int span) {
  // Counts through all (span+1)^n rank vectors like an odometer, vertex 0 the fastest digit;
  // returns infinity when none is feasible.
  std::vector<int> r(c.n, 0);
  double best = INFINITY;
  while (true) {
    bool feasible = true;
    for (const RankEdge& e : c.edges) feasible = feasible && (e.v == e.w || r[e.w] - r[e.v] >= e.minlen);
    if (feasible) best = std::min(best, weightedLength(r, c.edges));
    int i = 0;
    while (i < c.n && r[i] == span) r[i++] = 0;
    // Every digit wrapped back to 0, so all vectors have been seen.
    if (i == c.n) return best;
    ++r[i];
  }
}

TEST(LayoutRank, HandPickedGraphs) {
  // NaN as a minlen checks that unusable lengths are clamped; the expected ranks show 1.6 becoming
  // 2 and both −3 and NaN becoming 0.
  const double nan = std::nan("");
  struct Expect {
    Case c;
    std::vector<int> rank;
  } cases[] = {
      {{"single vertex", 1, {}}, {0}},
      {{"no edges", 3, {}}, {0, 0, 0}},
      {{"chain", 3, {{0, 1}, {1, 2}}}, {0, 1, 2}},
      {{"chain in reverse index order", 3, {{2, 1}, {1, 0}}}, {2, 1, 0}},
      {{"lone edge moves up to its tail", 5, {{0, 1}, {1, 2}, {2, 3}, {0, 4}}}, {0, 1, 2, 3, 1}},
      {{"two components", 5, {{0, 1}, {2, 3, 2}}}, {0, 1, 0, 2, 0}},
      // Summed weight 2 beats the 1.5 of b→c, so b stays next to a at the
      // merged minlen 2 instead of sliding down to c.
      {{"parallel edges merge", 3, {{0, 1, 1}, {0, 1, 2}, {1, 2, 1, 1.5}, {0, 2, 10, 10}}},
       {0, 2, 10}},
      {{"minlen rounded and clamped", 4, {{0, 1, 1.6}, {1, 2, -3}, {2, 3, nan}}}, {0, 2, 2, 2}},
      // Both rankings cost the same; the first edge of smallest slack decides.
      {{"ties go to the lower edge index", 4, {{1, 2, 1}, {0, 2, 2}, {0, 3, 1}, {1, 3, 2}}},
       {0, 1, 2, 3}},
      // With an extra a→c of minlen 3, c lands at 3; b costs the same at 1 or
      // 2, and a zero cut value is no reason to exchange.
      {{"chain with a long shortcut", 3, {{0, 1}, {1, 2}, {0, 2, 3}}}, {0, 2, 3}},
      {{"self loops and stray vertices ignored", 2, {{0, 0, 5}, {1, 1}, {0, 7}, {-1, 1}, {0, 1}}},
       {0, 1}},
  };
  for (const auto& [c, expected] : cases) {
    RankResult r = rank(c.n, c.edges);
    EXPECT_EQ(r.rank, expected) << c.name;
  }
  EXPECT_TRUE(rank(0, {}).rank.empty());
  // A zero or negative vertex count gives an empty ranking even when edges are given.
  EXPECT_TRUE(rank(-4, {{0, 1}}).rank.empty());

  // Merging is exactly the single edge of larger minlen and summed weight.
  EXPECT_EQ(rank(3, {{0, 1, 1}, {0, 1, 2}, {1, 2, 1, 1.5}, {0, 2, 10, 10}}).rank,
            rank(3, {{0, 1, 2, 2}, {1, 2, 1, 1.5}, {0, 2, 10, 10}}).rank);
}

TEST(LayoutRank, InvariantsOverGeneratedAcyclicGraphs) {
  Rng rng{20260101};
  // Sums iterations over all cases so the final check proves some case really needed an exchange.
  int exchanges = 0;
  for (int i = 0; i < 200; ++i) {
    Case c = randomDag(rng, i);
    RankResult r = rank(c.n, c.edges);
    ASSERT_EQ(r.rank.size(), static_cast<size_t>(c.n)) << c.name;
    expectFeasible(c, r.rank);
    expectComponentsStartAtZero(c, r.rank);
    double optimised = weightedLength(r.rank, c.edges);
    EXPECT_LE(optimised, weightedLength(longestPathRanks(c), c.edges) + 1e-9) << c.name;
    // The iteration count must stay within max(1000, 4 · edge count).
    EXPECT_LE(r.iterations, std::max<int>(1000, 4 * static_cast<int>(c.edges.size()))) << c.name;
    RankResult again = rank(c.n, c.edges);
    EXPECT_EQ(again.rank, r.rank) << c.name;
    EXPECT_EQ(again.iterations, r.iterations) << c.name;

    if (r.iterations > 0) {
      exchanges += r.iterations;
      // Without exchanges the tight tree alone must still be feasible.
      RankResult capped = rank(c.n, c.edges, 0);
      EXPECT_EQ(capped.iterations, 0) << c.name;
      expectFeasible(c, capped.rank);
      expectComponentsStartAtZero(c, capped.rank);
      EXPECT_GE(weightedLength(capped.rank, c.edges) + 1e-9, optimised) << c.name;
    }
  }
  EXPECT_GT(exchanges, 0) << "no generated graph needed an exchange";
}

TEST(LayoutRank, ReachesTheOptimumOnSmallGraphs) {
  Rng rng{77};
  int checked = 0;
  // Up to 2000 tries to collect 60 usable cases, since disconnected or too-large ones are skipped.
  for (int i = 0; checked < 60 && i < 2000; ++i) {
    Case c;
    c.name = "small #" + std::to_string(i);
    c.n = 2 + rng.below(4);
    int edgeCount = 1 + rng.below(7);
    for (int k = 0; k < edgeCount; ++k) {
      int a = rng.below(c.n);
      int b = rng.below(c.n);
      if (a == b) continue;
      // Endpoints are ordered by index, so these small graphs are acyclic.
      if (a > b) std::swap(a, b);
      c.edges.push_back({a, b, static_cast<double>(rng.below(3)), static_cast<double>(1 + rng.below(3))});
    }
    std::vector<int> comp = componentOf(c.n, c.edges);
    // Only connected graphs are checked, because the span bound below assumes one tree of tight
    // edges reaches every vertex.
    if (std::any_of(comp.begin(), comp.end(), [&](int x) { return x != comp[0]; })) continue;
    // An optimal ranking is spanned by tight edges, so it fits in the sum of minlens.
    int span = 0;
    for (const RankEdge& e : c.edges) span += static_cast<int>(e.minlen);
    // Limits the brute force to 200000 vectors; for example span 6 and n = 5 give 7^5 = 16807 and
    // are accepted.
    if (std::pow(span + 1, c.n) > 200000) continue;
    ++checked;
    RankResult r = rank(c.n, c.edges);
    expectFeasible(c, r.rank);
    EXPECT_NEAR(weightedLength(r.rank, c.edges), bruteForceOptimum(c, span), 1e-9) << c.name;
  }
  EXPECT_EQ(checked, 60);
}

TEST(LayoutRank, CyclesTerminateAndStayNormalised) {
  Rng rng{5};
  for (int i = 0; i < 60; ++i) {
    Case c;
    c.name = "cyclic #" + std::to_string(i);
    c.n = 2 + rng.below(40);
    // Random endpoints include self loops and back edges, so cycles are likely and feasibility is
    // not checked.
    int edgeCount = c.n + rng.below(2 * c.n);
    for (int k = 0; k < edgeCount; ++k) {
      c.edges.push_back({rng.below(c.n), rng.below(c.n), static_cast<double>(rng.below(3)),
                         static_cast<double>(1 + rng.below(3))});
    }
    RankResult r = rank(c.n, c.edges);
    ASSERT_EQ(r.rank.size(), static_cast<size_t>(c.n)) << c.name;
    expectComponentsStartAtZero(c, r.rank);
    EXPECT_LE(r.iterations, std::max<int>(1000, 4 * static_cast<int>(c.edges.size()))) << c.name;
    EXPECT_EQ(rank(c.n, c.edges).rank, r.rank) << c.name;
    // A cap of 3 must bound the reported iterations.
    EXPECT_LE(rank(c.n, c.edges, 3).iterations, 3) << c.name;
  }
  // A 3-cycle: two of its edges can be satisfied, never all three.
  RankResult triangle = rank(3, {{0, 1}, {1, 2}, {2, 0}});
  EXPECT_EQ(*std::min_element(triangle.rank.begin(), triangle.rank.end()), 0);
}

TEST(LayoutRank, LongChainsAndCyclesNeedNoDeepStack) {
  // A recursive walk over these chains would nest 20000 calls deep.
  const int n = 20000;
  std::vector<RankEdge> forward, backward, ring;
  for (int i = 0; i + 1 < n; ++i) {
    forward.push_back({i, i + 1});
    backward.push_back({i + 1, i});
    ring.push_back({i, i + 1});
  }
  // Closing edge turns the forward chain into one cycle through every vertex.
  ring.push_back({n - 1, 0});
  std::vector<int> r = rank(n, forward).rank;
  std::vector<int> b = rank(n, backward).rank;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(r[i], i);
    ASSERT_EQ(b[i], n - 1 - i);
  }
  std::vector<int> c = rank(n, ring).rank;
  EXPECT_EQ(*std::min_element(c.begin(), c.end()), 0);
}

}  // namespace
