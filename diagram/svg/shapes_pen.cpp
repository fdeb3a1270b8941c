/*
 * Point-list helpers build the polygons the shape outlines are made of, and Pen appends SVG
 * elements to a caller's string. Each element ends with one of the node's StyleSets. Pen keeps
 * references to the output string and the style sets, so both must outlive it. Several Pen methods
 * route through one another: line through polyline, and filledRect through rect.
 */
#include "svg/shapes_pen.h"

#include <cmath>
#include <numbers>

#include "math/portable_math.h"

namespace pw::diagram::shapes::detail {

// Both ends are included because i runs from 0 to 12 inclusive. Angles are in radians, and y grows
// with sin(t).
Points arc(double cx, double cy, double rx, double ry, double t0, double t1) {
  Points out;
  out.reserve(13);
  for (int i = 0; i <= 12; ++i) {
    const double t = t0 + (t1 - t0) * i / 12;
    out.push_back({cx + rx * math::cos(t), cy + ry * math::sin(t)});
  }
  return out;
}

// Since i/16 spans one whole period, the first and last points sit on y itself.
Points wave(double x0, double x1, double y, double amp) {
  Points out;
  out.reserve(17);
  for (int i = 0; i <= 16; ++i) {
    out.push_back({x0 + (x1 - x0) * i / 16, y + amp * math::sin(2 * std::numbers::pi * i / 16)});
  }
  return out;
}

// The top edge runs left to right and the wave runs right to left, so the points go round the
// outline in order. The wave is centred at b - wv, so its crests just reach b.
Points docOutline(double a, double b, double wv) {
  Points out = {{-a, -b}, {a, -b}};
  return append(out, wave(a, -a, b - wv, wv));
}

// The top arc from pi to 2pi passes through (0, -b), and the bottom arc from 0 to pi passes
// through (0, b). The straight sides are the implicit closing joins between the two arcs.
Points cylOutline(double a, double b, double r) {
  constexpr double pi = std::numbers::pi;
  Points out = arc(0, -b + r, a, r, pi, 2 * pi);
  return append(out, arc(0, b - r, a, r, 0, pi));
}

// The cap grows more slowly than the width. For example, w = 100 gives 50 / (2.5 + 2) ≈ 11.11.
double cap(double w) {
  return w / 2 / (2.5 + w / 50);
}

Points& append(Points& to, const Points& more) {
  to.insert(to.end(), more.begin(), more.end());
  return to;
}

Points moved(Points points, double dx, double dy) {
  for (Point& p : points) {
    p.x += dx;
    p.y += dy;
  }
  return points;
}

// The style sets carry no leading space, so one is written here before the set.
void Pen::end(Style style) {
  out_ += ' ';
  switch (style) {
    case Style::main:
      out_ += styles_.main;
      break;
    case Style::line:
      out_ += styles_.line;
      break;
    case Style::solid:
      out_ += styles_.solid;
      break;
    case Style::fill:
      out_ += styles_.fill.empty() ? styles_.main : styles_.fill;
      break;
  }
  out_ += "/>";
}

// The first point is a moveto and every later point is a lineto. An empty span writes nothing.
void Pen::points(std::span<const Point> points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    out_ += i == 0 ? 'M' : 'L';
    appendNum(out_, points[i].x);
    out_ += ',';
    appendNum(out_, points[i].y);
  }
}

void Pen::rect(double w, double h, double r, Style style) {
  appendRectOpen(out_, -w / 2, -h / 2, w, h);
  // For a zero radius, rx and ry are left out and the corners stay square.
  if (r != 0) {
    out_ += R"( rx=")";
    appendNum(out_, r);
    out_ += R"(" ry=")";
    appendNum(out_, r);
    out_ += '"';
  }
  end(style);
}

void Pen::filledRect(double w, double h) {
  rect(w, h, 0, Style::fill);
}

void Pen::circle(double r, Style style) {
  out_ += R"(<circle cx="0" cy="0" r=")";
  appendNum(out_, r);
  out_ += '"';
  end(style);
}

void Pen::ellipse(double rx, double ry) {
  out_ += R"(<ellipse cx="0" cy="0" rx=")";
  appendNum(out_, rx);
  out_ += R"(" ry=")";
  appendNum(out_, ry);
  out_ += '"';
  end(Style::main);
}

void Pen::line(double x1, double y1, double x2, double y2) {
  const Point ends[] = {{x1, y1}, {x2, y2}};
  polyline(ends);
}

void Pen::poly(std::span<const Point> pts, Style style) {
  out_ += R"(<path d=")";
  points(pts);
  out_ += R"(Z")";
  end(style);
}

void Pen::polyline(std::span<const Point> pts) {
  out_ += R"(<path d=")";
  points(pts);
  out_ += '"';
  end(Style::line);
}

void Pen::path(std::string_view d, Style style) {
  out_ += R"(<path d=")";
  out_ += d;
  out_ += '"';
  end(style);
}

}  // namespace pw::diagram::shapes::detail
