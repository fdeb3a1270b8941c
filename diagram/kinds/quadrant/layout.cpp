/*
 * Computes the geometry of a quadrant chart from a parsed Ir. It reads clamped number settings
 * from the quadrantChart config section and wraps the title, axis and quadrant texts. It then
 * places the plot, the fixed texts, the points and finally each point label. The fixed boxes and a
 * Grid holding point circles and already placed labels together decide which of ten candidate
 * spots each label takes. Afterwards the frame grows to hold labels that leave it, everything
 * shifts by the overflow on the left and top, and boxes are rounded to hundredths.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <unordered_map>

#include "kinds/quadrant/quadrant.h"
#include "text/codepoints.h"

namespace pw::diagram::quadrant {

namespace {

// Scales by 100, rounds and scales back, so 12.3456 gives 12.35.
double round2(double v) {
  return roundHalfUp(v * 100) / 100;
}

// Used only after the final shift, so rounding never feeds back into placement tests.
Box rounded(Box b) {
  return {round2(b.x), round2(b.y), round2(b.width), round2(b.height)};
}

// A number setting of the section, or a text holding one; clamped.
double setting(const Value* section, std::string_view key, double fallback, double lo, double hi) {
  const Value* v = section ? section->find(key) : nullptr;
  double n = fallback;
  if (v && v->isNumber()) {
    n = v->asNumber();
  } else if (v && v->isString()) {
    const std::string_view s = trimSpace(v->asString());
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The text must be non-empty and fully consumed, so "300" gives 300 while "300px" or "" fall
    // back.
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) n = fallback;
  }
  // from_chars accepts texts such as "inf", and number values may be non-finite; these take the
  // fallback before clamping, so e.g. chartWidth 5000 becomes 2000 but "nan" becomes 500.
  if (!std::isfinite(n)) n = fallback;
  return std::clamp(n, lo, hi);
}

// An absent or non-text value gives an empty view, so comparisons with "bottom" or "right" are
// then false.
std::string_view textSetting(const Value* section, std::string_view key) {
  const Value* v = section ? section->find(key) : nullptr;
  return v && v->isString() ? std::string_view(v->asString()) : std::string_view();
}

// Requires more than 0.01 of shared extent on both axes, so boxes that only touch at an edge do
// not count as overlapping.
bool overlaps(const Box& a, const Box& b) {
  return std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x) > 0.01 &&
         std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y) > 0.01;
}

// Allows 0.01 of slack on each side of the frame spanning 0 to width and 0 to height.
bool inside(const Box& b, double width, double height) {
  return b.x >= -0.01 && b.y >= -0.01 && b.x + b.width <= width + 0.01 &&
         b.y + b.height <= height + 0.01;
}

// Boxes bucketed by a coarse grid, so that a label candidate meets only its neighbours.
class Grid {
 public:
  // Cell size in layout units; the layout uses 64.
  explicit Grid(double cell) : cell_(cell) {}

  // Owner is a point's index for its circle and -1 for a placed label; the box's index is recorded
  // in every cell it touches.
  void add(const Box& b, int owner) {
    boxes_.push_back({b, owner});
    forCells(b, [&](std::uint64_t key) { cells_[key].push_back(int(boxes_.size() - 1)); });
  }

  // Whether `b` overlaps a box whose owner is not `self`.
  bool hits(const Box& b, int self) const {
    bool hit = false;
    forCells(b, [&](std::uint64_t key) {
      // The lambda's return only leaves the current cell, so the flag makes the remaining cells
      // skip their scans.
      if (hit) return;
      const auto found = cells_.find(key);
      if (found == cells_.end()) return;
      for (int i : found->second) {
        // A box spanning several cells is listed in each of them, so it may be tested more than
        // once; that repeats the answer without changing it.
        if (boxes_[std::size_t(i)].owner != self && overlaps(boxes_[std::size_t(i)].box, b)) {
          hit = true;
          return;
        }
      }
    });
    return hit;
  }

 private:
  struct Entry {
    Box box;
    int owner;
  };

  template <class F>
  void forCells(const Box& b, F&& f) const {
    // floor keeps negative coordinates in negative cells, so -1 lands in cell -1 rather than
    // sharing cell 0 with 1.
    const auto lo = [&](double v) { return std::int64_t(std::floor(v / cell_)); };
    for (std::int64_t gx = lo(b.x); gx <= lo(b.x + b.width); ++gx) {
      for (std::int64_t gy = lo(b.y); gy <= lo(b.y + b.height); ++gy) {
        // Each cell index is cut to 32 bits and the two halves are packed into one key.
        f((std::uint64_t(std::uint32_t(gx)) << 32) | std::uint32_t(gy));
      }
    }
  }

  double cell_;
  std::vector<Entry> boxes_;
  std::unordered_map<std::uint64_t, std::vector<int>> cells_;
};

}  // namespace

Layout layout(const Ir& ir, const LayoutOptions& options) {
  const Value* section = options.config.find("quadrantChart");
  // A section that is not an object is ignored, so every setting takes its fallback.
  if (section && !section->isObject()) section = nullptr;
  auto get = [&](std::string_view key, double fallback, double lo, double hi) {
    return setting(section, key, fallback, lo, hi);
  };
  const double chartWidth = get("chartWidth", 500, 100, 2000);
  const double chartHeight = get("chartHeight", 500, 100, 2000);
  const double titlePadding = get("titlePadding", 10, 0, 100);
  const double titleSize = get("titleFontSize", 20, 8, 64);
  const double quadrantPadding = get("quadrantPadding", 5, 0, 100);
  const double quadrantTextTop = get("quadrantTextTopPadding", 5, 0, 100);
  const double quadrantSize = get("quadrantLabelFontSize", 16, 8, 64);
  const double xPad = get("xAxisLabelPadding", 5, 0, 100);
  const double xSize = get("xAxisLabelFontSize", 16, 8, 64);
  const double yPad = get("yAxisLabelPadding", 5, 0, 100);
  const double ySize = get("yAxisLabelFontSize", 16, 8, 64);
  const double pointPad = get("pointTextPadding", 5, 0, 100);
  const double pointSize = get("pointLabelFontSize", 12, 6, 64);
  const double pointRadius = get("pointRadius", 5, 1, 100);

  Layout out;
  out.fontSize = options.fontSize;
  out.hasPoints = !ir.points.empty();
  out.titleSize = titleSize;
  out.quadrantSize = quadrantSize;
  out.pointSize = pointSize;
  // Any point forces x labels to the bottom; without points they go above the plot unless
  // xAxisPosition is "bottom".
  const bool xBottom = out.hasPoints || textSetting(section, "xAxisPosition") == "bottom";
  const bool yRight = textSetting(section, "yAxisPosition") == "right";
  // 1.3 times the size, rounded, e.g. 16 gives 21; used only to reserve axis bands before the
  // labels are wrapped.
  const auto lineHeight = [](double size) { return roundHalfUp(1.3 * size); };
  // Wrap width is at least 20; an absent label gives an empty TextBlock, which callers detect by
  // its empty lines.
  const auto text = [&](const std::optional<Label>& label, double size, double width,
                        bool bold = false) {
    TextOptions t;
    t.size = size;
    t.bold = bold;
    t.wrap = true;
    t.wrapWidth = std::max(20.0, width);
    return label ? layoutText(*label, options.measure, t) : TextBlock{};
  };

  const std::optional<Label> title =
      ir.title ? std::optional(Label{*ir.title, false}) : std::nullopt;
  const TextBlock titleBlock =
      text(title, titleSize, std::max(100.0, chartWidth - 2 * titlePadding), true);
  // An empty title takes no band at all, padding included.
  const double titleBand = titleBlock.lines.empty() ? 0 : titleBlock.height + 2 * titlePadding;
  const bool xLabelled = ir.xLeft || ir.xRight;
  const bool yLabelled = ir.yBottom || ir.yTop;
  // The plot reserves a line-height band for each labelled axis; with defaults and both axes
  // labelled, width is 500 - (21 + 10) - 10 = 459, never below 80.
  const double plotW = std::max(
      80.0, chartWidth - (yLabelled ? lineHeight(ySize) + 2 * yPad : 0) - 2 * quadrantPadding);
  const double plotH =
      std::max(80.0, chartHeight - titleBand - (xLabelled ? lineHeight(xSize) + 2 * xPad : 0) -
                         2 * quadrantPadding);

  // Each axis end wraps within half the plot side, less padding on both sides.
  const TextBlock xBlocks[2] = {text(ir.xLeft, xSize, plotW / 2 - 2 * xPad),
                                text(ir.xRight, xSize, plotW / 2 - 2 * xPad)};
  const TextBlock yBlocks[2] = {text(ir.yBottom, ySize, plotH / 2 - 2 * yPad),
                                text(ir.yTop, ySize, plotH / 2 - 2 * yPad)};
  const bool xLines = !xBlocks[0].lines.empty() || !xBlocks[1].lines.empty();
  const bool yLines = !yBlocks[0].lines.empty() || !yBlocks[1].lines.empty();
  // The real bands use the measured heights; the y band uses heights too, because y labels are
  // turned a quarter and their height becomes the band's width.
  const double xBand = xLines ? std::max(xBlocks[0].height, xBlocks[1].height) + 2 * xPad : 0;
  const double yBand = yLines ? std::max(yBlocks[0].height, yBlocks[1].height) + 2 * yPad : 0;

  const double contentW = yBand + 2 * quadrantPadding + plotW;
  // A title wider than the content widens the frame, and offset then centres the content under it.
  out.width = std::max(contentW, titleBlock.width + 2 * titlePadding);
  out.height = titleBand + xBand + 2 * quadrantPadding + plotH;
  const double offset = (out.width - contentW) / 2;
  // The y band sits left of the plot unless yRight; the x band sits above unless xBottom.
  const Box plot{offset + (yRight ? 0 : yBand) + quadrantPadding,
                 titleBand + (xBottom ? 0 : xBand) + quadrantPadding, plotW, plotH};
  out.plot = plot;

  std::vector<Box> fixed;  // what point labels must not cover
  if (!titleBlock.lines.empty()) {
    out.title = TextBox{Box{(out.width - titleBlock.width) / 2, titlePadding, titleBlock.width,
                            titleBlock.height},
                        titleBlock};
    fixed.push_back(out.title->box);
  }

  const double halfW = plotW / 2, halfH = plotH / 2;
  // Quadrant order is 1 top right, 2 top left, 3 bottom left, 4 bottom right, with y growing
  // downward.
  const Box quadrantBoxes[4] = {{plot.x + halfW, plot.y, halfW, halfH},
                                {plot.x, plot.y, halfW, halfH},
                                {plot.x, plot.y + halfH, halfW, halfH},
                                {plot.x + halfW, plot.y + halfH, halfW, halfH}};
  for (int q = 0; q < 4; ++q) {
    QuadrantLayout& quadrant = out.quadrants[std::size_t(q)];
    quadrant.n = q + 1;
    quadrant.box = quadrantBoxes[q];
    const TextBlock block =
        text(ir.quadrants[std::size_t(q)], quadrantSize, halfW - 2 * quadrantTextTop - 4);
    if (block.lines.empty()) continue;
    const Box& b = quadrant.box;
    // With points, the label sits quadrantTextTop below the quadrant's top, leaving the centre to
    // the points; otherwise it is centred.
    const double y =
        out.hasPoints ? b.y + quadrantTextTop : b.y + (b.height - block.height) / 2;
    quadrant.label = TextBox{Box{b.x + (b.width - block.width) / 2, y, block.width, block.height},
                             block};
    fixed.push_back(quadrant.label->box);
  }

  // Above the plot, the x band starts right under the title band.
  const double xBandTop = xBottom ? plot.y + plotH + quadrantPadding : titleBand;
  const std::string_view xKeys[2] = {"x-left", "x-right"};
  for (int i = 0; i < 2; ++i) {
    const TextBlock& block = xBlocks[i];
    if (block.lines.empty()) continue;
    const double halfX = plot.x + i * halfW;
    // With points, each x label is left-aligned xPad into its half; otherwise it is centred in the
    // half.
    const double x = out.hasPoints ? halfX + xPad : halfX + (halfW - block.width) / 2;
    const Box box{x, xBandTop + (xBand - block.height) / 2, block.width, block.height};
    out.axes.push_back(AxisLayout{xKeys[i], TextBox{box, block}, false, xSize});
    fixed.push_back(box);
  }
  const double yBandLeft = yRight ? plot.x + plotW + quadrantPadding : offset;
  const std::string_view yKeys[2] = {"y-bottom", "y-top"};
  for (int i = 0; i < 2; ++i) {
    const TextBlock& block = yBlocks[i];
    if (block.lines.empty()) continue;
    // For "Bad" at ten units per byte, the block is 30 wide, so the box drawn is 30 high.
    const double w = block.height, h = block.width;  // a quarter turn
    // Index 0 is the bottom end, so it takes the lower half.
    const double halfTop = plot.y + (i == 0 ? halfH : 0);
    // With points, the label's lower edge sits yPad above its half's bottom; otherwise it is
    // centred in the half.
    const double y = out.hasPoints ? halfTop + halfH - yPad - h : halfTop + (halfH - h) / 2;
    const Box box{yBandLeft + (yBand - w) / 2, y, w, h};
    out.axes.push_back(AxisLayout{yKeys[i], TextBox{box, block}, true, ySize});
    fixed.push_back(box);
  }

  // Points first, then their labels in point order, each at the first good candidate.
  Grid grid(64);
  for (const Point& p : ir.points) {
    PointLayout point;
    point.index = p.index;
    point.r = p.style.radius.value_or(pointRadius);
    point.cx = plot.x + p.x * plotW;
    // Data y grows upward, so it is flipped: y 0.75 on a 459-high plot at plot.y 40 gives cy
    // 154.75.
    point.cy = plot.y + (1 - p.y) * plotH;
    // The circle carries the point's index as owner, so the point's own label may touch it but
    // other labels may not.
    grid.add(Box{point.cx - point.r, point.cy - point.r, 2 * point.r, 2 * point.r}, p.index);
    out.points.push_back(point);
  }
  TextOptions labelText;
  labelText.size = pointSize;
  labelText.wrap = true;
  labelText.wrapWidth = 160;
  // out.points was filled in ir.points order, so index i names the same point in both.
  for (std::size_t i = 0; i < out.points.size(); ++i) {
    PointLayout& point = out.points[i];
    const TextBlock block = layoutText(ir.points[i].label, options.measure, labelText);
    if (block.lines.empty()) continue;
    const double w = block.width, h = block.height, r = point.r;
    // The four sides first; when none of them is free and inside, the corners and a row
    // further out, so that crowded points keep their labels apart where room is left.
    const double below = point.cy + r + pointPad, above = point.cy - r - pointPad - h;
    const double right = point.cx + r + pointPad, left = point.cx - r - pointPad - w;
    const Box candidates[] = {
        {point.cx - w / 2, below, w, h},
        {point.cx - w / 2, above, w, h},
        {right, point.cy - h / 2, w, h},
        {left, point.cy - h / 2, w, h},
        {right, below - h / 2, w, h},
        {left, below - h / 2, w, h},
        {right, above + h / 2, w, h},
        {left, above + h / 2, w, h},
        {point.cx - w / 2, below + h + 2, w, h},
        {point.cx - w / 2, above - h - 2, w, h},
    };
    constexpr int kSides = 4;
    int freeFirst = -1, insideFirst = -1, best = -1;
    // Stops at the first candidate that is both free and inside; for the four sides only, it also
    // records the first free one and the first inside one as fallbacks.
    for (int c = 0; c < int(std::size(candidates)) && best < 0; ++c) {
      const Box& b = candidates[c];
      bool free = !grid.hits(b, point.index);
      for (const Box& f : fixed) free = free && !overlaps(f, b);
      const bool in = inside(b, out.width, out.height);
      if (free && in) best = c;
      if (c >= kSides) continue;
      if (free && freeFirst < 0) freeFirst = c;
      if (in && insideFirst < 0) insideFirst = c;
    }
    // Fallback order is the first free side, then the first inside side, then below (index 0).
    if (best < 0) best = freeFirst >= 0 ? freeFirst : insideFirst >= 0 ? insideFirst : 0;
    point.label = TextBox{candidates[best], block};
    // A placed label joins the grid as owner -1, which matches no point index, so every later
    // label avoids it.
    grid.add(candidates[best], -1);
  }

  // Labels that leave the frame grow it, moving everything by what they overflow left and top.
  double left = 0, top = 0, right = out.width, bottom = out.height;
  for (const PointLayout& p : out.points) {
    if (!p.label) continue;
    const Box& b = p.label->box;
    left = std::min(left, b.x - 2);
    top = std::min(top, b.y - 2);
    right = std::max(right, b.x + b.width + 2);
    bottom = std::max(bottom, b.y + b.height + 2);
  }
  // left and top are never positive, so dx and dy only move things right and down. A 120-wide
  // label centred on cx 5 starts at -55, giving left -57 and dx 57; the label lands at x 2 and a
  // 100-wide frame grows to 157.
  const double dx = -left, dy = -top;
  out.width = std::ceil(right - left);
  out.height = std::ceil(bottom - top);
  // Only positions move; widths and heights are just rounded.
  const auto moved = [&](Box b) { return rounded(Box{b.x + dx, b.y + dy, b.width, b.height}); };
  out.plot = moved(out.plot);
  if (out.title) out.title->box = moved(out.title->box);
  for (QuadrantLayout& q : out.quadrants) {
    q.box = moved(q.box);
    if (q.label) q.label->box = moved(q.label->box);
  }
  for (AxisLayout& a : out.axes) a.text.box = moved(a.text.box);
  for (PointLayout& p : out.points) {
    p.cx = round2(p.cx + dx);
    p.cy = round2(p.cy + dy);
    if (p.label) p.label->box = moved(p.label->box);
  }
  return out;
}

}  // namespace pw::diagram::quadrant
