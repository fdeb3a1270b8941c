// What the graph-like kinds (class, state, ER, …) use round the layered layout: their
// spacing settings read from configuration, and end labels placed beside the routes.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "graph/graph.h"
#include "layout/box_geometry.h"
#include "layout/layered.h"
#include "source/value.h"

namespace pw::diagram::layout::adapter {

// nodeSpacing (50, 0–400), rankSpacing (50, 0–400) and diagramPadding (8, 0–200) of a kind's
// configuration section; the other gaps at their defaults.
graph::Spacing spacingOf(const Value* section);

// A box of w × h beside a route: `distance` along it from its start (or end), pushed off the
// route along the segment's normal by `gap` plus the box's half extent on that normal.
Box place(const std::vector<Point>& points, bool fromStart, double w, double h,
          double distance = 16, double gap = 6, bool flip = false);

// The first `place` candidate that overlaps no obstacle (by more than 0.01), or the first one.
Box placeFree(const std::vector<Point>& points, bool fromStart, double w, double h,
              const std::vector<Box>& obstacles);

// The boxes end labels must stay clear of: every node, every edge label and the title band at
// the top of every cluster.
std::vector<Box> obstacles(const Layout& layout);

// A label wanted beside one end of a laid-out edge.
struct EndLabel {
  std::size_t edge = 0;  // graph edge index
  bool atStart = true;
  double w = 0, h = 0;
};

// Each label placed in turn by `placeFree` near its end of the route, clear of `obstacles`
// and of the labels placed before it; a label of a dropped edge gets an empty box at (0, 0).
std::vector<Box> placeEndLabels(const Layout& layout, std::span<const EndLabel> labels,
                                std::vector<Box> obstacles);

// Makes the route's end at `end` (a node's box) stand square on the side of the box it meets:
// when the last segment leaves that side more than 15 degrees off its normal, a point is put
// on the normal, min(30, half the segment) out, so that an end marker sits straight.
void squareEnd(std::vector<Point>& points, bool atStart, const Box& end);

// squareEnd at each node end of the first `count` routed edges (self loops left alone), then the
// layout grown to hold the points added.
void squareEnds(Layout& layout, const graph::Graph& graph, std::size_t count);

// Grows the layout so that `boxes` (with `pad` around them) fit; moves everything, the boxes
// included, when they reach above or left of 0.
void fit(Layout& layout, std::vector<Box>& boxes, double pad = 4);

}  // namespace pw::diagram::layout::adapter
