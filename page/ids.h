// Element ids of a rendered document (internal to the page component).
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace pw::page {

// `html` with each id that an earlier tag already defines renamed to the first free
// "ID-N" (N from 2), so a footnote cited twice gets a second reference id and the
// back-link still returns to the first. `ids` receives every id the result defines.
std::string withUniqueIds(std::string_view html, std::unordered_set<std::string>& ids);

// The first of `base`-1, `base`-2 … that is in neither set.
std::string nextFreeId(const std::string& base, const std::unordered_set<std::string>& taken,
                       const std::unordered_set<std::string>& alsoTaken = {});

}  // namespace pw::page
