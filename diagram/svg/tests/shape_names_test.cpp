/*
 * Checks the shape-name catalogue: the canonical names and the alias table must agree with each
 * other, and canonical() must trim spaces, ignore case and resolve aliases while refusing near
 * misses and the empty name.
 */
#include "svg/shape_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace pw::diagram;

TEST(ShapeNames, TableIsConsistent) {
  const std::set<std::string_view> names(shapes::kNames.begin(), shapes::kNames.end());
  EXPECT_EQ(names.size(), 49u);
  std::set<std::string_view> aliases;
  // Each alias must name an existing shape, must not shadow a canonical name and must appear only
  // once, so the set of aliases grows by one per table row and ends at 85.
  for (const shapes::Alias& a : shapes::kAliases) {
    EXPECT_TRUE(names.contains(a.canonical)) << a.alias;
    EXPECT_FALSE(names.contains(a.alias)) << a.alias;
    EXPECT_TRUE(aliases.insert(a.alias).second) << a.alias;
  }
  EXPECT_EQ(aliases.size(), 85u);
}

TEST(ShapeNames, Canonical) {
  const std::pair<std::string_view, std::string_view> known[] = {
      {"rect", "rect"},         {"  Database ", "cyl"}, {"DB", "cyl"},
      {"lean-right", "lean-r"}, {"out-in", "lean-l"},   {"stop", "fr-circ"},
      {"image", "image"},       {"braces", "braces"},   {"dis\xE2\x84\xAA", "lin-cyl"},
  };
  for (const auto& [name, canonical] : known) EXPECT_EQ(shapes::canonical(name), canonical) << name;
  for (const std::string_view unknown : {"", "nosuch", "lean right", "rect-", "__box"}) {
    EXPECT_FALSE(shapes::canonical(unknown)) << unknown;
  }
}

}  // namespace
