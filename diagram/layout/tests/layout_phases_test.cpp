// The three layering phases chained as the layered layout chains them: ranks, long edges split
// into dummies, ordering, coordinates — checked over many generated graphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "layout/order.h"
#include "layout/position.h"
#include "layout/rank.h"

namespace {

using namespace pw::diagram::layout;

struct Pipeline {
  std::vector<int> rank;
  OrderResult ordered;
  std::vector<double> x;
  std::vector<bool> dummy;
  std::vector<double> width;
};

// Edges of a random acyclic graph on n vertices (tail index below head index).
std::vector<RankEdge> randomDag(std::mt19937& rng, int n, int m) {
  std::vector<RankEdge> edges;
  std::uniform_int_distribution<int> pick(0, n - 1);
  for (int i = 0; i < m; ++i) {
    int a = pick(rng), b = pick(rng);
    if (a == b) continue;
    edges.push_back({std::min(a, b), std::max(a, b)});
  }
  return edges;
}

Pipeline run(int n, const std::vector<RankEdge>& edges, std::mt19937& rng) {
  Pipeline p;
  p.rank = rank(n, edges).rank;
  std::uniform_real_distribution<double> size(20, 120);
  p.width.resize(static_cast<std::size_t>(n));
  for (double& w : p.width) w = size(rng);
  p.dummy.assign(static_cast<std::size_t>(n), false);
  std::vector<std::vector<int>> up(static_cast<std::size_t>(n)), down(static_cast<std::size_t>(n));
  std::vector<int> ranks = p.rank;
  auto addVertex = [&](int r) {
    ranks.push_back(r);
    p.dummy.push_back(true);
    p.width.push_back(4);
    up.emplace_back();
    down.emplace_back();
    return static_cast<int>(ranks.size()) - 1;
  };
  for (const RankEdge& e : edges) {
    int from = e.v;
    for (int r = ranks[static_cast<std::size_t>(e.v)] + 1; r < ranks[static_cast<std::size_t>(e.w)]; ++r) {
      const int d = addVertex(r);
      down[static_cast<std::size_t>(from)].push_back(d);
      up[static_cast<std::size_t>(d)].push_back(from);
      from = d;
    }
    down[static_cast<std::size_t>(from)].push_back(e.w);
    up[static_cast<std::size_t>(e.w)].push_back(from);
  }
  OrderInput in;
  in.layers = initialOrder(ranks, down);
  in.up = up;
  in.down = down;
  p.ordered = order(in);
  PositionInput pos{p.ordered.layers, up, down, p.width, p.dummy, {}, {}};
  pos.sep = [&](int a, int b) {
    return (p.width[static_cast<std::size_t>(a)] + p.width[static_cast<std::size_t>(b)]) / 2 + 10;
  };
  p.x = position(pos);
  return p;
}

TEST(LayoutPhases, ChainedOverGeneratedGraphs) {
  std::mt19937 rng(20261213);
  for (int g = 0; g < 150; ++g) {
    const int n = 2 + g % 60;
    const std::vector<RankEdge> edges = randomDag(rng, n, n + g % 40);
    std::mt19937 sizes(static_cast<unsigned>(g));
    const Pipeline p = run(n, edges, sizes);
    SCOPED_TRACE(g);
    // Ranks respect every edge (the graphs are acyclic).
    for (const RankEdge& e : edges) {
      EXPECT_GE(p.rank[static_cast<std::size_t>(e.w)] - p.rank[static_cast<std::size_t>(e.v)], 1);
    }
    // Every vertex (real and dummy) stands in exactly one layer.
    std::vector<int> seen(p.dummy.size(), 0);
    for (const auto& layer : p.ordered.layers) {
      for (int v : layer) ++seen[static_cast<std::size_t>(v)];
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int c) { return c == 1; }));
    // No two vertices of a rank overlap.
    for (const auto& layer : p.ordered.layers) {
      for (std::size_t i = 1; i < layer.size(); ++i) {
        const auto a = static_cast<std::size_t>(layer[i - 1]), b = static_cast<std::size_t>(layer[i]);
        EXPECT_GE(p.x[b] - p.x[a], (p.width[a] + p.width[b]) / 2 + 10 - 1e-9);
      }
    }
    // Same input, same drawing.
    std::mt19937 again(static_cast<unsigned>(g));
    const Pipeline q = run(n, edges, again);
    EXPECT_EQ(q.rank, p.rank);
    EXPECT_EQ(q.ordered.layers, p.ordered.layers);
    EXPECT_EQ(q.x, p.x);
  }
}

}  // namespace
