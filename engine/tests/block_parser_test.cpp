// Block structure, positions, limits and the table and task-list passes, seen
// through parseBlocks without an inline parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_parser.h"
#include "html_syntax.h"
#include "md.h"

namespace pw::md {
namespace {

// Wraps a string in double quotes and writes newlines and tabs as \n and \t so a multi-line
// literal fits on one dump line. Other characters, quotes included, pass through unchanged, which
// gives lines like text ""t" x".
std::string shown(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// One line per node: kind, the fields that matter for it, and its position
// when it has one. Children are indented by two spaces. No recursion.
std::string dump(const Node* root, bool positions = false) {
  std::string out;
  const Node* n = root;
  int depth = 0;
  // Iterative preorder walk. It descends to firstChild when there is one; otherwise it climbs
  // parents until it finds a node with a next sibling, and never climbs past root.
  while (n) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += typeName(n->type);
    switch (n->type) {
      case T_HEADING: out += " " + std::to_string(n->level); break;
      case T_CODE_BLOCK:
        if (n->ext().isFenced) out += " fenced " + shown(n->ext().info);
        out += " " + shown(n->literal);
        break;
      case T_HTML_BLOCK: out += " " + std::to_string(n->ext().htmlBlockType) + " " + shown(n->literal); break;
      case T_LIST:
        // Bullet lists show their marker char; ordered lists show the start number followed by the
        // delimiter, e.g. " ordered 1)".
        out += n->ext().listType == ListType::Bullet ? std::string(" bullet ") + n->ext().listBulletChar
                                               : " ordered " + std::to_string(*n->ext().listStart) +
                                                     n->ext().listDelimiter;
        out += n->ext().listTight ? " tight" : " loose";
        break;
      case T_ITEM:
        out += " pad=" + std::to_string(n->ext().listPadding);
        // off= appears only when the marker offset is nonzero.
        if (n->ext().listMarkerOffset) out += " off=" + std::to_string(n->ext().listMarkerOffset);
        // checked is optional: unset prints nothing, so only task items show a box.
        if (n->ext().checked) out += *n->ext().checked ? " [x]" : " [ ]";
        break;
      case T_TEXT: out += " " + shown(n->literal); break;
      case T_TABLE:
        // One token per column, with "-" for a column that has no alignment.
        for (Align a : n->ext().align) out += a == Align::None ? std::string(" -") : " " + std::string(alignName(a));
        break;
      case T_TABLE_CELL:
        // Cells show their raw string content, since no inline parse has been run on them.
        out += " " + shown(n->stringContent());
        if (n->cellAlign != Align::None) out += " " + std::string(alignName(n->cellAlign));
        break;
      default: break;
    }
    if (positions && n->sourcepos) {
      const SourcePos& p = *n->sourcepos;
      out += " @" + std::to_string(p.startLine) + ":" + std::to_string(p.startColumn) + "-" +
             std::to_string(p.endLine) + ":" + std::to_string(p.endColumn);
    }
    out += "\n";
    if (n->firstChild) {
      n = n->firstChild;
      ++depth;
      continue;
    }
    // Each step up lowers depth by one. Stopping at root keeps the walk inside the subtree that
    // was passed in.
    while (n && n != root && !n->next) {
      n = n->parent;
      --depth;
    }
    // Reaching root or null here ends the loop; otherwise the walk moves to the sibling found
    // above.
    n = (n && n != root) ? n->next : nullptr;
  }
  return out;
}

// Default options and no inline callback, so only block structure and raw text appear.
std::string blocks(std::string_view md, bool positions = false) {
  Tree tree = parseBlocks(md, BlockOptions{});
  return dump(tree.document, positions);
}

// name is printed only when its case fails.
struct Case {
  const char* name;
  const char* markdown;
  const char* tree;
};

// EXPECT rather than ASSERT, so every case runs and reports even after one fails.
void runCases(const std::vector<Case>& cases, bool positions = false) {
  for (const Case& c : cases) {
    EXPECT_EQ(blocks(c.markdown, positions), c.tree) << c.name;
  }
}

// Both CR LF and a lone CR become a \n inside the text.
TEST(BlockParserLines, LineEndingsAndNul) {
  runCases({
      {"CR LF and CR", "a\r\nb\rc\n", "document\n  paragraph\n    text \"a\\nb\\nc\"\n"},
  });
  // The NUL byte is replaced by U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_EQ(blocks(std::string("a\0b\n", 4)), "document\n  paragraph\n    text \"a\xEF\xBF\xBD"
                                              "b\"\n");
  // A lone final CR still yields an empty last line; a final LF does not.
  Tree cr = parseBlocks("a\r", {});
  // "a\r" counts as two lines, and the empty second line ends at column 0.
  EXPECT_EQ(cr.document->sourcepos->endLine, 2);
  EXPECT_EQ(cr.document->sourcepos->endColumn, 0);
  Tree lf = parseBlocks("a\n", {});
  EXPECT_EQ(lf.document->sourcepos->endLine, 1);
  EXPECT_EQ(lf.document->sourcepos->endColumn, 1);
  Tree empty = parseBlocks("", {});
  // Empty input still gives a document at 1:1, with end column 0 before the start column.
  EXPECT_EQ(dump(empty.document, true), "document @1:1-1:0\n");
}

TEST(BlockParserLines, InvalidUtf8IsRepaired) {
  // The invalid byte 0xFF is replaced by U+FFFD in place, and the text around it is kept.
  EXPECT_EQ(blocks("a\xFF"
                   "b"),
            "document\n  paragraph\n    text \"a\xEF\xBF\xBD"
            "b\"\n");
}

TEST(BlockParserStructure, LeafBlocks) {
  // Worked cases: seven hashes are no heading; "#5" with no space stays text; "#" and "## #" give
  // empty headings; "* * * a" opens one nested bullet list per "* "; an unclosed "~~~" fence takes
  // "~~" as content up to the end of the document; indented code keeps inner blank lines and drops
  // trailing ones.
  runCases({
      {"atx", "# a\n###### b ##\n####### c\n#\n## #\n#5 bolt\n",
       "document\n  heading 1\n    text \"a\"\n  heading 6\n    text \"b\"\n  paragraph\n"
       "    text \"####### c\"\n  heading 1\n    text \"\"\n  heading 2\n    text \"\"\n"
       "  paragraph\n    text \"#5 bolt\"\n"},
      {"atx closing sequence glued to text stays", "# a# \n# a \\#\n",
       "document\n  heading 1\n    text \"a# \"\n  heading 1\n    text \"a \\#\"\n"},
      {"setext", "a\nb\n===\nc\n---\n",
       "document\n  heading 1\n    text \"a\\nb\"\n  heading 2\n    text \"c\"\n"},
      {"thematic breaks", "***\n- - -\n*\t*\t*\n_ _ _ _\n",
       "document\n  thematic_break\n  thematic_break\n  thematic_break\n  thematic_break\n"},
      {"not a thematic break", "* * * a\n",
       "document\n  list bullet * tight\n    item pad=2\n      list bullet * tight\n"
       "        item pad=2\n          list bullet * tight\n            item pad=2\n"
       "              paragraph\n                text \"a\"\n"},
      {"fenced", "```js  x\nco\n\n```\n~~~\n~~\n",
       "document\n  code_block fenced \"js  x\" \"co\\n\\n\"\n  code_block fenced \"\" \"~~\\n\"\n"},
      {"fence info with a backtick is not a fence", "``` a`b\n",
       "document\n  paragraph\n    text \"``` a`b\"\n"},
      {"fenced indentation removed up to the fence's", "  ```\n a\n    b\n  ```\n",
       "document\n  code_block fenced \"\" \"a\\n  b\\n\"\n"},
      {"info string escapes", "``` a\\_b&amp;\nx\n```\n",
       "document\n  code_block fenced \"a_b&\" \"x\\n\"\n"},
      {"indented", "    a\n\n  \n    b\n   \n\nc\n",
       "document\n  code_block \"a\\n\\n\\nb\\n\"\n  paragraph\n    text \"c\"\n"},
      {"indented code cannot interrupt a paragraph", "a\n    b\n",
       "document\n  paragraph\n    text \"a\\nb\"\n"},
      {"tab expansion in indented code", "\tfoo\n  \tbar\n",
       "document\n  code_block \"foo\\nbar\\n\"\n"},
  });
}

TEST(BlockParserStructure, HtmlBlocks) {
  // The number after html_block is the block type the parser assigned. Type 6 ends at a blank
  // line, type 1 runs to its closer across blank lines, and type 7 cannot interrupt a paragraph.
  // "<divx>" fails type 6 because the name does not end after div, so it opens type 7, and
  // "<div/>" continues it.
  runCases({
      {"div up to blank line", "<div>\n*a*\n\nb\n",
       "document\n  html_block 6 \"<div>\\n*a*\"\n  paragraph\n    text \"b\"\n"},
      {"one-line comment closes at once", "<!-- x -->\nb\n",
       "document\n  html_block 2 \"<!-- x -->\"\n  paragraph\n    text \"b\"\n"},
      {"script runs to its closer across blank lines", "<script>\n\na\n</SCRIPT> x\nb\n",
       "document\n  html_block 1 \"<script>\\n\\na\\n</SCRIPT> x\"\n  paragraph\n    text \"b\"\n"},
      {"leading spaces kept", "  <?php\n?>\n", "document\n  html_block 3 \"  <?php\\n?>\"\n"},
      {"declaration and cdata", "<!DOCTYPE html>\n<![CDATA[\nx]]>\n",
       "document\n  html_block 4 \"<!DOCTYPE html>\"\n  html_block 5 \"<![CDATA[\\nx]]>\"\n"},
      {"type 7 alone", "<del>\n*a*\n",
       "document\n  html_block 7 \"<del>\\n*a*\"\n"},
      {"type 7 cannot interrupt a paragraph", "a\n<del>\n",
       "document\n  paragraph\n    text \"a\\n<del>\"\n"},
      {"type 6 interrupts a paragraph", "a\n</div>\n",
       "document\n  paragraph\n    text \"a\"\n  html_block 6 \"</div>\"\n"},
      {"type 7 needs the tag alone on its line", "<del> x\n",
       "document\n  paragraph\n    text \"<del> x\"\n"},
      {"type 6 name must end", "<divx>\n<div/>\n",
       "document\n  html_block 7 \"<divx>\\n<div/>\"\n"},
  });
}

TEST(BlockParserStructure, ContainerBlocks) {
  // Worked numbers: in "-\tfoo" the tab expands to column 4, so pad=4. Nine digits plus "." and
  // one space give pad=11, while ten digits are no marker. "  1.  a" gives pad=4 with off=2. A "-"
  // under "a" is a setext underline, not an empty item.
  runCases({
      {"block quote with laziness", "> a\nb\n> - c\nd\n",
       "document\n  block_quote\n    paragraph\n      text \"a\\nb\"\n    list bullet - tight\n"
       "      item pad=2\n        paragraph\n          text \"c\\nd\"\n"},
      {"dash tab word", "-\tfoo\n",
       "document\n  list bullet - tight\n    item pad=4\n      paragraph\n        text \"foo\"\n"},
      {"ordered 2 cannot interrupt a paragraph, 1 can", "a\n2. b\n\nc\n1) d\n",
       "document\n  paragraph\n    text \"a\\n2. b\"\n  paragraph\n    text \"c\"\n"
       "  list ordered 1) tight\n    item pad=3\n      paragraph\n        text \"d\"\n"},
      {"empty item cannot interrupt a paragraph", "a\n-\n\nb\n*\n",
       "document\n  heading 2\n    text \"a\"\n  paragraph\n    text \"b\\n*\"\n"},
      {"empty item then blank line ends it", "-\n\n  foo\n",
       "document\n  list bullet - tight\n    item pad=2\n  paragraph\n    text \"foo\"\n"},
      {"five spaces after marker start code in the item", "-     code\n",
       "document\n  list bullet - tight\n    item pad=2\n      code_block \"code\\n\"\n"},
      {"changing bullet starts a new list", "- a\n+ b\n1. c\n2) d\n",
       "document\n  list bullet - tight\n    item pad=2\n      paragraph\n        text \"a\"\n"
       "  list bullet + tight\n    item pad=2\n      paragraph\n        text \"b\"\n"
       "  list ordered 1. tight\n    item pad=3\n      paragraph\n        text \"c\"\n"
       "  list ordered 2) tight\n    item pad=3\n      paragraph\n        text \"d\"\n"},
      {"ten digits are not a marker", "1234567890. a\n\n123456789. b\n",
       "document\n  paragraph\n    text \"1234567890. a\"\n  list ordered 123456789. tight\n"
       "    item pad=11\n      paragraph\n        text \"b\"\n"},
      {"loose by blank between items", "- a\n\n- b\n",
       "document\n  list bullet - loose\n    item pad=2\n      paragraph\n        text \"a\"\n"
       "    item pad=2\n      paragraph\n        text \"b\"\n"},
      {"loose by blank between children", "- a\n\n  b\n- c\n",
       "document\n  list bullet - loose\n    item pad=2\n      paragraph\n        text \"a\"\n"
       "      paragraph\n        text \"b\"\n    item pad=2\n      paragraph\n        text \"c\"\n"},
      {"blank inside a nested item keeps the outer tight", "- a\n  - b\n\n    c\n- d\n",
       "document\n  list bullet - tight\n    item pad=2\n      paragraph\n        text \"a\"\n"
       "      list bullet - loose\n        item pad=2\n          paragraph\n            text \"b\"\n"
       "          paragraph\n            text \"c\"\n    item pad=2\n      paragraph\n"
       "        text \"d\"\n"},
      {"trailing blank lines keep a list tight", "- a\n- b\n\n\n",
       "document\n  list bullet - tight\n    item pad=2\n      paragraph\n        text \"a\"\n"
       "    item pad=2\n      paragraph\n        text \"b\"\n"},
      {"indented marker", "  1.  a\n",
       "document\n  list ordered 1. tight\n    item pad=4 off=2\n      paragraph\n        text \"a\"\n"},
      {"block quote marker with tabs", ">\t\tfoo\n",
       "document\n  block_quote\n    code_block \"  foo\\n\"\n"},
      {"blank lines in fenced code inside nested lists", "- a\n  - ```\n    x\n\n\n\n    y\n    ```\n",
       "document\n  list bullet - tight\n    item pad=2\n      paragraph\n        text \"a\"\n"
       "      list bullet - tight\n        item pad=2\n          code_block fenced \"\" \"x\\n\\n\\n\\ny\\n\"\n"},
  });
}

TEST(BlockParserPositions, BlocksCarryTheirSpans) {
  // Positions are 1-based line:column. In the UTF-16 case é counts as one column and 😀 as two.
  // Indented code ends at 2:5, the column of "c", while the document runs on to the empty last
  // line at 3:0.
  runCases(
      {
          {"paragraph and heading", "# a\n\nbc\nd\n",
           "document @1:1-4:1\n  heading 1 @1:1-1:3\n    text \"a\"\n  paragraph @3:1-4:1\n"
           "    text \"bc\\nd\"\n"},
          {"columns count UTF-16 units", "> é😀\n>  x\n",
           "document @1:1-2:4\n  block_quote @1:1-2:4\n    paragraph @1:3-2:4\n      text \"é😀\\nx\"\n"},
          {"non-ASCII before a nested block", "- é\n  > b\n",
           "document @1:1-2:5\n  list bullet - tight @1:1-2:5\n    item pad=2 @1:1-2:5\n"
           "      paragraph @1:3-1:3\n        text \"é\"\n      block_quote @2:3-2:5\n"
           "        paragraph @2:5-2:5\n          text \"b\"\n"},
          {"closing fence ends at its run", "```\na\n  ```  \n",
           "document @1:1-3:5\n  code_block fenced \"\" \"a\\n\" @1:1-3:5\n"},
          {"indented code ends at its last non-blank line", "    ab\n    c\n\n",
           "document @1:1-3:0\n  code_block \"ab\\nc\\n\" @1:5-2:5\n"},
          {"empty item ends after its marker", "1. \n",
           "document @1:1-1:3\n  list ordered 1. tight @1:1-1:3\n    item pad=3 @1:1-1:3\n"},
          {"list ends where its last item ends", "- a\n\n\nb\n",
           "document @1:1-4:1\n  list bullet - tight @1:1-1:3\n    item pad=2 @1:1-1:3\n"
           "      paragraph @1:3-1:3\n        text \"a\"\n  paragraph @4:1-4:1\n    text \"b\"\n"},
      },
      true);
}

TEST(BlockParserLimits, MaxDepthRaisesCodedError) {
  // Four nested quotes against a limit of 3. The details record the limit and the depth reached
  // (4) as doubles, and the kind as a string.
  try {
    parseBlocks("> > > > a\n", BlockOptions{3});
    FAIL() << "expected md/limit-exceeded";
  } catch (const ContractError& e) {
    EXPECT_EQ(e.code(), "md/limit-exceeded");
    EXPECT_EQ(e.message(), "md.parse: nesting depth exceeded limit (3)");
    ASSERT_NE(e.find("kind"), nullptr);
    EXPECT_EQ(std::get<std::string>(*e.find("kind")), "maxDepth");
    EXPECT_EQ(std::get<double>(*e.find("limit")), 3.0);
    EXPECT_EQ(std::get<double>(*e.find("depth")), 4.0);
  }
  // Leaf blocks count too: the paragraph here is at depth 3.
  EXPECT_NO_THROW(parseBlocks("> > a\n", BlockOptions{3}));
  // Here the paragraph is at depth 4, one past the limit.
  EXPECT_THROW(parseBlocks("> > > a\n", BlockOptions{3}), ContractError);
  // The list and its item both count.
  EXPECT_THROW(parseBlocks("> - a\n", BlockOptions{2}), ContractError);
  try {
    // 1001 quote markers against a limit of 1000; the limit appears in the message as given.
    parseBlocks(std::string(1001, '>'), BlockOptions{1000});
    FAIL();
  } catch (const ContractError& e) {
    EXPECT_EQ(e.message(), "md.parse: nesting depth exceeded limit (1000)");
  }
}

TEST(BlockParserLimits, DeepNestingNeedsNoRecursion) {
  // 20000 quote markers on each line: the second line continues every level, and the count follows
  // firstChild down the chain.
  const int depth = 20000;
  Tree quotes = parseBlocks(std::string(depth, '>') + " a\n" + std::string(depth, '>') + " b\n", {});
  int levels = 0;
  for (const Node* n = quotes.document->firstChild; n; n = n->firstChild) {
    if (n->type == T_BLOCK_QUOTE) ++levels;
  }
  EXPECT_EQ(levels, depth);

  std::string lists;
  // 2000 lists, each item indented two spaces more than the last. The 200000 blank lines must not
  // close them, because "z" at 4000 spaces still belongs to the deepest item.
  for (int i = 0; i < 2000; ++i) lists += std::string(static_cast<std::size_t>(i) * 2, ' ') + "- a\n";
  lists += std::string(200000, '\n');
  lists += std::string(2000 * 2, ' ') + "z\n";
  Tree tree = parseBlocks(lists, {});
  const Node* n = tree.document;
  int listLevels = 0;
  // The walk follows lastChild until it reaches a node whose last child is a paragraph, counting
  // every list on the way.
  while (n->lastChild && n->lastChild->type != T_PARAGRAPH) {
    n = n->lastChild;
    if (n->type == T_LIST) ++listLevels;
  }
  EXPECT_EQ(listLevels, 2000);
  EXPECT_EQ(n->lastChild->firstChild->literal, "z");
}

TEST(LinkRefsBlocks, DefinitionsLeaveTheTree) {
  // Definition-only paragraphs leave the tree but keep the document's span. A "===" line under
  // definitions alone stays text, and a definition cannot interrupt a paragraph.
  runCases(
      {
          {"definition-only paragraph removed, text after keeps its lines",
           "[a]: /u\n\n[b]: /v 'T'\n[c]: </w x>\nrest\n",
           "document @1:1-5:4\n  paragraph @5:1-5:4\n    text \"rest\"\n"},
          {"setext under definitions only is no heading", "[a]: /u\n===\n",
           "document @1:1-2:3\n  paragraph @1:1-2:3\n    text \"===\"\n"},
          {"setext under definitions and text", "[a]: /u\nT\n---\n",
           "document @1:1-3:3\n  heading 2 @1:1-3:3\n    text \"T\"\n"},
          {"definitions then a thematic break", "[a]: /u\n---\n",
           "document @1:1-2:3\n  thematic_break @2:1-2:3\n"},
          {"title on next line followed by text", "[a]: /u\n\"t\" x\n",
           "document @1:1-2:5\n  paragraph @2:1-2:5\n    text \"\"t\" x\"\n"},
          {"definition cannot interrupt a paragraph", "x\n[a]: /u\n",
           "document @1:1-2:7\n  paragraph @1:1-2:7\n    text \"x\\n[a]: /u\"\n"},
      },
      true);
  // "Foo" and "FOO" share a key and the first wins, so there are 3 entries. "ß" is stored under
  // "SS", and a definition inside a block quote also enters the map.
  Tree tree = parseBlocks("[Foo]: /first\n[FOO]: /second\n[ß]: /ss\n> [q]: /quoted\n", {});
  ASSERT_EQ(tree.refmap.size(), 3u);
  EXPECT_EQ(tree.refmap.at("FOO").destination, "/first");
  EXPECT_EQ(tree.refmap.at("SS").destination, "/ss");
  EXPECT_EQ(tree.refmap.at("Q").destination, "/quoted");
}

TEST(LinkRefsBlocks, ListTightnessSeesDefinitionsStillInPlace) {
  // The definition paragraph is removed only when the document closes, after
  // the list has already compared its children's lines.
  EXPECT_EQ(blocks("- a\n\n  [r]: /u\n- b\n"),
            "document\n  list bullet - loose\n    item pad=2\n      paragraph\n        text \"a\"\n"
            "    item pad=2\n      paragraph\n        text \"b\"\n");
}

TEST(TableBlocks, Recognition) {
  // Short rows are padded with empty cells and extra cells ("7") are dropped; each cell takes its
  // column's alignment. A cell count that differs from the delimiter row, or a pipe-less delimiter
  // under text, leaves a paragraph.
  runCases({
      {"basic with alignment", "| a | b | c | d |\n|:-|-:|:-:|---|\n| 1 | 2 |\n|3|4|5|6|7|\n",
       "document\n  table left right center -\n    table_row\n      table_cell \"a\" left\n"
       "      table_cell \"b\" right\n      table_cell \"c\" center\n      table_cell \"d\"\n"
       "    table_row\n      table_cell \"1\" left\n      table_cell \"2\" right\n"
       "      table_cell \"\" center\n      table_cell \"\"\n    table_row\n"
       "      table_cell \"3\" left\n      table_cell \"4\" right\n      table_cell \"5\" center\n"
       "      table_cell \"6\"\n"},
      {"no outer pipes", "a | b\n--|--\nc | d\n\ne\n",
       "document\n  table - -\n    table_row\n      table_cell \"a\"\n      table_cell \"b\"\n"
       "    table_row\n      table_cell \"c\"\n      table_cell \"d\"\n  paragraph\n    text \"e\"\n"},
      {"escaped pipes, trailing one included", "| `a\\|b` | c |\n|-|-|\n| d | e\\|\n",
       "document\n  table - -\n    table_row\n      table_cell \"`a|b`\"\n      table_cell \"c\"\n"
       "    table_row\n      table_cell \"d\"\n      table_cell \"e|\"\n"},
      {"cell count mismatch stays text", "| a | b | c |\n|-|-|\n",
       "document\n  paragraph\n    text \"| a | b | c |\\n|-|-|\"\n"},
      {"text above the header keeps the paragraph", "x\n| a |\n|---|\n",
       "document\n  paragraph\n    text \"x\\n| a |\\n|---|\"\n"},
      {"header without pipe", "a\n|-|\n", "document\n  paragraph\n    text \"a\\n|-|\"\n"},
      {"delimiter row needs dashes", "| a |\n| : |\n",
       "document\n  paragraph\n    text \"| a |\\n| : |\"\n"},
      {"dash line under a header row is a setext heading", "a | b\n---\n",
       "document\n  heading 2\n    text \"a | b\"\n"},
      {"table inside a list item", "- | a |\n  | - |\n  | b |\n",
       "document\n  list bullet - tight\n    item pad=2\n      table -\n        table_row\n"
       "          table_cell \"a\"\n        table_row\n          table_cell \"b\"\n"},
  });
}

TEST(TableBlocks, RowHelpers) {
  // Outer pipes and surrounding spaces are trimmed and \| becomes a literal pipe. The trailing \\|
  // gives one cell \|, its last pipe kept as text.
  EXPECT_EQ(block::splitRowCells(" | a | b\\|c | \\\\| "), (std::vector<std::string>{"a", "b|c", "\\|"}));
  EXPECT_EQ(block::splitRowCells("a"), (std::vector<std::string>{"a"}));
  EXPECT_FALSE(block::parseDelimiterRow("").ok);
  EXPECT_FALSE(block::parseDelimiterRow("|").ok);
  EXPECT_FALSE(block::parseDelimiterRow("-|x").ok);
  EXPECT_FALSE(block::parseDelimiterRow(":-:-").ok);
  // The second argument is the expected column count: 2 matches this row, 3 does not.
  EXPECT_TRUE(block::parseDelimiterRow(" :- | -: ", 2).ok);
  EXPECT_FALSE(block::parseDelimiterRow(" :- | -: ", 3).ok);
}

TEST(TaskListBlocks, Markers) {
  // "[X]" counts as checked. "[x]c" with no space after it, and "[y]", stay text.
  runCases({
      {"checked and unchecked", "- [ ] a\n- [X]\tb\n- [x]c\n- [y] d\n",
       "document\n  list bullet - tight\n    item pad=2 [ ]\n      paragraph\n        text \"a\"\n"
       "    item pad=2 [x]\n      paragraph\n        text \"b\"\n    item pad=2\n      paragraph\n"
       "        text \"[x]c\"\n    item pad=2\n      paragraph\n        text \"[y] d\"\n"},
      {"only the first paragraph of an item", "- > [ ] a\n\n[ ] b\n",
       "document\n  list bullet - tight\n    item pad=2\n      block_quote\n        paragraph\n"
       "          text \"[ ] a\"\n  paragraph\n    text \"[ ] b\"\n"},
  });
}

TEST(BlockParserInline, CallbackSeesInlineBlocksInDocumentOrder) {
  // The callback receives each block that holds inline content, in document order. This includes
  // the empty cell that pads the short last row.
  std::vector<std::string> seen;
  Tree tree = parseBlocks("# h\n\n> p\n\n| a | b |\n|-|-|\n| c |\n",
                          BlockOptions{}, [&](Tree&, Node* block, const RefMap&) {
                            seen.push_back(std::string(typeName(block->type)) + ":" +
                                           std::string(block->stringContent()));
                          });
  EXPECT_EQ(seen, (std::vector<std::string>{"heading:h", "paragraph:p\n", "table_cell:a",
                                            "table_cell:b", "table_cell:c", "table_cell:"}));
}

TEST(HtmlSyntaxTags, OpenAndClosingTags) {
  // open and close are the expected match lengths from the given offset, and 0 means no match.
  struct TagCase {
    const char* text;
    std::size_t open;
    std::size_t close;
  };
  const std::vector<TagCase> cases = {
      {"<a>", 3, 0},
      {"<a/>", 4, 0},
      {"<bab-1 c d=e f = 'g' h=\"i j\" />x", 31, 0},
      {"<a\nhref='x'\n>", 13, 0},
      {"<a href=x/>", 11, 0},
      {"<a b=>", 0, 0},
      {"<a b='c>", 0, 0},
      {"<a b=c=d>", 0, 0},
      {"<a b='c'd>", 0, 0},
      {"<a _:.-b>", 9, 0},
      {"<a .b>", 0, 0},
      {"<1a>", 0, 0},
      {"< a>", 0, 0},
      {"<a", 0, 0},
      {"</a>", 0, 4},
      {"</a \n>", 0, 6},
      {"</a b>", 0, 0},
      {"</>", 0, 0},
  };
  for (const TagCase& c : cases) {
    EXPECT_EQ(matchOpenTag(c.text, 0), c.open) << c.text;
    EXPECT_EQ(matchCloseTag(c.text, 0), c.close) << c.text;
  }
  // Matching starts at the given offset, and the length is counted from there.
  EXPECT_EQ(matchOpenTag("x <b> y", 2), 3u);
}

}  // namespace
}  // namespace pw::md
