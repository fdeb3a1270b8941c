/*
 * Turns a parsed state diagram into a placed layout in three passes. It first builds a generic
 * graph: each composite becomes a cluster (with a child cluster for each region when it has two or
 * more), each other state a node, each transition an edge, and each note on a composite a node
 * joined to it by an extra edge. A note on a plain state instead widens that state's node into an
 * enlarged box with bands for its notes. After the graph is placed, those states shrink back to
 * their own size, their notes fill the bands, and route ends move from the enlarged box onto the
 * state.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include "kinds/state/state.h"
#include "layout/adapter.h"
#include "math/portable_math.h"
#include "svg/shapes.h"

namespace pw::diagram::state {

namespace {

// Space between a state and a band of notes, and between neighbouring notes in one band; it is
// also counted into each band's width.
constexpr double kNoteGap = 16;

std::string_view shapeOf(Kind kind) {
  switch (kind) {
    case Kind::start:
      return "f-circ";
    case Kind::end:
      return "fr-circ";
    case Kind::choice:
      return "diam";
    case Kind::fork:
    case Kind::join:
      return "fork";
    case Kind::state:
      break;
  }
  return "rounded";
}

// Padding around a state's label and the text options for every label; layout() fills both from
// the diagram's config.
struct Settings {
  double px = 15;
  TextOptions text;
};

// A plain state with descriptions is a box with a title band; other states take their shape's
// size for their label in the given flow.
Look lookOf(const State& s, const Settings& set, const MeasureFn& measure, graph::Direction flow) {
  Look look;
  look.shape = std::string(shapeOf(s.kind));
  if (s.kind == Kind::state && !s.descriptions.empty()) {
    TextOptions bold = set.text;
    bold.bold = true;
    bold.wrap = false;
    look.title = layoutText(s.label, measure, bold);
    TextOptions plain = set.text;
    plain.wrap = false;
    double widest = look.title.width, height = 0;
    for (const std::string& d : s.descriptions) {
      look.descriptions.push_back(layoutText(Label{d, false}, measure, plain));
      widest = std::max(widest, look.descriptions.back().width);
      height += look.descriptions.back().height;
    }
    // lineHeight must be set here; layout() sets it before any look is made. Example: a widest
    // line of 40 gives w = ceil(max(60, 40) + 24) = 84, so a described state is never narrower
    // than 84.
    look.titleBand = std::max(look.title.height, *set.text.lineHeight) + 10;
    look.w = std::ceil(std::max(60.0, widest) + 24);
    look.h = std::ceil(look.titleBand + height + 12);
    return look;
  }
  // Only plain states show a label, so start, end, choice, fork and join are sized by their shape
  // and padding alone. The flow is passed on, so one state can size differently in each flow.
  look.title = layoutText(s.kind == Kind::state ? s.label : Label{}, measure, set.text);
  const shapes::Size size = shapes::size(look.shape, look.title.width, look.title.height,
                                         {set.px, 8, graph::name(flow)});
  look.w = size.w;
  look.h = size.h;
  return look;
}

// The notes beside one plain state: bands across the flow (left and right of it in a vertical
// flow) or along it (above and below in a horizontal one).
struct Beside {
  std::vector<int> left, right;  // note indices
  // A band is the widest note across the flow plus kNoteGap; a stack is the notes' total length
  // along the flow with kNoteGap between them.
  double leftBand = 0, rightBand = 0;
  double leftStack = 0, rightStack = 0;
};

// Example in a vertical flow with two left notes of 100×30 and 80×20: leftBand = 100 + 16 = 116
// and leftStack = 30 + 20 + 16 = 66.
Beside besideOf(const std::vector<int>& notes, const Ir& ir, const std::vector<graph::Size>& sizes,
                bool vertical) {
  Beside b;
  for (int n : notes) (ir.notes[static_cast<std::size_t>(n)].side == Side::left ? b.left : b.right).push_back(n);
  auto measureSide = [&](const std::vector<int>& side, double& band, double& stack) {
    for (int n : side) {
      const graph::Size& s = sizes[static_cast<std::size_t>(n)];
      band = std::max(band, (vertical ? s.w : s.h) + kNoteGap);
      stack += (vertical ? s.h : s.w) + (stack > 0 ? kNoteGap : 0);
    }
  };
  measureSide(b.left, b.leftBand, b.leftStack);
  measureSide(b.right, b.rightBand, b.rightStack);
  return b;
}

// Bands are added across the flow, and along it the box takes the longest of the state and both
// stacks, so no note sticks out. The outline is a rectangle whatever the state's shape.
graph::Box enlarged(const Look& look, const Beside& b, bool vertical) {
  graph::Box box;
  if (vertical) {
    box.w = b.leftBand + look.w + b.rightBand;
    box.h = std::max({look.h, b.leftStack, b.rightStack});
  } else {
    box.w = std::max({look.w, b.leftStack, b.rightStack});
    box.h = b.leftBand + look.h + b.rightBand;
  }
  box.outline = shapes::outline("rect", box.w, box.h);
  return box;
}

// Moves a route's end at an enlarged node onto the state inside it: along the side of the
// enlarged box the route meets until it faces the state, then onto the state's outline.
void onto(std::vector<Point>& points, bool atStart, const layout::Box& outer,
          const shapes::Placed& inner) {
  if (points.empty()) return;
  // Reversing lets one path work on the last point; the list is reversed back at the end.
  if (atStart) std::reverse(points.begin(), points.end());
  const Point p = points.back();
  const double distances[] = {std::abs(p.y - outer.y), std::abs(p.y - (outer.y + outer.h)),
                              std::abs(p.x - outer.x), std::abs(p.x - (outer.x + outer.w))};
  // Indices 0 and 1 are the top and bottom sides; a route meeting either slides along x, otherwise
  // along y.
  const bool acrossTopOrBottom =
      std::min_element(std::begin(distances), std::end(distances)) - distances < 2;
  // Ends keep their order along the side: the enlarged side maps onto the state's.
  Point facing = p;
  if (acrossTopOrBottom) {
    // t is the end's place on the outer side, mapped onto the state's side inset by 4 at each end.
    // Example: outer from x 0 to 200 and p.x 50 give t = 0.25; a state centred at 100 with width
    // 80 gives facing.x = 60 + 4 + 0.25 × 72 = 82. A zero-length side uses the middle.
    const double t = outer.w > 0 ? std::clamp((p.x - outer.x) / outer.w, 0.0, 1.0) : 0.5;
    facing.x = inner.x - inner.w / 2 + 4 + t * std::max(0.0, inner.w - 8);
  } else {
    const double t = outer.h > 0 ? std::clamp((p.y - outer.y) / outer.h, 0.0, 1.0) : 0.5;
    facing.y = inner.y - inner.h / 2 + 4 + t * std::max(0.0, inner.h - 8);
  }
  const Point q = shapes::clip(inner, facing);
  auto far = [](Point a, Point b) { return math::hypot(a.x - b.x, a.y - b.y) > 0.5; };
  // The facing point keeps p's other coordinate, so the route first runs along the outer side; it
  // is added only when more than half a unit from p, and an end that close to the last point
  // replaces it.
  if (far(facing, p)) points.push_back({layout::hundredths(facing.x), layout::hundredths(facing.y)});
  const Point end{layout::hundredths(q.x), layout::hundredths(q.y)};
  if (far(end, points.back())) {
    points.push_back(end);
  } else {
    points.back() = end;
  }
  if (atStart) std::reverse(points.begin(), points.end());
}

}  // namespace

Layout layout(const Ir& ir, const MeasureFn& measureFn, double fontSize) {
  const MeasureFn& measure = measureFn ? measureFn : builtinMeasure();
  Layout out;
  // Font size is clamped to 4–96, or 14 when not finite; line height is 1.3 times it, rounded (14
  // gives 18).
  out.fontSize = std::isfinite(fontSize) ? std::clamp(fontSize, 4.0, 96.0) : 14;
  const Value* section = ir.config.find("state");
  Settings set;
  // Padding is clamped to 0–100 (default 15) and the wrapping width to 20–2000 (default 200).
  set.px = clampedNumber(section, "padding", 15, 0, 100);
  set.text.size = out.fontSize;
  set.text.lineHeight = std::round(out.fontSize * 1.3);
  set.text.wrap = true;
  set.text.wrapWidth = clampedNumber(section, "wrappingWidth", 200, 20, 2000);
  graph::Graph& g = out.graph;
  g.direction = ir.direction;
  g.spacing = layout::adapter::spacingOf(section);

  std::map<std::string_view, std::size_t> stateIndex;
  for (std::size_t s = 0; s < ir.states.size(); ++s) stateIndex.emplace(ir.states[s].id, s);

  // Clusters: each composite, and each region of a composite with several.
  std::vector<int> clusterOf(ir.states.size(), -1);
  std::vector<std::vector<int>> regionClusters(ir.states.size());
  std::vector<graph::Direction> flowOf(ir.states.size(), ir.direction);  // of the state's own scope
  // Resolves a scope of the form id#region to the cluster holding it and the flow inside it. No
  // scope, an unknown id or a composite not yet given a cluster yields the root. The region is
  // clamped to the composite's regions, and a composite with under two regions is its own cluster.
  // Example: "A#1" with A in three regions gives A's second region cluster.
  auto scopeCluster = [&](const std::optional<std::string>& scope) -> std::pair<int, graph::Direction> {
    if (!scope) return {-1, ir.direction};
    const std::size_t hash = scope->rfind('#');
    const auto it = stateIndex.find(std::string_view(*scope).substr(0, hash));
    if (it == stateIndex.end() || clusterOf[it->second] < 0) return {-1, ir.direction};
    const State& c = ir.states[it->second];
    const graph::Direction flow = c.direction.value_or(flowOf[it->second]);
    const int region = std::atoi(scope->c_str() + hash + 1);
    const auto& regions = regionClusters[it->second];
    if (regions.empty()) return {clusterOf[it->second], flow};
    return {regions[static_cast<std::size_t>(std::clamp(region, 0, int(regions.size()) - 1))], flow};
  };
  TextOptions titleText = set.text;
  // States are visited in order, so a state finds its composite's cluster only if the composite
  // came first; flowOf is filled on the same pass.
  for (std::size_t s = 0; s < ir.states.size(); ++s) {
    const State& st = ir.states[s];
    const auto [parent, flow] = scopeCluster(st.scope);
    flowOf[s] = flow;
    if (!st.composite) continue;
    clusterOf[s] = static_cast<int>(g.clusters.size());
    graph::Cluster& c = g.clusters.emplace_back();
    c.parent = parent;
    c.direction = st.direction.value_or(flow);
    std::string title;
    // The title is the descriptions joined by spaces, or else the label; an empty title gives the
    // cluster no title size.
    for (const std::string& d : st.descriptions) title += (title.empty() ? "" : " ") + d;
    Layout::Cluster look{static_cast<int>(s), -1,
                         layoutText(title.empty() ? st.label : Label{title, false}, measure, titleText)};
    if (!look.title.lines.empty()) c.title = graph::Size{look.title.width, look.title.height};
    out.clusters.push_back(std::move(look));
    // Layout cluster entries record the state and a region number, -1 standing for the composite
    // itself.
    if (st.regions < 2) continue;
    for (int r = 0; r < st.regions; ++r) {
      regionClusters[s].push_back(static_cast<int>(g.clusters.size()));
      graph::Cluster& region = g.clusters.emplace_back();
      region.parent = clusterOf[s];
      region.direction = st.direction.value_or(flow);
      out.clusters.push_back({static_cast<int>(s), r, TextBlock{}});
    }
  }

  // Note sizes, and which notes stand beside their state.
  std::vector<graph::Size> noteSizes;
  std::vector<std::vector<int>> notesBeside(ir.states.size());
  // Each note gets a size, indexed by note index; only notes on a known, non-composite state join
  // that state's beside list.
  for (const Note& n : ir.notes) {
    out.noteTexts.push_back(layoutText(n.label, measure, set.text));
    const shapes::Size size = shapes::size("rect", out.noteTexts.back().width,
                                           out.noteTexts.back().height, {set.px, 8, "TB"});
    noteSizes.push_back({size.w, size.h});
    const auto it = stateIndex.find(n.state);
    if (it != stateIndex.end() && !ir.states[it->second].composite)
      notesBeside[it->second].push_back(n.index);
  }

  out.nodeOf.assign(ir.states.size(), -1);
  for (std::size_t s = 0; s < ir.states.size(); ++s) {
    const State& st = ir.states[s];
    // A look is stored for every state, composites included, so out.looks stays indexed by state.
    out.looks.push_back(lookOf(st, set, measure, graph::Direction::TB));
    if (st.composite) continue;
    // The left-to-right look is measured too; when its size differs, it is handed to the engine as
    // node.across.
    const Look across = lookOf(st, set, measure, graph::Direction::LR);
    out.nodeOf[s] = static_cast<int>(g.nodes.size());
    out.stateOf.push_back(static_cast<int>(s));
    graph::Node& node = g.nodes.emplace_back();
    const Look& look = out.looks.back();
    if (notesBeside[s].empty()) {
      node.box = {look.w, look.h, shapes::outline(look.shape, look.w, look.h)};
      if (across.w != look.w || across.h != look.h)
        node.across = graph::Box{across.w, across.h, shapes::outline(across.shape, across.w, across.h)};
    } else {
      node.box = enlarged(look, besideOf(notesBeside[s], ir, noteSizes, true), true);
      node.across = enlarged(across, besideOf(notesBeside[s], ir, noteSizes, false), false);
    }
    const int cluster = scopeCluster(st.scope).first;
    if (cluster >= 0) g.clusters[static_cast<std::size_t>(cluster)].nodes.push_back(out.nodeOf[s]);
  }

  // A state id becomes its node, or its cluster for a composite; an unknown id gives a default
  // End.
  auto end = [&](const std::string& id) {
    const auto it = stateIndex.find(id);
    if (it == stateIndex.end()) return graph::End{};
    if (out.nodeOf[it->second] >= 0) return graph::End{graph::End::Kind::node, out.nodeOf[it->second]};
    return graph::End{graph::End::Kind::cluster, clusterOf[it->second]};
  };
  // One edge per transition in order, so the first ir.transitions.size() edges line up with
  // transitions and out.labels; a label without lines is dropped.
  for (const Transition& t : ir.transitions) {
    graph::Edge& e = g.edges.emplace_back();
    e.from = end(t.from);
    e.to = end(t.to);
    std::optional<TextBlock> label;
    if (t.label) {
      TextBlock text = layoutText(*t.label, measure, set.text);
      if (!text.lines.empty()) {
        e.label = graph::Size{text.width, text.height};
        label = std::move(text);
      }
    }
    out.labels.push_back(std::move(label));
  }
  // Notes on composites are nodes of their own, linked by a dotted edge.
  out.noteEdge.assign(ir.notes.size(), -1);
  // A note on a composite becomes a rectangle node in the composite's enclosing cluster, marked by
  // stateOf -1; its edge runs from the note to the composite's cluster.
  for (const Note& n : ir.notes) {
    const auto it = stateIndex.find(n.state);
    if (it == stateIndex.end() || !ir.states[it->second].composite) continue;
    const int node = static_cast<int>(g.nodes.size());
    out.stateOf.push_back(-1);
    const graph::Size& size = noteSizes[static_cast<std::size_t>(n.index)];
    g.nodes.push_back({{size.w, size.h, shapes::outline("rect", size.w, size.h)}, std::nullopt});
    const int cluster = scopeCluster(ir.states[it->second].scope).first;
    if (cluster >= 0) g.clusters[static_cast<std::size_t>(cluster)].nodes.push_back(node);
    out.noteEdge[static_cast<std::size_t>(n.index)] = static_cast<int>(g.edges.size());
    g.edges.push_back({{graph::End::Kind::node, node}, end(n.state), 1, std::nullopt});
  }

  out.placed = layout::layout(g);
  layout::Layout& placed = out.placed;

  // States back to their own size inside their enlarged boxes, notes in their bands.
  out.notes.resize(ir.notes.size());
  out.stateBoxes.assign(ir.states.size(), {});
  // A node the engine did not place stays null, and its state is skipped.
  std::vector<const layout::PlacedNode*> atNode(g.nodes.size(), nullptr);
  for (const layout::PlacedNode& n : placed.nodes) atNode[n.index] = &n;
  for (std::size_t s = 0; s < ir.states.size(); ++s) {
    if (out.nodeOf[s] < 0 || !atNode[static_cast<std::size_t>(out.nodeOf[s])]) continue;
    const layout::PlacedNode& at = *atNode[static_cast<std::size_t>(out.nodeOf[s])];
    if (notesBeside[s].empty()) {
      // Without notes the state fills its node; if the engine used the across box, the look is
      // remade left to right to match.
      out.stateBoxes[s] = {at.x - at.w / 2, at.y - at.h / 2, at.w, at.h};
      if (at.across) out.looks[s] = lookOf(ir.states[s], set, measure, graph::Direction::LR);
      continue;
    }
    // The state sits just past the left band across the flow and is centred along it.
    const bool vertical = !at.across;
    if (!vertical) out.looks[s] = lookOf(ir.states[s], set, measure, graph::Direction::LR);
    const Look& look = out.looks[s];
    const Beside b = besideOf(notesBeside[s], ir, noteSizes, vertical);
    const double left = at.x - at.w / 2, top = at.y - at.h / 2;
    const double cx = vertical ? left + b.leftBand + look.w / 2 : at.x;
    const double cy = vertical ? at.y : top + b.leftBand + look.h / 2;
    out.stateBoxes[s] = {layout::hundredths(cx - look.w / 2), layout::hundredths(cy - look.h / 2), look.w, look.h};
    const shapes::Placed inner{look.shape, cx, cy, look.w, look.h};
    // Notes are centred along the state: along starts half the stack's length before its centre.
    // The left band starts at the box's edge, the right band kNoteGap past the state, and each
    // note is centred in its band less the gap. Example: a left band of 116 puts note centres 50
    // in from the box's edge.
    auto stack = [&](const std::vector<int>& side, bool first, double band, double length) {
      double along = (vertical ? cy : cx) - length / 2;
      for (int n : side) {
        const graph::Size& size = noteSizes[static_cast<std::size_t>(n)];
        const double bandStart = first ? (vertical ? left : top)
                                       : (vertical ? cx + look.w / 2 + kNoteGap : cy + look.h / 2 + kNoteGap);
        const double centre = bandStart + (band - kNoteGap) / 2;
        layout::Box box = vertical ? layout::Box{centre - size.w / 2, along, size.w, size.h}
                                   : layout::Box{along, centre - size.h / 2, size.w, size.h};
        box = {layout::hundredths(box.x), layout::hundredths(box.y), box.w, box.h};
        const Point noteCentre{box.x + box.w / 2, box.y + box.h / 2};
        // The connector runs from the state's outline toward the note centre to where it enters
        // the note; right notes list the state end first, left notes the note end first.
        const Point from = shapes::clip(inner, noteCentre);
        const Point to = layout::entry(box, from, noteCentre);
        const Point a{layout::hundredths(from.x), layout::hundredths(from.y)};
        const Point c{layout::hundredths(to.x), layout::hundredths(to.y)};
        const Side noteSide = ir.notes[static_cast<std::size_t>(n)].side;
        out.notes[static_cast<std::size_t>(n)] = {box, noteSide == Side::right ? std::vector<Point>{a, c}
                                                                              : std::vector<Point>{c, a}};
        along += (vertical ? size.h : size.w) + kNoteGap;
      }
    };
    stack(b.left, true, b.leftBand, b.leftStack);
    stack(b.right, false, b.rightBand, b.rightStack);
    const layout::Box outer{left, top, at.w, at.h};
    // Only transition edges are scanned, and only their ends at this node are moved onto the
    // state.
    for (std::size_t e = 0; e < ir.transitions.size(); ++e) {
      auto& route = placed.edges[e];
      if (!route) continue;
      if (g.edges[e].from.kind == graph::End::Kind::node && g.edges[e].from.index == out.nodeOf[s])
        onto(route->points, true, outer, inner);
      if (g.edges[e].to.kind == graph::End::Kind::node && g.edges[e].to.index == out.nodeOf[s])
        onto(route->points, false, outer, inner);
    }
  }
  // A note on a composite takes the box of its own placed node, found through the from end of its
  // edge.
  for (const Note& n : ir.notes) {
    const int edge = out.noteEdge[static_cast<std::size_t>(n.index)];
    if (edge < 0) continue;
    const layout::PlacedNode* at = atNode[g.edges[static_cast<std::size_t>(edge)].from.index];
    if (at) out.notes[static_cast<std::size_t>(n.index)].box = {at->x - at->w / 2, at->y - at->h / 2, at->w, at->h};
  }
  return out;
}

}  // namespace pw::diagram::state
