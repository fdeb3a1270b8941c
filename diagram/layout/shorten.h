// A pass after the coordinates across the ranks: vertices slide along their layers, order and
// separations kept, to shorten the edges between layers — weighted so that long edges (chains
// of dummies) pull hardest. On dense graphs the median alignments leave connected vertices far
// apart, which draws long flat edges across the rank gaps and a wide drawing.
#pragma once

#include <vector>

#include "layout/position.h"

namespace pw::diagram::layout {

// Σ weight × |x(a) − x(b)| over the edges between consecutive layers: 1 between two real
// vertices, 2 between a real vertex and a dummy, 8 between two dummies.
double edgeSpan(const PositionInput& in, const std::vector<double>& coord);

// Moves `coord` (as `position` returned it) to a lower edge span, layer by layer, alternately
// downwards and upwards; each layer is placed at its best given its neighbours. Never raises
// the span. Inputs with cluster borders are left alone: their borders must stay aligned.
void shorten(const PositionInput& in, std::vector<double>& coord);

}  // namespace pw::diagram::layout
