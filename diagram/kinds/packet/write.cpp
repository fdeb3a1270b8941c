/*
 * Writes a packet layout as SVG. It takes colours from the `packet` theme group, opens the heading
 * band, draws one group per segment with its box and centred label, and then, when shown, the bit
 * numbers. A field split over rows draws as several blocks that share one data-id. draw lays the
 * Ir out with its own config and renders the result.
 */
#include <algorithm>

#include "kinds/packet/packet.h"
#include "svg/heading.h"
#include "svg/svg.h"

namespace pw::diagram::packet {

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options) {
  const Palette& palette = options.palette;
  const ThemeGroup& group = palette.group("packet");
  Diagnostics& warnings = options.warnings;
  // Each colour is a `packet` theme variable that falls back to the palette colour, and lookup
  // problems go into the warnings.
  const std::string fill = esc(group.colour("blockFillColor", palette.nodeFill, warnings));
  const std::string stroke = esc(group.colour("blockStrokeColor", palette.nodeStroke, warnings));
  const double strokeWidth = strokeWidthVariable(group.value("blockStrokeWidth"), 1, 10);
  const std::string labelColour = esc(group.colour("labelColor", palette.nodeText, warnings));
  const std::string startColour = esc(group.colour("startByteColor", palette.edgeText, warnings));
  const std::string endColour = esc(group.colour("endByteColor", palette.edgeText, warnings));
  const std::string titleColour = group.colour("titleColor", palette.title, warnings);

  const HeadingBand band = headingBand(options.heading);
  // The heading band may widen the drawing, and its height is added on top of the layout's height.
  const double width = widthWithHeading(band, layout.width);
  std::string out = open(SvgFrame{width, layout.height + band.height, options.roleDescription,
                                  "packet", options.theme, options.fontSize,
                                  options.title.value_or(""), options.desc.value_or("")});
  appendHeadingOpen(out, band, width, titleColour);

  out += R"(<g class="packet-blocks">)";
  for (const Segment& s : layout.segments) {
    out += R"(<g class="packet-block" data-id=")";
    out += std::to_string(s.field);
    out += R"(">)";
    appendRectOpen(out, s.box.x, s.box.y, s.box.width, s.box.height);
    out += R"( fill=")" + fill + R"(" stroke=")" + stroke + R"(" stroke-width=")";
    appendNum(out, strokeWidth);
    out += R"("/>)";
    // Only a cut label gets a <title> with the field's full text; the range check keeps s.field
    // from indexing past ir.fields.
    if (s.label.cut && std::size_t(s.field) < ir.fields.size()) {
      out += "<title>";
      appendEsc(out, ir.fields[std::size_t(s.field)].label.text);
      out += "</title>";
    }
    out += R"(<g class="packet-label">)";
    std::string attrs = R"( fill=")" + labelColour + R"(" font-size=")";
    appendNum(attrs, s.label.size);
    attrs += '"';
    out += textAt(s.label.block, s.box.x + s.box.width / 2, s.box.y + s.box.height / 2, attrs);
    out += "</g></g>";
  }
  out += "</g>";

  if (layout.showBits) {
    out += R"(<g class="packet-bits" font-size=")";
    appendNum(out, layout.bitSize);
    out += R"(">)";
    const std::string startAttrs = R"( class="packet-bit packet-bit-start" fill=")" + startColour + '"';
    const std::string endAttrs = R"( class="packet-bit packet-bit-end" fill=")" + endColour + '"';
    for (const Segment& s : layout.segments) {
      for (const BitNumber& b : s.bits) {
        TextBlock block;
        // Each number becomes a one-line TextBlock the size of its box, so textAt can place it
        // like a label.
        block.lines.push_back(TextLine{{Run{b.text}}, b.box.width});
        block.width = b.box.width;
        block.lineHeight = block.height = b.box.height;
        // x follows the anchor: the left edge for start, the right edge for end, the centre for
        // middle. A box at x 10 that is 20 wide puts an end number at 30.
        const double x = b.anchor == "start" ? b.box.x
                         : b.anchor == "end" ? b.box.x + b.box.width
                                             : b.box.x + b.box.width / 2;
        // Only end numbers take the end class and colour; middle numbers, which belong to one-bit
        // fields, share the start ones.
        out += textAt(block, x, b.box.y + b.box.height / 2, b.anchor == "end" ? endAttrs : startAttrs,
                      b.anchor);
      }
    }
    out += "</g>";
  }
  appendHeadingClose(out, band);
  out += "</svg>";
  return out;
}

std::string draw(const Ir& ir, const DrawOptions& options) {
  return render(ir, layout(ir, LayoutOptions{options.measure, options.fontSize, ir.config}),
                options);
}

}  // namespace pw::diagram::packet
