// Class diagrams: classes as three-section boxes (name, attributes, methods), lollipop
// interfaces, notes and typed relations with cardinalities, grouped by namespaces, on the
// layered layout.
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

namespace pw::diagram::classes {

enum class Classifier { none, isStatic, isAbstract };

struct Member {
  std::string text;  // generics as <T>, entity codes decoded; a method is `signature type`
  bool method = false;
  Classifier classifier = Classifier::none;
};

struct Class {
  std::string id;
  Label label;                         // the id unless ["…"] gives one
  std::optional<std::string> generic;  // as written between the outer ~ ~
  std::vector<std::string> annotations;
  std::vector<Member> members;
  std::vector<std::string> cssClasses;
  StyleDecls style;
  std::optional<std::string> ns;  // namespace id
  int line = 0, column = 0;
};

// A lollipop end that names no class.
struct Interface {
  std::string id;
  Label label;
  int line = 0, column = 0;
};

// Relation ends: the markers of the shared relation pieces.
enum class End { none, inheritance, composition, aggregation, arrow, lollipop };
std::string_view markerOf(End end);

struct Relation {
  int index = 0;
  std::string from, to;
  End start = End::none, end = End::none;
  bool dotted = false;
  std::optional<std::string> fromCard, toCard;
  std::optional<Label> label;
  int line = 0, column = 0;
};

struct Namespace {
  std::string id;
  Label label;
  bool labelled = false;  // given ["…"]
  std::optional<std::string> parent;
  int line = 0, column = 0;
};

struct Note {
  int index = 0;
  Label label;
  std::optional<std::string> forClass;
  int line = 0, column = 0;
};

struct Ir {
  std::optional<std::string> title;
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  graph::Direction direction = graph::Direction::TB;
  std::vector<Class> classes;  // creation order
  std::vector<Interface> interfaces;
  std::vector<Relation> relations;
  std::vector<Namespace> namespaces;
  std::vector<Note> notes;
  relations::ClassDefs classDefs;
};

// ---- Parsing ----

// `classDiagram` or `classDiagram-v2`, then class, namespace, note, style and relation
// statements; an unreadable statement warns and the rest is still read.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});
// `~T~` markers as `<T>`: `List~List~int~~` → `List<List<int>>`.
std::string generics(std::string_view text);
// A member line: a method when it holds `(`, else an attribute; `$` static, `*` abstract.
// None for an annotation `<<…>>`.
std::optional<Member> member(std::string_view text);
Counts size(const Ir& ir);  // classes + interfaces + notes / relations

// ---- Layout ----

struct BoxText {
  std::vector<TextBlock> header;  // annotations as «…», then the bold name
  std::vector<TextBlock> attributes;
  std::vector<TextBlock> methods;
  double headerH = 0, attributesH = 0, methodsH = 0;  // 0 for a section not drawn
  bool sections = true;
};

struct Layout {
  graph::Graph graph;  // nodes: classes, then interfaces, then notes; edges: relations, then note links
  layout::Layout placed;
  std::vector<BoxText> boxes;                       // per class
  std::vector<TextBlock> interfaceNames, noteTexts;
  std::vector<layout::Box> names;                   // per interface, beside its circle
  std::vector<std::optional<TextBlock>> labels;     // per relation
  struct Card {
    int relation = 0;
    bool atStart = true;
    TextBlock text;
    layout::Box box;
  };
  std::vector<Card> cards;
  std::vector<TextBlock> namespaceTitles;  // per namespace
  std::vector<int> clusterNamespace;       // per graph cluster: its namespace
  double fontSize = 14, smallSize = 12;
};

Layout layout(const Ir& ir, const MeasureFn& measure, double fontSize);

// ---- SVG ----

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options);
std::string draw(const Ir& ir, const DrawOptions& options);  // layout + render

}  // namespace pw::diagram::classes
