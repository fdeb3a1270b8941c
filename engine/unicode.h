// UTF-8 handling and the Unicode classes the parsers need. Internal to the engine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pw::md::unicode {

inline constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at byte `i`; `length` receives its byte count.
// A malformed sequence decodes as U+FFFD of length 1.
char32_t decodeAt(std::string_view s, std::size_t i, int* length = nullptr);
// The code point ending just before byte `i` (U+FFFD when malformed); `length` its byte count.
char32_t decodeBefore(std::string_view s, std::size_t i, int* length = nullptr);
void appendUtf8(std::string& out, char32_t cp);
// True when `s` is well-formed UTF-8 with no surrogates.
bool isValidUtf8(std::string_view s);
// `s` with every malformed sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view s);
// Length in UTF-16 code units.
std::size_t utf16Length(std::string_view s);

// ASCII punctuation or general category P* / S*.
bool isPunctuation(char32_t cp);
// Unicode White_Space plus U+FEFF: what "trim" removes.
bool isWhitespace(char32_t cp);
// Removes isWhitespace characters at both ends.
std::string_view trim(std::string_view s);
// Full lower-case mapping then full upper-case mapping (ß → SS, labels match across case).
std::string foldCase(std::string_view s);
void appendLower(std::string& out, std::string_view s);
void appendUpper(std::string& out, std::string_view s);

}  // namespace pw::md::unicode
