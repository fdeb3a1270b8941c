#include "html_syntax.h"

#include "unicode.h"

namespace pw::md {

namespace {

bool isAsciiAlpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Byte length of the white space character at `i`, or 0.
std::size_t whitespaceAt(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return (c == ' ' || (c >= 0x09 && c <= 0x0D)) ? 1 : 0;
  int n = 1;
  return unicode::isWhitespace(unicode::decodeAt(s, i, &n)) ? static_cast<std::size_t>(n) : 0;
}

std::size_t skipWhitespace(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    std::size_t n = whitespaceAt(s, i);
    if (n == 0) break;
    i += n;
  }
  return i;
}

// End of `[A-Za-z][A-Za-z0-9-]*` at `i`, or `i` when there is none.
std::size_t scanTagName(std::string_view s, std::size_t i) {
  if (i >= s.size() || !isAsciiAlpha(static_cast<unsigned char>(s[i]))) return i;
  ++i;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '-') break;
    ++i;
  }
  return i;
}

// End of `[a-zA-Z_:][a-zA-Z0-9:._-]*` at `i`, or `i`.
std::size_t scanAttributeName(std::string_view s, std::size_t i) {
  if (i >= s.size()) return i;
  auto c = static_cast<unsigned char>(s[i]);
  if (!isAsciiAlpha(c) && c != '_' && c != ':') return i;
  ++i;
  while (i < s.size()) {
    c = static_cast<unsigned char>(s[i]);
    if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != ':' && c != '.' && c != '_' && c != '-') break;
    ++i;
  }
  return i;
}

// End of an attribute value at `i`, or `i` when none parses.
std::size_t scanAttributeValue(std::string_view s, std::size_t i) {
  if (i >= s.size()) return i;
  const char q = s[i];
  if (q == '"' || q == '\'') {
    for (std::size_t j = i + 1; j < s.size(); ++j) {
      if (s[j] == q) return j + 1;
    }
    return i;
  }
  std::size_t j = i;
  while (j < s.size()) {
    const auto c = static_cast<unsigned char>(s[j]);
    if (c <= 0x20 || c == '"' || c == '\'' || c == '=' || c == '<' || c == '>' || c == '`') break;
    if (c >= 0x80 && whitespaceAt(s, j) != 0) break;
    ++j;
  }
  return j;
}

}  // namespace

std::size_t matchOpenTag(std::string_view s, std::size_t pos) {
  if (pos >= s.size() || s[pos] != '<') return 0;
  std::size_t i = scanTagName(s, pos + 1);
  if (i == pos + 1) return 0;
  // Attributes: white space, a name, and an optional `= value`. The grammar is
  // unambiguous enough to match greedily without backtracking.
  for (;;) {
    std::size_t ws = skipWhitespace(s, i);
    if (ws == i) break;
    std::size_t nameEnd = scanAttributeName(s, ws);
    if (nameEnd == ws) break;
    i = nameEnd;
    std::size_t eq = skipWhitespace(s, i);
    if (eq < s.size() && s[eq] == '=') {
      std::size_t v = skipWhitespace(s, eq + 1);
      std::size_t vEnd = scanAttributeValue(s, v);
      if (vEnd == v) return 0;
      i = vEnd;
    }
  }
  i = skipWhitespace(s, i);
  if (i < s.size() && s[i] == '/') ++i;
  if (i < s.size() && s[i] == '>') return i + 1 - pos;
  return 0;
}

std::size_t matchCloseTag(std::string_view s, std::size_t pos) {
  if (pos + 1 >= s.size() || s[pos] != '<' || s[pos + 1] != '/') return 0;
  std::size_t i = scanTagName(s, pos + 2);
  if (i == pos + 2) return 0;
  i = skipWhitespace(s, i);
  if (i < s.size() && s[i] == '>') return i + 1 - pos;
  return 0;
}

}  // namespace pw::md
