// The flowchart writer: the SVG of a laid-out flowchart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/diagnostic.h"
#include "kinds/flowchart/ir.h"
#include "kinds/flowchart/labels.h"
#include "kinds/flowchart/paints.h"
#include "layout/layered.h"
#include "svg/palette.h"
#include "text/text.h"

namespace pw::diagram::flowchart {

struct WriteOptions {
  std::string_view idPrefix;  // of the marker ids
  const Palette& palette;
  std::string_view theme;            // the theme class name
  std::string_view roleDescription;  // the SVG's aria-roledescription
  const Paints& paints;
  std::optional<std::string_view> title;  // text of <title>
  std::optional<std::string_view> desc;
  const TextBlock* heading = nullptr;  // drawn in a band above the chart when it has lines
  Diagnostics& warnings;               // curves that are drawn as basis
};

// Clusters (outermost first), then edges, edge labels and nodes, each layer in its own group.
// Dropped and invisible edges are not drawn.
std::string render(const Ir& ir, const Labels& labels, const layout::Layout& layout,
                   const WriteOptions& options);

}  // namespace pw::diagram::flowchart
