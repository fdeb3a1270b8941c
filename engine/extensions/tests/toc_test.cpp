/*
 * Tests for the table of contents: slugging heading text, collecting headings with unique slugs
 * within a level range, generating the nested Markdown list, and replacing `[[TOC]]` placeholder
 * paragraphs through the installed extension or a given parse function. Placeholder cases share
 * one engine and compare complete HTML.
 */
#include <gtest/gtest.h>

#include "extensions.h"

namespace pw::md::ext {
namespace {

// Slugs in document order, for the given level range or the default one.
std::vector<std::string> slugsOf(const Tree& tree, TocOptions options = {}) {
  std::vector<std::string> slugs;
  for (const HeadingEntry& e : collectHeadings(tree, options)) slugs.push_back(e.slug);
  return slugs;
}

// Punctuation is deleted and other non-ASCII characters are dropped ("日本語" gives an empty slug).
// Hyphens and underscores are kept, so "--flag" adds to the dash before it. Unicode white space,
// such as no-break and ideographic spaces, counts as white space.
TEST(Slugify, Cases) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Intro", "intro"},
      {"Café au lait", "caf-au-lait"},
      {"日本語", ""},
      {"Use the --flag option", "use-the---flag-option"},
      {"  Hello,   World!  ", "hello-world"},
      {"a ! b", "a-b"},  // a deleted character does not split the white space around it
      {"- dash -", "dash"},
      {"snake_case 42", "snake_case-42"},
      {"Tab\there\nline", "tab-here-line"},
      {"\xC2\xA0nbsp\xE3\x80\x80ideographic\xC2\xA0", "nbsp-ideographic"},
      {"\xE2\x84\xAA" "elvin", "kelvin"},  // KELVIN SIGN lower-cases to an ASCII k
  };
  for (const auto& [text, slug] : cases) EXPECT_EQ(slugify(text), slug) << text;
}

TEST(CollectHeadings, SlugsAreUniquePerCollection) {
  // The same text at any level shares one counter: "intro", then "-1" and "-2". Both headings with
  // an empty slug fall back to "section", and the second becomes "section-1".
  Tree tree = parse("# Intro\n## Intro\n### Intro\n# 日本語\n# ?!\n# Other");
  EXPECT_EQ(slugsOf(tree),
            (std::vector<std::string>{"intro", "intro-1", "intro-2", "section", "section-1", "other"}));
}

// Code-span literals are kept while emphasis markup is dropped. A hard break becomes a space.
// Setext headings and headings inside block quotes are collected. Link and image text both count.
TEST(CollectHeadings, TextKeepsLiteralsAndDropsMarkup) {
  Tree tree = parse(
      "# Use the `--flag` *option*\n"
      "Line one\\\nline two\n===\n"
      "> ## Quoted [link](/x) ![alt](/i.png)\n");
  std::vector<HeadingEntry> entries = collectHeadings(tree);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].text, "Use the --flag option");
  EXPECT_EQ(entries[0].slug, "use-the---flag-option");
  EXPECT_EQ(entries[1].text, "Line one line two");
  EXPECT_EQ(entries[2].level, 2);
  EXPECT_EQ(entries[2].text, "Quoted link alt");
}

// Headings outside 2..3 are not counted at all, so the level-3 heading gets "a-1" and not "a-2". A
// zero bound falls back to the range 1..6.
TEST(CollectHeadings, LevelRangeLimitsWhatIsCounted) {
  Tree tree = parse("# A\n## A\n### A\n#### A");
  EXPECT_EQ(slugsOf(tree, {2, 3}), (std::vector<std::string>{"a", "a-1"}));
  EXPECT_EQ(slugsOf(tree, {0, 0}).size(), 4u);  // zero takes the defaults
}

// Each item is indented two spaces per level above the smallest level present, here level 2.
// Markdown-significant characters in the text are backslash-escaped. No headings gives an empty
// string, and a max of 0 means the default max.
TEST(GenerateToc, NestsFromTheSmallestLevelAndEscapes) {
  EXPECT_EQ(generate(parse("## A\n### B\n#### C\n## D")),
            "- [A](#a)\n  - [B](#b)\n    - [C](#c)\n- [D](#d)");
  EXPECT_EQ(generate(parse("# a \\[b\\] 2 \\* 3 \\_ \\` \\\\ < > ~ & !")),
            "- [a \\[b\\] 2 \\* 3 \\_ \\` \\\\ \\< \\> \\~ \\& \\!](#a-b-2-3-_)");
  EXPECT_EQ(generate(parse("Just text.")), "");
  EXPECT_EQ(generate(parse("# A\n## B"), {2, 0}), "- [B](#b)");
}

Engine tocEngine(TocOptions options = {}) {
  Engine md = createMd();
  md.use(mdToc(options));
  return md;
}

struct PlaceholderCase {
  const char* name;
  std::string_view source;
  std::string_view expected;
};

// Only a top-level paragraph whose whole content, trimmed, is `[[TOC]]` is replaced, even when
// that content is a code span. With no headings the placeholder is removed. Placeholders in
// quotes, in list items, with other text, or inside emphasis stay as written.
TEST(TocPlaceholders, ReplacedOnlyAtTopLevelWhenAlone) {
  const PlaceholderCase cases[] = {
      {"replaced by a nested list", "[[TOC]]\n\n# A\n\n## B\n",
       "<ul>\n<li><a href=\"#a\">A</a>\n<ul>\n<li><a href=\"#b\">B</a></li>\n</ul>\n</li>\n</ul>\n"
       "<h1>A</h1>\n<h2>B</h2>\n"},
      {"every placeholder, blanks trimmed", "[[TOC]]  \n\n## A\n\n`[[TOC]]`",
       "<ul>\n<li><a href=\"#a\">A</a></li>\n</ul>\n<h2>A</h2>\n"
       "<ul>\n<li><a href=\"#a\">A</a></li>\n</ul>\n"},
      {"link text shows escaped characters literally", "[[TOC]]\n# Use *stars* & \\[x\\]",
       "<ul>\n<li><a href=\"#use-stars-x\">Use stars &amp; [x]</a></li>\n</ul>\n"
       "<h1>Use <em>stars</em> &amp; [x]</h1>\n"},
      {"no headings: placeholder removed", "[[TOC]]\n\ntext", "<p>text</p>\n"},
      {"inside a block quote", "> [[TOC]]\n\n# A",
       "<blockquote>\n<p>[[TOC]]</p>\n</blockquote>\n<h1>A</h1>\n"},
      {"inside a list item", "- [[TOC]]\n\n# A", "<ul>\n<li>[[TOC]]</li>\n</ul>\n<h1>A</h1>\n"},
      {"with other text", "[[TOC]] here\n\n# A", "<p>[[TOC]] here</p>\n<h1>A</h1>\n"},
      {"other inline markup", "*[[TOC]]*\n\n# A", "<p><em>[[TOC]]</em></p>\n<h1>A</h1>\n"},
  };
  Engine md = tocEngine();
  for (const PlaceholderCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(md.renderHtml(c.source), c.expected);
  }
}

TEST(TocPlaceholders, InstallOptionsChooseLevels) {
  Engine md = tocEngine({2, 2});
  EXPECT_EQ(md.renderHtml("[[TOC]]\n# A\n## B\n### C"),
            "<ul>\n<li><a href=\"#b\">B</a></li>\n</ul>\n<h1>A</h1>\n<h2>B</h2>\n<h3>C</h3>\n");
}

// The callback receives the generated Markdown exactly once, and its resulting blocks replace the
// placeholder.
TEST(TocPlaceholders, GeneratedListIsParsedWithTheGivenParse) {
  Tree tree = parse("[[TOC]]\n\n# A");
  int calls = 0;
  replaceTocPlaceholders(tree, [&](std::string_view source) {
    ++calls;
    EXPECT_EQ(source, "- [A](#a)");
    return parse(source);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(renderHtml(tree.document), "<ul>\n<li><a href=\"#a\">A</a></li>\n</ul>\n<h1>A</h1>\n");
}

}  // namespace
}  // namespace pw::md::ext
