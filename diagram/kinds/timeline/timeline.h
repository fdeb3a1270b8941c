// Timelines: periods in order along an arrowed axis, each with its events, optionally under
// sections; left to right with events stacked under their period, or top to bottom with
// events in a row beside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/kind.h"
#include "source/value.h"
#include "svg/svg.h"
#include "text/text.h"

namespace pw::diagram::timeline {

struct Section {
  int index = 0;
  Label label;
};

struct Event {
  Label label;
  int line = 0;
};

struct Period {
  int index = 0;
  Label label;
  std::optional<int> section;  // the section open when it was written
  std::vector<Event> events;
  int line = 0;
  int column = 0;
};

struct Ir {
  std::optional<std::string> title;
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  bool topDown = false;  // `TD`/`TB`; left to right otherwise
  std::vector<Section> sections;
  std::vector<Period> periods;
};

// `timeline [LR|TD|TB]`, then `title …`, `section …`, accessibility statements, periods
// `LABEL[: EVENT : EVENT…]` and `: EVENT` lines that add to the last period.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});
Counts size(const Ir& ir);  // sections + periods + events / 0

// ---- Layout ----

struct Box {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

struct TextBox {
  Box box;
  TextBlock tb;
};

struct EventBox {
  int period = 0;
  int index = 0;  // within its period
  TextBox text;
};

struct SectionBox {
  int index = 0;
  TextBox text;
};

struct Connector {
  int period = 0;
  Point from, to;
};

struct Layout {
  double width = 0;
  double height = 0;
  double fontSize = 14;
  std::optional<TextBox> title;
  std::vector<TextBox> periods;  // in the periods' order
  std::vector<EventBox> events;
  std::vector<SectionBox> sections;  // the sections that hold periods
  std::vector<Connector> connectors;
  Point axisFrom, axisTo;
};

struct LayoutOptions {
  const MeasureFn& measure;
  double fontSize = 14;
  const Value& config;  // section `timeline`: width
};

Layout layout(const Ir& ir, const LayoutOptions& options);

// ---- SVG ----

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options);
std::string draw(const Ir& ir, const DrawOptions& options);  // layout + render

}  // namespace pw::diagram::timeline
