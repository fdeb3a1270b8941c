/*
 * Places a kanban board: columns of equal width from left to right, 10 apart, each with a bold
 * wrapped heading. Each card stacks under the previous card of its column and holds its label and
 * optional ticket and assignee lines. A per-column bottom carries the stacking from card to card;
 * after all cards are placed, every column is stretched to the tallest. wrapHard wraps text
 * normally, then splits any line still too wide between code points so that a long unbroken word
 * stays within a card.
 */
#include <algorithm>
#include <cmath>

#include "kinds/kanban/kanban.h"
#include "text/codepoints.h"

namespace pw::diagram::kanban {

namespace {

constexpr double kMargin = 10;
constexpr double kInset = 8;  // of a card's texts, and between cards

double round2(double v) {
  // Rounds half-up to hundredths, so 3.14159 becomes 3.14.
  return roundHalfUp(v * 100) / 100;
}

Box rounded(Box b) {
  return {round2(b.x), round2(b.y), round2(b.width), round2(b.height)};
}

// A line too wide for `width` broken between code points, each piece in its first run's style.
void breakLine(const TextLine& line, const MeasureFn& measure, double width, double size,
               std::vector<TextLine>& out) {
  const bool bold = line.runs.empty() ? false : line.runs[0].bold;
  const bool italic = line.runs.empty() ? false : line.runs[0].italic;
  std::string text;
  for (const Run& r : line.runs) text += r.text;
  const Font font{size, bold, italic};
  std::string piece;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    // decodeAt reports the byte length of the code point at i, so a piece never splits a
    // multi-byte character.
    decodeAt(text, i, &length);
    std::string longer = piece + text.substr(i, length);
    // A piece is closed only when it already holds something, so a single code point wider than
    // width still forms its own line rather than leaving an empty one.
    if (!piece.empty() && measure(longer, font) > width) {
      out.push_back(TextLine{{Run{piece, bold, italic}}, measure(piece, font)});
      longer = text.substr(i, length);
    }
    piece = std::move(longer);
    i += length;
  }
  // The remainder always becomes the last line.
  out.push_back(TextLine{{Run{piece, bold, italic}}, measure(piece, font)});
}

TextBox placed(TextBlock block, double x, double y) {
  return {rounded(Box{x, y, block.width, block.height}), std::move(block)};
}

}  // namespace

TextBlock wrapHard(const MeasureFn& measure, const Label& label, double width, double size,
                   bool bold) {
  TextOptions options;
  options.size = size;
  // Line height is 1.3× the size, rounded: 14 gives 18.
  options.lineHeight = roundHalfUp(size * 1.3);
  options.bold = bold;
  options.wrap = true;
  options.wrapWidth = std::max(1.0, width);
  TextBlock block = layoutText(label, measure, options);
  const bool fits = std::all_of(block.lines.begin(), block.lines.end(),
                                [&](const TextLine& l) { return l.width <= width; });
  // Lines within the width pass through unchanged; only the others are split.
  if (fits) return block;
  std::vector<TextLine> lines;
  for (const TextLine& line : block.lines) {
    if (line.width <= width)
      lines.push_back(line);
    else
      breakLine(line, measure, width, size, lines);
  }
  block.lines = std::move(lines);
  block.width = 0;
  for (const TextLine& l : block.lines) block.width = std::max(block.width, l.width);
  // Width and height are recomputed from the new lines, e.g. 3 lines of 18 give 54.
  block.height = double(block.lines.size()) * block.lineHeight;
  return block;
}

Layout layout(const Ir& ir, const LayoutOptions& options) {
  Layout out;
  // Defaults are 200 and 8, held to 100–600 and 2–40.
  const double sectionWidth = numberSetting(options.config, "kanban", "sectionWidth", 200, 100, 600);
  const double padding = numberSetting(options.config, "kanban", "padding", 8, 2, 40);
  const double size = options.fontSize;
  const double lineHeight = roundHalfUp(size * 1.3);
  out.fontSize = size;
  // Metadata text is 0.85× the size, at least 6: 14 gives 12.
  out.metaSize = std::max(6.0, roundHalfUp(size * 0.85));
  const double cardWidth = sectionWidth - 2 * padding;
  // With the defaults, cards are 184 wide and their text wraps at 168.
  const double textWidth = cardWidth - 2 * kInset;

  std::vector<double> bottoms(ir.columns.size(), 0);  // of each column's last card
  std::vector<bool> hasCards(ir.columns.size(), false);
  for (const Column& c : ir.columns) {
    // Columns are 10 apart: with the defaults the second starts at 10 + 210 = 220.
    const double x = kMargin + double(c.index) * (sectionWidth + 10);
    TextBlock title = wrapHard(options.measure, c.label, sectionWidth - 2 * padding, size, true);
    ColumnLayout column;
    // The heading band is at least one line tall plus padding on both sides: 18 + 16 = 34 by
    // default.
    column.headHeight = std::max(title.height, lineHeight) + 2 * padding;
    const double titleX = x + (sectionWidth - title.width) / 2;
    column.label = placed(std::move(title), titleX, kMargin + padding);
    column.box = {x, kMargin, sectionWidth, 0};
    out.columns.push_back(std::move(column));
    // Set inset above the heading's bottom so that the first card, which adds inset back, starts
    // right at it: 10 + 34 = 44.
    bottoms[std::size_t(c.index)] = kMargin + out.columns.back().headHeight - kInset;
  }

  for (const Card& card : ir.cards) {
    const std::size_t col = std::size_t(card.col);
    // A card whose col names no column is skipped.
    if (col >= out.columns.size()) continue;
    const double x = out.columns[col].box.x + padding;
    const double y = bottoms[col] + kInset;
    CardLayout c;
    TextBlock label = wrapHard(options.measure, card.label, textWidth, size, false);
    double height = kInset + label.height;
    c.label = placed(std::move(label), x + kInset, y + kInset);
    auto metaText = [&](const std::optional<std::string>& text) {
      return text ? wrapHard(options.measure, Label{*text, false}, textWidth, out.metaSize, false)
                  : TextBlock{};
    };
    TextBlock ticket = metaText(card.ticket), assigned = metaText(card.assigned);
    // The 4 gap separates the label from the metadata only when there is metadata.
    if (card.ticket || card.assigned) height += 4;
    // Ticket on the left and assignee on the right share one row when each is a single line and
    // both fit with 8 between them; otherwise each takes its own row, ticket first.
    if (card.ticket && card.assigned && ticket.lines.size() == 1 && assigned.lines.size() == 1 &&
        ticket.width + assigned.width + 8 <= textWidth) {
      const double top = y + height;
      height += std::max(ticket.height, assigned.height);
      c.meta.push_back({"ticket", "start", placed(std::move(ticket), x + kInset, top)});
      // Right-aligned to the card's inner right edge.
      const double left = x + cardWidth - kInset - assigned.width;
      c.meta.push_back({"assigned", "end", placed(std::move(assigned), left, top)});
    } else {
      if (card.ticket) {
        const double h = ticket.height;
        c.meta.push_back({"ticket", "start", placed(std::move(ticket), x + kInset, y + height)});
        height += h;
      }
      if (card.assigned) {
        const double h = assigned.height, w = assigned.width;
        c.meta.push_back({"assigned", "end",
                          placed(std::move(assigned), x + cardWidth - kInset - w, y + height)});
        height += h;
      }
    }
    // Adds inset below, and keeps at least lineHeight + 16 (34 by default): a one-line label
    // without metadata gives 8 + 18 + 8 = 34.
    height = std::max(height + kInset, lineHeight + 16);
    c.box = rounded(Box{x, y, cardWidth, height});
    // The stripe is 4 wide and sits 1 inside the card's left, top and bottom edges.
    if (card.priority) c.stripe = rounded(Box{x + 1, y + 1, 4, height - 2});
    // The next card in this column starts inset below this one.
    bottoms[col] = y + height;
    hasCards[col] = true;
    out.cards.push_back(std::move(c));
  }

  double columnHeight = 0;
  for (std::size_t i = 0; i < out.columns.size(); ++i) {
    const ColumnLayout& c = out.columns[i];
    // An empty column needs its heading plus twice the padding, and a filled one reaches padding
    // below its last card: 78 - 10 + 8 = 76 for a single 34-high card.
    columnHeight = std::max(columnHeight, c.headHeight + 2 * padding);
    if (hasCards[i]) columnHeight = std::max(columnHeight, bottoms[i] - kMargin + padding);
  }
  for (ColumnLayout& c : out.columns) c.box = rounded(Box{c.box.x, c.box.y, c.box.width, columnHeight});
  const double n = double(out.columns.size());
  // Margins, columns and n - 1 gaps of 10; with no columns only the margins remain.
  out.width = n > 0 ? std::ceil(2 * kMargin + n * sectionWidth + (n - 1) * 10) : 2 * kMargin;
  out.height = std::ceil(2 * kMargin + columnHeight);
  return out;
}

}  // namespace pw::diagram::kanban
