// The diagram's heading in a band above the drawing, for the kinds that draw the front door's
// heading themselves: centred across the drawing, the rest moved below it.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace pw::diagram {

struct HeadingBand {
  const TextBlock* heading = nullptr;  // null: no band
  double height = 0;                   // the heading's height + 12
};

// The band of a heading; none for a missing or empty one.
HeadingBand headingBand(const TextBlock* heading);

// The drawing's width: at least the heading's width with 10 on each side.
double widthWithHeading(const HeadingBand& band, double width);

// The heading, bold in `colour`, centred at (width / 2, 6 + its height / 2), then the opening
// of the group that moves the rest below the band. Nothing without a heading.
void appendHeadingOpen(std::string& out, const HeadingBand& band, double width,
                       std::string_view colour);
void appendHeadingClose(std::string& out, const HeadingBand& band);

// The title a kind lays out itself: bold, class `title`, in `colour` at `size`, centred on
// (cx, cy).
std::string ownTitle(const TextBlock& title, double cx, double cy, std::string_view colour,
                     double size);

}  // namespace pw::diagram
