// Geometry of the node shapes: how big a node must be for its label, the outline edges end on,
// and the SVG drawing. Everything is in the node's own frame: centre (0, 0), box w × h.
// Names and aliases: shape_names.h. A name that is neither a canonical name nor an alias is
// sized, outlined and drawn as `rect`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "svg/shape_names.h"
#include "svg/svg.h"

namespace pw::diagram::shapes {

struct SizeOptions {
  double px = 15;               // horizontal label padding (the `padding` setting)
  double py = 8;                // vertical label padding
  std::string_view dir = "TB";  // flow direction; `fork` lies across it
};

struct Size {
  double w = 0;  // whole units, rounded up
  double h = 0;
  double dx = 0;  // label centre relative to the node centre
  double dy = 0;
  bool label = true;  // false: the shape never shows its label
};

// The box a label of textWidth × textHeight needs in `shape`.
Size size(std::string_view shape, double textWidth, double textHeight,
          const SizeOptions& options = {});

struct Outline {
  enum class Kind { poly, rrect, ellipse };
  Kind kind = Kind::poly;
  std::vector<Point> points;  // poly, closed implicitly
  double a = 0;               // rrect: half width and height; ellipse: radii
  double b = 0;
  double r = 0;  // rrect corner radius (0 for the plain rectangles)
};

Outline outline(std::string_view shape, double w, double h);

// Attribute texts (`fill="…" stroke="…"`, no leading space) the drawing puts on its elements:
// `main` the outline, `line` inner lines (fill none), `solid` filled details (fill = stroke),
// `fill` the fill alone (stroke none; `datastore` falls back to `main` when it is empty).
struct StyleSets {
  std::string main, line, solid, fill;
};

// The sets for a node whose paint sets `shapeStyle` (fill, stroke, stroke-width, …), with
// `fill` and `stroke` as the defaults and a stroke-width of 1 unless the paint says otherwise.
StyleSets styleSets(const StyleMap& shapeStyle, std::string_view fill, std::string_view stroke);

// SVG elements centred on (0, 0); empty for `text`.
std::string draw(std::string_view shape, double w, double h, const StyleSets& styles);

// A placed node: centre (x, y). The shape `__box` is a plain rectangle.
struct Placed {
  std::string_view shape;
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

// Where the ray from the node centre towards `toward` leaves the outline; the centre when
// `toward` is the centre.
Point clip(const Placed& node, Point toward);

// The same in the node's frame: where the ray from (0, 0) along `direction` leaves `outline`
// ((0, 0) for a zero direction or a polygon the ray never leaves).
Point clip(const Outline& outline, Point direction);

}  // namespace pw::diagram::shapes
