// The flowchart parser: the body of a `graph`/`flowchart` diagram to the flowchart IR.
// Forgiving: a statement it cannot read is reported and skipped, the rest is kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/diagnostic.h"
#include "kinds/flowchart/ir.h"
#include "kinds/kind.h"
#include "source/value.h"
#include "svg/style_decl.h"

namespace pw::diagram::flowchart {

// `body` as the front door prepared it (line ends LF, front matter and directives blanked).
// No IR only for an empty body or a missing header.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});

struct LinkInfo {
  Stroke stroke = Stroke::Normal;
  Head start = Head::None;
  Head end = Head::None;
  int minLen = 1;  // not capped here
};
// The meaning of a link token: "-->" is normal, arrow at the end, length 1; "<==>" thick with
// arrows at both ends; "-..-" dotted, no heads, length 2.
LinkInfo linkInfo(std::string_view token);

// Entity codes of flowchart labels (`#quot;`, `#35;`) replaced by their characters.
std::string decode(std::string_view text);

}  // namespace pw::diagram::flowchart
