/*
 * Renders an entity–relationship diagram as SVG markup. `draw` lays the IR out using the measure
 * and font size from the options, then hands the result to `render`. `render` visits the placed
 * edges, then the clusters, then the nodes, and appends each to its own string in
 * `relations::Layers`. It finishes with `relations::drawing`, which receives that layer set and
 * the one `MarkerSet` every edge was given. Each entity becomes a translated group holding an
 * outer rectangle, a title and one striped row per attribute, drawn by `appendEntity`.
 */
#include <array>
#include <cmath>

#include "diagnostics/codes.h"
#include "kinds/er/er.h"
#include "svg/svg.h"

namespace pw::diagram::er {

namespace {

// Passed to `classList` as its third argument, together with each entity's own classes and its
// user classes.
constexpr std::array<std::string_view, 9> kReserved = {
    "zel-diagram", "node", "edge", "edge-label", "cluster", "entity", "attribute", "relationship",
    "subgraph"};
// Passed to `dataIdOr` alongside the element's id and a fallback id built from its index.
constexpr std::string_view kIdCharacters = "_. -";

// `index` selects the entity in `ir.entities`; `render` passes the table with the same index from
// `lay.tables`. The rectangle is centred on the group's translated origin: left = -w/2 and top =
// -h/2, so a 120×60 box spans x -60..60 and y -30..30.
void appendEntity(std::string& out, const Ir& ir, std::size_t index, const Table& table,
                  const layout::PlacedNode& at, const DrawOptions& options) {
  const Entity& e = ir.entities[index];
  const Palette& palette = options.palette;
  // The user paint comes from the class definitions, the entity's CSS classes and its inline
  // style. Any warnings land in `options.warnings` at the entity's line and column.
  const Paint paint = relations::elementPaint(ir.classDefs, e.cssClasses, e.style,
                                              options.warnings, e.line, e.column);
  constexpr std::array<std::string_view, 2> own = {"node", "entity"};
  out += R"(<g class=")";
  appendEsc(out, classList(own, e.cssClasses, kReserved));
  out += R"(" data-id=")";
  appendEsc(out, relations::dataIdOr(e.id, kIdCharacters, "entity-" + std::to_string(index)));
  out += '"';
  relations::appendTranslate(out, at.x, at.y);
  out += '>';
  // This copy is filled with palette defaults by `try_emplace`, which never replaces a key the
  // user paint already set. It also guarantees that `shape.at("fill")` and `shape.at("stroke")` in
  // the row loop find an entry.
  StyleMap shape = paint.shape;
  shape.try_emplace("fill", palette.nodeFill);
  shape.try_emplace("stroke", palette.nodeStroke);
  shape.try_emplace("stroke-width", "1");
  const double left = -at.w / 2, top = -at.h / 2;
  appendRectOpen(out, left, top, at.w, at.h);
  out += attrs(shape, kShapeOrder);
  out += "/>";
  const std::string text = relations::textFill(paint, palette.nodeText);
  // With no attribute rows, the title is centred at y 0, the middle of the box. Otherwise it sits
  // in the middle of the title band at the top. For example, with h 80 and titleBand 24: top is
  // -40, so titleY is -28.
  const double titleY = table.rows.empty() ? 0 : top + table.titleBand / 2;
  out += textAt(table.title, 0, titleY, text);
  // Rows start directly below the title band and each one advances `y` by one row height.
  double y = top + table.titleBand;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    // `r` counts from 0, so the first, third, … rows are named "odd" and take `palette.altFill`;
    // the others repeat the shape's fill.
    const bool odd = r % 2 == 0;
    out += odd ? R"(<g class="attribute attribute-odd">)" : R"(<g class="attribute attribute-even">)";
    appendRectOpen(out, left, y, at.w, table.rowHeight);
    out += " fill=\"" + esc(odd ? palette.altFill : shape.at("fill")) + "\" stroke=\"" +
           esc(shape.at("stroke")) + "\" stroke-width=\"0.5\"/>";
    double x = left;
    // There are always four columns. A column of width 0 or less is skipped without advancing `x`,
    // so the next visible column takes its place. Text starts 10 units inside its column and is
    // vertically centred in the row.
    for (std::size_t c = 0; c < 4; ++c) {
      if (table.columns[c] <= 0) continue;
      out += textAt(table.rows[r][c], x + 10, y + table.rowHeight / 2, text, "start");
      x += table.columns[c];
    }
    out += "</g>";
    y += table.rowHeight;
  }
  out += "</g>";
}

}  // namespace

// A relationship's `index` selects both its route in `placed.edges` and its label in `lay.labels`.
// A relationship without a route warns `edgeDropped` "from -> to" and gets neither a line nor a
// label.
std::string render(const Ir& ir, const Layout& lay, const DrawOptions& options) {
  const Palette& palette = options.palette;
  const layout::Layout& placed = lay.placed;
  relations::MarkerSet markers(options.idPrefix, palette.nodeFill);
  relations::Layers layers;
  for (const Relationship& r : ir.relationships) {
    const auto& route = placed.edges[static_cast<std::size_t>(r.index)];
    if (!route) {
      options.warnings.push_back(
          Diagnostic{codes::edgeDropped, r.line, r.column, r.from + " -> " + r.to});
      continue;
    }
    relations::LinkOptions look;
    look.start = markerOf(r.fromCard);
    look.end = markerOf(r.toCard);
    // Non-identifying relationships are drawn dotted, and the class records which kind each line
    // is.
    look.dotted = !r.identifying;
    look.colour = palette.edge;
    look.cls = r.identifying ? "relationship relationship-identifying"
                             : "relationship relationship-non-identifying";
    look.dataId = std::to_string(r.index);
    // All links share this marker set, which is then passed to `drawing` along with the layers.
    look.markers = &markers;
    layers.edges += relations::link(route->points, look);
    layers.labels +=
        relations::routeLabel(*route, lay.labels[static_cast<std::size_t>(r.index)], palette);
  }
  for (const layout::ClusterBox& box : placed.clusters) {
    // A cluster box whose index lies past `ir.groups` is not drawn. Otherwise the same index picks
    // its title from `lay.groupTitles`.
    if (box.index >= ir.groups.size()) continue;
    const std::string id = relations::dataIdOr(ir.groups[box.index].id, kIdCharacters,
                                               "subgraph-" + std::to_string(box.index));
    relations::GroupLook look;
    look.cls = "cluster subgraph";
    look.dataId = id;
    look.title = &lay.groupTitles[box.index];
    // For example, with pad 10 and a title 20 high, the band is 15.
    look.titleBand = (box.pad + box.titleH) / 2;
    layers.clusters += relations::group({box.x, box.y, box.w, box.h}, look, palette);
  }
  // Only placed nodes whose index names an entity are drawn; `lay.tables` is read at that same
  // index.
  for (const layout::PlacedNode& at : placed.nodes) {
    if (at.index < ir.entities.size())
      appendEntity(layers.nodes, ir, at.index, lay.tables[at.index], at, options);
  }
  return relations::drawing("er", lay.fontSize, placed, markers, layers, options);
}

// Lays out with the measure and font size from `options`, then renders with the same options.
std::string draw(const Ir& ir, const DrawOptions& options) {
  return render(ir, layout(ir, options.measure, options.fontSize), options);
}

}  // namespace pw::diagram::er
