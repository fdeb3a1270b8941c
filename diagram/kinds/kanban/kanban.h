// Kanban boards: columns side by side, each holding its cards from top to bottom; a card shows
// its label, its ticket and assignee, and a stripe in its priority's colour.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/kind.h"
#include "source/value.h"
#include "text/text.h"

namespace pw::diagram::kanban {

inline constexpr std::array<std::string_view, 4> kPriorities = {"Very High", "High", "Low",
                                                                "Very Low"};

struct Column {
  int index = 0;
  std::string id;
  Label label;
  int line = 0;
  int column = 0;
};

struct Card {
  int index = 0;
  int col = 0;  // index of its column
  std::string id;
  Label label;
  std::optional<std::string> ticket, assigned, priority;
  std::map<std::string, std::string> meta;  // every metadata key
  int line = 0;
  int column = 0;
};

struct Ir {
  std::optional<std::string> title;
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  std::vector<Column> columns;
  std::vector<Card> cards;
};

// `kanban`, then `title …`, accessibility statements and nodes — `id[label]` or `label`,
// optionally followed by `@{ key: value, … }` — columns at the first node's indent, cards
// deeper. Metadata may run over several lines.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});
Counts size(const Ir& ir);  // columns + cards / 0

struct NodeText {
  std::string id;  // empty when none was written
  Label label;
  std::map<std::string, std::string> meta;
};
// One node statement, or none when the text is not one.
std::optional<NodeText> nodeOf(std::string_view text);

// ---- Layout ----

struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct TextBox {
  Box box;
  TextBlock block;
};

struct MetaLine {
  std::string_view kind;    // "ticket" or "assigned"
  std::string_view anchor;  // "start" or "end"
  TextBox text;
};

struct ColumnLayout {
  Box box;
  double headHeight = 0;
  TextBox label;
};

struct CardLayout {
  Box box;
  TextBox label;
  std::vector<MetaLine> meta;
  std::optional<Box> stripe;
};

struct Layout {
  double width = 0;
  double height = 0;
  double fontSize = 14;
  double metaSize = 12;
  std::vector<ColumnLayout> columns;
  std::vector<CardLayout> cards;
};

struct LayoutOptions {
  const MeasureFn& measure;
  double fontSize = 14;
  const Value& config;  // section `kanban`: sectionWidth, padding
};

Layout layout(const Ir& ir, const LayoutOptions& options);

// The label wrapped at `width`; a word still wider is broken between characters.
TextBlock wrapHard(const MeasureFn& measure, const Label& label, double width, double size,
                   bool bold);

// ---- SVG ----

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options);
std::string draw(const Ir& ir, const DrawOptions& options);  // layout + render

}  // namespace pw::diagram::kanban
