// Raw HTML grammar shared by HTML blocks and inline raw HTML, and the character
// reference form shared by the inline parser and unescaping.
#pragma once

#include <cstddef>
#include <string_view>

namespace pw::md {

// Length of an open tag (`<name attrs… /?>`) at `pos`, or 0.
std::size_t matchOpenTag(std::string_view s, std::size_t pos);
// Length of a closing tag (`</name >`) at `pos`, or 0.
std::size_t matchCloseTag(std::string_view s, std::size_t pos);

// Length of the character reference at the '&' at `i`: &#x + 1–6 hex digits,
// &# + 1–7 digits, or a letter and 1–31 letters or digits, then ';' (any case).
// 0 when there is none.
std::size_t entityLength(std::string_view s, std::size_t i);

}  // namespace pw::md
