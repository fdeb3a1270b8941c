/*
 * Runs build end to end. Two documents succeed with the default file name, the notice line and no
 * error code. A malformed language tag comes back as the error code "md/document-bad-option", with
 * an empty page and file name, instead of an exception.
 */
#include <gtest/gtest.h>

#include "app.h"

namespace {

TEST(AppBuild, ReturnsThePageWithItsFileName) {
  const std::vector<pw::app::Document> documents = {{"a.md", "# A\n\nText.\n"},
                                                    {"b.md", "# B\n"}};
  const auto outcome = pw::app::build(documents, {});
  ASSERT_TRUE(outcome.ok) << outcome.error.code << ": " << outcome.error.message;
  EXPECT_EQ(outcome.fileName, "documents.html");
  EXPECT_EQ(outcome.documents.size(), 2u);
  EXPECT_NE(outcome.html.find(pw::app::kNoticeLine), std::string::npos);
  EXPECT_TRUE(outcome.error.code.empty());
}

TEST(AppBuild, TurnsARefusalIntoData) {
  pw::app::BuildSettings settings;
  settings.lang = "not a tag!";
  const auto outcome = pw::app::build({{"a.md", "# A\n"}}, settings);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error.code, "md/document-bad-option");
  EXPECT_FALSE(outcome.error.message.empty());
  EXPECT_TRUE(outcome.html.empty());
  EXPECT_TRUE(outcome.fileName.empty());
}

}  // namespace
