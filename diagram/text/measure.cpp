/*
 * Turns UTF-8 text into a width. Bytes below 0x80 are looked up directly in the Arial table. Other
 * code points go through decodeAt and advanceEm, which use the table up to 255 and a wide/other
 * split above it. Advances are summed in em and multiplied by the font size once at the end.
 */
#include "text/measure.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "text/codepoints.h"
#include "text/metrics_arial.h"

namespace pw::diagram {

namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// The ranges must stay sorted by first and must not overlap, because isWide binary-searches them.
constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
    {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

constexpr double kOtherEm = 0.556;

}  // namespace

bool isWide(char32_t cp) {
  // This guard keeps it - 1 inside the array below.
  if (cp < kWide[0].first) return false;
  // upper_bound finds the first range starting after cp, so only the range before it can hold cp.
  // For example, 0x1160 lands after 0x1100..0x115F but is above its last, so it is not wide.
  const auto* it = std::upper_bound(std::begin(kWide), std::end(kWide), cp,
                                    [](char32_t c, const Range& r) { return c < r.first; });
  return cp <= (it - 1)->last;
}

double advanceEm(char32_t cp, bool bold) {
  // Code points below 32 (controls) have no advance.
  if (cp < arial::kFirst) return 0;
  if (cp <= arial::kLast) {
    const std::uint16_t units = (bold ? arial::kBold : arial::kRegular)[cp - arial::kFirst];
    return units / double(arial::kUnitsPerEm);
  }
  return isWide(cp) ? 1 : kOtherEm;
}

double measure(std::string_view text, const Font& font) {
  const std::uint16_t* table = font.bold ? arial::kBold : arial::kRegular;
  double em = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      // The ASCII fast path skips decoding; bytes below 32 add nothing.
      if (b >= arial::kFirst) em += table[b - arial::kFirst] / double(arial::kUnitsPerEm);
      ++i;
      continue;
    }
    std::size_t length = 0;
    em += advanceEm(decodeAt(text, i, &length), font.bold);
    i += length;
  }
  // A NaN or infinite size falls back to 14 rather than spreading into every width.
  const double size = std::isfinite(font.size) ? font.size : 14;
  return em * size;
}

const MeasureFn& builtinMeasure() {
  static const MeasureFn fn = [](std::string_view text, const Font& font) {
    return measure(text, font);
  };
  return fn;
}

}  // namespace pw::diagram
