/*
 * Turns a parsed journey into coordinates, working from top to bottom: an optional bold title, an
 * actor legend down the left, a band of section boxes when any task has a section, then one row of
 * equally sized task boxes. Each task box holds its actor dots and label, and a dashed line runs
 * down from it to a face on a score scale of 30 per step. An arrow runs under everything. Each
 * stage uses the y values or widths fixed by the stage before it, and the title is centred only
 * once the total width is known; positions are rounded to hundredths.
 */
#include <algorithm>
#include <cmath>

#include "kinds/journey/journey.h"

namespace pw::diagram::journey {

namespace {

// Margin around the drawing; it is also the tasks' left edge when there is no legend.
constexpr double kMargin = 20;
constexpr double kTaskGap = 20;
constexpr double kDotStep = 14;
// Vertical distance between scores: a face of score 1 sits 4 × 30 = 120 below a face of score 5.
constexpr double kScaleStep = 30;
constexpr double kFace = 15;

Box rounded(Box b) {
  return {roundHundredths(b.x), roundHundredths(b.y), roundHundredths(b.w), roundHundredths(b.h)};
}

}  // namespace

Layout layout(const Ir& ir, const LayoutOptions& options) {
  Layout out;
  const double size = options.fontSize;
  out.fontSize = size;
  // Task box width comes from config section journey, default 150, held to 60–600; task labels
  // wrap at this width less 16.
  const double W = numberSetting(options.config, "journey", "width", 150, 60, 600, false);
  auto wrapped = [&](const Label& label, double width, double at = 0, bool bold = false,
                     bool wrap = true) {
    TextOptions o;
    o.size = at > 0 ? at : size;
    o.bold = bold;
    o.wrap = wrap;
    o.wrapWidth = std::max(1.0, width);
    return layoutText(label, options.measure, o);
  };

  double y = kMargin;
  if (ir.title && !ir.title->empty()) {
    // With wrap off, the width of 0 only feeds the floor of 1, so the title stays on one line at
    // 1.2× the font size, e.g. 17 for 14.
    TextBlock tb = wrapped(Label{*ir.title, false}, 0, roundHalfUp(size * 1.2), true, false);
    // The x is 0 for now; the title is centred at the end, once the width is known.
    out.title = TextBox{{0, y, tb.width, tb.height}, std::move(tb)};
    y += out.title->box.h + 16;
  }
  const double top = y;

  // Actor legend.
  double legendRight = 0, legendBottom = top;
  double rowTop = top;
  for (std::size_t k = 0; k < ir.actors.size(); ++k) {
    TextBlock tb = wrapped(Label{ir.actors[k], false}, 160);
    // Rows are at least 14 tall, the diameter of the legend dot of radius 7.
    const double h = std::max(14.0, tb.height);
    const double textWidth = tb.width;
    // The row box starts at 20, the dot's left edge, and its width of 20 + text width reaches the
    // text's right end at 40 + text width.
    ActorRow row{int(k), {27, roundHundredths(rowTop + h / 2), 7},
                 TextBox{rounded({40, rowTop + (h - tb.height) / 2, tb.width, tb.height}), std::move(tb)},
                 rounded({20, rowTop, 20 + textWidth, h})};
    legendRight = std::max(legendRight, 40 + textWidth);
    legendBottom = rowTop + h;
    out.actors.push_back(std::move(row));
    rowTop += h + 8;
  }
  // Tasks start 30 right of the widest legend text, e.g. 40 + 20 + 30 = 90 for a 20-wide name.
  const double x0 = ir.actors.empty() ? kMargin : legendRight + 30;

  // Task boxes, all as wide as the widest label needs.
  std::vector<TextBlock> labels;
  double B = W;
  for (const Task& t : ir.tasks) {
    labels.push_back(wrapped(t.label, W - 16));
    // A word wider than the wrap width stays unbroken, so B grows to fit it and every task box
    // takes that width: a 340-wide word gives 356.
    B = std::max(B, labels.back().width + 16);
  }
  auto taskX = [&](int i) { return x0 + double(i) * (B + kTaskGap); };

  // Sections over their tasks.
  std::vector<std::pair<int, int>> spans(ir.sections.size(), {-1, -1});
  // Tasks come in index order, so first is a section's lowest task index and last its highest; the
  // section box spans every task between them.
  for (const Task& t : ir.tasks) {
    if (!t.section) continue;
    auto& [first, last] = spans[std::size_t(*t.section)];
    if (first < 0) first = t.index;
    last = t.index;
  }
  std::vector<TextBlock> sectionLabels;
  double band = 36;
  for (const Section& s : ir.sections) {
    const auto [first, last] = spans[std::size_t(s.index)];
    // A section without tasks wraps at the floor of 40 and does not widen the band; it gets no box
    // below.
    const double k = first < 0 ? 0 : double(last - first + 1);
    sectionLabels.push_back(wrapped(s.label, std::max(40.0, k * B + (k - 1) * kTaskGap - 16)));
    if (first >= 0) band = std::max(band, sectionLabels.back().height + 16);
  }
  const bool anySection = std::any_of(ir.tasks.begin(), ir.tasks.end(),
                                      [](const Task& t) { return t.section.has_value(); });
  for (const Section& s : ir.sections) {
    const auto [first, last] = spans[std::size_t(s.index)];
    if (first < 0) continue;
    const Box box = rounded({taskX(first), top, taskX(last) + B - taskX(first), band});
    TextBlock& tb = sectionLabels[std::size_t(s.index)];
    const Box label = rounded({box.x + (box.w - tb.width) / 2, top + (band - tb.height) / 2, tb.width, tb.height});
    out.sections.push_back(SectionLayout{s.index, box, TextBox{label, std::move(tb)}});
  }
  // If any task has a section, the whole row drops below the band, tasks outside every section
  // included: 20 + 36 + 10 = 66.
  const double taskTop = anySection ? top + band + 10 : top;

  // Dots in rows, then the label below them; every box as tall as the tallest needs.
  const int perRow = std::max(1, int(std::floor((B - 16) / kDotStep)));
  // Rows are rounded up, and one row is reserved even for a task without actors.
  auto dotRows = [&](const Task& t) {
    return std::max<std::size_t>(1, (t.actors.size() + std::size_t(perRow) - 1) / std::size_t(perRow));
  };
  double A = 50;
  for (const Task& t : ir.tasks)
    A = std::max(A, double(dotRows(t)) * kDotStep + 8 + labels[std::size_t(t.index)].height + 10);
  out.scaleTop = taskTop + A + 45;
  for (const Task& t : ir.tasks) {
    TaskLayout at;
    at.index = t.index;
    const double x = taskX(t.index);
    at.box = rounded({x, taskTop, B, A});
    for (std::size_t j = 0; j < t.actors.size(); ++j) {
      const double cx = x + 13 + double(j % std::size_t(perRow)) * kDotStep;
      const double cy = taskTop + 9 + double(j / std::size_t(perRow)) * kDotStep;
      at.dots.push_back(Dot{t.actors[j], {roundHundredths(cx), roundHundredths(cy), 5}});
    }
    TextBlock& tb = labels[std::size_t(t.index)];
    if (!tb.lines.empty()) {
      const double space = taskTop + double(dotRows(t)) * kDotStep + 8;
      // The label is centred in the part of the box below the dot rows and their 8 gap.
      const double ly = space + (taskTop + A - space - tb.height) / 2;
      at.label = TextBox{rounded({x + (B - tb.width) / 2, ly, tb.width, tb.height}), std::move(tb)};
    }
    at.mood = moodOf(t.score);
    // Score 5 lands on scaleTop, 3 at scaleTop + 60 and 1 at scaleTop + 120, which sits 45 + 120
    // below the boxes.
    at.face = {roundHundredths(x + B / 2), roundHundredths(out.scaleTop + (5 - t.score) * kScaleStep), kFace};
    at.lineX = roundHundredths(x + B / 2);
    at.lineY1 = roundHundredths(taskTop + A);
    at.lineY2 = roundHundredths(at.face.cy - kFace);
    out.tasks.push_back(std::move(at));
  }

  // The lowest face centre is at scaleTop + 120, so 155 keeps the arrow 20 below that face's edge
  // of radius 15.
  out.arrowY = roundHundredths(out.scaleTop + 155);
  out.arrowX1 = roundHundredths(x0);
  const double lastRight = ir.tasks.empty() ? x0 : taskX(int(ir.tasks.size()) - 1) + B;
  // The arrow is at least 40 long, so a journey without tasks still shows one.
  out.arrowX2 = roundHundredths(std::max(x0 + 40, lastRight));
  double width = std::max(out.arrowX2, legendRight) + kMargin;
  // When the title is the widest element, it gets 20 of room on each side.
  if (out.title) width = std::max(width, out.title->box.w + 40);
  out.width = std::ceil(width);
  // The height covers the arrow or the legend, whichever reaches lower.
  out.height = std::ceil(std::max(out.arrowY + kMargin, legendBottom + 8 + kMargin));
  if (out.title) out.title->box.x = roundHundredths(out.width / 2 - out.title->box.w / 2);
  return out;
}

}  // namespace pw::diagram::journey
