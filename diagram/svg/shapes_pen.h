// Internal to the shape catalogue: the building blocks its size rules, outlines and drawings are
// written in.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "svg/shapes.h"

namespace pw::diagram::shapes::detail {

// A node box and its half sizes.
struct Frame {
  double w, h, a, b;
};

using Points = std::vector<Point>;

// 13 points of the ellipse arc from t0 to t1 in 12 equal steps.
Points arc(double cx, double cy, double rx, double ry, double t0, double t1);
// 17 points of one sine period from x0 to x1 around y.
Points wave(double x0, double x1, double y, double amp);
// A document: flat top, wavy bottom of amplitude wv.
Points docOutline(double a, double b, double wv);
// A vertical cylinder with end caps of radius r.
Points cylOutline(double a, double b, double r);
// The cylinder cap radius for a cylinder `w` across.
double cap(double w);

Points& append(Points& to, const Points& more);
Points moved(Points points, double dx, double dy);

// Writes SVG elements, each ending in one of the node's style sets.
class Pen {
 public:
  enum class Style { main, line, solid, fill };

  Pen(std::string& out, const StyleSets& styles) : out_(out), styles_(styles) {}

  void rect(double w, double h, double r = 0, Style style = Style::main);
  // A rect in the `fill` set, or `main` when that is empty.
  void filledRect(double w, double h);
  void circle(double r, Style style = Style::main);
  void ellipse(double rx, double ry);
  void line(double x1, double y1, double x2, double y2);
  void poly(std::span<const Point> points, Style style = Style::main);
  // An open path through the points, in the line style.
  void polyline(std::span<const Point> points);
  // A path with data written as given.
  void path(std::string_view d, Style style);

 private:
  void end(Style style);
  void points(std::span<const Point> points);

  std::string& out_;
  const StyleSets& styles_;
};

}  // namespace pw::diagram::shapes::detail
