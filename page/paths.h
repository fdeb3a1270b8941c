// Path arithmetic of document names (internal to the page component).
#pragma once

#include <string>
#include <string_view>

namespace pw::page {

// Everything before the last slash; "" without one.
std::string_view directoryOf(std::string_view path);

// Percent escapes decoded; all or nothing: a malformed escape or invalid UTF-8 keeps the
// text as written.
std::string decodeUriComponent(std::string_view text);

}  // namespace pw::page
