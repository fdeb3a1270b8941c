#include "layout/box_geometry.h"

#include <algorithm>
#include <cmath>

#include "math/portable_math.h"

namespace pw::diagram::layout {

namespace {

// The parameter range [t0, t1] of p + t (q − p) inside the box grown by `grow`; false when
// the segment misses it.
bool clipRange(const Box& box, Point p, Point q, double grow, double& t0, double& t1) {
  const double dx = q.x - p.x;
  const double dy = q.y - p.y;
  t0 = 0;
  t1 = 1;
  const double lo[2] = {box.x - grow, box.y - grow};
  const double hi[2] = {box.x + box.w + grow, box.y + box.h + grow};
  const double start[2] = {p.x, p.y};
  const double delta[2] = {dx, dy};
  for (int axis = 0; axis < 2; ++axis) {
    if (delta[axis] == 0) {
      if (start[axis] < lo[axis] || start[axis] > hi[axis]) return false;
      continue;
    }
    double a = (lo[axis] - start[axis]) / delta[axis];
    double b = (hi[axis] - start[axis]) / delta[axis];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

double hundredths(double v) {
  const double r = std::round(v * 100) / 100;
  return r == 0 ? 0 : r;
}

bool crosses(const Box& box, Point p, Point q) {
  if (!(box.w > 0 && box.h > 0)) return false;
  double t0 = 0, t1 = 0;
  if (!clipRange(box, p, q, 0, t0, t1)) return false;
  // Inside the interior for a stretch of positive length, not along an edge.
  const double tm = (t0 + t1) / 2;
  const double mx = p.x + (q.x - p.x) * tm;
  const double my = p.y + (q.y - p.y) * tm;
  const double len = math::hypot(q.x - p.x, q.y - p.y) * (t1 - t0);
  return len > 1e-9 && mx > box.x && mx < box.x + box.w && my > box.y && my < box.y + box.h;
}

bool contains(const Box& box, Point p, double tolerance) {
  return p.x >= box.x - tolerance && p.x <= box.x + box.w + tolerance &&
         p.y >= box.y - tolerance && p.y <= box.y + box.h + tolerance;
}

Point entry(const Box& box, Point p, Point q, double tolerance) {
  double t0 = 0, t1 = 0;
  if (!clipRange(box, p, q, tolerance, t0, t1)) return q;
  return {p.x + (q.x - p.x) * t0, p.y + (q.y - p.y) * t0};
}

}  // namespace pw::diagram::layout
