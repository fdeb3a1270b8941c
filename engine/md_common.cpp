// Escaping and unescaping shared by the parsers and renderers.
#include <array>
#include <cstring>

#include "escape.h"
#include "html_syntax.h"
#include "md.h"
#include "unicode.h"

namespace pw::md {

namespace {

// What the renderer's URL encoding does with each ASCII byte.
enum class UrlClass : std::uint8_t { Encode, Copy, Ampersand, Percent };

// Every byte not set below stays Encode, because value-initialising the array zeroes it and Encode
// is the first enumerator; '&' and '%' get their own handling in encodeUrl.
constexpr std::array<UrlClass, 128> makeUrlClasses() {
  std::array<UrlClass, 128> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = UrlClass::Copy;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = UrlClass::Copy;
  for (int c = '0'; c <= '9'; ++c) t[c] = UrlClass::Copy;
  for (char c : std::string_view("-._~:/?#[]@!$'()*+,;=")) t[static_cast<unsigned char>(c)] = UrlClass::Copy;
  t['&'] = UrlClass::Ampersand;
  t['%'] = UrlClass::Percent;
  return t;
}
constexpr std::array<UrlClass, 128> kUrlClasses = makeUrlClasses();

constexpr char kHexUpper[] = "0123456789ABCDEF";

bool isHexDigit(char c) {
  // OR-ing 0x20 lowers an ASCII capital letter, so one range test covers both 'A'-'F' and 'a'-'f'.
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

void appendPercent(std::string& out, unsigned char b) {
  // The high nibble picks the first hex digit and the low nibble the second, so a space (0x20)
  // becomes %20.
  const char buf[3] = {'%', kHexUpper[b >> 4], kHexUpper[b & 15]};
  out.append(buf, 3);
}

bool isAsciiAlpha(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }


}  // namespace

// Only the four characters escapeHtml looks for are expected; any other character falls to the
// default and yields &quot;.
std::string_view htmlEntityFor(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return "&quot;";
  }
}

void escapeHtml(std::string_view text, std::string& out) {
  // findHtmlSpecial returns text.size() once no special byte is left, which ends the loop and lets
  // text with nothing to escape be appended in one call.
  std::size_t i = findHtmlSpecial(text, 0);
  if (i == text.size()) {
    out.append(text);
    return;
  }
  out.reserve(out.size() + text.size() + 16);
  std::size_t done = 0;
  while (i < text.size()) {
    out.append(text.data() + done, i - done);
    out.append(htmlEntityFor(text[i]));
    done = i + 1;
    i = findHtmlSpecial(text, done);
  }
  out.append(text.data() + done, text.size() - done);
}

std::string escapeHtml(std::string_view text) {
  std::string out;
  escapeHtml(text, out);
  return out;
}

// Only the four listed entities are decoded, and any other '&' is copied as it stands. Each match
// moves past the whole entity, so "&amp;lt;" becomes "&lt;", not "<".
std::string unescapeHtml(std::string_view text) {
  std::size_t amp = text.find('&');
  if (amp == std::string_view::npos) return std::string(text);
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&amp;", '&'}};
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  while (amp != std::string_view::npos) {
    out.append(text.data() + done, amp - done);
    std::size_t used = 1;
    char c = '&';
    for (const auto& [entity, ch] : kEntities) {
      if (text.substr(amp, entity.size()) == entity) {
        used = entity.size();
        c = ch;
        break;
      }
    }
    out.push_back(c);
    done = amp + used;
    amp = text.find('&', done);
  }
  out.append(text.data() + done, text.size() - done);
  return out;
}

// Puts a backslash before each character in kMeta, so "a.b" becomes "a\.b" and matches only a
// literal dot.
std::string escapeForRegex(std::string_view text) {
  static constexpr std::string_view kMeta = "-/\\^$*+?.()|[]{}";
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (kMeta.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Percent-encoding and HTML escaping in one pass: of the characters kept, only
// '&' needs escaping ('<', '>' and '"' are always percent-encoded).
void encodeUrl(std::string_view url, std::string& out) {
  out.reserve(out.size() + url.size() + 8);
  std::size_t i = 0;
  const std::size_t n = url.size();
  while (i < n) {
    std::size_t run = i;
    // Bytes of 0x80 and above end the run before the table is read, since it has only 128 entries.
    while (run < n && static_cast<unsigned char>(url[run]) < 0x80 &&
           kUrlClasses[static_cast<unsigned char>(url[run])] == UrlClass::Copy) {
      ++run;
    }
    out.append(url.data() + i, run - i);
    i = run;
    if (i >= n) break;
    const unsigned char b = static_cast<unsigned char>(url[i]);
    if (b >= 0x80) {
      int len = 1;
      // decodeAt reports how many bytes it used. A replacement result of length 1 marks a byte
      // that starts no valid sequence, and it gets a fixed three-byte encoding. A valid sequence
      // has each of its bytes percent-encoded.
      char32_t cp = unicode::decodeAt(url, i, &len);
      if (cp == unicode::kReplacement && len == 1) {
        out.append("%EF%BF%BD");
      } else {
        for (int k = 0; k < len; ++k) appendPercent(out, static_cast<unsigned char>(url[i + k]));
      }
      i += static_cast<std::size_t>(len);
      continue;
    }
    switch (kUrlClasses[b]) {
      case UrlClass::Ampersand:
        out.append("&amp;");
        ++i;
        break;
      case UrlClass::Percent:
        // An existing escape such as %2F is kept; a '%' without two hex digits after it, as in
        // "%G1" or at the end, is encoded as %25.
        if (i + 2 < n && isHexDigit(url[i + 1]) && isHexDigit(url[i + 2])) {
          out.append(url.data() + i, 3);
          i += 3;
        } else {
          out.append("%25");
          ++i;
        }
        break;
      default:
        appendPercent(out, b);
        ++i;
        break;
    }
  }
}

std::string encodeUrl(std::string_view url) {
  std::string out;
  encodeUrl(url, out);
  return out;
}

std::string unescapeString(std::string_view text) {
  std::size_t k = 0;
  while (k < text.size() && text[k] != '\\' && text[k] != '&') ++k;
  if (k == text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  out.append(text.data(), k);
  std::size_t i = k;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    // Only characters isEscapable accepts lose their backslash; any other backslash reaches the
    // last branch and is copied literally.
    if (c == '\\' && i + 1 < n && isEscapable(static_cast<unsigned char>(text[i + 1]))) {
      out.push_back(text[i + 1]);
      i += 2;
    } else if (c == '&') {
      // entityLength returns 0 for anything that is not a complete entity; the '&' is then kept
      // and scanning resumes right after it.
      if (std::size_t len = entityLength(text, i)) {
        out.append(decodeHtmlStrict(text.substr(i, len)));
        i += len;
      } else {
        out.push_back('&');
        ++i;
      }
    } else {
      std::size_t j = i + 1;
      while (j < n && text[j] != '\\' && text[j] != '&') ++j;
      out.append(text.data() + i, j - i);
      i = j;
    }
  }
  return out;
}

std::string normalizeURI(std::string_view text) { return encodeSafe(text); }

std::string normalizeLabel(std::string_view label) {
  std::string_view s = unicode::trim(label);
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  bool collapse = false;
  // This pass only checks for whitespace other than a lone space, so most labels are case-folded
  // without building a second string.
  for (std::size_t i = 0; i < s.size() && !collapse; ++i) {
    if (isSpace(s[i]) && (s[i] != ' ' || (i + 1 < s.size() && isSpace(s[i + 1])))) collapse = true;
  }
  if (!collapse) return unicode::foldCase(s);
  std::string collapsed;
  collapsed.reserve(s.size());
  // Each run of spaces, tabs and line breaks becomes one space, so "a \t\n b" turns into "a b"
  // before folding.
  for (std::size_t i = 0; i < s.size();) {
    if (isSpace(s[i])) {
      collapsed.push_back(' ');
      while (i < s.size() && isSpace(s[i])) ++i;
    } else {
      collapsed.push_back(s[i++]);
    }
  }
  return unicode::foldCase(collapsed);
}

// Returns the length from '&' through ';', or 0 when malformed. Hex allows 6 digits, decimal 7,
// names a letter plus 1 to 31 letters or digits. "&#x41;" gives 6, "&amp;" gives 5, and "&a;"
// gives 0 because minDigits needs a character after the first letter.
std::size_t entityLength(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  std::size_t j = i + 1;
  if (j >= n) return 0;
  std::size_t minDigits = 1, maxDigits;
  bool (*digit)(char);
  if (s[j] == '#') {
    ++j;
    if (j < n && (s[j] == 'x' || s[j] == 'X')) {
      ++j;
      maxDigits = 6;
      digit = isHexDigit;
    } else {
      maxDigits = 7;
      digit = isAsciiDigit;
    }
  } else if (isAsciiAlpha(s[j])) {
    ++j;
    maxDigits = 31;
    digit = [](char c) { return isAsciiAlpha(c) || isAsciiDigit(c); };
  } else {
    return 0;
  }
  const std::size_t start = j;
  while (j < n && j - start < maxDigits && digit(s[j])) ++j;
  // A run cut off at maxDigits also fails, because the next character is then a digit rather than
  // ';'.
  if (j - start < minDigits || j >= n || s[j] != ';') return 0;
  return j + 1 - i;
}

}  // namespace pw::md
