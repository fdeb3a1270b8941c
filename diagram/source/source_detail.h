// Pieces shared by the source readers (source.cpp, loose.cpp, yaml.cpp). Not for other users.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "source/value.h"

namespace pw::diagram::source_detail {

inline constexpr int kMaxDepth = 32;

// Byte length of the white-space character at `i`; 0 when there is none.
std::size_t spaceAt(std::string_view s, std::size_t i);
std::string_view trimStart(std::string_view s);
std::string_view trimEnd(std::string_view s);
std::size_t unitsIn(std::string_view s);  // UTF-16 units

bool isForbiddenKey(std::string_view key);
// Backslash escapes of quoted strings: \n, \t, and \c for any other c.
std::string unescape(std::string_view s);
// The first `quote` at or after `from` that no backslash escapes; npos when none.
std::size_t findUnescaped(std::string_view s, std::size_t from, char quote);
// A bare scalar of the loose grammar (trimmed first): booleans, null, numbers, else text.
Value bareScalar(std::string_view text);

}  // namespace pw::diagram::source_detail
