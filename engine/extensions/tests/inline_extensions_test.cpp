/*
 * Tests for the inline extension passes: finding and replacing text runs, math splitting and
 * rendering, emoji shortcodes, wiki links, highlight, sub- and superscript, triggers written as
 * character references, and the mermaid HTML rewrite. Most cases render Markdown through an engine
 * with a single extension installed and compare the whole HTML string. The text-run tests build
 * paragraphs by hand so that node boundaries fall exactly where each case needs them. Small
 * helpers turn a container's children or a list of math pieces into a compact string, so one
 * expectation checks order, kind and literal together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions.h"
#include "text_runs.h"

namespace pw::md::ext {
namespace {

// One Markdown source and the exact HTML its rendering must produce.
struct HtmlCase {
  const char* source;
  const char* html;
};

// Each call builds a fresh engine, so an extension installed for one case never affects another.
std::string renderWith(std::shared_ptr<const Extension> extension, std::string_view source) {
  Engine md = createMd();
  md.use(std::move(extension));
  return md.renderHtml(source);
}

// Kinds and literals of a block's children: "text:a|math_inline:b".
std::string describeChildren(const Node* parent) {
  std::string out;
  // Only direct children are listed; a container such as `emph` has an empty literal, so it shows
  // as its kind alone and its own children are not described.
  for (const Node* n = parent->firstChild; n != nullptr; n = n->next) {
    if (!out.empty()) out += '|';
    out += typeName(n->type);
    if (!n->literal.empty()) {
      out += ':';
      out += n->literal;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Text runs

// A paragraph whose children are text nodes (or a `code` node for "`x").
Node* paragraphOf(Tree& tree, std::initializer_list<std::string_view> literals) {
  // The paragraph is appended to the document, so collectTextRuns starting at tree.document finds
  // it.
  Node* p = tree.makeNode(T_PARAGRAPH);
  tree.document->appendChild(p);
  for (std::string_view lit : literals) {
    bool code = lit.starts_with('`');
    Node* n = tree.makeNode(code ? T_CODE : T_TEXT);
    // The leading backtick is only a marker and is stripped. Storing through tree.store, as
    // makeTextNode does, keeps the literal alive after the initializer list is gone.
    n->literal = tree.store(code ? lit.substr(1) : lit);
    p->appendChild(n);
  }
  return p;
}

// The code node "==" splits the paragraph into two runs. The first run joins "a =" and "= b" into
// "a == b", so its trigger exists only across the node boundary. The second run joins "c", "d=="
// and "x". No literal contains "@", so that search finds nothing.
TEST(TextRuns, CollectsMaximalRunsHoldingTheTriggerAcrossNodes) {
  Tree tree = parse("");
  Node* p = paragraphOf(tree, {"a =", "= b", "`==", "c", "d==", "x"});
  std::vector<TextRun> runs = collectTextRuns(tree.document, "==");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, p->firstChild);
  EXPECT_EQ(runs[0].text(), "a == b");
  EXPECT_EQ(runs[1].text(), "cd==x");
  EXPECT_EQ(runs[1].last, p->lastChild);
  EXPECT_TRUE(collectTextRuns(tree.document, "@").empty());
}

// Each case is one paragraph, so it yields at most one run. Empty nodes in the middle ("a[", "",
// "[b") do not break a trigger that spans nodes. A non-empty node in the middle ("a[", "b", "[c")
// does break it.
TEST(TextRuns, FindsTriggersSplitAcrossNodes) {
  struct Case {
    std::initializer_list<std::string_view> literals;
    std::string_view trigger;
    bool found;
  } cases[] = {
      {{"a[", "[b"}, "[[", true},
      {{"a[", "", "[b"}, "[[", true},
      {{"a[", "b", "[c"}, "[[", false},
      {{"a", "b", "c"}, "abc", true},
      {{"xa", "", "b", "cy"}, "abc", true},
      {{"ab", "x", "c"}, "abc", false},
      {{"=", "=", "="}, "==", true},
  };
  // A fresh tree per case keeps runs from earlier cases out of the count.
  for (const Case& c : cases) {
    Tree tree = parse("");
    paragraphOf(tree, c.literals);
    EXPECT_EQ(collectTextRuns(tree.document, c.trigger).size(), c.found ? 1u : 0u)
        << *c.literals.begin() << " " << c.trigger;
  }
}

// The exclude callback removes the lone "^" node from any run and ends the run before it. That
// leaves "a^" and "b^c". The skip callback then drops the run whose joined text is "a^", and "b^c"
// remains.
TEST(TextRuns, ExcludedNodesEndRunsAndSkippedRunsAreDropped) {
  Tree tree = parse("");
  paragraphOf(tree, {"a^", "^", "b^", "c"});
  auto lone = [](const Node* n) { return n->literal == "^"; };
  std::vector<TextRun> runs = collectTextRuns(tree.document, "^", lone);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text(), "a^");
  EXPECT_EQ(runs[1].text(), "b^c");
  auto skipFirst = [](const TextRun& run) { return run.text() == "a^"; };
  runs = collectTextRuns(tree.document, "^", lone, skipFirst);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text(), "b^c");
}

TEST(TextRuns, ReplacementKeepsOrderAndDropsEmptyText) {
  Tree tree = parse("");
  Node* p = paragraphOf(tree, {"`k", "ab", "cd", "`z"});
  // An empty trigger collects every run. Here that is the single run "ab" + "cd", bounded by the
  // two code nodes.
  std::vector<TextRun> runs = collectTextRuns(tree.document, "");
  ASSERT_EQ(runs.size(), 1u);
  Node* made = tree.makeNode(T_EMPH);
  std::string stretch = "x";  // pieces may point at short-lived text
  RunPiece pieces[] = {RunPiece::text(""), RunPiece::text(stretch), RunPiece::made(made),
                       RunPiece::text("")};
  // The two empty text pieces produce no nodes. The "x" piece becomes a new text node, and the
  // made `emph` node is linked in between the surviving code nodes.
  replaceTextRun(tree, runs[0], pieces);
  // Changing `stretch` after the replacement shows that the new text node's literal does not
  // depend on the caller's string.
  stretch = "changed";
  EXPECT_EQ(describeChildren(p), "code:k|text:x|emph|code:z");
  EXPECT_EQ(made->parent, p);
}

// ---------------------------------------------------------------------------
// Math

std::string describeMath(std::string_view text) {
  // Each piece is written as T (text), I (inline) or D (display), followed by its text in
  // brackets.
  std::string out;
  for (const MathPiece& piece : splitMath(text)) {
    out += piece.kind == MathPiece::Kind::Text ? "T" : piece.kind == MathPiece::Kind::Inline ? "I" : "D";
    out += '[';
    out += piece.text;
    out += ']';
  }
  return out;
}

// Inline math may hold spaces but not a newline; display math may span lines. An unmatched `$` or
// `$$` stays plain text. "$a$$b$" reads as two inline spans, not as a display span. An escaped
// dollar stays inside the inline piece.
TEST(Math, SplitMathCases) {
  struct Case {
    const char* text;
    const char* pieces;
  } cases[] = {
      {"no math", "T[no math]"},
      {"a $x$ b", "T[a ]I[x]T[ b]"},
      {"$ 5 and $6", "I[ 5 and ]T[6]"},
      {"$$x$$", "D[x]"},
      {"$$a\nb$$ c", "D[a\nb]T[ c]"},
      {"$a\nb$", "T[$a\nb$]"},
      {"$\\$x$ y", "I[\\$x]T[ y]"},
      {"$$ then $a$", "T[$$ then $a$]"},  // an unclosed `$$` has no partner
      {"$x$ $ y", "I[x]T[ $ y]"},
      {"$a$$b$", "I[a]I[b]"},
      {"cost $5", "T[cost $5]"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(describeMath(c.text), c.pieces) << c.text;
}

// A fence whose info string starts with the word "math" renders as a display div, and any further
// words are ignored. "mathx" is a different language and stays an ordinary code block. Code spans
// are never scanned for math.
TEST(Math, InstalledRendersSpansAndMathFences) {
  HtmlCase cases[] = {
      {"a $x<y$ b", "<p>a <span class=\"math inline\">x&lt;y</span> b</p>\n"},
      {"```math\na < b\n```\n", "<div class=\"math display\">a &lt; b\n</div>\n"},
      {"``` math extra\nx\n```\n", "<div class=\"math display\">x\n</div>\n"},
      {"```mathx\nx\n```\n", "<pre><code class=\"language-mathx\">x\n</code></pre>\n"},
      {"`$x$`", "<p><code>$x$</code></p>\n"},
  };
  for (const HtmlCase& c : cases) EXPECT_EQ(renderWith(mdMath(), c.source), c.html) << c.source;
}

// With false, the paragraph's children are left unchanged. With true, text runs are split into
// `math_inline` nodes, including the run inside `emph`. lowerMathToHtml then turns those nodes
// into spans for the plain renderer.
TEST(Math, TextSpansAreSplitOnlyWhenAsked) {
  Tree tree = parse("a $x_1$ and *$y$*\n");
  Node* p = tree.document->firstChild;
  std::string before = describeChildren(p);
  expandMathInAst(tree, false);
  EXPECT_EQ(describeChildren(p), before);
  expandMathInAst(tree, true);
  EXPECT_EQ(describeChildren(p), "text:a |math_inline:x_1|text: and |emph");
  EXPECT_EQ(describeChildren(p->lastChild), "math_inline:y");
  lowerMathToHtml(tree);
  EXPECT_EQ(renderHtml(tree.document),
            "<p>a <span class=\"math inline\">x_1</span> and <em><span class=\"math "
            "inline\">y</span></em></p>\n");
}

// ---------------------------------------------------------------------------
// Emoji

TEST(Emoji, DefaultTableHasEveryShortcode) {
  // The exact count pins the table's size, so any shortcode added or dropped makes this test fail.
  const auto& table = DEFAULT_EMOJI_TABLE();
  EXPECT_EQ(table.size(), 77u);
  EXPECT_EQ(table.at("smile"), "\U0001F604");
  EXPECT_EQ(table.at("+1"), "\U0001F44D");
  EXPECT_EQ(table.at("-1"), "\U0001F44E");
  EXPECT_EQ(table.at("heart"), "\u2764\uFE0F");
  EXPECT_EQ(table.at("key"), "\U0001F511");
}

// Shortcode names match regardless of case. Unknown names, unclosed shortcodes and code spans are
// left as written. Shortcodes match even next to letters or inside emphasis. In "::smile::" only
// the inner pair is replaced.
TEST(Emoji, ReplacesKnownShortcodesInText) {
  HtmlCase cases[] = {
      {":Smile: and :SMILE:", "<p>\U0001F604 and \U0001F604</p>\n"},
      {":nosuchname: :smile", "<p>:nosuchname: :smile</p>\n"},
      {"`:smile:`", "<p><code>:smile:</code></p>\n"},
      {"a:+1:b:-1:", "<p>a\U0001F44Db\U0001F44E</p>\n"},
      {"*:fire:*", "<p><em>\U0001F525</em></p>\n"},
      // A consumed unknown shortcode's colon opens no other.
      {":foo:smile:", "<p>:foo:smile:</p>\n"},
      {"::smile::", "<p>:\U0001F604:</p>\n"},
      {"10:30:45", "<p>10:30:45</p>\n"},
  };
  for (const HtmlCase& c : cases) EXPECT_EQ(renderWith(mdEmoji(), c.source), c.html) << c.source;
}

// Extra entries override a default ("smile") and add new names ("pw"), while the remaining
// defaults ("fire") stay. The extension looked up by name carries no extras, so ":pw:" stays
// literal.
TEST(Emoji, ExtraEntriesAddAndOverride) {
  auto emoji = mdEmoji({{"smile", ":-)"}, {"pw", "PW"}});
  EXPECT_EQ(renderWith(emoji, ":smile: :pw: :fire:"), "<p>:-) PW \U0001F525</p>\n");
  EXPECT_EQ(renderWith(extensionByName("mdEmoji"), ":pw:"), "<p>:pw:</p>\n");
}

// The run holds a colon but no known shortcode, so the pass keeps its original first node rather
// than rebuilding it.
TEST(Emoji, UntouchedRunKeepsItsNodes) {
  Tree tree = parse("a :zz: [b]\n");
  Node* first = tree.document->firstChild->firstChild;
  expandEmojiInAst(tree, DEFAULT_EMOJI_TABLE());
  EXPECT_EQ(tree.document->firstChild->firstChild, first);
}

// ---------------------------------------------------------------------------
// Wiki links

TEST(Wikilinks, Cases) {
  // "Page#Section" gives an href of both parts slugified, a title of the page, and link text "Page
  // § Section". Only the first `|` and the first `#` split the target. Surrounding spaces are
  // trimmed. An empty target, page or section yields no link. `&` is escaped in the title and text
  // and dropped from the slug.
  HtmlCase cases[] = {
      {"[[Getting Started#Install Now]]",
       "<p><a href=\"getting-started#install-now\" title=\"Getting Started\">Getting Started \u00A7 "
       "Install Now</a></p>\n"},
      {"[[Getting Started#Install Now|the setup]]",
       "<p><a href=\"getting-started#install-now\" title=\"Getting Started\">the setup</a></p>\n"},
      {"see [[ Home ]].", "<p>see <a href=\"home\" title=\"Home\">Home</a>.</p>\n"},
      {"[[a|b|c#d]]", "<p><a href=\"a\" title=\"a\">b|c#d</a></p>\n"},
      {"[[a#b#c]]", "<p><a href=\"a#b-c\" title=\"a\">a \u00A7 b#c</a></p>\n"},
      {"[[[x]]]", "<p>[<a href=\"x\" title=\"x\">x</a>]</p>\n"},
      {"[[]] [[|x]] [[a#]]", "<p>[[]] [[|x]] [[a#]]</p>\n"},
      {"`[[x]]`", "<p><code>[[x]]</code></p>\n"},
      {"[[A & B]]", "<p><a href=\"a-b\" title=\"A &amp; B\">A &amp; B</a></p>\n"},
  };
  for (const HtmlCase& c : cases) EXPECT_EQ(renderWith(mdWikilinks(), c.source), c.html) << c.source;
}

// Text is trimmed and lower-cased. Each stretch of other characters becomes one `-`, and outer
// dashes are removed, so "ABC_123" gives "abc-123". Non-ASCII letters are dropped, and
// all-punctuation text gives an empty slug.
TEST(Wikilinks, DefaultSlugify) {
  struct Case {
    const char* text;
    const char* slug;
  } cases[] = {
      {"  Getting Started  ", "getting-started"},
      {"--Hello, World!--", "hello-world"},
      {"Caf\u00E9 au lait", "caf-au-lait"},
      {"ABC_123", "abc-123"},
      {"\u212A", "k"},  // Kelvin sign lower-cases to k
      {"!!!", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(defaultSlugify(c.text), c.slug) << c.text;
}

// The slug function is applied to the page and to the section separately, giving "/w/Page#/w/Sec".
// The title and the link text stay unslugged.
TEST(Wikilinks, CustomSlugFunction) {
  auto wiki = mdWikilinks([](std::string_view s) { return "/w/" + std::string(s); });
  EXPECT_EQ(renderWith(wiki, "[[Page#Sec]]"),
            "<p><a href=\"/w/Page#/w/Sec\" title=\"Page\">Page \u00A7 Sec</a></p>\n");
}

// ---------------------------------------------------------------------------
// Highlight

TEST(Highlight, Cases) {
  // Highlight content may not hold a newline, and `==` pairs are matched left to right. In
  // "===a===" the outer `=` characters stay text. Content of a single space is marked. "====" has
  // empty content and is not marked.
  HtmlCase cases[] = {
      {"a ==b c== d", "<p>a <mark>b c</mark> d</p>\n"},
      {"==a\nb==", "<p>==a\nb==</p>\n"},
      {"==a==b==c==", "<p><mark>a</mark>b<mark>c</mark></p>\n"},
      {"===a===", "<p>=<mark>a</mark>=</p>\n"},
      {"==a=b==", "<p><mark>a=b</mark></p>\n"},
      {"== ==", "<p><mark> </mark></p>\n"},
      {"====", "<p>====</p>\n"},
      {"==a & b==", "<p><mark>a &amp; b</mark></p>\n"},
      {"`==a==`", "<p><code>==a==</code></p>\n"},
  };
  for (const HtmlCase& c : cases) EXPECT_EQ(renderWith(mdHighlight(), c.source), c.html) << c.source;
}

// ---------------------------------------------------------------------------
// Subscript and superscript

TEST(Subsuper, Cases) {
  // A single tilde around text without spaces makes a subscript; with a space, the same pair
  // renders as `del`. A caret pair with a space inside, an empty pair, or an escaped caret gives
  // no superscript. Autolinks are left alone, while ordinary link text is scanned.
  HtmlCase cases[] = {
      {"H~2~O", "<p>H<sub>2</sub>O</p>\n"},
      {"~a b~", "<p><del>a b</del></p>\n"},
      {"~~x~~", "<p><del>x</del></p>\n"},
      {"~*a*~", "<p><sub><em>a</em></sub></p>\n"},
      {"x^2^", "<p>x<sup>2</sup></p>\n"},
      {"x^a b^", "<p>x^a b^</p>\n"},
      {"x^^ y^1^^2^", "<p>x^^ y<sup>1</sup><sup>2</sup></p>\n"},
      {"x\\^2^", "<p>x^2^</p>\n"},
      {"`x^2^`", "<p><code>x^2^</code></p>\n"},
      {"<https://a.b/x^2^>",
       "<p><a href=\"https://a.b/x%5E2%5E\">https://a.b/x^2^</a></p>\n"},
      {"[x^2^](https://a.b)", "<p><a href=\"https://a.b\">x<sup>2</sup></a></p>\n"},
  };
  for (const HtmlCase& c : cases) EXPECT_EQ(renderWith(mdSubsuper(), c.source), c.html) << c.source;
}

// ---------------------------------------------------------------------------
// Triggers written as character references still reach the passes.

TEST(InlineExtensions, CharacterReferencesCanTrigger) {
  // Each case renders with the full bundle on a fresh engine. The cases show that passes see
  // decoded text, not raw source, so a trigger written as a reference still fires.
  HtmlCase cases[] = {
      {"&#58;smile&#58;", "<p>\U0001F604</p>\n"},
      {"&#91;&#91;Home&#93;&#93;", "<p><a href=\"home\" title=\"Home\">Home</a></p>\n"},
      {"&#61;&#61;a&#61;&#61;", "<p><mark>a</mark></p>\n"},
      {"```m&#97;th\nx\n```\n", "<div class=\"math display\">x\n</div>\n"},
      // A reference gives a text node of its own, and a lone `^` ends a run.
      {"x&#94;2&#94;", "<p>x^2^</p>\n"},
  };
  for (const HtmlCase& c : cases) {
    Engine md = createMd();
    useFullBundle(md);
    EXPECT_EQ(md.renderHtml(c.source), c.html) << c.source;
  }
}

// ---------------------------------------------------------------------------
// Diagram hook

TEST(Mermaid, RewriteCases) {
  // Every complete mermaid pre/code pair becomes a mermaid div. An unclosed block, another
  // language, and an empty input come back unchanged.
  HtmlCase cases[] = {
      {"<pre><code class=\"language-mermaid\">a\nb</code></pre><pre><code "
       "class=\"language-mermaid\">c</code></pre>",
       "<div class=\"mermaid\">a\nb</div><div class=\"mermaid\">c</div>"},
      {"x<pre><code class=\"language-mermaid\">open", "x<pre><code class=\"language-mermaid\">open"},
      {"<pre><code class=\"language-js\">a</code></pre>",
       "<pre><code class=\"language-js\">a</code></pre>"},
      {"", ""},
  };
  for (const HtmlCase& c : cases) EXPECT_EQ(rewriteMermaidHtml(c.source), c.html) << c.source;
}

TEST(Mermaid, InstalledRewritesMermaidFences) {
  // Only the wrapper changes: the fence content is still HTML-escaped ("--&gt;"), and the js block
  // renders as usual.
  EXPECT_EQ(renderWith(mdMermaid(), "```mermaid\ngraph TD; A-->B\n```\n\n```js\nx\n```\n"),
            "<div class=\"mermaid\">graph TD; A--&gt;B\n</div>\n"
            "<pre><code class=\"language-js\">x\n</code></pre>\n");
}

}  // namespace
}  // namespace pw::md::ext
