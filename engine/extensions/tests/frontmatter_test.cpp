/*
 * Tests front matter extraction. Table cases check which fences stripFrontmatter accepts and how a
 * rejected source comes back whole. An engine test checks that the extracted record is stored on
 * the tree and does not render.
 */
#include <gtest/gtest.h>

#include "extensions.h"

namespace pw::md::ext {
namespace {

struct CutCase {
  const char* name;
  std::string_view source;
  const char* lang;  // null: no front matter
  std::string_view content;
  std::string_view rest;
};

// The fences are `---` for yaml, `+++` for toml and `;;;` for json, and a byte order mark is
// skipped. Blanks may trail a fence, and the first matching closing fence ends the block. A fence
// must be exactly three characters in the first column, and the opening line holds nothing else.
// With CR LF input, the content is read with LF while the rest keeps its CR.
TEST(FrontmatterCut, FencesAndTheirLimits) {
  const CutCase cases[] = {
      {"yaml, nothing after", "---\ntitle: A\n---", "yaml", "title: A", ""},
      {"toml", "+++\na = 1\n+++\nbody\n", "toml", "a = 1", "body\n"},
      {"json", ";;;\n{\"a\": 1}\n;;;\n", "json", "{\"a\": 1}", ""},
      {"byte order mark skipped", "\xEF\xBB\xBF---\nx: 1\n---\n# H", "yaml", "x: 1", "# H"},
      {"blanks after both fences", "---  \t\nx\n--- \t\nrest", "yaml", "x", "rest"},
      {"empty block", "---\n---\nrest", "yaml", "", "rest"},
      {"several lines, near-fences inside", "---\na\n--\n ---\n---x\n---\nb", "yaml", "a\n--\n ---\n---x", "b"},
      {"first closing fence wins", "---\nx\n---\n---\ny\n---\n", "yaml", "x", "---\ny\n---\n"},
      {"closing fence of the other kind", "---\nx\n+++\n", nullptr, "", ""},
      {"four dashes", "----\nx\n----\n", nullptr, "", ""},
      {"text after the opening fence", "--- x\ny\n---\n", nullptr, "", ""},
      {"no closing fence", "---\ntitle: A\n", nullptr, "", ""},
      {"no line feed", "---title", nullptr, "", ""},
      {"too short", "---\n--", nullptr, "", ""},
      {"not at the top", "text\n---\nx\n---\n", nullptr, "", ""},
      {"indented fence", " ---\nx\n---\n", nullptr, "", ""},
      // CR LF sources give what the same text with LF gives.
      {"CR LF", "---\r\ntitle: A\r\nb: 2\r\n---\r\n# H\r\n", "yaml", "title: A\nb: 2", "# H\r\n"},
      {"CR LF, closing fence last", "---\r\nx\r\n--- \r", "yaml", "x", ""},
      {"CR LF, empty block", "---\r\n\r\n---\r\nz", "yaml", "", "z"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    FrontmatterCut cut = stripFrontmatter(c.source);
    // A rejected source must come back whole as rest.
    if (!c.lang) {
      EXPECT_FALSE(cut.frontmatter);
      EXPECT_EQ(cut.rest, c.source);
      continue;
    }
    ASSERT_TRUE(cut.frontmatter);
    EXPECT_EQ(cut.frontmatter->lang, c.lang);
    EXPECT_EQ(cut.frontmatter->content, c.content);
    EXPECT_EQ(cut.rest, c.rest);
  }
}

TEST(FrontmatterExtension, StoresTheRecordAndParsesTheRest) {
  Engine md = createMd();
  md.use(mdFrontmatter());

  Tree tree = md.parse("---\ntitle: A\n---\n# Heading\n");
  ASSERT_TRUE(tree.frontmatter);
  EXPECT_EQ(tree.frontmatter->lang, "yaml");
  EXPECT_EQ(tree.frontmatter->content, "title: A");
  // The front matter does not appear in the rendered HTML.
  EXPECT_EQ(md.render(tree), "<h1>Heading</h1>\n");

  // Without a closing fence the whole source is Markdown.
  Tree plain = md.parse("---\ntitle: A\n");
  EXPECT_FALSE(plain.frontmatter);
  EXPECT_EQ(md.render(plain), "<hr />\n<p>title: A</p>\n");
}

}  // namespace
}  // namespace pw::md::ext
