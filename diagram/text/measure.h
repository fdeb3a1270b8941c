// Width of a text run in the drawing's font, from the Arial advance table.
#pragma once

#include <functional>
#include <string_view>

namespace pw::diagram {

struct Font {
  double size = 14;  // user units; a non-finite size counts as 14
  bool bold = false;
  bool italic = false;  // carried for callers; the table has no italic widths
};

// What every layout measures with: the built-in `measure` or a caller's replacement.
using MeasureFn = std::function<double(std::string_view text, const Font&)>;

// Advance of one code point in em: 0 for controls (below 32, 127–159), the table up to 255,
// above it 1 for wide (CJK, Hangul, full-width, emoji) characters and 0.556 for the rest.
double advanceEm(char32_t cp, bool bold);
bool isWide(char32_t cp);

// Sum of the advances of the code points of `text` (UTF-8) times the font size.
// No kerning, ligatures or italics.
double measure(std::string_view text, const Font& font);

// `measure` wrapped once, for callers that need a MeasureFn.
const MeasureFn& builtinMeasure();

}  // namespace pw::diagram
