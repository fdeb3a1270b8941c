// Link reference definitions and labels, shared by the block and inline parsers.
#pragma once

#include <cstddef>
#include <string_view>

#include "md.h"

namespace pw::md {

// Length of a link label (`[` … `]`, at most 1000 elements, 1001 characters in
// all) starting at `pos`, or 0 when there is none.
std::size_t parseLinkLabel(std::string_view text, std::size_t pos);
// Length of a link title (`"…"`, `'…'` or `(…)`, backslash escapes skipped)
// starting at `pos`, delimiters included, or 0 when there is none.
std::size_t parseLinkTitle(std::string_view text, std::size_t pos);
// Parses one definition at the start of `text`; records it (first wins) and
// returns the characters consumed including the ending line feed, or 0.
std::size_t parseReference(std::string_view text, RefMap& map);
// Stores when the normalised label is non-empty and new; true when stored.
bool addLinkRef(RefMap& map, std::string_view label, std::string_view destination,
                std::string_view title);
const LinkRef* lookupLinkRef(const RefMap& map, std::string_view label);

}  // namespace pw::md
