// Labels to lines of styled runs: the small inline markup of diagram labels and wrapping.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/measure.h"

namespace pw::diagram {

struct Run {
  std::string text;
  bool bold = false;
  bool italic = false;
  bool operator==(const Run&) const = default;
};

struct TextLine {
  std::vector<Run> runs;  // may be empty
  double width = 0;
};

struct TextBlock {
  std::vector<TextLine> lines;
  double width = 0;   // the widest line
  double height = 0;  // lines × lineHeight
  double lineHeight = 0;
};

// Text as parsers hand it over. `markdown`: the label was written in the Markdown string form
// (between "` and `"): `**`/`*`/`__`/`_` emphasis, LF breaks and always wrapped.
struct Label {
  std::string text;
  bool markdown = false;
};

struct TextOptions {
  double size = 14;
  std::optional<double> lineHeight;  // default round(size × 1.3)
  bool bold = false;                 // base style of every run
  bool italic = false;
  bool wrap = false;  // plain labels only; Markdown labels always wrap
  double wrapWidth = 200;
};

// Lines broken at <br> (and LF for Markdown), each trimmed, marked up and possibly wrapped;
// a text that is empty or only white space gives no lines.
TextBlock layoutText(const Label& label, const MeasureFn& measure, const TextOptions& options);

// Emphasis markers paired innermost-first; an unpaired marker is literal text.
std::vector<Run> markdownRuns(std::string_view text, bool bold = false, bool italic = false);
// <b>/<strong> and <i>/<em> (any case, no attributes) switch styles; other markup stays text.
std::vector<Run> plainRuns(std::string_view text, bool bold = false, bool italic = false);

// Rounds to the nearest integer with halves towards positive infinity.
double roundHalfUp(double value);
// Rounded to hundredths, halves up: the coordinates of laid-out boxes.
double roundHundredths(double value);

}  // namespace pw::diagram
