/*
 * Keeps element ids distinct. withUniqueIds scans tag attributes once, records each id in the
 * caller's set and renames the repeats. nextFreeId finds the first numbered form of a base that
 * neither of two sets holds.
 */
#include "ids.h"

#include <vector>

#include "ascii.h"
#include "attributes.h"

namespace pw::page {

std::string nextFreeId(const std::string& base, const std::unordered_set<std::string>& taken,
                       const std::unordered_set<std::string>& alsoTaken) {
  // Counts from 1 with no upper bound: base 'setup' with 'setup-1' taken returns 'setup-2'.
  for (int n = 1;; ++n) {
    std::string candidate = base + "-" + std::to_string(n);
    if (!taken.count(candidate) && !alsoTaken.count(candidate)) return candidate;
  }
}

std::string withUniqueIds(std::string_view html, std::unordered_set<std::string>& ids) {
  struct Repeat {
    std::size_t start, end;
    std::string id;
  };
  std::vector<Repeat> repeats;
  forEachAttribute(html, [&](const TagAttribute& a) {
    if (!ascii::equalsNoCase(a.name, "id")) return;
    std::string id(html.substr(a.valueStart, a.valueEnd - a.valueStart));
    if (!ids.insert(id).second) repeats.push_back({a.valueStart, a.valueEnd, std::move(id)});
  });
  if (repeats.empty()) return std::string(html);
  std::string out;
  out.reserve(html.size() + repeats.size() * 4);
  std::size_t copied = 0;
  for (const Repeat& r : repeats) {
    out.append(html, copied, r.start - copied);
    // The first repeat of "fnref-1" becomes "fnref-1-2": "-1" would read as the original.
    std::string fresh;
    // Counting stops at the first form that no id of the whole HTML and no earlier fresh name
    // holds, so three 'a' ids give 'a', 'a-2', 'a-3'.
    for (int n = 2;; ++n) {
      fresh = r.id + "-" + std::to_string(n);
      if (!ids.count(fresh)) break;
    }
    ids.insert(fresh);
    out += fresh;
    copied = r.end;
  }
  out.append(html, copied);
  return out;
}

}  // namespace pw::page
