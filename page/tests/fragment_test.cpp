// One document through the page builder's renderer: path helpers, titles, heading
// anchors, the id namespace of a document, links and the final clean-up.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page.h"

namespace {

using pw::page::DocumentEntry;
using pw::page::FragmentOptions;
using pw::page::Heading;
using pw::page::LinkTarget;
using pw::page::RenderedDocument;
using pw::page::renderFragment;
using pw::page::Warning;

// Builds a DocumentEntry with no title, so the title must come from front matter, a heading or the
// base-name fallback. Options left out default to a value-initialised FragmentOptions.
RenderedDocument render(std::string path, std::string source, FragmentOptions options = {}) {
  return renderFragment(DocumentEntry{std::move(path), std::move(source), std::nullopt}, options);
}

// Substring test, for checks that look for pieces of the HTML rather than the whole output.
bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// ---------------------------------------------------------------------------
// Paths

struct NormaliseCase {
  // Input as written, which may use backslashes, repeated slashes, dot segments or a leading
  // slash. normalised is the expected result.
  std::string_view path;
  std::string_view normalised;
};

// Traced cases: "./a//b/./c.md" drops the "." and empty segments, giving "a/b/c.md". A ".."
// removes the segment before it, but with nothing left to remove it stays, so "a/../../x.md"
// becomes "../x.md" and "a/.." becomes the empty string.
TEST(PageFragmentPaths, NormalisePath) {
  const NormaliseCase cases[] = {
      {"a/b.md", "a/b.md"},
      {"./a//b/./c.md", "a/b/c.md"},
      {"a\\b\\c.md", "a/b/c.md"},
      {"/abs/x.md/", "abs/x.md"},
      {"a/../b.md", "b.md"},
      {"a/b/../../c.md", "c.md"},
      {"../x.md", "../x.md"},
      {"../../x.md", "../../x.md"},
      {"a/../../x.md", "../x.md"},
      {"a/..", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Streams the input path so a failing case names itself.
    EXPECT_EQ(pw::page::normalizePath(c.path), c.normalised) << "path: " << c.path;
  }
}

// base is the file name without its last extension. id is the document id built from the whole
// path.
struct NameCase {
  std::string_view path;
  std::string_view base;
  std::string_view id;
};

// Traced: "sub/a.md" gives base "a" and id "sub-a", with the separator turned into a hyphen, the
// extension gone and letters lowercased. "a.tar.gz" loses only ".gz", and the remaining dot
// vanishes from the id ("atar"). Non-ASCII letters are dropped ("caf-menu"). When nothing is left,
// as with "日本" or ".md", the id is "doc". A leading-dot name such as ".md" keeps its dot in the
// base.
TEST(PageFragmentPaths, BaseNameAndDocumentId) {
  const NameCase cases[] = {
      {"a.md", "a", "a"},
      {"sub/a.md", "a", "sub-a"},
      {"notes/Read Me.md", "Read Me", "notes-read-me"},
      {"My  File.md", "My  File", "my-file"},
      {"a.tar.gz", "a.tar", "atar"},
      {"README", "README", "readme"},
      {"dir.v2/notes", "notes", "dirv2-notes"},  // the dot of a folder is no extension
      {"a\\\\b//c.md", "c", "a-b-c"},           // a run of separators is one hyphen
      {"./a/../b.md", "b", "a--b"},              // ids come from the path as written
      {"Café Menu.md", "Café Menu", "caf-menu"},
      {"日本.md", "日本", "doc"},
      {".md", ".md", "doc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pw::page::baseName(c.path), c.base) << "path: " << c.path;
    EXPECT_EQ(pw::page::documentId(c.path), c.id) << "path: " << c.path;
  }
}

// ---------------------------------------------------------------------------
// Titles

struct TitleCase {
  // entryTitle is the title carried on the DocumentEntry. fallback says whether a title/fallback
  // warning is expected.
  std::string_view name;
  std::optional<std::string> entryTitle;
  std::string source;
  std::string title;
  bool fallback;
};

// The cases set the preference: the entry title, even an empty one, then a front-matter title,
// then the first level-1 heading as plain text, then the base name with a warning. A front-matter
// value is trimmed and loses one matching pair of quotes only. "title:" outside the --- fences
// does not count.
TEST(PageFragmentTitle, PreferenceOrder) {
  const TitleCase cases[] = {
      {"entry title wins", "Given", "---\ntitle: Front\n---\n# Heading\n", "Given", false},
      {"empty entry title is still a title", "", "# Heading\n", "", false},
      {"front matter, double quotes", std::nullopt,
       "---\ntitle: \"Quoted: yes\"\n---\n# Heading\n", "Quoted: yes", false},
      {"front matter, single quotes", std::nullopt, "---\ntitle: 'single'\n---\n", "single",
       false},
      {"front matter, trimmed, not the first key", std::nullopt,
       "---\nauthor: me\ntitle:   plain words  \n---\n", "plain words", false},
      {"front matter, only one pair of quotes goes", std::nullopt,
       "---\ntitle: \"'both'\"\n---\n", "'both'", false},
      {"front matter, mismatched quotes stay", std::nullopt, "---\ntitle: \"half'\n---\n",
       "\"half'", false},
      {"first level-1 heading, markup dropped", std::nullopt,
       "## Sub\n\n# First *bold* `code`\n\n# Second\n", "First bold code", false},
      {"front matter without a title", std::nullopt, "---\nauthor: me\n---\n# Heading\n",
       "Heading", false},
      {"no title anywhere", std::nullopt, "Text only.\n\n## Sub\n", "Read Me", true},
      {"title-like text outside front matter", std::nullopt, "title: nope\n", "Read Me", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RenderedDocument doc =
        renderFragment(DocumentEntry{"notes/Read Me.md", c.source, c.entryTitle});
    EXPECT_EQ(doc.title, c.title);
    // The warning holds the code, the document path and the fallback title that was used.
    const std::vector<Warning> expected =
        c.fallback ? std::vector<Warning>{{"title/fallback", "notes/Read Me.md", "Read Me"}}
                   : std::vector<Warning>{};
    EXPECT_EQ(doc.warnings, expected);
  }
}

// ---------------------------------------------------------------------------
// Reserved ids and id prefixes

struct ReservedCase {
  // prefix goes before every heading id. reserved lists ids taken elsewhere. headingIds are the
  // expected ids in document order.
  std::string_view name;
  std::string source;
  std::string prefix;
  std::vector<std::string> reserved;
  std::vector<std::string> headingIds;
};

// Traced with two "Intro" headings and "intro" reserved: the second heading would be "intro-1", so
// the first heading skips that id too and takes "intro-2". With "intro-1" also reserved, the
// second heading becomes "intro-1-1". Reserved ids are compared with the prefixed id, so under
// "d--" a reserved "x" does not clash.
TEST(PageFragmentIds, HeadingsAvoidReservedIds) {
  const ReservedCase cases[] = {
      {"reserved slug renamed", "# Intro\n", "", {"intro"}, {"intro-1"}},
      {"next free number", "# Intro\n", "", {"intro", "intro-1"}, {"intro-2"}},
      {"skips another heading's slug", "# Intro\n\n# Intro\n", "", {"intro"},
       {"intro-2", "intro-1"}},
      {"both renamed", "# Intro\n\n# Intro\n", "", {"intro", "intro-1"},
       {"intro-2", "intro-1-1"}},
      {"compared with the prefix", "# X\n", "d--", {"d--x"}, {"d--x-1"}},
      {"bare slug not reserved under a prefix", "# X\n", "d--", {"x"}, {"d--x"}},
      {"nothing reserved", "# X\n\n# X\n", "", {}, {"x", "x-1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FragmentOptions options;
    options.idPrefix = c.prefix;
    options.reservedIds = {c.reserved.begin(), c.reserved.end()};
    const RenderedDocument doc = render("d.md", c.source, options);
    std::vector<std::string> ids;
    for (const Heading& h : doc.headings) ids.push_back(h.id);
    EXPECT_EQ(ids, c.headingIds);
  }
}

// With "intro" reserved, the heading becomes "intro-1". The [[TOC]] entry and the in-page link
// "#intro" both follow it to the new id.
TEST(PageFragmentIds, RenamedHeadingTakesItsLinksAlong) {
  FragmentOptions options;
  options.reservedIds = {"intro"};
  const RenderedDocument doc =
      render("intro.md", "[[TOC]]\n\n# Intro\n\nBack to [intro](#intro).\n", options);
  EXPECT_EQ(doc.headings, (std::vector<Heading>{{1, "Intro", "intro-1"}}));
  EXPECT_EQ(doc.html,
            "<ul>\n<li><a href=\"#intro-1\">Intro</a></li>\n</ul>\n"
            "<h1 id=\"intro-1\">Intro</h1>\n"
            "<p>Back to <a href=\"#intro-1\">intro</a>.</p>\n");
}

// options.id sets doc.id directly instead of deriving it from the path. idPrefix "doc--" must
// reach every id and every in-page href: headings, the table of contents, Markdown links,
// footnotes and their back-links, and raw HTML ids or hrefs in any quoting, case or spacing.
TEST(PageFragmentIds, PrefixMovesEveryIdIntoTheDocument) {
  FragmentOptions options;
  options.idPrefix = "doc--";
  options.id = "doc";
  const RenderedDocument doc = render("doc.md",
                                      "[[TOC]]\n\n"
                                      "## Setup\n\n"
                                      "See [setup](#setup) and a note.[^n]\n\n"
                                      "<div id=\"box\">raw</div>\n\n"
                                      "<p><span id='q1'>a</span><span ID=\"q2\">b</span>"
                                      "<span id=q3>c</span><span id = \"q4\">d</span>"
                                      "<a href='#setup'>e</a></p>\n\n"
                                      "[^n]: The note.\n",
                                      options);
  EXPECT_EQ(doc.id, "doc");
  EXPECT_EQ(doc.headings, (std::vector<Heading>{{2, "Setup", "doc--setup"}}));
  for (const char* piece : {
           "<li><a href=\"#doc--setup\">Setup</a></li>",  // the [[TOC]] list
           "<h2 id=\"doc--setup\">Setup</h2>",
           "<a href=\"#doc--setup\">setup</a>",
           "<a href=\"#doc--fn-n\" id=\"doc--fnref-n\">",
           "<li id=\"doc--fn-n\">",
           "<a href=\"#doc--fnref-n\"",
           "<div id=\"doc--box\">",
           // Every spelling of an id, as the sanitiser reads it.
           "<span id=\"doc--q1\">a</span><span id=\"doc--q2\">b</span>"
           "<span id=\"doc--q3\">c</span><span id=\"doc--q4\">d</span>"
           "<a href=\"#doc--setup\">e</a>",
       }) {
    EXPECT_TRUE(contains(doc.html, piece)) << piece << "\nin:\n" << doc.html;
  }
  // Each id carries the prefix once, never twice.
  EXPECT_FALSE(contains(doc.html, "doc--doc--"));
}

// ---------------------------------------------------------------------------
// Heading anchors

struct AnchorCase {
  // expectedInHtml are substrings the HTML must contain. unanchored lists, in order, the heading
  // texts expected in heading/unanchored warnings.
  std::string_view name;
  std::string source;
  std::vector<std::string> expectedInHtml;
  std::vector<std::string> unanchored;
};

void checkAnchors(const AnchorCase& c) {
  SCOPED_TRACE(c.name);
  // The entry title "T" keeps the title/fallback warning out, so warnings hold only heading
  // problems.
  const RenderedDocument doc = renderFragment(DocumentEntry{"d.md", c.source, "T"});
  for (const std::string& piece : c.expectedInHtml) {
    EXPECT_TRUE(contains(doc.html, piece)) << piece << "\nin:\n" << doc.html;
  }
  std::vector<Warning> expected;
  for (const std::string& text : c.unanchored) expected.push_back({"heading/unanchored", "d.md", text});
  EXPECT_EQ(doc.warnings, expected);
}

// Traced slug: "A *b* `c` [d](...) <i>e</i> &amp; f" gives "a-b-c-d-iei-f". The emphasis, code and
// link keep their text, the raw tag keeps its letters, and the entity leaves nothing. Setext
// headings and headings inside a quote get ids too, but a heading inside a fenced code block stays
// escaped text.
TEST(PageFragmentAnchors, OneToOne) {
  const AnchorCase cases[] = {
      {"plain levels", "# One\n\n## Two\n\n###### Six\n",
       {"<h1 id=\"one\">One</h1>", "<h2 id=\"two\">Two</h2>", "<h6 id=\"six\">Six</h6>"},
       {}},
      {"inline markup",
       "## A *b* `c` [d](https://x.org) <i>e</i> &amp; f\n",
       {"<h2 id=\"a-b-c-d-iei-f\">A <em>b</em> <code>c</code> <a href=\"https://x.org\""}, {}},
      {"setext and inside a quote", "Title\n=====\n\n> ## Quoted\n",
       {"<h1 id=\"title\">Title</h1>", "<h2 id=\"quoted\">Quoted</h2>"}, {}},
      {"code block that looks like a heading", "# A\n\n```\n<h1>x</h1>\n```\n",
       {"<h1 id=\"a\">A</h1>", "&lt;h1&gt;x&lt;/h1&gt;"}, {}},
  };
  for (const auto& c : cases) checkAnchors(c);
}

// Raw <hN> tags in the source get no id and do not stop the Markdown headings from getting theirs.
// In the last case, "<title>" in a heading is escaped to "&lt;title>". That heading gets no id and
// is reported under its source text.
TEST(PageFragmentAnchors, RawHeadingsBreakTheCount) {
  const AnchorCase cases[] = {
      {"raw heading after", "# A\n\n<h2>raw</h2>\n", {"<h1 id=\"a\">A</h1>", "<h2>raw</h2>"},
       {}},
      {"raw heading with the same level first", "<h1>Other</h1>\n\n# A\n",
       {"<h1>Other</h1>", "<h1 id=\"a\">A</h1>"}, {}},
      {"inline markup, code, link, raw html and an entity",
       "<h2>raw</h2>\n\n## A *b* `c` [d](https://x.org) <i>e</i> &amp; f\n",
       {"<h2>raw</h2>", "<h2 id=\"a-b-c-d-iei-f\">A <em>b</em>"}, {}},
      {"escaped specials", "<h3>raw</h3>\n\n## x &lt; y \"q\"\n",
       {"<h2 id=\"x-y-q\">x &lt; y &quot;q&quot;</h2>"}, {}},
      {"line break inside", "<h2>raw</h2>\n\nLine one\nline two\n===\n",
       {"<h1 id=\"line-one-line-two\">Line one\nline two</h1>"}, {}},
      {"tag-filtered inline html cannot pair",
       "## Fine\n\n<h2>raw</h2>\n\n## Use <title> here\n",
       {"<h2 id=\"fine\">Fine</h2>", "<h2>Use &lt;title> here</h2>"},
       {"Use <title> here"}},
  };
  for (const auto& c : cases) checkAnchors(c);
}

// ---------------------------------------------------------------------------
// Links of a lone fragment: other documents are found only through `resolve`

TEST(PageFragmentLinks, ResolverIsTheOnlyWayToOtherDocuments) {
  // Records each resolver call's target and the path of the document it came from.
  std::vector<LinkTarget> asked;
  std::vector<std::string> askedFrom;
  FragmentOptions options;
  // Only sub/known.md resolves. The href it returns is HTML-escaped in the output (&amp;, &quot;).
  options.links.resolve = [&](const LinkTarget& target,
                              const DocumentEntry& from) -> std::optional<std::string> {
    asked.push_back(target);
    askedFrom.push_back(from.path);
    if (target.path == "sub/known.md") return "page?doc=" + target.path + "&x=\"1\"";
    return std::nullopt;
  };
  // Traced: "known.md" is taken relative to sub/here.md, giving "sub/known.md". "../x%20y.MD#part"
  // is decoded and normalised to "x y.MD" with fragment "part", and it counts as Markdown despite
  // the upper-case extension. That target is unresolved, so it becomes an md-dead-link with no
  // href and the original target as its title. The unresolved "pic.png#" keeps its href. The
  // external link opens in a new tab.
  const RenderedDocument doc = render("sub/here.md",
                                      "[k](known.md \"t\") [u](../x%20y.MD#part) "
                                      "[p](pic.png#) [a](#local) [e](https://x.org)\n",
                                      options);
  EXPECT_EQ(doc.html,
            "<p><a href=\"page?doc=sub/known.md&amp;x=&quot;1&quot;\" title=\"t\">k</a> "
            "<a class=\"md-dead-link\" title=\"../x%20y.MD#part\">u</a> "
            "<a href=\"pic.png#\">p</a> <a href=\"#local\">a</a> "
            "<a href=\"https://x.org\" target=\"_blank\" rel=\"noopener noreferrer\">e</a></p>\n");
  EXPECT_EQ(doc.id, "sub-here");
  // The in-page and external links never reach the resolver.
  ASSERT_EQ(asked.size(), 3u);  // not for in-page or external links
  EXPECT_EQ(asked[0].path, "sub/known.md");
  EXPECT_EQ(asked[0].fragment, std::nullopt);
  EXPECT_TRUE(asked[0].markdown);
  EXPECT_EQ(asked[1].path, "x y.MD");
  EXPECT_EQ(asked[1].fragment, "part");
  EXPECT_TRUE(asked[1].markdown);
  EXPECT_EQ(asked[2].path, "sub/pic.png");
  EXPECT_EQ(asked[2].fragment, std::nullopt);  // "#" with nothing after
  EXPECT_FALSE(asked[2].markdown);
  EXPECT_EQ(askedFrom, (std::vector<std::string>(3, "sub/here.md")));
  // Only the unresolved Markdown link is reported, with its target as written. The picture is not
  // reported.
  EXPECT_EQ(doc.warnings, (std::vector<Warning>{{"title/fallback", "sub/here.md", "here"},
                                                {"link/unresolved", "sub/here.md",
                                                 "../x%20y.MD#part", 1}}));
}

// A bad links.external or links.unresolved value throws ContractError at render time. The error
// carries the option name and the rejected value as context.
TEST(PageFragmentLinks, LinkOptionValuesAreChecked) {
  struct Case {
    std::string option;
    // Captureless lambdas convert to this pointer. Each one sets one bad value.
    void (*change)(FragmentOptions&);
  };
  const Case cases[] = {
      {"links.external", [](FragmentOptions& o) { o.links.external = "bogus"; }},
      {"links.unresolved", [](FragmentOptions& o) { o.links.unresolved = "bogus"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    FragmentOptions options;
    c.change(options);
    try {
      render("d.md", "[a](https://x.org) [b](gone.md)\n", options);
      ADD_FAILURE() << "no error";
    } catch (const pw::md::ContractError& e) {
      EXPECT_EQ(e.code(), "md/document-bad-option");
      EXPECT_EQ(e.message(), "mdHtmlDocument.build: invalid option \"" + c.option + "\"");
      ASSERT_NE(e.find("option"), nullptr);
      EXPECT_TRUE(*e.find("option") == pw::md::ContextValue(c.option));
      ASSERT_NE(e.find("got"), nullptr);
      EXPECT_TRUE(*e.find("got") == pw::md::ContextValue(std::string("bogus")));
    }
  }
}

// ---------------------------------------------------------------------------
// Sanitising and extensions

TEST(PageFragmentClean, TaskListsSurviveScriptsDoNot) {
  // Task list items become disabled checkboxes. The script element, the event-handler attributes
  // and the javascript: URL must all be gone.
  const RenderedDocument doc = render("d.md",
                                      "- [x] done\n- [ ] open\n\n"
                                      "<script>alert(1)</script>\n\n"
                                      "<img src=\"p.png\" onerror=\"alert(2)\"> "
                                      "<b onclick=\"alert(3)\">b</b> [j](javascript:alert(4))\n");
  EXPECT_TRUE(contains(doc.html,
                       "<li><input checked=\"\" disabled=\"\" type=\"checkbox\" /> done</li>"))
      << doc.html;
  EXPECT_TRUE(contains(doc.html, "<li><input disabled=\"\" type=\"checkbox\" /> open</li>"))
      << doc.html;
  for (const char* gone : {"<script", "onerror", "onclick", "javascript:"}) {
    EXPECT_FALSE(contains(doc.html, gone)) << gone << "\nin:\n" << doc.html;
  }
}

// The default extensions read front matter, expand [[TOC]] and render footnotes. An empty
// Extensions value replaces that set rather than adding to it. So the title falls back to the
// heading "Head", and [[TOC]] stays a literal paragraph.
TEST(PageFragmentClean, ExtrasReplaceTheDefaultSet) {
  const std::string source = "---\ntitle: Front\n---\n\n[[TOC]]\n\n# Head\n\nNote.[^1]\n\n[^1]: n\n";
  const RenderedDocument withDefaults = render("d.md", source);
  EXPECT_EQ(withDefaults.title, "Front");
  EXPECT_TRUE(contains(withDefaults.html, "<li><a href=\"#head\">Head</a></li>"));
  EXPECT_TRUE(contains(withDefaults.html, "class=\"footnotes\""));

  FragmentOptions none;
  none.extras = pw::page::Extensions{};
  const RenderedDocument bare = render("d.md", source, none);
  EXPECT_EQ(bare.title, "Head");
  EXPECT_TRUE(contains(bare.html, "<p>[[TOC]]</p>")) << bare.html;
  EXPECT_FALSE(contains(bare.html, "class=\"footnotes\""));
}

}  // namespace
