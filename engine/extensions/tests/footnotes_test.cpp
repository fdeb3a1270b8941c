/*
 * Tests the footnote extension in several ways. It checks how stripFootnoteDefs cuts definition
 * lines with their continuations out of the source, and how references are numbered by first use
 * in reading order. It also checks what expandFootnoteRefs reports, and how the footnote section
 * is escaped or left out. The ref, item and section helpers build the expected HTML.
 */
#include <gtest/gtest.h>

#include <map>

#include "extensions.h"

namespace pw::md::ext {
namespace {

using Defs = std::map<std::string, std::string>;

// Copies into an ordered map, so comparison and failure output follow key order.
Defs sorted(const std::unordered_map<std::string, std::string>& defs) {
  return Defs(defs.begin(), defs.end());
}

std::string ref(std::string_view id, int num) {
  return "<sup class=\"footnote-ref\"><a href=\"#fn-" + std::string(id) + "\" id=\"fnref-" +
         std::string(id) + "\">" + std::to_string(num) + "</a></sup>";
}

std::string item(std::string_view id, std::string_view text) {
  return "<li id=\"fn-" + std::string(id) + "\"><p>" + std::string(text) + " <a href=\"#fnref-" +
         std::string(id) + "\" class=\"footnote-back\">&#8617;</a></p></li>\n";
}

std::string section(const std::string& items) {
  return "<section class=\"footnotes\">\n<ol>\n" + items + "</ol>\n</section>\n";
}

Engine footnoteEngine() {
  Engine md = createMd();
  md.use(mdFootnotes());
  return md;
}

struct DefsCase {
  const char* name;
  std::string_view source;
  std::string_view rest;
  Defs defs;
};

// Each definition and its continuation lines collapse to one empty line. Only one blank after the
// colon is dropped, and later definitions win. Fenced code gives no protection. A definition must
// start in the first column with a non-empty id that has no white space.
TEST(FootnoteDefs, LinesCutAndContinued) {
  const DefsCase cases[] = {
      {"one definition", "Text[^1]\n\n[^1]: Note\n", "Text[^1]\n\n\n", {{"1", "Note"}}},
      {"one blank after the colon is dropped", "[^a]:  two\n[^b]:\tx\n[^c]:y", "\n\n", {{"a", " two"}, {"b", "x"}, {"c", "y"}}},
      {"indented lines and a blank line between them",
       "[^a]: first\n  second\n\n\tthird\nafter", "\nafter", {{"a", "first\nsecond\n\nthird"}}},
      {"blank line not followed by an indented line ends it", "[^a]: x\n\nplain", "\n\nplain", {{"a", "x"}}},
      {"blank-only line ends it", "[^a]: x\n  \n  y", "\n  \n  y", {{"a", "x"}}},
      {"a later definition replaces an earlier one", "[^a]: one\n[^a]: two", "\n", {{"a", "two"}}},
      {"inside a fenced code block too", "```\n[^a]: x\n```", "```\n\n```", {{"a", "x"}}},
      {"not in the first column", " [^a]: x", " [^a]: x", {}},
      {"white space in the id", "[^a b]: x", "[^a b]: x", {}},
      {"empty id", "[^]: x", "[^]: x", {}},
      {"no colon", "[^a] x", "[^a] x", {}},
      // CR LF lines are read like LF lines; kept lines keep their CR.
      {"CR LF", "Text[^1]\r\n\r\n[^1]: Note\r\n  more\r\n\r\n  last\r\nafter\r\n",
       "Text[^1]\r\n\r\n\nafter\r\n", {{"1", "Note\nmore\n\nlast"}}},
  };
  for (const DefsCase& c : cases) {
    SCOPED_TRACE(c.name);
    FootnoteDefsCut cut = stripFootnoteDefs(c.source);
    EXPECT_EQ(cut.rest, c.rest);
    EXPECT_EQ(sorted(cut.defs), c.defs);
  }
}

TEST(FootnoteRefs, NumberedByFirstReference) {
  Engine md = footnoteEngine();
  std::string html = md.renderHtml(
      "A[^1] b[^1] c[^2] d[^x] e[^ 1] `[^2]`.\n"
      "\n"
      "[^1]: One & *raw*\n"
      "[^2]: Two\n"
      "[^3]: Never referenced\n");
  // Repeated ids reuse their number. Undefined ids, malformed ids and code spans stay literal
  // text. Unreferenced definitions are left out, and definition text is escaped but not parsed as
  // Markdown.
  EXPECT_EQ(html, "<p>A" + ref("1", 1) + " b" + ref("1", 1) + " c" + ref("2", 2) +
                      " d[^x] e[^ 1] <code>[^2]</code>.</p>\n" +
                      section(item("1", "One &amp; *raw*") + item("2", "Two")));
}

// Numbers follow reading order, also when references sit at different depths.
TEST(FootnoteRefs, OrderFollowsTheDocumentAcrossNesting) {
  Engine md = footnoteEngine();
  Tree tree = md.parse(
      "a[^p] *b[^q]* c[^r]\n\n"
      "- [link [^s]](/u)\n\n"
      "[^p]: P\n[^q]: Q\n[^r]: R\n[^s]: S\n");
  ASSERT_TRUE(tree.footnotes);
  EXPECT_EQ(tree.footnotes->order, (std::vector<std::string>{"p", "q", "r", "s"}));
  std::string html = md.render(tree);
  EXPECT_NE(html.find("<em>b" + ref("q", 2) + "</em> c" + ref("r", 3)), std::string::npos) << html;
  EXPECT_NE(html.find("<a href=\"/u\">link " + ref("s", 4) + "</a>"), std::string::npos) << html;
}

TEST(FootnoteRefs, ExpandReportsNumbersAndKeepsUndefinedAsText) {
  Tree tree = parse("x[^b] y[^a] z[^b] w[^none]");
  // Here the tree comes from a plain parse, and the definitions are passed in directly.
  FootnoteRefs refs = expandFootnoteRefs(tree, {{"a", "A"}, {"b", "B"}});
  EXPECT_EQ(refs.order, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(refs.used, (std::unordered_map<std::string, int>{{"b", 1}, {"a", 2}}));
  std::vector<Node*> made =
      findAll(tree.document, [](const Node* n) { return n->type == T_FOOTNOTE_REF; });
  ASSERT_EQ(made.size(), 3u);
  // Nodes come back in document order, so made[2] is the third reference and keeps number 1 for
  // "b".
  EXPECT_EQ(made[2]->ext().data->id, "b");
  EXPECT_EQ(made[2]->ext().data->num, 1);
  EXPECT_EQ(made[0]->prev->literal, "x");
  // The text around each reference is split into its own neighbouring text nodes.
  EXPECT_EQ(made[2]->next->literal, " w[^none]");
}

TEST(FootnoteOutput, IdsAndTextAreEscaped) {
  Engine md = footnoteEngine();
  std::string html = md.renderHtml("x[^a&b]\n\n[^a&b]: <i>\"q\"</i>\n  line two\n");
  // The id is escaped in every attribute, and a continuation line joins the text with a line feed.
  EXPECT_EQ(html, "<p>x" + ref("a&amp;b", 1) + "</p>\n" +
                      section(item("a&amp;b", "&lt;i&gt;&quot;q&quot;&lt;/i&gt;\nline two")));
}

TEST(FootnoteOutput, NoSectionWithoutReferences) {
  Engine md = footnoteEngine();
  EXPECT_EQ(md.renderHtml("Plain.\n\n[^a]: unused\n"), "<p>Plain.</p>\n");
  Tree tree = md.parse("No notes.");
  ASSERT_TRUE(tree.footnotes);
  // Even with no references, tree.footnotes is set and holds an empty order.
  EXPECT_TRUE(tree.footnotes->order.empty());
  // With no references or definitions, the HTML is returned unchanged.
  EXPECT_EQ(renderFootnotesHtml("<p>x</p>\n", {}, {}), "<p>x</p>\n");
}

TEST(FootnoteOutput, CrLfSourceRendersLikeLf) {
  Engine md = footnoteEngine();
  std::string lf = "Text[^n] and more[^m].\n\n[^n]: First\n  continued\n\n  again\n[^m]: Second\nTail\n";
  std::string crlf;
  // Builds the CR LF copy by putting a carriage return before each line feed.
  for (char c : lf) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  std::string expected = md.renderHtml(lf);
  EXPECT_NE(expected.find(item("n", "First\ncontinued\n\nagain")), std::string::npos) << expected;
  EXPECT_EQ(md.renderHtml(crlf), expected);
}

}  // namespace
}  // namespace pw::md::ext
