/*
 * Writes a laid-out timeline as an SVG string. The drawing order is: frame, arrow marker, axis,
 * dashed connectors, section boxes, period boxes, event boxes, and last the optional title. Box
 * colours come from numbered slots built from the theme's "cScale" and "cScaleLabel" variables. A
 * section box uses its section's index as its slot. Periods and their events use their section's
 * index, or their own index when the diagram has no sections. Setting timeline.disableMulticolor
 * to true puts every box in slot 0. draw lays out the Ir with its own config and then renders it.
 */
#include "kinds/timeline/timeline.h"
#include "svg/heading.h"
#include "svg/palette.h"

namespace pw::diagram::timeline {

namespace {

void appendPath(std::string& out, Point from, Point to) {
  // The path is a single straight segment from `from` to `to`.
  out += R"(d="M)" + num(from.x) + "," + num(from.y) + "L" + num(to.x) + "," + num(to.y) + '"';
}

struct Slot {
  std::string fill, text;
};

void appendBox(std::string& out, std::string_view cls, const std::string& id, const TextBox& t,
               const Slot& slot, const Palette& palette, bool bold) {
  out += R"(<g class=")";
  out += cls;
  out += R"(" data-id=")" + id + R"(">)";
  // The rect is written before the text, and readers of the SVG rely on the rect being the group's
  // first child.
  appendRectOpen(out, t.box.x, t.box.y, t.box.w, t.box.h);
  out += R"( rx="4" ry="4" fill=")" + esc(slot.fill) + R"(" stroke=")" + esc(palette.nodeStroke) +
         R"(" stroke-width="1"/>)";
  // The text is centred on the box's midpoint in both directions.
  out += textAt(t.tb, t.box.x + t.box.w / 2, t.box.y + t.box.h / 2,
                R"( fill=")" + esc(slot.text) + '"' + (bold ? R"( font-weight="bold")" : ""));
  out += "</g>";
}

}  // namespace

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options) {
  const Palette& palette = options.palette;
  const auto fills = variableSlots(
      palette, "cScale", [&](std::size_t n) { return palette.scale[n % palette.scale.size()]; },
      options.warnings);
  const auto texts =
      variableSlots(palette, "cScaleLabel", [&](std::size_t) { return palette.nodeText; }, options.warnings);
  const Value* section = ir.config.find("timeline");
  const Value* single = section ? section->find("disableMulticolor") : nullptr;
  // Only a boolean true turns multicolour off; any other value is ignored.
  const bool multicolour = !(single && single->isBool() && single->asBool());
  auto slot = [&](int n) {
    // Slot indexes wrap every 12, so section 13 uses slot 1.
    const std::size_t k = multicolour ? std::size_t(n) % 12 : 0;
    return Slot{fills[k], texts[k]};
  };
  auto periodSlot = [&](const Period& p) {
    // When sections exist, a period written before the first section falls back to slot 0.
    return slot(ir.sections.empty() ? p.index : p.section.value_or(0));
  };

  std::string out = open(SvgFrame{layout.width, layout.height, options.roleDescription, "timeline",
                                  options.theme, options.fontSize, options.title.value_or(""),
                                  options.desc.value_or("")});
  // The idPrefix keeps the marker id distinct between diagrams drawn with different prefixes.
  const std::string marker = std::string(options.idPrefix) + "-axis";
  out += R"(<defs><marker id=")" + esc(marker) +
         R"(" viewBox="0 0 10 10" refX="6" refY="5" markerUnits="userSpaceOnUse" markerWidth="10" markerHeight="10" orient="auto-start-reverse"><path d="M0,0L10,5L0,10z" fill=")" +
         esc(palette.edge) + R"("/></marker></defs>)";
  out += R"(<path class="axis" )";
  appendPath(out, layout.axisFrom, layout.axisTo);
  // marker-end puts the arrowhead at axisTo.
  out += R"( fill="none" stroke=")" + esc(palette.edge) + R"(" stroke-width="2" marker-end="url(#)" +
         esc(marker) + ")\"/>";
  out += R"(<g class="connectors">)";
  for (const Connector& c : layout.connectors) {
    out += R"(<path class="connector" data-id=")" + std::to_string(c.period) + R"(" )";
    appendPath(out, c.from, c.to);
    out += R"( fill="none" stroke=")" + esc(palette.edge) +
           R"(" stroke-width="1" stroke-dasharray="4 3"/>)";
  }
  out += R"(</g><g class="sections">)";
  for (const SectionBox& s : layout.sections) {
    // The class number wraps like the colour slot, while data-id keeps the full index.
    const std::string k = std::to_string(s.index % 12);
    appendBox(out, "section section-" + k, std::to_string(s.index), s.text, slot(s.index), palette, true);
  }
  out += R"(</g><g class="periods">)";
  // The loop stops at the shorter of the two lists, so a layout with fewer boxes than periods is
  // not over-read.
  for (std::size_t i = 0; i < ir.periods.size() && i < layout.periods.size(); ++i) {
    const Period& p = ir.periods[i];
    const std::string id = std::to_string(p.index);
    appendBox(out, "period period-" + id, id, layout.periods[i], periodSlot(p), palette, true);
  }
  out += R"(</g><g class="events">)";
  for (const EventBox& e : layout.events) {
    // Each event is coloured with its period's slot, found through e.period.
    appendBox(out, "event", std::to_string(e.period) + "-" + std::to_string(e.index), e.text,
              periodSlot(ir.periods[std::size_t(e.period)]), palette, false);
  }
  out += "</g>";
  if (layout.title) {
    const Box& b = layout.title->box;
    out += ownTitle(layout.title->tb, b.x + b.w / 2, b.y + b.h / 2, palette.title,
                    roundHalfUp(layout.fontSize * 1.3));
  }
  out += "</svg>";
  return out;
}

std::string draw(const Ir& ir, const DrawOptions& options) {
  return render(ir, layout(ir, LayoutOptions{options.measure, options.fontSize, ir.config}),
                options);
}

}  // namespace pw::diagram::timeline
