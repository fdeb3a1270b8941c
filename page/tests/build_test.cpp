// The whole page: document ids, links between documents, layout, tables of contents,
// header and footer texts, the embedded notice, style and script, and option errors.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extensions.h"
#include "page.h"
#include "routing_script.h"

namespace {

namespace md = pw::md;
using pw::page::BuildOptions;
using pw::page::BuildResult;
using pw::page::DocumentEntry;
using pw::page::LinkTarget;
using pw::page::TocSettings;
using pw::page::Warning;

// Leaving the title unset lets the build derive one, from the first heading or, failing that, from
// the file name with a title/fallback warning.
DocumentEntry entry(std::string path, std::string source,
                    std::optional<std::string> title = std::nullopt) {
  return {std::move(path), std::move(source), std::move(title)};
}

// Only the documents are set; each test adjusts the other options afterwards.
BuildOptions optionsFor(std::vector<DocumentEntry> documents) {
  BuildOptions options;
  options.documents = std::move(documents);
  return options;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// Searches resume one past each hit, so overlapping matches all count: "aa" occurs twice in "aaa".
std::size_t count(std::string_view haystack, std::string_view needle) {
  std::size_t n = 0;
  for (auto at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// The text between the first `open` and the next `close`; "" when absent.
std::string between(std::string_view text, std::string_view open, std::string_view close) {
  const auto start = text.find(open);
  if (start == std::string_view::npos) return "";
  const auto end = text.find(close, start + open.size());
  if (end == std::string_view::npos) return "";
  return std::string(text.substr(start + open.size(), end - start - open.size()));
}

// The first whole line starting with `prefix`, without its line feed; "" when none.
std::string lineStarting(std::string_view html, std::string_view prefix) {
  // Scans line by line; the last line is checked even without a line feed, and only the first
  // matching line is returned.
  std::size_t start = 0;
  while (start < html.size()) {
    auto end = html.find('\n', start);
    if (end == std::string_view::npos) end = html.size();
    const std::string_view line = html.substr(start, end - start);
    if (line.substr(0, prefix.size()) == prefix) return std::string(line);
    start = end + 1;
  }
  return "";
}

// Each returns only the first such block in the page.
std::string notice(const std::string& html) { return between(html, "<!--\n", "\n-->"); }
std::string styleText(const std::string& html) { return between(html, "<style>", "</style>"); }
std::string scriptText(const std::string& html) { return between(html, "<script>", "</script>"); }

// The page with the notice, style and script contents replaced by markers, so that a
// golden shows the layout and the embedded parts are checked on their own.
std::string layoutOf(const std::string& html) {
  std::string out = html;
  // Replaces only the content between the first open marker and its close, keeping the markers; an
  // absent marker leaves the page as it is.
  const auto replace = [&](std::string_view open, std::string_view close, std::string_view mark) {
    const auto start = out.find(open);
    if (start == std::string::npos) return;
    const auto end = out.find(close, start + open.size());
    if (end == std::string::npos) return;
    out.replace(start + open.size(), end - start - open.size(), mark);
  };
  replace("<!--\n", "\n-->", "NOTICE");
  replace("<style>", "</style>", "STYLE");
  replace("<script>", "</script>", "SCRIPT");
  return out;
}

// The notice as a block comment, the form it takes at the head of both the style sheet and the
// script.
std::string commentBlock(const std::string& noticeText) { return "/*!\n" + noticeText + "\n*/\n"; }

// ---------------------------------------------------------------------------
// Whole pages

TEST(PageBuildLayout, SingleDocumentPage) {
  // One document without a level-1 heading: the title falls back to "Read Me" from the file name,
  // the id "notes-read-me" comes from the lower-cased path with separators turned into hyphens and
  // the extension dropped, and single mode has no menu, pager, table of contents or script, with
  // heading ids left unprefixed.
  const BuildResult result =
      pw::page::build(optionsFor({entry("notes/Read Me.md", "Hello *there*.\n\n## Part\n")}));
  EXPECT_EQ(layoutOf(result.html),
            "<!DOCTYPE html>\n"
            "<html lang=\"en\">\n"
            "<head>\n"
            "<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"referrer\" content=\"no-referrer\">\n"
            "<title>Read Me</title>\n"
            "<!--\nNOTICE\n-->\n"
            "<style>STYLE</style>\n"
            "</head>\n"
            "<body class=\"md-document md-theme-auto md-single\">\n"
            "<header class=\"md-top\"><span class=\"md-brand\">Read Me</span></header>\n"
            "<main class=\"md-main\">\n"
            "<article class=\"md-doc\" id=\"notes-read-me\">\n"
            "<div class=\"md-doc-meta\"><span class=\"md-doc-path\">notes/Read Me.md</span></div>\n"
            "<div class=\"md-body\">\n"
            "<p>Hello <em>there</em>.</p>\n"
            "<h2 id=\"part\">Part</h2>\n"
            "</div>\n"
            "</article>\n"
            "</main>\n"
            "<footer class=\"md-footer\"></footer>\n"
            "</body>\n"
            "</html>\n");
  // Stops here when the count differs, so the indexing below never reads past the end.
  ASSERT_EQ(result.documents.size(), 1u);
  EXPECT_EQ(result.documents[0].id, "notes-read-me");
  EXPECT_EQ(result.documents[0].title, "Read Me");
  // The fallback warning carries the derived title as its detail and no line.
  EXPECT_EQ(result.warnings,
            (std::vector<Warning>{{"title/fallback", "notes/Read Me.md", "Read Me"}}));

  const std::string text = notice(result.html);
  // Four line feeds inside the notice make its five lines; the last of them mentions the document
  // content.
  EXPECT_EQ(count(text, "\n"), 4u) << text;  // five fixed lines
  EXPECT_TRUE(contains(text.substr(text.rfind('\n') + 1), "document content")) << text;
  // The style block is the notice comment followed by the sheet for the default "auto" theme.
  EXPECT_EQ(styleText(result.html), commentBlock(text) + pw::page::css("auto"));
}

TEST(PageBuildLayout, MultiDocumentPage) {
  // Two documents turn on multi mode: a menu button and nav list, heading ids prefixed with the
  // document id and "--", "b.md#x" rewritten to "#b--x", every article after the first hidden, a
  // pager with empty spans at either end, a table of contents only for b.md with its two level-2
  // headings, and the script at the end of the body.
  const BuildResult result = pw::page::build(optionsFor({
      entry("a.md", "# Alpha\n\nSee [b](b.md#x).\n"),
      entry("b.md", "# Beta\n\n## X\n\n## Y\n"),
  }));
  EXPECT_EQ(layoutOf(result.html),
            "<!DOCTYPE html>\n"
            "<html lang=\"en\">\n"
            "<head>\n"
            "<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"referrer\" content=\"no-referrer\">\n"
            "<title>Documents</title>\n"
            "<!--\nNOTICE\n-->\n"
            "<style>STYLE</style>\n"
            "</head>\n"
            "<body class=\"md-document md-theme-auto md-multi\">\n"
            "<header class=\"md-top\"><button id=\"md-nav-toggle\" aria-label=\"Menu\">&#9776;"
            "</button><span class=\"md-brand\">Documents</span></header>\n"
            "<aside class=\"md-nav\">\n"
            "<a class=\"md-nav-item\" href=\"#a\" data-doc=\"a\"><span class=\"md-nav-title\">"
            "Alpha</span><span class=\"md-nav-path\">a.md</span></a>\n"
            "<a class=\"md-nav-item\" href=\"#b\" data-doc=\"b\"><span class=\"md-nav-title\">"
            "Beta</span><span class=\"md-nav-path\">b.md</span></a>\n"
            "</aside>\n"
            "<main class=\"md-main\">\n"
            "<article class=\"md-doc\" id=\"a\">\n"
            "<div class=\"md-doc-meta\"><span class=\"md-doc-path\">a.md</span></div>\n"
            "<div class=\"md-body\">\n"
            "<h1 id=\"a--alpha\">Alpha</h1>\n"
            "<p>See <a href=\"#b--x\">b</a>.</p>\n"
            "</div>\n"
            "<div class=\"md-pager\"><span></span>"
            "<a class=\"md-pager-next\" href=\"#b\">Beta &rarr;</a></div>\n"
            "</article>\n"
            "<article class=\"md-doc\" id=\"b\" hidden>\n"
            "<div class=\"md-doc-meta\"><span class=\"md-doc-path\">b.md</span></div>\n"
            "<nav class=\"md-toc\"><span class=\"md-toc-label\">On this page</span> "
            "<a href=\"#b--x\" data-level=\"2\">X</a><a href=\"#b--y\" data-level=\"2\">Y</a>"
            "</nav>\n"
            "<div class=\"md-body\">\n"
            "<h1 id=\"b--beta\">Beta</h1>\n"
            "<h2 id=\"b--x\">X</h2>\n"
            "<h2 id=\"b--y\">Y</h2>\n"
            "</div>\n"
            "<div class=\"md-pager\"><a class=\"md-pager-prev\" href=\"#a\">&larr; Alpha</a>"
            "<span></span></div>\n"
            "</article>\n"
            "</main>\n"
            "<footer class=\"md-footer\"></footer>\n"
            "<script>SCRIPT</script>\n"
            "</body>\n"
            "</html>\n");
  // Both documents have a level-1 heading, so no title fallback is noted.
  EXPECT_TRUE(result.warnings.empty());

  const std::string script = scriptText(result.html);
  // The script opens with the same notice comment as the style sheet.
  EXPECT_EQ(script.substr(0, commentBlock(notice(result.html)).size()),
            commentBlock(notice(result.html)));
  // The document ids reach the script as quoted strings, along with the class that opens the menu.
  EXPECT_TRUE(contains(script, "\"a\"") && contains(script, "\"b\"")) << script;
  EXPECT_TRUE(contains(script, "md-nav-open")) << script;
}

TEST(PageBuildLayout, ThemeAndLanguage) {
  // The theme names both the body class and the sheet passed to css(); the language tag is written
  // as given.
  BuildOptions options = optionsFor({entry("d.md", "x", "T")});
  options.theme = "dark";
  options.lang = "zh-Hant-TW";
  const std::string html = pw::page::build(options).html;
  EXPECT_EQ(lineStarting(html, "<html"), "<html lang=\"zh-Hant-TW\">");
  EXPECT_EQ(lineStarting(html, "<body"), "<body class=\"md-document md-theme-dark md-single\">");
  EXPECT_EQ(styleText(html), commentBlock(notice(html)) + pw::page::css("dark"));
}

// ---------------------------------------------------------------------------
// Page title, header, document meta and footer

struct TitleCase {
  std::string_view name;
  std::vector<DocumentEntry> documents;
  std::optional<std::string> title;
  std::string expected;  // escaped, as written
};

TEST(PageBuildText, PageTitle) {
  // Without the option, one document lends its heading title and several get "Documents"; the
  // option replaces both, even when empty, and its text is HTML-escaped.
  const TitleCase cases[] = {
      {"single: the document's title", {entry("a.md", "# From <heading>\n")}, std::nullopt,
       "From &lt;heading&gt;"},
      {"several: Documents", {entry("a.md", "# A\n"), entry("b.md", "# B\n")}, std::nullopt,
       "Documents"},
      {"title option wins, single", {entry("a.md", "# A\n")}, "Mine & \"ours\"",
       "Mine &amp; &quot;ours&quot;"},
      {"title option wins, several, even empty", {entry("a.md", ""), entry("b.md", "")}, "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BuildOptions options = optionsFor(c.documents);
    options.title = c.title;
    const std::string html = pw::page::build(options).html;
    EXPECT_EQ(lineStarting(html, "<title>"), "<title>" + c.expected + "</title>");
    // The header brand shows the same escaped text as the title.
    EXPECT_TRUE(contains(lineStarting(html, "<header"),
                         "<span class=\"md-brand\">" + c.expected + "</span>"));
  }
}

struct ClassificationCase {
  std::string_view name;
  // Label, version and date in that order, each optional.
  std::optional<pw::page::Classification> classification;
  std::string header;
  std::string meta;
  std::string footer;
};

TEST(PageBuildText, ClassificationInHeaderMetaAndFooter) {
  const std::string brand = "<header class=\"md-top\"><span class=\"md-brand\">T</span>";
  const std::string path = "<div class=\"md-doc-meta\"><span class=\"md-doc-path\">d.md</span>";
  // The label goes to the header, even when empty; version and date go to the meta line; the
  // footer joins the non-empty parts with a middle dot, so an empty label leaves only the version
  // there.
  const ClassificationCase cases[] = {
      {"none", std::nullopt, brand + "</header>", path + "</div>",
       "<footer class=\"md-footer\"></footer>"},
      {"all three, escaped",
       pw::page::Classification{"A&B <i>", "2.1", "2024-05-01"},
       brand + "<span class=\"md-classification\">A&amp;B &lt;i&gt;</span></header>",
       path +
           "<span class=\"md-doc-version\">2.1</span>"
           "<span class=\"md-doc-date\">2024-05-01</span></div>",
       "<footer class=\"md-footer\">A&amp;B &lt;i&gt; \u00b7 2.1 \u00b7 2024-05-01</footer>"},
      {"empty label still in the header, not in the footer",
       pw::page::Classification{"", "v2", std::nullopt},
       brand + "<span class=\"md-classification\"></span></header>",
       path + "<span class=\"md-doc-version\">v2</span></div>",
       "<footer class=\"md-footer\">v2</footer>"},
      {"date only", pw::page::Classification{std::nullopt, std::nullopt, "today"},
       brand + "</header>", path + "<span class=\"md-doc-date\">today</span></div>",
       "<footer class=\"md-footer\">today</footer>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BuildOptions options = optionsFor({entry("d.md", "x", "T")});
    options.classification = c.classification;
    const std::string html = pw::page::build(options).html;
    EXPECT_EQ(lineStarting(html, "<header"), c.header);
    EXPECT_EQ(lineStarting(html, "<div class=\"md-doc-meta\">"), c.meta);
    EXPECT_EQ(lineStarting(html, "<footer"), c.footer);
  }
}

// ---------------------------------------------------------------------------
// Tables of contents

struct TocCase {
  std::string_view name;
  std::string source;
  std::optional<TocSettings> toc;
  // Replaces the "On this page" label when set.
  std::optional<std::string> label;
  std::string expected;  // the nav line, "" for none
};

TEST(PageBuildToc, PerArticle) {
  // Headings at levels 1 to 4 and a second level-2 heading with an ampersand, to show filtering by
  // level and escaping.
  const std::string deep = "# T\n\n## A\n\n### B\n\n#### C\n\n## D & E\n";
  const auto nav = [](std::string label, std::string links) {
    return "<nav class=\"md-toc\"><span class=\"md-toc-label\">" + label + "</span> " + links +
           "</nav>";
  };
  // TocSettings reads minLevel, maxLevel, minHeadings, as the error cases show. By default a lone
  // "## A" gives no list; with minHeadings 0 the list still needs one heading in range, and "# T"
  // lies outside levels 2 to 3.
  const TocCase cases[] = {
      {"one level-2 heading: none by default", "## A\n", TocSettings{}, std::nullopt, ""},
      {"one level-2 heading with minHeadings 1", "## A\n", TocSettings{2, 3, 1}, std::nullopt,
       nav("On this page", "<a href=\"#a\" data-level=\"2\">A</a>")},
      {"levels 2 to 3 by default, texts escaped", deep, TocSettings{}, std::nullopt,
       nav("On this page",
           "<a href=\"#a\" data-level=\"2\">A</a><a href=\"#b\" data-level=\"3\">B</a>"
           "<a href=\"#d-e\" data-level=\"2\">D &amp; E</a>")},
      {"level range", deep, TocSettings{1, 1, 1}, std::nullopt,
       nav("On this page", "<a href=\"#t\" data-level=\"1\">T</a>")},
      {"too few in range", deep, TocSettings{4, 6, 2}, std::nullopt, ""},
      {"minHeadings 0 still needs a heading", "# T\n", TocSettings{2, 3, 0}, std::nullopt, ""},
      {"toc off", deep, std::nullopt, std::nullopt, ""},
      {"label", deep, TocSettings{3, 3, 1}, "Contents <here>",
       nav("Contents &lt;here&gt;", "<a href=\"#b\" data-level=\"3\">B</a>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BuildOptions options = optionsFor({entry("d.md", c.source, "T")});
    options.toc = c.toc;
    options.tocLabel = c.label;
    const std::string html = pw::page::build(options).html;
    EXPECT_EQ(lineStarting(html, "<nav"), c.expected);
    // When present, the nav sits directly after the meta line's closing div and before the body.
    if (!c.expected.empty()) {  // between the meta line and the body
      EXPECT_TRUE(contains(html, "</div>\n" + c.expected + "\n<div class=\"md-body\">\n"));
    }
  }
}

// ---------------------------------------------------------------------------
// Notice, custom style sheet and the embedded script

TEST(PageBuildEmbedded, NoticeTextsAreMadeSafe) {
  // Two documents, so the page has a script as well as a style sheet, each carrying the notice.
  BuildOptions options = optionsFor({entry("a.md", "", "A"), entry("b.md", "", "B")});
  options.notice.source = "repo --> main */ end";
  options.notice.extra = "</script> and </STYLE> -->";
  const std::string html = pw::page::build(options).html;

  const std::string text = notice(html);
  EXPECT_EQ(text.substr(text.find("\nSource: ")),
            "\nSource: repo --\\u003e main * / end\n</script> and </STYLE> --\\u003e");
  EXPECT_EQ(count(html, "-->"), 1u);  // only the comment's own end
  EXPECT_FALSE(contains(styleText(html), "*/ end"));

  const std::string style = styleText(html);
  // Inside the style sheet the notice's "</STYLE>" is escaped as "<\/STYLE>" whatever its case,
  // while "</script>" stays; the script escapes "</script>" and leaves "</STYLE>".
  EXPECT_TRUE(contains(style, "\n</script> and <\\/STYLE> --\\u003e\n*/\n")) << style;
  EXPECT_FALSE(contains(style, "</STYLE>"));
  const std::string script = scriptText(html);
  EXPECT_TRUE(contains(script, "\n<\\/script> and </STYLE> --\\u003e\n*/\n")) << script;
}

TEST(PageBuildEmbedded, CustomCss) {
  BuildOptions options = optionsFor({entry("d.md", "", "T")});
  // Custom CSS goes last in the style block after a line feed, with its closing style tag escaped,
  // so the page holds one "</style>".
  options.css = "p { color: red }</STYLE><b>";
  std::string html = pw::page::build(options).html;
  const std::string style = styleText(html);
  const std::string tail = "\np { color: red }<\\/STYLE><b>\n";
  ASSERT_GE(style.size(), tail.size());
  EXPECT_EQ(style.substr(style.size() - tail.size()), tail);
  EXPECT_EQ(count(html, "</style>"), 1u);

  // An empty string adds nothing, leaving only the notice and the theme sheet.
  options.css = "";
  html = pw::page::build(options).html;
  EXPECT_EQ(styleText(html), commentBlock(notice(html)) + pw::page::css("auto"));
}

TEST(PageBuildEmbedded, ScriptIdsCannotCloseTheScript) {
  const std::string script = pw::page::routingScript({"a</script>", "b"});
  EXPECT_TRUE(contains(script, "\"a\\u003c/script>\"")) << script;
  EXPECT_FALSE(contains(script, "</script"));
}

// ---------------------------------------------------------------------------
// Document ids

struct IdCase {
  std::vector<std::string> paths;
  std::vector<std::string> ids;
};

// Ids ignore case and drop both ".md" and ".markdown"; a duplicate takes the next number no id
// already uses, so "a-1.md" after two "a.md" gets "a-1-1", and with "a-1" first the second "a"
// skips to "a-2".
TEST(PageBuildIds, CollisionsGetNumbers) {
  const IdCase cases[] = {
      {{"a.md", "sub/a.md"}, {"a", "sub-a"}},
      {{"a.md", "a.md"}, {"a", "a-1"}},
      {{"a.md", "A.md", "a.markdown"}, {"a", "a-1", "a-2"}},
      // A numbered id never repeats a literal one, whichever comes first.
      {{"a.md", "a.md", "a-1.md"}, {"a", "a-1", "a-1-1"}},
      {{"a-1.md", "a.md", "a.md"}, {"a-1", "a", "a-2"}},
  };
  for (const auto& c : cases) {
    std::vector<DocumentEntry> documents;
    for (const std::string& p : c.paths) documents.push_back(entry(p, "", "T"));
    const BuildResult result = pw::page::build(optionsFor(documents));
    std::vector<std::string> ids;
    for (const auto& d : result.documents) ids.push_back(d.id);
    EXPECT_EQ(ids, c.ids) << "first path: " << c.paths[0];
    // Each id names exactly one article in the page.
    for (const std::string& id : c.ids) {
      EXPECT_EQ(count(result.html, "<article class=\"md-doc\" id=\"" + id + "\""), 1u) << id;
    }
  }
}

TEST(PageBuildIds, HeadingsAvoidPageIds) {
  // Single mode: no prefix, so the heading gives way to the article id.
  BuildResult single =
      pw::page::build(optionsFor({entry("intro.md", "# Intro\n\n[top](#intro)\n")}));
  EXPECT_TRUE(contains(single.html, "<article class=\"md-doc\" id=\"intro\">"));
  EXPECT_EQ(single.documents[0].headings[0].id, "intro-1");
  EXPECT_EQ(single.documents[0].html,
            "<h1 id=\"intro-1\">Intro</h1>\n<p><a href=\"#intro-1\">top</a></p>\n");

  // The menu button only exists with several documents.
  single = pw::page::build(optionsFor({entry("d.md", "## md-nav-toggle\n")}));
  EXPECT_EQ(single.documents[0].headings[0].id, "md-nav-toggle");

  // Multi mode: another document's id, then an earlier document's heading id.
  const BuildResult docId = pw::page::build(optionsFor({
      entry("b--x.md", "", "T"),
      entry("b.md", "## X\n"),
  }));
  // The heading "X" in b.md would be "b--x", the first document's id, so it becomes "b--x-1".
  EXPECT_EQ(docId.documents[1].headings[0].id, "b--x-1");

  // Heading "C" in a--b.md and heading "b--c" in a.md both prefix to "a--b--c"; the earlier
  // document keeps it, and the later heading and its link get "-1".
  const BuildResult later = pw::page::build(optionsFor({
      entry("a--b.md", "## C\n"),
      entry("a.md", "## b--c\n\n[to](#b--c)\n"),
  }));
  EXPECT_EQ(later.documents[0].headings[0].id, "a--b--c");
  EXPECT_EQ(later.documents[1].headings[0].id, "a--b--c-1");
  EXPECT_TRUE(contains(later.documents[1].html, "<a href=\"#a--b--c-1\">to</a>"))
      << later.documents[1].html;
}

// ---------------------------------------------------------------------------
// Links between documents

struct LinkCase {
  std::string_view name;
  std::string from;
  std::string markdown;
  std::string expected;  // the rendered paragraph
  std::optional<std::string> unresolved;
};

// Four fixed targets around the document under test, which is always last so checkLink reads its
// HTML; titles are given so no title fallback is noted.
std::vector<DocumentEntry> linkDocuments(const LinkCase& c) {
  return {entry("guide.md", "# Guide\n\n## Setup\n"), entry("My File.md", "", "M"),
          entry("Notes.MD", "", "N"), entry("sub/other.md", "## F\n", "O"),
          entry(c.from, c.markdown, "F")};
}

void checkLink(const LinkCase& c, std::vector<DocumentEntry> documents,
               const std::function<void(BuildOptions&)>& adjust = {}) {
  SCOPED_TRACE(c.name);
  BuildOptions options = optionsFor(std::move(documents));
  if (adjust) adjust(options);
  const BuildResult result = pw::page::build(options);
  EXPECT_EQ(result.documents.back().html, c.expected);
  std::vector<Warning> expected;
  if (c.unresolved) expected.push_back({"link/unresolved", c.from, *c.unresolved, 1});
  EXPECT_EQ(result.warnings, expected);
}

TEST(PageBuildLinks, BetweenDocuments) {
  const std::string newTab = " target=\"_blank\" rel=\"noopener noreferrer\"";
  // Links to the page's documents become fragments, the document id or id "--" heading, with paths
  // resolved against the linking document's folder and URL-decoded. Paths match exactly, so
  // "notes.md" misses "Notes.MD", though ".MD" still counts as markdown. A dead link loses its
  // href and title and shows the target in its title. Non-markdown, absolute and other-scheme
  // links stay; http, https and mailto gain new-tab attributes, and raw "<a href=" tags get them
  // too, keeping their own target and extending their rel.
  const LinkCase cases[] = {
      {"with fragment", "index.md", "[x](guide.md#setup)",
       "<p><a href=\"#guide--setup\">x</a></p>\n", std::nullopt},
      {"without fragment", "index.md", "[x](guide.md)", "<p><a href=\"#guide\">x</a></p>\n",
       std::nullopt},
      {"empty fragment", "index.md", "[x](./guide.md#)", "<p><a href=\"#guide\">x</a></p>\n",
       std::nullopt},
      {"title kept", "index.md", "[x](guide.md \"go\")",
       "<p><a href=\"#guide\" title=\"go\">x</a></p>\n", std::nullopt},
      {"up from a folder", "sub/page.md", "[x](../guide.md#setup)",
       "<p><a href=\"#guide--setup\">x</a></p>\n", std::nullopt},
      {"same folder", "sub/page.md", "[x](other.md)", "<p><a href=\"#sub-other\">x</a></p>\n",
       std::nullopt},
      {"url-encoded name", "index.md", "[x](My%20File.md)",
       "<p><a href=\"#my-file\">x</a></p>\n", std::nullopt},
      {"upper-case extension", "index.md", "[x](Notes.MD)", "<p><a href=\"#notes\">x</a></p>\n",
       std::nullopt},
      {"missing document", "index.md", "[x](missing.md)",
       "<p><a class=\"md-dead-link\" title=\"missing.md\">x</a></p>\n", "missing.md"},
      {"missing, upper case, title dropped", "sub/page.md", "[x](Gone.MD#a&b \"t\")",
       "<p><a class=\"md-dead-link\" title=\"Gone.MD#a&amp;b\">x</a></p>\n", "Gone.MD#a&b"},
      {"paths are matched exactly", "index.md", "[x](notes.md)",
       "<p><a class=\"md-dead-link\" title=\"notes.md\">x</a></p>\n", "notes.md"},
      {"not markdown", "index.md", "[x](image.png)", "<p><a href=\"image.png\">x</a></p>\n",
       std::nullopt},
      {"absolute path", "index.md", "[x](/guide.md)", "<p><a href=\"/guide.md\">x</a></p>\n",
       std::nullopt},
      {"other scheme", "index.md", "[x](ftp://h/guide.md)",
       "<p><a href=\"ftp://h/guide.md\">x</a></p>\n", std::nullopt},
      {"https", "index.md", "[x](https://e.org/guide.md)",
       "<p><a href=\"https://e.org/guide.md\"" + newTab + ">x</a></p>\n", std::nullopt},
      {"http, any case", "index.md", "[x](HTTP://e.org)",
       "<p><a href=\"HTTP://e.org\"" + newTab + ">x</a></p>\n", std::nullopt},
      {"mailto", "index.md", "<mailto:a@b.org>",
       "<p><a href=\"mailto:a@b.org\"" + newTab + ">mailto:a@b.org</a></p>\n", std::nullopt},
      {"raw html with its own target", "index.md",
       "<a href=\"https://e.org\" target=\"_self\">x</a>",
       "<p><a href=\"https://e.org\" target=\"_self\" rel=\"noopener noreferrer\">x</a></p>\n",
       std::nullopt},
      {"raw html with its own rel", "index.md", "<a href=\"https://e.org\" rel=\"nofollow\">x</a>",
       "<p><a href=\"https://e.org\" target=\"_blank\" rel=\"nofollow noopener noreferrer\">x</a>"
       "</p>\n",
       std::nullopt},
      {"only tags starting <a href= are relinked", "index.md",
       "<a class=\"c\" href=\"https://e.org\">x</a> <a title=\"t\" href=\"missing.md\">y</a>",
       "<p><a class=\"c\" href=\"https://e.org\">x</a> "
       "<a title=\"t\" href=\"missing.md\">y</a></p>\n",
       std::nullopt},
  };
  for (const auto& c : cases) checkLink(c, linkDocuments(c));
}

TEST(PageBuildLinks, SingleModeAndRepeatedPaths) {
  const LinkCase single[] = {
      {"fragment only", "guide.md", "## Setup\n\n[x](guide.md#setup)",
       "<h2 id=\"setup\">Setup</h2>\n<p><a href=\"#setup\">x</a></p>\n", std::nullopt},
      {"the article", "guide.md", "[x](./guide.md)", "<p><a href=\"#guide\">x</a></p>\n",
       std::nullopt},
  };
  // With one document, a link to itself keeps the heading id unprefixed and a bare link reaches
  // the article.
  for (const auto& c : single) checkLink(c, {entry(c.from, c.markdown, "F")});

  // The first of two entries with the same path receives the links.
  const LinkCase repeated{"repeated path", "b.md", "[x](a.md#s)",
                          "<p><a href=\"#a--s\">x</a></p>\n", std::nullopt};
  // "./a.md" names the same path as "a.md".
  checkLink(repeated, {entry("a.md", "## S\n", "A"), entry("./a.md", "", "A"), entry("b.md",
                                                                                repeated.markdown,
                                                                                "B")});
}

TEST(PageBuildLinks, Options) {
  // "keep" leaves a dead link's href but still notes it; "same-tab" drops the new-tab attributes.
  const LinkCase keep{"keep unresolved", "index.md", "[x](missing.md) [y](https://e.org)",
                      "<p><a href=\"missing.md\">x</a> <a href=\"https://e.org\">y</a></p>\n",
                      "missing.md"};
  checkLink(keep, linkDocuments(keep), [](BuildOptions& o) {
    o.links.unresolved = "keep";
    o.links.external = "same-tab";
  });

  std::vector<std::pair<std::string, std::string>> asked;  // path, from
  // The caller's resolver sees each target with its path against the root and its fragment apart;
  // a returned address becomes the href, escaped, with the title kept, and nullopt hands the link
  // back to the page's own documents.
  const LinkCase custom{"caller's resolver first", "sub/page.md",
                        "[a](../guide.md#setup) [b](other.md#f) [c](pic.png \"t\")",
                        "<p><a href=\"https://wiki/guide.md?f=setup&amp;x\">a</a> "
                        "<a href=\"#sub-other--f\">b</a> "
                        "<a href=\"https://wiki/sub/pic.png\" title=\"t\">c</a></p>\n",
                        std::nullopt};
  checkLink(custom, linkDocuments(custom), [&](BuildOptions& o) {
    o.links.resolve = [&](const LinkTarget& target,
                          const DocumentEntry& from) -> std::optional<std::string> {
      asked.emplace_back(target.path, from.path);
      if (target.path == "guide.md") return "https://wiki/guide.md?f=" + *target.fragment + "&x";
      // target.markdown is false for the picture, so the resolver claims every non-markdown target
      // here.
      if (!target.markdown) return "https://wiki/" + target.path;
      return std::nullopt;  // the page's own documents next
    };
  });
  // Called once per link, in source order, with the linking document.
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{
                       {"guide.md", "sub/page.md"},
                       {"sub/other.md", "sub/page.md"},
                       {"sub/pic.png", "sub/page.md"}}));
}

TEST(PageBuildLinks, WarningsInDocumentOrder) {
  const BuildResult result = pw::page::build(optionsFor({
      entry("one.md", "[x](gone.md)\n"),
      entry("two.md", "# Two\n\n[y](lost.md)\n"),
  }));
  // The page's list holds every document's warnings in document order, the title fallback
  // included; each document also carries its own, here the one for two.md.
  EXPECT_EQ(result.warnings, (std::vector<Warning>{{"title/fallback", "one.md", "one"},
                                                   {"link/unresolved", "one.md", "gone.md", 1},
                                                   {"link/unresolved", "two.md", "lost.md", 3}}));
  EXPECT_EQ(result.documents[1].warnings,
            (std::vector<Warning>{{"link/unresolved", "two.md", "lost.md", 3}}));
}

// ---------------------------------------------------------------------------
// Option errors

struct ErrorCase {
  std::string_view name;
  std::function<void(BuildOptions&)> change;
  std::string code;
  std::string message;
  // Key and value pairs, compared in order.
  md::ErrorContext context;
};

TEST(PageBuildErrors, RefusedOptions) {
  const std::string badInput = "md/document-bad-input";
  const std::string badOption = "md/document-bad-option";
  const auto tocJson = [](int minLevel, int maxLevel, int minHeadings) {
    return md::RawJson{"{\"minLevel\":" + std::to_string(minLevel) +
                       ",\"maxLevel\":" + std::to_string(maxLevel) +
                       ",\"minHeadings\":" + std::to_string(minHeadings) + "}"};
  };
  // Entries are checked before options and theme before lang; the theme is case-sensitive and may
  // not be empty; lang refuses "english", an underscore, an empty subtag and a nine-letter one;
  // toc levels 0 and 7, negative minHeadings and a reversed range are refused; a null extension is
  // refused and the list reported by name. The index is null for a missing list and a number for
  // an entry's position.
  const ErrorCase cases[] = {
      {"no documents", [](BuildOptions& o) { o.documents.clear(); }, badInput,
       "mdHtmlDocument: documents must be a non-empty array",
       {{"index", nullptr}, {"field", std::string("documents")}}},
      {"empty path", [](BuildOptions& o) { o.documents.push_back(entry("", "x")); }, badInput,
       "mdHtmlDocument: document.path must be a non-empty string",
       {{"index", 1.0}, {"field", std::string("path")}}},
      {"entries before options",
       [](BuildOptions& o) {
         o.documents[0].path.clear();
         o.theme = "neon";
       },
       badInput, "mdHtmlDocument: document.path must be a non-empty string",
       {{"index", 0.0}, {"field", std::string("path")}}},
      {"theme", [](BuildOptions& o) { o.theme = "Light"; }, badOption,
       "mdHtmlDocument.build: unknown theme (expected light | dark | auto)",
       {{"option", std::string("theme")}, {"got", std::string("Light")}}},
      {"theme before lang",
       [](BuildOptions& o) {
         o.theme = "";
         o.lang = "";
       },
       badOption, "mdHtmlDocument.build: unknown theme (expected light | dark | auto)",
       {{"option", std::string("theme")}, {"got", std::string("")}}},
      {"lang too long", [](BuildOptions& o) { o.lang = "english"; }, badOption,
       "mdHtmlDocument.build: \"lang\" must be a BCP 47-like language tag",
       {{"option", std::string("lang")}, {"got", std::string("english")}}},
      {"lang underscore", [](BuildOptions& o) { o.lang = "en_US"; }, badOption,
       "mdHtmlDocument.build: \"lang\" must be a BCP 47-like language tag",
       {{"option", std::string("lang")}, {"got", std::string("en_US")}}},
      {"lang empty subtag", [](BuildOptions& o) { o.lang = "en-"; }, badOption,
       "mdHtmlDocument.build: \"lang\" must be a BCP 47-like language tag",
       {{"option", std::string("lang")}, {"got", std::string("en-")}}},
      {"lang subtag of nine", [](BuildOptions& o) { o.lang = "en-abcdefghi"; }, badOption,
       "mdHtmlDocument.build: \"lang\" must be a BCP 47-like language tag",
       {{"option", std::string("lang")}, {"got", std::string("en-abcdefghi")}}},
      {"links.external", [](BuildOptions& o) { o.links.external = "new-window"; }, badOption,
       "mdHtmlDocument.build: invalid option \"links.external\"",
       {{"option", std::string("links.external")}, {"got", std::string("new-window")}}},
      {"links.unresolved", [](BuildOptions& o) { o.links.unresolved = "neutralize"; },
       badOption, "mdHtmlDocument.build: invalid option \"links.unresolved\"",
       {{"option", std::string("links.unresolved")}, {"got", std::string("neutralize")}}},
      {"toc level 0", [](BuildOptions& o) { o.toc = TocSettings{0, 3, 2}; }, badOption,
       "mdHtmlDocument.build: invalid option \"toc\"",
       {{"option", std::string("toc")}, {"got", tocJson(0, 3, 2)}}},
      {"toc level 7", [](BuildOptions& o) { o.toc = TocSettings{2, 7, 2}; }, badOption,
       "mdHtmlDocument.build: invalid option \"toc\"",
       {{"option", std::string("toc")}, {"got", tocJson(2, 7, 2)}}},
      {"toc minHeadings negative", [](BuildOptions& o) { o.toc = TocSettings{2, 3, -1}; },
       badOption, "mdHtmlDocument.build: invalid option \"toc\"",
       {{"option", std::string("toc")}, {"got", tocJson(2, 3, -1)}}},
      {"toc minLevel above maxLevel", [](BuildOptions& o) { o.toc = TocSettings{3, 2, 2}; },
       badOption, "mdHtmlDocument.build: \"toc.minLevel\" must be <= \"toc.maxLevel\"",
       {{"option", std::string("toc")}, {"got", tocJson(3, 2, 2)}}},
      {"null extension",
       [](BuildOptions& o) {
         o.extras = pw::page::Extensions{md::ext::mdToc(), nullptr};
       },
       badOption, "mdHtmlDocument.build: \"extras\" must be an array of { name, install }",
       {{"option", std::string("extras")}, {"got", md::RawJson{"[\"mdToc\",null]"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a valid one-document option set, so only its change can raise the
    // error.
    BuildOptions options = optionsFor({entry("a.md", "# A\n")});
    c.change(options);
    try {
      pw::page::build(options);
      // Reached only when build returns normally.
      ADD_FAILURE() << "no error";
    } catch (const md::ContractError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.message(), c.message);
      // Sizes first, so the loop cannot index past either list.
      ASSERT_EQ(e.context().size(), c.context.size());
      for (std::size_t i = 0; i < c.context.size(); ++i) {
        EXPECT_EQ(e.context()[i].key, c.context[i].key);
        EXPECT_TRUE(e.context()[i].value == c.context[i].value) << c.context[i].key;
      }
    }
  }
}

// A lone fragment has no list position, so its error names the field with a null index.
TEST(PageBuildErrors, FragmentEntryHasNoIndex) {
  try {
    pw::page::renderFragment(entry("", "x"));
    ADD_FAILURE() << "no error";
  } catch (const md::ContractError& e) {
    EXPECT_EQ(e.code(), "md/document-bad-input");
    ASSERT_NE(e.find("index"), nullptr);
    EXPECT_TRUE(*e.find("index") == md::ContextValue(nullptr));
    ASSERT_NE(e.find("field"), nullptr);
    EXPECT_TRUE(*e.find("field") == md::ContextValue(std::string("path")));
  }
}

}  // namespace
