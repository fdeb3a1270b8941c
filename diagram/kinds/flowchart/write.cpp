/*
 * Renders a laid-out flowchart as one SVG string. `render` opens the frame, then writes each
 * visible edge's path and label into two side buffers. Meanwhile a `Markers` registry collects one
 * head definition per head kind and colour, and those definitions are emitted as `<defs>` before
 * anything is drawn. An optional heading goes in a band on top, with the chart wrapped in a group
 * translated below it. Cluster, edge, edge-label and node groups follow in that order, so later
 * groups paint over earlier ones. Layout indices that have no matching IR or label entry are
 * skipped, and unknown curve names are reported through the options' warnings and drawn as basis.
 */
#include "kinds/flowchart/write.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "diagnostics/codes.h"
#include "layout/box_geometry.h"
#include "math/portable_math.h"
#include "svg/shapes.h"
#include "svg/svg.h"

namespace pw::diagram::flowchart {

namespace {

// Class names the writer gives its own elements, handed to `classList` together with each
// element's user classes.
constexpr std::array<std::string_view, 5> kReserved = {"zel-diagram", "node", "edge", "edge-label",
                                                       "cluster"};
// The only curve names passed to `curvePath`; any other name triggers a warning and falls back to
// basis.
constexpr std::array<std::string_view, 5> kCurves = {"basis", "linear", "step", "stepBefore",
                                                     "stepAfter"};

// How far an arrowhead pulls its end of the route back, and the shortest segment it may pull.
constexpr double kArrowPull = 4;
// A segment of 6 or less keeps its full length, so the pull of 4 never moves an end past its
// neighbour point.
constexpr double kArrowMinSegment = 6;
// Room either side of a title that is wider than the chart.
constexpr double kTitleMargin = 8;

std::string valueOr(const StyleMap& map, std::string_view key, std::string_view fallback) {
  const auto it = map.find(key);
  return it != map.end() ? it->second : std::string(fallback);
}

// The paint's text attributes with `fill` defaulting to `colour`.
std::string textAttrs(const Paint& paint, std::string_view colour) {
  // Works on a copy so the shared paint is not changed; `try_emplace` keeps any fill the paint
  // already sets.
  StyleMap text = paint.text;
  text.try_emplace("fill", colour);
  return attrs(text, kTextOrder);
}

// Writes the attribute with a leading space, so it must go inside an open tag.
void appendTranslate(std::string& out, double x, double y) {
  out += R"( transform="translate()";
  appendNum(out, x);
  out += ' ';
  appendNum(out, y);
  out += ")\"";
}

// Moves `end` towards `toward` by the arrow's pull, unless the segment is too short for it.
void pullBack(Point& end, const Point& toward) {
  // Example: end (0,0), toward (0,10) gives length 10, which is more than 6, so end becomes (0,4).
  // A zero-length segment returns before the division.
  const double dx = toward.x - end.x;
  const double dy = toward.y - end.y;
  const double length = math::hypot(dx, dy);
  if (length <= kArrowMinSegment) return;
  end.x += dx / length * kArrowPull;
  end.y += dy / length * kArrowPull;
}

// Precedence is the edge default's curve, then a string `flowchart.curve` in the config, then
// basis; a non-string config value is ignored. The returned view points into `ir`.
std::string_view defaultCurve(const Ir& ir) {
  if (ir.linkDefault.curve) return *ir.linkDefault.curve;
  if (const Value* section = ir.config.find("flowchart")) {
    if (const Value* curve = section->find("curve"); curve && curve->isString()) {
      return curve->asString();
    }
  }
  return "basis";
}

struct Marker {
  std::string_view kind;
  std::string colour;
  std::string id;
};

// Hands out one id per distinct (kind, colour) pair, found by linear search. Ids take the form
// prefix-kind-index, e.g. "p-<kind>-0" for the first one, so equal heads in equal colours share
// one definition.
class Markers {
 public:
  explicit Markers(std::string_view prefix) : prefix_(prefix) {}

  const std::string& id(std::string_view kind, std::string_view colour) {
    for (const Marker& m : markers_) {
      if (m.kind == kind && m.colour == colour) return m.id;
    }
    std::string id(prefix_);
    id += '-';
    id += kind;
    id += '-';
    id += std::to_string(markers_.size());
    markers_.push_back(Marker{kind, std::string(colour), std::move(id)});
    return markers_.back().id;
  }

  // Emits nothing when no edge used a head, so the SVG gets no empty `<defs>`.
  void appendDefs(std::string& out) const {
    if (markers_.empty()) return;
    out += "<defs>";
    for (const Marker& m : markers_) out += headMarker(m.id, m.kind, m.colour);
    out += "</defs>";
  }

 private:
  // A view only: the prefix string passed in must outlive this object.
  std::string_view prefix_;
  std::vector<Marker> markers_;
};

// Writes ` attribute="url(#id)"` with the id escaped.
void appendMarker(std::string& out, std::string_view attribute, const std::string& id) {
  out += ' ';
  out += attribute;
  out += R"(="url(#)";
  appendEsc(out, id);
  out += ")\"";
}

// Appends the edge's `<path>` to `paths` and its optional label group to `labels`. The stroke
// colour also keys the marker, so each head is defined in its line's colour.
void appendEdge(std::string& paths, std::string& labels, Markers& markers, const Edge& edge,
                const layout::EdgeRoute& route, const TextBlock* text, const Paint& paint,
                std::string_view fallbackCurve, const WriteOptions& options) {
  const std::string colour = valueOr(paint.shape, "stroke", options.palette.edge);

  std::string_view curve = edge.curve ? std::string_view(*edge.curve) : fallbackCurve;
  if (std::find(kCurves.begin(), kCurves.end(), curve) == kCurves.end()) {
    // The reported curve name is cut to 30 by `cutUnits`.
    options.warnings.push_back(Diagnostic{codes::curve, edge.line, edge.column,
                                          cutUnits(curve, 30) + " drawn as basis"});
    curve = "basis";
  }

  // Copied so the arrow pull-back does not change the layout's route; a route with fewer than two
  // points is drawn unpulled.
  std::vector<Point> points = route.points;
  const std::size_t n = points.size();
  if (n >= 2 && edge.end == Head::Arrow) pullBack(points[n - 1], points[n - 2]);
  if (n >= 2 && edge.start == Head::Arrow) pullBack(points[0], points[1]);

  const std::string strokeClass = "edge-" + std::string(name(edge.stroke));
  const std::array<std::string_view, 2> own = {"edge", strokeClass};
  paths += R"(<path class=")";
  appendEsc(paths, classList(own, edge.classes, kReserved));
  paths += '"';
  if (edge.id) {
    paths += R"( data-id=")";
    appendEsc(paths, *edge.id);
    paths += '"';
  }
  paths += R"( d=")";
  paths += curvePath(points, curve);
  paths += '"';

  StyleMap style;
  style["fill"] = "none";
  style["stroke"] = colour;
  // A stroke width set in the paint wins; otherwise 3.5 for thick edges and 2 for the rest.
  style["stroke-width"] =
      valueOr(paint.shape, "stroke-width", edge.stroke == Stroke::Thick ? "3.5" : "2");
  // A dash array set in the paint overrides the dotted default of "3 3".
  if (const auto it = paint.shape.find("stroke-dasharray"); it != paint.shape.end()) {
    style["stroke-dasharray"] = it->second;
  } else if (edge.stroke == Stroke::Dotted) {
    style["stroke-dasharray"] = "3 3";
  }
  // Of the paint's other shape keys, only these two opacities reach the edge path.
  for (std::string_view key : {"opacity", "stroke-opacity"}) {
    if (const auto it = paint.shape.find(key); it != paint.shape.end()) {
      style[std::string(key)] = it->second;
    }
  }
  paths += attrs(style, kShapeOrder);
  if (edge.start != Head::None) {
    appendMarker(paths, "marker-start", markers.id(name(edge.start), colour));
  }
  if (edge.end != Head::None) {
    appendMarker(paths, "marker-end", markers.id(name(edge.end), colour));
  }
  paths += "/>";

  // A label is drawn only when the layout placed a box for it and the text has lines. The box's x
  // and y are its centre, so the rect is offset by half its size and the text sits at the origin.
  if (route.label && text && !text->lines.empty()) {
    const layout::EdgeLabelBox& box = *route.label;
    labels += R"(<g class="edge-label")";
    appendTranslate(labels, box.x, box.y);
    labels += '>';
    appendRectOpen(labels, -box.w / 2, -box.h / 2, box.w, box.h);
    labels += R"( fill=")";
    appendEsc(labels, options.palette.labelBg);
    labels += R"("/>)";
    labels += textAt(*text, 0, 0, textAttrs(paint, options.palette.edgeText));
    labels += "</g>";
  }
}

// The paint's shape values win, and missing ones take the palette colours and a width of 1. The
// title is centred horizontally, with its vertical centre midway through the pad plus title band,
// e.g. y 10, pad 8, titleH 20 gives 24.
void appendCluster(std::string& out, const Cluster& cluster, const TextBlock& title,
                   const layout::ClusterBox& box, const WriteOptions& options) {
  const Paint& paint = options.paints.cluster(cluster.id);
  const Palette& palette = options.palette;
  constexpr std::array<std::string_view, 1> own = {"cluster"};
  out += R"(<g class=")";
  appendEsc(out, classList(own, cluster.classes, kReserved));
  out += R"(" data-id=")";
  appendEsc(out, cluster.id);
  out += R"(">)";
  appendRectOpen(out, box.x, box.y, box.w, box.h);
  StyleMap shape = paint.shape;
  shape.try_emplace("fill", palette.clusterFill);
  shape.try_emplace("stroke", palette.clusterStroke);
  shape.try_emplace("stroke-width", "1");
  out += attrs(shape, kShapeOrder);
  out += "/>";
  out += textAt(title, box.x + box.w / 2, box.y + (box.pad + box.titleH) / 2,
                textAttrs(paint, palette.clusterText));
  out += "</g>";
}

// The group is translated to the node's position, the shape is drawn at size w × h in local
// coordinates, and the label is offset by the look's dx and dy passed through
// `layout::hundredths`.
void appendNode(std::string& out, const Node& node, const TextBlock& text, const NodeLook& look,
                const layout::PlacedNode& at, const WriteOptions& options) {
  const Paint& paint = options.paints.node(node.id);
  const Palette& palette = options.palette;
  constexpr std::array<std::string_view, 1> own = {"node"};
  out += R"(<g class=")";
  appendEsc(out, classList(own, node.classes, kReserved));
  out += R"(" data-id=")";
  appendEsc(out, node.id);
  out += '"';
  appendTranslate(out, at.x, at.y);
  out += '>';
  const shapes::StyleSets sets =
      shapes::styleSets(paint.shape, palette.nodeFill, palette.nodeStroke);
  out += shapes::draw(node.shape, at.w, at.h, sets);
  if (look.showLabel) {
    out += textAt(text, layout::hundredths(look.dx), layout::hundredths(look.dy),
                  textAttrs(paint, palette.nodeText));
  }
  out += "</g>";
}

}  // namespace

std::string render(const Ir& ir, const Labels& labels, const layout::Layout& layout,
                   const WriteOptions& options) {
  const Palette& palette = options.palette;
  // A heading counts only when it has lines; otherwise no band, title or wrapping group is
  // written.
  const TextBlock* heading =
      options.heading && !options.heading->lines.empty() ? options.heading : nullptr;
  // 6 above and 6 below the heading text.
  const double band = heading ? heading->height + 12 : 0;
  // A title wider than the chart widens the drawing, the chart centred under it.
  const double chartWidth = std::max(1.0, layout.width);
  // Example: chart 100 and heading 150 wide give ceil(150 + 16) = 166, and a shift of 33 centres
  // the chart.
  const double width =
      heading ? std::max(chartWidth, std::ceil(heading->width + 2 * kTitleMargin)) : chartWidth;
  const double shift = (width - chartWidth) / 2;
  const double height = std::max(1.0, layout.height + band);

  std::string out =
      open(SvgFrame{width, height, options.roleDescription, "flowchart", options.theme, labels.fontSize,
                    options.title.value_or(""), options.desc.value_or("")});

  // Edges come first: the markers they use are defined before anything is drawn.
  Markers markers(options.idPrefix);
  std::string paths;
  std::string edgeLabels;
  const std::string_view fallbackCurve = defaultCurve(ir);
  // Edges are paired with routes by index, and any surplus in either list is ignored.
  const std::size_t edgeCount = std::min(ir.edges.size(), layout.edges.size());
  for (std::size_t i = 0; i < edgeCount; ++i) {
    const Edge& edge = ir.edges[i];
    // A missing route means the layout dropped the edge.
    if (!layout.edges[i] || edge.stroke == Stroke::Invisible) continue;
    // An edge without a label entry, or with an empty one, gets no label group.
    const TextBlock* text = i < labels.edges.size() && labels.edges[i] ? &*labels.edges[i] : nullptr;
    appendEdge(paths, edgeLabels, markers, edge, *layout.edges[i], text, options.paints.edge(i),
               fallbackCurve, options);
  }
  // The defs go right after the opening tag, before the heading and every group.
  markers.appendDefs(out);

  if (heading) {
    std::string headingAttrs = R"( class="title" fill=")";
    appendEsc(headingAttrs, palette.title);
    headingAttrs += R"(" font-weight="bold")";
    // The text's vertical centre at 6 + height/2 puts its top at 6 inside the band.
    out += textAt(*heading, width / 2, 6 + heading->height / 2, headingAttrs);
    // This wrapper moves the whole chart below the band and right by `shift`; it is closed after
    // the nodes.
    out += R"(<g transform="translate()";
    appendNum(out, shift);
    out += ' ';
    appendNum(out, band);
    out += ")\">";
  }

  out += R"(<g class="clusters">)";
  // Clusters are drawn in layout order, and boxes whose index has no IR cluster or title are
  // skipped.
  for (const layout::ClusterBox& box : layout.clusters) {
    if (box.index < ir.clusters.size() && box.index < labels.clusters.size())
      appendCluster(out, ir.clusters[box.index], labels.clusters[box.index], box, options);
  }
  out += R"(</g><g class="edges">)";
  out += paths;
  out += R"(</g><g class="edge-labels">)";
  out += edgeLabels;
  out += R"(</g><g class="nodes">)";
  for (const layout::PlacedNode& at : layout.nodes) {
    if (at.index >= ir.nodes.size() || at.index >= labels.nodes.size()) continue;
    // A node placed across uses the `looksAcross` set; an index with no look gets a default
    // `NodeLook`.
    const std::vector<NodeLook>& looks = at.across ? labels.looksAcross : labels.looks;
    const NodeLook look = at.index < looks.size() ? looks[at.index] : NodeLook{};
    appendNode(out, ir.nodes[at.index], labels.nodes[at.index], look, at, options);
  }
  out += "</g>";
  if (heading) out += "</g>";
  out += "</svg>";
  return out;
}

}  // namespace pw::diagram::flowchart
