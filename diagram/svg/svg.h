// Pieces every diagram writer shares: escaping, numbers, the outer <svg> element, label text,
// curved paths, arrowheads and attribute lists. Colours: palette.h; user styles: paint.h.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "text/text.h"

namespace pw::diagram {

// Text or attribute value for SVG: C0 controls other than TAB/LF/CR and U+FFFE/U+FFFF
// removed, malformed UTF-8 and lone surrogates as U+FFFD, & < > " ' escaped.
std::string esc(std::string_view value);
void appendEsc(std::string& out, std::string_view value);

// Rounded to hundredths (halves up), in the shortest form that reads back; -0 is "0".
std::string num(double value);
void appendNum(std::string& out, double value);
// `<rect x="…" y="…" width="…" height="…"`, left open for further attributes.
void appendRectOpen(std::string& out, double x, double y, double width, double height);

// The outer element: `<svg …>` followed by <title> and <desc> when those are non-empty.
struct SvgFrame {
  double width = 1;  // written as at least 1
  double height = 1;
  std::string_view roledescription;  // aria-roledescription of the family
  std::string_view family;
  std::string_view theme;  // theme class name
  double fontSize = 14;
  std::string_view title;
  std::string_view desc;
};
std::string open(const SvgFrame& frame);

// A <text> of the block's lines centred vertically on y; `extra` is written as is after the
// positioning attributes (begin it with a space). Nothing for a block without lines.
std::string textAt(const TextBlock& block, double x, double y, std::string_view extra = {},
                   std::string_view anchor = "middle");

struct Point {
  double x = 0;
  double y = 0;
};
// Path data through `points`: `linear`, `step`, `stepBefore`, `stepAfter`, and `basis` for
// every other name; two points are always a straight line, fewer an empty path.
std::string curvePath(std::span<const Point> points, std::string_view curve);

// Arrowhead <marker> kinds; an unknown kind draws a cross.
inline constexpr std::array<std::string_view, 3> kHeads = {"arrow", "circle", "cross"};
std::string headMarker(std::string_view id, std::string_view kind, std::string_view colour);

// Presentation attributes by name.
using StyleMap = std::map<std::string, std::string, std::less<>>;
inline constexpr std::array<std::string_view, 7> kShapeOrder = {
    "fill",    "stroke",       "stroke-width",  "stroke-dasharray",
    "opacity", "fill-opacity", "stroke-opacity"};
inline constexpr std::array<std::string_view, 4> kTextOrder = {"fill", "font-size", "font-weight",
                                                               "font-style"};
// ` name="value"` for each name of `order` that `map` sets, values escaped.
std::string attrs(const StyleMap& map, std::span<const std::string_view> order);

// A class attribute value: the writer's own names, then each user class that is a plain name
// (^[A-Za-z_][A-Za-z0-9_-]{0,63}$), not reserved by the writer and not yet listed.
std::string classList(std::span<const std::string_view> own, std::span<const std::string> user,
                      std::span<const std::string_view> reserved);

// An id safe to write as it is in a data-id: 1 to 120 letters, digits, `_`, `.` and `-`.
bool isPlainId(std::string_view id);

}  // namespace pw::diagram
