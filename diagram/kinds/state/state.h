// State diagrams: states, start and end points, choices, forks and joins, transitions,
// composite states nested as boxes with their own direction and concurrent regions, and notes
// beside states, on the layered layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/graph.h"
#include "kinds/kind.h"
#include "layout/box_geometry.h"
#include "layout/layered.h"
#include "relations/relations.h"
#include "source/value.h"
#include "svg/style_decl.h"
#include "text/text.h"

namespace pw::diagram::state {

enum class Kind { state, start, end, choice, fork, join };
std::string_view name(Kind kind);

struct State {
  std::string id;
  Kind kind = Kind::state;
  Label label;  // the id for plain states, empty for the others, or `state "…" as` text
  std::vector<std::string> descriptions;
  std::optional<std::string> scope;  // the region it lives in, `COMPOSITE#N`; none at the top
  bool composite = false;
  std::optional<graph::Direction> direction;
  int regions = 1;
  std::vector<std::string> cssClasses;
  StyleDecls style;
  int line = 0, column = 0;
};

struct Transition {
  int index = 0;
  std::string from, to;
  std::optional<Label> label;
  int line = 0, column = 0;
};

enum class Side { left, right };

struct Note {
  int index = 0;
  std::string state;
  Side side = Side::right;
  Label label;
  int line = 0, column = 0;
};

struct Ir {
  std::optional<std::string> title;
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  graph::Direction direction = graph::Direction::TB;
  std::vector<State> states;  // creation order
  std::vector<Transition> transitions;
  std::vector<Note> notes;
  relations::ClassDefs classDefs;
};

// `stateDiagram` or `stateDiagram-v2`, then states, transitions, composites (`{ … }`, regions
// split by `--`), notes and styles; an unreadable statement warns and the rest is still read.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});
Counts size(const Ir& ir);  // states + notes / transitions

// ---- Layout ----

struct Look {
  std::string shape;   // from the shape catalogue
  TextBlock title;     // the label, or the title of a description box
  std::vector<TextBlock> descriptions;
  double titleBand = 0;  // a description box's title band; 0 for other states
  double w = 0, h = 0;   // the state's own size
};

struct PlacedNote {
  layout::Box box;
  std::vector<Point> link;  // state to note (right notes), note to state (left ones)
};

struct Layout {
  graph::Graph graph;
  layout::Layout placed;
  std::vector<int> nodeOf;              // per state: its graph node, or -1 (a composite)
  std::vector<int> stateOf;             // per graph node: its state, or -1 (a note node)
  std::vector<Look> looks;              // per state
  std::vector<layout::Box> stateBoxes;  // per state with a node: where it is drawn
  std::vector<TextBlock> noteTexts;     // per note
  std::vector<PlacedNote> notes;        // per note
  std::vector<int> noteEdge;            // per note: its graph edge, or -1 (a note beside)
  struct Cluster {
    int state = 0;
    int region = -1;  // -1: the composite itself
    TextBlock title;
  };
  std::vector<Cluster> clusters;  // per graph cluster
  std::vector<std::optional<TextBlock>> labels;  // per transition
  double fontSize = 14;
};

Layout layout(const Ir& ir, const MeasureFn& measure, double fontSize);

// ---- SVG ----

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options);
std::string draw(const Ir& ir, const DrawOptions& options);  // layout + render

}  // namespace pw::diagram::state
