/*
 * Small readers over statement text: whole-word tests, comma lists, direction words, blank
 * skipping, quoted text, and `classDef` bodies whose declarations are read by `styles`.
 */
#include "parse/words.h"

#include "parse/parse_common.h"
#include "text/codepoints.h"

namespace pw::diagram::common {

bool startsWithWord(std::string_view text, std::string_view word) {
  return afterWord(text, word).has_value();
}

std::vector<std::string_view> splitList(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  // `i` runs one past the end so the last piece is flushed; `a,,b` gives "a", "b".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ',') {
      const std::string_view piece = trimSpace(text.substr(from, i - from));
      if (!piece.empty()) out.push_back(piece);
      from = i + 1;
    }
  }
  return out;
}

std::optional<graph::Direction> directionWord(std::string_view word) {
  if (word == "TB" || word == "TD") return graph::Direction::TB;
  if (word == "BT") return graph::Direction::BT;
  if (word == "LR") return graph::Direction::LR;
  if (word == "RL") return graph::Direction::RL;
  return std::nullopt;
}

void skipBlanks(std::string_view text, std::size_t& i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
}

std::optional<std::string_view> readQuoted(std::string_view text, std::size_t& i) {
  if (i >= text.size() || text[i] != '"') return std::nullopt;
  // There are no escapes: the next `"` closes the text. Without one, `i` stays where it was.
  const std::size_t close = text.find('"', i + 1);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view inner = text.substr(i + 1, close - i - 1);
  i = close + 1;
  return inner;
}

bool defineClasses(std::string_view rest, std::map<std::string, StyleDecls, std::less<>>& into) {
  // The first space or tab ends the names: `a,b fill:red` maps `a` and `b` to the same
  // declarations, replacing earlier ones. A name list with no gap after it defines nothing.
  const std::size_t gap = rest.find_first_of(" \t");
  if (gap == std::string_view::npos) return false;
  const StyleDecls decls = styles(trimSpace(rest.substr(gap)));
  for (std::string_view name : splitList(rest.substr(0, gap)))
    into.insert_or_assign(std::string(name), decls);
  return true;
}

}  // namespace pw::diagram::common
