// Sankey diagrams: flows between named nodes as bands as thick as the flow, the nodes in
// columns from sources to sinks. Input lines are comma-separated `source,target,value`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/kind.h"
#include "source/value.h"
#include "text/text.h"

namespace pw::diagram::sankey {

struct Node {
  int index = 0;  // order of first appearance
  std::string id;
  Label label;  // the name as written
};

struct Link {
  int index = 0;
  int source = 0;
  int target = 0;
  double value = 0;
  int line = 0;
  int column = 0;
};

struct Ir {
  int v = 1;
  std::string type = "sankey";
  std::optional<std::string> title;
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  std::vector<Node> nodes;
  std::vector<Link> links;  // never a cycle
};

// `sankey`, then one `source,target,value` record per line and accessibility statements.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});
Counts size(const Ir& ir);  // nodes / links

// The fields of one comma-separated record (double quotes around a field allow commas, `""`
// inside them is one quote); none when a quote is not closed or text follows a closing quote.
std::optional<std::vector<std::string>> record(std::string_view text);

// ---- Layout ----

struct NodeLayout {
  int index = 0;
  int column = 0;
  double value = 0;
  double in = 0;   // sum of incoming values
  double out = 0;  // sum of outgoing values
  double x = 0, y = 0, w = 0, h = 0;  // the bar
  double labelX = 0, labelY = 0, labelW = 0, labelH = 0;
  TextBlock label;
};

struct LinkLayout {
  int index = 0;
  int source = 0;
  int target = 0;
  double value = 0;
  double width = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the band's middle at both ends
};

struct Layout {
  double width = 0;
  double height = 0;
  double fontSize = 14;
  double ky = 1;  // pixels per unit of value
  double nodeWidth = 10;
  bool outlined = false;  // labels drawn over a halo
  std::optional<TextBlock> title;
  double titleY = 20;
  std::vector<NodeLayout> nodes;
  std::vector<LinkLayout> links;
};

struct LayoutOptions {
  const MeasureFn& measure;
  double fontSize = 14;
  const Value& config;  // section `sankey`
};

Layout layout(const Ir& ir, const LayoutOptions& options);

// ---- SVG ----

// `M x0,y0 C m,y0 m,y1 x1,y1` with m halfway across.
std::string linkPath(const LinkLayout& link);

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options);
std::string draw(const Ir& ir, const DrawOptions& options);

}  // namespace pw::diagram::sankey
