#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "layout/position.h"

namespace pw::diagram::layout {
namespace {

constexpr double kGap = 10;

// Layered graph under construction; edges only between consecutive layers.
struct Builder {
  PositionInput in;

  int add(size_t layer, double width, bool dummy = false) {
    int v = static_cast<int>(in.width.size());
    if (in.layers.size() <= layer) in.layers.resize(layer + 1);
    in.layers[layer].push_back(v);
    in.width.push_back(width);
    in.dummy.push_back(dummy);
    in.border.push_back(0);
    in.up.emplace_back();
    in.down.emplace_back();
    return v;
  }
  void link(int top, int bottom) {
    in.down[static_cast<size_t>(top)].push_back(bottom);
    in.up[static_cast<size_t>(bottom)].push_back(top);
  }
  // A long edge: dummies in every layer strictly between; returns the chain top to bottom.
  std::vector<int> longEdge(int top, size_t topLayer, int bottom, size_t bottomLayer,
                            bool atFront) {
    std::vector<int> chain{top};
    for (size_t l = topLayer + 1; l < bottomLayer; ++l) {
      int d = add(l, 2, true);
      if (atFront) std::rotate(in.layers[l].begin(), in.layers[l].end() - 1, in.layers[l].end());
      link(chain.back(), d);
      chain.push_back(d);
    }
    link(chain.back(), bottom);
    chain.push_back(bottom);
    return chain;
  }
  PositionInput done() {
    in.sep = [w = in.width](int a, int b) {
      return (w[static_cast<size_t>(a)] + w[static_cast<size_t>(b)]) / 2 + kGap;
    };
    return in;
  }
};

// Random layers of real vertices, edges spanning 1..3 layers broken up by dummies, layer order
// shuffled so that the edges cross.
PositionInput randomGraph(std::mt19937& rng) {
  Builder b;
  size_t layerCount = 2 + rng() % 7;
  std::vector<std::vector<int>> real(layerCount);
  for (size_t l = 0; l < layerCount; ++l) {
    size_t count = 1 + rng() % 6;
    for (size_t k = 0; k < count; ++k)
      real[l].push_back(b.add(l, 5 + static_cast<double>(rng() % 56)));
  }
  for (size_t l = 0; l + 1 < layerCount; ++l) {
    for (int v : real[l]) {
      size_t edges = rng() % 4;
      for (size_t e = 0; e < edges; ++e) {
        size_t target = std::min(layerCount - 1, l + 1 + rng() % 3);
        int w = real[target][rng() % real[target].size()];
        if (target == l + 1)
          b.link(v, w);
        else
          b.longEdge(v, l, w, target, false);
      }
    }
  }
  for (auto& layer : b.in.layers) std::shuffle(layer.begin(), layer.end(), rng);
  return b.done();
}

void expectSeparated(const PositionInput& in, const std::vector<double>& x) {
  for (const auto& layer : in.layers) {
    for (size_t k = 1; k < layer.size(); ++k) {
      int a = layer[k - 1];
      int b = layer[k];
      EXPECT_GE(x[static_cast<size_t>(b)] - x[static_cast<size_t>(a)], in.sep(a, b) - 1e-9)
          << "vertices " << a << " and " << b;
    }
  }
}

TEST(LayoutPosition, VerticalChainSharesOneCoordinate) {
  for (size_t length : {3u, 10000u}) {
    Builder b;
    int prev = -1;
    for (size_t l = 0; l < length; ++l) {
      int v = b.add(l, static_cast<double>(10 + l % 7));
      if (prev >= 0) b.link(prev, v);
      prev = v;
    }
    auto x = position(b.done());
    ASSERT_EQ(x.size(), length);
    for (double c : x) EXPECT_EQ(c, x[0]);
  }
}

// Worked through by hand over the four alignments.
TEST(LayoutPosition, HandmadeGraphs) {
  {
    // One parent over two children: the children sit one separation apart, the parent between.
    Builder b;
    int p = b.add(0, 10);
    int c1 = b.add(1, 10);
    int c2 = b.add(1, 10);
    b.link(p, c1);
    b.link(p, c2);
    EXPECT_EQ(position(b.done()), (std::vector<double>{10, 0, 20}));
  }
  {
    // Two parents of different widths over one child: separation (10 + 30) / 2 + 10 = 30.
    Builder b;
    int p1 = b.add(0, 10);
    int p2 = b.add(0, 30);
    int c = b.add(1, 10);
    b.link(p1, c);
    b.link(p2, c);
    EXPECT_EQ(position(b.done()), (std::vector<double>{0, 30, 15}));
  }
  {
    // A long edge crossing a short one: the short edge gives way and the dummies stay in line.
    Builder b;
    int a = b.add(0, 10);
    int d0 = b.add(0, 10, true);
    int d1 = b.add(1, 10, true);
    int c = b.add(1, 10);
    b.link(a, c);
    b.link(d0, d1);
    EXPECT_EQ(position(b.done()), (std::vector<double>{0, 20, 20, 40}));
  }
}

// p has no constraint on its left, so the second compaction pass pulls it up to q, except when
// p is a right border (pinned in the left alignments). Then it ends halfway.
TEST(LayoutPosition, FreeBlockMovesTowardsItsSuccessorUnlessRightBorder) {
  struct Case {
    int border;
    double p;
  };
  for (Case tc : {Case{0, 20}, Case{1, 20}, Case{2, 10}}) {
    Builder b;
    int p = b.add(0, 10);
    int q = b.add(0, 10);
    b.add(1, 10);
    b.add(1, 10);
    int z = b.add(1, 10);
    b.link(q, z);
    b.in.border[static_cast<size_t>(p)] = tc.border;
    EXPECT_EQ(position(b.done()), (std::vector<double>{tc.p, 40, 0, 20, 40}))
        << "border " << tc.border;
  }
}

TEST(LayoutPosition, GeneratedGraphsKeepSeparationAndAreDeterministic) {
  std::mt19937 rng(20261213);
  for (int round = 0; round < 200; ++round) {
    PositionInput in = randomGraph(rng);
    auto x = position(in);
    ASSERT_EQ(x.size(), in.width.size());
    expectSeparated(in, x);
    EXPECT_EQ(position(in), x) << "round " << round;
  }
}

TEST(LayoutPosition, LongEdgeBesideAGraphStaysStraight) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    for (bool atFront : {true, false}) {
      PositionInput base = randomGraph(rng);
      Builder b;
      b.in = base;
      size_t layers = b.in.layers.size();
      int top = b.add(0, 20);
      if (atFront)
        std::rotate(b.in.layers[0].begin(), b.in.layers[0].end() - 1, b.in.layers[0].end());
      int bottom = b.add(layers - 1, 40);
      if (atFront)
        std::rotate(b.in.layers[layers - 1].begin(), b.in.layers[layers - 1].end() - 1,
                    b.in.layers[layers - 1].end());
      auto chain = b.longEdge(top, 0, bottom, layers - 1, atFront);
      PositionInput in = b.done();
      auto x = position(in);
      expectSeparated(in, x);
      for (int v : chain)
        EXPECT_EQ(x[static_cast<size_t>(v)], x[static_cast<size_t>(top)]) << "round " << round;
    }
  }
}

TEST(LayoutPosition, ToleratesInconsistentInput) {
  PositionInput in;
  in.layers = {{0, 1, 0}, {2, 7}, {}};
  in.up = {{}, {}, {0, 0, 9, -1, 2, 1}};
  in.down = {{2, 2, 5}, {2}, {}};
  in.width = {10, 10};  // the rest count as width 0
  auto x = position(in);
  ASSERT_EQ(x.size(), 8u);
  EXPECT_GE(x[1] - x[0], 10 - 1e-9);
  EXPECT_EQ(x[3], 0);  // in no layer
  EXPECT_TRUE(position({}).empty());
}

}  // namespace
}  // namespace pw::diagram::layout
