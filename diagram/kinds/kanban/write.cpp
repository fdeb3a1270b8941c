/*
 * Writes a laid-out kanban board as SVG. It draws a frame sized to the layout plus the heading
 * band, then one group per column holding its box, its centred title and that column's cards.
 * Cards are taken in order from one running index, so the writer depends on the Ir listing cards
 * column by column, as the parser appends them. draw lays the board out using the Ir's own config,
 * then renders it.
 */
#include "kinds/kanban/kanban.h"
#include "svg/heading.h"
#include "svg/svg.h"

namespace pw::diagram::kanban {

namespace {

struct PriorityLook {
  std::string_view name;
  std::string_view className;
  std::string_view colour;
};

// Priorities that have their own class and colour. Any other priority is drawn with the class
// `other` in the node stroke colour.
constexpr PriorityLook kLooks[] = {
    {"Very High", "very-high", "#D32F2F"},
    {"High", "high", "#F57C00"},
    {"Low", "low", "#1976D2"},
    {"Very Low", "very-low", "#81D4FA"},
};

// Leaves the rect tag open so the caller can add fill and stroke and then close it.
void appendBox(std::string& out, const Box& b, std::string_view radius) {
  appendRectOpen(out, b.x, b.y, b.width, b.height);
  out += R"( rx=")";
  out += radius;
  out += R"(" ry=")";
  out += radius;
  out += '"';
}

void appendCard(std::string& out, const Card& card, const CardLayout& at, const Palette& palette,
                std::string_view metaSize) {
  out += R"(<g class="kanban-card" data-id=")";
  // The id pairs the column index with the card's index across the whole board, e.g. `1-2`.
  out += std::to_string(card.col) + "-" + std::to_string(card.index);
  out += R"(">)";
  appendBox(out, at.box, "5");
  out += R"( fill=")" + esc(palette.nodeFill) + R"(" stroke=")" + esc(palette.nodeStroke) +
         R"(" stroke-width="1"/>)";
  // A stripe is drawn only when the card has a priority and the layout gave it a stripe box.
  if (card.priority && at.stripe) {
    PriorityLook look{*card.priority, "other", palette.nodeStroke};
    for (const PriorityLook& known : kLooks)
      if (known.name == *card.priority) look = known;
    out += R"(<g class="kanban-priority priority-)";
    out += look.className;
    out += R"("><title>)";
    appendEsc(out, *card.priority);
    out += "</title>";
    appendBox(out, *at.stripe, "2");
    out += R"( fill=")" + esc(look.colour) + R"("/></g>)";
  }
  out += R"(<g class="kanban-label">)";
  const Box& l = at.label.box;
  out += textAt(at.label.block, l.x, l.y + l.height / 2, R"( fill=")" + esc(palette.nodeText) + '"',
                "start");
  out += "</g>";
  const std::string metaAttrs =
      R"( fill=")" + esc(palette.edgeText) + R"(" font-size=")" + std::string(metaSize) + '"';
  for (const MetaLine& m : at.meta) {
    out += R"(<g class="kanban-)";
    out += m.kind;
    out += R"(">)";
    const Box& b = m.text.box;
    // End-anchored text is placed at the right edge of its box, so it lines up with the card's
    // inner edge.
    out += textAt(m.text.block, m.anchor == "end" ? b.x + b.width : b.x, b.y + b.height / 2,
                  metaAttrs, m.anchor);
    out += "</g>";
  }
  out += "</g>";
}

}  // namespace

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options) {
  const Palette& palette = options.palette;
  const HeadingBand band = headingBand(options.heading);
  const double width = widthWithHeading(band, layout.width);
  std::string out = open(SvgFrame{width, layout.height + band.height, options.roleDescription,
                                  "kanban", options.theme, options.fontSize,
                                  options.title.value_or(""), options.desc.value_or("")});
  appendHeadingOpen(out, band, width, palette.title);
  const std::string metaSize = num(layout.metaSize);
  std::size_t next = 0;  // cards come in column order
  for (std::size_t i = 0; i < ir.columns.size() && i < layout.columns.size(); ++i) {
    const ColumnLayout& column = layout.columns[i];
    // Column fills cycle through the palette scale, so the section number repeats after the
    // scale's length.
    const std::size_t k = i % palette.scale.size();
    out += R"(<g class="kanban-column section-)" + std::to_string(k) + R"(" data-id=")" +
           std::to_string(i) + R"(">)";
    appendBox(out, column.box, "5");
    out += R"( fill=")" + esc(palette.scale[k]) + R"(" stroke=")" + esc(palette.clusterStroke) +
           R"(" stroke-width="1"/>)";
    out += R"(<g class="kanban-column-title">)";
    const Box& t = column.label.box;
    out += textAt(column.label.block, t.x + t.width / 2, t.y + t.height / 2,
                  R"( fill=")" + esc(palette.clusterText) + '"');
    out += "</g>";
    // Consumes cards while they belong to column i. A card for a later column stops the loop until
    // that column is reached.
    for (; next < ir.cards.size() && next < layout.cards.size() &&
           std::size_t(ir.cards[next].col) == i;
         ++next)
      appendCard(out, ir.cards[next], layout.cards[next], palette, metaSize);
    out += "</g>";
  }
  appendHeadingClose(out, band);
  out += "</svg>";
  return out;
}

std::string draw(const Ir& ir, const DrawOptions& options) {
  return render(ir, layout(ir, LayoutOptions{options.measure, options.fontSize, ir.config}),
                options);
}

}  // namespace pw::diagram::kanban
