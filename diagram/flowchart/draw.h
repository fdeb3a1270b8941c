// A flowchart from IR to SVG: paints, the layered layout, then the writer.
#pragma once

#include <string>

#include "families.h"
#include "flowchart/ir.h"

namespace pw::diagram::flowchart {

// Each edge the layout had to drop warns diagram/edge-dropped "A -> B" at the edge's place.
std::string draw(const Ir& ir, const DrawOptions& options);

}  // namespace pw::diagram::flowchart
