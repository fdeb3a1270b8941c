/*
 * Turns a laid-out state diagram into SVG. `render` fills the layers in a fixed order: transitions
 * with their labels, then note links, then composite and region frames, then one group per state
 * node, then the note boxes. It then hands the layers to `relations::drawing`. A transition with
 * no route gets an `edgeDropped` warning and is left out. Each state is drawn around its box
 * centre through a translate, using the shape named in its `Look`. `draw` is `layout` followed by
 * `render`.
 */
#include <array>
#include <cmath>

#include "diagnostics/codes.h"
#include "kinds/state/state.h"
#include "svg/shapes.h"
#include "svg/svg.h"

namespace pw::diagram::state {

namespace {

// The element's own classes and the user's classes are passed to `classList` together with this
// list, for states, composites and regions alike.
constexpr std::array<std::string_view, 10> kReserved = {
    "zel-diagram", "node", "edge", "edge-label", "cluster", "state", "note", "transition",
    "composite",   "region"};

// Unlike states, a note is drawn in absolute coordinates with no translate. Its `data-id` is
// `note-` plus the note index, its rectangle uses the note palette with a 1-wide stroke, and its
// text is centred in the box.
void appendNote(std::string& out, std::size_t n, const layout::Box& box, const TextBlock& text,
                const Palette& palette) {
  out += R"(<g class="node note" data-id="note-)" + std::to_string(n) + "\">";
  appendRectOpen(out, box.x, box.y, box.w, box.h);
  out += " fill=\"" + esc(palette.noteFill) + "\" stroke=\"" + esc(palette.noteStroke) +
         "\" stroke-width=\"1\"/>";
  out += textAt(text, box.x + box.w / 2, box.y + box.h / 2, " fill=\"" + esc(palette.noteText) + "\"");
  out += "</g>";
}

// The group is translated to the box centre, so the shape, the title band and the texts below are
// all placed relative to (0, 0). The `data-id` comes from the state id through `dataIdOr`, with
// `state-<index>` as the alternative.
void appendState(std::string& out, const Ir& ir, std::size_t s, const Look& look,
                 const layout::Box& box, const DrawOptions& options) {
  const State& st = ir.states[s];
  const Palette& palette = options.palette;
  const Paint paint = relations::elementPaint(ir.classDefs, st.cssClasses, st.style,
                                              options.warnings, st.line, st.column);
  const std::string kindClass = "state-" + std::string(name(st.kind));
  const std::array<std::string_view, 3> own = {"node", "state", kindClass};
  out += R"(<g class=")";
  appendEsc(out, classList(own, st.cssClasses, kReserved));
  out += R"(" data-id=")";
  appendEsc(out, relations::dataIdOr(st.id, "_. $:#-", "state-" + std::to_string(s)));
  out += '"';
  const double cx = box.x + box.w / 2, cy = box.y + box.h / 2;
  relations::appendTranslate(out, cx, cy);
  out += '>';
  // Start, end, fork and join are drawn in the line colour (their solid parts take the stroke).
  const bool point = st.kind != Kind::state && st.kind != Kind::choice;
  const shapes::StyleSets sets = shapes::styleSets(paint.shape, palette.nodeFill,
                                                   point ? palette.edge : palette.nodeStroke);
  out += shapes::draw(look.shape, box.w, box.h, sets);
  const std::string text = relations::textFill(paint, palette.nodeText);
  // Draws a description box. The bold title is centred in the band, and a divider spans the full
  // width at the band's bottom. The descriptions stack from 6 below the divider, each centred on
  // its own height. For example, with h 58 and band 28, top is -29, the title sits at -15, the
  // line at -1, and a description 18 high is centred at 14.
  if (look.titleBand > 0) {
    const double top = -box.h / 2;
    out += textAt(look.title, 0, top + look.titleBand / 2, text + " font-weight=\"bold\"");
    out += "<line x1=\"";
    appendNum(out, -box.w / 2);
    out += "\" y1=\"";
    appendNum(out, top + look.titleBand);
    out += "\" x2=\"";
    appendNum(out, box.w / 2);
    out += "\" y2=\"";
    appendNum(out, top + look.titleBand);
    out += "\" " + sets.line + "/>";
    double y = top + look.titleBand + 6;
    for (const TextBlock& d : look.descriptions) {
      out += textAt(d, 0, y + d.height / 2, text);
      y += d.height;
    }
  } else if (st.kind == Kind::state) {
    out += textAt(look.title, 0, 0, text);
  }
  out += "</g>";
}

}  // namespace

std::string render(const Ir& ir, const Layout& lay, const DrawOptions& options) {
  const Palette& palette = options.palette;
  const layout::Layout& placed = lay.placed;
  relations::MarkerSet markers(options.idPrefix, palette.nodeFill);
  relations::Layers layers;
  for (const Transition& t : ir.transitions) {
    // `placed.edges` is indexed by transition index, so `t.index` picks that transition's route
    // and also serves as its `data-id`.
    const auto& route = placed.edges[static_cast<std::size_t>(t.index)];
    if (!route) {
      options.warnings.push_back(Diagnostic{codes::edgeDropped, t.line, t.column, t.from + " -> " + t.to});
      continue;
    }
    relations::LinkOptions look;
    look.end = "arrow";
    look.colour = palette.edge;
    look.cls = "transition";
    look.dataId = std::to_string(t.index);
    look.markers = &markers;
    layers.edges += relations::link(route->points, look);
    layers.labels +=
        relations::routeLabel(*route, lay.labels[static_cast<std::size_t>(t.index)], palette);
  }
  // A note that has a graph edge (`noteEdge` >= 0) takes the routed points of that edge. A note
  // placed beside its state uses its precomputed link. Either way, a missing route or a link with
  // fewer than two points is skipped without a warning.
  for (const Note& n : ir.notes) {
    const int edge = lay.noteEdge[static_cast<std::size_t>(n.index)];
    const std::vector<Point>* points = &lay.notes[static_cast<std::size_t>(n.index)].link;
    if (edge >= 0) {
      const auto& route = placed.edges[static_cast<std::size_t>(edge)];
      if (!route) continue;
      points = &route->points;
    }
    if (points->size() < 2) continue;
    relations::LinkOptions look;
    look.dotted = true;
    look.colour = palette.noteStroke;
    look.cls = "note-link";
    look.width = 1;
    layers.edges += relations::link(*points, look);
  }
  // Cluster boxes whose index falls outside `lay.clusters` are ignored. A region frame gets the id
  // `<state>#<region>`, no title and no paint, and passes true as its last field where a composite
  // passes false.
  for (const layout::ClusterBox& box : placed.clusters) {
    if (box.index >= lay.clusters.size()) continue;
    const Layout::Cluster& c = lay.clusters[box.index];
    const State& st = ir.states[static_cast<std::size_t>(c.state)];
    const layout::Box frame{box.x, box.y, box.w, box.h};
    if (c.region >= 0) {
      const std::string id = st.id + "#" + std::to_string(c.region);
      layers.clusters +=
          relations::group(frame, {"cluster region", id, nullptr, 0, nullptr, true}, palette);
      continue;
    }
    const Paint paint = relations::elementPaint(ir.classDefs, st.cssClasses, st.style,
                                                options.warnings, st.line, st.column);
    constexpr std::array<std::string_view, 2> own = {"cluster", "composite"};
    const std::string cls = classList(own, st.cssClasses, kReserved);
    const std::string id = relations::dataIdOr(st.id, "_. $:#-", "state-" + std::to_string(c.state));
    // A composite frame takes the user's classes and paint, with its title placed at half of `pad`
    // plus `titleH`.
    layers.clusters += relations::group(
        frame, {cls, id, &c.title, (box.pad + box.titleH) / 2, &paint, false}, palette);
  }
  // Nodes are drawn in placed order. Note nodes map to -1 in `stateOf`, or lie beyond it, and are
  // skipped here because notes are drawn from `lay.notes` below.
  for (const layout::PlacedNode& at : placed.nodes) {
    const int s = at.index < lay.stateOf.size() ? lay.stateOf[at.index] : -1;
    if (s >= 0) {
      const std::size_t k = static_cast<std::size_t>(s);
      appendState(layers.nodes, ir, k, lay.looks[k], lay.stateBoxes[k], options);
    }
  }
  // Notes are appended after all states, so in the nodes layer they come later than any state.
  for (const Note& n : ir.notes) {
    const std::size_t k = static_cast<std::size_t>(n.index);
    appendNote(layers.nodes, k, lay.notes[k].box, lay.noteTexts[k], palette);
  }
  return relations::drawing("state", lay.fontSize, placed, markers, layers, options);
}

std::string draw(const Ir& ir, const DrawOptions& options) {
  return render(ir, layout(ir, options.measure, options.fontSize), options);
}

}  // namespace pw::diagram::state
