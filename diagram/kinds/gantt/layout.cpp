/*
 * Computes the geometry of a resolved chart: the time range, tick times and which ticks get
 * labels, bar and milestone rows grouped by section, vertical markers with their labels stacked
 * under the axis, and strips for excluded days. The horizontal frame comes first, because the
 * section label column, the chart width and any tick or marker label that pokes out to the left
 * decide where the chart's left edge sits. The vertical frame follows: title, optional top axis,
 * rows, then the labels below. `right` and `bottom` collect the farthest drawn extents, so the
 * final size covers every outside label. Task layouts are addressed by task index, so tasks must
 * be numbered 0..n-1, as resolve leaves them.
 */
#include <algorithm>
#include <cmath>

#include "kinds/gantt/gantt.h"

namespace pw::diagram::gantt {

namespace {

constexpr double kMargin = 10;
constexpr double kLabelGap = 6;  // at least between two tick or marker labels

// Tried from finest to coarsest, so the finest step that still fits within the tick limit wins.
constexpr Step kLadder[] = {
    {Unit::Millisecond, 1}, {Unit::Millisecond, 10}, {Unit::Millisecond, 100}, {Unit::Second, 1},
    {Unit::Second, 5},      {Unit::Second, 15},      {Unit::Second, 30},       {Unit::Minute, 1},
    {Unit::Minute, 5},      {Unit::Minute, 15},      {Unit::Minute, 30},       {Unit::Hour, 1},
    {Unit::Hour, 3},        {Unit::Hour, 6},         {Unit::Hour, 12},         {Unit::Day, 1},
    {Unit::Day, 2},         {Unit::Week, 1},         {Unit::Month, 1},         {Unit::Month, 3},
    {Unit::Month, 6},       {Unit::Month, 12},       {Unit::Month, 24},        {Unit::Month, 60},
    {Unit::Month, 120},     {Unit::Month, 240},      {Unit::Month, 600},       {Unit::Month, 1200}};

TextBlock textOf(const MeasureFn& measure, const Label& label, double size, bool bold = false) {
  TextOptions o;
  o.size = size;
  o.bold = bold;
  return layoutText(label, measure, o);
}

struct Ticks {
  std::vector<Time> times;
  bool underDay = false;
};

// An explicit tickInterval is used when it yields 1 to 1000 ticks. Otherwise the ladder is used
// with a limit of one tick per 80 px and at least 2: a 640 px chart allows 8. When no ladder step
// fits, only the two ends of the range are ticked. `underDay` makes the default axis format show
// the time of day.
Ticks chooseTicks(const Ir& ir, Time from, Time to, double chartWidth) {
  if (ir.tickInterval) {
    const Step step{ir.tickInterval->unit, ir.tickInterval->every};
    std::optional<std::vector<Time>> times = ticksOf(step, from, to, ir.weekday, 1000);
    if (times && !times->empty())
      return {std::move(*times), unitLength(step.unit) * step.every < DAY};
  }
  const std::int64_t most = std::max<std::int64_t>(2, std::int64_t(chartWidth / 80));
  for (const Step& step : kLadder) {
    std::optional<std::vector<Time>> times = ticksOf(step, from, to, ir.weekday, most);
    if (times && !times->empty())
      return {std::move(*times), unitLength(step.unit) * step.every < DAY};
  }
  return {{from, to}, to - from < DAY};
}

// Labels on every k-th tick, k the smallest that keeps them apart.
void labelTicks(std::vector<Tick>& ticks, std::vector<TextBlock> labels) {
  // Only the pairs of ticks that would carry labels are checked. k = ticks.size() always passes,
  // so a non-empty list gets at least its first label. For example, with labels 60 wide and ticks
  // 50 apart, k = 1 needs 30 + 6 + 30 = 66 px between ticks and fails, while k = 2 gives 100 and
  // passes. `labels` must match `ticks` one for one.
  for (std::size_t k = 1; k <= ticks.size(); ++k) {
    bool apart = true;
    for (std::size_t i = 0; i + k < ticks.size() && apart; i += k)
      apart = ticks[i].x + labels[i].width / 2 + kLabelGap <= ticks[i + k].x - labels[i + k].width / 2;
    if (!apart) continue;
    for (std::size_t i = 0; i < ticks.size(); i += k) ticks[i].label = std::move(labels[i]);
    return;
  }
}

// Compact rows: per row, the time its last task ends and the x its drawing reaches.
struct Row {
  int section = 0;
  Time end = 0;
  double right = 0;
};

}  // namespace

// With F = 14: the small size is round(11.9) = 12, the bar is max(20, 18 + 6) = 24 and the row is
// 32 tall.
Layout layout(const Ir& ir, const LayoutOptions& options) {
  Layout out;
  const MeasureFn& measure = options.measure;
  const double F = options.fontSize;
  const double s = std::max(4.0, roundHalfUp(F * 0.85));
  out.fontSize = F;
  out.smallSize = s;
  const double smallLine = roundHalfUp(s * 1.3);
  const double bar = std::max(20.0, roundHalfUp(F * 1.3) + 6);
  const double rowHeight = bar + 8;

  // Time range.
  Time from = 0, to = DAY;
  // Vertical markers count through their start, and bars through the end that is drawn rather than
  // the resolved end.
  if (!ir.tasks.empty()) {
    from = ir.tasks[0].startTime;
    to = ir.tasks[0].startTime;
    for (const Task& t : ir.tasks) {
      from = std::min(from, t.startTime);
      to = std::max({to, t.startTime, t.renderEndTime});
    }
  }
  // A zero span would divide by zero in `relative`, so it is widened by half a day on each side.
  if (from == to) {
    from -= DAY / 2;
    to += DAY / 2;
  }

  // Horizontal frame.
  std::vector<TextBlock> sectionLabels;
  double widest = 0;
  for (const Section& section : ir.sections) {
    sectionLabels.push_back(textOf(measure, section.label, s));
    widest = std::max(widest, sectionLabels.back().width);
  }
  // useWidth sets the whole width: for example, 1000 with a 75 px column leaves a 905 px chart,
  // clamped to 200..4000.
  const double column = std::ceil(std::max(75.0, widest + 20));
  double chartWidth = 640;
  if (const Value* g = ir.config.find("gantt"); g && g->isObject()) {
    if (const Value* w = g->find("useWidth"); w && w->isNumber() && std::isfinite(w->asNumber()))
      chartWidth = roundHalfUp(std::clamp(w->asNumber() - column - 20, 200.0, 4000.0));
  }
  const double span = double(to - from);
  auto relative = [&](Time t) { return double(t - from) / span * chartWidth; };

  // Ticks and their labels, relative to the chart's left edge.
  const Ticks chosen = chooseTicks(ir, from, to, chartWidth);
  const std::string format = ir.axisFormat ? *ir.axisFormat
                             : chosen.underDay ? "%Y-%m-%d %H:%M"
                                               : "%Y-%m-%d";
  std::vector<TextBlock> tickLabels;
  for (Time t : chosen.times) {
    out.ticks.push_back(Tick{t, relative(t), std::nullopt});
    tickLabels.push_back(textOf(measure, Label{formatTime(t, format), false}, s));
  }
  labelTicks(out.ticks, std::move(tickLabels));

  // Vertical markers' labels, in as many rows as keep them apart.
  std::vector<std::vector<std::pair<double, double>>> markerRows;
  std::vector<std::pair<std::size_t, std::size_t>> markerPlace;  // task, row
  double leftmost = 0;  // of outside texts, relative to the chart
  for (const Tick& t : out.ticks)
    if (t.label) leftmost = std::min(leftmost, t.x - t.label->width / 2);
  for (const Task& t : ir.tasks) {
    if (!t.tags.vert) continue;
    const double x = relative(t.startTime);
    const double w = textOf(measure, t.label, s).width;
    const std::pair<double, double> extent{x - w / 2, x + w / 2};
    leftmost = std::min(leftmost, extent.first);
    std::size_t row = 0;
    for (; row < markerRows.size(); ++row) {
      const bool free = std::none_of(markerRows[row].begin(), markerRows[row].end(), [&](auto& e) {
        return extent.first < e.second + kLabelGap && e.first < extent.second + kLabelGap;
      });
      if (free) break;
    }
    if (row == markerRows.size()) markerRows.emplace_back();
    markerRows[row].push_back(extent);
    markerPlace.push_back({std::size_t(t.index), row});
  }
  // The chart starts after the section column, or further right when outside labels would
  // otherwise cross the left margin. Tick x values were relative until this point.
  const double chartLeft = std::max(column + kMargin, kMargin - leftmost);
  for (Tick& t : out.ticks) t.x += chartLeft;
  auto xOf = [&](Time t) { return chartLeft + relative(t); };

  // Vertical frame.
  double y = kMargin;
  if (ir.title && !ir.title->empty()) {
    out.title = textOf(measure, Label{*ir.title, false}, roundHalfUp(F * 1.2), true);
    out.titleY = y;
    y += out.title->height + kMargin;
  }
  // A band one small line plus 6 px tall is reserved above the chart for the top tick labels.
  if (ir.topAxis) {
    const double h = smallLine + 6;
    out.topTickLabelY = y + h / 2;
    y += h;
  }
  const double chartTop = y;

  // Rows, section by section.
  std::vector<std::vector<const Task*>> bySection(ir.sections.size());
  for (const Task& t : ir.tasks)
    if (!t.tags.vert && std::size_t(t.section) < bySection.size())
      bySection[std::size_t(t.section)].push_back(&t);
  out.tasks.resize(ir.tasks.size());
  std::vector<Row> rows;
  double right = chartLeft + chartWidth;
  for (std::size_t k = 0; k < bySection.size(); ++k) {
    const std::size_t firstRow = rows.size();
    for (const Task* t : bySection[k]) {
      TaskLayout& at = out.tasks[std::size_t(t->index)];
      at.index = t->index;
      at.label = textOf(measure, t->label, F);
      const double x0 = xOf(t->startTime), x1 = xOf(t->renderEndTime);
      double reach = 0;
      // The diamond's bounding square is centred between the start and the drawn end. With bar =
      // 24, half ≈ 13.6. Its label sits 4 px to the right, and `inside` stays false.
      if (t->tags.milestone) {
        const double half = bar * 0.8 / std::sqrt(2.0);
        const double cx = (x0 + x1) / 2;
        at.box = {cx - half, 0, 2 * half, 2 * half};
        at.labelBox = {cx + half + 4, 0, at.label.width, at.label.height};
      } else {
        at.box = {x0, 0, std::max(1.0, x1 - x0), bar};
        // A label goes inside the bar only with at least 5 px spare on each side; otherwise it
        // sits 5 px past the bar's end.
        at.inside = at.label.width + 10 <= at.box.width;
        const double lx = at.inside ? x0 + (at.box.width - at.label.width) / 2 : x0 + at.box.width + 5;
        at.labelBox = {lx, 0, at.label.width, at.label.height};
      }
      // `reach` is where this row's drawing ends. Outside labels also widen the picture and keep a
      // gap from the next bar in compact mode.
      if (at.inside) {
        reach = at.box.x + at.box.width;
      } else {
        reach = at.labelBox.x + at.labelBox.width;
        right = std::max(right, reach);
        reach += kLabelGap;
      }
      std::size_t row = rows.size();
      // Compact mode reuses the first row of this same section, never an earlier section's, whose
      // last task ended by this start and whose drawing stops left of this bar. Without compact
      // mode, every task opens a row.
      if (ir.compact) {
        for (std::size_t r = firstRow; r < rows.size(); ++r)
          if (rows[r].end <= t->startTime && rows[r].right <= at.box.x) {
            row = r;
            break;
          }
      }
      if (row == rows.size()) rows.push_back(Row{int(k), t->startTime, 0});
      rows[row].end = t->endTime;
      rows[row].right = reach;
      at.row = int(row);
      const double top = chartTop + double(row) * rowHeight + 4;
      const double middle = top + bar / 2;
      // Milestones are centred on the bar's middle line. Bars hang 4 px below the row top.
      at.box.y = t->tags.milestone ? middle - at.box.height / 2 : top;
      at.labelBox.y = middle - at.label.height / 2;
    }
    // Sections without rows get no band. The band's width is set once the picture width is known.
    if (rows.size() > firstRow) {
      const Box band{0, chartTop + double(firstRow) * rowHeight, 0,
                     double(rows.size() - firstRow) * rowHeight};
      out.sections.push_back(SectionBand{int(k), band, std::move(sectionLabels[k])});
    }
  }
  // Keeps one row's height when no task has a row.
  const double chartHeight = double(std::max<std::size_t>(rows.size(), 1)) * rowHeight;
  out.chart = {chartLeft, chartTop, chartWidth, chartHeight};
  const double chartBottom = chartTop + chartHeight;

  // Below the chart: tick labels, then the markers' label rows.
  out.tickLabelY = chartBottom + 4 + smallLine / 2;
  double bottom = chartBottom + 4 + smallLine;
  // Marker lines span the chart. Their label rows start below the tick labels, one small line plus
  // 4 px apart.
  for (const auto& [index, row] : markerPlace) {
    const Task& t = ir.tasks[index];
    TaskLayout& at = out.tasks[index];
    at.index = t.index;
    at.label = textOf(measure, t.label, s);
    const double x = xOf(t.startTime);
    at.box = {x, chartTop, 0, chartHeight};
    const double labelTop = chartBottom + 4 + smallLine + 4 + double(row) * (smallLine + 4);
    at.labelBox = {x - at.label.width / 2, labelTop, at.label.width, at.label.height};
    right = std::max(right, x + at.label.width / 2);
    bottom = std::max(bottom, labelTop + smallLine);
  }
  for (const Tick& t : out.ticks)
    if (t.label) right = std::max(right, t.x + t.label->width / 2);

  // Excluded days as strips, neighbours merged.
  const std::int64_t firstDay = dayOf(from), lastDay = dayOf(to);
  const bool excludes = !ir.excludes.days.empty() || !ir.excludes.dates.empty();
  // Strips are only drawn for ranges of up to 2001 days. Each excluded day is clipped to [from,
  // to], and a strip is merged into the previous one when it starts where that one ends.
  if (excludes && lastDay - firstDay <= 2000) {
    for (std::int64_t d = firstDay; d <= lastDay; ++d) {
      const bool excluded =
          std::binary_search(ir.excludes.days.begin(), ir.excludes.days.end(), weekdayOf(d)) ||
          std::binary_search(ir.excludes.dates.begin(), ir.excludes.dates.end(), d);
      if (!excluded) continue;
      const double x0 = xOf(std::max(from, d * DAY)), x1 = xOf(std::min(to, (d + 1) * DAY));
      if (x1 <= x0) continue;
      if (!out.excluded.empty() && std::abs(out.excluded.back().x + out.excluded.back().width - x0) < 1e-9)
        out.excluded.back().width = x1 - out.excluded.back().x;
      else
        out.excluded.push_back(Box{x0, chartTop, x1 - x0, chartHeight});
    }
  }

  // The section bands are stretched to this final width below.
  out.width = std::ceil(right + kMargin);
  if (out.title) out.width = std::max(out.width, std::ceil(out.title->width + 2 * kMargin));
  out.height = std::ceil(bottom + kMargin);
  for (SectionBand& band : out.sections) band.box.width = out.width;
  return out;
}

}  // namespace pw::diagram::gantt
