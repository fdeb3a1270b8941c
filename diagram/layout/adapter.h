// What the graph-like kinds (class, state, ER, …) use round the layered layout: their
// spacing settings read from configuration, and end labels placed beside the routes.
#pragma once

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

// Grows the layout so that `boxes` (with `pad` around them) fit; moves everything, the boxes
// included, when they reach above or left of 0.
void fit(Layout& layout, std::vector<Box>& boxes, double pad = 4);

}  // namespace pw::diagram::layout::adapter
