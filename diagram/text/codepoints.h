// Code points of UTF-8 text and the few character classes labels and styles need.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pw::diagram {

inline constexpr char32_t kReplacementChar = 0xFFFD;

namespace detail {
char32_t decodeNonAscii(std::string_view s, std::size_t i, std::size_t* length);
bool isLetterOrDigitNonAscii(char32_t cp);
bool isSpaceNonAscii(char32_t cp);
}  // namespace detail

// The code point starting at byte `i` and its byte count. A malformed byte decodes as
// U+FFFD of length 1; an encoded surrogate (which only a lone one can be) as one U+FFFD.
inline char32_t decodeAt(std::string_view s, std::size_t i, std::size_t* length) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    *length = 1;
    return b;
  }
  return detail::decodeNonAscii(s, i, length);
}

// White_Space plus U+FEFF: what labels trim and where they break into words.
inline bool isSpace(char32_t cp) {
  if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D);
  return detail::isSpaceNonAscii(cp);
}

// A letter or digit of any script (general category L* or N*).
inline bool isLetterOrDigit(char32_t cp) {
  if (cp < 0x80) {
    return (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
  }
  return detail::isLetterOrDigitNonAscii(cp);
}

// `s` without isSpace characters at either end.
std::string_view trimSpace(std::string_view s);

// Appends the UTF-8 bytes of `cp` (a scalar value).
inline void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace pw::diagram
