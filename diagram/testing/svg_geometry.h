// Test support: the geometry of a drawing read back from its SVG — translations, path data as
// polylines, the extent of shape elements — and the box tests the readability checks use.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "svg/svg.h"
#include "testing/xml_check.h"

namespace pw::diagram::test_support {

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  Box grown(double d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
  // Interiors meet (touching sides do not count).
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool contains(const Box& o) const { return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1; }
  bool contains(Point p) const { return p.x >= x0 && p.y >= y0 && p.x <= x1 && p.y <= y1; }
  std::string text() const {
    return "[" + num(x0) + "," + num(y0) + " " + num(x1) + "," + num(y1) + "]";
  }
};

// The union of a list of boxes, built up point by point.
struct Extent {
  std::optional<Box> box;
  void add(Point p) {
    if (!box) {
      box = Box{p.x, p.y, p.x, p.y};
      return;
    }
    box->x0 = std::min(box->x0, p.x);
    box->y0 = std::min(box->y0, p.y);
    box->x1 = std::max(box->x1, p.x);
    box->y1 = std::max(box->y1, p.y);
  }
};

namespace geometry_detail {

inline bool isSep(char c) {
  return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r';
}

// The next number of `s` from `i` (separators skipped); none when a command letter or the end
// comes first.
inline std::optional<double> nextNumber(std::string_view s, std::size_t& i) {
  while (i < s.size() && isSep(s[i])) ++i;
  if (i >= s.size()) return std::nullopt;
  const char c = s[i];
  if (!(c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) return std::nullopt;
  const std::string rest(s.substr(i, std::min<std::size_t>(s.size() - i, 40)));
  char* end = nullptr;
  const double v = std::strtod(rest.c_str(), &end);
  if (end == rest.c_str()) return std::nullopt;
  i += static_cast<std::size_t>(end - rest.c_str());
  return v;
}

inline double attrNumber(const XmlElement& e, std::string_view key, double otherwise = 0) {
  const std::string* v = e.attr(key);
  if (!v) return otherwise;
  std::size_t i = 0;
  return nextNumber(*v, i).value_or(otherwise);
}

}  // namespace geometry_detail

// The offset of a `transform="translate(x y)"` (or `x,y`); (0, 0) without one.
inline Point translation(const XmlElement& e) {
  const std::string* t = e.attr("transform");
  if (!t) return {};
  const std::size_t open = t->find("translate(");
  if (open == std::string::npos) return {};
  std::size_t i = open + 10;
  Point p;
  p.x = geometry_detail::nextNumber(*t, i).value_or(0);
  p.y = geometry_detail::nextNumber(*t, i).value_or(0);
  return p;
}

// Path data with absolute M, L, H, V, C, Q and Z, as one polyline per subpath; curves become
// `steps` chords. `error` says what could not be read.
struct PathReading {
  std::vector<std::vector<Point>> lines;
  std::string error;
};

inline PathReading readPath(std::string_view d, int steps = 16) {
  using geometry_detail::nextNumber;
  PathReading out;
  Point at, start;
  std::size_t i = 0;
  char command = 0;
  auto need = [&](int count, double* v) {
    for (int k = 0; k < count; ++k) {
      const auto n = nextNumber(d, i);
      if (!n) return false;
      v[k] = *n;
    }
    return true;
  };
  auto lineTo = [&](Point p) {
    if (out.lines.empty()) out.lines.push_back({at});
    out.lines.back().push_back(p);
    at = p;
  };
  while (true) {
    while (i < d.size() && geometry_detail::isSep(d[i])) ++i;
    if (i >= d.size()) break;
    const char c = d[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      command = c;
      ++i;
      if (command == 'Z') {
        lineTo(start);
        continue;
      }
    } else if (command == 'M') {
      command = 'L';  // further pairs after a move are lines
    } else if (command == 0 || command == 'Z') {
      out.error = "number without a command at " + std::to_string(i);
      return out;
    }
    double v[6];
    switch (command) {
      case 'M':
        if (!need(2, v)) break;
        at = start = {v[0], v[1]};
        out.lines.push_back({at});
        continue;
      case 'L':
        if (!need(2, v)) break;
        lineTo({v[0], v[1]});
        continue;
      case 'H':
        if (!need(1, v)) break;
        lineTo({v[0], at.y});
        continue;
      case 'V':
        if (!need(1, v)) break;
        lineTo({at.x, v[0]});
        continue;
      case 'C': {
        if (!need(6, v)) break;
        const Point p0 = at;
        for (int k = 1; k <= steps; ++k) {
          const double t = double(k) / steps, u = 1 - t;
          lineTo(
              {u * u * u * p0.x + 3 * u * u * t * v[0] + 3 * u * t * t * v[2] + t * t * t * v[4],
               u * u * u * p0.y + 3 * u * u * t * v[1] + 3 * u * t * t * v[3] + t * t * t * v[5]});
        }
        continue;
      }
      case 'Q': {
        if (!need(4, v)) break;
        const Point p0 = at;
        for (int k = 1; k <= steps; ++k) {
          const double t = double(k) / steps, u = 1 - t;
          lineTo({u * u * p0.x + 2 * u * t * v[0] + t * t * v[2],
                  u * u * p0.y + 2 * u * t * v[1] + t * t * v[3]});
        }
        continue;
      }
      default:
        out.error = std::string("unsupported path command ") + command;
        return out;
    }
    out.error = std::string("missing numbers after ") + command + " at " + std::to_string(i);
    return out;
  }
  return out;
}

// The extent of the drawing elements inside `e` (text left out), moved by `offset` and by the
// translations on the way down; none when there are none.
inline std::optional<Box> shapeExtent(const XmlElement& e, Point offset, std::string* error) {
  using geometry_detail::attrNumber;
  Extent extent;
  auto walk = [&](auto& self, const XmlElement& el, Point at) -> void {
    if (el.name == "text") return;
    const Point t = translation(el);
    at = {at.x + t.x, at.y + t.y};
    if (el.name == "rect") {
      const double x = attrNumber(el, "x"), y = attrNumber(el, "y");
      extent.add({at.x + x, at.y + y});
      extent.add({at.x + x + attrNumber(el, "width"), at.y + y + attrNumber(el, "height")});
    } else if (el.name == "circle" || el.name == "ellipse") {
      const double cx = attrNumber(el, "cx"), cy = attrNumber(el, "cy");
      const double rx = el.name == "circle" ? attrNumber(el, "r") : attrNumber(el, "rx");
      const double ry = el.name == "circle" ? rx : attrNumber(el, "ry");
      extent.add({at.x + cx - rx, at.y + cy - ry});
      extent.add({at.x + cx + rx, at.y + cy + ry});
    } else if (el.name == "path") {
      const std::string* d = el.attr("d");
      const PathReading path = readPath(d ? *d : "");
      if (!path.error.empty() && error) *error = path.error;
      for (const auto& line : path.lines) {
        for (Point p : line) extent.add({at.x + p.x, at.y + p.y});
      }
    }
    for (const auto& c : el.children) self(self, *c, at);
  };
  walk(walk, e, offset);
  return extent.box;
}

// Whether the segment p–q runs through the inside of `b` (clipped parametrically; a segment
// that only touches a side does not).
inline bool segmentEnters(Point p, Point q, const Box& b) {
  double t0 = 0, t1 = 1;
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double ps[4] = {-dx, dx, -dy, dy};
  const double qs[4] = {p.x - b.x0, b.x1 - p.x, p.y - b.y0, b.y1 - p.y};
  for (int k = 0; k < 4; ++k) {
    if (ps[k] == 0) {
      if (qs[k] <= 0) return false;
      continue;
    }
    const double r = qs[k] / ps[k];
    if (ps[k] < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
    if (t0 >= t1) return false;
  }
  return t1 - t0 > 1e-9;
}

// Distance from a point to a box (0 inside it).
inline double distance(Point p, const Box& b) {
  const double dx = std::max({b.x0 - p.x, 0.0, p.x - b.x1});
  const double dy = std::max({b.y0 - p.y, 0.0, p.y - b.y1});
  return std::hypot(dx, dy);
}

// Distance from the segment p–q to a box (0 when they meet).
inline double distance(Point p, Point q, const Box& b) {
  if (b.contains(p) || b.contains(q) || segmentEnters(p, q, b)) return 0;
  auto toSegment = [&](Point c) {
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double len = dx * dx + dy * dy;
    const double t =
        len == 0 ? 0 : std::clamp(((c.x - p.x) * dx + (c.y - p.y) * dy) / len, 0.0, 1.0);
    return std::hypot(p.x + t * dx - c.x, p.y + t * dy - c.y);
  };
  return std::min({distance(p, b), distance(q, b), toSegment({b.x0, b.y0}), toSegment({b.x1, b.y0}),
                   toSegment({b.x0, b.y1}), toSegment({b.x1, b.y1})});
}

}  // namespace pw::diagram::test_support
