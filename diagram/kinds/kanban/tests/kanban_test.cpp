// Kanban boards: nodes and metadata, columns and cards by indentation, the layout and drawing.
#include "kinds/kanban/kanban.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "diagnostics/codes.h"
#include "testing/drawing.h"
#include "testing/print.h"
#include "testing/readability.h"

namespace {

using namespace pw::diagram;
using test_support::elementsWithClass;

const MeasureFn kTenPerByte = [](std::string_view text, const Font&) {
  return 10.0 * double(text.size());
};

TEST(KanbanParse, NodeForms) {
  struct Case {
    const char* text;
    bool node;
    std::string id, label;
    std::map<std::string, std::string> meta;
  };
  // The cases cover bare, quoted and bracketed nodes, and metadata with a quoted comma, a line
  // feed and a trailing comma. They also cover each way nodeOf refuses text: a key with a space, a
  // piece with no colon, an unclosed block, a blank in the id, a stray bracket, and metadata with
  // no node.
  const Case cases[] = {
      {"Todo", true, "Todo", "Todo", {}},
      {"\"Quoted #amp; text\"", true, "Quoted & text", "Quoted & text", {}},
      {"t1[Write spec]", true, "t1", "Write spec", {}},
      {"[No id]", true, "", "No id", {}},
      {"t2[Fix] @{ priority: 'very high', assigned: \"ann, bob\" }",
       true, "t2", "Fix", {{"assigned", "ann, bob"}, {"priority", "very high"}}},
      {"t3[x] @{ ticket: 42,\npriority: Low }", true, "t3", "x", {{"priority", "Low"}, {"ticket", "42"}}},
      {"t4[x] @{ colour: red, }", true, "t4", "x", {{"colour", "red"}}},
      {"t5[x] @{ bad key: 1 }", false, "", "", {}},
      {"t5[x] @{ loose }", false, "", "", {}},
      {"t5[x] @{ ticket: 1", false, "", "", {}},
      {"my id[x]", false, "", "", {}},
      {"a]b", false, "", "", {}},
      {"@{ ticket: 1 }", false, "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<kanban::NodeText> node = kanban::nodeOf(c.text);
    ASSERT_EQ(node.has_value(), c.node);
    if (!node) continue;
    EXPECT_EQ(node->id, c.id);
    EXPECT_EQ(node->label.text, c.label);
    EXPECT_EQ(node->meta, c.meta);
  }
}

TEST(KanbanParse, ColumnsCardsAndWarnings) {
  Value section = Value::object();
  section.set("ticketBaseUrl", Value::string("https://tracker.example/"));
  Value config = Value::object();
  config.set("kanban", section);
  const ParseResult<kanban::Ir> r = kanban::parse(
      "kanban extra\n"
      "    Todo\n"
      "        t1[Write spec] @{ ticket: 42,\n"
      "             priority: low }\n"
      "      t2[Fix] @{ priority: 'urgent', owner: ann }\n"
      "  Done\n"
      "      t3[bad] @{ bad key: 1 }\n"
      "  [Later]\n"
      "title   Board  \n",
      ParseOptions{std::nullopt, config});
  ASSERT_TRUE(r.ir);
  EXPECT_EQ(r.ir->title, "Board");
  ASSERT_EQ(r.ir->columns.size(), 3u);
  EXPECT_EQ(r.ir->columns[1].id, "Done");
  // `[Later]` is the board's first node without an id, so it becomes `_1`.
  EXPECT_EQ(r.ir->columns[2].id, "_1");
  ASSERT_EQ(r.ir->cards.size(), 2u);
  EXPECT_EQ(r.ir->cards[0].col, 0);
  EXPECT_EQ(r.ir->cards[0].ticket, "42");
  // `low` takes the listed spelling `Low`; `urgent` is not listed and is kept as written.
  EXPECT_EQ(r.ir->cards[0].priority, "Low");
  EXPECT_EQ(r.ir->cards[1].priority, "urgent");
  EXPECT_EQ(r.ir->cards[1].meta.at("owner"), "ann");  // kept, not drawn
  EXPECT_EQ(r.ir->cards[1].line, 5);
  // `extra` starts at column 8 of the header line. The link warning sits at t1's place, 3:9,
  // because ticketBaseUrl is set. t3's text starts after six spaces, at 7:7.
  EXPECT_EQ(r.warnings, (Diagnostics{{codes::syntax, 1, 8, "extra"},
                                     {codes::ignoredLink, 3, 9, "ticket 42: drawn as text"},
                                     {codes::syntax, 7, 7, "t3[bad] @{ bad key: 1 }"}}));
  // Three columns plus two cards make five nodes.
  EXPECT_EQ(kanban::size(*r.ir).nodes, 5u);

  // Without the `kanban` header nothing is parsed.
  const ParseResult<kanban::Ir> wrong = kanban::parse("board\nTodo");
  EXPECT_FALSE(wrong.ir);
  EXPECT_EQ(wrong.warnings, (Diagnostics{{codes::syntax, 1, 1, "missing kanban header"}}));
  // A board with no columns is still drawn, and is expected to have a 20 by 20 view box.
  const RenderResult empty = render("kanban");
  ASSERT_TRUE(empty.svg);
  EXPECT_NE(empty.svg->find(R"(viewBox="0 0 20 20")"), std::string::npos);
}

// Parses and lays out with ten units per byte, font size 14 and no settings.
kanban::Layout layoutOf(std::string_view body) {
  const ParseResult<kanban::Ir> r = kanban::parse(body);
  EXPECT_TRUE(r.ir);
  return kanban::layout(*r.ir, kanban::LayoutOptions{kTenPerByte, 14, Value::object()});
}

TEST(KanbanLayout, ColumnsAndCards) {
  // t1 has no metadata, t2 has a priority and an assignee, and t3 has a ticket and an assignee;
  // `Done` has no cards.
  const kanban::Layout l = layoutOf(
      "kanban\nTodo\n  t1[Write]\n  t2[Fix] @{ priority: 'very high', assigned: 'ann' }\n"
      "  t3[x] @{ ticket: 7, assigned: bo }\nDone");
  ASSERT_EQ(l.columns.size(), 2u);
  EXPECT_EQ(l.columns[1].box.x, 220);
  // A column head is one 18-high line plus 16 of padding.
  EXPECT_EQ(l.columns[0].headHeight, 18 + 16);
  EXPECT_EQ(l.columns[0].label.box.x, 10 + (200 - 40) / 2.0);
  ASSERT_EQ(l.cards.size(), 3u);
  const kanban::CardLayout& first = l.cards[0];
  // Cards are inset 8 on each side of the column (10 + 8 = 18, 200 - 16 = 184) and start below the
  // 34-high head.
  EXPECT_EQ(first.box.x, 18);
  EXPECT_EQ(first.box.y, 10 + 34);
  EXPECT_EQ(first.box.width, 184);
  EXPECT_EQ(first.box.height, 18 + 16);
  EXPECT_FALSE(first.stripe);
  // The assignee has its own line, right-aligned; the priority a stripe.
  const kanban::CardLayout& second = l.cards[1];
  // Cards are stacked with an 8-unit gap between them.
  EXPECT_EQ(second.box.y, first.box.y + first.box.height + 8);
  ASSERT_EQ(second.meta.size(), 1u);
  EXPECT_EQ(second.meta[0].anchor, "end");
  EXPECT_EQ(second.meta[0].text.box.x + second.meta[0].text.box.width, 18 + 184 - 8);
  // The height is padding 8, the 18-high label, a 4 gap, one 16-high meta line, and padding 8.
  EXPECT_EQ(second.box.height, 8 + 18 + 4 + 16 + 8);
  ASSERT_TRUE(second.stripe);
  EXPECT_EQ(second.stripe->height, second.box.height - 2);
  // Ticket and assignee share a line when both fit.
  const kanban::CardLayout& third = l.cards[2];
  ASSERT_EQ(third.meta.size(), 2u);
  EXPECT_EQ(third.meta[0].text.box.y, third.meta[1].text.box.y);
  // Both columns are as tall as the taller one.
  EXPECT_EQ(l.columns[1].box.height, l.columns[0].box.height);
  // The column ends 8 below its last card, measured from its top at 10.
  EXPECT_EQ(l.columns[0].box.height, third.box.y + third.box.height - 10 + 8);
}

TEST(KanbanLayout, LongWordsBreakBetweenCharacters) {
  // At 10 per byte a 40-wide line holds four characters. So after `ab`, the unbreakable
  // `abcdefghij` is cut into `abcd`, `efgh` and `ij`, giving four 18-high lines.
  const TextBlock block = kanban::wrapHard(kTenPerByte, Label{"ab abcdefghij", false}, 40, 14, false);
  ASSERT_EQ(block.lines.size(), 4u);
  EXPECT_EQ(block.lines[1].runs[0].text, "abcd");
  EXPECT_EQ(block.lines[3].runs[0].text, "ij");
  EXPECT_EQ(block.height, 4 * 18);
}

TEST(KanbanSvg, PrioritiesColumnsAndHeading) {
  // `Very High` is a listed priority; `someday` is not and falls back to the `other` class. `c`
  // has no priority, so two stripes are expected.
  const auto svg = test_support::drawnSvg(
      "---\ntitle: Sprint\n---\nkanban\nTodo\n  a[A] @{ priority: Very High }\n"
      "  b[B] @{ priority: someday, ticket: T-1 }\nDone\n  c[C]");
  ASSERT_TRUE(svg);
  const auto columns = elementsWithClass(*svg, "kanban-column");
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_TRUE(columns[1]->hasClass("section-1"));
  const auto cards = elementsWithClass(*svg, "kanban-card");
  ASSERT_EQ(cards.size(), 3u);
  // data-id is the card's column followed by its index in the whole board, so `c` is 1-2.
  EXPECT_EQ(*cards[2]->attr("data-id"), "1-2");
  const auto stripes = elementsWithClass(*svg, "kanban-priority");
  ASSERT_EQ(stripes.size(), 2u);
  EXPECT_TRUE(stripes[0]->hasClass("priority-very-high"));
  EXPECT_EQ(*stripes[0]->all("rect")[0]->attr("fill"), "#D32F2F");
  EXPECT_EQ(stripes[0]->all("title")[0]->text, "Very High");
  EXPECT_TRUE(stripes[1]->hasClass("priority-other"));
  EXPECT_EQ(elementsWithClass(*svg, "kanban-ticket")[0]->allText(), "T-1");
  EXPECT_EQ(elementsWithClass(*svg, "title")[0]->allText(), "Sprint");
}

// Boards read back: cards inside their columns, texts inside their cards, in every theme.
TEST(KanbanReadability, DrawingsReadCleanly) {
  using namespace test_support;
  // Cards are dealt round-robin: column c gets cards c, c + columns and so on. Every second card
  // (wordy) or every eighth card carries metadata, with priorities cycling through the list,
  // including the unlisted `later`. Every third wordy card also gets an unbreakable word.
  auto board = [](int columns, int cards, bool wordy) {
    std::string s = "kanban\n";
    const char* priorities[] = {"Very High", "High", "Low", "Very Low", "later"};
    for (int c = 0; c < columns; ++c) {
      s += "  col" + std::to_string(c) + "[Column " + std::to_string(c) + " with a long title]\n";
      for (int k = c; k < cards; k += columns) {
        s += "    card" + std::to_string(k) + "[Card " + std::to_string(k);
        if (wordy) s += " needs doing soon";
        if (wordy && k % 3 == 0) s += " averyveryveryverylongwordwithoutanybreaksinside";
        s += "]";
        if (k % (wordy ? 2 : 8) == 0)
          s += std::string(" @{ ticket: PW-") + std::to_string(100 + k) + ", assigned: 'Person " +
               std::to_string(k % 7) + "', priority: '" + priorities[k % 5] + "' }";
        s += "\n";
      }
    }
    return s;
  };
  // The sources are a single empty column, a title wider than the board, many wordy cards, long
  // columns, and 500 columns of one card each.
  const std::string sources[] = {
      "kanban\nOnly",
      "---\ntitle: A sprint board with a title wider than the only column\n---\nkanban\nTodo\n  a[A]",
      board(6, 40, true),
      board(3, 997, false),
      board(500, 500, false),
  };
  for (const std::string& source : sources) {
    inEveryTheme(source, [](const XmlElement& svg) {
      Scene scene;
      scene.drawing = viewBox(svg);
      // Shape extents are read with the translation of the last child, the heading band, applied.
      const Point shift = translation(*svg.children.back());  // the heading band's
      std::map<const XmlElement*, std::string> names;
      std::string error;
      for (const XmlElement* column : elementsWithClass(svg, "kanban-column")) {
        const std::string name = "column " + *column->attr("data-id");
        names[column] = name;
        // A column's first child is its box; so is a card's, and each card box is declared to lie
        // inside its column.
        scene.shapes.push_back({name, *shapeExtent(*column->children[0], shift, &error)});
        for (const auto& child : column->children) {
          if (!child->hasClass("kanban-card")) continue;
          names[child.get()] = *child->attr("data-id");
          scene.shapes.push_back(
              {names[child.get()], *shapeExtent(*child->children[0], shift, &error), {name}});
        }
      }
      addTexts(scene, svg, names);
      EXPECT_EQ(problems(scene), std::vector<std::string>{});
    });
  }
}

}  // namespace
