// Sequence diagrams: the statements read into participants, boxes and the event tree, and the
// SVG drawn from them.
#include "kinds/sequence/sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagram.h"
#include "testing/drawing.h"
#include "testing/print.h"

namespace {

using namespace pw::diagram;
using namespace pw::diagram::sequence;
using test_support::elementsWithClass;

// `Head::None` leaves the switch and falls through to the final return.
std::string headText(Head h) {
  switch (h) {
    case Head::Arrow:
      return "arrow";
    case Head::Cross:
      return "cross";
    case Head::Open:
      return "open";
    case Head::None:
      break;
  }
  return "none";
}

// One line per participant and box, then the events depth-first, indented by depth.
std::vector<std::string> describe(const Ir& ir) {
  // `id` turns a participant index from an event back into its id.
  std::vector<std::string> out;
  auto id = [&](int p) { return ir.participants[std::size_t(p)].id; };
  for (const Participant& p : ir.participants) {
    // The label is printed only when it differs from the id, and the box is printed as its index.
    std::string line = "P " + p.id + " " + std::string(KINDS[std::size_t(p.kind)]);
    if (p.label.text != p.id) line += " '" + p.label.text + "'";
    if (p.box) line += " box" + std::to_string(*p.box);
    if (p.created) line += " created";
    if (p.destroyed) line += " destroyed";
    out.push_back(line);
  }
  for (const Box& b : ir.boxes) {
    // A box prints its fill, or "-" when there is none, then its label and its member count.
    out.push_back("B " + b.fill.value_or("-") + " '" + (b.label ? b.label->text : "") + "' " +
                  std::to_string(b.participants.size()));
  }
  walk(ir.events, [&](const Event& e, int depth) {
    // Events are indented two spaces per nesting depth.
    std::string line(std::size_t(depth) * 2, ' ');
    if (const Message* m = std::get_if<Message>(&e.item)) {
      // " .. " marks a dotted stroke and " -- " a solid one. The heads read start>end, so `A->>B`
      // gives "none>arrow".
      line += id(m->from) + (m->stroke == Stroke::Dotted ? " .. " : " -- ") + id(m->to) + " " +
              headText(m->start) + ">" + headText(m->end);
      if (m->centralStart) line += " ()start";
      if (m->centralEnd) line += " ()end";
      if (m->activate) line += " +";
      if (m->deactivate) line += " -";
      if (m->number) line += " #" + std::to_string(*m->number);
      if (m->create) line += " create";
      if (m->destroy != Destroy::None)
        line += m->destroy == Destroy::To ? " destroy-to" : " destroy-from";
      if (!m->label.text.empty()) line += " '" + m->label.text + "'";
    } else if (const Activation* a = std::get_if<Activation>(&e.item)) {
      // Writes "activate" or "deactivate" and the participant's id.
      line += (a->on ? "activate " : "deactivate ") + id(a->participant);
    } else if (const Note* n = std::get_if<Note>(&e.item)) {
      line += std::string(n->placement == Placement::Left    ? "note left"
                          : n->placement == Placement::Right ? "note right"
                                                             : "note over");
      for (int p : n->participants) line += " " + id(p);
      line += " '" + n->label.text + "'";
    } else if (const Block* b = std::get_if<Block>(&e.item)) {
      // A block prints its type, its fill if any, and each section's label in brackets. An
      // unlabelled section shows as "[]".
      line += std::string(kBlockTypes[std::size_t(b->type)]);
      if (b->fill) line += " fill=" + *b->fill;
      for (const Section& s : b->sections) line += " [" + s.label.text + "]";
    }
    out.push_back(line);
  });
  return out;
}

// `body` is the source, `read` the expected `describe` lines and `warnings` the expected
// diagnostics, in order.
struct Case {
  std::string body;
  std::vector<std::string> read;
  Diagnostics warnings;
};

void checkAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The trace prints the source of the failing case.
    SCOPED_TRACE(c.body);
    const ParseResult<Ir> r = parse(c.body);
    // On a failed parse this `ASSERT` leaves `checkAll`, so the remaining cases in the list are
    // not checked.
    ASSERT_TRUE(r.ir);
    EXPECT_EQ(describe(*r.ir), c.read);
    EXPECT_EQ(r.warnings, c.warnings);
  }
}

// In the second case the ten arrow forms map in order. Two dashes make a dotted line. `<<` adds a
// start arrow. `>>`, `x` and `)` give arrow, cross and open ends, and a single `>` gives no head.
TEST(SequenceParse, Messages) {
  checkAll({
      {"sequenceDiagram\nAlice->>Bob: Hi",
       {"P Alice participant", "P Bob participant", "Alice -- Bob none>arrow 'Hi'"},
       {}},
      {"sequenceDiagram\nA<<-->>B\nA<<->>B\nA-->>B\nA->>B\nA--xB\nA-xB\nA--)B\nA-)B\nA-->B\nA->B",
       {"P A participant", "P B participant", "A .. B arrow>arrow", "A -- B arrow>arrow",
        "A .. B none>arrow", "A -- B none>arrow", "A .. B none>cross", "A -- B none>cross",
        "A .. B none>open", "A -- B none>open", "A .. B none>none", "A -- B none>none"},
       {}},
      // Circles, activation shorthands, ids with dashes and spaces, the label after the first
      // colon with entity codes decoded.
      {"sequenceDiagram\nA()->>()B: x\nA->>+B: call\nB-->>-A: back: done #amp; more\n"
       "web-app ->> my db: q",
       {"P A participant", "P B participant", "P web-app participant", "P my db participant",
        "A -- B none>arrow ()start ()end 'x'", "A -- B none>arrow + 'call'",
        "B .. A none>arrow - 'back: done & more'", "web-app -- my db none>arrow 'q'"},
       {}},
      // Ends holding < or > and arrows without an end are reported with the statement.
      {"sequenceDiagram\nA<B->>C: x\nA->>: x\n->>B\nA->>B>",
       {},
       {{"diagram/syntax", 2, 1, "A<B->>C: x"},
        {"diagram/syntax", 3, 1, "A->>: x"},
        {"diagram/syntax", 4, 1, "->>B"},
        {"diagram/syntax", 5, 1, "A->>B>"}}},
      {"sequenceDiagram; A->>B: a; B-->>A: b",
       {"P A participant", "P B participant", "A -- B none>arrow 'a'", "B .. A none>arrow 'b'"},
       {}},
  });
}

TEST(SequenceParse, Numbering) {
  checkAll({
      {"sequenceDiagram\nautonumber 10 5\nA->>B\nA->>B\nA->>B\nautonumber off\nA->>B\n"
       "autonumber\nA->>B\nA->>B\nautonumber\nA->>B\nautonumber 3\nA->>B\nautonumber x\n"
       "autonumber 1 y",
       {"P A participant", "P B participant", "A -- B none>arrow #10", "A -- B none>arrow #15",
        "A -- B none>arrow #20", "A -- B none>arrow", "A -- B none>arrow #1",
        "A -- B none>arrow #2", "A -- B none>arrow #3", "A -- B none>arrow #3"},
       {{"diagram/syntax", 15, 1, "autonumber x"}, {"diagram/syntax", 16, 1, "autonumber 1 y"}}},
  });
}

// In the first case, `actor A` after `participant A as Alice` keeps the label and takes the new
// kind. An unknown type warns and stays a participant. Unclosed metadata drops F, while unreadable
// metadata still creates G. `link` and `links` only declare H and I.
TEST(SequenceParse, Participants) {
  checkAll({
      {"sequenceDiagram\nparticipant A as Alice\nactor B\nparticipant C@{ \"type\": \"database\" "
       "}\n"
       "participant D@{ type: 'queue', alias: 'The queue' } as Other\nactor A\n"
       "participant E@{ type: 'robot' }\nparticipant F@{ type: queue\n"
       "participant G@{ :: }\nparticipant @{ type: 'actor' }\nlink H: Home @ https://example.com\n"
       "links I: {\"x\": \"y\"}",
       {"P A actor 'Alice'", "P B actor", "P C database", "P D queue 'Other'", "P E participant",
        "P G participant", "P H participant", "P I participant"},
       {{"diagram/attribute-ignored", 7, 1, "type robot"},
        {"diagram/syntax", 8, 1, "participant F@{ type: queue"},
        {"diagram/syntax", 9, 1, "unreadable participant metadata"},
        {"diagram/syntax", 10, 1, "participant @{ type: 'actor' }"},
        {"diagram/ignored-link", 11, 1, "link H"},
        {"diagram/ignored-link", 12, 1, "links I"}}},
      {"sequenceDiagram\ncreate participant C\nA->>C: new\ndestroy C\nA->>C: bye\n"
       "create actor D\nD->>A: hello\ndestroy A\nA->>B\ndestroy E",
       {"P C participant created destroyed", "P A participant destroyed", "P D actor created",
        "P B participant", "P E participant destroyed", "A -- C none>arrow create 'new'",
        "A -- C none>arrow destroy-to 'bye'", "D -- A none>arrow 'hello'",
        "A -- B none>arrow destroy-from"},
       {}},
      {"sequenceDiagram\nbox Aqua Group\nparticipant A\nparticipant B\nend\nbox "
       "transparent\nC->>D\nend\n"
       "box rgb(1, 2, 3) Team one\nend\nend\nbox Purple\nbox Inner\nparticipant E",
       {"P A participant box0", "P B participant box0", "P C participant box1",
        "P D participant box1", "P E participant box3", "B Aqua 'Group' 2", "B transparent '' 2",
        "B rgb(1, 2, 3) 'Team one' 0", "B Purple '' 1", "C -- D none>arrow"},
       {{"diagram/syntax", 11, 1, "end without an open block"},
        {"diagram/syntax", 13, 1, "nested box"},
        {"diagram/unclosed-block", 12, 1, "box closed at the end of the source"}}},
  });
}

// Keywords ignore case. `left of` with two participants, `over` with three, a note with no colon
// and a note with no participant are each refused with a warning.
TEST(SequenceParse, NotesBlocksAndText) {
  checkAll({
      {"sequenceDiagram\nnote over A,B: x\nNOTE Right Of A: y\nnote left of A,B: z\n"
       "note over A,B,C: w\nnote over A\nnote left of : v\nactivate A\ndeactivate A",
       {"P A participant", "P B participant", "note over A B 'x'", "note right A 'y'", "activate A",
        "deactivate A"},
       {{"diagram/syntax", 4, 1, "note left of A,B: z"},
        {"diagram/syntax", 5, 1, "note over A,B,C: w"},
        {"diagram/syntax", 6, 1, "note over A"},
        {"diagram/syntax", 7, 1, "note left of : v"}}},
      {"sequenceDiagram\nalt ok\nA->>B\nelse fails\nB->>A\nend\npar_over one\nand two\nand\nend\n"
       "critical c\noption o\nend\nloop l\nelse e\nand a\noption p\nend\nopt\nbreak b\nend\nend\n"
       "rect rgb(0, 0, 255)\nrect nonsense\nend\nend\nend\nfoo bar",
       {"P A participant", "P B participant", "alt [ok] [fails]", "  A -- B none>arrow",
        "  B -- A none>arrow", "par [one] [two] []", "critical [c] [o]", "loop [l]", "opt []",
        "  break [b]", "rect fill=rgb(0, 0, 255) []", "  rect []"},
       {{"diagram/syntax", 15, 1, "else outside alt"},
        {"diagram/syntax", 16, 1, "and outside par"},
        {"diagram/syntax", 17, 1, "option outside critical"},
        {"diagram/syntax", 24, 1, "rect nonsense"},
        {"diagram/syntax", 27, 1, "end without an open block"},
        {"diagram/syntax", 28, 1, "foo bar"}}},
      {"sequenceDiagram\ntitle: Login #amp; more\naccTitle: Acc\naccDescr {\n  two\n  lines\n}\n"
       "loop outer\nopt inner\nA->>B",
       {"P A participant", "P B participant", "loop [outer]", "  opt [inner]",
        "    A -- B none>arrow"},
       {{"diagram/unclosed-block", 10, 1, "2 block(s) closed at the end of the source"}}},
  });
  // A title without a colon, one-line `accTitle` and `accDescr` forms, entity decoding in the
  // title, and a block description joined with newlines and indentation trimmed.
  const ParseResult<Ir> r = parse("sequenceDiagram\ntitle Plain title\naccTitle: Acc\naccDescr: D");
  EXPECT_EQ(r.ir->title, "Plain title");
  EXPECT_EQ(r.ir->accTitle, "Acc");
  EXPECT_EQ(r.ir->accDescr, "D");
  EXPECT_EQ(parse("sequenceDiagram\ntitle: A #amp; B").ir->title, "A & B");
  EXPECT_EQ(parse("sequenceDiagram\naccDescr {\n  two\n  lines\n}").ir->accDescr, "two\nlines");
}

TEST(SequenceParse, NestingLimitAndHeader) {
  std::string body = "sequenceDiagram\n";
  for (int i = 0; i < 33; ++i) body += "loop L" + std::to_string(i) + "\n";
  body += "A->>B\nend\n";
  const ParseResult<Ir> r = parse(body);
  ASSERT_TRUE(r.ir);
  EXPECT_EQ(r.ir->counts.blocks, 32);
  int deepest = 0;
  walk(r.ir->events, [&](const Event& e, int depth) {
    if (std::holds_alternative<Message>(e.item)) deepest = depth;
  });
  // Depth counts blocks around an event, so the message inside 32 loops has depth 32.
  EXPECT_EQ(deepest, 32);
  EXPECT_EQ(r.warnings, (Diagnostics{{"diagram/limit", 34, 1, "blocks nested deeper than 32"},
                                     {"diagram/unclosed-block", 36, 1,
                                      "31 block(s) closed at the end of the source"}}));
  // Size counts participants and blocks as nodes and messages as edges: 2 + 32 nodes and 1 edge.
  EXPECT_EQ(size(*r.ir).nodes, 2u + 32u);
  EXPECT_EQ(size(*r.ir).edges, 1u);

  // Without the header no diagram is returned, only the syntax warning.
  const ParseResult<Ir> none = parse("graph\nA->>B");
  EXPECT_FALSE(none.ir);
  EXPECT_EQ(none.warnings,
            (Diagnostics{{"diagram/syntax", 1, 1, "missing sequenceDiagram header"}}));
  // A bare header is a valid diagram with no participants.
  const ParseResult<Ir> empty = parse("sequenceDiagram");
  ASSERT_TRUE(empty.ir);
  EXPECT_TRUE(empty.ir->participants.empty());
  // Ids are cut to 200 characters.
  const ParseResult<Ir> longId = parse("sequenceDiagram\n" + std::string(250, 'x') + "->>B");
  // A 250-character id keeps its first 200 characters.
  EXPECT_EQ(longId.ir->participants[0].id.size(), 200u);
}

// ---- SVG ----

TEST(SequenceSvg, MessagesMarkersAndGroups) {
  // With default options Alice's lifeline sits at x 85 and Bob's at x 285, and the first message
  // at y 117. The exact path below depends on these layout numbers.
  const RenderResult hi = render("sequenceDiagram\nAlice->>Bob: Hi", RenderOptions{});
  ASSERT_TRUE(hi.svg);
  EXPECT_EQ(hi.family, "sequence");
  EXPECT_EQ(hi.warnings, Diagnostics{});
  const std::string& svg = *hi.svg;
  EXPECT_NE(svg.find(R"(aria-roledescription="sequence")"), std::string::npos);
  // Only the markers that are used, in the palette's edge colour.
  EXPECT_NE(svg.find(R"(-arrow" viewBox="0 0 10 10" refY="5")"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("-open\""), std::string::npos);
  EXPECT_NE(svg.find(R"(<g class="message message-solid" data-id="0"><path d="M85,117 L285,117")"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find(R"(data-id="Alice")"), std::string::npos);

  RenderOptions prefixed;
  // The prefix starts every marker id, so a message's `url(#s-...)` references use it as well.
  prefixed.idPrefix = "s";
  const auto drawn = test_support::drawnSvg(
      "sequenceDiagram\nA-->>B: x\nA-)B\nA<<->>B\nA--x()B\nA()->B\ncreate participant C\nA->>C\n"
      "destroy C\nC->>A\nparticipant D@{ type: 'collections' } as D\n"
      "participant E<b> as odd id\nautonumber 7\nA->>B: numbered",
      prefixed);
  ASSERT_TRUE(drawn);
  // Eight messages, in source order: dotted, open end, two arrows, cross with an end circle, start
  // circle, create, destroy, and the numbered one.
  const auto messages = elementsWithClass(*drawn, "message");
  ASSERT_EQ(messages.size(), 8u);
  EXPECT_TRUE(messages[0]->hasClass("message-dotted"));
  EXPECT_EQ(*messages[0]->children[0]->attr("stroke-dasharray"), "3 3");
  EXPECT_EQ(*messages[1]->children[0]->attr("marker-end"), "url(#s-open)");
  EXPECT_EQ(*messages[2]->children[0]->attr("marker-start"), "url(#s-arrow)");
  EXPECT_EQ(*messages[2]->children[0]->attr("marker-end"), "url(#s-arrow)");
  // A cross head and an end circle: the head is the marker, the circle drawn beside it.
  EXPECT_EQ(*messages[3]->children[0]->attr("marker-end"), "url(#s-cross)");
  EXPECT_EQ(messages[3]->children[1]->name, "circle");
  EXPECT_EQ(*messages[4]->children[0]->attr("marker-start"), "url(#s-central)");
  // The numbered message: a badge with its number.
  const auto badges = elementsWithClass(*drawn, "sequence-number");
  ASSERT_EQ(badges.size(), 1u);
  EXPECT_EQ(elementsWithClass(*drawn, "destroy").size(), 1u);
  EXPECT_EQ(elementsWithClass(*drawn, "participant-collections").size(), 1u);
  // An id with markup is numbered instead.
  const auto people = elementsWithClass(*drawn, "participant");
  // `E<b>` is the fifth participant, index 4, and its markup stops it from naming its group.
  EXPECT_EQ(*people.back()->attr("data-id"), "participant-4");
  // The destroyed C has no foot; the others do.
  EXPECT_EQ(elementsWithClass(*drawn, "foot").size(), 4u);
}

// Two boxes of participants and an empty one, an alt with two sections, and a filled `rect`
// holding a note.
TEST(SequenceSvg, BoxesFramesAndNotes) {
  const auto drawn = test_support::drawnSvg(
      "sequenceDiagram\nbox Aqua Group\nparticipant A\nparticipant B\nend\nbox transparent\n"
      "participant C\nend\nbox\nend\nalt yes\nA->>B\nelse no\nB->>C\nend\nrect rgb(1, 2, 3)\n"
      "note over A,B: inside\nend");
  ASSERT_TRUE(drawn);
  const auto boxes = elementsWithClass(*drawn, "box");
  ASSERT_EQ(boxes.size(), 2u);  // the box without participants is not drawn
  EXPECT_EQ(*boxes[0]->children[0]->attr("fill"), "Aqua");
  // `transparent` is written as `fill="none"`.
  EXPECT_EQ(*boxes[1]->children[0]->attr("fill"), "none");
  const auto alt = elementsWithClass(*drawn, "frame-alt");
  ASSERT_EQ(alt.size(), 1u);
  // Two sections give one separator, and the block's label is drawn in one tag.
  EXPECT_EQ(elementsWithClass(*alt[0], "separator").size(), 1u);
  EXPECT_EQ(elementsWithClass(*alt[0], "frame-tag").size(), 1u);
  const auto rect = elementsWithClass(*drawn, "frame-rect");
  ASSERT_EQ(rect.size(), 1u);
  EXPECT_EQ(*rect[0]->children[0]->attr("fill"), "rgb(1, 2, 3)");
  EXPECT_EQ(elementsWithClass(*drawn, "note").size(), 1u);
}

// Limits of 4 nodes and 2 edges. The first source fits exactly; the second has three messages and
// is refused.
TEST(SequenceSvg, LimitsCountParticipantsNotesBlocksAndMessages) {
  RenderOptions options;
  options.limits.maxNodes = 4;
  options.limits.maxEdges = 2;
  // 2 participants + 1 note + 1 block = 4 nodes; 2 messages.
  EXPECT_TRUE(render("sequenceDiagram\nloop x\nA->>B\nend\nnote over A: n\nB->>A", options).svg);
  const RenderResult over = render("sequenceDiagram\nA->>B\nB->>A\nA->>B", options);
  EXPECT_FALSE(over.svg);
  ASSERT_FALSE(over.warnings.empty());
  EXPECT_EQ(over.warnings.back().code, "diagram/limit");
  // The same source gives the same bytes.
  const std::string body = "sequenceDiagram\nautonumber\nA->>+B: x\nloop l\nB-->>-A: y\nend";
  // Two renders of one source are compared byte for byte.
  EXPECT_EQ(render(body).svg, render(body).svg);
}

}  // namespace
