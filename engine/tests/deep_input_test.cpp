// Documents nested a hundred thousand levels deep: parsed without a depth
// limit, written by every renderer and freed, all without recursion (this
// runs under the sanitizer build's default 8 MB stack). With the facade's
// default limit, the same input is refused with the coded error.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "md.h"

namespace pw::md {
namespace {

constexpr int kDepth = 100000;

std::string repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.append(s);
  return out;
}

std::size_t count(std::string_view haystack, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

ParseOptions unlimited() {
  ParseOptions options;
  options.maxDepth = kUnlimited;
  return options;
}

struct DeepCase {
  const char* name;
  std::string markdown;
  std::string written;   // the Markdown writer's form of it
  std::string htmlOpen;  // one per level in the HTML
  std::string xmlOpen;   // one per level in the XML
};

// Block quotes, lists, emphasis and images (links cannot hold links, but
// image descriptions nest).
std::vector<DeepCase> deepCases() {
  std::string emphasis = repeat("*a ", kDepth) + "b*" + repeat(" c*", kDepth - 1) + "\n";
  std::string images = repeat("![", kDepth) + "a" + repeat("](u)", kDepth) + "\n";
  return {
      {"block quotes", repeat(">", kDepth) + " a\n", repeat("> ", kDepth) + "a\n", "<blockquote>",
       "<block_quote"},
      {"lists", repeat("- ", kDepth) + "a\n", repeat("- ", kDepth) + "a\n", "<ul>", "<list "},
      {"emphasis", emphasis, emphasis, "<em>", "<emph>"},
      {"images", images, images, "<img ", "<image "},
  };
}

TEST(DeepInputTest, HundredThousandLevelsRenderEverywhere) {
  for (const DeepCase& c : deepCases()) {
    SCOPED_TRACE(c.name);
    Tree tree = parse(c.markdown, unlimited());

    std::string html = renderHtml(tree.document);
    // Image descriptions are flattened into one alt text.
    std::size_t htmlLevels = c.htmlOpen == "<img " ? 1 : static_cast<std::size_t>(kDepth);
    EXPECT_EQ(count(html, c.htmlOpen), htmlLevels);

    // Default indentation grows with the square of the depth; none here.
    std::string xml = renderXml(tree.document, 0);
    EXPECT_EQ(count(xml, c.xmlOpen), static_cast<std::size_t>(kDepth));

    EXPECT_TRUE(renderMarkdown(tree.document) == c.written);  // too long to print
  }
}

TEST(DeepInputTest, DefaultLimitRefusesDeepNesting) {
  Engine md = createMd();
  EXPECT_NO_THROW(md.parse(repeat(">", 50) + " a\n"));
  for (const DeepCase& c : deepCases()) {
    SCOPED_TRACE(c.name);
    try {
      md.parse(c.markdown);
      ADD_FAILURE() << "no error";
    } catch (const ContractError& e) {
      EXPECT_EQ(e.code(), "md/limit-exceeded");
      EXPECT_EQ(e.message(), "md.parse: nesting depth exceeded limit (1000)");
      const ContextValue* kind = e.find("kind");
      ASSERT_NE(kind, nullptr);
      EXPECT_EQ(std::get<std::string>(*kind), "maxDepth");
      const ContextValue* limit = e.find("limit");
      ASSERT_NE(limit, nullptr);
      EXPECT_EQ(std::get<double>(*limit), 1000);
    }
  }
}

}  // namespace
}  // namespace pw::md
