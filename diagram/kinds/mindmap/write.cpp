/*
 * Turns an Ir and its Layout into SVG. Inside the frame and heading band it writes one links
 * group, with one path per edge, and then one nodes group. Each node gets its own group,
 * translated to the node's centre, holding the outline, an optional icon placeholder and the text.
 * A node's section class and fill come from its branch: which child of the root it descends from.
 * draw lays the Ir out with its own config and then renders it.
 */
#include <algorithm>
#include <numbers>

#include "kinds/mindmap/mindmap.h"
#include "math/portable_math.h"
#include "svg/heading.h"
#include "text/codepoints.h"

namespace pw::diagram::mindmap {

namespace {

constexpr double kPi = std::numbers::pi;
// Handed to classList as the reserved names, next to the node's own classes; in the tests a user
// class "node" is not repeated.
constexpr std::string_view kReserved[] = {"zel-diagram", "node", "mindmap-node", "mindmap-link",
                                          "icon-placeholder"};

void appendPoint(std::string& out, Point p) {
  appendNum(out, p.x);
  out += ',';
  appendNum(out, p.y);
}

// Branch of each node: its root child's position among the root's children; −1 for the root.
std::vector<int> branches(const Ir& ir) {
  std::vector<int> out(ir.nodes.size(), -1);
  int next = 0;
  for (const Node& n : ir.nodes) {
    if (!n.parent) continue;
    out[std::size_t(n.index)] = *n.parent == 0 ? next++ : out[std::size_t(*n.parent)];
  }
  return out;
}

// Draws around the origin, since the enclosing group is translated to the node's centre. Default
// writes no element here, because render draws that shape itself.
void appendShape(std::string& out, Shape shape, double w, double h, const std::string& paint) {
  switch (shape) {
    case Shape::Rect:
      appendRectOpen(out, -w / 2, -h / 2, w, h);
      break;
    case Shape::Rounded: {
      appendRectOpen(out, -w / 2, -h / 2, w, h);
      const std::string r = num(std::min(10.0, h / 2));
      out += R"( rx=")" + r + R"(" ry=")" + r + '"';
      break;
    }
    case Shape::Circle:
      out += R"(<circle cx="0" cy="0" r=")";
      appendNum(out, w / 2);
      out += '"';
      break;
    case Shape::Hexagon: {
      // The left and right points are inset by h/4, which gives the slanted ends.
      const double a = h / 4;
      const Point points[] = {{-w / 2 + a, -h / 2}, {w / 2 - a, -h / 2}, {w / 2, 0},
                              {w / 2 - a, h / 2},   {-w / 2 + a, h / 2}, {-w / 2, 0}};
      out += R"(<path d=")";
      for (std::size_t i = 0; i < 6; ++i) {
        out += i == 0 ? "M" : " L";
        appendPoint(out, points[i]);
      }
      out += R"( Z")";
      break;
    }
    case Shape::Bang:
    case Shape::Cloud:
      out += R"(<path d=")" + roundPath(shape, w / 2, h / 2) + '"';
      break;
    case Shape::Default:
      break;
  }
  out += paint;
  out += "/>";
}

}  // namespace

// Coordinates are rounded half up to hundredths. A bang alternates 16 points at full radius with
// 16 at 0.85, each turned half a step, 32 points in all. A cloud runs through 12 points at radius
// 0.9, each π/12 either side of its lobe's angle t. The control point sits at 2 − 0.9·cos(π/12),
// so each quadratic's midpoint (¼·start + ½·control + ¼·end) lands exactly on full radius at t.
std::string roundPath(Shape shape, double rx, double ry) {
  auto at = [&](double f, double t) {
    return Point{roundHalfUp(math::cos(t) * rx * f * 100) / 100,
                 roundHalfUp(math::sin(t) * ry * f * 100) / 100};
  };
  std::string d;
  if (shape == Shape::Bang) {
    for (int j = 0; j < 16; ++j) {
      const double t = 2 * kPi * j / 16;
      d += j == 0 ? "M" : "L";
      appendPoint(d, at(1, t));
      d += 'L';
      appendPoint(d, at(0.85, t + kPi / 16));
    }
  } else {
    const double u = kPi / 12;
    d += 'M';
    appendPoint(d, at(0.9, -u));
    for (int g = 0; g < 12; ++g) {
      const double t = 2 * kPi * g / 12;
      d += 'Q';
      appendPoint(d, at(2 - 0.9 * math::cos(u), t));
      d += ' ';
      appendPoint(d, at(0.9, t + u));
    }
  }
  d += 'Z';
  return d;
}

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options) {
  const Palette& palette = options.palette;
  const HeadingBand band = headingBand(options.heading);
  // The width may grow to fit the heading, and the band's height is added to the frame.
  const double width = widthWithHeading(band, layout.width);
  std::string out = open(SvgFrame{width, layout.height + band.height,
                                  options.roleDescription, "mindmap", options.theme,
                                  options.fontSize, options.title.value_or(""),
                                  options.desc.value_or("")});
  appendHeadingOpen(out, band, width, palette.title);
  // Both vectors are walked only up to the shorter length.
  const std::size_t count = std::min(ir.nodes.size(), layout.nodes.size());
  const std::vector<int> branch = branches(ir);

  out += R"(<g class="links">)";
  const std::string edge = esc(palette.edge);
  for (const EdgeLayout& e : layout.edges) {
    // A straight piece runs to the column edge, then a cubic with both control points at the
    // midway x p, then a straight piece to the child's near side.
    const auto& [s, m, end, near] = e.points;
    const double p = (m.x + end.x) / 2;
    out += R"(<path class="mindmap-link" data-id=")" + std::to_string(e.to) + R"(" d="M)";
    appendPoint(out, s);
    out += " L";
    appendPoint(out, m);
    out += " C";
    appendPoint(out, {p, m.y});
    out += ' ';
    appendPoint(out, {p, end.y});
    out += ' ';
    appendPoint(out, end);
    out += " L";
    appendPoint(out, near);
    out += R"(" fill="none" stroke=")" + edge + R"(" stroke-width=")" +
           std::to_string(std::max(1, 4 - e.depth)) + R"("/>)";
  }
  out += R"(</g><g class="nodes">)";
  const std::string stroke = esc(palette.nodeStroke);
  const std::string textColour = esc(palette.nodeText);
  for (std::size_t i = 0; i < count; ++i) {
    const Node& n = ir.nodes[i];
    const NodeLayout& at = layout.nodes[i];
    const bool root = !n.parent;
    const std::string section =
        root ? "section-root" : "section-" + std::to_string(branch[i]);
    const std::string shape = "mindmap-" + std::string(shapeName(n.shape));
    const std::string_view own[] = {"node", "mindmap-node", shape, section};
    out += R"(<g class=")" + esc(classList(own, n.classes, kReserved)) + R"(" data-id=")";
    // An id that is not plain is replaced by node-<index>, the same form parse gives unnamed
    // nodes.
    appendEsc(out, isPlainId(n.id) ? n.id : "node-" + std::to_string(n.index));
    out += R"(" transform="translate()";
    appendPoint(out, {at.x, at.y});
    out += ")\">";
    const std::string fill =
        esc(root ? palette.nodeFill : palette.scale[std::size_t(branch[i] + 1) % palette.scale.size()]);
    // A default node is a filled rounded rectangle with no stroke, plus a 2-wide line along its
    // bottom edge.
    if (n.shape == Shape::Default) {
      appendRectOpen(out, -at.w / 2, -at.h / 2, at.w, at.h);
      out += R"( rx="5" ry="5" fill=")" + fill + R"(" stroke="none"/><line x1=")";
      appendNum(out, -at.w / 2);
      out += R"(" y1=")";
      appendNum(out, at.h / 2);
      out += R"(" x2=")";
      appendNum(out, at.w / 2);
      out += R"(" y2=")";
      appendNum(out, at.h / 2);
      out += R"(" stroke=")" + stroke + R"(" stroke-width="2"/>)";
    } else {
      appendShape(out, n.shape, at.w, at.h,
                  R"( fill=")" + fill + R"(" stroke=")" + stroke + R"(" stroke-width="1")");
    }
    double textX = 0;
    if (n.icon) {
      // A dashed circle of radius 7 just left of the text block. The text then shifts 12 to the
      // right to make room for it.
      out += R"(<circle class="icon-placeholder" cx=")";
      appendNum(out, -at.text.width / 2 - 2);
      out += R"(" cy="0" r="7" fill="none" stroke=")" + textColour +
             R"(" stroke-width="1" stroke-dasharray="2 2"/>)";
      textX = 12;
    }
    std::string attrs = R"( fill=")" + textColour + R"(" font-size=")" + num(at.size) + '"';
    if (root) attrs += R"( font-weight="bold")";
    out += textAt(at.text, textX, 0, attrs);
    out += "</g>";
  }
  out += "</g>";
  appendHeadingClose(out, band);
  out += "</svg>";
  return out;
}

std::string draw(const Ir& ir, const DrawOptions& options) {
  // The Ir's own config supplies the mindmap section settings for the layout.
  return render(ir, layout(ir, LayoutOptions{options.measure, options.fontSize, ir.config}),
                options);
}

}  // namespace pw::diagram::mindmap
