/*
 * Turns a parsed class diagram into sized graph nodes, edges and clusters, runs the layered layout
 * on them, and then places the small texts that layout does not know about. Node indices follow a
 * fixed order, classes then interfaces then notes, and edge indices follow relations then note
 * links. So an edge's index is its relation's index, and an interface's node is the class count
 * plus its position. Cardinality boxes are placed first and join the obstacles, interface names
 * then avoid them, and a final fit makes the drawing hold both.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include "kinds/class/class.h"
#include "layout/adapter.h"
#include "svg/shapes.h"

namespace pw::diagram::classes {

namespace {

// Diameter of an interface's lollipop circle; its name is set 4 beyond the radius.
constexpr double kInterfaceSize = 16;

// Lays out a label at one fixed font size and line height; the layout keeps one for normal text
// and one for the smaller interface names and cardinalities.
struct Texts {
  const MeasureFn& measure;
  double size;
  double lineHeight;

  TextBlock operator()(const Label& label, bool bold = false, bool italic = false) const {
    TextOptions o;
    o.size = size;
    o.lineHeight = lineHeight;
    o.bold = bold;
    o.italic = italic;
    return layoutText(label, measure, o);
  }
};

// Each block counts at least one line height, so an empty member line still takes a row.
double blocksHeight(const std::vector<TextBlock>& blocks, double lineHeight) {
  double h = 0;
  for (const TextBlock& b : blocks) h += std::max(lineHeight, b.height);
  return h;
}

double widest(const std::vector<TextBlock>& blocks) {
  double w = 0;
  for (const TextBlock& b : blocks) w = std::max(w, b.width);
  return w;
}

// The class box: header (annotations, bold name), attributes, methods.
BoxText boxText(const Class& c, const Texts& text, bool hideEmpty, graph::Box& box) {
  BoxText out;
  for (const std::string& a : c.annotations)
    out.header.push_back(text(Label{"\u00AB" + a + "\u00BB", false}));
  Label name = c.label;
  // The generic part is converted from ~ markers to angle brackets and appended after the
  // displayed label.
  if (c.generic) name.text += "<" + generics(*c.generic) + ">";
  out.header.push_back(text(name, true));
  for (const Member& m : c.members) {
    auto& section = m.method ? out.methods : out.attributes;
    // Members go to their section in source order; abstract ones are set in italics.
    section.push_back(text(Label{m.text, false}, false, m.classifier == Classifier::isAbstract));
  }
  // A class with no members loses its attribute and method sections only when hideEmptyMembersBox
  // is set; their heights then stay 0.
  out.sections = !(hideEmpty && c.members.empty());
  // Each section adds fixed padding (12 for the header, 8 for the others) before rounding up: one
  // 18-high name line gives a header of 30, and a shown but empty attributes section is 8 high.
  out.headerH = std::ceil(blocksHeight(out.header, text.lineHeight) + 12);
  if (out.sections) {
    out.attributesH = std::ceil(blocksHeight(out.attributes, text.lineHeight) + 8);
    out.methodsH = std::ceil(blocksHeight(out.methods, text.lineHeight) + 8);
  }
  // Text width is at least 60, plus 20 for side padding; the height is the sum of the three
  // sections.
  const double w = std::max({60.0, widest(out.header), widest(out.attributes), widest(out.methods)});
  box.w = std::ceil(w + 20);
  box.h = out.headerH + out.attributesH + out.methodsH;
  box.outline = shapes::outline("rect", box.w, box.h);
  return out;
}

// Namespaces with every parent before its children, so that the graph's clusters can name
// earlier parents.
std::vector<std::size_t> parentsFirst(const Ir& ir) {
  // Walks up from each unvisited namespace through known parents, marking each step, and appends
  // the chain reversed so the topmost comes first. With A inside B and A listed first, the walk
  // from A gives [A, B] and the order B, A. A visited namespace or an unknown parent ends a walk,
  // so a parent cycle cannot loop.
  std::map<std::string_view, std::size_t> index;
  for (std::size_t n = 0; n < ir.namespaces.size(); ++n) index.emplace(ir.namespaces[n].id, n);
  std::vector<int> state(ir.namespaces.size(), 0);
  std::vector<std::size_t> order;
  for (std::size_t n = 0; n < ir.namespaces.size(); ++n) {
    std::vector<std::size_t> chain;
    for (std::size_t at = n; state[at] == 0;) {
      state[at] = 1;
      chain.push_back(at);
      const auto& parent = ir.namespaces[at].parent;
      const auto it = parent ? index.find(*parent) : index.end();
      if (it == index.end()) break;
      at = it->second;
    }
    order.insert(order.end(), chain.rbegin(), chain.rend());
  }
  return order;
}

bool overlapsAny(const layout::Box& b, const std::vector<layout::Box>& others) {
  return std::any_of(others.begin(), others.end(), [&](const layout::Box& o) {
    // Boxes count as overlapping only when they share more than 0.01 in both directions, so boxes
    // that merely touch pass.
    return std::min(b.x + b.w, o.x + o.w) - std::max(b.x, o.x) > 0.01 &&
           std::min(b.y + b.h, o.y + o.h) - std::max(b.y, o.y) > 0.01;
  });
}

}  // namespace

Layout layout(const Ir& ir, const MeasureFn& measureFn, double fontSize) {
  const MeasureFn& measure = measureFn ? measureFn : builtinMeasure();
  Layout out;
  // A non-finite size falls back to 14, any other is held within 4 to 96; the small size is 85% of
  // it rounded, so 14 gives 12, and line heights are 1.3 times the size rounded, here 18 and 16.
  out.fontSize = std::isfinite(fontSize) ? std::clamp(fontSize, 4.0, 96.0) : 14;
  out.smallSize = std::max(4.0, std::round(out.fontSize * 0.85));
  const Texts text{measure, out.fontSize, std::round(out.fontSize * 1.3)};
  const Texts small{measure, out.smallSize, std::round(out.smallSize * 1.3)};
  const Value* section = ir.config.find("class");
  // hideEmptyMembersBox takes effect only as a boolean true under the class section; any other
  // value keeps every section.
  const bool hideEmpty = section && section->find("hideEmptyMembersBox") &&
                         section->find("hideEmptyMembersBox")->isBool() &&
                         section->find("hideEmptyMembersBox")->asBool();
  // Padding, default 15 and held within 0 to 100, is the horizontal padding of note boxes.
  const double px = clampedNumber(section, "padding", 15, 0, 100);

  graph::Graph& g = out.graph;
  g.direction = ir.direction;
  g.spacing = layout::adapter::spacingOf(section);

  std::map<std::string_view, int> nodeOf;
  // Classes come first, so a class's position in ir.classes is also its node index, which cluster
  // membership below relies on; for a repeated id nodeOf keeps the first node.
  for (const Class& c : ir.classes) {
    nodeOf.emplace(c.id, static_cast<int>(g.nodes.size()));
    graph::Node& node = g.nodes.emplace_back();
    out.boxes.push_back(boxText(c, text, hideEmpty, node.box));
  }
  for (const Interface& i : ir.interfaces) {
    nodeOf.emplace(i.id, static_cast<int>(g.nodes.size()));
    g.nodes.push_back({{kInterfaceSize, kInterfaceSize,
                        shapes::outline("circle", kInterfaceSize, kInterfaceSize)},
                       std::nullopt});
    out.interfaceNames.push_back(small(i.label));
  }
  // Note nodes start here; a note's node is this base plus its index, which the parser sets to its
  // position.
  const std::size_t firstNote = g.nodes.size();
  for (const Note& n : ir.notes) {
    out.noteTexts.push_back(text(n.label));
    const shapes::Size size =
        shapes::size("rect", out.noteTexts.back().width, out.noteTexts.back().height, {px, 8, "TB"});
    g.nodes.push_back({{size.w, size.h, shapes::outline("rect", size.w, size.h)}, std::nullopt});
  }

  // An id with no node gives an End of kind none, which drops the edge from the layout while the
  // edge keeps its slot, so edge indices still match relation indices.
  auto end = [&](const std::string& id) {
    const auto it = nodeOf.find(id);
    return it == nodeOf.end() ? graph::End{} : graph::End{graph::End::Kind::node, it->second};
  };
  for (const Relation& r : ir.relations) {
    graph::Edge& e = g.edges.emplace_back();
    e.from = end(r.from);
    e.to = end(r.to);
    std::optional<TextBlock> label;
    if (r.label) {
      TextBlock t = text(*r.label);
      // A label that lays out to no lines counts as absent, both for the edge's size and in
      // labels.
      if (!t.lines.empty()) {
        e.label = graph::Size{t.width, t.height};
        label = std::move(t);
      }
    }
    out.labels.push_back(std::move(label));
  }
  // Note links follow every relation, so they never take a relation's edge index; a note without a
  // target gets no edge.
  for (const Note& n : ir.notes) {
    if (!n.forClass) continue;
    graph::Edge& e = g.edges.emplace_back();
    e.from = {graph::End::Kind::node, static_cast<int>(firstNote) + n.index};
    e.to = end(*n.forClass);
  }

  out.namespaceTitles.resize(ir.namespaces.size());
  std::map<std::string_view, int> clusterOf;
  std::vector<int> clusterNamespace;
  // Namespaces go parents first so a parent's cluster exists before a child looks it up;
  // clusterNamespace records each cluster's namespace, since the two orders differ.
  for (const std::size_t n : parentsFirst(ir)) {
    const Namespace& ns = ir.namespaces[n];
    clusterOf.emplace(ns.id, static_cast<int>(g.clusters.size()));
    clusterNamespace.push_back(static_cast<int>(n));
    graph::Cluster& c = g.clusters.emplace_back();
    if (ns.parent) {
      if (const auto it = clusterOf.find(*ns.parent); it != clusterOf.end()) c.parent = it->second;
    }
    out.namespaceTitles[n] = text(ns.label);
    if (!out.namespaceTitles[n].lines.empty())
      c.title = graph::Size{out.namespaceTitles[n].width, out.namespaceTitles[n].height};
  }
  for (std::size_t c = 0; c < ir.classes.size(); ++c) {
    const auto& ns = ir.classes[c].ns;
    if (!ns) continue;
    // A class names its namespace by id; an id with no cluster leaves the class outside all
    // clusters.
    if (const auto it = clusterOf.find(*ns); it != clusterOf.end())
      g.clusters[static_cast<std::size_t>(it->second)].nodes.push_back(static_cast<int>(c));
  }
  out.clusterNamespace = std::move(clusterNamespace);

  out.placed = layout::layout(g);
  layout::Layout& placed = out.placed;
  // Ends square on their boxes, so that the markers stand straight.
  layout::adapter::squareEnds(placed, g, ir.relations.size());

  // Cardinalities near their ends, clear of nodes, labels and each other.
  std::vector<layout::adapter::EndLabel> wanted;
  std::vector<std::pair<int, TextBlock>> cardTexts;
  for (const Relation& r : ir.relations) {
    // Each relation may ask for two cardinalities, start then end; wanted and cards are filled in
    // step, so placed box k belongs to card k.
    for (const bool atStart : {true, false}) {
      const auto& card = atStart ? r.fromCard : r.toCard;
      if (!card) continue;
      TextBlock t = small(Label{*card, false});
      if (t.lines.empty()) continue;
      // Requested boxes are 4 wider and 2 taller than the text, giving it a margin.
      wanted.push_back({static_cast<std::size_t>(r.index), atStart, t.width + 4, t.height + 2});
      out.cards.push_back({r.index, atStart, std::move(t), {}});
    }
  }
  // Obstacles start from the placed layout and then take in the cardinality boxes, so interface
  // names avoid those too.
  std::vector<layout::Box> taken = layout::adapter::obstacles(placed);
  const std::vector<layout::Box> cardBoxes =
      layout::adapter::placeEndLabels(placed, wanted, taken);
  for (std::size_t k = 0; k < out.cards.size(); ++k) out.cards[k].box = cardBoxes[k];
  taken.insert(taken.end(), cardBoxes.begin(), cardBoxes.end());

  // Interface names beside their circles: right, left, above, below.
  std::vector<const layout::PlacedNode*> byIndex(g.nodes.size(), nullptr);
  for (const layout::PlacedNode& n : placed.nodes) {
    // Placed nodes are indexed by their graph index; an out-of-range index is ignored.
    if (n.index < byIndex.size()) byIndex[n.index] = &n;
  }
  for (std::size_t i = 0; i < ir.interfaces.size(); ++i) {
    const layout::PlacedNode* at = byIndex[ir.classes.size() + i];
    const TextBlock& name = out.interfaceNames[i];
    // Candidates sit r = 8 + 4 = 12 from the circle's centre, on the right, left, top and bottom,
    // tried in that order.
    const double w = name.width + 4, h = name.height + 2, r = kInterfaceSize / 2 + 4;
    // An interface the layout did not place gets a box at the origin, so names stays parallel to
    // interfaces.
    if (!at) {
      out.names.push_back({0, 0, w, h});
      continue;
    }
    const layout::Box tries[] = {{at->x + r, at->y - h / 2, w, h},
                                 {at->x - r - w, at->y - h / 2, w, h},
                                 {at->x - w / 2, at->y - r - h, w, h},
                                 {at->x - w / 2, at->y + r, w, h}};
    const layout::Box* chosen = &tries[0];
    // The first candidate that crosses no route of a relation touching this interface and overlaps
    // no taken box wins; if all four fail, the right-hand one is kept.
    for (const layout::Box& b : tries) {
      bool crossed = false;
      for (const Relation& rel : ir.relations) {
        if (rel.from != ir.interfaces[i].id && rel.to != ir.interfaces[i].id) continue;
        const auto& route = placed.edges[static_cast<std::size_t>(rel.index)];
        for (std::size_t p = 1; route && p < route->points.size() && !crossed; ++p)
          crossed = layout::crosses(b, route->points[p - 1], route->points[p]);
      }
      if (!crossed && !overlapsAny(b, taken)) {
        chosen = &b;
        break;
      }
    }
    // The chosen position is rounded to hundredths and taken, so later interface names avoid it.
    out.names.push_back({layout::hundredths(chosen->x), layout::hundredths(chosen->y), w, h});
    taken.push_back(out.names.back());
  }

  std::vector<layout::Box> extra(cardBoxes);
  extra.insert(extra.end(), out.names.begin(), out.names.end());
  // fit may move the extra boxes, so they are copied back: the first cards.size() belong to
  // cardinalities, the rest to interface names in order.
  layout::adapter::fit(placed, extra);
  for (std::size_t k = 0; k < out.cards.size(); ++k) out.cards[k].box = extra[k];
  for (std::size_t i = 0; i < out.names.size(); ++i) out.names[i] = extra[out.cards.size() + i];
  return out;
}

}  // namespace pw::diagram::classes
