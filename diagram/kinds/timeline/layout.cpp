/*
 * Places a timeline: an optional bold title, one box per period, section boxes spanning their
 * periods, a box per event, connectors from each period to its last event, and an axis. When
 * `topDown` is false, periods are equal-width columns with events stacked beneath them. Otherwise
 * periods are rows with events side by side, and sections sit in a left column. Labels are wrapped
 * by `Texts` to their box width less 20. The title is centred only at the end, once the width is
 * known, and width and height are rounded up.
 */
#include <algorithm>
#include <cmath>

#include "kinds/timeline/timeline.h"

namespace pw::diagram::timeline {

namespace {

constexpr double kMargin = 20;
constexpr double kGap = 12;

// Every stored box is rounded to hundredths.
Box rounded(Box b) {
  return {roundHundredths(b.x), roundHundredths(b.y), roundHundredths(b.w), roundHundredths(b.h)};
}

struct Texts {
  const MeasureFn& measure;
  double size;
  double line;

  // The wrap width is kept at least 1, so a zero or negative width still wraps.
  TextBlock wrapped(const Label& label, double width, bool bold) const {
    TextOptions o;
    o.size = size;
    o.bold = bold;
    o.wrap = true;
    o.wrapWidth = std::max(1.0, width);
    return layoutText(label, measure, o);
  }
  // The height of a box around a text block.
  double boxHeight(const TextBlock& tb) const { return std::ceil(std::max(tb.height, line) + 20); }
};

}  // namespace

Layout layout(const Ir& ir, const LayoutOptions& options) {
  Layout out;
  // The column width comes from the `timeline` `width` setting: 150 by default, with 60 and 600
  // passed as its bounds.
  const double W = numberSetting(options.config, "timeline", "width", 150, 60, 600, false);
  const double size = options.fontSize;
  out.fontSize = size;
  // The line height is 1.3 times the font size, rounded: 14 gives 18.2, which rounds to 18.
  const Texts texts{options.measure, size, roundHalfUp(size * 1.3)};
  const double L = texts.line;

  double y = kMargin;
  double titleWidth = 0;
  if (ir.title && !ir.title->empty()) {
    TextOptions o;
    o.size = roundHalfUp(size * 1.3);
    o.bold = true;
    TextBlock tb = layoutText(Label{*ir.title, false}, options.measure, o);
    titleWidth = tb.width;
    out.title = TextBox{{0, y, tb.width, tb.height}, std::move(tb)};
    y += out.title->box.h + 14;
  }

  std::vector<TextBlock> periodTexts;
  for (const Period& p : ir.periods) periodTexts.push_back(texts.wrapped(p.label, W - 20, true));
  // The first and last period of each section.
  std::vector<std::pair<int, int>> spans(ir.sections.size(), {-1, -1});
  for (const Period& p : ir.periods) {
    if (!p.section) continue;
    auto& [first, last] = spans[std::size_t(*p.section)];
    if (first < 0) first = p.index;
    last = p.index;
  }
  auto eventBox = [&](const Period& p, std::size_t k, double x, double top, double height,
                      TextBlock tb) {
    out.events.push_back(EventBox{p.index, int(k), TextBox{rounded({x, top, W, height}), std::move(tb)}});
  };
  double right = 0, bottom = 0;

  if (!ir.topDown) {
    // Gives column i at 20 + i × (W + 12). With W 150, column 1 is at 182.
    auto columnX = [&](int i) { return kMargin + double(i) * (W + kGap); };
    if (!ir.sections.empty()) {
      std::vector<TextBlock> labels;
      double band = 0;
      for (const Section& s : ir.sections) {
        const auto [first, last] = spans[std::size_t(s.index)];
        const double periods = first < 0 ? 0 : double(last - first + 1);
        // A section label wraps to the width of all its periods less 20, but never less than W −
        // 20, so a section over 3 periods wraps at 430. A section with no periods is not drawn,
        // yet its label still counts toward the band.
        labels.push_back(texts.wrapped(s.label, std::max(W, W * periods) - 20, true));
        // One band height, the tallest label (at least L) plus 20, is shared by every section.
        band = std::max(band, std::max(labels.back().height, L) + 20);
      }
      for (const Section& s : ir.sections) {
        const auto [first, last] = spans[std::size_t(s.index)];
        if (first < 0) continue;
        // The width runs from the first column's left edge to the last column's right edge, so it
        // covers the gaps between them.
        const double x = columnX(first), w = columnX(last) + W - x;
        out.sections.push_back(
            SectionBox{s.index, TextBox{rounded({x, y, w, band}), std::move(labels[std::size_t(s.index)])}});
      }
      y += band + kGap;
    }
    double rowHeight = L + 20;
    // Every period box shares the tallest period's height.
    for (const TextBlock& tb : periodTexts) rowHeight = std::max(rowHeight, texts.boxHeight(tb));
    for (std::size_t i = 0; i < ir.periods.size(); ++i)
      out.periods.push_back(TextBox{rounded({columnX(int(i)), y, W, rowHeight}), std::move(periodTexts[i])});
    y += rowHeight + kGap;
    const double axisY = y + 6;
    // With no periods, the axis still runs as if there were one column.
    const double lastRight = ir.periods.empty() ? kMargin + W : columnX(int(ir.periods.size()) - 1) + W;
    out.axisFrom = {14, roundHundredths(axisY)};
    out.axisTo = {roundHundredths(lastRight + kGap), roundHundredths(axisY)};
    // Events stack downward from 18 below the axis, each box as tall as its own text and followed
    // by a 12 gap.
    const double eventsTop = axisY + 6 + kGap;
    bottom = eventsTop + 8;
    for (const Period& p : ir.periods) {
      double top = eventsTop;
      for (std::size_t k = 0; k < p.events.size(); ++k) {
        TextBlock tb = texts.wrapped(p.events[k].label, W - 20, false);
        const double h = texts.boxHeight(tb);
        eventBox(p, k, columnX(p.index), top, h, std::move(tb));
        top += h + kGap;
      }
      if (!p.events.empty()) {
        const Box& period = out.periods[std::size_t(p.index)].box;
        const Box& last = out.events.back().text.box;
        // The connector runs from the period box's bottom centre down to the top of that period's
        // last event.
        out.connectors.push_back(
            Connector{p.index, {roundHundredths(period.x + W / 2), roundHundredths(period.y + period.h)},
                      {roundHundredths(period.x + W / 2), last.y}});
        // `top - kGap` is the bottom of the last event, so 20 is left under the lowest event. With
        // no events, the bottom stays at `eventsTop` + 8.
        bottom = std::max(bottom, top - kGap + 20);
      }
    }
    // The right edge is the axis end or the title's end, whichever is further, plus the margin.
    right = std::max(out.axisTo.x, titleWidth > 0 ? kMargin + titleWidth : 0) + kMargin;
    out.width = std::ceil(right);
    out.height = std::ceil(bottom);
  } else {
    double S = 0;
    std::vector<TextBlock> labels;
    if (!ir.sections.empty()) {
      // The section column is the widest label wrapped at 240, plus 20, capped at 240. The labels
      // are then rewrapped to that width less 20.
      for (const Section& s : ir.sections) S = std::max(S, texts.wrapped(s.label, 240, true).width + 20);
      S = std::min(240.0, S);
      for (const Section& s : ir.sections) labels.push_back(texts.wrapped(s.label, S - 20, true));
    }
    // With no sections and W 150: `periodX` is 20, `axisX` is 20 + 150 + 12 + 6 = 188, and
    // `eventsX` is 206.
    const double periodX = kMargin + (ir.sections.empty() ? 0 : S + kGap);
    const double axisX = periodX + W + kGap + 6;
    const double eventsX = axisX + 6 + kGap;
    right = eventsX;
    const double firstTop = y;
    for (const Period& p : ir.periods) {
      TextBlock& tb = periodTexts[std::size_t(p.index)];
      // A row is as tall as the tallest of its period and its events, and every event box in the
      // row takes that height.
      double row = texts.boxHeight(tb);
      std::vector<TextBlock> events;
      for (const Event& e : p.events) {
        events.push_back(texts.wrapped(e.label, W - 20, false));
        row = std::max(row, texts.boxHeight(events.back()));
      }
      out.periods.push_back(TextBox{rounded({periodX, y, W, row}), std::move(tb)});
      for (std::size_t k = 0; k < events.size(); ++k)
        eventBox(p, k, eventsX + double(k) * (W + kGap), y, row, std::move(events[k]));
      if (!events.empty()) {
        const double lastX = eventsX + double(events.size() - 1) * (W + kGap);
        // The horizontal connector runs at the row's middle, from the period's right edge to the
        // left edge of the last event.
        out.connectors.push_back(Connector{p.index, {roundHundredths(periodX + W), roundHundredths(y + row / 2)},
                                           {roundHundredths(lastX), roundHundredths(y + row / 2)}});
        right = std::max(right, lastX + W);
      }
      y += row + kGap;
    }
    for (const Section& s : ir.sections) {
      const auto [first, last] = spans[std::size_t(s.index)];
      if (first < 0) continue;
      const Box& a = out.periods[std::size_t(first)].box;
      const Box& b = out.periods[std::size_t(last)].box;
      // A section box spans from its first period's top to its last period's bottom.
      out.sections.push_back(SectionBox{
          s.index, TextBox{rounded({kMargin, a.y, S, b.y + b.h - a.y}), std::move(labels[std::size_t(s.index)])}});
    }
    // After the loop, y already includes the last row's gap, so the axis ends 6 below that point.
    out.axisFrom = {roundHundredths(axisX), roundHundredths(firstTop - 6)};
    out.axisTo = {roundHundredths(axisX), roundHundredths(y + 6)};
    right = std::max(right, titleWidth > 0 ? kMargin + titleWidth : 0) + kMargin;
    out.width = std::ceil(right);
    out.height = std::ceil(y + 6 + kMargin);
  }
  // Centres the title over the final rounded-up width.
  if (out.title) out.title->box.x = roundHundredths(out.width / 2 - titleWidth / 2);
  return out;
}

}  // namespace pw::diagram::timeline
