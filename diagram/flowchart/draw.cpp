/*
 * Draws a flowchart in three steps: resolve its paints, place nodes and edges with the layered
 * layout, then write the SVG. In between, each edge the layout dropped becomes a warning at that
 * edge's place in the source.
 */
#include "flowchart/draw.h"

#include "flowchart/paints.h"
#include "flowchart/write.h"
#include "layout/layered.h"

namespace pw::diagram::flowchart {

std::string draw(const Ir& ir, const DrawOptions& options) {
  const Paints styles = paints(ir, options.warnings);
  const layout::Layout placed = layout::layout(
      ir,
      layout::LayeredOptions{
          options.measure, options.fontSize, fontOf(ir, styles, options.fontSize), &ir.config, {}});
  for (const std::size_t index : placed.dropped) {
    // An index outside the edge list is skipped, not read.
    if (index >= ir.edges.size()) continue;
    const Edge& edge = ir.edges[index];
    options.warnings.push_back(
        Diagnostic{"diagram/edge-dropped", edge.line, edge.column, edge.from + " -> " + edge.to});
  }
  return render(ir, placed,
                WriteOptions{options.idPrefix, options.palette, options.theme, styles,
                             options.title, options.desc, options.heading, options.warnings});
}

}  // namespace pw::diagram::flowchart
