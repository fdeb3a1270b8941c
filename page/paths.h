// Path arithmetic of document names (internal to the page component).
#pragma once

#include <string>
#include <string_view>

namespace pw::page {

// Everything before the last slash; "" without one.
std::string_view directoryOf(std::string_view path);

}  // namespace pw::page
