/*
 * Turns a quadrant chart's layout into one SVG string. It appends, in order, the quadrant
 * rectangles and their labels, the plot's internal cross and outer border, the axis labels, the
 * points and the title, then closes the svg element. Each colour comes from a string theme
 * variable that acceptColour accepts, and otherwise from a palette default. Quadrant fills default
 * to the node fill mixed toward white, or toward black on the dark theme. draw builds the layout
 * from the Ir and options and hands it to render, which reads point styles from ir.points by each
 * laid-out point's index.
 */
#include <algorithm>
#include <cctype>
#include <cmath>

#include "kinds/quadrant/quadrant.h"
#include "svg/palette.h"
#include "svg/svg.h"

namespace pw::diagram::quadrant {

namespace {

// True only for '#' followed by exactly six hex digits, the one form mix can split into channels;
// "#fff" or a colour name fails.
bool isHex6(std::string_view c) {
  return c.size() == 7 && c[0] == '#' &&
         std::all_of(c.begin() + 1, c.end(), [](char h) { return std::isxdigit(static_cast<unsigned char>(h)); });
}

// Channel i (0 red, 1 green, 2 blue) is read from the two hex digits at offset 1+2i, so for
// "#1A2B3C" with i=1 it reads "2B", which is 43. Callers check isHex6 first, so stoi always sees
// two hex digits.
int channel(std::string_view c, int i) {
  return std::stoi(std::string(c.substr(std::size_t(1 + 2 * i), 2)), nullptr, 16);
}

// A theme variable when it is a colour, else `fallback`.
std::string themed(const Palette& palette, std::string_view key, std::string_view fallback) {
  const Value* v = palette.themeVariables.find(key);
  const std::optional<std::string> c =
      v && v->isString() ? acceptColour(v->asString()) : std::nullopt;
  return c ? *c : std::string(fallback);
}

// Reads the width from the quadrantChart config section through numberSetting, bounded to 0..20,
// with `fallback` when the setting is absent.
double borderWidth(const Value& config, std::string_view key, double fallback) {
  return numberSetting(config, "quadrantChart", key, fallback, 0, 20, false);
}

// Produces attribute text with a leading space, meant to be appended inside a text element's
// opening tag.
std::string fill(std::string_view colour, double size, bool bold = false) {
  std::string out = R"( fill=")" + esc(colour) + R"(" font-size=")" + num(size) + '"';
  if (bold) out += R"( font-weight="bold")";
  return out;
}

std::string centred(const TextBox& t, std::string_view extra) {
  return textAt(t.block, t.box.x + t.box.width / 2, t.box.y + t.box.height / 2, extra);
}

}  // namespace

// Interpolates linearly channel by channel: t=0 gives a and t=1 gives b. For a="#204060",
// b="#FFFFFF" and t=0.15, red is 32+(255-32)*0.15=65.45, which rounds to 65 and becomes "41". If
// either colour is not six-digit hex, a is returned unchanged.
std::string mix(std::string_view a, std::string_view b, double t) {
  if (!isHex6(a) || !isHex6(b)) return std::string(a);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "#";
  for (int i = 0; i < 3; ++i) {
    const double ca = channel(a, i), cb = channel(b, i);
    // Rounding half up and then clamping keeps every channel within 0..255, even for t outside
    // 0..1.
    const int v = std::clamp(int(roundHalfUp(ca + (cb - ca) * t)), 0, 255);
    out += kHex[v >> 4];
    out += kHex[v & 15];
  }
  return out;
}

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options) {
  const Palette& p = options.palette;
  std::string out = open(SvgFrame{layout.width, layout.height, options.roleDescription, "quadrant",
                                  options.theme, options.fontSize, options.title.value_or(""),
                                  options.desc.value_or("")});
  const std::string_view towards = options.theme == "dark" ? "#000000" : "#ffffff";

  out += R"(<g class="quadrants">)";
  for (const QuadrantLayout& q : layout.quadrants) {
    const std::string n = std::to_string(q.n);
    // Quadrant n is mixed by 0.15*(n-1), so quadrant 1 keeps the plain node fill and quadrant 4
    // sits 45% of the way toward `towards`. An accepted quadrantNFill theme variable overrides the
    // mix.
    const std::string fillColour =
        themed(p, "quadrant" + n + "Fill", mix(p.nodeFill, towards, 0.15 * (q.n - 1)));
    out += R"(<g class="quadrant quadrant-)" + n + R"(" data-id=")" + n + R"(">)";
    appendRectOpen(out, q.box.x, q.box.y, q.box.width, q.box.height);
    out += R"( fill=")" + esc(fillColour) + R"("/>)";
    if (q.label) {
      out += R"(<g class="quadrant-label">)";
      out += centred(*q.label, fill(themed(p, "quadrant" + n + "TextFill", p.nodeText),
                                    layout.quadrantSize));
      out += "</g>";
    }
    out += "</g>";
  }
  out += "</g>";

  const Box& plot = layout.plot;
  // A single path draws the internal border: a vertical line through the plot's horizontal middle
  // from top to bottom, then a horizontal line through its vertical middle, splitting the plot
  // into four.
  out += R"(<path class="border-internal" d="M)";
  appendNum(out, plot.x + plot.width / 2);
  out += ',';
  appendNum(out, plot.y);
  out += 'V';
  appendNum(out, plot.y + plot.height);
  out += 'M';
  appendNum(out, plot.x);
  out += ',';
  appendNum(out, plot.y + plot.height / 2);
  out += 'H';
  appendNum(out, plot.x + plot.width);
  out += R"(" fill="none" stroke=")" +
         esc(themed(p, "quadrantInternalBorderStrokeFill", p.nodeStroke)) + R"(" stroke-width=")" +
         num(borderWidth(ir.config, "quadrantInternalBorderStrokeWidth", 1)) + R"("/>)";
  // The outer rectangle is written after the cross, so it paints over the cross's ends; its
  // default width is 2 against the cross's 1.
  out += R"(<rect class="border-external" x=")" + num(plot.x) + R"(" y=")" + num(plot.y) +
         R"(" width=")" + num(plot.width) + R"(" height=")" + num(plot.height) + '"';
  out += R"( fill="none" stroke=")" +
         esc(themed(p, "quadrantExternalBorderStrokeFill", p.nodeStroke)) + R"(" stroke-width=")" +
         num(borderWidth(ir.config, "quadrantExternalBorderStrokeWidth", 2)) + R"("/>)";

  out += R"(<g class="axis-labels">)";
  for (const AxisLayout& a : layout.axes) {
    const Box& b = a.text.box;
    const double cx = b.x + b.width / 2, cy = b.y + b.height / 2;
    out += R"(<g class="axis-label )" + std::string(a.key) + '"';
    // Rotated labels turn -90 degrees about the centre of their text box, and the text is drawn at
    // that same centre, so it turns in place.
    if (a.rotate) out += R"( transform="rotate(-90 )" + num(cx) + ' ' + num(cy) + ")\"";
    out += '>';
    // Keys starting with 'x' take the x-axis colour, and every other key takes the y-axis colour.
    const std::string colour = a.key.starts_with('x')
                                   ? themed(p, "quadrantXAxisTextFill", p.edgeText)
                                   : themed(p, "quadrantYAxisTextFill", p.edgeText);
    out += textAt(a.text.block, cx, cy, fill(colour, a.size));
    out += "</g>";
  }
  out += "</g>";

  const std::string pointFill = themed(p, "quadrantPointFill", p.nodeStroke);
  const std::string pointText = fill(themed(p, "quadrantPointTextFill", p.nodeText), layout.pointSize);
  out += R"(<g class="points">)";
  for (const PointLayout& pl : layout.points) {
    // pl.index is used directly as a position in ir.points, so the layout must only emit indices
    // of existing points.
    const PointStyle& style = ir.points[std::size_t(pl.index)].style;
    // A point's own colour takes precedence over the themed point fill.
    const std::string colour = style.color.value_or(pointFill);
    out += R"(<g class="point" data-id=")" + std::to_string(pl.index) + R"("><circle cx=")" +
           num(pl.cx) + R"(" cy=")" + num(pl.cy) + R"(" r=")" + num(pl.r) + R"(" fill=")" +
           esc(colour) + '"';
    // A stroke is written only when the stroke width is positive, and its colour defaults to the
    // point's fill.
    if (style.strokeWidth.value_or(0) > 0) {
      out += R"( stroke=")" + esc(style.strokeColor.value_or(colour)) + R"(" stroke-width=")" +
             num(*style.strokeWidth) + '"';
    }
    out += "/>";
    if (pl.label) out += R"(<g class="point-label">)" + centred(*pl.label, pointText) + "</g>";
    out += "</g>";
  }
  out += "</g>";

  // The title is drawn last, in bold at titleSize, with a class so it can be styled apart.
  if (layout.title) {
    out += centred(*layout.title, R"( class="title")" +
                                      fill(themed(p, "quadrantTitleFill", p.title),
                                           layout.titleSize, true));
  }
  out += "</svg>";
  return out;
}

std::string draw(const Ir& ir, const DrawOptions& options) {
  return render(ir, layout(ir, LayoutOptions{options.measure, options.fontSize, ir.config}),
                options);
}

}  // namespace pw::diagram::quadrant
