// UTF-8 handling and the Unicode classes the parsers need. Internal to the engine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pw::md::unicode {

inline constexpr char32_t kReplacement = 0xFFFD;

// Out-of-line halves of the inline functions below, past their ASCII fast paths.
namespace detail {
char32_t decodeAtNonAscii(std::string_view s, std::size_t i, int* length);
char32_t decodeBeforeNonAscii(std::string_view s, std::size_t i, int* length);
bool isPunctuationNonAscii(char32_t cp);
bool isWhitespaceNonAscii(char32_t cp);
}  // namespace detail

// The code point starting at byte `i`; `length` receives its byte count.
// A malformed sequence decodes as U+FFFD of length 1.
inline char32_t decodeAt(std::string_view s, std::size_t i, int* length = nullptr) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    if (length) *length = 1;
    return b;
  }
  return detail::decodeAtNonAscii(s, i, length);
}
// The code point ending just before byte `i` (U+FFFD when malformed); `length` its byte count.
// At the start of the text there is nothing before: NUL of length 0.
inline char32_t decodeBefore(std::string_view s, std::size_t i, int* length = nullptr) {
  if (i > 0 && static_cast<unsigned char>(s[i - 1]) < 0x80) {
    if (length) *length = 1;
    return static_cast<unsigned char>(s[i - 1]);
  }
  return detail::decodeBeforeNonAscii(s, i, length);
}
void appendUtf8(std::string& out, char32_t cp);
// True when `s` is well-formed UTF-8 with no surrogates.
bool isValidUtf8(std::string_view s);
// `s` with every malformed sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view s);
// Length in UTF-16 code units.
std::size_t utf16Length(std::string_view s);

// ASCII punctuation or general category P* / S*.
inline bool isPunctuation(char32_t cp) {
  if (cp >= 0x80) return detail::isPunctuationNonAscii(cp);
  return (cp >= '!' && cp <= '/') || (cp >= ':' && cp <= '@') || (cp >= '[' && cp <= '`') ||
         (cp >= '{' && cp <= '~');
}
// Unicode White_Space plus U+FEFF: what "trim" removes.
inline bool isWhitespace(char32_t cp) {
  if (cp >= 0x80) return detail::isWhitespaceNonAscii(cp);
  return cp == ' ' || (cp >= 0x09 && cp <= 0x0D);
}
// Removes isWhitespace characters at both ends.
std::string_view trim(std::string_view s);
// Full lower-case mapping then full upper-case mapping (ß → SS, labels match across case).
std::string foldCase(std::string_view s);
void appendLower(std::string& out, std::string_view s);
void appendUpper(std::string& out, std::string_view s);

}  // namespace pw::md::unicode
