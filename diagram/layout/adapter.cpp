/*
 * Helpers for placing graph extras after layout. Spacing comes from a config section. Labels are
 * put beside an edge's polyline at a set distance from one end, trying several offsets to avoid
 * obstacles. Edge ends are given a square stub toward the side they meet, and the layout is grown
 * and shifted so that extra boxes fit. `placeEndLabels` adds each label it places to its obstacle
 * list, so later labels avoid earlier ones. `squareEnds` passes every point of each changed route
 * to `fit`, so the stubs stay inside the drawing.
 */
#include "layout/adapter.h"

#include <algorithm>
#include <cmath>

#include "math/portable_math.h"

namespace pw::diagram::layout::adapter {

namespace {

// Boxes that only touch, or overlap by 0.01 or less on either axis, do not count as overlapping.
bool overlaps(const Box& a, const Box& b) {
  const double w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const double h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > 0.01 && h > 0.01;
}

}  // namespace

// Each spacing is clamped, with defaults of 50, 50 and 8.
graph::Spacing spacingOf(const Value* section) {
  graph::Spacing s;
  s.nodeSep = clampedNumber(section, "nodeSpacing", 50, 0, 400);
  s.rankSep = clampedNumber(section, "rankSpacing", 50, 0, 400);
  s.margin = clampedNumber(section, "diagramPadding", 8, 0, 200);
  return s;
}

Box place(const std::vector<Point>& points, bool fromStart, double w, double h, double distance,
          double gap, bool flip) {
  // With no route, the label is centred on the origin.
  if (points.empty()) return {hundredths(-w / 2), hundredths(-h / 2), w, h};
  std::vector<Point> route(points);
  // Reversing puts the chosen end first, so the walk measures `distance` from that end. If the
  // route is shorter, the label stays at the far end and takes the direction of the last segment
  // with length.
  if (!fromStart) std::reverse(route.begin(), route.end());
  Point at = route.back();
  double dx = 0, dy = 0;
  double walked = 0;
  for (std::size_t i = 1; i < route.size(); ++i) {
    const double sx = route[i].x - route[i - 1].x;
    const double sy = route[i].y - route[i - 1].y;
    const double len = math::hypot(sx, sy);
    // Zero-length segments are skipped and leave the direction unchanged. If all segments have
    // zero length, the direction stays 0 and the box centres on the point pushed only by `gap`.
    if (len == 0) continue;
    dx = sx / len;
    dy = sy / len;
    if (walked + len >= distance) {
      const double t = distance - walked;
      at = {route[i - 1].x + dx * t, route[i - 1].y + dy * t};
      break;
    }
    walked += len;
  }
  // (-dy, dx) is one perpendicular to the segment, and `flip` takes the opposite one. For a
  // segment pointing along +x, the normal is (0, 1) and the push is gap + h / 2, so the box's near
  // edge clears the line by `gap`.
  const double nx = flip ? dy : -dy;
  const double ny = flip ? -dx : dx;
  const double push = gap + std::abs(nx) * w / 2 + std::abs(ny) * h / 2;
  const double cx = at.x + nx * push;
  const double cy = at.y + ny * push;
  return {hundredths(cx - w / 2), hundredths(cy - h / 2), hundredths(w), hundredths(h)};
}

Box placeFree(const std::vector<Point>& points, bool fromStart, double w, double h,
              const std::vector<Box>& obstacles) {
  std::optional<Box> first;
  // This tries 36 candidates: gaps in the outer loop, then distances, then both sides. The first
  // one free of every obstacle wins. If none is free, the very first candidate (gap 4, distance
  // 18, unflipped) is used.
  for (double gap : {4.0, 28.0, 56.0}) {
    for (double distance : {18.0, 12.0, 26.0, 34.0, 48.0, 8.0}) {
      for (bool flip : {false, true}) {
        const Box box = place(points, fromStart, w, h, distance, gap, flip);
        if (!first) first = box;
        if (std::none_of(obstacles.begin(), obstacles.end(),
                         [&](const Box& o) { return overlaps(box, o); }))
          return box;
      }
    }
  }
  return *first;
}

std::vector<Box> obstacles(const Layout& layout) {
  std::vector<Box> out;
  out.reserve(layout.nodes.size() + layout.edges.size());
  // Nodes store centres, so they are turned into corner boxes.
  for (const PlacedNode& n : layout.nodes) out.push_back({n.x - n.w / 2, n.y - n.h / 2, n.w, n.h});
  // Only a cluster's top strip, `pad + titleH` high, is treated as an obstacle.
  for (const ClusterBox& c : layout.clusters) out.push_back({c.x, c.y, c.w, c.pad + c.titleH});
  for (const auto& e : layout.edges) {
    if (e && e->label)
      out.push_back({e->label->x - e->label->w / 2, e->label->y - e->label->h / 2, e->label->w,
                     e->label->h});
  }
  return out;
}

std::vector<Box> placeEndLabels(const Layout& layout, std::span<const EndLabel> labels,
                                std::vector<Box> obstacles) {
  std::vector<Box> out;
  out.reserve(labels.size());
  for (const EndLabel& label : labels) {
    const bool routed = label.edge < layout.edges.size() && layout.edges[label.edge];
    // A label whose edge is out of range or unrouted gets a box at the origin and is not added as
    // an obstacle.
    if (!routed) {
      out.push_back({0, 0, label.w, label.h});
      continue;
    }
    out.push_back(placeFree(layout.edges[label.edge]->points, label.atStart, label.w, label.h,
                            obstacles));
    obstacles.push_back(out.back());
  }
  return out;
}

void squareEnd(std::vector<Point>& points, bool atStart, const Box& end) {
  if (points.size() < 2) return;
  const Point p = atStart ? points.front() : points.back();
  const Point q = atStart ? points[1] : points[points.size() - 2];
  // The side nearest to the end point: top, bottom, left, right, the first on ties.
  const double distances[] = {std::abs(p.y - end.y), std::abs(p.y - (end.y + end.h)),
                              std::abs(p.x - end.x), std::abs(p.x - (end.x + end.w))};
  const Point normals[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  // The side is picked by the end point's distance to each side's line only. Ties go to the
  // earlier side, in the order top, bottom, left, right.
  const int side = int(std::min_element(std::begin(distances), std::end(distances)) - distances);
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double length = math::hypot(dx, dy);
  if (length == 0) return;
  const Point n = normals[side];
  // cos 15° ≈ 0.9659: anything flatter than that gets the square stub.
  if ((dx * n.x + dy * n.y) / length >= 0.9659) return;
  // The stub reaches out 30 along the normal, or half the first segment if that is shorter. For an
  // end on a top side whose route heads right, a point 30 above the end point is inserted next to
  // it.
  const double out = std::min(30.0, length / 2);
  const Point stub{hundredths(p.x + n.x * out), hundredths(p.y + n.y * out)};
  if (atStart) {
    points.insert(points.begin() + 1, stub);
  } else {
    points.insert(points.end() - 1, stub);
  }
}

void squareEnds(Layout& layout, const graph::Graph& graph, std::size_t count) {
  // Boxes are indexed by graph node. Graph nodes absent from the layout keep an empty box.
  std::vector<Box> boxes(graph.nodes.size());
  for (const PlacedNode& n : layout.nodes) {
    if (n.index < boxes.size()) boxes[n.index] = {n.x - n.w / 2, n.y - n.h / 2, n.w, n.h};
  }
  std::vector<Box> added;
  count = std::min({count, graph.edges.size(), layout.edges.size()});
  for (std::size_t k = 0; k < count; ++k) {
    auto& route = layout.edges[k];
    // Self loops are left as they are.
    if (!route || route->selfLoop) continue;
    const std::size_t before = route->points.size();
    const graph::Edge& e = graph.edges[k];
    if (e.to.kind == graph::End::Kind::node)
      squareEnd(route->points, false, boxes[static_cast<std::size_t>(e.to.index)]);
    if (e.from.kind == graph::End::Kind::node)
      squareEnd(route->points, true, boxes[static_cast<std::size_t>(e.from.index)]);
    // Only routes that gained a stub contribute their points, as zero-size boxes, to the final
    // `fit`.
    if (route->points.size() != before) {
      for (const Point& p : route->points) added.push_back({p.x, p.y, 0, 0});
    }
  }
  fit(layout, added, 0);
}

void fit(Layout& layout, std::vector<Box>& boxes, double pad) {
  // Bounds start from the origin and the current size, so `fit` never shrinks the layout.
  double minX = 0, minY = 0, maxX = layout.width, maxY = layout.height;
  for (const Box& b : boxes) {
    minX = std::min(minX, b.x - pad);
    minY = std::min(minY, b.y - pad);
    maxX = std::max(maxX, b.x + b.w + pad);
    maxY = std::max(maxY, b.y + b.h + pad);
  }
  // Any negative extent is shifted out, rounded up. A box at x = -3.2 gives a shift of 4, and all
  // nodes, clusters, routes, labels and the given boxes move right by 4.
  const double sx = minX < 0 ? std::ceil(-minX) : 0;
  const double sy = minY < 0 ? std::ceil(-minY) : 0;
  if (sx != 0 || sy != 0) {
    for (PlacedNode& n : layout.nodes) {
      n.x += sx;
      n.y += sy;
    }
    for (ClusterBox& c : layout.clusters) {
      c.x += sx;
      c.y += sy;
    }
    for (auto& e : layout.edges) {
      if (!e) continue;
      for (Point& p : e->points) p = {p.x + sx, p.y + sy};
      if (e->label) {
        e->label->x += sx;
        e->label->y += sy;
      }
    }
    for (Box& b : boxes) {
      b.x += sx;
      b.y += sy;
    }
  }
  // The new size adds the shift to the far bounds and rounds up.
  layout.width = std::ceil(maxX + sx);
  layout.height = std::ceil(maxY + sy);
}

}  // namespace pw::diagram::layout::adapter
