// Angle-bracket autolinks and raw inline HTML.
#include "html_syntax.h"
#include "inline_parser.h"

namespace pw::md {

namespace {

bool isAsciiAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiAlnum(char c) {
  return isAsciiAlpha(c) || (c >= '0' && c <= '9');
}

bool isEmailLocal(char c) {
  static constexpr std::string_view kPunct = ".!#$%&'*+/=?^_`{|}~-";
  return isAsciiAlnum(c) || (c != '\0' && kPunct.find(c) != std::string_view::npos);
}

bool isSchemeChar(char c) {
  return isAsciiAlnum(c) || c == '.' || c == '+' || c == '-';
}

// Length of `<local@domain>` at `i`, or 0.
std::size_t matchEmailAutolink(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  // The caller has the `<` at `i`; the local part starts right after it and needs at least one
  // character before the `@`.
  std::size_t j = i + 1;
  while (j < n && isEmailLocal(s[j])) ++j;
  if (j == i + 1 || j >= n || s[j] != '@') return 0;
  ++j;
  for (;;) {
    const std::size_t label = j;
    while (j < n && (isAsciiAlnum(s[j]) || s[j] == '-')) ++j;
    const std::size_t len = j - label;
    // Each domain label has 1–63 characters and neither starts nor ends with `-`, so `<a@-x.com>`
    // fails. A trailing dot, as in `<a@b.>`, leaves an empty label and fails.
    if (len < 1 || len > 63 || s[label] == '-' || s[j - 1] == '-') return 0;
    if (j < n && s[j] == '.') {
      ++j;
      continue;
    }
    break;
  }
  if (j >= n || s[j] != '>') return 0;
  return j + 1 - i;
}

// Length of `<scheme:rest>` at `i`, or 0.
std::size_t matchUriAutolink(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  std::size_t j = i + 1;
  // The scheme is a letter followed by letters, digits, `.`, `+` or `-`, and is 2–32 characters
  // long. `<ab:x>` is accepted, `<a:x>` is not.
  if (j >= n || !isAsciiAlpha(s[j])) return 0;
  ++j;
  while (j < n && isSchemeChar(s[j])) ++j;
  const std::size_t scheme = j - (i + 1);
  if (scheme < 2 || scheme > 32 || j >= n || s[j] != ':') return 0;
  ++j;
  while (j < n) {
    const unsigned char c = static_cast<unsigned char>(s[j]);
    if (c == '<' || c == '>' || c <= 0x20 || c == 0x7F) break;
    ++j;
  }
  if (j >= n || s[j] != '>') return 0;
  return j + 1 - i;
}

constexpr std::string_view kEmpty = "";

}  // namespace

bool InlineParser::State::parseAutolink() {
  bool email = true;
  // The e-mail form is tried first and the URI form second.
  std::size_t len = matchEmailAutolink(subject, pos);
  if (len == 0) {
    email = false;
    len = matchUriAutolink(subject, pos);
  }
  if (len == 0) return false;
  // The target excludes the two angle brackets.
  std::string_view target = subject.substr(pos + 1, len - 2);
  std::string dest;
  if (email) {
    // Room for the seven bytes of `mailto:`.
    dest.reserve(target.size() + 7);
    dest.append("mailto:").append(target);
    dest = normalizeURI(dest);
  } else {
    dest = normalizeURI(target);
  }
  Node* link = tree->makeNode(T_LINK);
  link->edit().destination = tree->store(dest);
  link->edit().title = kEmpty;
  // The visible text is the raw target; only the destination is normalized.
  link->appendChild(makeText(target));
  block->appendChild(link);
  pos += len;
  return true;
}

// First occurrence of `closer` at or after `from`, remembering the last search
// per closer: an unclosed `<!--` repeated many times then costs one scan.
std::size_t InlineParser::State::findCloser(int which, std::string_view closer, std::size_t from) {
  // There is one cache per closer kind: 0 for comments, 1 for processing instructions, 2 for CDATA
  // and 3 for declarations.
  HtmlCloserCache& cache = htmlEnds[static_cast<std::size_t>(which)];
  // A cached result still holds when the earlier search began at or before `from` and found
  // nothing, or found a match at or after `from`. The first occurrence after the earlier start is
  // then also the first after `from`.
  if (cache.from != SIZE_MAX && cache.from <= from &&
      (cache.found == SIZE_MAX || cache.found >= from)) {
    return cache.found;
  }
  const std::size_t found =
      from <= subject.size() ? subject.find(closer, from) : std::string_view::npos;
  cache.from = from;
  cache.found = found == std::string_view::npos ? SIZE_MAX : found;
  return cache.found;
}

bool InlineParser::State::parseHtmlTag() {
  const std::size_t n = subject.size();
  // At least the `<` and one more character are needed.
  if (pos + 1 >= n) return false;
  std::string_view rest = subject.substr(pos);
  std::size_t end = 0;
  if (rest[1] == '!') {
    if (rest.starts_with("<!--")) {
      // The search starts inside `<!--`, so `<!-->` and `<!--->` count as complete comments.
      const std::size_t f = findCloser(0, "-->", pos + 2);
      if (f == SIZE_MAX) return false;
      end = f + 3;
    } else if (rest.starts_with("<![CDATA[")) {
      const std::size_t f = findCloser(2, "]]>", pos + 9);
      if (f == SIZE_MAX) return false;
      end = f + 3;
    } else if (rest.size() > 2 && isAsciiAlpha(rest[2])) {
      const std::size_t f = findCloser(3, ">", pos + 3);
      if (f == SIZE_MAX) return false;
      end = f + 1;
    } else {
      return false;
    }
  } else if (rest[1] == '?') {
    const std::size_t f = findCloser(1, "?>", pos + 2);
    if (f == SIZE_MAX) return false;
    end = f + 2;
  } else {
    // An open tag is tried first, then a closing tag.
    std::size_t len = matchOpenTag(subject, pos);
    if (len == 0) len = matchCloseTag(subject, pos);
    if (len == 0) return false;
    end = pos + len;
  }
  Node* html = tree->makeNode(T_HTML_INLINE);
  // The literal is a view into the subject, not a copy.
  html->literal = subject.substr(pos, end - pos);
  block->appendChild(html);
  pos = end;
  return true;
}

}  // namespace pw::md
