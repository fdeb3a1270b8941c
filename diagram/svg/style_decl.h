// One declaration of a user style (`style`, `classDef`, `linkStyle` and the like), before any
// validation: the paint decides later which properties and values it accepts.
#pragma once

#include <string>
#include <vector>

namespace pw::diagram {

struct StyleDecl {
  std::string prop;  // lower-cased
  std::string value;
  bool operator==(const StyleDecl&) const = default;
};
using StyleDecls = std::vector<StyleDecl>;

}  // namespace pw::diagram
