/*
 * Puts each drawn family's typed parser behind one shared signature and finds a family by name.
 * The table holds pie only, so familyEntry answers null for every other name, flowchart included.
 */
#include "families.h"

#include <algorithm>
#include <iterator>

#include "pie/pie.h"

namespace pw::diagram {

namespace {

template <class Ir, ParseResult<Ir> (*Parse)(std::string_view, const ParseOptions&),
          Counts (*Size)(const Ir&), std::string (*Draw)(const Ir&, const DrawOptions&)>
ParseOutcome adapt(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> result = Parse(body, options);
  ParseOutcome out;
  out.warnings = std::move(result.warnings);
  // The IR is boxed only when the parser gave one, so a null `parsed` means nothing was read,
  // while the warnings pass through either way.
  if (result.ir) out.parsed = std::make_unique<ParsedIr<Ir, Size, Draw>>(std::move(*result.ir));
  return out;
}

// One line per family, in any order.
constexpr FamilyEntry kEntries[] = {
    {"pie", adapt<pie::Ir, pie::parse, pie::size, pie::draw>},
};

}  // namespace

const FamilyEntry* familyEntry(std::string_view family) {
  const auto* found = std::find_if(std::begin(kEntries), std::end(kEntries),
                                   [&](const FamilyEntry& e) { return e.name == family; });
  // A linear search over the table; a name that is not listed gives null, not an error.
  return found == std::end(kEntries) ? nullptr : found;
}

}  // namespace pw::diagram
