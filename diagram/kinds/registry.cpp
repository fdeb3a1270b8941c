/*
 * Holds the single static table of diagram kinds and two lookups into it. Each row gives a kind's
 * name, the header keywords that select it and its SVG role description. Rows whose drawing is
 * built also carry a parseKind instantiation that ties the kind's Ir type to its parse, size and
 * draw functions, while the other rows leave parse null. kindNamed finds a row by its name, and
 * kindOf matches the body's header word against every row's keywords in table order. Both lookups
 * return pointers into the one table, which is built on the first call and kept for the life of
 * the program.
 */
#include "kinds/registry.h"

#include <algorithm>

#include "kinds/class/class.h"
#include "kinds/er/er.h"
#include "kinds/flowchart/flowchart.h"
#include "kinds/gantt/gantt.h"
#include "kinds/journey/journey.h"
#include "kinds/kanban/kanban.h"
#include "kinds/mindmap/mindmap.h"
#include "kinds/packet/packet.h"
#include "kinds/pie/pie.h"
#include "kinds/quadrant/quadrant.h"
#include "kinds/sankey/sankey.h"
#include "kinds/sequence/sequence.h"
#include "kinds/state/state.h"
#include "kinds/timeline/timeline.h"
#include "kinds/treemap/treemap.h"
#include "source/source.h"

namespace pw::diagram {

// The function-local static is built once on the first call and then returned by reference, so row
// addresses never change; row order is both the public order and kindOf's search order.
const std::vector<Kind>& kinds() {
  // One row per kind. A kind whose drawing is built names its parse entry; the others are
  // still detected, and reported diagram/unsupported-family.
  static const std::vector<Kind> table = {
      {"flowchart", {"graph", "flowchart", "flowchart-elk"}, "flowchart",
       parseKind<flowchart::Ir, flowchart::parse, flowchart::size, flowchart::draw>},
      {"sequence", {"sequenceDiagram"}, "sequence",
       parseKind<sequence::Ir, sequence::parse, sequence::size, sequence::draw>},
      {"class", {"classDiagram", "classDiagram-v2"}, "classDiagram",
       parseKind<classes::Ir, classes::parse, classes::size, classes::draw>},
      {"state", {"stateDiagram", "stateDiagram-v2"}, "stateDiagram",
       parseKind<state::Ir, state::parse, state::size, state::draw>},
      {"er", {"erDiagram"}, "er", parseKind<er::Ir, er::parse, er::size, er::draw>},
      {"gantt", {"gantt"}, "gantt", parseKind<gantt::Ir, gantt::parse, gantt::size, gantt::draw>},
      {"pie", {"pie"}, "pie", parseKind<pie::Ir, pie::parse, pie::size, pie::draw>},
      {"mindmap", {"mindmap"}, "mindmap",
       parseKind<mindmap::Ir, mindmap::parse, mindmap::size, mindmap::draw>},
      {"timeline", {"timeline"}, "timeline",
       parseKind<timeline::Ir, timeline::parse, timeline::size, timeline::draw>},
      {"journey", {"journey"}, "journey",
       parseKind<journey::Ir, journey::parse, journey::size, journey::draw>},
      {"ishikawa", {"ishikawa-beta"}, "ishikawa"},
      {"quadrant", {"quadrantChart"}, "quadrantChart",
       parseKind<quadrant::Ir, quadrant::parse, quadrant::size, quadrant::draw>},
      {"packet", {"packet", "packet-beta"}, "packet",
       parseKind<packet::Ir, packet::parse, packet::size, packet::draw>},
      {"kanban", {"kanban"}, "kanban",
       parseKind<kanban::Ir, kanban::parse, kanban::size, kanban::draw>},
      {"radar", {"radar-beta"}, "radar"},
      {"cynefin", {"cynefin-beta"}, "cynefin"},
      {"treeView", {"treeView-beta"}, "treeView"},
      {"xychart", {"xychart", "xychart-beta"}, "xychart"},
      {"treemap", {"treemap", "treemap-beta"}, "treemap",
       parseKind<treemap::Ir, treemap::parse, treemap::size, treemap::draw>},
      {"sankey", {"sankey", "sankey-beta"}, "sankey",
       parseKind<sankey::Ir, sankey::parse, sankey::size, sankey::draw>},
      {"venn", {"venn-beta"}, "venn"},
      {"requirement", {"requirementDiagram", "requirement"}, "requirement"},
      {"eventmodeling", {"eventmodeling"}, "event model"},
      {"wardley", {"wardley-beta"}, "wardley"},
      {"gitGraph", {"gitGraph"}, "gitGraph"},
      {"c4", {"C4Context", "C4Container", "C4Component", "C4Dynamic", "C4Deployment"}, "c4"},
      {"block", {"block", "block-beta"}, "block"},
      {"swimlane", {"swimlane-beta"}, "swimlane"},
      {"railroad",
       {"railroad-beta", "railroad-ebnf-beta", "railroad-abnf-beta", "railroad-peg-beta"},
       "railroad"},
      {"architecture", {"architecture-beta"}, "architecture"},
      {"info", {"info"}, ""},
      {"zenuml", {"zenuml"}, ""},
  };
  return table;
}

// A linear search for an exact name match, returning the address of the row inside the static
// table.
const Kind* kindNamed(std::string_view name) {
  const std::vector<Kind>& all = kinds();
  const auto found =
      std::find_if(all.begin(), all.end(), [&](const Kind& kind) { return kind.name == name; });
  return found == all.end() ? nullptr : &*found;
}

// A body with no header word, or one whose word no row lists, yields null.
const Kind* kindOf(std::string_view body) {
  const std::optional<HeaderWord> head = header(body);
  if (!head) return nullptr;
  std::string_view word = head->word;
  // Only one trailing colon is dropped, so "gantt:" finds gantt but "gantt::" finds nothing.
  if (word.ends_with(':')) word.remove_suffix(1);
  // Comparison is exact and case-sensitive, and the first row in table order that lists the word
  // wins.
  for (const Kind& kind : kinds()) {
    if (std::find(kind.keywords.begin(), kind.keywords.end(), word) != kind.keywords.end())
      return &kind;
  }
  return nullptr;
}

}  // namespace pw::diagram
