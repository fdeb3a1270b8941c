// Rewrites the links of one rendered document (internal to the page component).
#pragma once

#include <string>
#include <vector>

#include "page.h"
#include "source_lines.h"

namespace pw::page {

// Every `<a href="X" …>` of `html` judged once: in-page links kept, external
// links opened in a new tab, relative links resolved or neutralised, links to other
// local files handed to `links.local`. Notes carry the line `lines` finds.
std::string relinkHtml(std::string_view html, const DocumentEntry& from, const LinkOptions& links,
                       SourceLines& lines, std::vector<Warning>& warnings);

// Every relative `<img src>` of sanitised `html` handed to `links.local`.
std::string relinkPictures(std::string_view html, const DocumentEntry& from,
                           const LinkOptions& links, SourceLines& lines,
                           std::vector<Warning>& warnings);

}  // namespace pw::page
