// Entity-relationship diagrams: entities as boxes with an attribute table, relationships with
// crow's-foot ends, and groups, on the layered layout.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/graph.h"
#include "kinds/kind.h"
#include "layout/layered.h"
#include "relations/relations.h"
#include "source/value.h"
#include "svg/style_decl.h"
#include "text/text.h"

namespace pw::diagram::er {

struct Attribute {
  std::string type, name;
  std::vector<std::string> keys;  // PK, FK, UK
  std::optional<std::string> comment;
};

struct Entity {
  std::string id;
  Label label;  // the id, an Id[Label] label, or a quoted name as a Markdown label
  std::vector<Attribute> attributes;
  std::optional<std::string> group;
  std::vector<std::string> cssClasses;
  StyleDecls style;
  int line = 0, column = 0;
};

enum class Card { onlyOne, zeroOrOne, oneOrMore, zeroOrMore };
std::string_view markerOf(Card card);  // the crow's-foot marker kind

struct Relationship {
  int index = 0;
  std::string from, to;  // entity or group ids
  Card fromCard = Card::onlyOne, toCard = Card::onlyOne;
  bool identifying = true;
  std::optional<Label> label;
  int line = 0, column = 0;
};

struct Group {
  std::string id;
  Label label;
  std::optional<std::string> parent;
  std::optional<graph::Direction> direction;
  int line = 0, column = 0;
};

struct Ir {
  std::optional<std::string> title;
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  graph::Direction direction = graph::Direction::TB;
  std::vector<Entity> entities;
  std::vector<Relationship> relationships;
  std::vector<Group> groups;
  relations::ClassDefs classDefs;
};

// `erDiagram`, then entities with attribute blocks, relationships in symbols or words,
// subgraph groups and styles; an unreadable statement warns and the rest is still read.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});
// `TYPE NAME [KEYS] ["COMMENT"]`; none when the line is no attribute.
std::optional<Attribute> attribute(std::string_view line);
// `|o`, `o|`, `||`, `}o`, `o{`, `}|`, `|{`; none for anything else.
std::optional<Card> cardOf(std::string_view token);
Counts size(const Ir& ir);  // entities / relationships

// ---- Layout ----

struct Table {
  TextBlock title;
  std::vector<std::array<TextBlock, 4>> rows;  // type, name, keys, comment
  std::array<double, 4> columns{};             // each used column's width (0 when unused)
  double titleBand = 0, rowHeight = 0;
};

struct Layout {
  graph::Graph graph;  // nodes: the entities; clusters: the groups
  layout::Layout placed;
  std::vector<Table> tables;                     // per entity
  std::vector<std::optional<TextBlock>> labels;  // per relationship
  std::vector<TextBlock> groupTitles;            // per group
  double fontSize = 14;
};

Layout layout(const Ir& ir, const MeasureFn& measure, double fontSize);

// ---- SVG ----

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options);
std::string draw(const Ir& ir, const DrawOptions& options);  // layout + render

}  // namespace pw::diagram::er
