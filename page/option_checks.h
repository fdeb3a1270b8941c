// Value checks of the build options, shared by the typed `build` and the JSON boundary so
// that each rule and each error text lives in one place. Refusals raise
// "md/document-bad-option" through `throwBadOption`.
#pragma once

#include <string_view>

#include "md.h"
#include "page.h"

namespace pw::page {

bool isTheme(std::string_view theme);
bool isLinkExternal(std::string_view value);    // "new-tab" | "same-tab"
bool isLinkUnresolved(std::string_view value);  // "neutralise" | "keep"

void checkTheme(std::string_view theme);
void checkLang(std::string_view lang);
// Levels 1–6, minHeadings >= 0, then minLevel <= maxLevel. `got` is what the error shows for
// the whole toc option; the overload without it shows the settings as JSON.
void checkToc(const TocSettings& toc, const md::ContextValue& got);
void checkToc(const TocSettings& toc);
// `external` then `unresolved`; a typed `resolve` needs no check.
void checkLinks(const LinkOptions& links);

// The refusals themselves, for callers that find a value of the wrong type.
[[noreturn]] void refuseTheme(md::ContextValue got);
[[noreturn]] void refuseLang(md::ContextValue got);
// `invalid option "NAME"`
[[noreturn]] void refuseOption(std::string_view option, md::ContextValue got);
// `"NAME" must be a string`
[[noreturn]] void refuseNonString(std::string_view option, md::ContextValue got);
[[noreturn]] void refuseExtras(md::ContextValue got);

}  // namespace pw::page
