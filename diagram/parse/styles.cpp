/*
 * Splits a style text into property and value pairs, in their order, for class definitions and
 * inline styles. Commas inside parentheses stay in their value.
 */
#include <algorithm>

#include "parse/parse_common.h"
#include "text/codepoints.h"

namespace pw::diagram::common {

StyleDecls styles(std::string_view text) {
  StyleDecls out;
  auto piece = [&](std::string_view p) {
    // The search starts at 1, so a piece that begins with `:` has no property and is dropped. The
    // first colon splits, so `a:b` stays whole as a value.
    const std::size_t colon = p.find(':', 1);
    if (p.empty() || colon == std::string_view::npos) return;
    const std::string_view prop = trimSpace(p.substr(0, colon));
    std::string_view value = trimSpace(p.substr(colon + 1));
    if (value.ends_with(';')) value = trimSpace(value.substr(0, value.size() - 1));
    if (prop.empty() || value.empty()) return;
    std::string name(prop);
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    out.push_back({std::move(name), std::string(value)});
  };
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')') {
      depth = std::max(0, depth - 1);
    } else if (text[i] == ',' && depth == 0) {
      piece(text.substr(start, i - start));
      start = i + 1;
    }
  }
  piece(text.substr(start));
  return out;
}

}  // namespace pw::diagram::common
