// Markdown writer round trip over the CommonMark examples: parse, write back as
// Markdown, parse again; both trees must render to the same HTML. The few trees
// that Markdown cannot express are listed, with the reason, in
// data/round-trip-exceptions.txt.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "commonmark_examples.h"
#include "md.h"

namespace pw::md {
namespace {

const std::string kDataDir = PW_ENGINE_TEST_DATA;

using testing::Example;

std::vector<Example> loadExamples() { return testing::loadCommonMarkExamples(); }

// Example number → why the tree has no Markdown form.
std::map<int, std::string> loadExceptions() {
  return testing::loadNumberedReasons(kDataDir + "/round-trip-exceptions.txt");
}

ParseOptions parseOptions() {
  ParseOptions options;
  options.inlines.extendedAutolinks = false;
  return options;
}

std::string html(const Tree& tree) {
  RenderOptions options;
  options.safe = false;
  options.disallowedRawHtml = false;
  return renderHtml(tree.document, options);
}

struct RoundTrip {
  std::string written;
  std::string before;
  std::string after;
};

RoundTrip roundTrip(const std::string& markdown) {
  Tree first = parse(markdown, parseOptions());
  RoundTrip r;
  r.written = renderMarkdown(first.document);
  Tree second = parse(r.written, parseOptions());
  r.before = html(first);
  r.after = html(second);
  return r;
}

TEST(RoundTripTest, EveryCommonMarkExampleSurvivesWritingBack) {
  std::vector<Example> examples = loadExamples();
  ASSERT_FALSE(examples.empty()) << "no examples in " << kDataDir;
  std::map<int, std::string> exceptions = loadExceptions();
  int checked = 0;
  for (const Example& e : examples) {
    RoundTrip r = roundTrip(e.markdown);
    bool same = r.before == r.after;
    auto listed = exceptions.find(e.number);
    if (listed != exceptions.end()) {
      EXPECT_FALSE(same) << "example " << e.number
                         << " now round-trips; remove it from round-trip-exceptions.txt";
      continue;
    }
    ++checked;
    EXPECT_TRUE(same) << "example " << e.number << " (" << e.section << ")\n--- input:\n"
                      << e.markdown << "--- written:\n"
                      << r.written << "--- html before:\n"
                      << r.before << "--- html after:\n"
                      << r.after;
  }
  EXPECT_GT(checked, 600);
}

// Writing is a fixed point after one round: the written Markdown, parsed and
// written again, comes out unchanged.
TEST(RoundTripTest, WrittenMarkdownIsStable) {
  std::map<int, std::string> exceptions = loadExceptions();
  for (const Example& e : loadExamples()) {
    if (exceptions.count(e.number)) continue;
    std::string once = renderMarkdown(parse(e.markdown, parseOptions()).document);
    std::string twice = renderMarkdown(parse(once, parseOptions()).document);
    EXPECT_EQ(once, twice) << "example " << e.number << "\n--- input:\n" << e.markdown;
  }
}

}  // namespace
}  // namespace pw::md
