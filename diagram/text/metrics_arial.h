// Advance widths of Arial (and its metric twin Liberation Sans), the font the SVG names,
// for the code points 32 to 255 in font units.
#pragma once

#include <cstdint>

namespace pw::diagram::arial {

inline constexpr int kUnitsPerEm = 2048;
inline constexpr char32_t kFirst = 32;
inline constexpr char32_t kLast = 255;
inline constexpr int kCount = kLast - kFirst + 1;

// Entry `cp - kFirst`; 127 to 159 are 0.
extern const std::uint16_t kRegular[kCount];
extern const std::uint16_t kBold[kCount];

}  // namespace pw::diagram::arial
