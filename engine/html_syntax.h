// Raw HTML grammar shared by HTML blocks and inline raw HTML.
#pragma once

#include <cstddef>
#include <string_view>

namespace pw::md {

// Length of an open tag (`<name attrs… /?>`) at `pos`, or 0.
std::size_t matchOpenTag(std::string_view s, std::size_t pos);
// Length of a closing tag (`</name >`) at `pos`, or 0.
std::size_t matchCloseTag(std::string_view s, std::size_t pos);

}  // namespace pw::md
