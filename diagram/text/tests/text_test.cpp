/*
 * Tests the label text pipeline. markdownRuns and plainRuns split a string into styled runs, and
 * layoutText breaks those runs into lines, wraps them and sizes the block. A fixed measure of 10
 * units per byte, 20 in bold, stands in for font metrics, so every expected width and wrap point
 * can be summed by hand. Cases pin the markdown delimiter rules, the tags plain text honours, the
 * forms of <br>, trimming, line-height rounding and half-up rounding.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pw::diagram::Font;
using pw::diagram::Label;
using pw::diagram::layoutText;
using pw::diagram::markdownRuns;
using pw::diagram::MeasureFn;
using pw::diagram::plainRuns;
using pw::diagram::Run;
using Runs = std::vector<pw::diagram::Run>;
using Lines = std::vector<Runs>;
using pw::diagram::TextBlock;
using pw::diagram::TextOptions;

// Run fields are text, bold, italic, in that order.
Run plain(std::string text) {
  return Run{std::move(text), false, false};
}
Run bold(std::string text) {
  return Run{std::move(text), true, false};
}
Run italic(std::string text) {
  return Run{std::move(text), false, true};
}
Run both(std::string text) {
  return Run{std::move(text), true, true};
}

// 10 units per byte, 20 in bold: easy sums, and bold visibly changes widths.
const MeasureFn kFixed = [](std::string_view text, const Font& font) {
  // This counts bytes, not characters, so a multi-byte character is as wide as its byte count.
  return double(text.size()) * (font.bold ? 20 : 10);
};

Lines runsOf(const TextBlock& block) {
  Lines out;
  // Keeping only the runs lets comparisons ignore the widths.
  for (const auto& line : block.lines) out.push_back(line.runs);
  return out;
}

TEST(DiagramText, MarkdownRuns) {
  struct Case {
    const char* text;
    Runs expected;
  };
  // Underscores inside words stay text. Unclosed or mismatched delimiters leave the whole string
  // literal. "****" keeps two of its stars as plain text.
  const Case cases[] = {
      {"**bold** and *it*", {bold("bold"), plain(" and "), italic("it")}},
      {"snake_case_word", {plain("snake_case_word")}},
      {"\xC3\xA9t\xC3\xA9_\xE4\xB8\xAD_x", {plain("\xC3\xA9t\xC3\xA9_\xE4\xB8\xAD_x")}},
      {"a _b_ c", {plain("a "), italic("b"), plain(" c")}},
      {"__init__", {bold("init")}},
      {"**unclosed", {plain("**unclosed")}},
      {"***both***", {both("both")}},
      {"***a* b**", {both("a"), bold(" b")}},
      {"*a **b** c*", {italic("a "), both("b"), italic(" c")}},
      {"*x __y__ z*", {italic("x "), both("y"), italic(" z")}},
      {"**a__", {plain("**a__")}},
      {"*a_", {plain("*a_")}},
      {"**a *b** c*", {plain("**a *b** c*")}},
      {"****", {plain("**")}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(markdownRuns(c.text), c.expected) << c.text;
  }
  // The flag starts every run bold, so the italic part becomes bold and italic.
  EXPECT_EQ(markdownRuns("x *y*", true), (Runs{bold("x "), both("y")}));
}

TEST(DiagramText, PlainRuns) {
  struct Case {
    const char* text;
    Runs expected;
  };
  // Tag names match in any case. A stray closer is dropped, and a nested repeat of <b> still ends
  // bold. With <span> and an attribute, the string stays as written. An empty pair yields no runs
  // at all.
  const Case cases[] = {
      {"<b>a</b>b<I>c</i>", {bold("a"), plain("b"), italic("c")}},
      {"<STRONG>x<em>y</EM></strong>", {bold("x"), both("y")}},
      {"</b>x<b>y", {plain("x"), bold("y")}},
      {"<b><b>x</b>y</b>z", {bold("x"), bold("y"), plain("z")}},
      {"<span>x</span> <b class=\"c\">y", {plain("<span>x</span> <b class=\"c\">y")}},
      {"a < b", {plain("a < b")}},
      {"<b></b>", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plainRuns(c.text), c.expected) << c.text;
  }
  // The third argument makes every run italic.
  EXPECT_EQ(plainRuns("a<i>b", false, true), (Runs{italic("a"), italic("b")}));
}

TEST(DiagramText, LineBreaks) {
  struct Case {
    const char* name;
    const char* text;
    bool markdown;
    Lines lines;
  };
  // Only the LF of markdown splits lines; plain text keeps it. An empty piece still makes an empty
  // line, so a lone <br> gives two. <br> with two spaces before > is not a break.
  const Case cases[] = {
      {"plain br", "a<br>b", false, {{plain("a")}, {plain("b")}}},
      {"plain br forms", "a<BR/>b<br />c", false, {{plain("a")}, {plain("b")}, {plain("c")}}},
      {"plain keeps LF", "a\nb", false, {{plain("a\nb")}}},
      {"markdown splits at LF", "a\nb", true, {{plain("a")}, {plain("b")}}},
      {"markdown br", "**a**<br>b", true, {{bold("a")}, {plain("b")}}},
      {"pieces are trimmed", "  a  <br>  b ", false, {{plain("a")}, {plain("b")}}},
      {"empty plain piece", "a<br><br>b", false, {{plain("a")}, {}, {plain("b")}}},
      {"empty markdown piece", "a\n\nb", true, {{plain("a")}, {}, {plain("b")}}},
      {"only a break", "<br>", false, {{}, {}}},
      {"other br spellings stay text", "a<br  >b", false, {{plain("a<br  >b")}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runsOf(layoutText(Label{c.text, c.markdown}, kFixed, TextOptions{})), c.lines)
        << c.name;
  }
}

TEST(DiagramText, EmptyOrBlankTextHasNoLines) {
  // The cases include a multi-byte white space character, so blank detection must decode beyond
  // ASCII.
  for (const char* text : {"", "   ", "\n\t", "\xE3\x80\x80"}) {
    const TextBlock block = layoutText(Label{text, true}, kFixed, TextOptions{});
    EXPECT_TRUE(block.lines.empty()) << text;
    EXPECT_EQ(block.width, 0);
    EXPECT_EQ(block.height, 0);
  }
}

TEST(DiagramText, SizesOfTheBlock) {
  TextOptions options;
  options.size = 15;  // line height 19.5 rounds up to 20
  TextBlock block = layoutText(Label{"ab<br><b>cde</b>"}, kFixed, options);
  ASSERT_EQ(block.lines.size(), 2u);
  EXPECT_EQ(block.lineHeight, 20);
  // Height is lines times line height: 2 × 20 = 40.
  EXPECT_EQ(block.height, 40);
  EXPECT_EQ(block.lines[0].width, 20);
  EXPECT_EQ(block.lines[1].width, 60);  // measured bold
  // Block width is the widest line.
  EXPECT_EQ(block.width, 60);

  options.size = 14;  // 18.2 → 18
  EXPECT_EQ(layoutText(Label{"x"}, kFixed, options).lineHeight, 18);
  // An explicit line height replaces the one derived from size: 2 × 25 = 50.
  options.lineHeight = 25;
  EXPECT_EQ(layoutText(Label{"x<br>y"}, kFixed, options).height, 50);

  options = TextOptions{};
  options.bold = true;
  // The block-wide bold option measures every run in bold: 2 bytes × 20 = 40.
  EXPECT_EQ(layoutText(Label{"ab"}, kFixed, options).width, 40);
}

TEST(DiagramText, Wrapping) {
  struct Case {
    const char* name;
    const char* text;
    bool markdown;
    double wrapWidth;
    Lines lines;
  };
  // "aaa bbb" is 30 + 10 + 30 = 70, so it fits at exactly 70 but breaks at 69. A 100-wide word
  // past a 30 limit stands alone, unsplit. Bold "aa" (40) plus " bb" (30) fills 70 exactly,
  // leaving "cc" for the next line.
  const Case cases[] = {
      {"one word per line", "aaa bbb", true, 50, {{plain("aaa")}, {plain("bbb")}}},
      {"both fit", "aaa bbb", true, 70, {{plain("aaa bbb")}}},
      {"the space counts", "aaa bbb", true, 69, {{plain("aaa")}, {plain("bbb")}}},
      {"long word stands alone",
       "a bbbbbbbbbb c",
       true,
       30,
       {{plain("a")}, {plain("bbbbbbbbbb")}, {plain("c")}}},
      {"white space runs become one space", "a \t  b", true, 200, {{plain("a b")}}},
      {"styles join within a line", "**aa bb** cc", true, 200, {{bold("aa bb"), plain(" cc")}}},
      {"styled words wrap", "**aa** bb cc", true, 70, {{bold("aa"), plain(" bb")}, {plain("cc")}}},
      {"plain wraps with the option", "aaa bbb", false, 50, {{plain("aaa")}, {plain("bbb")}}},
  };
  for (const Case& c : cases) {
    TextOptions options;
    options.wrap = true;
    options.wrapWidth = c.wrapWidth;
    const TextBlock block = layoutText(Label{c.text, c.markdown}, kFixed, options);
    EXPECT_EQ(runsOf(block), c.lines) << c.name;
  }

  TextOptions noWrap;
  noWrap.wrapWidth = 10;
  // Without the wrap option, a width of 10 is ignored and one line results.
  EXPECT_EQ(layoutText(Label{"aaa bbb"}, kFixed, noWrap).lines.size(), 1u);
  // Markdown labels wrap at the default width of 200 without being asked.
  const TextBlock wrapped = layoutText(
      Label{std::string(15, 'a') + " " + std::string(15, 'b'), true}, kFixed, TextOptions{});
  ASSERT_EQ(wrapped.lines.size(), 2u);
  // Each 15-letter word is 150 wide; together with the space they make 310, over 200, so they
  // split, and the widest line is 150.
  EXPECT_EQ(wrapped.width, 150);
}

TEST(DiagramText, RoundHalfUp) {
  using pw::diagram::roundHalfUp;
  const std::pair<double, double> cases[] = {
      {2.5, 3}, {-2.5, -2}, {2.4999, 2}, {-0.4, 0}, {0.49999999999999994, 0}, {1e300, 1e300}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(roundHalfUp(value), expected) << value;
}

}  // namespace
