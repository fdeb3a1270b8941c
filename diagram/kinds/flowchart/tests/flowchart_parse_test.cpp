/*
 * Checks the flowchart parser by turning each ParseResult into a flat list of readable facts and
 * matching expected facts against that list in order. facts prints the counts first, then
 * direction, nodes, edges, clusters, class definitions, link defaults, accessibility and warnings,
 * each in a fixed text form. One expected string therefore pins a node's shape, label and classes,
 * or an edge's stroke, heads, length, label and id, all at once. check accepts any facts between
 * the expected ones, so a case names only what it is about. The last tests call parse, linkInfo
 * and decode directly where positions, options or single tokens matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kinds/flowchart/parse.h"

namespace {

using namespace pw::diagram;
using namespace pw::diagram::flowchart;

// Declarations print as {prop:value;…} in stored order, and an empty list prints as {}, which the
// linkDefault fact shows when only a curve is set.
std::string styleText(const StyleDecls& style) {
  std::string out;
  for (const StyleDecl& d : style) out += (out.empty() ? "" : ";") + d.prop + ":" + d.value;
  return "{" + out + "}";
}
// Quotes the text and adds an md prefix for Markdown labels, so "**b**" and md"**b**" tell the two
// kinds apart.
std::string labelText(const Label& label) {
  return (label.markdown ? "md\"" : "\"") + label.text + "\"";
}
// Each class prints as :::name, matching the source suffix form; the result is empty when there
// are no classes.
std::string classText(const std::vector<std::string>& classes) {
  std::string out;
  for (const std::string& c : classes) out += ":::" + c;
  return out;
}
std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : ",") + s;
  return out;
}

// The parse result as a list of facts, in IR order: counts, direction, nodes, edges,
// clusters, class definitions, link defaults, accessibility, then the warnings.
std::vector<std::string> facts(const ParseResult<Ir>& r) {
  std::vector<std::string> out;
  // A warning fact reads warn code line:column "detail"; warnings come last in both branches.
  auto addWarnings = [&] {
    for (const Diagnostic& d : r.warnings) {
      out.push_back("warn " + d.code + " " + std::to_string(d.line) + ":" +
                    std::to_string(d.column) + " \"" + d.detail + "\"");
    }
  };
  // Without an IR the first fact is "no ir", so count lookups in check fail for such cases while
  // their warnings can still be matched.
  if (!r.ir) {
    out.push_back("no ir");
    addWarnings();
    return out;
  }
  const Ir& ir = *r.ir;
  // The counts line is always the first fact when there is an IR, and check reads bare key=value
  // items from it.
  out.push_back("nodes=" + std::to_string(ir.nodes.size()) +
                " edges=" + std::to_string(ir.edges.size()) +
                " clusters=" + std::to_string(ir.clusters.size()) +
                " warnings=" + std::to_string(r.warnings.size()));
  out.push_back("direction " + std::string(name(ir.direction)));
  for (const Node& n : ir.nodes) {
    std::string f =
        "node " + n.id + " " + n.shape + " " + labelText(n.label) + classText(n.classes);
    if (!n.style.empty()) f += " " + styleText(n.style);
    out.push_back(f);
  }
  for (const Edge& e : ir.edges) {
    // An edge prints as from->to, stroke, start>end heads and len, then label, id, classes, style
    // and curve only when present, e.g. A->B thick none>arrow len=2 "big".
    std::string f = e.from + "->" + e.to + " " + std::string(name(e.stroke)) + " " +
                    std::string(name(e.start)) + ">" + std::string(name(e.end)) +
                    " len=" + std::to_string(e.minLen);
    if (e.label) f += " " + labelText(*e.label);
    if (e.id) f += " id=" + *e.id;
    f += classText(e.classes);
    if (!e.style.empty()) f += " " + styleText(e.style);
    if (e.curve) f += " curve=" + *e.curve;
    out.push_back(f);
  }
  for (const Cluster& c : ir.clusters) {
    // parent and dir print - when absent; nodes and clusters list member ids joined by commas,
    // empty when there are none.
    std::string f =
        "cluster " + c.id + " " + labelText(c.label) + " parent=" + c.parent.value_or("-") +
        " dir=" + (c.direction ? std::string(name(*c.direction)) : "-") +
        " nodes=" + join(c.nodes) + " clusters=" + join(c.clusters) + classText(c.classes);
    if (!c.style.empty()) f += " " + styleText(c.style);
    out.push_back(f);
  }
  for (const auto& [cls, style] : ir.classDefs)
    out.push_back("classDef " + cls + " " + styleText(style));
  // This fact is printed only when a default style or curve is set, so charts with no linkStyle
  // default have no such fact.
  if (!ir.linkDefault.style.empty() || ir.linkDefault.curve) {
    out.push_back("linkDefault " + styleText(ir.linkDefault.style) +
                  " curve=" + ir.linkDefault.curve.value_or("-"));
  }
  if (ir.accTitle) out.push_back("accTitle \"" + *ir.accTitle + "\"");
  if (ir.accDescr) out.push_back("accDescr \"" + *ir.accDescr + "\"");
  addWarnings();
  return out;
}

struct Case {
  std::string source;
  std::vector<std::string> expected;  // each must be a fact, in this relative order
};

// Every expected fact appears among the facts, in the same relative order. A bare
// `key=value` is looked up among the counts of the first fact instead.
void check(const Case& c) {
  const std::vector<std::string> got = facts(parse(c.source));
  std::string all;
  for (const std::string& f : got) all += "\n  " + f;
  std::size_t from = 0;
  for (const std::string& want : c.expected) {
    // A bare key=value (no space, contains =) is searched for in the counts line padded with a
    // space on both sides, so nodes=2 cannot match inside nodes=20. It does not move the ordered
    // position.
    if (want.find(' ') == std::string::npos && want.find('=') != std::string::npos) {
      EXPECT_NE((" " + got[0] + " ").find(" " + want + " "), std::string::npos)
          << "source:\n"
          << c.source << "\nfacts:" << all;
      continue;
    }
    // Other facts are found by scanning forward from just past the previous match. Order is
    // therefore relative, and a fact expected twice must appear twice. ASSERT ends this case at
    // the first missing fact, while checkAll still runs the remaining cases.
    std::size_t i = from;
    while (i < got.size() && got[i] != want) ++i;
    ASSERT_LT(i, got.size()) << "source:\n"
                             << c.source << "\nmissing (in order): " << want << "\nfacts:" << all;
    from = i + 1;
  }
}

void checkAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Tags every failure raised inside check with the source of its case.
    SCOPED_TRACE(c.source);
    check(c);
  }
}

// n copies of s, used for long link tokens and over-long statements.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Group links join every left node to every right node: A & B --> C & D gives four edges, A->C,
// A->D, B->C, B->D. The expected length follows the token: --> and --- give 1, ---> gives 2, and
// ----- gives 3.
TEST(FlowchartParse, Edges) {
  // An edge id on a group link is dropped with a warning. An e1@{…} block before or after the link
  // sets that edge's curve, and animate: true warns as static. Twenty dashes and > ask for length
  // 19, which is capped at 16 with a limit warning at the token's column.
  checkAll({
      {"graph LR; A-->B; B-->C",
       {"nodes=3 edges=2 clusters=0 warnings=0", "direction LR", "A->B normal none>arrow len=1",
        "B->C normal none>arrow len=1"}},
      {"graph TD\nA & B --> C & D",
       {"nodes=4 edges=4 clusters=0 warnings=0", "node A rect \"A\"", "node B rect \"B\"",
        "node C rect \"C\"", "node D rect \"D\"", "A->C normal none>arrow len=1",
        "A->D normal none>arrow len=1", "B->C normal none>arrow len=1",
        "B->D normal none>arrow len=1"}},
      {"graph TD\nA --> B --> C",
       {"nodes=3 edges=2 clusters=0 warnings=0", "A->B normal none>arrow len=1",
        "B->C normal none>arrow len=1"}},
      {"graph TD\nA -- some text --> B", {"A->B normal none>arrow len=1 \"some text\""}},
      {"graph TD\nA -->|some text| B", {"A->B normal none>arrow len=1 \"some text\""}},
      {"graph TD\nA-- \"x --> y\" -->B", {"edges=1", "A->B normal none>arrow len=1 \"x --> y\""}},
      {"graph TD\nA-->|#35;|B",
       {"nodes=2 edges=1 clusters=0 warnings=0", "A->B normal none>arrow len=1 \"#\""}},
      {"graph TD\nA -->|\"`**b**`\"| B", {"A->B normal none>arrow len=1 md\"**b**\""}},
      {"graph TD\nA -->|a| B -- b --> C",
       {"A->B normal none>arrow len=1 \"a\"", "B->C normal none>arrow len=1 \"b\""}},
      // Strokes, heads and lengths.
      {"graph TD\nA --- B", {"A->B normal none>none len=1"}},
      {"graph TD\nA ---> B", {"A->B normal none>arrow len=2"}},
      {"graph TD\nA ----- B", {"A->B normal none>none len=3"}},
      {"graph TD\nA <--> B", {"A->B normal arrow>arrow len=1"}},
      {"graph TD\nA x--x B", {"A->B normal cross>cross len=1"}},
      {"graph TD\nA o--o B", {"A->B normal circle>circle len=1"}},
      {"graph TD\nA --o B", {"A->B normal none>circle len=1"}},
      {"graph TD\nA --x B", {"A->B normal none>cross len=1"}},
      {"graph TD\nA ==> B", {"A->B thick none>arrow len=1"}},
      {"graph TD\nA === B", {"A->B thick none>none len=1"}},
      {"graph TD\nA <==> B", {"A->B thick arrow>arrow len=1"}},
      {"graph TD\nA -.-> B", {"A->B dotted none>arrow len=1"}},
      {"graph TD\nA -..- B", {"A->B dotted none>none len=2"}},
      {"graph TD\nA ~~~ B", {"A->B invisible none>none len=1"}},
      {"graph TD\nA-->B",
       {"node A rect \"A\"", "node B rect \"B\"", "A->B normal none>arrow len=1"}},
      {"graph TD\nA---oB", {"node B rect \"B\"", "A->B normal none>circle len=2"}},
      // Text on links takes its stroke from the opening, its end from the closing token.
      {"graph TD\nA -. maybe .-> B", {"A->B dotted none>arrow len=1 \"maybe\""}},
      {"graph TD\nA == big ===> B", {"A->B thick none>arrow len=2 \"big\""}},
      {"graph TD\nA <-- both --> B", {"A->B normal arrow>arrow len=1 \"both\""}},
      {"graph TD\nA -- --> B", {"A->B normal none>arrow len=1"}},
      // Edge ids.
      {"graph TD\nA e1@--> B", {"A->B normal none>arrow len=1 id=e1"}},
      {"graph TD\nA & B e1@--> C",
       {"A->C normal none>arrow len=1", "B->C normal none>arrow len=1",
        "warn diagram/syntax 2:7 \"edge id e1 on a group link\""}},
      {"graph TD\nA e1@--> B\ne1@{ curve: linear }",
       {"A->B normal none>arrow len=1 id=e1 curve=linear", "warnings=0"}},
      {"graph TD\ne1@{ curve: stepAfter }\nA e1@--> B",
       {"A->B normal none>arrow len=1 id=e1 curve=stepAfter"}},
      {"graph TD\nA e1@--> B\ne1@{ animate: true, speed: 2 }",
       {"warn diagram/static-animation 3:3 \"e1\"",
        "warn diagram/attribute-ignored 3:3 \"speed\""}},
      {"graph TD\nA e1@--> B\ne1@{ animate: false }", {"warnings=0"}},
      // Length cap.
      {"graph TD\nA " + repeat("-", 20) + "> B",
       {"A->B normal none>arrow len=16", "warn diagram/limit 2:3 \"link length 19 capped at 16\""}},
  });
}

// Each bracket form maps to a canonical shape name, e.g. [( to cyl and ((( to dbl-circ. An (
// followed by -1 with no closing -) stays rounded, with the label -1.
TEST(FlowchartParse, NodesAndShapes) {
  // Labels keep semicolons inside brackets and a quoted ], and decode #quot; and numeric codes,
  // while #infin; and #0; stay as written. An @{…} block sets the shape by alias or by name in any
  // case. An unknown shape falls back to rect with a warning at the column of @, unknown keys warn
  // as ignored, and w and pos do not warn.
  checkAll({
      {"graph TD\nA((\"text\"))", {"node A circle \"text\""}},
      {"graph TD\nA(((x)))", {"node A dbl-circ \"x\""}},
      {"graph TD\nA((x))", {"node A circle \"x\""}},
      {"graph TD\nA([x])", {"node A stadium \"x\""}},
      {"graph TD\nA[[x]]", {"node A fr-rect \"x\""}},
      {"graph TD\nA[(x)]", {"node A cyl \"x\""}},
      {"graph TD\nA[/x/]", {"node A lean-r \"x\""}},
      {"graph TD\nA[/x\\]", {"node A trap-b \"x\""}},
      {"graph TD\nA[\\x\\]", {"node A lean-l \"x\""}},
      {"graph TD\nA[\\x/]", {"node A trap-t \"x\""}},
      {"graph TD\nA{{x}}", {"node A hex \"x\""}},
      {"graph TD\nA(-x-)", {"node A ellipse \"x\""}},
      {"graph TD\nA[x]", {"node A rect \"x\""}},
      {"graph TD\nA(x)", {"node A rounded \"x\""}},
      {"graph TD\nA{x}", {"node A diam \"x\""}},
      {"graph TD\nA>x]", {"node A odd \"x\""}},
      {"graph TD\nA(-1)", {"node A rounded \"-1\""}},
      {"graph TD\nA[(a) b]", {"node A rect \"(a) b\""}},
      // Labels: semicolons inside brackets, quotes, Markdown strings, entity codes.
      {"graph TD\nA[a;b]", {"nodes=1 edges=0 clusters=0 warnings=0", "node A rect \"a;b\""}},
      {"graph TD\nA[ \"a] b\" ]", {"node A rect \"a] b\""}},
      {"graph TD\nA[\"`**bold**`\"]", {"node A rect md\"**bold**\""}},
      {"graph TD\nA[#quot;hi#quot; #9829; #infin; #0;]",
       {"node A rect \"\"hi\" \xE2\x99\xA5 #infin; #0;\""}},
      // Ids.
      {"graph TD\na-b --> c.d",
       {"node a-b rect \"a-b\"", "node c.d rect \"c.d\"", "a-b->c.d normal none>arrow len=1"}},
      {"graph TD\ncaf\xC3\xA9 --> \xE6\x9D\xB1_1",
       {"caf\xC3\xA9->\xE6\x9D\xB1_1 normal none>arrow len=1"}},
      {"graph TD\n1-->2", {"1->2 normal none>arrow len=1"}},
      // A later bracket replaces the shape and label; a bare reference keeps them.
      {"graph TD\nA[x] --> B\nA --> C\nA(y)", {"node A rounded \"y\""}},
      // Attribute blocks.
      {"graph TD\nA@{ shape: db, label: \"Store\" }", {"node A cyl \"Store\"", "warnings=0"}},
      {"graph TD\nA@{ shape: nosuch }",
       {"node A rect \"A\"", "warn diagram/unknown-shape 2:2 \"nosuch\""}},
      {"graph TD\nA@{ shape: Rounded }", {"node A rounded \"A\""}},
      {"graph TD\nA@{ shape: lean-right }", {"node A lean-r \"A\""}},
      {"graph TD\nA@{ label: \"`*x*`\" }", {"node A rect md\"*x*\""}},
      {"graph TD\nA@{ label: \"a, b\", w: 60, pos: t }", {"node A rect \"a, b\"", "warnings=0"}},
      {"graph TD\nA@{ icon: \"fa:user\" }",
       {"node A icon \"A\"", "warn diagram/icon-placeholder 2:2 \"fa:user\""}},
      {"graph TD\nA@{ img: \"x.png\" }",
       {"node A image \"A\"", "warn diagram/image-placeholder 2:2 \"image not loaded\""}},
      {"graph TD\nA@{ colour: red }", {"warn diagram/attribute-ignored 2:2 \"colour\""}},
      {"graph TD\nA@{\n  shape: hex,\n  label: \"Six\"\n}", {"node A hex \"Six\""}},
      {"graph TD\nA@{ shape: db } --> B@{ shape: circ }",
       {"node A cyl \"A\"", "node B circle \"B\""}},
      // Alone on its line, a block for a new id waits for the end: the node comes last.
      {"graph TD\nX@{ shape: db }\nA --> B",
       {"node A rect \"A\"", "node B rect \"B\"", "node X cyl \"X\""}},
      // Classes.
      {"graph TD\nA:::hot --> B:::cold:::hot\nA:::hot",
       {"node A rect \"A\":::hot", "node B rect \"B\":::cold:::hot"}},
      {"graph TD\nA[x]:::hot", {"node A rect \"x\":::hot"}},
  });
}

std::string nested(int depth) {
  std::string s = "graph TD\n";
  for (int i = 1; i <= depth; ++i) s += "subgraph s" + std::to_string(i) + "\n";
  s += "X\n";
  for (int i = 1; i <= depth; ++i) s += "end\n";
  return s + "Y";
}

// Anonymous subgraphs are named subGraph0, subGraph1, … in order and titled by their text. A
// repeated id gets ~2 and a warning at the second definition, and direction TD is stored as TB.
TEST(FlowchartParse, Subgraphs) {
  // Unclosed subgraphs warn at the end of the source, innermost first. A collapsed subgraph
  // becomes one node carrying its title: edges inside it vanish, and edges to its members end at
  // it. With nesting capped at 32, nested(33) keeps 32 clusters and X still lands in s32.
  checkAll({
      {"graph TD\nsubgraph one [Title]\nA\nend",
       {"cluster one \"Title\" parent=- dir=- nodes=A clusters="}},
      {"graph TD\nsubgraph one[\"`**T**`\"]\nA\nend",
       {"cluster one md\"**T**\" parent=- dir=- nodes=A clusters="}},
      {"graph TD\nsubgraph one\nA\nend", {"cluster one \"one\" parent=- dir=- nodes=A clusters="}},
      {"graph TD\nsubgraph My title\nA\nend\nsubgraph \"Quoted\"\nend",
       {"cluster subGraph0 \"My title\" parent=- dir=- nodes=A clusters=",
        "cluster subGraph1 \"Quoted\" parent=- dir=- nodes= clusters="}},
      {"graph TD\nsubgraph\nend", {"cluster subGraph0 \"\" parent=- dir=- nodes= clusters="}},
      {"graph TD\nsubgraph outer\nsubgraph inner\nA --> B\nend\nC\nend",
       {"cluster outer \"outer\" parent=- dir=- nodes=C clusters=inner",
        "cluster inner \"inner\" parent=outer dir=- nodes=A,B clusters="}},
      {"graph TD\nsubgraph one\nend\nsubgraph one\nend",
       {"cluster one \"one\" parent=- dir=- nodes= clusters=",
        "cluster one~2 \"one\" parent=- dir=- nodes= clusters=",
        "warn diagram/syntax 4:1 \"subgraph one defined twice\""}},
      {"graph TD\nsubgraph s\ndirection LR\nA\nend",
       {"cluster s \"s\" parent=- dir=LR nodes=A clusters="}},
      {"graph TD\nsubgraph s\ndirection TD\nend",
       {"cluster s \"s\" parent=- dir=TB nodes= clusters="}},
      // A node named in two subgraphs belongs to the first to close.
      {"graph TD\nsubgraph o\nsubgraph i\nA\nend\nA --> B\nend",
       {"cluster o \"o\" parent=- dir=- nodes=B clusters=i",
        "cluster i \"i\" parent=o dir=- nodes=A clusters="}},
      // An earlier top-level subgraph named inside another moves into it.
      {"graph TD\nsubgraph a\nX\nend\nsubgraph b\na\nend",
       {"nodes=1 edges=0 clusters=2 warnings=0", "node X rect \"X\"",
        "cluster a \"a\" parent=b dir=- nodes=X clusters=",
        "cluster b \"b\" parent=- dir=- nodes= clusters=a"}},
      // Edges to a subgraph keep its id; the stand-in node disappears.
      {"graph TD\nsubgraph s\nA\nend\nB --> s",
       {"nodes=2 edges=1 clusters=1 warnings=0", "B->s normal none>arrow len=1"}},
      {"graph TD\nsubgraph a\nend\na[Box]:::k",
       {"nodes=0", "cluster a \"a\" parent=- dir=- nodes= clusters=:::k",
        "warn diagram/syntax 1:1 \"node a shadows subgraph a\""}},
      // A block alone inside a subgraph: the node joins the subgraph open at its statement.
      {"graph TD\nsubgraph s\nX@{ shape: db }\nend",
       {"node X cyl \"X\"", "cluster s \"s\" parent=- dir=- nodes=X clusters="}},
      {"graph TD\nsubgraph s\nA\n",
       {"cluster s \"s\" parent=- dir=- nodes=A clusters=",
        "warn diagram/unclosed-subgraph 4:1 \"s\""}},
      {"graph TD\nsubgraph a\nsubgraph b\nA",
       {"cluster a \"a\" parent=- dir=- nodes= clusters=b",
        "warn diagram/unclosed-subgraph 4:2 \"b\"", "warn diagram/unclosed-subgraph 4:2 \"a\""}},
      // Nesting is capped at 32: the deeper subgraph is a placeholder whose `end` is consumed.
      {nested(32),
       {"nodes=2 edges=0 clusters=32 warnings=0",
        "cluster s32 \"s32\" parent=s31 dir=- nodes=X clusters="}},
      {nested(33),
       {"nodes=2 edges=0 clusters=32 warnings=1",
        "cluster s32 \"s32\" parent=s31 dir=- nodes=X clusters=",
        "warn diagram/limit 34:1 \"subgraph nesting deeper than 32\""}},
      // Collapsed subgraphs draw as one node; inner edges vanish, outer ones end at it.
      {"graph TD\nsubgraph s [Group]\nA --> B\nend\ns@{ view: collapsed }\nC --> A",
       {"nodes=2 edges=1 clusters=0 warnings=0", "node s rect \"Group\"", "node C rect \"C\"",
        "C->s normal none>arrow len=1"}},
      {"graph TD\nsubgraph o\nsubgraph s\nA\nend\nB\nend\ns@{ view: collapsed }\nA --> B",
       {"nodes=2", "edges=1", "clusters=1", "node s rect \"s\"", "node B rect \"B\"",
        "s->B normal none>arrow len=1", "cluster o \"o\" parent=- dir=- nodes=B,s clusters="}},
      {"graph TD\nsubgraph s\nend\ns@{ view: expanded }\ns@{ view: sideways, x: 1 }",
       {"clusters=1", "warn diagram/attribute-ignored 5:2 \"view: sideways\"",
        "warn diagram/attribute-ignored 5:2 \"x\""}},
  });
}

// classDef adds to an existing class. Property names are lower-cased and trimmed, a trailing ; is
// ignored, commas inside parentheses stay in the value, and pieces with no key or no value are
// dropped.
TEST(FlowchartParse, Styling) {
  // class applies to nodes, edge ids and subgraphs, before or after the node appears, and warns
  // for unknown ids. linkStyle indices count edges from 0 in source order. An index past the end
  // or a non-number warns, interpolate sets the curve, and default sets linkDefault.
  checkAll({
      {"graph TD\nclassDef red fill:#f00,stroke:#333", {"classDef red {fill:#f00;stroke:#333}"}},
      {"graph TD\nclassDef a fill:red\nclassDef a,b Stroke : blue ;",
       {"classDef a {fill:red;stroke:blue}", "classDef b {stroke:blue}"}},
      {"graph TD\nclassDef c stroke:rgb(1,2,3), :x, y, fill:", {"classDef c {stroke:rgb(1,2,3)}"}},
      {"graph TD\nA --> B\nclass A,B hot\nclass Z,A hot,cold",
       {"node A rect \"A\":::hot:::cold", "node B rect \"B\":::hot",
        "warn diagram/unknown-reference 4:1 \"Z\""}},
      {"graph TD\nclass A hot\nA --> B", {"node A rect \"A\":::hot"}},
      {"graph TD\nA e1@--> B\nclass e1 dashed", {"A->B normal none>arrow len=1 id=e1:::dashed"}},
      {"graph TD\nsubgraph s\nend\nclass s box\nstyle s fill:red",
       {"cluster s \"s\" parent=- dir=- nodes= clusters=:::box {fill:red}"}},
      {"graph TD\nstyle X fill:#f00,stroke-width:2px",
       {"node X rect \"X\" {fill:#f00;stroke-width:2px}"}},
      {"graph TD\nA-->B\nB-->C\nC-->A\nlinkStyle 0,2 stroke:red\nlinkStyle 5 stroke:red",
       {"A->B normal none>arrow len=1 {stroke:red}", "B->C normal none>arrow len=1",
        "C->A normal none>arrow len=1 {stroke:red}",
        "warn diagram/unknown-reference 6:1 \"link 5\""}},
      {"graph TD\nA-->B\nlinkStyle 0 interpolate basis stroke:blue\nlinkStyle x stroke:red",
       {"A->B normal none>arrow len=1 {stroke:blue} curve=basis",
        "warn diagram/unknown-reference 4:1 \"link x\""}},
      {"graph TD\nlinkStyle default interpolate linear", {"linkDefault {} curve=linear"}},
      {"graph TD\nlinkStyle default stroke:grey", {"linkDefault {stroke:grey} curve=-"}},
  });
}

// The header accepts graph, flowchart and flowchart-elk, with TD, an arrow or v as the direction,
// and TB when none is given. Statements may follow on the header line, and TDx is read as a node
// id, not as a direction.
TEST(FlowchartParse, HeaderAndOtherStatements) {
  // %% comments can lead, trail or fill whole lines. accDescr {…} joins its trimmed lines with
  // newlines and keeps semicolons. Click statements add no node and warn once each.
  checkAll({
      {"graph", {"direction TB"}},
      {"flowchart RL", {"direction RL"}},
      {"flowchart-elk BT", {"direction BT"}},
      {"graph TD", {"direction TB"}},
      {"graph >", {"direction LR"}},
      {"graph <", {"direction RL"}},
      {"graph ^", {"direction BT"}},
      {"graph v", {"direction TB"}},
      {"graph LR A-->B", {"direction LR", "A->B normal none>arrow len=1"}},
      {"graph TDx-->B", {"direction TB", "TDx->B normal none>arrow len=1"}},
      {"graphTD", {"no ir", "warn diagram/syntax 1:1 \"expected a flowchart header\""}},
      {"%% lead\n\ngraph TD;A-->B %% trailing\n%% only", {"nodes=2 edges=1 clusters=0 warnings=0"}},
      {"graph TD\naccTitle: The title \naccDescr: short",
       {"accTitle \"The title\"", "accDescr \"short\""}},
      {"graph TD\naccDescr {\n  first line\n    second; line\n}\nA",
       {"nodes=1", "accDescr \"first line\nsecond; line\""}},
      {"graph TD\nclick A callback \"tip\"\nclick B href \"http://x\"",
       {"nodes=0", "warn diagram/ignored-click 2:1 \"click is not rendered\"",
        "warn diagram/ignored-click 3:1 \"click is not rendered\""}},
  });
}

// Fatal errors give no IR: empty or comment-only sources warn at the end position, and a wrong
// header warns at its first character. Other errors drop the rest of the statement, keep the edges
// read before it and go on with later lines; the warning quotes at most the next 40 characters.
TEST(FlowchartParse, Errors) {
  // Columns count UTF-16 units: é takes one and the four-byte character two, so B, after a space,
  // is at column 5.
  checkAll({
      {"", {"no ir", "warn diagram/syntax 1:1 \"empty source\""}},
      {"%% a\n%% b\n", {"no ir", "warn diagram/syntax 3:1 \"empty source\""}},
      {"sequenceDiagram\nA->>B: hi",
       {"no ir", "warn diagram/syntax 1:1 \"expected a flowchart header\""}},
      {"\n  graphs TD", {"no ir", "warn diagram/syntax 2:3 \"expected a flowchart header\""}},
      {"graph TD\nA B", {"nodes=1 edges=0 clusters=0 warnings=1", "warn diagram/syntax 2:3 \"expected a link at \"B\"\""}},
      {"graph TD\n  -->B", {"nodes=0", "warn diagram/syntax 2:3 \"expected a node at \"-->B\"\""}},
      {"graph TD\nA-->|oops B", {"nodes=1", "warn diagram/syntax 2:5 \"expected a link at \"|oops B\"\""}},
      {"graph TD\nA --> ", {"nodes=1", "warn diagram/syntax 2:6 \"expected a node after the link, found the end of the statement\""}},
      {"graph TD\nA & --> B", {"warn diagram/syntax 2:5 \"expected a node at \"--> B\"\""}},
      {"graph TD\nA@{ shape: db", {"nodes=0", "warn diagram/syntax 2:2 \"expected an attribute block closed by } at \"@{ shape: db\"\""}},
      // The rest of the statement is dropped, the edges before stay, later lines are read.
      {"graph TD\nA --> B C --> D\nE --> F",
       {"nodes=4 edges=2 clusters=0 warnings=1", "A->B normal none>arrow len=1",
        "E->F normal none>arrow len=1", "warn diagram/syntax 2:9 \"expected a link at \"C --> D\"\""}},
      {"graph TD\nA -- B", {"warn diagram/syntax 2:3 \"expected a link at \"-- B\"\""}},
      {"graph TD\ndirection LR",
       {"warn diagram/syntax 2:1 \"direction outside a subgraph (use the header)\""}},
      {"graph TD\nend", {"warn diagram/syntax 2:1 \"end without subgraph\""}},
      // Columns count UTF-16 units; details are the next 40 of the statement.
      {"graph TD\n\xC3\xA9\xF0\xA0\x80\x80 B", {"warn diagram/syntax 2:5 \"expected a link at \"B\"\""}},
      {"graph TD\nA " + repeat("x", 50), {"warn diagram/syntax 2:3 \"expected a link at \"" + repeat("x", 40) + "\"\""}},
  });
}

TEST(FlowchartParse, PlacesOfNodesEdgesAndClusters) {
  const ParseResult<Ir> r =
      parse("graph TD\n  A --> B\n  subgraph s\n    \xF0\xA0\x80\x80 -->|x| C\n  end");
  ASSERT_TRUE(r.ir);
  const Ir& ir = *r.ir;
  ASSERT_EQ(ir.nodes.size(), 4u);
  EXPECT_EQ(std::pair(ir.nodes[1].line, ir.nodes[1].column), std::pair(2, 9));  // B
  EXPECT_EQ(std::pair(ir.nodes[2].line, ir.nodes[2].column),
            std::pair(4, 5));  // U+20000, two units
  ASSERT_EQ(ir.edges.size(), 2u);
  EXPECT_EQ(std::pair(ir.edges[0].line, ir.edges[0].column), std::pair(2, 8));   // after -->
  EXPECT_EQ(std::pair(ir.edges[1].line, ir.edges[1].column), std::pair(4, 14));  // after |x|
  ASSERT_EQ(ir.clusters.size(), 1u);
  EXPECT_EQ(std::pair(ir.clusters[0].line, ir.clusters[0].column), std::pair(3, 3));
}

// A front-matter title and config pass through to the IR unchanged, v is 1 and type is flowchart.
// Without options the title stays unset, but config is still an object.
TEST(FlowchartParse, OptionsAndDefaults) {
  ParseOptions options;
  options.title = "From front matter";
  options.config = Value::object({{"theme", Value::string("dark")}});
  const ParseResult<Ir> r = parse("graph TD\nA", options);
  ASSERT_TRUE(r.ir);
  EXPECT_EQ(r.ir->v, 1);
  EXPECT_EQ(r.ir->type, "flowchart");
  EXPECT_EQ(r.ir->title, "From front matter");
  EXPECT_EQ(r.ir->config, options.config);
  EXPECT_FALSE(r.ir->accTitle);

  const ParseResult<Ir> plain = parse("graph TD\nA");
  EXPECT_FALSE(plain.ir->title);
  EXPECT_TRUE(plain.ir->config.isObject());
}

// Calls linkInfo on single tokens: the stroke comes from the body characters and the heads from
// matching ends. A start character counts as a head only with a matching end head, so in <--- the
// < counts as body. ---> and ---- both give length 2, the second having one more character but no
// head.
TEST(FlowchartParse, LinkInfo) {
  struct Row {
    std::string_view token;
    Stroke stroke;
    Head start, end;
    int minLen;
  };
  const Row rows[] = {
      {"-->", Stroke::Normal, Head::None, Head::Arrow, 1},
      {"---", Stroke::Normal, Head::None, Head::None, 1},
      {"--->", Stroke::Normal, Head::None, Head::Arrow, 2},
      {"----", Stroke::Normal, Head::None, Head::None, 2},
      {"-.->", Stroke::Dotted, Head::None, Head::Arrow, 1},
      {"-..->", Stroke::Dotted, Head::None, Head::Arrow, 2},
      {"==>", Stroke::Thick, Head::None, Head::Arrow, 1},
      {"<-->", Stroke::Normal, Head::Arrow, Head::Arrow, 1},
      {"x--x", Stroke::Normal, Head::Cross, Head::Cross, 1},
      {"o==o", Stroke::Thick, Head::Circle, Head::Circle, 1},
      {"~~~", Stroke::Invisible, Head::None, Head::None, 1},
      {"~~~~~", Stroke::Invisible, Head::None, Head::None, 3},
      // A start character that does not match the end head stays in the body.
      {"<---", Stroke::Normal, Head::None, Head::None, 2},
      {"x-->", Stroke::Normal, Head::None, Head::Arrow, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token);
    const LinkInfo info = linkInfo(row.token);
    EXPECT_EQ(info.stroke, row.stroke);
    EXPECT_EQ(info.start, row.start);
    EXPECT_EQ(info.end, row.end);
    EXPECT_EQ(info.minLen, row.minLen);
  }
}

// The named entities lt, gt and amp and decimal codes decode; #semi;, the hex form #x41; and
// #55296; are left as written.
TEST(FlowchartParse, Decode) {
  EXPECT_EQ(decode("#lt;b#gt; #amp; #35;#semi; #x41; #55296;"),
            "<b> & #"
            "#semi; #x41; #55296;");
}

}  // namespace
