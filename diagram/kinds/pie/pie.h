// Pie charts: labelled values as sectors of a circle of radius 140, largest first, clockwise
// from twelve o'clock, with a legend on the right.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/kind.h"
#include "source/value.h"
#include "text/text.h"

namespace pw::diagram::pie {

struct Slice {
  int index = 0;  // order of appearance
  Label label;    // plain, entity codes decoded
  double value = 0;
  int line = 0;
  int column = 0;
};

struct Ir {
  int v = 1;
  std::string type = "pie";
  std::optional<std::string> title;
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  bool showData = false;  // values in the legend
  std::vector<Slice> slices;
};

// `pie [showData]`, then `title …`, `showData`, accessibility statements and `"LABEL" : VALUE`.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});
Counts size(const Ir& ir);  // slices / 0

// ---- Layout ----

struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct TextBox {
  Box box;
  TextBlock block;
  std::string text;
};

struct SliceLayout {
  int index = 0;
  int rank = 0;  // position in the drawing order
  double value = 0;
  double start = 0;  // radians, clockwise from twelve o'clock
  double end = 0;
  double cx = 0;  // the slice's own centre: moved out when highlighted
  double cy = 0;
  double offset = 0;
  std::optional<TextBox> label;  // the percentage, when it fits inside the sector
};

struct LegendRow {
  int index = 0;
  int rank = 0;
  Box row;
  Box swatch;
  TextBox text;
};

struct Layout {
  double width = 0;
  double height = 0;
  double fontSize = 14;
  double total = 0;
  double r = 140;
  double inner = 0;
  double cx = 0;  // the pie's centre
  double cy = 0;
  std::optional<TextBox> title;
  std::vector<SliceLayout> slices;  // in drawing order
  std::vector<LegendRow> legend;    // in drawing order
};

struct LayoutOptions {
  const MeasureFn& measure;
  double fontSize = 14;
  const Value& config;  // section `pie`: textPosition, donutHole, highlightSlice
};

Layout layout(const Ir& ir, const LayoutOptions& options);

// Whether (x, y) lies in the ring sector, with a little tolerance on every side.
bool inSector(double x, double y, double cx, double cy, double rInner, double rOuter, double a0,
              double a1);

// ---- SVG ----

// Path data of a sector (a ring sector with rInner > 0), angles clockwise from twelve o'clock.
std::string sector(double cx, double cy, double rInner, double rOuter, double a0, double a1);

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options);
// layout + render.
std::string draw(const Ir& ir, const DrawOptions& options);

// The 12 slice colours of a theme class name (`default` for any other name).
const std::array<std::string_view, 12>& sliceColours(std::string_view theme);

}  // namespace pw::diagram::pie
