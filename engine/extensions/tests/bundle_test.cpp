/*
 * Tests the registry and the full bundle. These tests check name lookup and one-time ordered
 * installation, and they run one document through all extensions so that each parse and render
 * step must cooperate with the others.
 */
#include <gtest/gtest.h>

#include "extensions.h"

namespace pw::md::ext {
namespace {

TEST(Registry, NamesEveryExtensionOnce) {
  for (std::string_view name : kFullBundle) {
    // Every bundled name must resolve to an extension whose name() is that same name.
    auto e = extensionByName(name);
    ASSERT_TRUE(e) << name;
    EXPECT_EQ(e->name(), name);
  }
  EXPECT_EQ(extensionByName("mdNothing"), nullptr);
}

TEST(FullBundle, InstallsTenExtensionsInOrderAndOnce) {
  Engine md = createMd();
  useFullBundle(md);
  // The second call must add nothing.
  useFullBundle(md);
  ASSERT_EQ(md.extensions().size(), kFullBundle.size());
  for (std::size_t i = 0; i < kFullBundle.size(); ++i) {
    EXPECT_EQ(md.extensions()[i]->name(), kFullBundle[i]);
  }
}

// One document using every extension: each step must see what the steps before it made.
TEST(FullBundle, EveryExtensionTakesPartInOneDocument) {
  const char* source =
      "---\n"
      "title: Bundle\n"
      "---\n"
      "[[TOC]]\n"
      "\n"
      "# Top\n"
      "\n"
      "Water is H~2~O, x^2^, ==marked== :rocket: and [[Other Page#Part Two|see]].\n"
      "Money $a+b$ and a note[^n].\n"
      "\n"
      "> [!WARNING]\n"
      "> Careful[^n].\n"
      "\n"
      "```mermaid\n"
      "graph TD; A-->B\n"
      "```\n"
      "\n"
      "[^n]: The note & more.\n";
  Engine md = createMd();
  useFullBundle(md);
  Tree tree = md.parse(source);
  // The front matter is cut out before parsing and kept on the tree.
  ASSERT_TRUE(tree.frontmatter);
  EXPECT_EQ(tree.frontmatter->lang, "yaml");
  EXPECT_EQ(tree.frontmatter->content, "title: Bundle");
  ASSERT_TRUE(tree.footnotes);
  EXPECT_EQ(tree.footnotes->order, std::vector<std::string>{"n"});

  std::string html = md.render(tree);
  // The pieces must appear in this order. The mermaid piece shows the `>` escaped by the code
  // renderer and kept by the rewrite, and the footnote inside the warning reuses number 1.
  const char* expectedInOrder[] = {
      "<ul>\n<li><a href=\"#top\">Top</a></li>\n</ul>\n",
      "<h1>Top</h1>\n",
      "H<sub>2</sub>O, x<sup>2</sup>, <mark>marked</mark> \xF0\x9F\x9A\x80 and "
      "<a href=\"other-page#part-two\" title=\"Other Page\">see</a>.\n",
      "Money <span class=\"math inline\">a+b</span> and a note"
      "<sup class=\"footnote-ref\"><a href=\"#fn-n\" id=\"fnref-n\">1</a></sup>.</p>\n",
      "<div class=\"admonition admonition-warning\">\n<p class=\"admonition-title\">Warning</p>\n",
      "<p>Careful<sup class=\"footnote-ref\"><a href=\"#fn-n\" id=\"fnref-n\">1</a></sup>.</p>\n</div>\n",
      "<div class=\"mermaid\">graph TD; A--&gt;B\n</div>\n",
      "<section class=\"footnotes\">\n<ol>\n<li id=\"fn-n\"><p>The note &amp; more. "
      "<a href=\"#fnref-n\" class=\"footnote-back\">&#8617;</a></p></li>\n</ol>\n</section>\n",
  };
  std::size_t at = 0;
  for (const char* piece : expectedInOrder) {
    std::size_t found = html.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << piece
                                        << "\nin:\n" << html;
    // Each search starts after the end of the previous match.
    at = found + std::string_view(piece).size();
  }
}

}  // namespace
}  // namespace pw::md::ext
