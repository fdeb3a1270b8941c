// State diagrams: statements and regions, shapes and description boxes, notes beside their
// states, and generated machines read back for readability.
#include "kinds/state/state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/codes.h"
#include "testing/drawing.h"
#include "testing/fixtures.h"
#include "testing/graph_scene.h"
#include "testing/print.h"

namespace {

using namespace pw::diagram;
using test_support::elementsWithClass;
using test_support::XmlElement;

// Prints a state per line as kind and id, adding the label in brackets only when it differs from
// the id. Start and end points therefore show `[]`. Descriptions, scope, composite, region count,
// direction and classes follow, then each transition, then each note.
std::vector<std::string> summary(const state::Ir& ir) {
  std::vector<std::string> out;
  for (const state::State& s : ir.states) {
    std::string line = std::string(state::name(s.kind)) + " " + s.id;
    if (s.label.text != s.id) line += " [" + s.label.text + "]";
    for (const std::string& d : s.descriptions) line += " | " + d;
    if (s.scope) line += " in " + *s.scope;
    if (s.composite) line += " composite";
    if (s.regions > 1) line += " regions " + std::to_string(s.regions);
    if (s.direction) line += " " + std::string(graph::name(*s.direction));
    for (const std::string& c : s.cssClasses) line += " :::" + c;
    out.push_back(line);
  }
  for (const state::Transition& t : ir.transitions)
    out.push_back(t.from + " --> " + t.to + (t.label ? " : " + t.label->text : ""));
  for (const state::Note& n : ir.notes)
    out.push_back(std::string("note ") + (n.side == state::Side::left ? "left" : "right") + " of " +
                  n.state + " : " + n.label.text);
  return out;
}

// Each case checks the flattened summary and the exact warnings, each with a code, line, column
// and detail.
TEST(StateParse, Statements) {
  struct Case {
    std::string body;
    std::vector<std::string> elements;
    Diagnostics warnings;
  };
  // `[*]` becomes `root::start`/`root::end` at the top level, and `<scope>::start`/`<scope>::end`
  // inside a composite region such as `Busy#0`. A stray `--` at the top level warns but the parse
  // goes on. An empty `Idle : ` adds no description. Note keywords match in any case, and lines of
  // a multi-line note join with `<br>`. A note's target or a `class` list creates missing states.
  // `classDef` and `style` do not appear in the summary.
  const Case cases[] = {
      {"stateDiagram-v2\n[*] --> Idle\nIdle --> [*] : done %% a comment",
       {"start root::start []", "state Idle", "end root::end []", "root::start --> Idle",
        "Idle --> root::end : done"},
       {}},
      {"stateDiagram\nstate Busy {\n  direction LR\n  [*] --> Work\n  Work --> [*]\n}\n[*] --> Busy",
       {"state Busy composite LR", "start Busy#0::start [] in Busy#0", "state Work in Busy#0",
        "end Busy#0::end [] in Busy#0", "start root::start []", "Busy#0::start --> Work",
        "Work --> Busy#0::end", "root::start --> Busy"},
       {}},
      {"stateDiagram\nstate Both {\n  a --> b\n  --\n  c --> d\n}\n--",
       {"state Both composite regions 2", "state a in Both#0", "state b in Both#0",
        "state c in Both#1", "state d in Both#1", "a --> b", "c --> d"},
       {{codes::syntax, 7, 1, "-- outside a composite state"}}},
      {"stateDiagram\nstate c <<choice>>\nstate f [[fork]]\nstate \"Long name\" as L\nstate M as \"Other\"\n"
       "Idle : waiting for input\nIdle : \nstate Idle : again",
       {"choice c []", "fork f []", "state L [Long name]", "state M [Other]",
        "state Idle | waiting for input | again"},
       {}},
      {"stateDiagram\nnote right of Idle : hi\nNOTE LEFT OF Idle\n  two\n  lines\nEnd Note\nnote left of X\nopen",
       {"state Idle", "state X", "note right of Idle : hi", "note left of Idle : two<br>lines",
        "note left of X : open"},
       {{codes::unclosedBlock, 8, 5, "note closed at the end of the source"}}},
      {"stateDiagram\nA:::warm --> B\nclass B,C cool\nclassDef cool fill:#00f\nstyle A stroke:#f00\nA:::hot",
       {"state A :::warm :::hot", "state B :::cool", "state C :::cool", "A --> B"}, {}},
      {"stateDiagram\n}\ndirection UP\n?? what\nstate Open {",
       {"state Open composite"},
       {{codes::syntax, 2, 1, "unmatched }"},
        {codes::syntax, 3, 1, "direction UP"},
        {codes::syntax, 4, 1, "?? what"},
        {codes::unclosedBlock, 5, 13, "1 composite state(s) closed at the end of the source"}}},
  };
  // `SCOPED_TRACE` tags any failure with the source being parsed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const ParseResult<state::Ir> parsed = state::parse(c.body);
    ASSERT_TRUE(parsed.ir);
    EXPECT_EQ(summary(*parsed.ir), c.elements);
    EXPECT_EQ(parsed.warnings, c.warnings);
  }
  // An unknown header yields no Ir at all, only a warning.
  const auto none = state::parse("stateDiagram-v3\nA");
  EXPECT_FALSE(none.ir);
  EXPECT_EQ(none.warnings.at(0).detail, "missing stateDiagram header");

  std::string deep = "stateDiagram\n";
  // Opens 33 nested composites against a limit of 32. The last state, s32, is read but not made
  // composite, and only the 32 accepted composites are reported as unclosed.
  for (int d = 0; d < 33; ++d) deep += "state s" + std::to_string(d) + " {\n";
  const auto limited = state::parse(deep);
  ASSERT_TRUE(limited.ir);
  EXPECT_FALSE(limited.ir->states.back().composite);
  EXPECT_EQ(limited.warnings.at(0).detail, "composite states nested deeper than 32");
  EXPECT_EQ(limited.warnings.at(1).detail, "32 composite state(s) closed at the end of the source");
}

// The expected sizes rely on the test measure making "waiting" 70 wide. Looks and state boxes are
// indexed in creation order: the root start, Idle, f, then c.
TEST(StateLayout, ShapesDescriptionBoxesAndNotesBeside) {
  const auto parsed = state::parse(
      "stateDiagram\n[*] --> Idle\nIdle : waiting\nstate f <<fork>>\nstate c <<choice>>\n"
      "Idle --> f\nf --> c\nnote right of Idle : hi\nnote left of Idle : there");
  ASSERT_TRUE(parsed.ir);
  const state::Layout lay = state::layout(*parsed.ir, test_support::tenPerByte(), 14);
  const std::vector<state::Look>& looks = lay.looks;
  EXPECT_EQ(looks[0].shape, "f-circ");
  EXPECT_EQ(looks[1].shape, "rounded");
  // Title band 18 + 10; max(60, "waiting" 70) + 24 wide; band + one line + 12 tall.
  EXPECT_EQ(looks[1].titleBand, 28);
  EXPECT_EQ(looks[1].w, 94);
  EXPECT_EQ(looks[1].h, 28 + 18 + 12);
  EXPECT_EQ(looks[2].shape, "fork");
  // The fork bar is 70 by 10.
  EXPECT_EQ(looks[2].w, 70);
  EXPECT_EQ(looks[2].h, 10);
  EXPECT_EQ(looks[3].shape, "diam");
  // The right note right of Idle, the left one left of it, each level with it.
  const layout::Box& idle = lay.stateBoxes[1];
  // Notes are indexed in source order, so `notes[0]` is the right note and `notes[1]` the left
  // one. Each sits 16 clear of Idle.
  const layout::Box& right = lay.notes[0].box;
  const layout::Box& left = lay.notes[1].box;
  EXPECT_NEAR(right.x, idle.x + idle.w + 16, 0.01);
  EXPECT_NEAR(left.x + left.w, idle.x - 16, 0.01);
  EXPECT_NEAR(right.y + right.h / 2, idle.y + idle.h / 2, 0.01);

  // With direction LR, a right note is placed 16 below its state instead of beside it.
  const auto lr = state::parse("stateDiagram\ndirection LR\nA --> B\nnote right of B : below");
  ASSERT_TRUE(lr.ir);
  const state::Layout across = state::layout(*lr.ir, test_support::tenPerByte(), 14);
  EXPECT_NEAR(across.notes[0].box.y, across.stateBoxes[1].y + across.stateBoxes[1].h + 16, 0.01);
}

TEST(StateSvg, StartEndRegionsAndNotes) {
  const auto svg = test_support::drawnSvg(
      "stateDiagram-v2\n[*] --> Idle\nIdle --> Busy\nstate Busy {\n  [*] --> Work\n  --\n  [*] --> Wait\n}\n"
      "Busy --> [*]\nnote right of Idle : hi");
  ASSERT_TRUE(svg);
  // There are three start points: the top-level one and one per region of Busy. Busy's two regions
  // account for the 2 region groups, and all 5 transitions are drawn, including the three from
  // start points.
  EXPECT_EQ(elementsWithClass(*svg, "state-start").size(), 3u);
  EXPECT_EQ(elementsWithClass(*svg, "state-end").size(), 1u);
  const auto regions = elementsWithClass(*svg, "region");
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(*regions[0]->attr("data-id"), "Busy#0");
  EXPECT_EQ(*regions[0]->all("rect")[0]->attr("stroke-dasharray"), "5 4");
  EXPECT_EQ(elementsWithClass(*svg, "composite").size(), 1u);
  EXPECT_EQ(elementsWithClass(*svg, "transition").size(), 5u);
  EXPECT_EQ(elementsWithClass(*svg, "note-link").size(), 1u);
  EXPECT_EQ(test_support::markerKind(*elementsWithClass(*svg, "transition")[0], "marker-end"), "arrow");
}

// Generated machines, from tiny to the limit, nested and concurrent, read cleanly.
TEST(StateReadability, DrawingsReadCleanly) {
  // Builds a tree of n states in which S_i hangs from S_((i−1)/2), except every sixth, which hangs
  // from S_(i/2). For example, S5 hangs from S2 and S6 from S3. Every third transition is labelled
  // and every fifth state gets a description. With notes on, every seventh state gets a note, left
  // for odd i and right for even.
  auto machine = [](int n, int depth, bool notes, const std::string& dir) {
    std::string s = "stateDiagram-v2\ndirection " + dir + "\n[*] --> S0\n";
    for (int i = 1; i < n; ++i) {
      s += "S" + std::to_string(i % 6 == 0 ? i / 2 : (i - 1) / 2) + " --> S" + std::to_string(i) +
           (i % 3 == 0 ? " : event " + std::to_string(i) : "") + "\n";
      if (i % 5 == 0) s += "S" + std::to_string(i) + " : does work " + std::to_string(i) + "\n";
      if (notes && i % 7 == 0) s += "note " + std::string(i % 2 ? "left" : "right") + " of S" + std::to_string(i) + " : remember\n";
    }
    std::string inner = "[*] --> In0\nIn0 --> In1\nIn1 --> [*]\n";
    // Builds from the inside out. Each level wraps the inner text in C_d with a second region and
    // adds a transition from C_d_in into it. For d > 1 it also wraps the result in Wrap_d with
    // direction LR, so C1 ends up outermost and unwrapped.
    for (int d = depth; d > 0; --d) {
      inner = "state C" + std::to_string(d) + " {\n" + inner + "--\n[*] --> R" + std::to_string(d) +
              "\nR" + std::to_string(d) + " --> [*]\n}\nC" + std::to_string(d) + "_in --> C" +
              std::to_string(d) + "\n";
      if (d > 1) inner = "state Wrap" + std::to_string(d) + " {\ndirection LR\n" + inner + "}\n";
    }
    // With any nesting, it links S0 into C1 and adds a choice with a labelled branch to S2 and one
    // to the top-level end.
    if (depth > 0) s += inner + "S0 --> C1\nstate ch <<choice>>\nS1 --> ch\nch --> S2 : yes\nch --> [*] : no\n";
    return s;
  };
  const std::string sources[] = {"stateDiagram",           machine(2, 0, false, "TB"),
                                 machine(12, 1, true, "TB"), machine(20, 2, true, "LR"),
                                 machine(60, 3, true, "TB"), machine(300, 0, true, "TB")};
  for (const std::string& source : sources) {
    const auto parsed = state::parse(source);
    ASSERT_TRUE(parsed.ir);
    const state::Ir& ir = *parsed.ir;
    test_support::GraphSceneParts parts;
    parts.lineClass = "transition";
    parts.ends = [&](const XmlElement& line) {
      // A transition line's `data-id` is its transition index, so it leads back to that
      // transition's endpoints.
      const state::Transition& t = ir.transitions.at(std::stoul(*line.attr("data-id")));
      return std::pair{t.from, t.to};
    };
    // Lists what encloses a name, innermost first, by walking scope strings such as `C1#0`: the
    // text before the last `#` is the composite. A name that is not a state but contains `#` is
    // taken as a region id, held first by its composite. The guard stops the walk after 64 steps.
    parts.holders = [&](const std::string& name) {
      std::vector<std::string> out;
      std::optional<std::string> scope;
      bool found = false;
      for (const state::State& s : ir.states) {
        if (s.id != name) continue;
        scope = s.scope;
        found = true;
      }
      if (!found && name.find('#') != std::string::npos) {
        // A region: held by its composite and what holds that.
        const std::string composite = name.substr(0, name.rfind('#'));
        out.push_back(composite);
        for (const state::State& s : ir.states)
          if (s.id == composite) scope = s.scope;
      }
      for (int guard = 0; scope && guard < 64; ++guard) {
        const std::string composite = scope->substr(0, scope->rfind('#'));
        for (const state::State& s : ir.states) {
          if (s.id != composite) continue;
          // A region is listed as a holder only when its composite has more than one region.
          if (s.regions > 1) out.push_back(*scope);
          out.push_back(composite);
          scope = s.scope;
        }
      }
      return out;
    };
    // Every theme's drawing must report no problems for this scene.
    test_support::inEveryTheme(source, [&](const XmlElement& svg) {
      EXPECT_EQ(test_support::firstProblems(test_support::graphScene(svg, parts)),
                std::vector<std::string>{});
    });
  }
}

}  // namespace
