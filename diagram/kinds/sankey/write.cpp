/*
 * Writes a laid-out sankey as SVG. A node takes its colour from sankey.nodeColors by its id when
 * that colour is accepted, else from a ten-colour cycle by its index. A band takes the colour of
 * its target, of its source, or one fixed colour. Bands are written in one group before the bars
 * and labels, so these sit above them; draw lays out the Ir with the Ir's own config and passes
 * the result to render.
 */
#include "kinds/sankey/sankey.h"
#include "svg/palette.h"
#include "svg/svg.h"

namespace pw::diagram::sankey {

namespace {

constexpr std::string_view kCycle[] = {"#4E79A7", "#F28E2B", "#E15759", "#76B7B2", "#59A14F",
                                       "#EDC948", "#B07AA1", "#FF9DA7", "#9C755F", "#BAB0AC"};

}  // namespace

// Both control points share the midpoint x, so the band leaves and enters its bars horizontally.
std::string linkPath(const LinkLayout& link) {
  const std::string m = num((link.x0 + link.x1) / 2);
  const std::string y0 = num(link.y0), y1 = num(link.y1);
  return "M " + num(link.x0) + "," + y0 + " C " + m + "," + y0 + " " + m + "," + y1 + " " +
         num(link.x1) + "," + y1;
}

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options) {
  const Palette& palette = options.palette;
  const Value* section = ir.config.find("sankey");
  // A sankey entry that is not an object is ignored, as if absent.
  if (section && !section->isObject()) section = nullptr;
  const Value* named = section ? section->find("nodeColors") : nullptr;
  std::vector<std::string> colours;
  for (const Node& n : ir.nodes) {
    const Value* v = named && named->isObject() ? named->find(n.id) : nullptr;
    const std::optional<std::string> c = v && v->isString() ? acceptColour(v->asString()) : std::nullopt;
    // The cycle repeats by index, so the node at index 10 reuses the first colour.
    colours.push_back(c ? *c : std::string(kCycle[std::size_t(n.index) % std::size(kCycle)]));
  }
  const Value* linkColor = section ? section->find("linkColor") : nullptr;
  // Without a string linkColor the mode is "gradient".
  const std::string by = linkColor && linkColor->isString() ? linkColor->asString() : "gradient";
  const std::optional<std::string> single =
      by == "target" || by == "source" || by == "gradient" ? std::nullopt : acceptColour(by);

  std::string out = open(SvgFrame{layout.width, layout.height, options.roleDescription, "sankey",
                                  options.theme, options.fontSize, options.title.value_or(""),
                                  options.desc.value_or("")});
  if (layout.title) {
    out += textAt(*layout.title, layout.width / 2, layout.titleY + layout.title->height / 2,
                  R"( class="title" fill=")" + esc(palette.title) + R"(" font-weight="bold" font-size=")" +
                      num(roundHalfUp(layout.fontSize * 1.2)) + '"');
  }
  out += R"(<g class="sankey-links">)";
  for (const LinkLayout& l : layout.links) {
    const std::string& colour =
        single ? *single : colours[std::size_t(by == "target" ? l.target : l.source)];
    out += R"(<path class="sankey-link" data-id=")" + std::to_string(l.index) + R"(" d=")" +
           linkPath(l) + R"(" fill="none" stroke=")" + esc(colour) +
           R"(" stroke-opacity="0.5" stroke-width=")" + num(std::max(1.0, l.width)) + R"("/>)";
  }
  out += R"(</g><g class="sankey-nodes">)";
  // The halo matches the dark background, and the label is drawn twice at one position, halo
  // first, so the stroked copy sits underneath.
  const std::string halo = options.theme == "dark" ? "#333333" : "#FFFFFF";
  for (const NodeLayout& n : layout.nodes) {
    out += R"(<g class="sankey-node" data-id=")" + std::to_string(n.index) + R"(">)";
    appendRectOpen(out, n.x, n.y, n.w, n.h);
    out += R"( fill=")" + esc(colours[std::size_t(n.index)]) + R"(" stroke="none"/><g class="sankey-label">)";
    const double y = n.labelY + n.labelH / 2;
    if (layout.outlined) {
      out += textAt(n.label, n.labelX, y,
                    R"( fill=")" + halo + R"(" stroke=")" + halo + R"(" stroke-width="3")", "start");
    }
    out += textAt(n.label, n.labelX, y, R"( fill=")" + esc(palette.edgeText) + '"', "start");
    out += "</g></g>";
  }
  out += "</g></svg>";
  return out;
}

std::string draw(const Ir& ir, const DrawOptions& options) {
  return render(ir, layout(ir, LayoutOptions{options.measure, options.fontSize, ir.config}),
                options);
}

}  // namespace pw::diagram::sankey
