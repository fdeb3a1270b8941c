/*
 * Writes the SVG of relation-style drawings: marker definitions, edge paths shortened to make room
 * for their markers, label chips, group boxes, and the outer drawing that holds the layers. A
 * MarkerSet records each marker kind and colour that `link` asks for and emits each once in
 * `defs`. All links must therefore be drawn before `drawing` reads it. Element paint is gathered
 * from class definitions and inline styles.
 */
#include "relations/relations.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "math/portable_math.h"
#include "svg/heading.h"
#include "text/codepoints.h"

namespace pw::diagram::relations {

namespace {

enum class Fill { stroke, solid, hollow };

// A marker drawn from path data (and an optional circle) in one of three fills.
struct Shape {
  std::string_view kind;
  // `w` and `h` size both the viewBox and the marker. `refX`, with refY at h/2, is the point
  // placed on the route's end, and `pull` is how far `link` first shortens the route. With refX 0
  // and a pull equal to its width, as for `inheritance` (16), the shape reaches exactly the
  // original end.
  double w, h, refX, pull;
  std::string_view d;
  Fill fill;
  double strokeWidth;
  double cx = 0, cy = 0;  // a hollow circle of radius 4.5 beside the path, when cx > 0
};

constexpr std::array<Shape, 10> kShapes = {{
    {"open", 12, 12, 11, 0, "M1,1L11,6L1,11", Fill::stroke, 1.5},
    {"inheritance", 16, 14, 0, 16, "M0.5,0.5L15.5,7L0.5,13.5z", Fill::hollow, 1.5},
    {"composition", 18, 12, 0, 18, "M0,6L9,0.5L18,6L9,11.5z", Fill::solid, 1},
    {"aggregation", 18, 12, 0, 18, "M0.5,6L9,0.75L17.5,6L9,11.25z", Fill::hollow, 1.5},
    {"lollipop", 12, 12, 0, 12, "", Fill::hollow, 1.5},
    {"one", 18, 16, 18, 0, "M9,1L9,15", Fill::stroke, 1.5},
    {"only-one", 18, 16, 18, 0, "M6,1L6,15M11,1L11,15", Fill::stroke, 1.5},
    {"zero-or-one", 24, 16, 24, 0, "M15,1L15,15", Fill::stroke, 1.5, 7, 8},
    {"one-or-more", 24, 18, 24, 0, "M10,1L10,17M12,9L24,1M12,9L24,17", Fill::stroke, 1.5},
    {"zero-or-more", 28, 18, 28, 0, "M16,9L28,1M16,9L28,17", Fill::stroke, 1.5, 8, 9},
}};

// The largest `pull` among the shapes; pullBack places its turn just beyond this distance.
constexpr double kLongestPull = 18;

// nullptr for any kind not in kShapes, such as `arrow`.
const Shape* shapeOf(std::string_view kind) {
  const auto it = std::find_if(kShapes.begin(), kShapes.end(),
                               [&](const Shape& s) { return s.kind == kind; });
  return it == kShapes.end() ? nullptr : &*it;
}

// The flowchart heads, drawn by the shared arrowhead writer.
bool isHead(std::string_view kind) {
  return std::find(kHeads.begin(), kHeads.end(), kind) != kHeads.end();
}

void appendAttr(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  appendEsc(out, value);
  out += '"';
}

void appendNumAttr(std::string& out, std::string_view name, double value) {
  out += ' ';
  out += name;
  out += "=\"";
  appendNum(out, value);
  out += '"';
}

std::string shapeMarker(const Shape& s, std::string_view id, std::string_view colour,
                        std::string_view background) {
  std::string out = "<marker";
  appendAttr(out, "id", id);
  out += R"( viewBox="0 0 )";
  appendNum(out, s.w);
  out += ' ';
  appendNum(out, s.h);
  out += '"';
  appendNumAttr(out, "refX", s.refX);
  appendNumAttr(out, "refY", s.h / 2);
  // userSpaceOnUse keeps the sizes in drawing units, unscaled by the line's width.
  // auto-start-reverse lets one definition serve both ends, flipped at the start.
  out += R"( markerUnits="userSpaceOnUse")";
  appendNumAttr(out, "markerWidth", s.w);
  appendNumAttr(out, "markerHeight", s.h);
  out += R"( orient="auto-start-reverse">)";
  std::string paint;
  switch (s.fill) {
    case Fill::stroke:
      paint = R"( fill="none")";
      break;
    case Fill::solid:
      appendAttr(paint, "fill", colour);
      break;
    // Hollow shapes are filled with the background rather than left empty, so they cover what lies
    // under them.
    case Fill::hollow:
      appendAttr(paint, "fill", background);
      break;
  }
  appendAttr(paint, "stroke", colour);
  appendNumAttr(paint, "stroke-width", s.strokeWidth);
  // `lollipop` has no path data; its circle stands in for it.
  if (s.kind == "lollipop") {
    out += R"(<circle cx="6" cy="6" r="5")" + paint + "/>";
  } else {
    out += "<path";
    appendAttr(out, "d", s.d);
    out += paint + "/>";
  }
  // Only `zero-or-one` and `zero-or-more` set cx, which adds an open circle beside their bars or
  // fork.
  if (s.cx > 0) {
    out += "<circle";
    appendNumAttr(out, "cx", s.cx);
    appendNumAttr(out, "cy", s.cy);
    out += R"( r="4.5")";
    appendAttr(out, "fill", background);
    appendAttr(out, "stroke", colour);
    out += R"( stroke-width="1.5"/>)";
  }
  out += "</marker>";
  return out;
}

// Pulls the route's last point E back by `by` along its last segment, so that the marker along
// it reaches E; the points nearer E than `by` are dropped. When some were, the line turns onto
// the marker's line just past its base: heading from the last point kept straight for the
// marker would cut the corner the route turned, across the boxes beside its end. Nothing
// changes when the whole route is no longer than 1.2 × `by`.
void pullBack(std::vector<Point>& points, double by) {
  // Example: a route (0,0),(100,0),(100,10) with `by` 16. The length 110 is more than 19.2.
  // (100,0) is 10 from E, within 16, so it goes, leaving (0,0), which lies 100 off the marker's
  // line. The route becomes (0,0),(100,-9),(100,-6): it turns at 19 (18 + 1) from E, then ends 16
  // from E for the marker.
  if (by <= 0 || points.size() < 2) return;
  double length = 0;
  for (std::size_t i = 1; i < points.size(); ++i)
    length += math::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  if (length <= 1.2 * by) return;
  const Point end = points.back();
  auto away = [&](const Point& p) { return math::hypot(p.x - end.x, p.y - end.y); };
  std::size_t k = points.size() - 1;
  while (k > 0 && away(points[k - 1]) == 0) --k;
  if (k == 0) return;
  const Point last = points[k - 1];
  const double lastLength = away(last);
  while (k > 0 && away(points[k - 1]) <= by) --k;
  if (k == 0) return;
  const Point kept = points[k - 1];
  const Point u{(last.x - end.x) / lastLength, (last.y - end.y) / lastLength};
  auto along = [&](double d) { return Point{end.x + u.x * d, end.y + u.y * d}; };
  // How far the last point kept lies off the marker's line.
  const double off = std::abs((kept.x - end.x) * u.y - (kept.y - end.y) * u.x);
  points.resize(k);
  // A kept point off the line gets a turn point past the longest marker's base, so the last
  // stretch runs along the marker's line. A point already on that line needs no turn.
  if (off > 0.5) points.push_back(along(std::max(by, kLongestPull) + 1));
  points.push_back(along(by));
}

}  // namespace

bool isMarker(std::string_view kind) {
  return std::find(std::begin(kMarkers), std::end(kMarkers), kind) != std::end(kMarkers);
}

double shortening(std::string_view kind) {
  // `arrow` has no Shape yet still shortens by 4. Other kinds without a shape, heads among them,
  // shorten by 0.
  if (kind == "arrow") return 4;
  const Shape* s = shapeOf(kind);
  return s ? s->pull : 0;
}

std::optional<std::string> MarkerSet::use(std::string_view kind, std::string_view colour) {
  if (!isMarker(kind)) return std::nullopt;
  for (const Used& u : used_) {
    // The same kind and colour reuse one definition, and the list index in the id keeps ids
    // distinct. Kinds outside kMarkers give nullopt, so `link` writes no marker attribute for
    // them.
    if (u.kind == kind && u.colour == colour) return u.id;
  }
  std::string id = prefix_ + "-" + std::string(kind) + "-" + std::to_string(used_.size());
  used_.push_back({std::string(kind), std::string(colour), id});
  return id;
}

std::string MarkerSet::defs() const {
  if (used_.empty()) return {};
  std::string out = "<defs>";
  for (const Used& u : used_) {
    if (const Shape* s = shapeOf(u.kind)) {
      out += shapeMarker(*s, u.id, u.colour, background_);
    } else if (isHead(u.kind)) {
      out += headMarker(u.id, u.kind, u.colour);
    }
  }
  out += "</defs>";
  return out;
}

std::string link(std::vector<Point> points, const LinkOptions& options) {
  // The end is pulled back first. Reversing lets the same routine pull back the start, and the
  // second reverse restores the order. The start's 1.2 × pull check sees the already shortened
  // route.
  pullBack(points, shortening(options.end));
  std::reverse(points.begin(), points.end());
  pullBack(points, shortening(options.start));
  std::reverse(points.begin(), points.end());
  std::string out = "<path";
  appendAttr(out, "class", options.cls);
  if (options.dataId) appendAttr(out, "data-id", *options.dataId);
  appendAttr(out, "d", curvePath(points, options.curve));
  out += R"( fill="none")";
  appendAttr(out, "stroke", options.colour);
  appendNumAttr(out, "stroke-width", options.width);
  if (options.dotted) out += R"( stroke-dasharray="5 4")";
  if (options.markers) {
    if (auto id = options.markers->use(options.start, options.colour))
      out += " marker-start=\"url(#" + esc(*id) + ")\"";
    if (auto id = options.markers->use(options.end, options.colour))
      out += " marker-end=\"url(#" + esc(*id) + ")\"";
  }
  out += "/>";
  return out;
}

void appendTranslate(std::string& out, double x, double y) {
  out += R"( transform="translate()";
  appendNum(out, x);
  out += ' ';
  appendNum(out, y);
  out += ")\"";
}

std::string chip(const TextBlock& text, const layout::Box& box, const Palette& palette,
                 std::string_view cls, std::string_view size) {
  if (text.lines.empty()) return {};
  std::string out = "<g";
  appendAttr(out, "class", cls);
  // The group is moved to the box's centre, so the rectangle and the text are laid out around
  // (0,0).
  appendTranslate(out, box.x + box.w / 2, box.y + box.h / 2);
  out += '>';
  appendRectOpen(out, -box.w / 2, -box.h / 2, box.w, box.h);
  appendAttr(out, "fill", palette.labelBg);
  out += "/>";
  std::string attrs;
  appendAttr(attrs, "fill", palette.edgeText);
  if (!size.empty()) appendAttr(attrs, "font-size", size);
  out += textAt(text, 0, 0, attrs);
  out += "</g>";
  return out;
}

std::string group(const layout::Box& box, const GroupLook& look, const Palette& palette) {
  std::string out = "<g";
  appendAttr(out, "class", look.cls);
  if (!look.dataId.empty()) appendAttr(out, "data-id", look.dataId);
  out += '>';
  appendRectOpen(out, box.x, box.y, box.w, box.h);
  if (look.dashed) {
    out += R"( fill="none")";
    appendAttr(out, "stroke", palette.clusterStroke);
    out += R"( stroke-width="1" stroke-dasharray="5 4"/>)";
  } else {
    // try_emplace only fills what the paint left unset, so class and inline styles win over the
    // palette. Dashed boxes ignore the paint's shape styles.
    StyleMap shape = look.paint ? look.paint->shape : StyleMap{};
    shape.try_emplace("fill", palette.clusterFill);
    shape.try_emplace("stroke", palette.clusterStroke);
    shape.try_emplace("stroke-width", "1");
    out += attrs(shape, kShapeOrder);
    out += "/>";
  }
  if (look.title) {
    const Paint none;
    out += textAt(*look.title, box.x + box.w / 2, box.y + look.titleBand,
                  textFill(look.paint ? *look.paint : none, palette.clusterText));
  }
  out += "</g>";
  return out;
}

std::string routeLabel(const layout::EdgeRoute& route, const std::optional<TextBlock>& text,
                       const Palette& palette) {
  if (!route.label || !text) return {};
  const layout::EdgeLabelBox& b = *route.label;
  // The label box is given by its centre, while chip takes its top-left corner.
  return chip(*text, {b.x - b.w / 2, b.y - b.h / 2, b.w, b.h}, palette);
}

std::string drawing(std::string_view family, double fontSize, const layout::Layout& layout,
                    const MarkerSet& markers, const Layers& layers, const DrawOptions& options) {
  const HeadingBand band = headingBand(options.heading);
  const double width = widthWithHeading(band, std::max(1.0, layout.width));
  // The height is at least 1, plus the heading band. The layers follow in the order clusters,
  // edges, labels, nodes, so later ones paint on top.
  std::string out = open(SvgFrame{width, std::max(1.0, layout.height + band.height),
                                  options.roleDescription, family, options.theme, fontSize,
                                  options.title.value_or(""), options.desc.value_or("")});
  out += markers.defs();
  appendHeadingOpen(out, band, width, options.palette.title);
  out += R"(<g class="clusters">)";
  out += layers.clusters;
  out += R"(</g><g class="edges">)";
  out += layers.edges;
  out += R"(</g><g class="edge-labels">)";
  out += layers.labels;
  out += R"(</g><g class="nodes">)";
  out += layers.nodes;
  out += "</g>";
  appendHeadingClose(out, band);
  out += "</svg>";
  return out;
}

Paint elementPaint(const ClassDefs& defs, std::span<const std::string> classes,
                   const StyleDecls& style, Diagnostics& warnings, int line, int column) {
  StyleDecls decls;
  auto add = [&](std::string_view name) {
    if (const auto it = defs.find(name); it != defs.end())
      decls.insert(decls.end(), it->second.begin(), it->second.end());
  };
  // The declarations of `default`, then of each class in order, then the inline style are joined
  // for paintOf. Classes without a definition add nothing.
  add("default");
  for (const std::string& name : classes) add(name);
  decls.insert(decls.end(), style.begin(), style.end());
  return paintOf(decls, warnings, PaintContext{false, line, column});
}

std::string textFill(const Paint& paint, std::string_view colour) {
  StyleMap text = paint.text;
  text.try_emplace("fill", colour);
  return attrs(text, kTextOrder);
}

std::string dataIdOr(std::string_view id, std::string_view allowed, std::string fallback) {
  std::size_t count = 0;
  // Counts UTF-16 units: one per character and one more above U+FFFF, with the limit test coming
  // before that extra unit. A character that is neither a letter, a digit nor an ASCII byte in
  // `allowed`, too many units, or an empty id gives the fallback.
  for (std::size_t i = 0; i < id.size();) {
    std::size_t length = 1;
    const char32_t cp = decodeAt(id, i, &length);
    const bool ok = isLetterOrDigit(cp) || (cp < 128 && allowed.find(char(cp)) != std::string_view::npos);
    if (!ok || ++count > 120) return fallback;
    count += cp > 0xFFFF ? 1 : 0;
    i += length;
  }
  return count == 0 ? fallback : std::string(id);
}

}  // namespace pw::diagram::relations
