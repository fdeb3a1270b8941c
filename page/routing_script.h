// The script of a page with several documents: one article shown at a time (internal).
#pragma once

#include <string>
#include <vector>

namespace pw::page {

std::string routingScript(const std::vector<std::string>& ids);

}  // namespace pw::page
