// The relation pieces the graph-like kinds (class, state, ER, and later requirement, C4 and
// architecture) draw with: end markers, relation lines, label chips, group frames, and the
// paint of an element from its classes and style.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "kinds/kind.h"
#include "layout/layered.h"
#include "layout/box_geometry.h"
#include "svg/paint.h"
#include "svg/palette.h"
#include "svg/svg.h"
#include "text/text.h"

namespace pw::diagram::relations {

// Every end a relation can have. Stroke-drawn ones use width 1.5 (composition 1).
//   arrow (filled triangle), open (chevron), inheritance (hollow triangle), composition
//   (filled diamond), aggregation (hollow diamond), lollipop (hollow circle), circle, cross,
//   and the crow's-foot ends one, only-one, zero-or-one, one-or-more, zero-or-more.
inline constexpr std::string_view kMarkers[] = {
    "arrow",      "open", "inheritance", "composition", "aggregation", "lollipop",    "circle",
    "cross",      "one",  "only-one",    "zero-or-one", "one-or-more", "zero-or-more"};

bool isMarker(std::string_view kind);
// How far a marker pulls its end of the route back, so that its tip lands where the route ended.
double shortening(std::string_view kind);

// The markers a drawing uses: one per (kind, colour), id `PREFIX-KIND-N`, N counted from 0 in
// order of first use.
class MarkerSet {
 public:
  // Hollow markers are filled with `background`, so a line under them does not show.
  MarkerSet(std::string_view prefix, std::string_view background)
      : prefix_(prefix), background_(background) {}
  // The marker's id; none for an unknown kind.
  std::optional<std::string> use(std::string_view kind, std::string_view colour);
  // `<defs>…</defs>` with every marker used; empty when none was.
  std::string defs() const;

 private:
  struct Used {
    std::string kind, colour, id;
  };
  std::string prefix_;
  std::string background_;
  std::vector<Used> used_;
};

struct LinkOptions {
  std::string_view start;  // marker kinds at the two ends; empty or unknown: none
  std::string_view end;
  bool dotted = false;  // dashed "5 4"
  std::string_view colour;
  std::string_view cls;
  std::optional<std::string> dataId;
  double width = 1.5;
  std::string_view curve = "basis";
  MarkerSet* markers = nullptr;  // null: no markers drawn (the route is still shortened)
};

// One relation line: the route pulled back at each end by its marker's shortening (when the
// route is longer than 1.2 × that; over a short end segment the line then heads straight for
// the end), drawn as a path with its markers.
std::string link(std::vector<Point> points, const LinkOptions& options);

// A label on a background at its box (centre x, y): `<g class=CLS transform=…>` + rect + text.
// Nothing for a block without lines.
std::string chip(const TextBlock& text, const layout::Box& box, const Palette& palette,
                 std::string_view cls = "edge-label", std::string_view size = {});

// A frame round a group of boxes with its title centred in the band at its top.
struct GroupLook {
  std::string_view cls;
  std::string_view dataId;
  const TextBlock* title = nullptr;
  double titleBand = 0;  // the title's centre lies this far below the top
  const Paint* paint = nullptr;
  bool dashed = false;   // unfilled, dashed "5 4" in the cluster stroke (regions)
};
std::string group(const layout::Box& box, const GroupLook& look, const Palette& palette);

// The route's label as a chip; nothing when the route or the text has none.
std::string routeLabel(const layout::EdgeRoute& route, const std::optional<TextBlock>& text,
                       const Palette& palette);

// The layers of a graph-like drawing, as a kind writes them.
struct Layers {
  std::string clusters, edges, labels, nodes;
};

// The whole drawing: the outer element sized to the layout (widened for the heading), the
// markers used, the heading band, then clusters, edges, edge labels and nodes, each layer in
// its own group.
std::string drawing(std::string_view family, double fontSize, const layout::Layout& layout,
                    const MarkerSet& markers, const Layers& layers, const DrawOptions& options);

// Class definitions by name, as the graph-like kinds keep them.
using ClassDefs = std::map<std::string, StyleDecls, std::less<>>;

// An element's paint: class `default`, then its classes in order, then its own style.
Paint elementPaint(const ClassDefs& defs, std::span<const std::string> classes,
                   const StyleDecls& style, Diagnostics& warnings, int line, int column);

// The element's text attributes (fill defaulting to `colour`), ready for textAt.
std::string textFill(const Paint& paint, std::string_view colour);

// ` transform="translate(X Y)"`.
void appendTranslate(std::string& out, double x, double y);

// A data-id: the id when every character is a letter, digit or one of `allowed` and it is 1 to
// 120 characters long, else `fallback`.
std::string dataIdOr(std::string_view id, std::string_view allowed, std::string fallback);

}  // namespace pw::diagram::relations
