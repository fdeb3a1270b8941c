// Packet diagrams: the bit fields of a record or header as boxes in rows of a fixed number of
// bits, each labelled, with its first and last bit number above it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/kind.h"
#include "source/value.h"
#include "text/text.h"

namespace pw::diagram::packet {

inline constexpr long long kMaxBit = 16383;

struct Field {
  int index = 0;
  long long start = 0;  // bit numbers, inclusive
  long long end = 0;
  Label label;  // plain
  int line = 0;
  int column = 0;
};

struct Ir {
  std::optional<std::string> title;
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  std::vector<Field> fields;
};

// `packet` or `packet-beta`, then `title …`, accessibility statements and fields:
// `START: "label"`, `START-END: "label"`, `+COUNT: "label"`.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});
Counts size(const Ir& ir);  // fields / 0

// ---- Layout ----

struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct Fitted {
  TextBlock block;
  double size = 0;
  bool cut = false;  // no size fitted: cut at the smallest, ending in "…"
};

struct BitNumber {
  std::string text;
  std::string_view anchor;  // "start", "end" or "middle"
  Box box;
};

// One field's part on one row.
struct Segment {
  int field = 0;
  int row = 0;
  long long lo = 0;
  long long hi = 0;
  Box box;
  Fitted label;  // centred in the box
  std::vector<BitNumber> bits;
};

struct Layout {
  double width = 0;
  double height = 0;
  double fontSize = 14;
  double bitsPerRow = 32, bitWidth = 32, rowHeight = 32, paddingX = 5, paddingY = 5;
  double band = 0;  // the bit numbers' band above each row
  double pitch = 0;
  double bitSize = 10;
  bool showBits = true;
  int rows = 0;
  std::vector<Segment> segments;
};

struct LayoutOptions {
  const MeasureFn& measure;
  double fontSize = 14;
  const Value& config;  // section `packet`
};

Layout layout(const Ir& ir, const LayoutOptions& options);

// The text in a width × height box at the largest size from `maxSize` down to `minSize` that
// fits wrapped; else cut to the lines that fit at `minSize`.
Fitted fit(const MeasureFn& measure, std::string_view text, double width, double height,
           double maxSize, double minSize, bool bold);

// ---- SVG ----

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options);
std::string draw(const Ir& ir, const DrawOptions& options);  // layout + render

}  // namespace pw::diagram::packet
