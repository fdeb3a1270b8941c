/*
 * Checks the diagnostic code table: every code id starts with "diagram/", has a non-empty meaning
 * and appears only once, and a Diagnostic built from codes::syntax keeps that id.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "diagnostics/codes.h"
#include "diagnostics/diagnostic.h"

namespace codes = pw::diagram::codes;

TEST(DiagnosticCodes, OneRowEachWithItsMeaning) {
  std::set<std::string_view> seen;
  for (const codes::Code& code : codes::all) {
    EXPECT_TRUE(code.id.starts_with("diagram/")) << code.id;
    EXPECT_FALSE(code.meaning.empty()) << code.id;
    EXPECT_TRUE(seen.insert(code.id).second) << code.id << " listed twice";
  }
  const pw::diagram::Diagnostic d{codes::syntax, 3, 4, "x"};
  EXPECT_EQ(d.code, "diagram/syntax");
}
