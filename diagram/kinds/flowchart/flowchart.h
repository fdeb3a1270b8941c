// Flowcharts, as the registry knows them: the parser (parse.h), what the size limits count,
// and the drawing: paints, the layered layout, then the writer.
#pragma once

#include <string>

#include "kinds/flowchart/ir.h"
#include "kinds/flowchart/parse.h"
#include "kinds/kind.h"

namespace pw::diagram::flowchart {

Counts size(const Ir& ir);  // nodes / edges

// Each edge the layout had to drop warns diagram/edge-dropped "A -> B" at the edge's place.
std::string draw(const Ir& ir, const DrawOptions& options);

}  // namespace pw::diagram::flowchart
