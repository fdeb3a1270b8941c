// The table of diagram kinds: the one place a kind is declared (registry.cpp), and the
// lookups the front door makes in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/kind.h"

namespace pw::diagram {

struct Kind {
  std::string_view name;
  std::vector<std::string_view> keywords;  // header words, matched exactly, case-sensitive
  std::string_view roleDescription;        // the SVG's aria-roledescription; empty: never drawn
  ParseFn parse = nullptr;                 // null while the kind's drawing is not built
};

// Every known kind: the 30 drawable ones in their public order, then `info` and `zenuml`.
const std::vector<Kind>& kinds();
// The kind of that name; null for an unknown one.
const Kind* kindNamed(std::string_view name);
// The kind whose keyword is the body's header word (one trailing ':' ignored), if any.
const Kind* kindOf(std::string_view body);

}  // namespace pw::diagram
