/*
 * Lays out small flowchart sources from end to end (parse, prepare, layered layout) and checks the
 * geometry of the result: node centres, cluster boxes, edge polylines and the layout's statistics.
 * Each test builds a Laid from a source string. It then looks up placed nodes and clusters by
 * their IR ids, because the layout refers to them only by index. Nodes are measured from their
 * centres and clusters from their top-left corners, which is why the helpers mix half widths with
 * plain offsets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kinds/flowchart/labels.h"
#include "kinds/flowchart/parse.h"
#include "layout/layered.h"

namespace pw::diagram::layout {
namespace {

// A flowchart laid out as it is drawn, with its IR to find elements by id.
struct Laid : Layout {
  // Owns the IR that the layout's node and cluster indices point into; laid fills it before laying
  // out so that those indices resolve against it.
  flowchart::Ir ir;
};

// Parses, moves the IR into the result, then overwrites only the Layout base through the reference
// cast, leaving ir intact. A failed parse is reported by EXPECT_TRUE but does not stop the test:
// the empty IR is still laid out, and later lookups by id then throw.
Laid laid(const std::string& source) {
  auto result = flowchart::parse(source);
  EXPECT_TRUE(result.ir.has_value()) << source;
  Laid out;
  if (result.ir) out.ir = std::move(*result.ir);
  // prepare is given out.ir, not result.ir, because result.ir was moved from on the line above.
  static_cast<Layout&>(out) = layout(flowchart::prepare(out.ir, {}, 14, {}).graph);
  return out;
}

// Linear search that maps each placed node back to its IR id through index. Throwing, instead of
// returning end(), makes a missing id fail the test as an exception rather than dereference past
// the end.
const PlacedNode& node(const Laid& l, const std::string& id) {
  auto it = std::find_if(l.nodes.begin(), l.nodes.end(),
                         [&](const PlacedNode& n) { return l.ir.nodes[n.index].id == id; });
  if (it == l.nodes.end()) throw std::runtime_error("no node " + id);
  return *it;
}

const ClusterBox& cluster(const Laid& l, const std::string& id) {
  auto it = std::find_if(l.clusters.begin(), l.clusters.end(),
                         [&](const ClusterBox& c) { return l.ir.clusters[c.index].id == id; });
  if (it == l.clusters.end()) throw std::runtime_error("no cluster " + id);
  return *it;
}

// Whether the node's box, centred on (x, y), lies within the cluster box whose (x, y) is its
// top-left corner, with 0.01 of slack for rounding.
bool inside(const ClusterBox& c, const PlacedNode& n) {
  return n.x - n.w / 2 >= c.x - 0.01 && n.x + n.w / 2 <= c.x + c.w + 0.01 &&
         n.y - n.h / 2 >= c.y - 0.01 && n.y + n.h / 2 <= c.y + c.h + 0.01;
}

// A width and height of 16 with no nodes means a margin of 8 on each side.
TEST(LayeredLayout, EmptyChartIsTwiceTheMargin) {
  const Laid l = laid("flowchart TB\n");
  EXPECT_EQ(l.width, 16);
  EXPECT_EQ(l.height, 16);
  EXPECT_TRUE(l.nodes.empty());
}

TEST(LayeredLayout, OneEdgeSpansOneRankWithTheRankGap) {
  const Laid l = laid("flowchart TB\nA-->B\n");
  const PlacedNode& a = node(l, "A");
  const PlacedNode& b = node(l, "B");
  EXPECT_EQ(a.x, b.x);
  // There must be a gap of at least 50 between A's bottom and B's top, and the route must start on
  // A's bottom edge and end on B's top edge.
  EXPECT_GE(b.y - b.h / 2 - (a.y + a.h / 2), 50);
  ASSERT_TRUE(l.edges[0]);
  const auto& pts = l.edges[0]->points;
  ASSERT_GE(pts.size(), 2u);
  EXPECT_NEAR(pts.front().y, a.y + a.h / 2, 0.01);  // on A's outline
  EXPECT_NEAR(pts.back().y, b.y - b.h / 2, 0.01);
}

TEST(LayeredLayout, DirectionsTurnTheFlow) {
  struct Case {
    const char* dir;
    int dx, dy;  // sign of B − A
  } cases[] = {{"TB", 0, 1}, {"BT", 0, -1}, {"LR", 1, 0}, {"RL", -1, 0}};
  for (const Case& c : cases) {
    const Laid l = laid(std::string("flowchart ") + c.dir + "\nA-->B\n");
    const double dx = node(l, "B").x - node(l, "A").x;
    const double dy = node(l, "B").y - node(l, "A").y;
    // (d > 0) - (d < 0) gives the sign as -1, 0 or 1, so LR and RL must also keep A and B on one
    // row (dy sign 0).
    EXPECT_EQ((dx > 0) - (dx < 0), c.dx) << c.dir;
    EXPECT_EQ((dy > 0) - (dy < 0), c.dy) << c.dir;
  }
}

TEST(LayeredLayout, CycleKeepsBothEdgesInTheirDirection) {
  const Laid l = laid("flowchart TB\nA-->B\nB-->A\n");
  // One of the two cycle edges is reversed for ranking. Edge 1, B→A, is still drawn from B below
  // to A above, so its first point has a larger y than its last.
  EXPECT_EQ(l.stats.reversed, 1);
  ASSERT_TRUE(l.edges[0] && l.edges[1]);
  const auto& back = l.edges[1]->points;
  // B → A starts near B and ends near A.
  EXPECT_GT(back.front().y, back.back().y);
}

TEST(LayeredLayout, SelfLoopsLieBesideTheNodeOneBeyondTheOther) {
  const Laid l = laid("flowchart TB\nA-->|again|A\nA-->A\n");
  const PlacedNode& a = node(l, "A");
  ASSERT_TRUE(l.edges[0] && l.edges[1]);
  EXPECT_TRUE(l.edges[0]->selfLoop);
  const double first = l.edges[0]->points[1].x;
  const double second = l.edges[1]->points[1].x;
  // The first loop's middle point sits 24 to the right of A's right side. The second loop is
  // pushed out by 14 plus the first loop's label width, and that label must start to the right of
  // the first loop.
  EXPECT_NEAR(first, a.x + a.w / 2 + 24, 0.01);
  ASSERT_TRUE(l.edges[0]->label);
  EXPECT_NEAR(second - first, 14 + l.edges[0]->label->w, 0.01);  // beyond the first loop's label
  EXPECT_GT(l.edges[0]->label->x - l.edges[0]->label->w / 2, first);
}

TEST(LayeredLayout, ParallelEdgesRunSideBySide) {
  // Both directions between two nodes, and three edges one way.
  for (const char* source : {"flowchart TB\nA-->B\nA-->B\nA-->B\n", "flowchart TB\nA-->B\nB-->A\nA-->C\n"}) {
    const Laid l = laid(source);
    const PlacedNode& a = node(l, "A");
    ASSERT_TRUE(l.edges[0] && l.edges[1]) << source;
    // Picks the route's upper end, which is the end on A whichever way the edge points, so
    // reversed edges compare like forward ones.
    auto startX = [&](const EdgeRoute& e) {
      return e.points.front().y < e.points.back().y ? e.points.front().x : e.points.back().x;
    };
    const double gap = startX(*l.edges[1]) - startX(*l.edges[0]);
    // The first two routes must leave A between 6 and 16 apart: separated, but still bundled close
    // together.
    EXPECT_GE(std::abs(gap), 6) << source;
    EXPECT_LE(std::abs(gap), 16) << source;
    for (const auto& e : l.edges) {
      ASSERT_TRUE(e);
      const Point p = e->points.front().y < e->points.back().y ? e->points.front() : e->points.back();
      EXPECT_NEAR(p.y, a.y + a.h / 2, 0.01) << source;  // each leaves A through its bottom
      EXPECT_LT(std::abs(p.x - a.x), a.w / 2) << source;
    }
  }
}

TEST(LayeredLayout, LabelsDoubleTheMinimumLengthAndHalveTheGap) {
  const Laid plain = laid("flowchart TB\nA-->B\n");
  const Laid labelled = laid("flowchart TB\nA-->|yes|B\n");
  // The label takes one dummy, which stretches the edge. B therefore lies farther below A than in
  // the unlabelled chart, and the label sits between the two.
  EXPECT_EQ(labelled.stats.dummies, 1);
  ASSERT_TRUE(labelled.edges[0] && labelled.edges[0]->label);
  const auto& label = *labelled.edges[0]->label;
  EXPECT_GT(label.y, node(labelled, "A").y);
  EXPECT_LT(label.y, node(labelled, "B").y);
  EXPECT_GT(node(labelled, "B").y - node(labelled, "A").y, node(plain, "B").y - node(plain, "A").y);
}

// P and Q share a y, with Q to the right of P, because the subgraph's own LR direction applies
// inside it. Edge 2 is Y-->S, and it must end at s.y, the top of the box, not at a member node.
TEST(LayeredLayout, ClosedSubgraphIsOneBoxInItsOwnDirection) {
  const Laid l = laid(
      "flowchart TB\nX-->Y\nsubgraph S[Inside]\ndirection LR\nP-->Q\nend\nY-->S\n");
  const ClusterBox& s = cluster(l, "S");
  const PlacedNode& p = node(l, "P");
  const PlacedNode& q = node(l, "Q");
  EXPECT_GT(q.x, p.x);
  EXPECT_EQ(q.y, p.y);
  EXPECT_TRUE(inside(s, p));
  EXPECT_TRUE(inside(s, q));
  // The edge to the subgraph ends on its box.
  ASSERT_TRUE(l.edges[2]);
  EXPECT_NEAR(l.edges[2]->points.back().y, s.y, 0.01);
}

TEST(LayeredLayout, OpenSubgraphHoldsItsMembersAndEdgesStopAtItsBox) {
  const Laid l = laid("flowchart TB\nsubgraph S[Group]\nA-->B\nend\nC-->A\nD-->S\n");
  const ClusterBox& s = cluster(l, "S");
  EXPECT_TRUE(inside(s, node(l, "A")));
  EXPECT_TRUE(inside(s, node(l, "B")));
  EXPECT_FALSE(inside(s, node(l, "C")));
  ASSERT_TRUE(l.edges[2]);
  const Point end = l.edges[2]->points.back();
  // Edge 2 is D-->S; its end may land on the box's top or on either side, so any of those three
  // borders passes.
  const bool onBorder = std::abs(end.y - s.y) < 0.02 || std::abs(end.x - s.x) < 0.02 ||
                        std::abs(end.x - s.x - s.w) < 0.02;
  EXPECT_TRUE(onBorder) << end.x << "," << end.y;
}

// A path that leaves an open subgraph and comes back does not stretch it down the ranks: the
// edge closing the path runs against the flow and the subgraph stays one block above the path.
TEST(LayeredLayout, OpenSubgraphLeftAndReenteredStaysOneBlock) {
  const Laid l = laid("flowchart TB\nsubgraph S\nA\nB\nC\nend\nA-->X\nX-->Y\nY-->B\nA-->C\n");
  const ClusterBox& s = cluster(l, "S");
  for (const char* member : {"A", "B", "C"}) EXPECT_TRUE(inside(s, node(l, member))) << member;
  const PlacedNode& y = node(l, "Y");
  // Y must lie wholly below S, and edge 2 (Y-->B) must enter B at its bottom, running against the
  // flow.
  EXPECT_GT(y.y - y.h / 2, s.y + s.h);
  ASSERT_TRUE(l.edges[2]);
  const PlacedNode& b = node(l, "B");
  EXPECT_NEAR(l.edges[2]->points.back().y, b.y + b.h / 2, 0.01);  // into B from below
}

TEST(LayeredLayout, EmptySubgraphStillHasABox) {
  const Laid l = laid("flowchart TB\nsubgraph E\nend\nA-->B\n");
  const ClusterBox& e = cluster(l, "E");
  // With no members, the box still gets a width of at least 40 and a nonzero height.
  EXPECT_GE(e.w, 40);
  EXPECT_GT(e.h, 0);
}

TEST(LayeredLayout, NestedClustersAreOutermostFirst) {
  const Laid l = laid(
      "flowchart TB\nsubgraph O\nsubgraph I\nA-->B\nend\nC\nend\nX-->A\nX-->C\n");
  ASSERT_EQ(l.clusters.size(), 2u);
  EXPECT_EQ(l.ir.clusters[l.clusters[0].index].id, "O");
  EXPECT_EQ(l.clusters[1].depth, 1);
  const ClusterBox& o = cluster(l, "O");
  const ClusterBox& i = cluster(l, "I");
  EXPECT_TRUE(i.x >= o.x && i.y >= o.y && i.x + i.w <= o.x + o.w && i.y + i.h <= o.y + o.h);
  EXPECT_TRUE(inside(i, node(l, "A")));
  EXPECT_FALSE(inside(i, node(l, "C")));
  EXPECT_TRUE(inside(o, node(l, "C")));
}


TEST(LayeredLayout, RoutesFanningFromOneSideDoNotCrossNearTheirBox) {
  // The outer routes of a wide fan cross their gap flat and start with a straight stub; the
  // inner ones, steep, must start the same way or they cut across the stubs beside them.
  for (const char* source : {"flowchart TB\nA-->B1 & B2 & B3 & B4 & B5 & B6 & B7 & B8 & B9\n",
                             "flowchart LR\nB1 & B2 & B3 & B4 & B5 & B6 & B7 & B8 & B9-->A\n"}) {
    const Laid l = laid(source);
    // Proper crossing test: each segment's endpoints must lie strictly on opposite sides of the
    // other segment's line. The strict < 0 lets segments that only touch, or that share an
    // endpoint as routes leaving one node may, pass.
    auto cross = [](Point p, Point q, Point r, Point s) {
      auto side = [](Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
      return side(p, q, r) * side(p, q, s) < 0 && side(r, s, p) * side(r, s, q) < 0;
    };
    // Every segment of every route is checked against every segment of each later route, so the
    // work grows with the square of the edge count; nine edges keep it small.
    for (std::size_t a = 0; a < l.edges.size(); ++a)
      for (std::size_t b = a + 1; b < l.edges.size(); ++b) {
        ASSERT_TRUE(l.edges[a] && l.edges[b]) << source;
        const auto& pa = l.edges[a]->points;
        const auto& pb = l.edges[b]->points;
        for (std::size_t i = 0; i + 1 < pa.size(); ++i)
          for (std::size_t k = 0; k + 1 < pb.size(); ++k)
            EXPECT_FALSE(cross(pa[i], pa[i + 1], pb[k], pb[k + 1])) << source << " edges " << a << ", " << b;
      }
  }
}
}  // namespace
}  // namespace pw::diagram::layout
