// Diagnostics: every problem of a diagram source is reported, never thrown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pw::diagram {

struct Diagnostic {
  std::string code;  // "diagram/<word>"
  int line = 0;      // 1-based; 0 when not tied to a place
  int column = 0;    // 1-based, in UTF-16 units; 0 when not tied to a place
  std::string detail;
  bool operator==(const Diagnostic&) const = default;
};
using Diagnostics = std::vector<Diagnostic>;

// `text` cut to its first `units` UTF-16 units (never inside a character).
std::string cutUnits(std::string_view text, std::size_t units);

}  // namespace pw::diagram
