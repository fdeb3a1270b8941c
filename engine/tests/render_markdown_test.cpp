// Markdown writer: exact output for the block and inline forms. The round trip
// over the CommonMark examples (round_trip_test.cpp) checks that what is
// written reads back as the same tree; these pin down the chosen spelling.
#include <gtest/gtest.h>

#include <string>

#include "md.h"

namespace pw::md {
namespace {

std::string written(std::string_view markdown) {
  ParseOptions options;
  options.inlines.extendedAutolinks = false;
  Tree tree = parse(markdown, options);
  return renderMarkdown(tree.document);
}

struct WriteCase {
  const char* what;
  const char* markdown;
  const char* expected;
};

class RenderMarkdownCaseTest : public testing::TestWithParam<WriteCase> {};

TEST_P(RenderMarkdownCaseTest, WritesExpectedMarkdown) {
  EXPECT_EQ(written(GetParam().markdown), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, RenderMarkdownCaseTest,
    testing::Values(
        WriteCase{"heading then paragraph", "Hi\n==\ntext", "# Hi\n\ntext\n"},
        WriteCase{"tight list", "- a\n- b", "- a\n- b\n"},
        WriteCase{"loose list", "- a\n\n- b", "- a\n\n- b\n"},
        WriteCase{"loose item with two paragraphs", "- a\n\n  b\n- c", "- a\n\n  b\n\n- c\n"},
        WriteCase{"ordered from 0", "0. a\n1. b", "0. a\n1. b\n"},
        WriteCase{"paren delimiter and start", "3) a\n4) b", "3) a\n4) b\n"},
        WriteCase{"bullet char kept", "* a\n* b", "* a\n* b\n"},
        WriteCase{"task items", "- [x] a\n- [ ] b", "- [x] a\n- [ ] b\n"},
        WriteCase{"empty item", "- a\n-\n- c", "- a\n- \n- c\n"},
        WriteCase{"nested list and quote", "- a\n  - b\n\n    > c\n- d",
                  "- a\n  - b\n\n    > c\n- d\n"},
        WriteCase{"side-by-side lists take other markers", "- a\n\n[x]: /u\n- b\n\n[y]: /u\n- c",
                  "- a\n\n* b\n\n- c\n"},
        WriteCase{"side-by-side ordered lists", "1. a\n\n[x]: /u\n1. b", "1. a\n\n1) b\n"},
        WriteCase{"quote then paragraph in a tight item", "- > a\n  >\n  b", "- > a\n  >\n  b\n"},
        WriteCase{"quote with blank line", "> a\n>\n> b", "> a\n>\n> b\n"},
        WriteCase{"fence in a quote", "> ```\n> x\n>\n> ```", "> ```\n> x\n>\n> ```\n"},
        WriteCase{"fence longer than backtick lines", "~~~\n````\n  ```\n~~~",
                  "`````\n````\n  ```\n`````\n"},
        WriteCase{"info with backtick takes tildes", "~~~ a`b\nx\n~~~", "~~~a`b\nx\n~~~\n"},
        WriteCase{"info escapes kept", "~~~ a\\\\*b &amp;copy;\nx\n~~~",
                  "```a\\\\*b \\&copy;\nx\n```\n"},
        WriteCase{"empty code block", "```\n```", "```\n```\n"},
        WriteCase{"code block of one blank line", "```\n\n```", "```\n\n```\n"},
        WriteCase{"indented code becomes fenced", "    x", "```\nx\n```\n"},
        WriteCase{"thematic break", "a\n\n***\n\nb", "a\n\n---\n\nb\n"},
        WriteCase{"break under a dash marker", "- ***", "- ***\n"},
        WriteCase{"html block", "<div>\n*x*\n</div>", "<div>\n*x*\n</div>\n"},
        WriteCase{"multi-line heading is underlined", "Foo\nBar\n---", "Foo\nBar\n---\n"},
        WriteCase{"closing hashes escaped", "# foo \\#", "# foo \\#\n"},
        WriteCase{"table", "| a | b |\n|:-|:-:|\n| c |", "| a | b |\n| :--- | :---: |\n| c |  |\n"},
        WriteCase{"pipe in table cell", "| `a\\|b` |\n| --- |\n| c \\| d |",
                  "| `a\\|b` |\n| --- |\n| c \\| d |\n"}));

INSTANTIATE_TEST_SUITE_P(
    Inlines, RenderMarkdownCaseTest,
    testing::Values(
        WriteCase{"escaped list marker", "1\\. not a list", "1\\. not a list\n"},
        WriteCase{"escaped block starts",
                  "\\- a\n\\+ b\n\\## c\n\\=\\=", "\\- a\n\\+ b\n\\## c\n\\==\n"},
        WriteCase{"dashes that would make a break", "\\--- -", "\\--- -\n"},
        WriteCase{"line that would make a table", "a | b\n\\-\\-|--", "a | b\n\\--|--\n"},
        WriteCase{"raw html line that would open a quote", "a <b\n    >", "a <b\n    >\n"},
        WriteCase{"special characters", "\\*a\\_b\\[c\\]\\<d\\>\\~e\\`f\\\\g",
                  "\\*a\\_b\\[c\\]\\<d\\>\\~e\\`f\\\\g\n"},
        WriteCase{"emphasis", "_a_ __b__ ***c***", "*a* **b** *__c__*\n"},
        WriteCase{"emphasis inside emphasis", "*_foo_*", "*_foo_*\n"},
        WriteCase{"strong inside emphasis", "*foo**bar***", "*foo**bar***\n"},
        WriteCase{"emphasis after emphasis", "*a*_b_ **c**__d__", "*a*_b_ **c**__d__\n"},
        WriteCase{"no underscore inside a word", "a*b**c***", "a*b**c***\n"},
        WriteCase{"strikethrough by count", "~~x~~ ~y~", "~~x~~ ~y~\n"},
        WriteCase{"code spans", "`` a`b `` `` `a `` ` `", "``a`b`` `` `a `` ` `\n"},
        WriteCase{"hard break", "a\\\nb", "a\\\nb\n"}, WriteCase{"soft break", "a\nb", "a\nb\n"},
        WriteCase{"references only escaped when real", "\\&ouml; AT&T &#38;amp;",
                  "\\&ouml; AT&T \\&amp;\n"},
        WriteCase{"edge white space as references", "&#32;a&#9;", "&#32;a&#9;\n"},
        WriteCase{"bang before a link", "\\![a](b)", "\\![a](b)\n"},
        WriteCase{"reference link written inline", "[a][r]\n\n[r]: /u 'T \"q\"'",
                  "[a](/u \"T \\\"q\\\"\")\n"},
        WriteCase{"image", "![a *b*](/i.png)", "![a *b*](/i.png)\n"},
        WriteCase{"autolink", "<http://x.y/(z)>", "[http://x.y/(z)](http://x.y/\\(z\\))\n"},
        WriteCase{"empty destination with title", "[a](<> \"t\")", "[a](<> \"t\")\n"},
        WriteCase{"raw inline html", "a <b>c</b>", "a <b>c</b>\n"}));

// Parsed destinations are already percent-encoded; a tree built by hand can
// still carry spaces, angle brackets and line breaks.
TEST(RenderMarkdownTest, DestinationNeedingAngleBrackets) {
  Tree tree;
  Node* doc = tree.makeNode(T_DOCUMENT);
  Node* para = tree.makeNode(T_PARAGRAPH);
  doc->appendChild(para);
  Node* link = tree.makeNode(T_LINK);
  link->edit().destination = tree.store("a b<c>\\d\r\ne");
  link->edit().title = tree.store("say \"hi\"");
  para->appendChild(link);
  Node* text = tree.makeNode(T_TEXT);
  text->literal = tree.store("x");
  link->appendChild(text);
  EXPECT_EQ(renderMarkdown(doc), "[x](<a b\\<c\\>\\\\d%0Ae> \"say \\\"hi\\\"\")\n");
}

// Fields left unset take the defaults: "-" bullets, ordered from 1 with ".".
TEST(RenderMarkdownTest, ListDefaultsForUnsetFields) {
  Tree tree;
  Node* doc = tree.makeNode(T_DOCUMENT);
  Node* list = tree.makeNode(T_LIST);
  doc->appendChild(list);
  for (const char* word : {"a", "b"}) {
    Node* item = tree.makeNode(T_ITEM);
    Node* para = tree.makeNode(T_PARAGRAPH);
    Node* text = tree.makeNode(T_TEXT);
    text->literal = tree.store(word);
    para->appendChild(text);
    item->appendChild(para);
    list->appendChild(item);
  }
  EXPECT_EQ(renderMarkdown(doc), "- a\n- b\n");
  list->edit().listType = ListType::Ordered;
  EXPECT_EQ(renderMarkdown(doc), "1. a\n2. b\n");
  list->edit().listTight = false;
  EXPECT_EQ(renderMarkdown(doc), "1. a\n\n2. b\n");
}

TEST(RenderMarkdownTest, KindsWithoutMarkdownFormWriteNothing) {
  Tree tree;
  Node* doc = tree.makeNode(T_DOCUMENT);
  Node* para = tree.makeNode(T_PARAGRAPH);
  doc->appendChild(para);
  Node* text = tree.makeNode(T_TEXT);
  text->literal = tree.store("a");
  para->appendChild(text);
  para->appendChild(tree.makeNode(T_FOOTNOTE_REF));
  Node* math = tree.makeNode(T_MATH_INLINE);
  math->literal = tree.store("x");
  para->appendChild(math);
  doc->appendChild(tree.makeNode(T_TABLE));  // no rows
  EXPECT_EQ(renderMarkdown(doc), "a\n\n");
}

TEST(RenderMarkdownTest, FacadeWritesThroughItsParse) {
  Engine md = createMd();
  EXPECT_EQ(md.renderMarkdown("Title\n---\n\n* one\n* two\n"), "## Title\n\n* one\n* two\n");
}

TEST(RenderMarkdownTest, NullRootIsRenderError) {
  try {
    renderMarkdown(nullptr);
    FAIL() << "no error";
  } catch (const RenderError& e) {
    EXPECT_EQ(e.code(), "md/render-invalid-root");
    EXPECT_EQ(e.message(), "renderMarkdown: invalid AST root (expected document node, got null)");
    const ContextValue* got = e.find("gotType");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::get<std::string>(*got), "null");
  }
}

}  // namespace
}  // namespace pw::md
