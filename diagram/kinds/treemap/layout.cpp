/*
 * Lays out a treemap. layout reads plot size, padding and font sizes from the "treemap" config
 * section. A Placer then walks the tree from the roots: each set of siblings is divided by
 * squarify in proportion to their totals, each cell is inset by the gap, and label and value texts
 * are fitted into it. A branch node also reserves a header strip and recurses into the area below
 * it. Nodes are appended in visit order, so layout sorts them back by index and only then rounds
 * every rect to hundredths.
 */
#include <algorithm>
#include <cmath>

#include "kinds/treemap/treemap.h"
#include "text/codepoints.h"

namespace pw::diagram::treemap {

namespace {

constexpr double kSmallest = 6;  // the smallest font size a text is fitted at

double round2(double v) {
  // Rounds half up to hundredths, so 3.14159 becomes 3.14.
  return roundHalfUp(v * 100) / 100;
}

Rect rounded(Rect r) {
  return {round2(r.x), round2(r.y), round2(r.width), round2(r.height)};
}

double worst(double sum, double largest, double smallest, double side) {
  // This is the worst aspect ratio of a row with these areas laid along `side`. For side 10 and
  // one area of 50, it is max(100·50/2500, 2500/(100·50)) = 2, since the cell is 5 × 10.
  const double s2 = sum * sum, l2 = side * side;
  return std::max(l2 * largest / s2, s2 / (l2 * smallest));
}

// Tags a cut text drops: <br> as a space, b, strong, i and em; then runs of white space.
std::string plainOf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // An unknown tag or a `<` with no closing `>` is kept as literal text.
    if (text[i] == '<') {
      const std::size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        std::string tag(text.substr(i + 1, close - i - 1));
        for (char& c : tag) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (tag.starts_with('/')) tag.erase(0, 1);
        while (!tag.empty() && (tag.back() == '/' || tag.back() == ' ')) tag.pop_back();
        if (tag == "br") {
          out += ' ';
          i = close + 1;
          continue;
        }
        if (tag == "b" || tag == "strong" || tag == "i" || tag == "em") {
          i = close + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  std::string collapsed;
  bool space = false;
  for (char c : out) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    // Blanks are only remembered; a single space is written before the next non-blank character,
    // so leading and trailing white space disappears.
    if (blank) {
      space = !collapsed.empty();
      continue;
    }
    if (space) collapsed += ' ';
    space = false;
    collapsed += c;
  }
  return collapsed;
}

// Holds references to the Ir, the options and the output Layout, so it must not outlive them;
// every place call appends to out_.nodes.
class Placer {
 public:
  Placer(const Ir& ir, const LayoutOptions& options, Layout& out)
      : ir_(ir), options_(options), out_(out) {
    const Value* section = options.config.find("treemap");
    if (section && !section->isObject()) section = nullptr;
    const Value* show = section ? section->find("showValues") : nullptr;
    // Values are shown unless showValues is the boolean false.
    showValues_ = !(show && show->isBool() && !show->asBool());
    const Value* pattern = section ? section->find("valueFormat") : nullptr;
    format_ = formatter(pattern && pattern->isString() ? std::optional<std::string_view>(pattern->asString())
                                                       : std::nullopt);
  }

  // Siblings in `area`: positive totals, largest first, areas in proportion.
  void siblings(const std::vector<int>& nodes, Rect area, std::optional<int> branch) {
    // The negated comparisons also reject NaN sizes.
    if (!(area.width > 0) || !(area.height > 0)) return;
    std::vector<int> kept;
    double largest = 0;
    for (int i : nodes) {
      const double t = ir_.nodes[std::size_t(i)].total;
      // Zero, negative and non-finite totals are dropped together with their whole subtrees.
      if (t > 0 && std::isfinite(t)) {
        kept.push_back(i);
        largest = std::max(largest, t);
      }
    }
    if (kept.empty()) return;
    double sum = 0;
    // Dividing by the largest total keeps each term in (0, 1], so the sum never exceeds the number
    // of kept nodes, however large the totals are.
    for (int i : kept) sum += ir_.nodes[std::size_t(i)].total / largest;
    // The sort is stable, so siblings with equal totals keep their given order.
    std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) {
      return ir_.nodes[std::size_t(a)].total > ir_.nodes[std::size_t(b)].total;
    });
    std::vector<double> areas;
    const double whole = area.width * area.height;
    // For example, totals 3 and 1 in a 100-unit area give a sum of 4/3 and areas of 75 and 25.
    for (int i : kept) areas.push_back(ir_.nodes[std::size_t(i)].total / largest * (whole / sum));
    const std::vector<Rect> cells = squarify(areas, area);
    for (std::size_t k = 0; k < kept.size(); ++k) {
      int b = branch ? *branch : 0;
      if (!branch) {
        // At the top level, each root's branch is its position in ir.roots; deeper nodes inherit
        // their parent's branch.
        b = int(std::find(ir_.roots.begin(), ir_.roots.end(), kept[k]) - ir_.roots.begin());
      }
      place(kept[k], cells[k], b);
    }
  }

 private:
  void place(int index, Rect cell, int branch) {
    const Node& node = ir_.nodes[std::size_t(index)];
    NodeLayout n;
    n.index = index;
    n.parent = node.parent;
    n.depth = node.depth;
    n.leaf = node.children.empty();
    n.total = node.total;
    n.branch = branch;
    n.cell = cell;
    const double gap = out_.gap;
    const Rect box{cell.x + gap, cell.y + gap, cell.width - 2 * gap, cell.height - 2 * gap};
    // A cell too small for a 1-unit box is still recorded, with its cell only, and gets no texts
    // and no children.
    if (box.width < 1 || box.height < 1) {
      out_.nodes.push_back(std::move(n));
      return;
    }
    n.box = box;
    const std::optional<std::string> valueText =
        showValues_ ? std::optional(format_(node.total)) : std::nullopt;
    if (n.leaf) {
      // A leaf label gets 8 units of horizontal and 4 of vertical margin and is never cut, so it
      // is dropped if it cannot fit on one line at size 6 or more.
      n.label = fit(node.label.text, out_.labelSize, box.width - 8, box.height - 4, false, false);
      // The value is tried only under a fitted label, in the height that remains below it less 2
      // units of spacing.
      if (n.label && valueText) {
        n.value = fit(*valueText, out_.valueSize, box.width - 8,
                      box.height - 4 - n.label->block.height - 2, false, false);
      }
      if (n.label) {
        // Label and value are stacked 2 units apart, and the pair is centred vertically in the
        // box.
        const double h = n.label->block.height + (n.value ? 2 + n.value->block.height : 0);
        double y = box.y + (box.height - h) / 2;
        n.label->box = centredBox(*n.label, box, y);
        if (n.value) n.value->box = centredBox(*n.value, box, y + n.label->block.height + 2);
      }
    } else {
      const double head = std::min(out_.headH, box.height);
      // In a header, the value may take up to 40% of the width. The label gets what remains, less
      // 6 units of padding on each side and an 8-unit gap, and only the label is bold and may be
      // cut.
      if (valueText) n.value = fit(*valueText, out_.valueSize, box.width * 0.4, head - 2, false, false);
      const double labelWidth = box.width - 12 - (n.value ? n.value->block.width + 8 : 0);
      n.label = fit(node.label.text, out_.labelSize, labelWidth, head - 2, true, true);
      // A value without its label is not shown.
      if (!n.label) n.value.reset();
      const double mid = box.y + head / 2;
      if (n.label) {
        const TextBlock& b = n.label->block;
        n.label->box = {box.x + 6, mid - b.height / 2, b.width, b.height};
      }
      if (n.value) {
        const TextBlock& b = n.value->block;
        n.value->box = {box.x + box.width - 6 - b.width, mid - b.height / 2, b.width, b.height};
      }
      // The content area starts below the full headH even when the header was clamped to a short
      // box; children are placed only if some height remains.
      const Rect content{box.x, box.y + out_.headH, box.width, box.height - out_.headH};
      if (content.height > 0) n.content = content;
    }
    // content is copied out before n is moved into the output.
    const std::optional<Rect> content = n.content;
    out_.nodes.push_back(std::move(n));
    if (content) siblings(node.children, *content, branch);
  }

  static Rect centredBox(const FittedText& t, const Rect& box, double y) {
    return {box.x + (box.width - t.block.width) / 2, y, t.block.width, t.block.height};
  }

  // The text on one line at the largest size that fits; cut with "…" at the smallest size
  // when `cut` allows.
  std::optional<FittedText> fit(const std::string& text, double largest, double width,
                                double height, bool bold, bool cut) const {
    if (!(width > 0) || !(height > 0)) return std::nullopt;
    TextOptions t;
    t.bold = bold;
    // Sizes are tried downwards in steps of 1, each with a line height of 1.2 times the size
    // rounded: size 14 uses 17.
    for (double size = largest; size >= kSmallest; --size) {
      t.size = size;
      t.lineHeight = roundHalfUp(size * 1.2);
      TextBlock block = layoutText(Label{text, false}, options_.measure, t);
      if (block.lines.size() == 1 && block.width <= width && block.height <= height)
        return FittedText{{}, std::move(block), size, text};
    }
    // Cutting needs at least 7 units of height, since roundHalfUp(7.2) is 7.
    if (!cut || roundHalfUp(kSmallest * 1.2) > height) return std::nullopt;
    t.size = kSmallest;
    t.lineHeight = roundHalfUp(kSmallest * 1.2);
    const std::string plain = plainOf(text);
    const Font font{kSmallest, bold, false};
    std::size_t kept = 0;
    // The kept prefix grows one code point at a time while that prefix plus the ellipsis still
    // fits the width; the first one that does not fit stops the loop.
    for (std::size_t i = 0; i < plain.size();) {
      std::size_t length = 0;
      decodeAt(plain, i, &length);
      if (options_.measure(plain.substr(0, i + length) + "\xE2\x80\xA6", font) > width) break;
      i += length;
      kept = i;
    }
    if (kept == 0) return std::nullopt;
    // Trailing space is trimmed before the ellipsis, and the ellipsis is added only if text was
    // actually dropped.
    std::string line(trimSpace(std::string_view(plain).substr(0, kept)));
    if (kept < plain.size()) line += "\xE2\x80\xA6";
    TextBlock block = layoutText(Label{line, false}, options_.measure, t);
    if (block.lines.empty()) return std::nullopt;
    return FittedText{{}, std::move(block), kSmallest, line};
  }

  const Ir& ir_;
  const LayoutOptions& options_;
  Layout& out_;
  bool showValues_ = true;
  std::function<std::string(double)> format_;
};

}  // namespace

// Returns one rect per area, in the same order as the areas. Each row takes areas while adding the
// next one does not raise the row's worst aspect ratio, and the areas are expected to add up to
// the rect's area.
std::vector<Rect> squarify(const std::vector<double>& areas, Rect rect) {
  std::vector<Rect> out;
  out.reserve(areas.size());
  std::size_t i = 0;
  while (i < areas.size()) {
    const double side = std::min(rect.width, rect.height);
    std::size_t end = i + 1;
    double sum = areas[i], largest = areas[i], smallest = areas[i];
    double ratio = worst(sum, largest, smallest, side);
    while (end < areas.size()) {
      const double a = areas[end];
      const double next = worst(sum + a, std::max(largest, a), std::min(smallest, a), side);
      if (next > ratio) break;
      sum += a;
      largest = std::max(largest, a);
      smallest = std::min(smallest, a);
      ratio = next;
      ++end;
    }
    const bool last = end == areas.size();
    // A rect that is wider than it is tall gets a column at its left; a taller one gets a row
    // along its top.
    if (rect.width >= rect.height) {
      // The final row takes all of the remaining width, and within a row the last cell takes what
      // is left of the length, so rounding never leaves a gap.
      const double w = last ? rect.width : (rect.height > 0 ? sum / rect.height : 0);
      double y = rect.y;
      for (std::size_t k = i; k < end; ++k) {
        const double h = k + 1 == end ? rect.y + rect.height - y : (w > 0 ? areas[k] / w : 0);
        out.push_back({rect.x, y, w, h});
        y += h;
      }
      rect.x += w;
      rect.width -= w;
    } else {
      const double h = last ? rect.height : (rect.width > 0 ? sum / rect.width : 0);
      double x = rect.x;
      for (std::size_t k = i; k < end; ++k) {
        const double w = k + 1 == end ? rect.x + rect.width - x : (h > 0 ? areas[k] / h : 0);
        out.push_back({x, rect.y, w, h});
        x += w;
      }
      rect.y += h;
      rect.height -= h;
    }
    i = end;
  }
  return out;
}

Layout layout(const Ir& ir, const LayoutOptions& options) {
  const Value* section = options.config.find("treemap");
  if (section && !section->isObject()) section = nullptr;
  Layout out;
  out.fontSize = options.fontSize;
  // With nodeWidth 100 and nodeHeight 40 the plot is 1000 × 400.
  const double plotW = clampedNumber(section, "nodeWidth", 100, 20, 300) * 10;
  const double plotH = clampedNumber(section, "nodeHeight", 40, 10, 300) * 10;
  const double padding = clampedNumber(section, "diagramPadding", 8, 0, 400);
  // Each cell is inset by half the padding on every side, so neighbouring boxes end up a full
  // padding apart: 10 gives 5 per side.
  out.gap = clampedNumber(section, "padding", 10, 0, 60) / 2;
  out.labelSize = std::clamp(clampedNumber(section, "labelFontSize", options.fontSize, 6, 40), 6.0, 40.0);
  // By default the value size is 12/14 of the label size, rounded, so a label size of 14 gives 12.
  out.valueSize =
      std::clamp(clampedNumber(section, "valueFontSize", roundHalfUp(out.labelSize * 12 / 14), 6, 40),
                 6.0, 40.0);
  // With sizes 14 and 12, the header height is roundHalfUp(16.8) + 6 = 23.
  out.headH = roundHalfUp(std::max(out.labelSize, out.valueSize) * 1.2) + 6;
  out.root = {padding, padding, plotW, plotH};
  // With padding 8, a 1000-wide plot gives a width of 1016.
  out.width = std::ceil(plotW + 2 * padding);
  out.height = std::ceil(plotH + 2 * padding);
  Placer placer(ir, options, out);
  placer.siblings(ir.roots, out.root, std::nullopt);
  // Placement is depth-first and orders siblings by size, so sorting restores index order.
  std::stable_sort(out.nodes.begin(), out.nodes.end(),
                   [](const NodeLayout& a, const NodeLayout& b) { return a.index < b.index; });
  // Rounding happens only after placement, so children are computed from their parents' unrounded
  // areas.
  for (NodeLayout& n : out.nodes) {
    n.cell = rounded(n.cell);
    if (n.box) n.box = rounded(*n.box);
    if (n.content) n.content = rounded(*n.content);
    if (n.label) n.label->box = rounded(n.label->box);
    if (n.value) n.value->box = rounded(n.value->box);
  }
  return out;
}

}  // namespace pw::diagram::treemap
