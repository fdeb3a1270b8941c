/*
 * Places an optional heading above a drawing. headingBand sizes the band, and widthWithHeading
 * widens the drawing so the heading fits. appendHeadingOpen and appendHeadingClose must be called
 * as a pair around the drawing's own markup, because the first opens a translated group that only
 * the second closes. ownTitle serves kinds that position a bold title themselves.
 */
#include "svg/heading.h"

#include <algorithm>
#include <cmath>

#include "svg/svg.h"

namespace pw::diagram {

HeadingBand headingBand(const TextBlock* heading) {
  if (!heading || heading->lines.empty()) return {};
  return {heading, heading->height + 12};
}

double widthWithHeading(const HeadingBand& band, double width) {
  if (!band.heading) return width;
  // The padded width is rounded up before the comparison: a heading 101.3 wide needs 122, which
  // replaces a drawing width of 100.
  return std::max(width, std::ceil(band.heading->width + 20));
}

void appendHeadingOpen(std::string& out, const HeadingBand& band, double width,
                       std::string_view colour) {
  if (!band.heading) return;
  std::string attrs = R"( class="title" fill=")";
  appendEsc(attrs, colour);
  attrs += R"(" font-weight="bold")";
  out += textAt(*band.heading, width / 2, 6 + band.heading->height / 2, attrs);
  out += R"(<g transform="translate(0 )";
  appendNum(out, band.height);
  out += ")\">";
}

void appendHeadingClose(std::string& out, const HeadingBand& band) {
  if (band.heading) out += "</g>";
}

std::string ownTitle(const TextBlock& title, double cx, double cy, std::string_view colour,
                     double size) {
  return textAt(title, cx, cy,
                R"( class="title" fill=")" + esc(colour) + R"(" font-weight="bold" font-size=")" +
                    num(size) + '"');
}

}  // namespace pw::diagram
