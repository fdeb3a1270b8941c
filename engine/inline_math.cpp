// Math spans: `$$…$$` (display) and `$…$` (inline), one line at most.
#include "inline_parser.h"

namespace pw::md {

// The `$$` form looks for the next `$$` on the same line and treats backslashes as ordinary bytes.
// For example, `$$x$$` at offset 0 returns 5. The `$` form lets a backslash skip the next byte, so
// `$a\$b$` returns 6. A line feed fails either form.
std::size_t mathSpanEnd(std::string_view text, std::size_t offset, bool* display) {
  const std::size_t n = text.size();
  if (offset >= n || text[offset] != '$') return 0;
  if (offset + 1 < n && text[offset + 1] == '$') {
    for (std::size_t i = offset + 2; i + 1 < n; ++i) {
      if (text[i] == '\n') return 0;
      if (text[i] == '$' && text[i + 1] == '$') {
        if (display) *display = true;
        return i + 2;
      }
    }
    return 0;
  }
  for (std::size_t i = offset + 1; i < n; ++i) {
    const char c = text[i];
    if (c == '\n') return 0;
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '$') {
      if (i == offset + 1) return 0;
      if (display) *display = false;
      return i + 1;
    }
  }
  return 0;
}

bool InlineParser::State::parseMath() {
  bool display = false;
  const std::size_t end = mathSpanEnd(subject, pos, &display);
  if (end == 0) return false;
  const std::size_t open = display ? 2 : 1;
  Node* math = tree->makeNode(display ? T_MATH_BLOCK : T_MATH_INLINE);
  // The literal excludes the delimiters: for `$$x$$`, pos 0, end 5 and open 2 give `substr(2, 1)`,
  // which is `x`.
  math->literal = subject.substr(pos + open, end - open - (pos + open));
  block->appendChild(math);
  pos = end;
  return true;
}

}  // namespace pw::md
