/*
 * Checks that Value objects keep keys in first-insertion order, with set replacing a repeated key
 * where it stands, and that find gives null for missing keys and non-objects. Also checks that
 * cutUnits truncates by UTF-16 units without splitting a surrogate pair.
 */
#include <gtest/gtest.h>

#include "diagnostics/diagnostic.h"
#include "source/value.h"

namespace {

using pw::diagram::Value;

TEST(DiagramValue, ObjectsKeepInsertionOrderAndReplaceInPlace) {
  Value v = Value::object();
  v.set("b", Value::number(1));
  v.set("a", Value::string("x"));
  v.set("b", Value::boolean(true));
  ASSERT_EQ(v.asObject().size(), 2u);
  // b stays first although it was set again last.
  EXPECT_EQ(v.asObject()[0].first, "b");
  EXPECT_TRUE(v.find("b")->asBool());
  EXPECT_EQ(v.find("missing"), nullptr);
  EXPECT_EQ(Value::list().find("a"), nullptr);
}

TEST(DiagramDiagnostic, CutCountsUtf16Units) {
  struct Case {
    const char* text;
    std::size_t units;
    const char* expected;
  } cases[] = {
      {"abcdef", 3, "abc"},
      {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},
      {"a\xF0\x9F\x98\x80" "b", 2, "a"},  // a surrogate pair is never split
      {"a\xF0\x9F\x98\x80" "b", 3, "a\xF0\x9F\x98\x80"},
      {"short", 120, "short"},
  };
  for (const Case& c : cases) EXPECT_EQ(pw::diagram::cutUnits(c.text, c.units), c.expected);
}

}  // namespace
