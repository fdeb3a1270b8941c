// ASCII-only character tests and case-blind comparisons, for the scanners that
// HTML and URL syntax call for (internal; the page component uses them too).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace pw::ascii {

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether `s` holds `lowerPrefix` at `pos`, ignoring ASCII case in `s`.
constexpr bool startsWithNoCase(std::string_view s, std::size_t pos, std::string_view lowerPrefix) {
  if (s.size() - std::min(pos, s.size()) < lowerPrefix.size()) return false;
  for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
    if (lower(s[pos + i]) != lowerPrefix[i]) return false;
  }
  return true;
}
constexpr bool equalsNoCase(std::string_view s, std::string_view lowerText) {
  return s.size() == lowerText.size() && startsWithNoCase(s, 0, lowerText);
}
constexpr bool endsWithNoCase(std::string_view s, std::string_view lowerSuffix) {
  return s.size() >= lowerSuffix.size() &&
         startsWithNoCase(s, s.size() - lowerSuffix.size(), lowerSuffix);
}

}  // namespace pw::ascii
