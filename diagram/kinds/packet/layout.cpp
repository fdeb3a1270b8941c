/*
 * Lays out a packet diagram. Sizes come from the config's packet section, and each field's bit
 * range is split into one segment per row it covers. Each segment gets a box, a fitted label and,
 * if showBits is set, its bit numbers in a band above the row. Labels are fitted by fit, which
 * wraps the text at shrinking sizes and falls back to cutText. cutText truncates the text,
 * stripped by plainText, at the minimum size and marks the cut with an ellipsis.
 */
#include <algorithm>
#include <cctype>
#include <cmath>

#include "kinds/packet/packet.h"
#include "text/codepoints.h"

namespace pw::diagram::packet {

namespace {

constexpr double kMargin = 10;
constexpr double kMinLabelSize = 6;

// The cast to unsigned char keeps tolower defined for bytes above 127.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The text without its inline markup: <br> as a space, <b>, <strong>, <i>, <em> dropped,
// white space collapsed and trimmed.
std::string plainText(std::string_view text) {
  // Tags other than br, b, strong, i and em are kept literally, and so is a '<' with no '>'.
  // Spaces inside a tag and a leading or trailing slash are ignored, so "</ B >" is dropped.
  std::string flat;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      const std::size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view tag = text.substr(i + 1, close - i - 1);
        if (tag.starts_with('/')) tag.remove_prefix(1);
        if (tag.ends_with('/')) tag.remove_suffix(1);
        tag = trimSpace(tag);
        if (equalsIgnoringCase(tag, "br")) {
          flat += ' ';
          i = close;
          continue;
        }
        if (!tag.empty() && (equalsIgnoringCase(tag, "b") || equalsIgnoringCase(tag, "strong") ||
                             equalsIgnoringCase(tag, "i") || equalsIgnoringCase(tag, "em"))) {
          i = close;
          continue;
        }
      }
    }
    flat += text[i];
  }
  std::string out;
  std::size_t i = 0;
  bool space = false;
  // Leading blanks are dropped because space is set only once out has text. Trailing blanks vanish
  // because a space is written only before a following character. " a <br/> b " gives "a b".
  while (i < flat.size()) {
    std::size_t length = 0;
    const char32_t cp = decodeAt(flat, i, &length);
    if (isSpace(cp)) {
      space = !out.empty();
    } else {
      if (space) out += ' ';
      space = false;
      out.append(flat, i, length);
    }
    i += length;
  }
  return out;
}

// The text cut into at most `maxLines` lines of `width`, the last ending in "…" when some is left.
Fitted cutText(const MeasureFn& measure, std::string_view text, double width, double height,
               double size, bool bold) {
  // There is always at least one line. At size 6 the line height is roundHalfUp(7.2) = 7, so a
  // height of 28 allows 4 lines.
  const std::string flat = plainText(text);
  const Font font{size, bold};
  const double lineHeight = roundHalfUp(size * 1.2);
  const int maxLines = std::max(1, static_cast<int>(std::floor(height / lineHeight)));
  Fitted out;
  out.size = size;
  out.cut = true;
  out.block.lineHeight = lineHeight;
  std::size_t i = 0;
  for (int line = 0; line < maxLines && i < flat.size(); ++line) {
    while (i < flat.size() && flat[i] == ' ') ++i;
    std::string piece;
    // Lines break at any code point, not at words. The first code point of a line is taken even
    // when it is wider than width.
    while (i < flat.size()) {
      std::size_t length = 0;
      decodeAt(flat, i, &length);
      const std::string longer = piece + flat.substr(i, length);
      if (!piece.empty() && measure(longer, font) > width) break;
      piece = longer;
      i += length;
    }
    if (line == maxLines - 1 && i < flat.size()) {
      std::vector<std::size_t> starts;
      for (std::size_t k = 0; k < piece.size();) {
        std::size_t length = 0;
        decodeAt(piece, k, &length);
        starts.push_back(k);
        k += length;
      }
      // Drops code points from the end until the ellipsis fits, always keeping at least one, then
      // trims blanks before adding "…".
      while (starts.size() > 1 && measure(piece + "…", font) > width) {
        piece.resize(starts.back());
        starts.pop_back();
      }
      piece = std::string(trimSpace(piece)) + "…";
    }
    const double w = measure(piece, font);
    out.block.lines.push_back(TextLine{{Run{piece, bold, false}}, w});
    out.block.width = std::max(out.block.width, w);
  }
  out.block.height = double(out.block.lines.size()) * lineHeight;
  return out;
}

}  // namespace

Fitted fit(const MeasureFn& measure, std::string_view text, double width, double height,
           double maxSize, double minSize, bool bold) {
  // Steps down by 1 from maxSize, and the first size whose wrapped block fits both ways wins,
  // marked uncut. When minSize is above maxSize, the text goes straight to cutText.
  for (double size = maxSize; size >= minSize; size -= 1) {
    TextOptions options;
    options.size = size;
    options.lineHeight = roundHalfUp(size * 1.2);
    options.bold = bold;
    options.wrap = true;
    // The wrap width is kept at least 1 even when the box is narrower.
    options.wrapWidth = std::max(1.0, width);
    TextBlock block = layoutText(Label{std::string(text), false}, measure, options);
    if (block.width <= width && block.height <= height) return Fitted{std::move(block), size, false};
  }
  return cutText(measure, text, width, height, minSize, bold);
}

Layout layout(const Ir& ir, const LayoutOptions& options) {
  Layout out;
  const Value& config = options.config;
  out.fontSize = options.fontSize;
  out.bitsPerRow = numberSetting(config, "packet", "bitsPerRow", 32, 1, 128);
  out.bitWidth = numberSetting(config, "packet", "bitWidth", 32, 12, 128);
  out.rowHeight = numberSetting(config, "packet", "rowHeight", 32, 16, 128);
  // This bound depends on bitWidth, so bitWidth has to be read first.
  out.paddingX = numberSetting(config, "packet", "paddingX", 5, 0, std::floor(out.bitWidth / 3));
  out.paddingY = numberSetting(config, "packet", "paddingY", 5, 0, 64);
  out.showBits = switchSetting(config, "packet", "showBits");
  // 12/14 of the font size, at least 6: size 14 gives 12.
  const double labelSize = std::max(kMinLabelSize, roundHalfUp(options.fontSize * 12 / 14));

  long long highest = 0;
  for (const Field& f : ir.fields) highest = std::max(highest, f.end);
  const std::string highestText = std::to_string(highest);
  out.bitSize = 10;
  // Only the highest end bit's number is measured. Its size shrinks from 10, but never below 5,
  // until it fits in a bit less the padding.
  while (out.bitSize > 5 &&
         options.measure(highestText, Font{out.bitSize}) > out.bitWidth - out.paddingX)
    out.bitSize -= 1;
  // band is the strip for bit numbers. pitch is the vertical step from one row to the next.
  out.band = out.showBits ? out.bitSize + 4 : 0;
  out.pitch = out.band + out.rowHeight + out.paddingY;
  const long long perRow = static_cast<long long>(out.bitsPerRow);
  // An end bit of 40 with 32 bits per row gives 2 rows, and no fields give 0.
  out.rows = ir.fields.empty() ? 0 : static_cast<int>(highest / perRow + 1);

  for (const Field& f : ir.fields) {
    // A field from bit 28 to 40 at 32 per row becomes 28–31 on row 0 and 32–40 on row 1.
    for (long long lo = f.start; lo <= f.end;) {
      const long long row = lo / perRow;
      const long long hi = std::min(f.end, (row + 1) * perRow - 1);
      Segment s;
      s.field = f.index;
      s.row = static_cast<int>(row);
      s.lo = lo;
      s.hi = hi;
      const double top = kMargin + double(row) * out.pitch;
      // The box sits below the number band, and each segment loses paddingX at its right end. With
      // defaults, a 4-bit segment is 4·32 − 5 = 123 wide.
      s.box = {kMargin + double(lo % perRow) * out.bitWidth, top + out.band,
               double(hi - lo + 1) * out.bitWidth - out.paddingX, out.rowHeight};
      s.label = fit(options.measure, f.label.text, s.box.width - 4, out.rowHeight - 4, labelSize,
                    kMinLabelSize, false);
      if (out.showBits) {
        // start is left-aligned in the box, end is right-aligned and middle is centred. A one-bit
        // segment gets a single centred number.
        auto bit = [&](long long n, std::string_view anchor) {
          BitNumber b{std::to_string(n), anchor, {}};
          const double w = options.measure(b.text, Font{out.bitSize});
          const double x = anchor == "start" ? s.box.x
                           : anchor == "end" ? s.box.x + s.box.width - w
                                             : s.box.x + (s.box.width - w) / 2;
          b.box = {x, top, w, out.band};
          s.bits.push_back(std::move(b));
        };
        if (lo == hi) {
          bit(lo, "middle");
        } else {
          bit(lo, "start");
          bit(hi, "end");
        }
      }
      out.segments.push_back(std::move(s));
      lo = hi + 1;
    }
  }
  // With defaults the width is ceil(20 + 32·32 − 5) = 1039. The height drops the last row's
  // paddingY, and a diagram with no rows is just the two margins.
  out.width = std::ceil(2 * kMargin + out.bitsPerRow * out.bitWidth - out.paddingX);
  out.height = out.rows ? std::ceil(2 * kMargin + out.rows * out.pitch - out.paddingY) : 2 * kMargin;
  return out;
}

}  // namespace pw::diagram::packet
