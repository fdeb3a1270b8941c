// Class diagrams: members and generics, statements, the box sizes, end markers and
// cardinalities, and generated diagrams read back for readability.
#include "kinds/class/class.h"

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
using classes::Classifier;
using test_support::elementsWithClass;
using test_support::XmlElement;

// Each case feeds one raw member line to classes::member and checks the text it shows, whether it
// counts as a method, and its classifier. A trailing $ marks a static member and a trailing * an
// abstract one, and the marker itself is dropped from the text. Tildes become angle brackets, and
// the text #59; is expected to come out as a semicolon.
TEST(ClassParse, MembersAndGenerics) {
  struct Case {
    const char* text;
    const char* shown;
    bool method;
    Classifier classifier;
  };
  const Case cases[] = {
      {"+name: string", "+name: string", false, Classifier::none},
      {"+eat() void", "+eat() void", true, Classifier::none},
      {"count$", "count", false, Classifier::isStatic},
      {"method()$", "method()", true, Classifier::isStatic},
      {"shape()*", "shape()", true, Classifier::isAbstract},
      {"shape()* double", "shape() double", true, Classifier::isAbstract},
      {"area() double$", "area() double", true, Classifier::isStatic},
      {"List~int~ ids", "List<int> ids", false, Classifier::none},
      {"get(key K) Map~K,List~V~~", "get(key K) Map<K,List<V>>", true, Classifier::none},
      {"-secret #59; x", "-secret ; x", false, Classifier::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // member returns an optional-like value, so ASSERT_TRUE ends the case before m is
    // dereferenced.
    const auto m = classes::member(c.text);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, c.shown);
    EXPECT_EQ(m->method, c.method);
    EXPECT_EQ(m->classifier, c.classifier);
  }
  // A line that is only an annotation is not taken as a member.
  EXPECT_FALSE(classes::member("<<interface>>"));
  // Nested generics close with doubled tildes, and each pair of tildes becomes one pair of angle
  // brackets.
  EXPECT_EQ(classes::generics("List~List~int~~"), "List<List<int>>");
  // A lone tilde with spaces around it opens no generic and is left unchanged.
  EXPECT_EQ(classes::generics("a ~ b"), "a ~ b");
}

// Each body read back as one line per element, and its warnings.
std::vector<std::string> summary(const classes::Ir& ir) {
  std::vector<std::string> out;
  for (const classes::Class& c : ir.classes) {
    std::string s = "class " + c.id;
    if (c.label.text != c.id) s += " [" + c.label.text + "]";
    if (c.generic) s += " ~" + *c.generic;
    for (const std::string& a : c.annotations) s += " <<" + a + ">>";
    for (const classes::Member& m : c.members) s += " | " + m.text;
    for (const std::string& k : c.cssClasses) s += " :::" + k;
    if (c.ns) s += " in " + *c.ns;
    out.push_back(s);
  }
  for (const classes::Interface& i : ir.interfaces) out.push_back("interface " + i.id);
  for (const classes::Relation& r : ir.relations) {
    std::string s = r.from + " " + std::string(classes::markerOf(r.start)) +
                    (r.dotted ? ".." : "--") + std::string(classes::markerOf(r.end)) + " " + r.to;
    if (r.fromCard) s += " from " + *r.fromCard;
    if (r.toCard) s += " to " + *r.toCard;
    if (r.label) s += " : " + r.label->text;
    out.push_back(s);
  }
  for (const classes::Namespace& n : ir.namespaces)
    out.push_back("namespace " + n.id + " [" + n.label.text + "]" + (n.parent ? " in " + *n.parent : ""));
  for (const classes::Note& n : ir.notes)
    out.push_back("note " + n.label.text + (n.forClass ? " for " + *n.forClass : ""));
  return out;
}

// Each case is a whole diagram body, the summary lines it should produce, and the exact warnings
// expected. A warning holds a code, a line, a column and a detail.
TEST(ClassParse, Statements) {
  struct Case {
    std::string body;
    std::vector<std::string> elements;
    Diagnostics warnings;
  };
  const Case cases[] = {
      {"classDiagram\nclass Animal {\n  +name: string\n  +eat() void\n}",
       {"class Animal | +name: string | +eat() void"}, {}},
      {"classDiagram\nclass Shape~T~[\"A shape\"]:::hot <<abstract>> { +draw() }",
       {"class Shape [A shape] ~T <<abstract>> | +draw() :::hot"}, {}},
      {"classDiagram\nAnimal <|-- Duck\nA *-- B\nC o-- D\nE ..> F\nG ..|> H\nI -- J",
       {"class Animal", "class Duck", "class A", "class B", "class C", "class D", "class E",
        "class F", "class G", "class H", "class I", "class J", "Animal inheritance-- Duck",
        "A composition-- B", "C aggregation-- D", "E ..arrow F", "G ..inheritance H", "I -- J"},
       {}},
      {"classDiagram\nA \"1\" --> \"*\" B : owns\nA --o C",
       {"class A", "class B", "class C", "A --arrow B from 1 to * : owns", "A --aggregation C"}, {}},
      {"classDiagram\nA --() Bar\nBaz ()-- A\nA --() C\nclass C",
       {"class A", "class C", "interface Bar", "interface Baz", "A --lollipop Bar",
        "Baz lollipop-- A", "A --lollipop C"},
       {}},
      {"classDiagram\nA : +int x\nA : <<interface>>\n<<service>> B\nB : +run()$",
       {"class A <<interface>> | +int x", "class B <<service>> | +run()"}, {}},
      {"classDiagram\nnamespace a {\n class X\n}\nnamespace a.b {\n class Y\n}\nnamespace c.d[\"Given\"] {\n}",
       {"class X in a", "class Y in a.b", "namespace a [a]", "namespace a.b [b] in a",
        "namespace c.d [Given]"},
       {}},
      {"---\nconfig:\n  class:\n    hierarchicalNamespaces: false\n---\nclassDiagram\nnamespace a {\n}\nnamespace a.b {\n}",
       {"namespace a [a]", "namespace a.b [a.b]"}, {}},
      {"classDiagram\nnote for A \"hello\"\nnote \"free\"",
       {"class A", "note hello for A", "note free"}, {}},
      {"classDiagram\nclass A\nclass B\ncssClass \"A,B,Q\" warm\nclassDef warm fill:#f00",
       {"class A :::warm", "class B :::warm"},
       {{codes::unknownReference, 4, 1, "Q"}}},
      {"classDiagram\nclick A href \"x\"\ncallback B \"f\"",
       {"class A", "class B"},
       {{codes::ignoredClick, 2, 1, "click A"}, {codes::ignoredClick, 3, 1, "callback B"}}},
      {"classDiagram\nclass A {\n+x",
       {"class A | +x"},
       {{codes::unclosedBlock, 3, 3, "1 block(s) closed at the end of the source"}}},
      {"classDiagram\n}\ndirection XY\nA --> \nwhat is this",
       {},
       {{codes::syntax, 2, 1, "unmatched }"},
        {codes::syntax, 3, 1, "direction XY"},
        {codes::syntax, 4, 1, "A -->"},
        {codes::syntax, 5, 1, "what is this"}}},
      {"classDiagram-v2\ndirection LR\naccTitle: T\n`odd name` --> B",
       {"class odd name", "class B", "odd name --arrow B"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string body = c.body;
    // Front matter goes through the front door's preparation; the rest straight to the parser.
    ParseOptions parseOptions;
    std::string text = body;
    // Only the hierarchicalNamespaces case opens with front matter. The config built here matches
    // that case's YAML rather than reading it. The text after the closing "---" line, which is 4
    // characters long, goes to the parser.
    if (body.starts_with("---")) {
      const std::size_t end = body.find("---\n", 3);
      text = body.substr(end + 4);
      parseOptions.config = test_support::sectionConfig(
          "class", {{"hierarchicalNamespaces", Value::boolean(false)}});
    }
    const ParseResult<classes::Ir> parsed = classes::parse(text, parseOptions);
    ASSERT_TRUE(parsed.ir);
    EXPECT_EQ(summary(*parsed.ir), c.elements);
    // The expected warnings are copied into a Diagnostics value, so both sides of EXPECT_EQ have
    // the same type.
    Diagnostics want = c.warnings;
    EXPECT_EQ(parsed.warnings, want);
  }
  // A body without the classDiagram header yields no IR and exactly one warning.
  const ParseResult<classes::Ir> none = classes::parse("flowchart\nA");
  EXPECT_FALSE(none.ir);
  ASSERT_EQ(none.warnings.size(), 1u);
  EXPECT_EQ(none.warnings[0].detail, "missing classDiagram header");
}

// 33 namespaces are opened but the limit is 32. The last opening is refused, so the class lands in
// n31, the deepest one accepted. Only 32 blocks are still open at the end.
TEST(ClassParse, NamespaceDepthAndRepeatedClassDefs) {
  std::string body = "classDiagram\n";
  for (int d = 0; d < 33; ++d) body += "namespace n" + std::to_string(d) + " {\n";
  body += "class Deep\n";
  const ParseResult<classes::Ir> parsed = classes::parse(body);
  ASSERT_TRUE(parsed.ir);
  EXPECT_EQ(parsed.ir->namespaces.size(), 32u);
  EXPECT_EQ(parsed.ir->classes[0].ns, "n31");
  ASSERT_EQ(parsed.warnings.size(), 2u);
  EXPECT_EQ(parsed.warnings[0].detail, "namespaces nested deeper than 32");
  EXPECT_EQ(parsed.warnings[1].detail, "32 block(s) closed at the end of the source");

  // A repeated classDef replaces the earlier one and does not merge with it, so the fill is gone
  // and only the stroke remains.
  const auto twice = classes::parse("classDiagram\nclassDef x fill:#f00\nclassDef x stroke:#00f");
  ASSERT_TRUE(twice.ir);
  EXPECT_EQ(twice.ir->classDefs.at("x"), (StyleDecls{{"stroke", "#00f"}}));
}

// A dotted namespace inside its own prefix must not become its own ancestor.
TEST(ClassParse, DottedNamespaceNeverItsOwnAncestor) {
  // x.y is seen first and has no parent x yet, so its label stays "x.y". The later x is placed
  // inside x.y and not the other way round. The render call checks that this nesting still draws.
  const auto parsed = classes::parse("classDiagram\nnamespace x.y {\nnamespace x {\nclass A\n}\n}");
  ASSERT_TRUE(parsed.ir);
  EXPECT_EQ(summary(*parsed.ir),
            (std::vector<std::string>{"class A in x", "namespace x.y [x.y]", "namespace x [x] in x.y"}));
  EXPECT_TRUE(render("classDiagram\nnamespace x.y {\nnamespace x {\nclass A\n}\n}").svg);
}

TEST(ClassLayout, BoxSizes) {
  // With tenPerByte, each byte of text measures 10 units wide at font size 14.
  const auto parsed = classes::parse(
      "classDiagram\nclass Animal {\n<<interface>>\n+name\n+eat() void\n}\nclass Empty");
  ASSERT_TRUE(parsed.ir);
  const classes::Layout lay = classes::layout(*parsed.ir, test_support::tenPerByte(), 14);
  // Line height 18: header «interface» and Animal: 2 × 18 + 12; one line + 8 in each section.
  EXPECT_EQ(lay.boxes[0].headerH, 48);
  // One attribute line of 18 plus 8 gives 26. The methods section is the same.
  EXPECT_EQ(lay.boxes[0].attributesH, 26);
  EXPECT_EQ(lay.boxes[0].methodsH, 26);
  EXPECT_EQ(lay.graph.nodes[0].box.w, 150);  // "«interface»": 13 bytes, 130 + 20
  // The height is the header plus both sections: 48 + 26 + 26 = 100.
  EXPECT_EQ(lay.graph.nodes[0].box.h, 100);
  // Empty sections take 8 each; at least 60 + 20 wide.
  EXPECT_EQ(lay.graph.nodes[1].box.w, 80);
  // A class with no members has a header of one line: 18 + 12 = 30.
  EXPECT_EQ(lay.graph.nodes[1].box.h, 30 + 8 + 8);

  // The first ParseOptions member is left empty and only the config is given.
  const auto hidden = classes::parse("classDiagram\nclass Empty",
                                     {std::nullopt, test_support::sectionConfig(
                                                        "class", {{"hideEmptyMembersBox", Value::boolean(true)}})});
  ASSERT_TRUE(hidden.ir);
  // With hideEmptyMembersBox, both empty sections are dropped and only the 30-high header remains.
  EXPECT_EQ(classes::layout(*hidden.ir, test_support::tenPerByte(), 14).graph.nodes[0].box.h, 30);
}

// Gives the Euclidean distance from a point to an axis-aligned box, and 0 for a point inside it.
// For example, with the box from (0,0) to (10,10) and p = (13,14), dx = 3 and dy = 4, so the
// distance is 5.
double distanceToBox(Point p, const test_support::Box& b) {
  const double dx = std::max({b.x0 - p.x, 0.0, p.x - b.x1});
  const double dy = std::max({b.y0 - p.y, 0.0, p.y - b.y1});
  return std::hypot(dx, dy);
}

// Markers stand on the box they belong to: the route stops short by the marker's length and
// the marker's tip reaches the box edge.
TEST(ClassSvg, MarkersCardinalitiesAndInterfaces) {
  const auto svg = test_support::drawnSvg(
      "classDiagram\nAnimal <|-- Duck\nA *-- B\nA \"1\" --> \"*\" C : owns\nA --() Bar\n"
      "class Duck {\n+swim()$\n+quack()*\n}");
  ASSERT_TRUE(svg);
  std::map<std::string, test_support::Box> boxes;
  std::string error;
  // Each node's data-id is mapped to the extent of its drawn shape, so the relation ends can be
  // checked against the box they belong to.
  for (const XmlElement* node : elementsWithClass(*svg, "node"))
    boxes[*node->attr("data-id")] = *test_support::shapeExtent(*node, {}, &error);
  const auto relations = elementsWithClass(*svg, "relation");
  ASSERT_EQ(relations.size(), 4u);
  struct Want {
    const char* from;
    const char* startMarker;
    const char* endMarker;
    const char* to;
  };
  // The interface Bar has no data-id of its own and is drawn as "interface-0". Its lollipop end
  // expects no marker, because the circle is drawn in the marker's place.
  const Want wants[] = {{"Animal", "inheritance", "", "Duck"},
                        {"A", "composition", "", "B"},
                        {"A", "", "arrow", "C"},
                        {"A", "", "", "interface-0"}};
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(wants[k].from);
    EXPECT_EQ(test_support::markerKind(*relations[k], "marker-start"), wants[k].startMarker);
    EXPECT_EQ(test_support::markerKind(*relations[k], "marker-end"), wants[k].endMarker);
    const std::vector<Point> tips = test_support::routeWithMarkers(*relations[k]);
    // The end points include the markers, so each end must come within 1.5 units of its own box.
    EXPECT_LT(distanceToBox(tips.front(), boxes.at(wants[k].from)), 1.5);
    EXPECT_LT(distanceToBox(tips.back(), boxes.at(wants[k].to)), 1.5);
  }
  // The cardinalities sit near their own ends: "1" nearer A, "*" nearer C.
  const auto cards = elementsWithClass(*svg, "cardinality");
  ASSERT_EQ(cards.size(), 2u);
  // The cardinalities appear in source order: "1" first, then "*".
  const Point one = test_support::translation(*cards[0]), many = test_support::translation(*cards[1]);
  EXPECT_LT(distanceToBox(one, boxes.at("A")), distanceToBox(one, boxes.at("C")));
  EXPECT_LT(distanceToBox(many, boxes.at("C")), distanceToBox(many, boxes.at("A")));
  // Only the "owns" relation has a label.
  EXPECT_EQ(elementsWithClass(*svg, "edge-label").size(), 1u);
  // The interface is a circle with its name beside it; a static member is underlined, an
  // abstract one italic.
  EXPECT_EQ(elementsWithClass(*svg, "interface-name")[0]->allText(), "Bar");
  const XmlElement* duck = nullptr;
  for (const XmlElement* node : elementsWithClass(*svg, "class-box"))
    if (*node->attr("data-id") == "Duck") duck = node;
  ASSERT_TRUE(duck);
  EXPECT_EQ(duck->all("line").size(), 3u);  // two separators and one underline
  bool italic = false;
  // visit walks every descendant, so the italic style of the abstract quack() is found wherever it
  // sits in the box.
  duck->visit([&](const XmlElement& e) {
    if (e.attr("font-style") && *e.attr("font-style") == "italic") italic = true;
  });
  EXPECT_TRUE(italic);
}

// Generated domain models from tiny to the limit read cleanly in every theme.
TEST(ClassReadability, DrawingsReadCleanly) {
  const char* links[] = {"<|--", "*--", "o--", "-->", "..>", "..|>", "--", ".."};
  // model writes n classes with generics, a List~int~ field and a static method. Classes are split
  // across the namespaces, and the relations use every link kind.
  auto model = [&](int n, int namespaces, const std::string& dir) {
    std::string s = "classDiagram\ndirection " + dir + "\n";
    for (int k = 0; k < namespaces; ++k) {
      s += "namespace Space" + std::to_string(k) + " {\n";
      // Namespace k holds classes from k*n/(namespaces+1) up to (k+1)*n/(namespaces+1). The last
      // share never gets a block and comes in only through relations. For example, with n = 12 and
      // 2 namespaces, the ranges are C0 to C3 and C4 to C7, and C8 to C11 come only from
      // relations.
      for (int c = k * n / (namespaces + 1); c < (k + 1) * n / (namespaces + 1); ++c)
        s += "  class C" + std::to_string(c) + "~T~ {\n    +field" + std::to_string(c) +
             ": List~int~\n    +run(x int) bool$\n  }\n";
      s += "}\n";
    }
    for (int c = 1; c < n; ++c) {
      // The target is always a lower number than c, so every class links back toward C0. Every
      // fifth class goes to c/2 and the others to (c-1)/3; for example, C5 and C7 both link to C2.
      // Every third relation gets cardinalities and every fourth a label, and links[c % 8] cycles
      // through all eight kinds.
      const int to = c % 5 == 0 ? c / 2 : (c - 1) / 3;
      s += "C" + std::to_string(to) + (c % 3 == 0 ? " \"1\" " : " ") + links[c % 8] +
           (c % 3 == 0 ? " \"0..*\" " : " ") + "C" + std::to_string(c) +
           (c % 4 == 0 ? " : uses" : "") + "\n";
    }
    // An interface and a note are added only once the model has at least three classes, so C1 and
    // C2 exist.
    if (n > 2) s += "C1 --() IFace\nnote for C2 \"a note\"\n";
    return s;
  };
  // The bare header checks an empty drawing; the largest model has 150 classes.
  const std::string sources[] = {"classDiagram", model(2, 0, "TB"), model(12, 2, "TB"),
                                 model(25, 3, "LR"), model(60, 4, "TB"), model(150, 5, "BT")};
  for (const std::string& source : sources) {
    const auto parsed = classes::parse(source);
    ASSERT_TRUE(parsed.ir);
    const classes::Ir& ir = *parsed.ir;
    test_support::GraphSceneParts parts;
    parts.lineClass = "relation";
    parts.besideClass = "interface-name";
    parts.ends = [&](const XmlElement& line) {
      // A relation's data-id is its index into ir.relations. Interface ends are renamed to
      // "interface-i" because that is the id their drawn node carries.
      const classes::Relation& r = ir.relations.at(std::stoul(*line.attr("data-id")));
      auto name = [&](const std::string& id) {
        for (std::size_t i = 0; i < ir.interfaces.size(); ++i)
          if (ir.interfaces[i].id == id) return "interface-" + std::to_string(i);
        return id;
      };
      return std::pair{name(r.from), name(r.to)};
    };
    // Lists a class's namespaces from the innermost outward by following parent links. The walk
    // ends when a namespace has no parent.
    parts.holders = [&](const std::string& name) {
      std::vector<std::string> out;
      for (const classes::Class& c : ir.classes) {
        if (c.id != name) continue;
        for (std::optional<std::string> ns = c.ns; ns;) {
          out.push_back(*ns);
          std::optional<std::string> next;
          // If several namespaces share the id, the last match decides the parent. The walk relies
          // on parent chains having no cycles, which DottedNamespaceNeverItsOwnAncestor checks.
          for (const classes::Namespace& n : ir.namespaces)
            if (n.id == *ns) next = n.parent;
          ns = next;
        }
      }
      return out;
    };
    // Each source is drawn in every theme, and the scene check must find no problems.
    test_support::inEveryTheme(source, [&](const XmlElement& svg) {
      EXPECT_EQ(test_support::firstProblems(test_support::graphScene(svg, parts)),
                std::vector<std::string>{});
    });
  }
}

}  // namespace
