/*
 * Flowchart entry points for the registry. `size` reports node and edge counts. `draw` runs
 * paints, then `prepare` (which measures labels with fonts taken from those paints), then the
 * layered layout, then `render`. Each dropped edge index turns into an `edgeDropped` warning.
 */
#include "diagnostics/codes.h"
#include "kinds/flowchart/flowchart.h"
#include "kinds/flowchart/labels.h"
#include "kinds/flowchart/paints.h"
#include "kinds/flowchart/write.h"
#include "layout/layered.h"

namespace pw::diagram::flowchart {

Counts size(const Ir& ir) {
  return {ir.nodes.size(), ir.edges.size()};
}

std::string draw(const Ir& ir, const DrawOptions& options) {
  // `styles` must stay alive through `prepare`, because the `fontOf` callback reads it by
  // reference.
  const Paints styles = paints(ir, options.warnings);
  const Prepared prepared =
      prepare(ir, options.measure, options.fontSize, fontOf(ir, styles, options.fontSize));
  const layout::Layout placed = layout::layout(prepared.graph);
  for (const std::size_t index : placed.dropped) {
    // A dropped index that doesn't name an IR edge is passed over without a warning.
    if (index >= ir.edges.size()) continue;
    const Edge& edge = ir.edges[index];
    options.warnings.push_back(
        Diagnostic{codes::edgeDropped, edge.line, edge.column, edge.from + " -> " + edge.to});
  }
  return render(ir, prepared.labels, placed,
                WriteOptions{options.idPrefix, options.palette, options.theme,
                             options.roleDescription, styles, options.title, options.desc,
                             options.heading, options.warnings});
}

}  // namespace pw::diagram::flowchart
