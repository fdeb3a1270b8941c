/*
 * Writes a pie chart as SVG. `sector` turns a slice's angles into path data for a wedge, a ring
 * sector or a full circle. `render` then emits, in this order, the slice groups with their
 * optional percentages, an outline circle on the pie's centre, the legend rows and the title.
 * Slices and swatches are coloured by rank from the theme's 12-colour table, so a slice and its
 * legend row always match. `draw` runs `layout` with the `Ir`'s own config before calling
 * `render`.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kinds/pie/pie.h"
#include "math/portable_math.h"
#include "source/source.h"
#include "svg/svg.h"
#include "text/codepoints.h"

namespace pw::diagram::pie {

namespace {

constexpr double kPi = std::numbers::pi;

using Colours = std::array<std::string_view, 12>;

struct ThemeColours {
  std::string_view theme;
  Colours colours;
};

// One table of 12 colours for each of five themes. The first entry doubles as the fallback for any
// other theme name.
constexpr ThemeColours kSliceColours[] = {
    {"default",
     {"#B9B9FF", "#FFFFAA", "#C8E6A0", "#FFB3B3", "#A6D4FF", "#FFD59E", "#D9B3FF", "#9EE6D4",
      "#E0E0E0", "#FFC8E6", "#C2C2F0", "#F0E68C"}},
    {"neutral",
     {"#D9D9D9", "#BFBFBF", "#A6A6A6", "#8C8C8C", "#F2F2F2", "#737373", "#CCCCCC", "#B3B3B3",
      "#999999", "#E6E6E6", "#808080", "#666666"}},
    {"dark",
     {"#4E4E9E", "#8C8C3A", "#4C7A3A", "#9E4E4E", "#3A6A8C", "#8C6A3A", "#6A4E9E", "#3A8C7A",
      "#6A6A6A", "#9E4E7A", "#4E6A9E", "#7A8C3A"}},
    {"forest",
     {"#CDE498", "#A3D06D", "#6EAA49", "#F2F0B2", "#8FCB78", "#D9EBB0", "#B5D99C", "#E8F5C8",
      "#7FB069", "#C5E0A5", "#9BC48A", "#F0FFD8"}},
    {"base",
     {"#FFE0B2", "#FFCC80", "#E6C28A", "#FFF4DD", "#F5D6A8", "#E8B96A", "#FFEBCC", "#D9A55A",
      "#FFD699", "#F0C987", "#FFE8C8", "#E0B070"}},
};

// `x,y` of the point at distance d and angle t (clockwise from twelve o'clock).
void appendPoint(std::string& out, double cx, double cy, double d, double t) {
  // Angle 0 points up and angles grow clockwise, with y growing downward. So x adds the sine and y
  // subtracts the cosine; for example, t = π/2 gives (cx + d, cy).
  appendNum(out, cx + math::sin(t) * d);
  out += ',';
  appendNum(out, cy - math::cos(t) * d);
}

// Writes the arc command, the radii, an x-axis rotation of 0 and the two flags, followed by a
// trailing space. The caller must append the end point.
void appendArc(std::string& out, double r, int large, int sweep) {
  out += 'A';
  appendNum(out, r);
  out += ',';
  appendNum(out, r);
  out += " 0 ";
  out += char('0' + large);
  out += ' ';
  out += char('0' + sweep);
  out += ' ';
}

}  // namespace

const Colours& sliceColours(std::string_view theme) {
  // Themes are matched by exact name.
  for (const ThemeColours& entry : kSliceColours) {
    if (entry.theme == theme) return entry.colours;
  }
  return kSliceColours[0].colours;
}

std::string sector(double cx, double cy, double rInner, double rOuter, double a0, double a1) {
  std::string d;
  // Within 1e-9 of a full turn, one arc would start and end on the same point and draw nothing. So
  // each circle is drawn as two half-turn arcs through the opposite point.
  if (a1 - a0 >= 2 * kPi - 1e-9) {
    // Two half turns: one arc cannot end where it starts.
    for (auto [r, sweep] : {std::pair{rOuter, 1}, std::pair{rInner, 0}}) {
      // With no hole only the outer circle is drawn. When there is a hole, the inner circle runs
      // with sweep 0, against the outer one, leaving the hole unfilled.
      if (r <= 0) continue;
      d += 'M';
      appendPoint(d, cx, cy, r, a0);
      appendArc(d, r, 1, sweep);
      appendPoint(d, cx, cy, r, a0 + kPi);
      appendArc(d, r, 1, sweep);
      appendPoint(d, cx, cy, r, a0);
      d += 'Z';
    }
    return d;
  }
  // Flags the long way round for any span over half a turn. For example, 1.5π gives 1 and π/2
  // gives 0.
  const int large = a1 - a0 > kPi ? 1 : 0;
  // A ring sector goes clockwise along the outer arc, across to the inner radius at the end angle,
  // and back counterclockwise along the inner arc to the start angle.
  if (rInner > 0) {
    d += 'M';
    appendPoint(d, cx, cy, rOuter, a0);
    appendArc(d, rOuter, large, 1);
    appendPoint(d, cx, cy, rOuter, a1);
    d += 'L';
    appendPoint(d, cx, cy, rInner, a1);
    appendArc(d, rInner, large, 0);
    appendPoint(d, cx, cy, rInner, a0);
    d += 'Z';
    return d;
  }
  // Without a hole the sector is a wedge from the centre, such as `M174,174L174,34A… 34,174Z` for
  // twelve to nine o'clock.
  d += 'M';
  appendNum(d, cx);
  d += ',';
  appendNum(d, cy);
  d += 'L';
  appendPoint(d, cx, cy, rOuter, a0);
  appendArc(d, rOuter, large, 1);
  appendPoint(d, cx, cy, rOuter, a1);
  d += 'Z';
  return d;
}

std::string render(const Ir& /*ir*/, const Layout& layout, const DrawOptions& options) {
  const Palette& palette = options.palette;
  const Colours& colours = sliceColours(options.theme);
  std::string out = open(SvgFrame{layout.width, layout.height, options.roleDescription, "pie",
                                  options.theme, options.fontSize, options.title.value_or(""),
                                  options.desc.value_or("")});
  const std::string edge = esc(palette.edge);
  const std::string nodeText = R"( fill=")" + esc(palette.nodeText) + '"';

  out += R"(<g class="slices">)";
  for (const SliceLayout& s : layout.slices) {
    // Slices with no angle, including every slice when all values are 0, draw nothing here but
    // still get a legend row.
    if (!(s.end - s.start > 0)) continue;
    out += R"(<g class="slice slice-)";
    out += std::to_string(s.rank);
    out += R"(" data-id=")";
    out += std::to_string(s.index);
    out += R"("><path d=")";
    // The slice's own centre is used, so a highlighted slice is drawn moved out while the outline
    // below keeps the pie's centre.
    out += sector(s.cx, s.cy, layout.inner, layout.r, s.start, s.end);
    out += R"(" fill=")";
    // Colours repeat every 12 ranks, so rank 12 shares rank 0's colour.
    out += colours[std::size_t(s.rank) % colours.size()];
    out += R"(" stroke=")";
    out += edge;
    out += R"(" stroke-width="1"/>)";
    if (s.label) {
      const Box& b = s.label->box;
      out += R"(<g class="slice-label">)";
      // The percentage is centred on its box.
      out += textAt(s.label->block, b.x + b.width / 2, b.y + b.height / 2, nodeText);
      out += "</g>";
    }
    out += "</g>";
  }
  out += "</g>";

  out += R"(<circle class="pie-outline" cx=")";
  appendNum(out, layout.cx);
  out += R"(" cy=")";
  appendNum(out, layout.cy);
  out += R"(" r=")";
  appendNum(out, layout.r);
  out += R"(" fill="none" stroke=")";
  out += edge;
  out += R"(" stroke-width=")";
  // The theme variable is read within 2 to 20, with 2 as the default.
  appendNum(out, strokeWidthVariable(palette.themeVariables.find("pieOuterStrokeWidth"), 2, 20));
  out += R"("/>)";

  const std::string edgeText = R"( fill=")" + esc(palette.edgeText) + '"';
  out += R"(<g class="legend">)";
  for (const LegendRow& row : layout.legend) {
    out += R"(<g class="legend-item" data-id=")";
    out += std::to_string(row.index);
    out += R"(">)";
    appendRectOpen(out, row.swatch.x, row.swatch.y, row.swatch.width, row.swatch.height);
    out += R"( fill=")";
    out += colours[std::size_t(row.rank) % colours.size()];
    out += R"(" stroke=")";
    out += edge;
    out += R"(" stroke-width="1"/>)";
    const Box& b = row.text.box;
    // Legend text is left-aligned from the box's left edge and centred vertically in it.
    out += textAt(row.text.block, b.x, b.y + b.height / 2, edgeText, "start");
    out += "</g>";
  }
  out += "</g>";

  if (layout.title) {
    const Box& b = layout.title->box;
    // The title is written last, centred on its box, in bold with the palette's title colour.
    out += textAt(layout.title->block, b.x + b.width / 2, b.y + b.height / 2,
                  R"( class="title" fill=")" + esc(palette.title) + R"(" font-weight="bold")");
  }
  out += "</svg>";
  return out;
}

std::string draw(const Ir& ir, const DrawOptions& options) {
  // Layout settings come from the `Ir`'s config, while measuring and font size come from the draw
  // options.
  return render(ir, layout(ir, LayoutOptions{options.measure, options.fontSize, ir.config}),
                options);
}

}  // namespace pw::diagram::pie
