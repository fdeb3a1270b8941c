/*
 * Places mind map nodes around a central root. The root's branches are split between a right and a
 * left side by subtree size, each node is sized from its laid-out text and shape, and each depth
 * on each side gets a column as wide as its widest node. Rows then stacks subtrees vertically,
 * using Contour so neighbouring subtrees keep a gap at every depth they share. Every position is
 * then shifted so the drawing starts at a 20-unit margin, and each edge becomes a four-point
 * elbow. The code relies on every parent having a smaller index than its children, with the root
 * at index 0.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "kinds/mindmap/mindmap.h"
#include "math/portable_math.h"

namespace pw::diagram::mindmap {

namespace {

constexpr double kColumnGap = 40;
constexpr double kMargin = 20;

double round2(double v) {
  return roundHalfUp(v * 100) / 100;
}

// The vertical extent of a subtree per depth level, relative to its root's centre. Levels are
// kept deepest first, so that putting a node's own level on top is a push, and with a lazy
// shift, so that moving a subtree costs nothing: a merge then costs the shallower of the two.
struct Contour {
  struct Level {
    double top, bottom;
  };
  std::vector<Level> levels;
  double shift = 0;

  std::size_t depth() const { return levels.size(); }
  // Index 0 is the shallowest level, the subtree root's own, which is stored last. The lazy shift
  // is added on read and subtracted on push.
  double top(std::size_t i) const { return levels[levels.size() - 1 - i].top + shift; }
  double bottom(std::size_t i) const { return levels[levels.size() - 1 - i].bottom + shift; }
  void push(double top, double bottom) { levels.push_back({top - shift, bottom - shift}); }

  // `other` joins this contour, level by level.
  void merge(Contour&& other) {
    // The deeper contour survives and the shallower one is folded into it, so the work is
    // proportional to the shallower depth. Levels beyond it are left unchanged.
    if (other.depth() > depth()) std::swap(*this, other);
    for (std::size_t i = 0; i < other.depth(); ++i) {
      Level& level = levels[levels.size() - 1 - i];
      level.top = std::min(level.top, other.top(i) - shift);
      level.bottom = std::max(level.bottom, other.bottom(i) - shift);
    }
  }
};

class Rows {
 public:
  Rows(const Ir& ir, const std::vector<NodeLayout>& nodes, double gap)
      : ir_(ir), nodes_(nodes), gap_(gap), children_(ir.nodes.size()), offset_(ir.nodes.size(), 0) {
    for (const Node& n : ir.nodes)
      if (n.parent) children_[std::size_t(*n.parent)].push_back(n.index);
  }

  // Each node's y: the root at 0, every child at its offset from its parent.
  std::vector<double> place() {
    std::vector<int> right, left;
    // Each side is stacked on its own around the root, whose offset stays 0, so the two sides
    // never push each other apart.
    for (int c : children_[0]) (nodes_[std::size_t(c)].side > 0 ? right : left).push_back(c);
    stack(right);
    stack(left);
    std::vector<double> y(ir_.nodes.size(), 0);
    for (const Node& n : ir_.nodes)  // parents come before their children
      if (n.parent) y[std::size_t(n.index)] = y[std::size_t(*n.parent)] + offset_[std::size_t(n.index)];
    return y;
  }

 private:
  Contour subtree(int node) {
    const double h = nodes_[std::size_t(node)].h;
    Contour c = stack(children_[std::size_t(node)]);
    // The node's own level goes on top of its children's contour, which stack has already centred
    // on the node.
    c.push(-h / 2, h / 2);
    return c;
  }

  // The children's subtrees one below the other, centred on their parent.
  Contour stack(const std::vector<int>& children) {
    Contour all;
    if (children.empty()) return all;
    std::vector<double> at;
    at.reserve(children.size());
    for (int child : children) {
      Contour next = subtree(child);
      // The first child sits at 0. Each later child moves down just enough that, at every depth
      // both share, its top is at least the gap below everything above it. Example: leaves 20 and
      // 30 high with gap 12 put the second at 10 + 12 - (-15) = 37.
      double offset = 0;
      if (!at.empty()) {
        offset = -std::numeric_limits<double>::infinity();
        const std::size_t common = std::min(all.depth(), next.depth());
        for (std::size_t i = 0; i < common; ++i)
          offset = std::max(offset, all.bottom(i) + gap_ - next.top(i));
      }
      next.shift += offset;
      at.push_back(offset);
      all.merge(std::move(next));
    }
    // Offsets are recentred on the midpoint of the first and last child: 0 and 37 become -18.5 and
    // 18.5. The contour shifts by the same amount.
    const double mean = (at.front() + at.back()) / 2;
    for (std::size_t i = 0; i < children.size(); ++i) offset_[std::size_t(children[i])] = at[i] - mean;
    all.shift -= mean;
    return all;
  }

  const Ir& ir_;
  const std::vector<NodeLayout>& nodes_;
  double gap_;
  std::vector<std::vector<int>> children_;
  std::vector<double> offset_;
};

}  // namespace

Size sizeOf(Shape shape, double textWidth, double textHeight, bool hasIcon) {
  const double w = textWidth + (hasIcon ? 24 : 0), h = textHeight;
  switch (shape) {
    case Shape::Circle: {
      // A circle's diameter covers the text box's diagonal plus 16: text 40 wide and 30 high gives
      // 50 + 16 = 66.
      const double d = std::ceil(math::hypot(w, h) + 16);
      return {d, d};
    }
    case Shape::Bang:
    case Shape::Cloud:
      // Bang and cloud take the padded half extents, doubled and scaled by 1.6.
      return {std::ceil((w / 2 + 10) * 2 * 1.6), std::ceil((h / 2 + 8) * 2 * 1.6)};
    case Shape::Hexagon: {
      const double hh = std::ceil(h + 16);
      return {std::ceil(w + 30 + hh / 2), hh};
    }
    default:
      // Other shapes add 30 across and 16 down: text 40 by 18 gives a 70 by 34 node.
      return {std::ceil(w + 30), std::ceil(h + 16)};
  }
}

Layout layout(const Ir& ir, const LayoutOptions& options) {
  Layout out;
  const double maxWidth =
      numberSetting(options.config, "mindmap", "maxNodeWidth", 200, 40, 2000, false);
  const double padding = numberSetting(options.config, "mindmap", "padding", 10, 0, 100, false);
  const double base = options.fontSize;
  out.fontSize = base;
  if (ir.nodes.empty()) return out;

  // Sides: the root's branches go right until the right holds half of the nodes below the root.
  std::vector<int> subtree(ir.nodes.size(), 1);
  // Counting backwards adds each subtree into its parent before the parent is added into its own
  // parent.
  for (std::size_t i = ir.nodes.size(); i-- > 1;)
    subtree[std::size_t(*ir.nodes[i].parent)] += subtree[i];
  const double total = subtree[0] - 1;
  out.nodes.resize(ir.nodes.size());
  double right = 0;
  bool anyRight = false;
  for (const Node& n : ir.nodes) {
    NodeLayout& at = out.nodes[std::size_t(n.index)];
    if (!n.parent) continue;
    // Deeper nodes take their parent's side.
    if (*n.parent != 0) {
      at.side = out.nodes[std::size_t(*n.parent)].side;
    } else if (!anyRight || right < total / 2) {
      at.side = 1;
      right += subtree[std::size_t(n.index)];
      anyRight = true;
    } else {
      at.side = -1;
    }
  }

  // Texts and sizes; the widest node of each depth on each side sets its column.
  std::vector<double> columns[2];
  for (const Node& n : ir.nodes) {
    NodeLayout& at = out.nodes[std::size_t(n.index)];
    TextOptions text;
    // The root's text is bold and 15% larger, rounded half up.
    text.size = n.parent ? base : roundHalfUp(base * 1.15);
    text.bold = !n.parent;
    text.wrap = true;
    text.wrapWidth = maxWidth;
    at.size = text.size;
    at.text = layoutText(n.label, options.measure, text);
    const double lineHeight = roundHalfUp(text.size * 1.3);
    // The height used is at least one line height, so a node with an empty label still gets a
    // height.
    const Size size = sizeOf(n.shape, at.text.width, std::max(at.text.height, lineHeight),
                             n.icon.has_value());
    at.w = size.w;
    at.h = size.h;
    if (!n.parent) continue;
    std::vector<double>& column = columns[at.side > 0 ? 0 : 1];
    // Columns are indexed by depth - 1 and grown on demand, with one list per side.
    if (column.size() < std::size_t(n.depth)) column.resize(std::size_t(n.depth), 0);
    column[std::size_t(n.depth - 1)] = std::max(column[std::size_t(n.depth - 1)], at.w);
  }
  // Centre and outer edge of each depth's column, as distances from the root's centre.
  std::vector<double> centres[2], outer[2];
  // Distances start at the root's half width. Each column adds the 40 gap plus its half width to
  // reach its centre, then another half width to reach its outer edge. A 70-wide root and a
  // 100-wide column give a centre at 125 and an outer edge at 175.
  for (int s = 0; s < 2; ++s) {
    double distance = out.nodes[0].w / 2;
    for (double width : columns[s]) {
      distance += kColumnGap + width / 2;
      centres[s].push_back(distance);
      distance += width / 2;
      outer[s].push_back(distance);
    }
  }

  // The vertical gap between subtrees is 12 plus half the padding, 17 by default.
  const std::vector<double> ys = Rows(ir, out.nodes, 12 + padding / 2).place();
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Node& n : ir.nodes) {
    NodeLayout& at = out.nodes[std::size_t(n.index)];
    const int s = at.side > 0 ? 0 : 1;
    at.x = n.parent ? at.side * centres[s][std::size_t(n.depth - 1)] : 0;
    at.y = ys[std::size_t(n.index)];
    x0 = std::min(x0, at.x - at.w / 2);
    x1 = std::max(x1, at.x + at.w / 2);
    y0 = std::min(y0, at.y - at.h / 2);
    y1 = std::max(y1, at.y + at.h / 2);
  }
  // Moves the bounding box so its top-left corner lands at the margin, rounding to hundredths.
  for (NodeLayout& at : out.nodes) {
    at.x = round2(at.x - x0 + kMargin);
    at.y = round2(at.y - y0 + kMargin);
  }
  for (const Node& n : ir.nodes) {
    if (!n.parent) continue;
    const NodeLayout& parent = out.nodes[std::size_t(*n.parent)];
    const NodeLayout& child = out.nodes[std::size_t(n.index)];
    const int side = child.side;
    const double sideEdge = parent.x + side * parent.w / 2;
    // The elbow's second point is the outer edge of the parent's depth column on that side, or the
    // parent's own edge when the parent is the root. The third point is the inner edge of the
    // child's column, at the child's height.
    const double columnEdge =
        *n.parent == 0 ? sideEdge
                       : round2(side * outer[side > 0 ? 0 : 1][std::size_t(n.depth - 2)] - x0 + kMargin);
    const double innerEdge =
        side * (centres[side > 0 ? 0 : 1][std::size_t(n.depth - 1)] -
                columns[side > 0 ? 0 : 1][std::size_t(n.depth - 1)] / 2) - x0 + kMargin;
    out.edges.push_back({*n.parent, n.index, n.depth, side,
                         {Point{round2(sideEdge), parent.y}, Point{columnEdge, parent.y},
                          Point{round2(innerEdge), child.y},
                          Point{round2(child.x - side * child.w / 2), child.y}}});
  }
  // The drawing's size is the extent plus a margin on both sides, rounded up.
  out.width = std::ceil(x1 - x0 + 2 * kMargin);
  out.height = std::ceil(y1 - y0 + 2 * kMargin);
  return out;
}

}  // namespace pw::diagram::mindmap
