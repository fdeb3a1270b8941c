// Small word-level readers the graph-like kinds' statement parsers share.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/graph.h"
#include "svg/style_decl.h"

namespace pw::diagram::common {

// A byte of a name: an ASCII letter or digit, `_`, or any byte of a non-ASCII character.
constexpr bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Whether `text` begins with `word` followed by a space, a tab or the end (what follows it is
// `afterWord` of `parse_common.h`).
bool startsWithWord(std::string_view text, std::string_view word);
// `a, b,c` → "a", "b", "c" (pieces trimmed, empty ones dropped).
std::vector<std::string_view> splitList(std::string_view text);
// `TB`, `TD`, `BT`, `LR`, `RL`; none for another word.
std::optional<graph::Direction> directionWord(std::string_view word);
// Spaces and tabs from `i` on.
void skipBlanks(std::string_view text, std::size_t& i);
// `"…"` at `i`: the inner text, `i` moved past the closing quote.
std::optional<std::string_view> readQuoted(std::string_view text, std::size_t& i);

// `NAMES DECLARATIONS` after `classDef`: each of the comma-separated names defined (or
// redefined) with the styles; false, and nothing defined, when the declarations are missing.
bool defineClasses(std::string_view rest, std::map<std::string, StyleDecls, std::less<>>& into);

}  // namespace pw::diagram::common
