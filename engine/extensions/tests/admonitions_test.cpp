/*
 * Tests the admonition extension in four ways. It checks the rewrite of indented `!!! kind
 * "title"` blocks into `> [!KIND:title]` quotes, and how alert quotes render as boxes. It also
 * checks the node's kind and title data, and the lowering of bare nodes. The box helper builds the
 * expected HTML for one admonition, and two table-driven tests run cases under SCOPED_TRACE so
 * each failure names its case.
 */
#include <gtest/gtest.h>

#include "extensions.h"

namespace pw::md::ext {
namespace {

std::string box(std::string_view kind, std::string_view title, std::string_view inner) {
  return "<div class=\"admonition admonition-" + std::string(kind) +
         "\">\n<p class=\"admonition-title\">" + std::string(title) + "</p>\n" + std::string(inner) +
         "</div>\n";
}

// Each test builds its own engine with only mdAdmonitions installed.
Engine admonitionEngine() {
  Engine md = createMd();
  md.use(mdAdmonitions());
  return md;
}

struct RewriteCase {
  const char* name;
  std::string_view source;
  std::string_view expected;
};

// These cases pin down the header rules. The kind is upper-cased, the title follows a colon, and
// an empty title is dropped. Body lines need four columns of indent, and a tab counts as four.
// Only four columns are removed, and a blank inner line becomes "> ". A malformed header or
// unknown kind leaves the text unchanged.
TEST(IndentedAdmonitions, RewrittenAsAlerts) {
  const RewriteCase cases[] = {
      {"kind and title", "!!! Warning \"Careful\"\n    Mind the gap.\n",
       "> [!WARNING:Careful]\n> Mind the gap.\n\n"},
      {"tab indent, empty title, blanks around", "!!!\tnote \"\" \n\tx", "> [!NOTE]\n> x\n"},
      {"blank line inside the body", "!!! tip\n    a\n\n    b\nafter", "> [!TIP]\n> a\n> \n> b\n\nafter"},
      {"blank line then plain text ends it", "!!! tip\n    a\n\nafter", "> [!TIP]\n> a\n\n\nafter"},
      {"three spaces are not a body", "!!! tip\n   a", "> [!TIP]\n\n   a"},
      {"only four columns removed", "!!! info\n      deeper", "> [!INFO]\n>   deeper\n"},
      {"two boxes in a row", "!!! note\n    a\n!!! danger\n    b", "> [!NOTE]\n> a\n\n> [!DANGER]\n> b\n"},
      {"unknown kind", "!!! todo\n    x", "!!! todo\n    x"},
      {"no blank after the marks", "!!!note\n    x", "!!!note\n    x"},
      {"unclosed title", "!!! note \"open\n    x", "!!! note \"open\n    x"},
      {"title without a blank before it", "!!! note\"t\"\n    x", "!!! note\"t\"\n    x"},
      {"extra word", "!!! note extra\n    x", "!!! note extra\n    x"},
      {"not at the line start", "x !!! note\n    y", "x !!! note\n    y"},
      // CR LF lines are read like LF lines; untouched lines keep their CR.
      {"CR LF", "!!! note \"T\"\r\n    a\r\n\r\n    b\r\nafter\r\n", "> [!NOTE:T]\n> a\n> \n> b\n\nafter\r\n"},
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(preprocessMkdocsAdmonitions(c.source), c.expected);
  }
}

struct RenderCase {
  const char* name;
  std::string_view source;
  // The expected text is a std::string because box builds it at run time.
  std::string expected;
};

// A known marker must open the first paragraph. Text after it makes a box only if the test shows
// formatting there; plain trailing text leaves an ordinary quote. The title is escaped, and an
// empty title falls back to the capitalised kind.
TEST(AdmonitionAlerts, BlockQuotesWithAMarker) {
  const RenderCase cases[] = {
      {"marker alone on its line", "> [!tip]\n> Hello", box("tip", "Tip", "<p>Hello</p>\n")},
      {"title, escaped", "> [!NOTE:Fish & \"Chips\"]\n> x",
       box("note", "Fish &amp; &quot;Chips&quot;", "<p>x</p>\n")},
      {"empty title takes the kind", "> [!Caution:]\n> x", box("caution", "Caution", "<p>x</p>\n")},
      {"hard break after the marker", "> [!INFO]\\\n> x", box("info", "Info", "<p>x</p>\n")},
      {"formatted text after the marker", "> [!WARNING] **bold** rest",
       box("warning", "Warning", "<p><strong>bold</strong> rest</p>\n")},
      {"marker only", "> [!IMPORTANT]", box("important", "Important", "")},
      {"marker paragraph dropped, later blocks kept", "> [!DANGER]\n>\n> one\n>\n> - two",
       box("danger", "Danger", "<p>one</p>\n<ul>\n<li>two</li>\n</ul>\n")},
      {"nested", "> [!NOTE]\n> > [!TIP]\n> > inner",
       box("note", "Note", box("tip", "Tip", "<p>inner</p>\n"))},
      {"plain text after the marker", "> [!TIP] more text",
       "<blockquote>\n<p>[!TIP] more text</p>\n</blockquote>\n"},
      {"unknown kind", "> [!TODO]\n> x", "<blockquote>\n<p>[!TODO]\nx</p>\n</blockquote>\n"},
      {"marker not first", "> text\n> [!NOTE]", "<blockquote>\n<p>text\n[!NOTE]</p>\n</blockquote>\n"},
      {"first block not a paragraph", "> - [!NOTE]",
       "<blockquote>\n<ul>\n<li>[!NOTE]</li>\n</ul>\n</blockquote>\n"},
      {"indented form", "!!! Warning \"Careful\"\n    Mind the gap.\n",
       box("warning", "Careful", "<p>Mind the gap.</p>\n")},
  };
  Engine md = admonitionEngine();
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(md.renderHtml(c.source), c.expected);
  }
}

TEST(AdmonitionAlerts, NodeCarriesKindAndTitle) {
  Engine md = admonitionEngine();
  // The kind is stored lower-cased, while the title keeps its written case.
  Tree tree = md.parse("> [!Note:As Written]\n> x");
  Node* made = tree.document->firstChild;
  ASSERT_EQ(made->type, T_ADMONITION);
  ASSERT_TRUE(made->ext().data);
  EXPECT_EQ(made->ext().data->kind, "note");
  EXPECT_EQ(made->ext().data->title, "As Written");
  EXPECT_EQ(made->firstChild->type, T_PARAGRAPH);
  EXPECT_EQ(made->firstChild->firstChild->literal, "x");
}

TEST(AdmonitionAlerts, UnknownIndentedKindStaysAParagraph) {
  Engine md = admonitionEngine();
  EXPECT_TRUE(md.renderHtml("!!! todo\n    x\n").starts_with("<p>!!! todo"));
}

TEST(AdmonitionOutput, MissingKindLowersAsNote) {
  Tree tree;
  // A bare T_ADMONITION with no data lowers as a note titled "Note" with no body.
  tree.document->appendChild(tree.makeNode(T_ADMONITION));
  lowerAdmonitionsToHtml(tree);
  EXPECT_EQ(renderHtml(tree.document), box("note", "Note", ""));
}

TEST(AdmonitionOutput, CrLfSourceRendersLikeLf) {
  Engine md = admonitionEngine();
  std::string lf = "!!! tip \"T\"\n    a\n\n    b\n\n> [!NOTE]\n> c\n";
  std::string crlf;
  // Puts a carriage return before each line feed to build the CR LF copy.
  for (char c : lf) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  std::string expected = md.renderHtml(lf);
  // The LF rendering is first pinned to known boxes, so the CR LF comparison checks against
  // correct output.
  EXPECT_EQ(expected, box("tip", "T", "<p>a</p>\n<p>b</p>\n") + box("note", "Note", "<p>c</p>\n"));
  EXPECT_EQ(md.renderHtml(crlf), expected);
}

}  // namespace
}  // namespace pw::md::ext
