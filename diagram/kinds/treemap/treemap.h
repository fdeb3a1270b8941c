// Treemaps: a hierarchy of named values as nested rectangles whose areas follow the values
// (squarified), sections with a header band of name and total, leaves with name and value.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/kind.h"
#include "source/value.h"
#include "svg/style_decl.h"
#include "text/text.h"

namespace pw::diagram::treemap {

struct Node {
  int index = 0;  // order of appearance
  Label label;    // plain, entity codes decoded
  std::optional<double> value;
  double total = 0;  // the value for a leaf, the children's totals for a section
  std::optional<int> parent;
  int depth = 0;
  std::vector<int> children;
  std::vector<std::string> classes;  // none or one
  int line = 0;
  int column = 0;
};

struct Ir {
  int v = 1;
  std::string type = "treemap";
  std::optional<std::string> title;
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  std::vector<Node> nodes;
  std::vector<int> roots;
  std::map<std::string, StyleDecls, std::less<>> classDefs;
};

// `treemap`, then title, classDef, accessibility statements and nodes `"LABEL"[: VALUE][:::CLASS]`
// nested by indentation.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});
Counts size(const Ir& ir);  // nodes / 0

// ---- Layout ----

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// Cells of the given areas (which must sum to the rectangle's area) in the same order, laid in
// rows that keep the cells as square as they can.
std::vector<Rect> squarify(const std::vector<double>& areas, Rect rect);

// The number-format patterns of values: "[sign][$][0][width][,][.precision][~][type]".
std::function<std::string(double)> formatter(std::optional<std::string_view> pattern);

struct FittedText {
  Rect box;
  TextBlock block;
  double size = 12;
  std::string text;
};

struct NodeLayout {
  int index = 0;
  std::optional<int> parent;
  int depth = 0;
  bool leaf = true;
  double total = 0;
  int branch = 0;  // position of its top-level ancestor among the roots
  Rect cell;
  std::optional<Rect> box;      // the cell inset by the gap; none when too small to draw
  std::optional<Rect> content;  // a section's area below its header
  std::optional<FittedText> label;
  std::optional<FittedText> value;
};

struct Layout {
  double width = 0;
  double height = 0;
  double fontSize = 14;
  double labelSize = 14;
  double valueSize = 12;
  double headH = 0;
  double gap = 5;
  Rect root;
  std::vector<NodeLayout> nodes;  // placed nodes only, parents before their children
};

struct LayoutOptions {
  const MeasureFn& measure;
  double fontSize = 14;
  const Value& config;  // section `treemap`
};

Layout layout(const Ir& ir, const LayoutOptions& options);

// ---- SVG ----

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options);
std::string draw(const Ir& ir, const DrawOptions& options);

}  // namespace pw::diagram::treemap
