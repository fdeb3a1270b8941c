// User styles (style, classDef, linkStyle …) checked into the attributes a writer may emit.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "diagnostics/diagnostic.h"
#include "svg/style_decl.h"
#include "svg/svg.h"

namespace pw::diagram {

struct Paint {
  StyleMap
      shape;  // fill, stroke, stroke-width, stroke-dasharray, opacity, fill-opacity, stroke-opacity
  StyleMap text;               // fill (from `color`), font-size, font-weight, font-style
  bool bold = false;           // font-weight bold, bolder or 600 and more
  bool italic = false;         // font-style italic or oblique
  std::optional<double> size;  // font-size as written
};

struct PaintContext {
  bool edge = false;  // edges take no fill: it is skipped without a warning
  int line = 0;       // where the declarations were written, for warnings
  int column = 0;
};

// Later declarations overwrite earlier ones. An unknown property or a refused value is dropped
// with diagram/style-dropped "PROP: VALUE"; sizes and opacities are clamped, not refused.
Paint paintOf(std::span<const StyleDecl> declarations, Diagnostics& warnings,
              const PaintContext& context = {});

}  // namespace pw::diagram
