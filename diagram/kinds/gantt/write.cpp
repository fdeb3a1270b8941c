/*
 * Turns a laid-out gantt chart into SVG text: section bands, excluded-day strips, tick lines with
 * labels, then the tasks, and last the title, so each later group lies over the earlier ones.
 * render takes every position from the Layout and only the tags, ids and config from the Ir. draw
 * runs layout first and passes its result on. Each task becomes a group holding its shape first
 * and its label group second, and its colours come from its tags.
 */
#include "kinds/gantt/gantt.h"
#include "svg/heading.h"
#include "svg/palette.h"
#include "svg/svg.h"

namespace pw::diagram::gantt {

namespace {

struct TaskLook {
  std::string fill, stroke, text;
};

TaskLook lookOf(const Tags& tags, const Palette& palette) {
  // Untagged bars use the node stroke as their fill, with the node fill as their text. Done
  // overrides active. Crit always sets the stroke, but changes the fill and text only on bars that
  // are not done.
  TaskLook look{palette.nodeStroke, palette.nodeStroke, palette.nodeFill};
  if (tags.active) look = {palette.nodeFill, palette.nodeStroke, palette.nodeText};
  if (tags.done) look = {"#D3D3D3", "#808080", "#333333"};
  if (tags.crit) {
    look.stroke = "#FF4444";
    if (!tags.done) {
      look.fill = "#FF8888";
      look.text = "#000000";
    }
  }
  return look;
}

std::string fillStroke(std::string_view fill, std::string_view stroke) {
  return R"( fill=")" + esc(fill) + R"(" stroke=")" + esc(stroke) + '"';
}

void appendTask(std::string& out, const Task& task, const TaskLayout& at, const Palette& palette,
                std::string_view smallSize) {
  out += R"(<g class="task)";
  for (const auto& [on, name] : {std::pair{task.tags.done, "done"}, {task.tags.active, "active"},
                                 {task.tags.crit, "crit"}, {task.tags.milestone, "milestone"},
                                 {task.tags.vert, "vert"}}) {
    if (!on) continue;
    out += " task-";
    out += name;
  }
  out += R"(" data-id=")";
  // Ids that are not plain are replaced by "task" and the 1-based position, as are the ids given
  // automatically.
  appendEsc(out, isPlainId(task.id) ? task.id : "task" + std::to_string(task.index + 1));
  out += R"(">)";
  const TaskLook look = lookOf(task.tags, palette);
  const Box& b = at.box;
  std::string textAttrs;
  // A marker is a dashed vertical line over the whole box, taking the crit stroke when tagged crit
  // and the edge colour otherwise. Its label is small and in the edge-text colour.
  if (task.tags.vert) {
    out += R"(<path d="M)" + num(b.x) + "," + num(b.y) + "V" + num(b.y + b.height) +
           R"(" fill="none" stroke=")" + esc(task.tags.crit ? look.stroke : palette.edge) +
           R"(" stroke-width="2" stroke-dasharray="4 3"/>)";
    textAttrs = R"( fill=")" + esc(palette.edgeText) + R"(" font-size=")" + std::string(smallSize) + '"';
  } else if (task.tags.milestone) {
    // The diamond joins the middles of the box's four sides, with h as half its width.
    const double cx = b.x + b.width / 2, cy = b.y + b.height / 2, h = b.width / 2;
    out += R"(<path d="M)" + num(cx) + "," + num(b.y) + "L" + num(cx + h) + "," + num(cy) + "L" +
           num(cx) + "," + num(b.y + b.height) + "L" + num(cx - h) + "," + num(cy) + R"(Z")" +
           fillStroke(look.fill, look.stroke) + "/>";
    textAttrs = R"( fill=")" + esc(palette.edgeText) + '"';
  } else {
    appendRectOpen(out, b.x, b.y, b.width, b.height);
    out += R"( rx="3" ry="3")" + fillStroke(look.fill, look.stroke) + "/>";
    // A label inside its bar uses the look's text colour; a label beside it uses the edge-text
    // colour, as it lies over the background.
    textAttrs = R"( fill=")" + esc(at.inside ? look.text : palette.edgeText) + '"';
  }
  const Box& l = at.labelBox;
  out += at.inside ? R"(<g class="task-label">)" : R"(<g class="task-label outside">)";
  out += textAt(at.label, l.x, l.y + l.height / 2, textAttrs, "start");
  out += "</g></g>";
}

}  // namespace

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options) {
  const Palette& palette = options.palette;
  std::string out = open(SvgFrame{layout.width, layout.height, options.roleDescription, "gantt",
                                  options.theme, options.fontSize, options.title.value_or(""),
                                  options.desc.value_or("")});
  const std::string smallSize = num(layout.smallSize);
  // Section bands cycle through this many styles: band k takes a palette scale colour when k is
  // even and the alternate fill when k is odd.
  const int styles =
      int(numberSetting(ir.config, "gantt", "numberSectionStyles", 4, 1, 8));

  out += R"(<g class="sections">)";
  for (const SectionBand& band : layout.sections) {
    const int k = band.index % styles;
    out += R"(<g class="section section-)" + std::to_string(k) + R"(">)";
    appendRectOpen(out, band.box.x, band.box.y, band.box.width, band.box.height);
    out += R"( fill=")" + esc(k % 2 == 0 ? palette.scale[std::size_t(k)] : palette.altFill) +
           R"(" stroke="none"/>)";
    // Section labels start 10 units from the left edge, in the label column, centred on the band's
    // height.
    out += textAt(band.label, 10, band.box.y + band.box.height / 2,
                  R"( fill=")" + esc(palette.nodeText) + R"(" font-size=")" + smallSize + '"',
                  "start");
    out += "</g>";
  }
  out += R"(</g><g class="excluded">)";
  for (const Box& b : layout.excluded) {
    appendRectOpen(out, b.x, b.y, b.width, b.height);
    out += R"( class="excluded" fill=")" + esc(palette.edge) + R"(" fill-opacity="0.08"/>)";
  }
  out += R"(</g><g class="grid">)";
  const std::string tickText =
      R"( fill=")" + esc(palette.edgeText) + R"(" font-size=")" + smallSize + '"';
  const Box& chart = layout.chart;
  for (const Tick& t : layout.ticks) {
    out += R"(<g class="tick"><path d="M)" + num(t.x) + "," + num(chart.y) + "V" +
           num(chart.y + chart.height) + R"(" fill="none" stroke=")" + esc(palette.edge) +
           R"(" stroke-opacity="0.25"/>)";
    if (t.label) {
      out += textAt(*t.label, t.x, layout.tickLabelY, tickText);
      // When the layout has a top axis position, each tick label is drawn a second time there.
      if (layout.topTickLabelY) out += textAt(*t.label, t.x, *layout.topTickLabelY, tickText);
    }
    out += "</g>";
  }
  out += R"(</g><g class="tasks">)";
  // Markers first, so that bars and labels lie over their lines.
  for (const bool markers : {true, false})
    for (std::size_t i = 0; i < ir.tasks.size() && i < layout.tasks.size(); ++i)
      if (ir.tasks[i].tags.vert == markers) appendTask(out, ir.tasks[i], layout.tasks[i], palette, smallSize);
  out += "</g>";
  // The title goes last, sized at 1.2 times the font size rounded half up, and centred across the
  // whole width.
  if (layout.title) {
    out += ownTitle(*layout.title, layout.width / 2, layout.titleY + layout.title->height / 2,
                    palette.title, roundHalfUp(layout.fontSize * 1.2));
  }
  out += "</svg>";
  return out;
}

// Lays out with the drawing's measure and font size and the chart's own config, then renders with
// the same options.
std::string draw(const Ir& ir, const DrawOptions& options) {
  return render(ir, layout(ir, LayoutOptions{options.measure, options.fontSize, ir.config}),
                options);
}

}  // namespace pw::diagram::gantt
