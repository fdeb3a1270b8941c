// The user styles of a flowchart, checked once per element before layout and drawing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "kinds/flowchart/ir.h"
#include "kinds/flowchart/labels.h"
#include "svg/paint.h"

namespace pw::diagram::flowchart {

struct Paints {
  std::map<std::string, Paint, std::less<>> nodes;     // by node id
  std::vector<Paint> edges;                            // by IR edge index
  std::map<std::string, Paint, std::less<>> clusters;  // by cluster id

  // The element's paint; an empty paint for one that has none.
  const Paint& node(std::string_view id) const;
  const Paint& edge(std::size_t index) const;
  const Paint& cluster(std::string_view id) const;
};

// Later declarations win: nodes take the class `default`, then their classes in order, then
// their own style; clusters their classes and style; edges `linkStyle default`, their classes
// and their style, without fill. Refused declarations warn at the element's place.
Paints paints(const Ir& ir, Diagnostics& warnings);

// The font the layout measures a label with: the paint's size (else `baseSize`), bold and
// italic. `ir` and `paints` must outlive the function.
FontOf fontOf(const Ir& ir, const Paints& paints, double baseSize);

}  // namespace pw::diagram::flowchart
