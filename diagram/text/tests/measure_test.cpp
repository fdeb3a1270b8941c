/*
 * Checks measure, advanceEm and isWide against hand-computed widths. Each expectation is table
 * units over 2048 times the font size. Wide characters count 1 em and other code points above 255
 * count 0.556. The cases cover controls, Latin-1 in both weights, the edges of the table and of
 * the wide ranges, malformed UTF-8 and non-finite sizes.
 */
#include "text/measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using pw::diagram::advanceEm;
using pw::diagram::Font;
using pw::diagram::isWide;
using pw::diagram::measure;

// Converts Arial font units to em, at 2048 units per em.
double em(int units) {
  return units / 2048.0;
}

TEST(DiagramMeasure, WidthsOfStrings) {
  struct Case {
    const char* name;
    std::string text;
    Font font;
    double expected;
  };
  // "W" has 1933 units in both weights, so bold changes nothing there. "\xFF\xFE" are two bytes
  // decodeNonAscii rejects one at a time, each costing 0.556 em. The encoded surrogate is three
  // bytes but a single replacement character.
  const Case cases[] = {
      {"empty", "", {}, 0},
      {"control characters", std::string("\x01\t\n\x7F", 4), {}, 0},
      {"C1 control", "\xC2\x85", {}, 0},
      {"ascii pair", "Hi", {14}, em(1479 + 455) * 14},
      {"W regular", "WWW", {14}, em(1933) * 3 * 14},
      {"W bold", "WWW", {14, true}, em(1933) * 3 * 14},
      {"! regular", "!", {10}, em(569) * 10},
      {"! bold", "!", {10, true}, em(682) * 10},
      {"@ differs in bold", "@", {20, true}, em(1997) * 20},
      {"latin-1 e acute", "\xC3\xA9", {14}, em(1139) * 14},
      {"latin-1 capital A grave bold", "\xC3\x80", {14, true}, em(1479) * 14},
      {"latin-1 AE", "\xC3\x86", {14}, em(2048) * 14},
      {"latin-1 thorn bold", "\xC3\xBE", {14, true}, em(1251) * 14},
      {"no-break space", "\xC2\xA0", {14}, em(569) * 14},
      {"CJK", "\xE4\xB8\xAD", {14}, 14},
      {"Hangul syllable", "\xEA\xB0\x80", {12}, 12},
      {"full-width A", "\xEF\xBC\xA1", {10}, 10},
      {"emoji in the wide block", "\xF0\x9F\x98\x80", {14}, 14},
      {"emoji outside the wide blocks", "\xF0\x9F\x9A\x80", {14}, 0.556 * 14},
      {"CJK extension B", "\xF0\xA0\x80\x80", {14}, 14},
      {"euro sign", "\xE2\x82\xAC", {14}, 0.556 * 14},
      {"mathematical bold A", "\xF0\x9D\x90\x80", {14}, 0.556 * 14},
      {"malformed bytes count one each", "\xFF\xFE", {10}, 2 * 0.556 * 10},
      {"encoded lone surrogate is one character", "\xED\xA0\x80", {10}, 0.556 * 10},
      {"mixed", "a\xE4\xB8\xAD!", {10}, (em(1139) + 1 + em(569)) * 10},
      {"non-finite size counts as 14",
       "a",
       {std::numeric_limits<double>::quiet_NaN()},
       em(1139) * 14},
      {"infinite size counts as 14", "a", {std::numeric_limits<double>::infinity()}, em(1139) * 14},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(measure(c.text, c.font), c.expected, 1e-9) << c.name;
  }
  // This pins the default size of 14: (1479 + 455) / 2048 × 14 ≈ 13.22.
  EXPECT_NEAR(measure("Hi", Font{}), 13.22, 0.005);
}

TEST(DiagramMeasure, AdvanceAtTheTableEdges) {
  struct Case {
    char32_t cp;
    bool bold;
    double expected;
  };
  // 127 and 159 fall in the zero gap of the table, and 160 starts it again. 256 is the first code
  // point past the table, so it gets the 0.556 fallback.
  const Case cases[] = {
      {0, false, 0},           {31, false, 0},         {32, false, em(569)},
      {'"', false, em(727)},   {'"', true, em(971)},   {126, false, em(1196)},
      {127, false, 0},         {159, true, 0},         {160, true, em(569)},
      {0xB6, false, em(1100)}, {0xB6, true, em(1139)}, {255, false, em(1024)},
      {255, true, em(1139)},   {256, false, 0.556},    {0x4E00, true, 1},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(advanceEm(c.cp, c.bold), c.expected) << "U+" << std::hex << unsigned(c.cp);
  }
}

TEST(DiagramMeasure, WideRangeBounds) {
  // Each pair straddles a range edge; 0x303F and 0x3040 fall in the gap between 0x2E80..0x303E and
  // 0x3041..0x33FF.
  const std::pair<char32_t, bool> cases[] = {
      {0x10FF, false}, {0x1100, true},   {0x115F, true},  {0x1160, false}, {0x303E, true},
      {0x303F, false}, {0x3040, false},  {0x3041, true},  {0x9FFF, true},  {0xD7A3, true},
      {0xD7A4, false}, {0xFF60, true},   {0xFF61, false}, {0xFFE6, true},  {0xFFE7, false},
      {0x1F64F, true}, {0x1F650, false}, {0x1F900, true}, {0x3FFFD, true}, {0x3FFFE, false},
  };
  for (const auto& [cp, wide] : cases) {
    EXPECT_EQ(isWide(cp), wide) << "U+" << std::hex << unsigned(cp);
  }
}

TEST(DiagramMeasure, BuiltinFunctionIsTheTable) {
  const auto& fn = pw::diagram::builtinMeasure();
  // builtinMeasure must give exactly what measure gives.
  EXPECT_DOUBLE_EQ(fn("Label", Font{16, true}), measure("Label", Font{16, true}));
}

}  // namespace
