// Escaping helpers shared by md_common.cpp and the HTML renderer, which
// escapes straight into its own output buffer. Not part of the public interface.
#pragma once

#include <cstddef>
#include <string_view>

namespace pw::md {

// Offset of the first of & < > " at or after `from`, or the size.
std::size_t findHtmlSpecial(std::string_view s, std::size_t from);
// The entity written for one of those four characters.
std::string_view htmlEntityFor(char c);

}  // namespace pw::md
