// Mindmaps: a tree given by indentation, the root in the middle, its branches dealt to the
// right and the left, each depth one column further out, links curving out to the children.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/kind.h"
#include "source/value.h"
#include "svg/svg.h"
#include "text/text.h"

namespace pw::diagram::mindmap {

inline constexpr int kMaxDepth = 64;

enum class Shape { Default, Circle, Bang, Hexagon, Rect, Rounded, Cloud };
std::string_view shapeName(Shape shape);

struct Node {
  int index = 0;
  std::string id;  // as written, or node-<index>
  Label label;
  Shape shape = Shape::Default;
  std::optional<int> parent;  // none for the root
  int depth = 0;
  std::optional<std::string> icon;
  std::vector<std::string> classes;  // no duplicates, in order of first appearance
  int line = 0;
  int column = 0;
};

struct Ir {
  std::optional<std::string> title;  // the front matter's
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  std::vector<Node> nodes;  // node 0 is the root
};

// `mindmap`, then node lines (`id` and a shape round the label, or a bare label) whose indent
// makes the tree, `::icon(…)`, `:::classes` and accessibility statements.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});
Counts size(const Ir& ir);  // nodes / nodes − 1

struct NodeText {
  std::string id;    // empty when none was written
  std::string text;  // the label text as written
  Shape shape = Shape::Default;
};
NodeText nodeOf(std::string_view text);

// ---- Layout ----

struct NodeLayout {
  int side = 0;  // 0 for the root, 1 right, −1 left
  double x = 0;  // centre
  double y = 0;
  double w = 0;
  double h = 0;
  TextBlock text;
  double size = 14;  // font size
};

struct EdgeLayout {
  int from = 0;
  int to = 0;
  int depth = 0;  // the child's
  int side = 0;
  // The parent's side edge, its column's outer edge, the child's column's inner edge, the
  // child's near edge: the curve runs between the columns only, never past a wider sibling.
  std::array<Point, 4> points;
};

struct Layout {
  double width = 0;
  double height = 0;
  double fontSize = 14;
  std::vector<NodeLayout> nodes;
  std::vector<EdgeLayout> edges;
};

struct LayoutOptions {
  const MeasureFn& measure;
  double fontSize = 14;
  const Value& config;  // section `mindmap`: maxNodeWidth, padding
};

Layout layout(const Ir& ir, const LayoutOptions& options);

struct Size {
  double w = 0;
  double h = 0;
};
Size sizeOf(Shape shape, double textWidth, double textHeight, bool hasIcon);

// ---- SVG ----

// Outline path of a bang (a 32-point star) or a cloud (12 lobes) of radii rx, ry.
std::string roundPath(Shape shape, double rx, double ry);

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options);
std::string draw(const Ir& ir, const DrawOptions& options);  // layout + render

}  // namespace pw::diagram::mindmap
