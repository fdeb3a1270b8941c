// Quadrant charts: a square plot in four labelled quadrants, axis ends on both axes and named
// points at coordinates between 0 and 1, their labels placed where they cover nothing else.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/kind.h"
#include "source/value.h"
#include "text/text.h"

namespace pw::diagram::quadrant {

// A point's own style, or a class's; each property unset when not given.
struct PointStyle {
  std::optional<std::string> color;
  std::optional<double> radius;  // 0–100
  std::optional<std::string> strokeColor;
  std::optional<double> strokeWidth;  // 0–50
};

struct Point {
  int index = 0;
  Label label;
  double x = 0;  // 0–1, left to right
  double y = 0;  // 0–1, bottom to top
  std::optional<std::string> className;
  PointStyle style;  // own values, else the class's
  int line = 0;
  int column = 0;
};

struct Ir {
  int v = 1;
  std::string type = "quadrant";
  std::optional<std::string> title;
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  std::optional<Label> xLeft, xRight, yBottom, yTop;
  std::array<std::optional<Label>, 4> quadrants;  // quadrant 1 (top right) first
  std::vector<Point> points;
};

// `quadrantChart`, then title, x-axis, y-axis, quadrant-N, classDef, accessibility statements
// and points `LABEL[:::CLASS]: [X, Y] [styles]`.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});
Counts size(const Ir& ir);  // points / 0

// Label text: trimmed, quotes (and backticks inside them, for Markdown) removed, entity codes
// decoded; none when empty.
std::optional<Label> label(std::string_view text);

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
};

struct QuadrantLayout {
  int n = 1;  // 1 top right, 2 top left, 3 bottom left, 4 bottom right
  Box box;
  std::optional<TextBox> label;
};

struct AxisLayout {
  std::string_view key;  // x-left, x-right, y-bottom, y-top
  TextBox text;          // for y labels, the box as drawn (turned a quarter)
  bool rotate = false;
  double size = 16;
};

struct PointLayout {
  int index = 0;
  double cx = 0;
  double cy = 0;
  double r = 5;
  std::optional<TextBox> label;
};

struct Layout {
  double width = 0;
  double height = 0;
  double fontSize = 14;
  bool hasPoints = false;
  double titleSize = 20, quadrantSize = 16, pointSize = 12;
  Box plot;
  std::optional<TextBox> title;
  std::array<QuadrantLayout, 4> quadrants;
  std::vector<AxisLayout> axes;
  std::vector<PointLayout> points;
};

struct LayoutOptions {
  const MeasureFn& measure;
  double fontSize = 14;
  const Value& config;  // section `quadrantChart`
};

Layout layout(const Ir& ir, const LayoutOptions& options);

// ---- SVG ----

// `#RRGGBB` colours mixed channel by channel (upper case); `a` itself for any other form.
std::string mix(std::string_view a, std::string_view b, double t);

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options);
std::string draw(const Ir& ir, const DrawOptions& options);

}  // namespace pw::diagram::quadrant
