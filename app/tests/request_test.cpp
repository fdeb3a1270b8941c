/*
 * Tests the pure half of the request. It covers fileName's naming rule for one and several
 * documents and the fence detection shared by holdsDiagram and diagramCss. It also covers the two
 * style sheets, tocLabel's choice between page and interface language, and how pageRequest drops
 * blank settings while trimming some values and keeping others as given. docs builds documents
 * that all share one source.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app.h"

namespace {

using pw::app::BuildSettings;
using pw::app::Document;

// Every document gets the same source, so only the paths vary between cases.
std::vector<Document> docs(std::vector<std::string> paths, std::string source = "# A\n") {
  std::vector<Document> out;
  for (auto& path : paths) out.push_back({std::move(path), source});
  return out;
}

// Single-document cases keep directories and inner dots and ignore the title. In multi-document
// cases the title's bytes are filtered: in "Été_2024 v1.0" each two-byte accented letter becomes a
// dash, and the leading dash is then stripped.
TEST(AppFileName, FollowsTheNamingRule) {
  const struct {
    std::vector<std::string> paths;
    const char* title;
    const char* expected;
  } cases[] = {
      {{"notes.md"}, "Ignored title", "notes.html"},
      {{"archive.tar.md"}, "", "archive.tar.html"},
      {{"README"}, "", "README.html"},
      {{".md"}, "", "documents.html"},
      {{"notes."}, "", "notes..html"},
      {{"v1.2/readme"}, "", "v1.2/readme.html"},
      {{"a.md", "b.md"}, "Q3 / Q4 review", "Q3-Q4-review.html"},
      {{"a.md", "b.md"}, "  My Report!  ", "My-Report.html"},
      {{"a.md", "b.md"}, "Été_2024 v1.0", "t-_2024-v1.0.html"},
      {{"a.md", "b.md"}, "!!!", "documents.html"},
      {{"a.md", "b.md"}, "\u00A0\t", "documents.html"},
      {{"a.md", "b.md"}, "", "documents.html"},
      {{}, "Title", "documents.html"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pw::app::fileName(docs(c.paths), c.title), c.expected) << c.title;
}

// Positive cases cover a fence at the text start, up to three spaces of indent, spaces and tabs
// before the word, \r and U+2028 as line ends, and a fence with no newline. The failures are four
// spaces, a tab, a word continuing, short or mixed fences, and other text before the fence or the
// word.
TEST(AppHoldsDiagram, FindsOnlyFencesOpeningALine) {
  const struct {
    const char* source;
    bool expected;
  } cases[] = {
      {"```mermaid\ngraph TD\n```\n", true},
      {"# T\n\n   ~~~~ \tmermaid\n", true},
      {"text\r```mermaid-x\n", true},
      {"text\u2028```mermaid\n", true},
      {"```mermaid", true},
      {"```mermaid graph\n", true},
      {"    ```mermaid\n", false},
      {"```mermaid2\n", false},
      {"```mermaid_x\n", false},
      {"``mermaid\n", false},
      {"~~```mermaid\n", false},
      {"x ```mermaid\n", false},
      {"```js mermaid\n", false},
      {"\t```mermaid\n", false},
      {"The word mermaid alone.\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pw::app::holdsDiagram({{"a.md", c.source}}), c.expected) << c.source;
    // The diagram sheet is empty exactly when no document holds a diagram fence.
    EXPECT_EQ(pw::app::diagramCss({{"a.md", c.source}}).empty(), !c.expected) << c.source;
  }
  EXPECT_TRUE(pw::app::holdsDiagram({{"a.md", "# A\n"}, {"b.md", "```mermaid\n"}}));
  EXPECT_FALSE(pw::app::holdsDiagram({}));
}

TEST(AppStyleSheets, WidthAndDiagram) {
  EXPECT_EQ(pw::app::widthCss("wide"), ":root { --md-measure: min(100%, 90rem); }\n");
  EXPECT_EQ(pw::app::widthCss("reading"), "");
  const auto sheet = pw::app::diagramCss({{"a.md", "```mermaid\n"}});
  // The sheet starts with the host rule and ends in a newline, so it can be joined to other
  // sheets.
  EXPECT_EQ(sheet.find("div.md-body .zel-diagram-host {\n"), 0u);
  EXPECT_NE(sheet.find("border: 1px solid var(--md-line); border-radius: 6px;\n}\n"
                       "div.md-body .zel-diagram {\n"),
            std::string::npos);
  EXPECT_EQ(sheet.back(), '\n');
}

// A French page gets the French label under either interface language. An unsupported page
// language uses the interface's label, and so does "english", which is not cut to "en".
TEST(AppTocLabel, FollowsThePageLanguageWhenTheInterfaceSpeaksIt) {
  const struct {
    const char* pageLang;
    const char* interfaceLang;
    const char* expected;
  } cases[] = {
      {"fr-CA", "en", "Sur cette page"}, {"fr-CA", "fr", "Sur cette page"},
      {" FR_be ", "en", "Sur cette page"}, {"en-GB", "fr", "On this page"},
      {"de", "en", "On this page"},       {"de", "fr", "Sur cette page"},
      {"", "fr", "Sur cette page"},       {"english", "fr", "Sur cette page"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pw::app::tocLabel(c.pageLang, c.interfaceLang), c.expected)
        << c.pageLang << " / " << c.interfaceLang;
}

// Whitespace-only values, including non-ASCII spaces, are left unset. Theme and language keep the
// request defaults "auto" and "en", and the contents table keeps the builder's default levels.
TEST(AppPageRequest, LeavesBlankFieldsOut) {
  BuildSettings settings;
  settings.theme = " ";
  settings.title = "\u3000";
  settings.lang = "";
  settings.tocLabel = "\t";
  settings.css = " \n";
  settings.classification = {" ", "", "\u00A0"};
  const auto request = pw::app::pageRequest(docs({"a.md", "b.md"}), settings);
  ASSERT_EQ(request.documents.size(), 2u);
  EXPECT_EQ(request.documents[1].path, "b.md");
  EXPECT_EQ(request.documents[1].source, "# A\n");
  EXPECT_FALSE(request.documents[1].title);
  EXPECT_EQ(request.theme, "auto");
  EXPECT_EQ(request.lang, "en");
  EXPECT_FALSE(request.title);
  EXPECT_FALSE(request.tocLabel);
  EXPECT_FALSE(request.css);
  EXPECT_FALSE(request.classification);
  ASSERT_TRUE(request.toc);  // on: the builder's default settings
  EXPECT_EQ(request.toc->minLevel, pw::page::TocSettings{}.minLevel);
  EXPECT_EQ(request.toc->maxLevel, pw::page::TocSettings{}.maxLevel);
  EXPECT_EQ(request.notice.extra, std::string(pw::app::kNoticeLine));
  EXPECT_FALSE(request.notice.source);
}

// Theme, contents label and CSS keep their surrounding spaces, while title, language and each
// classification part are trimmed; turning the contents table off unsets it.
TEST(AppPageRequest, TrimsWhereTheConverterTrims) {
  BuildSettings settings;
  settings.theme = " dark ";
  settings.title = " My page\u00A0";
  settings.lang = "\tfr-CA\n";
  settings.tocLabel = " Contents ";
  settings.css = " p { color: red; } ";
  settings.classification.version = " 1.2 ";
  settings.toc = false;
  const auto request = pw::app::pageRequest(docs({"a.md"}), settings);
  EXPECT_EQ(request.theme, " dark ");
  EXPECT_EQ(request.title, "My page");
  EXPECT_EQ(request.lang, "fr-CA");
  EXPECT_EQ(request.tocLabel, " Contents ");
  EXPECT_EQ(request.css, " p { color: red; } ");
  EXPECT_FALSE(request.toc);
  ASSERT_TRUE(request.classification);
  EXPECT_FALSE(request.classification->label);
  EXPECT_EQ(request.classification->version, "1.2");
  EXPECT_FALSE(request.classification->date);

  // Here label and date survive trimming and the blank version is left out, so the classification
  // is still sent.
  settings.classification = {" Internal ", "", " 2024-05-01"};
  const auto both = pw::app::pageRequest(docs({"a.md"}), settings);
  ASSERT_TRUE(both.classification);
  EXPECT_EQ(both.classification->label, "Internal");
  EXPECT_FALSE(both.classification->version);
  EXPECT_EQ(both.classification->date, "2024-05-01");
}

TEST(AppPageRequest, NoticeLineIsOneSafeLine) {
  const std::string_view line = pw::app::kNoticeLine;
  EXPECT_FALSE(line.empty());
  for (const auto bad : {"\n", "\r", "-->", "*/"}) EXPECT_EQ(line.find(bad), line.npos) << bad;
}

}  // namespace
