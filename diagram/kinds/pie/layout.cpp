/*
 * Lays out a pie chart. An optional bold title sits above, and the pie has a fixed radius with
 * slices drawn clockwise from the top in decreasing value. Percentage labels are kept only when
 * their box lies inside the slice, and the legend sits to the right, centred on the pie. Settings
 * come from the `pie` config section: textPosition, donutHole and highlightSlice. After placement,
 * everything moves down if the legend would rise above the margin, and coordinates are rounded to
 * hundredths.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kinds/pie/pie.h"
#include "math/portable_math.h"
#include "text/number_text.h"

namespace pw::diagram::pie {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kRadius = 140;
constexpr double kMargin = 20;
constexpr double kGap = 14;  // between the pie and what surrounds it; the highlight's shift
constexpr double kLegendGap = 30;
constexpr double kRowGap = 6;

// Rounds half up to hundredths: 3.14159 becomes 314.159, rounds to 314, and gives 3.14.
double round2(double v) {
  return roundHalfUp(v * 100) / 100;
}

Box rounded(Box b) {
  return {round2(b.x), round2(b.y), round2(b.width), round2(b.height)};
}

// Each value's share of the whole; values so large that their sum overflows are scaled first.
std::vector<double> shares(const std::vector<Slice>& slices, double& total) {
  total = 0;
  for (const Slice& s : slices) total += s.value;
  std::vector<double> out;
  out.reserve(slices.size());
  // With a finite sum each share is value / total; a total of 0 gives every slice 0.
  if (std::isfinite(total)) {
    for (const Slice& s : slices) out.push_back(total > 0 ? s.value / total : 0);
    return out;
  }
  // On overflow, values are divided by the largest first. Two values of 1e308 sum to infinity, but
  // scaled they sum to 2, giving shares of 0.5 each.
  double largest = 0;
  for (const Slice& s : slices) largest = std::max(largest, s.value);
  double scaled = 0;
  for (const Slice& s : slices) scaled += s.value / largest;
  for (const Slice& s : slices) out.push_back(s.value / largest / scaled);
  return out;
}

}  // namespace

bool inSector(double x, double y, double cx, double cy, double rInner, double rOuter, double a0,
              double a1) {
  const double dx = x - cx;
  const double dy = y - cy;
  const double d = math::hypot(dx, dy);
  // The 0.01 slack keeps points lying on either rim inside.
  if (d < rInner - 0.01 || d > rOuter + 0.01) return false;
  // A full turn holds every angle, and the apex belongs to every sector it is part of.
  if (a1 - a0 >= kTwoPi - 1e-9 || d < 1e-9) return true;
  // t is the clockwise angle from straight up on a screen where y grows downward. A point right of
  // the centre gives π/2, and one below it gives π.
  double t = math::atan2(dx, -dy);
  if (t < 0) t += kTwoPi;
  return t >= a0 - 1e-9 && t <= a1 + 1e-9;
}

Layout layout(const Ir& ir, const LayoutOptions& options) {
  Layout out;
  const double size = options.fontSize;
  out.fontSize = size;
  const Value* section = options.config.find("pie");
  if (section && !section->isObject()) section = nullptr;
  const double textPosition = clampedNumber(section, "textPosition", 0.75, 0, 1);
  const double donutHole = clampedNumber(section, "donutHole", 0, 0, 0.9);
  const Value* highlightValue = section ? section->find("highlightSlice") : nullptr;
  const std::optional<std::string> highlight =
      highlightValue && highlightValue->isString() ? std::optional(highlightValue->asString())
                                                   : std::nullopt;

  TextOptions text;
  text.size = size;
  out.r = kRadius;
  // A donutHole of 0.5 gives an inner radius of 70.
  out.inner = round2(kRadius * donutHole);

  // The title, bold and a little larger, sits above the pie.
  double top = kMargin;
  TextBlock titleBlock;
  if (ir.title) {
    TextOptions titleText;
    titleText.size = roundHalfUp(size * 1.2);
    titleText.bold = true;
    titleBlock = layoutText(Label{*ir.title, false}, options.measure, titleText);
    if (!titleBlock.lines.empty()) top += titleBlock.height + 10;
  }
  // The margin 20, gap 14 and radius 140 put the centre at x 174. y also adds the title height
  // plus 10 when there is a title.
  out.cx = kMargin + kGap + kRadius;
  out.cy = top + kRadius + kGap;

  // Drawing order: largest first, ties by appearance.
  std::vector<std::size_t> order(ir.slices.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return ir.slices[a].value > ir.slices[b].value;
  });
  // share is indexed by a slice's place in ir.slices, not by rank, hence share[order[rank]] below.
  const std::vector<double> share = shares(ir.slices, out.total);

  double angle = 0;
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    const Slice& slice = ir.slices[order[rank]];
    SliceLayout s;
    s.index = slice.index;
    s.rank = static_cast<int>(rank);
    s.value = slice.value;
    s.start = angle;
    angle += kTwoPi * share[order[rank]];
    s.end = angle;
    const double mid = (s.start + s.end) / 2;
    s.cx = out.cx;
    s.cy = out.cy;
    const double sweep = s.end - s.start;
    // A slice with zero sweep is neither shifted nor labelled. A highlighted slice moves its
    // centre kGap outward along its middle angle.
    if (sweep > 0 && highlight && slice.label.text == *highlight) {
      s.offset = kGap;
      s.cx = round2(out.cx + math::sin(mid) * kGap);
      s.cy = round2(out.cy - math::cos(mid) * kGap);
    }
    if (sweep > 0) {
      TextBox label;
      // A share of 0.125 gives 12.5, which rounds half up to "13%".
      label.text = decimalText(roundHalfUp(share[order[rank]] * 100)) + "%";
      label.block = layoutText(Label{label.text, false}, options.measure, text);
      // With no hole and textPosition 0.75, the label centre sits 105 from the slice centre.
      const double distance = out.inner + (kRadius - out.inner) * textPosition;
      const double x = s.cx + math::sin(mid) * distance;
      const double y = s.cy - math::cos(mid) * distance;
      const double w = label.block.width;
      const double h = label.block.height;
      label.box = rounded(Box{x - w / 2, y - h / 2, w, h});
      const Box& b = label.box;
      // The label is kept only if all four corners of its box lie in the ring sector; otherwise
      // the slice has no label.
      const bool fits = inSector(b.x, b.y, s.cx, s.cy, out.inner, kRadius, s.start, s.end) &&
                        inSector(b.x + b.width, b.y, s.cx, s.cy, out.inner, kRadius, s.start,
                                 s.end) &&
                        inSector(b.x, b.y + b.height, s.cx, s.cy, out.inner, kRadius, s.start,
                                 s.end) &&
                        inSector(b.x + b.width, b.y + b.height, s.cx, s.cy, out.inner, kRadius,
                                 s.start, s.end);
      if (fits) s.label = std::move(label);
    }
    out.slices.push_back(std::move(s));
  }

  // The legend: one row per slice, centred vertically on the pie.
  const double swatch = roundHalfUp(size * 1.2);
  // At the default centre the legend starts at 174 + 140 + 14 + 30 = 358.
  const double legendX = out.cx + kRadius + kGap + kLegendGap;
  double legendHeight = 0;
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    const Slice& slice = ir.slices[order[rank]];
    LegendRow row;
    row.index = slice.index;
    row.rank = static_cast<int>(rank);
    row.text.text =
        ir.showData ? slice.label.text + " [" + decimalText(slice.value) + "]" : slice.label.text;
    row.text.block = layoutText(Label{row.text.text, false}, options.measure, text);
    const double textW = row.text.block.width;
    const double textH = row.text.block.height;
    // A row is as tall as the larger of the swatch and its text, and both are centred in it. Rows
    // are stacked from y 0 and moved together once the total height is known.
    const double rowH = std::max(swatch, textH);
    row.row = Box{legendX, legendHeight, swatch + kRowGap + textW, rowH};
    row.swatch = Box{legendX, legendHeight + (rowH - swatch) / 2, swatch, swatch};
    row.text.box = Box{legendX + swatch + kRowGap, legendHeight + (rowH - textH) / 2, textW, textH};
    legendHeight += rowH + kRowGap;
    out.legend.push_back(std::move(row));
  }
  if (!out.legend.empty()) legendHeight -= kRowGap;
  const double legendTop = out.cy - legendHeight / 2;
  double right = out.cx + kRadius + kGap;
  double bottom = out.cy + kRadius + kGap;
  for (LegendRow& row : out.legend) {
    row.row.y += legendTop;
    row.swatch.y += legendTop;
    row.text.box.y += legendTop;
    right = std::max(right, row.row.x + row.row.width);
    bottom = std::max(bottom, row.row.y + row.row.height);
  }
  // A title wider than the pie and legend widens the drawing.
  if (!titleBlock.lines.empty()) right = std::max(right, kMargin + titleBlock.width);

  // A legend taller than the pie could reach above the margin: everything moves down.
  const double shift = !out.legend.empty() && legendTop < kMargin ? kMargin - legendTop : 0;
  out.width = std::ceil(right + kMargin);
  out.height = std::ceil(bottom + kMargin + shift);
  out.cy = round2(out.cy + shift);
  out.cx = round2(out.cx);
  for (SliceLayout& s : out.slices) {
    s.cy = round2(s.cy + shift);
    if (s.label) s.label->box.y = round2(s.label->box.y + shift);
  }
  for (LegendRow& row : out.legend) {
    row.row.y += shift;
    row.swatch.y += shift;
    row.text.box.y += shift;
    row.row = rounded(row.row);
    row.swatch = rounded(row.swatch);
    row.text.box = rounded(row.text.box);
  }
  if (!titleBlock.lines.empty()) {
    TextBox title;
    title.text = *ir.title;
    // The title is centred in the final width, at the top margin plus the same shift.
    title.box = rounded(Box{(out.width - titleBlock.width) / 2, kMargin + shift, titleBlock.width,
                            titleBlock.height});
    title.block = std::move(titleBlock);
    out.title = std::move(title);
  }
  return out;
}

}  // namespace pw::diagram::pie
