/*
 * Turns a parsed class diagram and its layout into SVG text. render first draws each relation's
 * route and label, using the route list indexed by the relation's index. Any extra routes past the
 * relations are drawn as note links, then come the cardinality chips and namespace clusters.
 * Placed nodes are drawn by index range: class boxes first, then interface circles, then notes.
 * Each kind goes into its own layer, and relations::drawing joins them. Relations with no route
 * are reported through options.warnings. draw runs layout and render in one call.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "diagnostics/codes.h"
#include "kinds/class/class.h"
#include "svg/svg.h"

namespace pw::diagram::classes {

namespace {

// The class names the writer gives its own elements. They are passed to classList together with
// each class's user cssClasses.
constexpr std::array<std::string_view, 10> kReserved = {
    "zel-diagram", "node", "edge", "edge-label", "cluster", "class-box", "interface", "note",
    "relation",    "namespace"};

// Writes one SVG line element. The colour is escaped but the width is written as given, so callers
// pass a fixed literal such as "1".
void appendLine(std::string& out, double x1, double y1, double x2, double y2,
                std::string_view colour, std::string_view width) {
  out += "<line x1=\"";
  appendNum(out, x1);
  out += "\" y1=\"";
  appendNum(out, y1);
  out += "\" x2=\"";
  appendNum(out, x2);
  out += "\" y2=\"";
  appendNum(out, y2);
  out += "\" stroke=\"";
  appendEsc(out, colour);
  out += "\" stroke-width=\"";
  out += width;
  out += "\"/>";
}

// The group is translated to the node's centre, so all coordinates inside are relative to it. The
// top left corner is at (-w/2, -h/2). The paint combines the classDefs, the class's cssClasses and
// its own style, and may add warnings.
void appendClass(std::string& out, const Ir& ir, const Class& c, std::size_t index,
                 const BoxText& text, const layout::PlacedNode& at, const DrawOptions& options) {
  const Palette& palette = options.palette;
  const Paint paint = relations::elementPaint(ir.classDefs, c.cssClasses, c.style,
                                              options.warnings, c.line, c.column);
  constexpr std::array<std::string_view, 2> own = {"node", "class-box"};
  out += R"(<g class=")";
  appendEsc(out, classList(own, c.cssClasses, kReserved));
  out += R"(" data-id=")";
  appendEsc(out, relations::dataIdOr(c.id, "_. $-", "class-" + std::to_string(index)));
  out += '"';
  relations::appendTranslate(out, at.x, at.y);
  out += '>';
  const double left = -at.w / 2, top = -at.h / 2;
  StyleMap shape = paint.shape;
  // try_emplace adds only keys the paint lacks, so user fill, stroke and width override the
  // palette.
  shape.try_emplace("fill", palette.nodeFill);
  shape.try_emplace("stroke", palette.nodeStroke);
  shape.try_emplace("stroke-width", "1");
  appendRectOpen(out, left, top, at.w, at.h);
  out += attrs(shape, kShapeOrder);
  out += "/>";
  const std::string textAttrs = relations::textFill(paint, palette.nodeText);
  const auto fill = paint.text.find("fill");
  // A user text fill, when set, also colours the static underline; otherwise the palette's node
  // text colour is used.
  const std::string textColour = fill != paint.text.end() ? fill->second : palette.nodeText;
  // Header lines start 6 below the top and are centred on x = 0. Each line advances by the larger
  // of its line height and its measured height.
  double y = top + 6;
  for (const TextBlock& line : text.header) {
    const double h = std::max(line.lineHeight, line.height);
    out += textAt(line, 0, y + h / 2, textAttrs);
    y += h;
  }
  // With no sections, as when empty members are hidden, only the header is drawn.
  if (!text.sections) {
    out += "</g>";
    return;
  }
  // The resolved stroke is used, so the section separators match the border.
  const std::string& stroke = shape.at("stroke");
  auto section = [&](double from, const std::vector<TextBlock>& lines,
                     const std::vector<const Member*>& members) {
    appendLine(out, left, from, left + at.w, from, stroke, "1");
    // Member text starts 4 below the separator and is left-aligned 10 in from the edge. members[k]
    // must match lines[k], so the layout needs one text block per member of the section.
    double yy = from + 4;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const TextBlock& line = lines[k];
      const double h = std::max(line.lineHeight, line.height);
      out += textAt(line, left + 10, yy + h / 2, textAttrs, "start");
      // A static member is underlined 7 below the centre of its text, across the width of the
      // measured line.
      if (members[k]->classifier == Classifier::isStatic)
        appendLine(out, left + 10, yy + h / 2 + 7, left + 10 + line.width, yy + h / 2 + 7,
                   textColour, "1");
      yy += h;
    }
  };
  std::vector<const Member*> attributes, methods;
  // Attributes and methods are split by the method flag, each in source order, so they line up
  // with the layout's attribute and method blocks.
  for (const Member& m : c.members) (m.method ? methods : attributes).push_back(&m);
  section(top + text.headerH, text.attributes, attributes);
  section(top + text.headerH + text.attributesH, text.methods, methods);
  out += "</g>";
}

}  // namespace

std::string render(const Ir& ir, const Layout& lay, const DrawOptions& options) {
  const Palette& palette = options.palette;
  const layout::Layout& placed = lay.placed;
  // The interface circle stands where a lollipop head would.
  auto isInterface = [&](const std::string& id) {
    return std::any_of(ir.interfaces.begin(), ir.interfaces.end(),
                       [&](const Interface& i) { return i.id == id; });
  };
  relations::MarkerSet markers(options.idPrefix, palette.nodeFill);
  relations::Layers layers;
  for (const Relation& r : ir.relations) {
    // placed.edges is indexed by the relation's index. A relation with no route gets an
    // edgeDropped warning and is skipped along with its label.
    const auto& route = placed.edges[static_cast<std::size_t>(r.index)];
    if (!route) {
      options.warnings.push_back(Diagnostic{codes::edgeDropped, r.line, r.column, r.from + " -> " + r.to});
      continue;
    }
    // A lollipop end drops its marker only when it touches an interface, which is drawn as a
    // circle instead. A lollipop pointing at a class keeps its marker.
    const bool interfaceAtStart = r.start == End::lollipop && isInterface(r.from);
    const bool interfaceAtEnd = r.end == End::lollipop && isInterface(r.to);
    relations::LinkOptions look;
    look.start = interfaceAtStart ? "" : markerOf(r.start);
    look.end = interfaceAtEnd ? "" : markerOf(r.end);
    look.dotted = r.dotted;
    look.colour = palette.edge;
    look.cls = r.dotted ? "relation relation-dotted" : "relation relation-solid";
    look.dataId = std::to_string(r.index);
    look.markers = &markers;
    layers.edges += relations::link(route->points, look);
    layers.labels +=
        relations::routeLabel(*route, lay.labels[static_cast<std::size_t>(r.index)], palette);
  }
  // Routes past the relation count are note links. They are dotted and one unit wide, with the
  // note stroke and no markers or data-id.
  for (std::size_t e = ir.relations.size(); e < placed.edges.size(); ++e) {
    if (!placed.edges[e]) continue;
    relations::LinkOptions look;
    look.dotted = true;
    look.colour = palette.noteStroke;
    look.cls = "note-link";
    look.width = 1;
    layers.edges += relations::link(placed.edges[e]->points, look);
  }
  const std::string smallSize = num(lay.smallSize);
  for (const Layout::Card& card : lay.cards) {
    // A cardinality is skipped when its relation's route was dropped, just as the relation is.
    if (!placed.edges[static_cast<std::size_t>(card.relation)]) continue;
    layers.labels += relations::chip(card.text, card.box, palette, "cardinality", smallSize);
  }
  for (const layout::ClusterBox& box : placed.clusters) {
    // A cluster with no entry in clusterNamespace is not drawn. Otherwise the entry names the
    // namespace that gives its id and title. The title band is half of the padding plus the title
    // height.
    if (box.index >= lay.clusterNamespace.size()) continue;
    const std::size_t n = static_cast<std::size_t>(lay.clusterNamespace[box.index]);
    relations::GroupLook look;
    look.cls = "cluster namespace";
    look.dataId = ir.namespaces[n].id;
    look.title = &lay.namespaceTitles[n];
    look.titleBand = (box.pad + box.titleH) / 2;
    layers.clusters += relations::group({box.x, box.y, box.w, box.h}, look, palette);
  }
  std::string& out = layers.nodes;
  const std::size_t classes = ir.classes.size(), interfaces = ir.interfaces.size();
  for (const layout::PlacedNode& at : placed.nodes) {
    // Node indexes run through the classes first, then the interfaces, then the notes. The
    // subtraction gives the index within each list.
    if (at.index < classes) {
      appendClass(out, ir, ir.classes[at.index], at.index, lay.boxes[at.index], at, options);
    } else if (at.index < classes + interfaces) {
      const std::size_t i = at.index - classes;
      // Interface circles have radius 8 and use absolute coordinates, with no translate. The name
      // is centred in its own layout box at the small font size.
      out += R"(<g class="node interface" data-id="interface-)" + std::to_string(i) + "\">";
      out += R"(<circle cx=")";
      appendNum(out, at.x);
      out += R"(" cy=")";
      appendNum(out, at.y);
      out += R"(" r="8" fill=")";
      appendEsc(out, palette.nodeFill);
      out += R"(" stroke=")";
      appendEsc(out, palette.nodeStroke);
      out += R"(" stroke-width="1.5"/>)";
      const layout::Box& name = lay.names[i];
      out += R"(<g class="interface-name">)";
      out += textAt(lay.interfaceNames[i], name.x + name.w / 2, name.y + name.h / 2,
                    " fill=\"" + esc(palette.edgeText) + "\" font-size=\"" + num(lay.smallSize) + "\"");
      out += "</g></g>";
    } else {
      const std::size_t n = at.index - classes - interfaces;
      out += R"(<g class="node note" data-id="note-)" + std::to_string(n) + "\">";
      // A note is a rectangle centred on its node, with its text at the centre.
      appendRectOpen(out, at.x - at.w / 2, at.y - at.h / 2, at.w, at.h);
      out += " fill=\"" + esc(palette.noteFill) + "\" stroke=\"" + esc(palette.noteStroke) +
             "\" stroke-width=\"1\"/>";
      out += textAt(lay.noteTexts[n], at.x, at.y, " fill=\"" + esc(palette.noteText) + "\"");
      out += "</g>";
    }
  }
  return relations::drawing("class", lay.fontSize, placed, markers, layers, options);
}

std::string draw(const Ir& ir, const DrawOptions& options) {
  // The layout uses the measure and font size from the same options that render then draws with.
  return render(ir, layout(ir, options.measure, options.fontSize), options);
}

}  // namespace pw::diagram::classes
