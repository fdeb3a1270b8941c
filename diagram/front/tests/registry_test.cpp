/*
 * Checks the kind registry against the public family list. There are 32 kinds, with info and
 * zenuml last, and the first 30 are exactly families(). Each keyword, alone or followed by a
 * colon, leads back to its own kind, and each kind carries the expected role description, which is
 * empty for info.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "diagram.h"
#include "kinds/registry.h"

namespace d = pw::diagram;

TEST(KindRegistry, DrawableKindsInTheirPublicOrderThenTheKnownOnes) {
  std::vector<std::string_view> names;
  for (const d::Kind& kind : d::kinds()) names.push_back(kind.name);
  ASSERT_EQ(names.size(), 32u);
  EXPECT_EQ(names[30], "info");
  EXPECT_EQ(names[31], "zenuml");
  EXPECT_EQ(d::families(), std::vector<std::string_view>(names.begin(), names.begin() + 30));
  EXPECT_EQ(d::families()[10], "ishikawa");
  EXPECT_EQ(d::families().back(), "architecture");
}

TEST(KindRegistry, EveryKeywordLeadsBackToItsOwnKind) {
  for (const d::Kind& kind : d::kinds()) {
    for (std::string_view keyword : kind.keywords) {
      const d::Kind* found = d::kindOf(keyword);
      ASSERT_NE(found, nullptr) << keyword;
      EXPECT_EQ(found->name, kind.name) << keyword;
      // A colon right after the keyword selects the same kind, as `pie:` does.
      EXPECT_EQ(d::kindOf(std::string(keyword) + ":"), found) << keyword;
    }
  }
  // Matching is case-sensitive, and an empty word matches nothing.
  EXPECT_EQ(d::kindOf("Graph"), nullptr);
  EXPECT_EQ(d::kindOf(""), nullptr);
}

TEST(KindRegistry, RoleDescriptions) {
  const struct {
    std::string_view name, role;
  } cases[] = {{"eventmodeling", "event model"}, {"quadrant", "quadrantChart"},
               {"class", "classDiagram"},        {"flowchart", "flowchart"},
               {"pie", "pie"},                   {"info", ""}};
  for (const auto& c : cases) {
    const d::Kind* kind = d::kindNamed(c.name);
    ASSERT_NE(kind, nullptr) << c.name;
    EXPECT_EQ(kind->roleDescription, c.role) << c.name;
  }
  EXPECT_EQ(d::kindNamed("nope"), nullptr);
  // families() keeps only kinds with a role description, so every name it lists must resolve to
  // one whose role is not empty.
  for (std::string_view name : d::families()) EXPECT_FALSE(d::kindNamed(name)->roleDescription.empty());
}
