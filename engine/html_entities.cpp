// Character references: the named table, numeric remapping, strict and lenient decoding.
#include <algorithm>
#include <cstring>

#include "generated/entities.h"
#include "md.h"
#include "unicode.h"

namespace pw::md {

namespace {

// Windows-1252 meanings of the C1 controls, as HTML's numeric references read
// them; 0 marks the five code points that stay as they are.
constexpr char16_t kC1Remap[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// One past the largest code point. Digit accumulation is clamped here, so long digit strings
// cannot overflow, and decodeCodePoint turns the value into the replacement character.
constexpr long long kOutOfRange = 0x110000;

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char c) { return isAsciiAlpha(c) || isAsciiDigit(c); }
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the reference starting at the '&' at `i`, appending its characters.
// Returns the bytes consumed, or 0 when nothing there is a reference.
std::size_t decodeOne(std::string_view s, std::size_t i, bool requireSemicolon, std::string& out) {
  const std::size_t n = s.size();
  std::size_t j = i + 1;
  if (j < n && s[j] == '#') {
    ++j;
    // An `x` or `X` selects hex. `&#x;` consumes no digits and so yields 0.
    const bool hex = j < n && (s[j] == 'x' || s[j] == 'X');
    if (hex) ++j;
    const std::size_t digitsStart = j;
    long long value = 0;
    while (j < n) {
      int d = hex ? hexValue(s[j]) : (isAsciiDigit(s[j]) ? s[j] - '0' : -1);
      if (d < 0) break;
      // Example: `&#99999999;` stops growing at 0x110000.
      value = std::min(value * (hex ? 16 : 10) + d, kOutOfRange);
      ++j;
    }
    if (j == digitsStart) return 0;
    // In lenient mode a missing `;` still counts, so `&#65` followed by a space decodes. In strict
    // mode it returns 0.
    if (j < n && s[j] == ';') {
      ++j;
    } else if (requireSemicolon) {
      return 0;
    }
    unicode::appendUtf8(out, decodeCodePoint(value));
    return j - i;
  }
  // A name is a letter followed by the whole run of letters and digits. That run is looked up as
  // one name and is never shortened to a known prefix.
  if (j >= n || !isAsciiAlpha(s[j])) return 0;
  const std::size_t nameStart = j;
  while (j < n && isAsciiAlnum(s[j])) ++j;
  const bool semicolon = j < n && s[j] == ';';
  if (!semicolon && requireSemicolon) return 0;
  auto value = lookupEntity(s.substr(nameStart, j - nameStart));
  if (!value) return 0;
  out.append(*value);
  // The count of consumed bytes covers `&`, the name and the `;` when there is one.
  return j - i + (semicolon ? 1 : 0);
}

std::string decode(std::string_view text, bool requireSemicolon) {
  std::size_t amp = text.find('&');
  // Text without any `&` is returned as a copy, without scanning.
  if (amp == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  while (amp != std::string_view::npos) {
    out.append(text.data() + done, amp - done);
    std::size_t used = decodeOne(text, amp, requireSemicolon, out);
    // An `&` that starts no reference is copied as is, and the scan resumes right after it.
    if (used == 0) {
      out.push_back('&');
      used = 1;
    }
    done = amp + used;
    amp = text.find('&', done);
  }
  out.append(text.data() + done, text.size() - done);
  return out;
}

}  // namespace

char32_t decodeCodePoint(long long codePoint) {
  // Zero, negative values, values past U+10FFFF and surrogates all become the replacement
  // character.
  if (codePoint <= 0 || codePoint > 0x10FFFF) return unicode::kReplacement;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return unicode::kReplacement;
  if (codePoint >= 0x80 && codePoint <= 0x9F) {
    // Example: 0x80 reads kC1Remap[0]. A 0 entry leaves the code point unchanged.
    char16_t mapped = kC1Remap[codePoint - 0x80];
    if (mapped != 0) return mapped;
  }
  return static_cast<char32_t>(codePoint);
}

std::optional<std::string_view> lookupEntity(std::string_view name) {
  const auto& table = tables::kNamedEntities;
  // lower_bound needs kNamedEntities sorted by name in string_view order. Only an exact name match
  // counts.
  auto it = std::lower_bound(table.begin(), table.end(), name,
                             [](const tables::NamedEntity& e, std::string_view k) { return e.name < k; });
  if (it == table.end() || it->name != name) return std::nullopt;
  return it->value;
}

// Requires the `;` on every reference.
std::string decodeHtmlStrict(std::string_view text) { return decode(text, true); }

// Accepts references without a `;`.
std::string decodeHtml(std::string_view text) { return decode(text, false); }

}  // namespace pw::md
