#include <gtest/gtest.h>

#include "md.h"
#include "pathological_inputs.h"

namespace pw::md {
namespace {

// Every pathological input gives an answer through the facade (its limits may
// refuse it with the coded error, nothing else) and with the limits lifted.
// Their time per megabyte is watched by `./pw bench pathological`.
TEST(Pathological, EveryInputGivesAnAnswer) {
  EngineOptions unlimited;
  unlimited.maxDepth = kUnlimited;
  unlimited.maxNodes = kUnlimited;
  unlimited.maxUrlLength = kUnlimited;
  for (const auto& p : testing::pathologicalInputs()) {
    std::string input = p.make(5000);
    for (const EngineOptions& options : {EngineOptions{}, unlimited}) {
      Engine md = createMd(options);
      try {
        md.renderHtml(input);  // may be empty: the safe renderer drops raw HTML
      } catch (const MdError& e) {
        EXPECT_EQ(e.code(), "md/limit-exceeded") << p.name;
      }
    }
  }
}

TEST(Pathological, ArbitraryBytesAreText) {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 7919) % 256));
  Tree tree = parse(bytes);
  std::string html = renderHtml(tree.document);
  EXPECT_NE(html.find("\xEF\xBF\xBD"), std::string::npos);  // invalid bytes became U+FFFD
}

}  // namespace
}  // namespace pw::md
