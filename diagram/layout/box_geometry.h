// Boxes and segments: the small geometry the layouts share.
#pragma once

#include "svg/svg.h"

namespace pw::diagram::layout {

struct Box {
  double x = 0, y = 0;  // top-left
  double w = 0, h = 0;
};

// Rounded to hundredths, as layouts hand out coordinates; never "-0".
double hundredths(double v);

// Whether the segment p–q passes through the interior of `box`; touching its edge does not count.
bool crosses(const Box& box, Point p, Point q);

// Whether `p` lies inside `box` grown by `tolerance` on every side.
bool contains(const Box& box, Point p, double tolerance = 0);

// The first point where the segment p–q enters `box` (p outside, q inside or beyond); q when
// it never enters.
Point entry(const Box& box, Point p, Point q, double tolerance = 0);

}  // namespace pw::diagram::layout
