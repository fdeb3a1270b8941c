// The page builder's coded input errors, shared by the typed checks and the JSON boundary.
#pragma once

#include <optional>
#include <string_view>

#include "md.h"

namespace pw::page {

// "md/document-bad-input": message "mdHtmlDocument: " + text; context `index`
// (null when absent) and `field` (null when absent).
[[noreturn]] void throwBadInput(std::string_view text, std::optional<double> index,
                                std::optional<std::string_view> field);

// "md/document-bad-option": message `where` + ": " + text; context `option` and `got`.
[[noreturn]] void throwBadOption(std::string_view option, md::ContextValue got,
                                 std::string_view text,
                                 std::string_view where = "mdHtmlDocument.build");

}  // namespace pw::page
