/*
 * Writes a laid-out treemap as SVG. The frame is sized to the layout, widened and heightened for
 * an optional heading, and in that case the nodes sit in a group shifted down by the heading's
 * band. Each placed node with a box becomes a group holding a rounded rectangle and then its name
 * and value. The fill comes from the palette scale by top-level branch, overridden by the node's
 * class styles. `draw` lays the `Ir` out with its own config and then calls `render`.
 */
#include <algorithm>
#include <cmath>

#include "kinds/treemap/treemap.h"
#include "svg/paint.h"
#include "svg/palette.h"
#include "svg/svg.h"

namespace pw::diagram::treemap {

namespace {

// Passed to `classList` along with the node's classes. The tests expect a user class named "node"
// to be left out of the group's class attribute.
constexpr std::string_view kReserved[] = {
    "zel-diagram",     "node",         "edge",          "edge-label",    "cluster",
    "treemap-node",    "treemap-section", "treemap-leaf", "treemap-label", "treemap-value"};

// The `treemap` section's `borderWidth`, defaulting to 1 and bounded by 0 and 10.
double borderWidth(const Value& config) {
  return numberSetting(config, "treemap", "borderWidth", 1, 0, 10, false);
}

// Only the colour is escaped. The size comes from `num`.
std::string textAttrs(const std::string& colour, double size, bool bold) {
  std::string out = R"( fill=")" + esc(colour) + R"(" font-size=")" + num(size) + '"';
  if (bold) out += R"( font-weight="bold")";
  return out;
}

}  // namespace

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options) {
  const Palette& palette = options.palette;
  // A heading with no lines is treated as no heading at all.
  const TextBlock* heading =
      options.heading && !options.heading->lines.empty() ? options.heading : nullptr;
  // The heading's text is centred 6 below the top, leaving 6 above and 6 below it inside the band.
  // The frame is widened to the heading's width plus 20, rounded up, whenever that exceeds the
  // layout's width.
  const double band = heading ? heading->height + 12 : 0;
  const double width =
      heading ? std::max(layout.width, std::ceil(heading->width + 20)) : layout.width;
  std::string out = open(SvgFrame{width, layout.height + band, options.roleDescription, "treemap",
                                  options.theme, options.fontSize, options.title.value_or(""),
                                  options.desc.value_or("")});
  if (heading) {
    out += textAt(*heading, width / 2, 6 + heading->height / 2,
                  R"( class="title" fill=")" + esc(palette.title) + R"(" font-weight="bold")");
    out += R"(<g transform="translate(0 )" + num(band) + ")\">";
  }
  const std::string border = num(borderWidth(ir.config));
  for (const NodeLayout& n : layout.nodes) {
    // Nodes too small to draw have no box and are skipped.
    if (!n.box) continue;
    const Node& node = ir.nodes[std::size_t(n.index)];
    StyleDecls decls;
    // Declarations from the node's classes are gathered in class order. Classes without a
    // `classDef` add nothing.
    for (const std::string& c : node.classes) {
      const auto found = ir.classDefs.find(c);
      if (found != ir.classDefs.end()) decls.insert(decls.end(), found->second.begin(), found->second.end());
    }
    // Style warnings are reported at the node's own line and column, not at the `classDef`.
    const Paint paint = paintOf(decls, options.warnings, PaintContext{false, node.line, node.column});
    // The branch wraps around the scale, so with n colours, branch n reuses colour 0.
    const std::size_t section = std::size_t(n.branch) % palette.scale.size();
    StyleMap shape{{"fill", palette.scale[section]},
                   {"stroke", palette.nodeStroke},
                   {"stroke-width", border}};
    // Layout lists parents before children, so a translucent section is drawn first and its
    // children over it.
    if (!n.leaf) shape["fill-opacity"] = "0.45";
    // Class styles override every default, including the opacity above.
    for (const auto& [k, v] : paint.shape) shape[k] = v;
    const auto textFill = paint.text.find("fill");
    const std::string colour = textFill != paint.text.end() ? textFill->second : palette.nodeText;

    const std::string depth = "depth-" + std::to_string(n.depth);
    const std::string sectionClass = "section-" + std::to_string(section);
    const std::string_view own[] = {"treemap-node", n.leaf ? "treemap-leaf" : "treemap-section",
                                    depth, sectionClass};
    out += R"(<g class=")" + esc(classList(own, node.classes, kReserved)) + R"(" data-id=")" +
           std::to_string(n.index) + R"(">)";
    appendRectOpen(out, n.box->x, n.box->y, n.box->width, n.box->height);
    out += R"( rx="3" ry="3")" + attrs(shape, kShapeOrder) + "/>";
    if (n.label) {
      const Rect& b = n.label->box;
      out += R"(<g class="treemap-label">)";
      // Leaf names are centred in their box. Section names are bold and start at the box's left
      // edge, and section values end at its right edge.
      out += n.leaf ? textAt(n.label->block, b.x + b.width / 2, b.y + b.height / 2,
                             textAttrs(colour, n.label->size, false))
                    : textAt(n.label->block, b.x, b.y + b.height / 2,
                             textAttrs(colour, n.label->size, true), "start");
      out += "</g>";
    }
    if (n.value) {
      const Rect& b = n.value->box;
      out += R"(<g class="treemap-value">)";
      out += n.leaf ? textAt(n.value->block, b.x + b.width / 2, b.y + b.height / 2,
                             textAttrs(colour, n.value->size, false))
                    : textAt(n.value->block, b.x + b.width, b.y + b.height / 2,
                             textAttrs(colour, n.value->size, false), "end");
      out += "</g>";
    }
    out += "</g>";
  }
  // Closes the group that was shifted below the heading.
  if (heading) out += "</g>";
  out += "</svg>";
  return out;
}

std::string draw(const Ir& ir, const DrawOptions& options) {
  return render(ir, layout(ir, LayoutOptions{options.measure, options.fontSize, ir.config}),
                options);
}

}  // namespace pw::diagram::treemap
