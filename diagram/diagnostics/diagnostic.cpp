/*
 * Cuts UTF-8 text to a length counted in UTF-16 units, stepping over whole characters only.
 */
#include "diagnostics/diagnostic.h"

namespace pw::diagram {

// Each lead byte gives the character's byte length; a 4-byte character costs 2 units, so "ab" plus
// one cut to 3 units keeps "ab".
std::string cutUnits(std::string_view text, std::size_t units) {
  std::size_t used = 0, i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t cost = length == 4 ? 2 : 1;  // astral characters are surrogate pairs
    if (used + cost > units) break;
    used += cost;
    i += length;
  }
  return std::string(text.substr(0, std::min(i, text.size())));
}

}  // namespace pw::diagram
