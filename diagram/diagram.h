// The diagram engine: diagram source text in, one self-contained SVG string out, with every
// problem reported as a Diagnostic beside it. Nothing here throws for bad input.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "text/measure.h"

namespace pw::diagram {

// Each given value that is finite and above 0 replaces the default, rounded down.
struct Limits {
  std::optional<double> maxSourceBytes;  // default 50000 (UTF-8 bytes)
  std::optional<double> maxNodes;        // default 1000, counted after parsing
  std::optional<double> maxEdges;        // default 500
};

struct RenderOptions {
  Limits limits;
  // Width of a text run; empty: the built-in Arial table. A call that throws or answers a
  // non-finite or negative width warns once and hands the render over to the table.
  MeasureFn measure;
  // Prefix of the ids the drawing defines: ^[A-Za-z][A-Za-z0-9_-]{0,63}$, else a warning and
  // the default "zld-" + hash of the source.
  std::optional<std::string> idPrefix;
  std::optional<double> fontSize;     // 4 to 96, else 14
  std::optional<std::string> theme;   // when the diagram's configuration names none
  std::optional<std::string> title;   // the <title> text; a non-empty one wins
};

struct RenderResult {
  std::optional<std::string> svg;     // none when nothing was drawn
  std::optional<std::string> family;  // none when the size or the kind stopped the render
  Diagnostics warnings;               // in the order they arose
};

RenderResult render(std::string_view source, const RenderOptions& options = {});

// Whether `prefix` may prefix a drawing's ids: a letter, then up to 63 letters, digits, _ or -.
bool isIdPrefix(std::string_view prefix);

// The family the text's first word names, drawn or not (`info`, `zenuml`); none if unknown.
std::optional<std::string> detect(std::string_view source);

// The 30 drawable families, in their public order. One whose drawing is not built yet is
// still detected, and reported diagram/unsupported-family.
const std::vector<std::string_view>& families();

// Every <div> or <pre> of class `mermaid` in `html` replaced by
// <div class="zel-diagram-host">SVG</div> when its decoded text draws; left byte for byte
// otherwise. Warnings are prefixed "diagram N: ", N counting the containers from 1.
struct Replaced {
  std::string html;
  Diagnostics warnings;
};
Replaced replaceMermaidContainers(std::string_view html, const RenderOptions& options = {});

}  // namespace pw::diagram
