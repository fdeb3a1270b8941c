// The seven start conditions of HTML blocks and the end conditions of types 1–5.
#include <algorithm>
#include <array>

#include "ascii.h"
#include "block_parser.h"
#include "html_syntax.h"
#include "unicode.h"

namespace pw::md::block {

namespace {

bool isAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (ascii::lower(c) >= 'a' && ascii::lower(c) <= 'z');
}

bool isWhitespaceAt(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // ASCII bytes are tested directly; a lead byte of a longer sequence is decoded and tested as a
  // code point.
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return unicode::isWhitespace(unicode::decodeAt(s, i));
}

constexpr std::array<std::string_view, 4> kRawTextNames = {"pre", "script", "style", "textarea"};

// Kept sorted, which the static_assert checks, because startType6 looks names up with
// binary_search.
constexpr std::array<std::string_view, 62> kBlockNames = {
    "address", "article", "aside", "base", "basefont", "blockquote", "body", "caption",
    "center", "col", "colgroup", "dd", "details", "dialog", "dir", "div", "dl", "dt",
    "fieldset", "figcaption", "figure", "footer", "form", "frame", "frameset", "h1", "h2",
    "h3", "h4", "h5", "h6", "head", "header", "hr", "html", "iframe", "legend", "li", "link",
    "main", "menu", "menuitem", "nav", "noframes", "ol", "optgroup", "option", "p", "param",
    "search", "section", "summary", "table", "tbody", "td", "tfoot", "th", "thead", "title",
    "tr", "track", "ul"};
static_assert(std::is_sorted(kBlockNames.begin(), kBlockNames.end()));

// The lower-cased alphanumeric name at `pos` (empty when too long to be one of ours).
std::string_view readName(std::string_view s, std::size_t pos, char* buf, std::size_t cap,
                          std::size_t& end) {
  // end is set past every alphanumeric byte even when the name is too long, and a too-long name
  // comes back empty, which matches no entry of either table.
  std::size_t i = pos;
  while (i < s.size() && isAsciiAlnum(s[i])) ++i;
  end = i;
  if (i - pos > cap) return {};
  for (std::size_t k = pos; k < i; ++k) buf[k - pos] = ascii::lower(s[k]);
  return {buf, i - pos};
}

bool startType1(std::string_view s) {
  if (s.size() < 2 || s[0] != '<') return false;
  char buf[16];
  std::size_t end;
  const std::string_view name = readName(s, 1, buf, sizeof buf, end);
  if (std::find(kRawTextNames.begin(), kRawTextNames.end(), name) == kRawTextNames.end()) {
    return false;
  }
  // The name must end the line or be followed by '>' or white space: "<pre>" starts a block,
  // "<prefix" does not, since the name read is "prefix".
  return end == s.size() || s[end] == '>' || isWhitespaceAt(s, end);
}

bool startType6(std::string_view s) {
  if (s.size() < 2 || s[0] != '<') return false;
  // An optional '/' admits closing tags, so "</div>" counts as well as "<div>".
  const std::size_t from = s[1] == '/' ? 2 : 1;
  char buf[16];
  std::size_t end;
  const std::string_view name = readName(s, from, buf, sizeof buf, end);
  if (name.empty()) return false;
  if (!std::binary_search(kBlockNames.begin(), kBlockNames.end(), name)) {
    return false;
  }
  if (end == s.size() || s[end] == '>' || isWhitespaceAt(s, end)) return true;
  // Also accepts a self-closing form such as "<hr/>".
  return s[end] == '/' && end + 1 < s.size() && s[end + 1] == '>';
}

bool startType7(std::string_view s) {
  std::size_t len = matchOpenTag(s, 0);
  if (len == 0) len = matchCloseTag(s, 0);
  if (len == 0) return false;
  // A complete open or close tag may be followed only by white space to the end of the line; each
  // step uses the decoded length, so multi-byte white space is skipped whole.
  for (std::size_t i = len; i < s.size();) {
    if (!isWhitespaceAt(s, i)) return false;
    int n = 1;
    unicode::decodeAt(s, i, &n);
    i += static_cast<std::size_t>(n);
  }
  return true;
}

bool containsRawTextCloser(std::string_view s) {
  // Looks for a closing tag of any raw-text name, in any case, with '>' right after the name:
  // "</SCRIPT>" ends the block, "</script >" does not.
  for (std::size_t i = s.find("</"); i != std::string_view::npos; i = s.find("</", i + 2)) {
    for (std::string_view name : kRawTextNames) {
      if (ascii::startsWithNoCase(s, i + 2, name) && i + 2 + name.size() < s.size() &&
          s[i + 2 + name.size()] == '>') {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool htmlBlockStarts(int type, std::string_view text) {
  switch (type) {
    case 1: return startType1(text);
    case 2: return text.starts_with("<!--");
    case 3: return text.starts_with("<?");
    case 4:
      // Type 4 needs "<!" followed by an ASCII letter.
      return text.size() >= 3 && text[0] == '<' && text[1] == '!' &&
             ascii::lower(text[2]) >= 'a' && ascii::lower(text[2]) <= 'z';
    case 5: return text.starts_with("<!") && ascii::startsWithNoCase(text, 2, "[cdata[");
    case 6: return startType6(text);
    case 7: return startType7(text);
    default: return false;
  }
}

bool htmlBlockEnds(int type, std::string_view text) {
  switch (type) {
    case 1: return containsRawTextCloser(text);
    case 2: return text.find("-->") != std::string_view::npos;
    case 3: return text.find("?>") != std::string_view::npos;
    case 4: return text.find('>') != std::string_view::npos;
    case 5: return text.find("]]>") != std::string_view::npos;
    // Types 6 and 7 and any unknown type have no end test here and give false.
    default: return false;
  }
}

}  // namespace pw::md::block
