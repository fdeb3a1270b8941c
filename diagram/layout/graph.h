// The layered layout for the other graph-like families (class, state, ER, …): their nodes come
// pre-sized, and they place end labels beside the routes.
#pragma once

#include <optional>
#include <vector>

#include "layout/box_geometry.h"
#include "layout/layered.h"

namespace pw::diagram::layout::graph {

// Spacing settings; each finite value is clamped like the flowchart's, else the default.
struct Spacing {
  std::optional<double> nodeSpacing;     // 50, 0–400
  std::optional<double> rankSpacing;     // 50, 0–400
  std::optional<double> padding;         // 15, 0–100
  std::optional<double> diagramPadding;  // 8, 0–200
  std::optional<double> wrappingWidth;   // 200, 20–2000
};

struct RunOptions {
  MeasureFn measure;
  double fontSize = 14;
  Spacing spacing;
  SizeOf sizeOf;
};

// The family's graph, in flowchart IR form, laid out with the default font for every label.
Layout run(const flowchart::Ir& graph, const RunOptions& options = {});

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

}  // namespace pw::diagram::layout::graph
