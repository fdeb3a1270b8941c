// Rewrites the links of one rendered document (internal to the page component).
#pragma once

#include <string>
#include <vector>

#include "page.h"

namespace pw::page {

// Every `<a href="X" …>` of `html` judged once: in-page links kept, external
// links opened in a new tab, relative links resolved or neutralised.
std::string relinkHtml(std::string_view html, const DocumentEntry& from, const LinkOptions& links,
                       std::vector<Warning>& warnings);

}  // namespace pw::page
