/*
 * Writes a journey Layout as SVG text: an arrowhead marker in defs, then the actor legend, the
 * sections, the tasks, the bottom arrow and finally the title. Colours come from two tables of
 * twelve slots, both indexed modulo 12: section fills built on the palette and actor colours from
 * a fixed list, and config section journey can override each. render reads the Ir for each task's
 * section, so it expects the layout made from the same Ir, as draw supplies.
 */
#include "kinds/journey/journey.h"
#include "svg/heading.h"
#include "svg/palette.h"

namespace pw::diagram::journey {

namespace {

// Default actor colours; actor 12 takes the first one again.
constexpr std::string_view kActorColours[] = {"#4C6EF5", "#F59F00", "#2F9E44", "#E03131",
                                              "#1C7ED6", "#E8590C", "#9C36B5", "#0CA678",
                                              "#868E96", "#D6336C", "#5C7CFA", "#94D82D"};

// The first twelve entries of the list `key` (section `journey`) replace slots where valid.
void override(std::array<std::string, 12>& slots, const Value& config, std::string_view key) {
  const Value* section = config.find("journey");
  const Value* list = section ? section->find(key) : nullptr;
  // A missing section or key, or a value that is not a list, changes nothing.
  if (!list || !list->isList()) return;
  for (std::size_t i = 0; i < list->asList().size() && i < slots.size(); ++i) {
    const Value& v = list->asList()[i];
    // Non-string entries, strings that acceptColour refuses and entries past the twelfth leave
    // their slot as it was.
    if (!v.isString()) continue;
    if (std::optional<std::string> colour = acceptColour(v.asString())) slots[i] = *colour;
  }
}

void appendCircle(std::string& out, const Circle& c, std::string_view fill, std::string_view stroke,
                  std::string_view width) {
  out += R"(<circle cx=")" + num(c.cx) + R"(" cy=")" + num(c.cy) + R"(" r=")" + num(c.r) +
         R"(" fill=")" + esc(fill) + R"(" stroke=")" + esc(stroke) + R"(" stroke-width=")";
  out += width;
  out += R"("/>)";
}

void appendFace(std::string& out, const Circle& c, Mood mood, const Palette& palette) {
  // Listed in Mood's order Sad, Neutral, Smile, so the enum value picks the class suffix.
  const char* names[] = {"sad", "neutral", "smile"};
  out += R"(<g class="face face-)";
  out += names[int(mood)];
  out += R"(">)";
  appendCircle(out, c, palette.noteFill, palette.edge, "1.5");
  // The eyes have a tenth of the radius, at least 1: for r = 15 each has radius 1.5 and sits ±5.25
  // across and 3.75 above the centre.
  const double r = c.r, eye = std::max(1.0, 0.1 * r);
  for (double side : {-1.0, 1.0})
    appendCircle(out, {c.cx + side * 0.35 * r, c.cy - 0.25 * r, eye}, palette.edge, palette.edge, "0");
  // Mouth depth below the centre: for r = 15 it is 4.5 for a smile, 6 for neutral and 8.25 for
  // sad.
  const double drop = mood == Mood::Smile ? 0.3 : mood == Mood::Sad ? 0.55 : 0.4;
  const std::string y = num(c.cy + drop * r);
  const std::string left = num(c.cx - 0.45 * r), right = num(c.cx + 0.45 * r);
  out += R"(<path d="M)" + left + "," + y;
  if (mood == Mood::Neutral) {
    out += "H" + right;
  } else {
    // An arc of radius 0.6r joins the mouth ends; its sweep flag, 0 for a smile and 1 for sad,
    // bends the two arcs opposite ways.
    out += "A" + num(0.6 * r) + "," + num(0.6 * r) + " 0 0 " + (mood == Mood::Smile ? "0" : "1") +
           " " + right + "," + y;
  }
  out += R"(" fill="none" stroke=")" + esc(palette.edge) + R"(" stroke-width="1.5"/></g>)";
}

}  // namespace

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options) {
  const Palette& palette = options.palette;
  // The fill slots come from variableSlots under the name cScale, given a function that returns
  // palette scale entry n modulo the scale's size; config sectionFills is applied over them next.
  auto fills = variableSlots(
      palette, "cScale", [&](std::size_t n) { return palette.scale[n % palette.scale.size()]; },
      options.warnings);
  override(fills, ir.config, "sectionFills");
  std::array<std::string, 12> actors;
  for (std::size_t i = 0; i < actors.size(); ++i) actors[i] = kActorColours[i];
  override(actors, ir.config, "actorColours");
  auto actorColour = [&](int k) -> const std::string& { return actors[std::size_t(k) % 12]; };

  std::string out = open(SvgFrame{layout.width, layout.height, options.roleDescription, "journey",
                                  options.theme, options.fontSize, options.title.value_or(""),
                                  options.desc.value_or("")});
  // The marker id carries idPrefix, and the arrow's marker-end refers to it through url(#…).
  const std::string marker = std::string(options.idPrefix) + "-arrow";
  out += R"(<defs><marker id=")" + esc(marker) +
         R"(" viewBox="0 0 10 10" refX="9" refY="5" markerUnits="userSpaceOnUse" markerWidth="12" markerHeight="12" orient="auto"><path d="M0,0L10,5L0,10z" fill=")" +
         esc(palette.edge) + R"("/></marker></defs>)";
  const std::string nodeText = R"( fill=")" + esc(palette.nodeText) + '"';

  out += R"(<g class="actors">)";
  for (const ActorRow& a : layout.actors) {
    out += R"(<g class="actor" data-id=")" + std::to_string(a.index) + R"(">)";
    appendCircle(out, a.dot, actorColour(a.index), palette.edge, "1");
    const Box& b = a.text.box;
    // Legend text is anchored at its box's left edge and placed by its vertical middle.
    out += textAt(a.text.tb, b.x, b.y + b.h / 2, R"( fill=")" + esc(palette.edgeText) + '"', "start");
    out += "</g>";
  }
  out += R"(</g><g class="sections">)";
  for (const SectionLayout& s : layout.sections) {
    // The class suffix and the fill both cycle through twelve.
    out += R"(<g class="section section-)" + std::to_string(s.index % 12) + R"(" data-id=")" +
           std::to_string(s.index) + R"(">)";
    appendRectOpen(out, s.box.x, s.box.y, s.box.w, s.box.h);
    out += R"( rx="4" ry="4" fill=")" + esc(fills[std::size_t(s.index) % 12]) + R"(" stroke=")" +
           esc(palette.nodeStroke) + R"(" stroke-width="1"/>)";
    const Box& l = s.label.box;
    out += textAt(s.label.tb, l.x + l.w / 2, l.y + l.h / 2, nodeText);
    out += "</g>";
  }
  out += R"(</g><g class="tasks">)";
  for (const TaskLayout& t : layout.tasks) {
    const Task& task = ir.tasks[std::size_t(t.index)];
    out += R"(<g class="task" data-id=")" + std::to_string(t.index) + R"(">)";
    out += R"(<path class="task-line" d="M )" + num(t.lineX) + "," + num(t.lineY1) + " L " +
           num(t.lineX) + "," + num(t.lineY2) + R"(" fill="none" stroke=")" + esc(palette.edge) +
           R"(" stroke-width="1" stroke-dasharray="4 4"/>)";
    appendRectOpen(out, t.box.x, t.box.y, t.box.w, t.box.h);
    // A task outside every section takes fill slot 0, the same as the first section.
    out += R"( rx="4" ry="4" fill=")" + esc(fills[std::size_t(task.section.value_or(0)) % 12]) +
           R"(" stroke=")" + esc(palette.nodeStroke) + R"(" stroke-width="1"/>)";
    for (const Dot& d : t.dots) {
      // The radius is written as 5, the value layout gives every dot; the class carries the actor
      // index.
      out += R"(<circle class="actor-dot actor-)" + std::to_string(d.actor) + R"(" cx=")" +
             num(d.circle.cx) + R"(" cy=")" + num(d.circle.cy) + R"(" r="5" fill=")" +
             esc(actorColour(d.actor)) + R"(" stroke=")" + esc(palette.edge) +
             R"(" stroke-width="0.5"/>)";
    }
    if (t.label) {
      const Box& l = t.label->box;
      out += textAt(t.label->tb, l.x + l.w / 2, l.y + l.h / 2, nodeText);
    }
    appendFace(out, t.face, t.mood, palette);
    out += "</g>";
  }
  out += "</g>";
  out += R"(<path class="journey-arrow" d="M )" + num(layout.arrowX1) + "," + num(layout.arrowY) +
         " L " + num(layout.arrowX2) + "," + num(layout.arrowY) + R"(" fill="none" stroke=")" +
         esc(palette.edge) + R"(" stroke-width="2" marker-end="url(#)" + esc(marker) + ")\"/>";
  if (layout.title) {
    const Box& b = layout.title->box;
    // The title is drawn last, centred on its box at the same 1.2× size that layout measured it
    // with.
    out += ownTitle(layout.title->tb, b.x + b.w / 2, b.y + b.h / 2, palette.title,
                    roundHalfUp(layout.fontSize * 1.2));
  }
  out += "</svg>";
  return out;
}

std::string draw(const Ir& ir, const DrawOptions& options) {
  // Layout reads the journey settings from ir.config, and render reads its colour overrides from
  // the same config.
  return render(ir, layout(ir, LayoutOptions{options.measure, options.fontSize, ir.config}),
                options);
}

}  // namespace pw::diagram::journey
