// Ids a page can be trusted with: every in-page link reaches an element, every id is defined
// once, and local files are handed to the caller's resolver with their places.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "anchors.h"
#include "page.h"

namespace pw::page {
// Lets gtest print a Warning in failure messages as code · document:line · detail, so a mismatched
// warnings vector shows readable entries.
void PrintTo(const Warning& w, std::ostream* os) {
  *os << w.code << " · " << w.document << ":" << w.line << " · " << w.detail;
}
}  // namespace pw::page

namespace {

using namespace pw::page;

// Builds a page from the documents alone, leaving every other option at its default.
BuildResult buildOf(std::vector<DocumentEntry> documents) {
  BuildOptions options;
  options.documents = std::move(documents);
  return build(options);
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// Each pair is source text and expected slug: letters lowered, each space a hyphen so two spaces
// give two, underscores, hyphens and accented letters kept, other punctuation and typographic
// quotes dropped.
TEST(HostSlug, Forms) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"--flag", "--flag"},
      {"C++ & Rust: a/b", "c--rust-ab"},
      {"Set up  twice", "set-up--twice"},
      {"snake_case API", "snake_case-api"},
      {"Écrire vite", "écrire-vite"},
      {"“Quoted”", "quoted"},
  };
  for (const auto& [text, slug] : cases) EXPECT_EQ(hostSlug(text), slug) << text;
}

// A fragment written for the usual hosting slug reaches the heading; the id stays ours.
TEST(AnchorResolution, HostSlugLinksReachTheirHeadings) {
  struct Case {
    std::string_view name;
    std::vector<DocumentEntry> documents;
    std::string_view expected;  // in the last document's HTML
  };
  // The fragment is written in the hosting slug, and the expected href is the page's own heading
  // id: "#--flag" reaches "#flag", "#run-1" reaches the second Run heading, "#pexitcode_1" becomes
  // "#pexitcode-1", case is ignored, and with several documents the id gains the document id and
  // "--".
  const Case cases[] = {
      {"flag in one document", {{"a.md", "## `--flag`\n\n[f](#--flag)\n", {}}},
       "<a href=\"#flag\">f</a>"},
      {"punctuation", {{"a.md", "## C++ & Rust: a/b\n\n[c](#c--rust-ab)\n", {}}},
       "<a href=\"#c-rust-ab\">c</a>"},
      {"repeated heading, hosting numbering",
       {{"a.md", "## Run!\n\n## Run?\n\n[r](#run-1)\n", {}}},
       "<a href=\"#run-1\">r</a>"},
      {"repeated heading, documentation tool numbering",
       {{"a.md", "## `p.exit([code])`\n\n## `p.exitCode`\n\n[e](#pexitcode_1)\n", {}}},
       "<a href=\"#pexitcode-1\">e</a>"},
      {"case of the fragment", {{"a.md", "## Setup\n\n[s](#Setup)\n", {}}},
       "<a href=\"#setup\">s</a>"},
      {"across documents",
       {{"cli.md", "# CLI\n\n## `--no-color`\n", {}},
        {"index.md", "# Index\n\n[n](cli.md#--no-color)\n", {}}},
       "<a href=\"#cli--no-color\">n</a>"},
      {"in its own namespace",
       {{"cli.md", "# CLI\n", {}}, {"index.md", "# Index\n\n## `--x`\n\n[x](#--x)\n", {}}},
       "<a href=\"#index--x\">x</a>"},
  };
  for (const Case& c : cases) {
    const BuildResult result = buildOf(c.documents);
    EXPECT_TRUE(contains(result.documents.back().html, c.expected))
        << c.name << "\n" << result.documents.back().html;
    // Resolution must also leave no missing-anchor warning behind.
    for (const Warning& w : result.warnings) EXPECT_NE(w.code, "link/missing-anchor") << c.name;
  }
}

TEST(AnchorResolution, FragmentsWithNoTargetAreNotedWithTheirLines) {
  // The same unmatched fragment twice gives one warning per occurrence, each with its own line (3,
  // then 5); a cross-document fragment keeps the link as written in the detail.
  const BuildResult result = buildOf({
      {"a.md", "# A\n\n[x](#nowhere)\n\nAgain [x](#nowhere).\n", {}},
      {"b.md", "# B\n\n[y](a.md#gone)\n", {}},
  });
  EXPECT_EQ(result.warnings, (std::vector<Warning>{
                                 {"link/missing-anchor", "a.md", "#nowhere", 3},
                                 {"link/missing-anchor", "a.md", "#nowhere", 5},
                                 {"link/missing-anchor", "b.md", "a.md#gone", 3},
                             }));
  // Links to ids that exist are left alone, whatever made them.
  const BuildResult fine = buildOf({{"a.md", "# A\n\n<a id=\"x\"></a>[x](#x) [t](#a)\n", {}}});
  EXPECT_TRUE(fine.warnings.empty());
}

TEST(UniqueIds, EachIdOnce) {
  struct Case {
    std::string_view name;
    std::string source;
    std::vector<std::string_view> present;
  };
  // A footnote cited twice gets "fnref-1" and "fnref-1-2", with the note linking back to the
  // first; a raw anchor claims "setup" first, so the heading becomes "setup-1" while the link
  // keeps the anchor; the second "Intro" skips "intro-1", already taken by "Intro 1", and gets
  // "intro-2".
  const Case cases[] = {
      {"footnote cited twice",
       "Text[^1] and again[^1].\n\n[^1]: Note.\n",
       {"id=\"fnref-1\"", "id=\"fnref-1-2\"", "href=\"#fnref-1\""}},
      {"raw anchor before a heading", "<a id=\"setup\"></a>\n\n## Setup\n\n[s](#setup)\n",
       {"<a id=\"setup\"></a>", "<h2 id=\"setup-1\">Setup</h2>", "<a href=\"#setup\">s</a>"}},
      {"numbered slug already taken", "## Intro\n\n## Intro 1\n\n## Intro\n",
       {"<h2 id=\"intro\">", "<h2 id=\"intro-1\">Intro 1</h2>", "<h2 id=\"intro-2\">Intro</h2>"}},
      {"unique ids untouched", "## One\n\n## Two\n\nA note[^n].\n\n[^n]: N.\n",
       {"<h2 id=\"one\">", "<h2 id=\"two\">", "id=\"fnref-n\"", "id=\"fn-n\""}},
  };
  for (const Case& c : cases) {
    const BuildResult result = buildOf({{"doc.md", c.source, "T"}});
    for (std::string_view p : c.present) {
      EXPECT_TRUE(contains(result.documents[0].html, p)) << c.name << ": " << p << "\n"
                                                         << result.documents[0].html;
    }
  }
  // A document named like the page's menu button gets another id when the button exists.
  const BuildResult multi = buildOf({{"md-nav-toggle.md", "", "T"}, {"b.md", "", "B"}});
  EXPECT_EQ(multi.documents[0].id, "md-nav-toggle-1");
  EXPECT_EQ(buildOf({{"md-nav-toggle.md", "", "T"}}).documents[0].id, "md-nav-toggle");
}

// Local files go to the resolver with their paths against the documents' root; the
// addresses it answers are written, its notes carry the line.
TEST(LocalFiles, ResolverRebasesPicturesAndLinks) {
  BuildOptions options;
  // index.md links a text file with a fragment and shows a picture; sub/b.md points one picture up
  // a folder, one at a file the resolver reports missing, and has one inline data image.
  options.documents = {
      {"index.md", "# I\n\n![p](img.png) [n](notes.txt#top)\n", {}},
      {"sub/b.md", "# B\n\n![up](../img.png)\n\n![gone](missing.png)\n\n<img src=\"data:image/png;base64,AAAA\">\n", {}},
  };
  std::vector<std::pair<std::string, bool>> asked;
  // Records each request in call order; pictures and links are told apart by file.picture.
  options.links.local = [&](const LocalFile& file, const DocumentEntry&) -> LocalAddress {
    asked.emplace_back(file.path, file.picture);
    // An empty address with a code: the expectation below shows this code becoming a warning with
    // the link as written and its line.
    if (file.path == "sub/missing.png") return {"", "file/missing", ""};
    if (file.path == "img.png") return {"data:image/png;base64,iVBO", "", ""};
    return {"../docs/" + file.path, "", ""};
  };
  const BuildResult result = build(options);
  // Paths arrive relative to the documents' root: "../img.png" from sub/b.md becomes "img.png",
  // "missing.png" becomes "sub/missing.png", and "#top" is not part of the path; the data: image
  // is never asked, and in index.md the link is asked before the picture.
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, bool>>{
                       {"notes.txt", false}, {"img.png", true}, {"img.png", true},
                       {"sub/missing.png", true}}));
  EXPECT_EQ(result.warnings,
            (std::vector<Warning>{{"file/missing", "sub/b.md", "missing.png", 5}}));
  EXPECT_TRUE(contains(result.documents[0].html, "<img src=\"data:image/png;base64,iVBO\" alt=\"p\""))
      << result.documents[0].html;
  EXPECT_TRUE(contains(result.documents[0].html, "<a href=\"../docs/notes.txt#top\">n</a>"));
  // The same rebased path gets the same answer for both pictures.
  EXPECT_TRUE(contains(result.documents[1].html, "<img src=\"data:image/png;base64,iVBO\" alt=\"up\""));
  // The author's own data: picture never passes the sanitiser.
  EXPECT_FALSE(contains(result.documents[1].html, "AAAA"));
}

}  // namespace
