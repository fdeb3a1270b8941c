// The drawing of one participant in its head or foot box.
#pragma once

#include <string>

#include "kinds/sequence/sequence.h"
#include "svg/palette.h"

namespace pw::diagram::sequence {

// Where the middle of a participant's label goes, by its kind.
double labelCentreY(int kind, const Rect& box, const TextBlock& label);

void appendFigure(std::string& out, int kind, const Rect& box, const TextBlock& label,
                  const Palette& palette);

}  // namespace pw::diagram::sequence
