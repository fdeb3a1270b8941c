/*
 * Checks the shared parse helpers by example: statement splitting, semicolon pieces, accessibility
 * statements, entity decoding and labels, colours, style declarations, and byte-offset places with
 * reports. Table tests run each case under SCOPED_TRACE, so a failure names its input.
 */
#include "parse/parse_common.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace pw::diagram;
using namespace pw::diagram::common;

// "word@L:C/indent" for the header, then "L:C/indent text" per statement ("h" marks the
// header line's rest).
std::vector<std::string> describe(const Split& split) {
  std::vector<std::string> out;
  auto at = [](int line, int column, int indent) {
    return std::to_string(line) + ":" + std::to_string(column) + "/" + std::to_string(indent);
  };
  out.push_back(split.header
                    ? std::string(split.header->text) + "@" +
                          at(split.header->line, split.header->column, split.header->indent)
                    : "no header");
  for (const Statement& s : split.statements) {
    out.push_back(at(s.line, s.column, s.indent) + (s.inHeader ? "h " : " ") + std::string(s.text));
  }
  return out;
}

TEST(ParseCommonStatements, Table) {
  struct Case {
    std::string body;
    SplitOptions options;
    std::vector<std::string> expected;
  };
  // With `semicolons`, `#9829;` and `#35;` keep their `;` and the next `;` splits. So `B->>A: y`
  // starts at column 26, after the tab, and the `%% gone` piece and the empty pieces are dropped.
  const SplitOptions semicolons{.semicolons = true};
  // With `keepIndent` every statement starts at column 1 and carries its blanks, while `child`
  // still loses its trailing ones.
  const SplitOptions keepIndent{.keepIndent = true};
  const Case cases[] = {
      {"", {}, {"no header"}},
      {"\n  %% note\n\t\n", {}, {"no header"}},
      {"pie showData\n  \"A\" : 1  \n\n%% c\n  %% d\n\"B\": 2",
       {},
       {"pie@1:1/0", "1:5/0h showData", "2:3/2 \"A\" : 1", "6:1/0 \"B\": 2"}},
      {"%% first\n  sequenceDiagram\n  A->>B: a; B->>A: b",
       {},
       {"sequenceDiagram@2:3/2", "3:3/2 A->>B: a; B->>A: b"}},
      {"sequenceDiagram; A->>B: x\n\tA->>B: #9829; and #35;; B->>A: y;%% gone;  ;",
       semicolons,
       {"sequenceDiagram@1:1/0", "1:18/0h A->>B: x", "2:2/1 A->>B: #9829; and #35;",
        "2:26/1 B->>A: y"}},
      {"mindmap\n  root\n    child  \n\tleaf",
       keepIndent,
       {"mindmap@1:1/0", "2:1/2   root", "3:1/4     child", "4:1/1 \tleaf"}},
      // Columns count UTF-16 units.
      {"x\n\xF0\xA0\x80\x80; b", semicolons, {"x@1:1/0", "2:1/0 \xF0\xA0\x80\x80", "2:5/0 b"}},
      // accDescr blocks run to the first line holding `}` and are never split at `;`.
      {"pie\n  accDescr {\n  one; two\n  three\n  } tail\nnext",
       semicolons,
       {"pie@1:1/0", "2:3/2 accDescr {\n  one; two\n  three\n  } tail", "6:1/0 next"}},
      {"pie\naccDescr{ one }\nnext", {}, {"pie@1:1/0", "2:1/0 accDescr{ one }", "3:1/0 next"}},
      {"pie\naccDescr {\nnever closed", {}, {"pie@1:1/0", "2:1/0 accDescr {\nnever closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(describe(statements(c.body, c.options)), c.expected);
  }
}

// Offsets count from the start of the body, not of the line. `title` follows `gantt\n  `, so its
// statement begins at byte 8, and `B`, split off by `;`, points at its own byte.
TEST(ParseCommonStatements, OffsetsPointIntoTheBody) {
  const std::string body = "gantt\n  title  A; B\n";
  const Split split = statements(body, {.semicolons = true});
  ASSERT_EQ(split.statements.size(), 2u);
  EXPECT_EQ(split.header->offset, 0u);
  EXPECT_EQ(split.statements[1].offset, body.find('B'));
  EXPECT_EQ(body.substr(split.statements[0].offset, 9), "title  A;");
}

TEST(ParseCommonStatements, SplitSemicolons) {
  // `#amp;` and `#x;` are entity-shaped, so their `;` does not split, but the `;` right after
  // `#x;` does. Piece 0's offset 1 is that of the trimmed `a`, and the `%% c` piece is dropped.
  const std::vector<Piece> pieces = splitSemicolons(" a ; #amp; b;#x;;%% c; d");
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].text, "a");
  EXPECT_EQ(pieces[0].offset, 1u);
  EXPECT_EQ(pieces[1].text, "#amp; b");
  EXPECT_EQ(pieces[2].text, "#x;");
  EXPECT_EQ(pieces[3].text, "d");  // only the piece that is a comment is dropped
  // `# ;` is no entity code.
  EXPECT_EQ(splitSemicolons("a#;b").size(), 2u);
}

TEST(ParseCommonAccessibility, Table) {
  struct Case {
    std::string_view text;
    std::optional<std::string> key;
    std::string value;
  };
  // The brace form belongs to `accDescr` only, keys must match as whole words, and a space before
  // the colon is allowed. In the block, each line end with its surrounding blanks, the empty line
  // included, becomes one LF.
  const Case cases[] = {
      {"accTitle: The title ", "accTitle", "The title"},
      {"accTitle :x", "accTitle", "x"},
      {"accDescr: short", "accDescr", "short"},
      {"accDescr {\n   one  \n\n  two words\n}", "accDescr", "one\ntwo words"},
      {"accDescr{x}", "accDescr", "x"},
      {"accTitleX: no", std::nullopt, ""},
      {"accTitle { no }", std::nullopt, ""},
      {"title: no", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = accessibility(c.text);
    ASSERT_EQ(got.has_value(), c.key.has_value());
    if (!got) continue;
    EXPECT_EQ(got->key, *c.key);
    EXPECT_EQ(got->value, c.value);
  }
}

TEST(ParseCommonText, DecodeAndLabels) {
  EXPECT_EQ(decode("#quot;#amp;#lt;#gt;#apos; #nbsp;#copy;#check;"),
            "\"&<>' \xC2\xA0\xC2\xA9\xE2\x9C\x93");
  EXPECT_EQ(decode("#infin; #ne; #le; #ge; #semi; #num; #colon;"),
            "\xE2\x88\x9E \xE2\x89\xA0 \xE2\x89\xA4 \xE2\x89\xA5 ; # :");
  EXPECT_EQ(decode("#infin;#colon;", Entities::Flowchart), "#infin;#colon;");
  // 65 and 128512 decode. 0, 1114112 (one past the last Unicode code point), 56320 (a surrogate)
  // and a number too large for any code point stay as written.
  EXPECT_EQ(decode("#65;#128512;#0;#1114112;#56320;#99999999999999999999;"),
            "A\xF0\x9F\x98\x80#0;#1114112;#56320;#99999999999999999999;");
  // Names are case-sensitive and need their `;`. In `##35;` only the second `#` starts a code.
  EXPECT_EQ(decode("##35; #Amp; #amp #;"), "## #Amp; #amp #;");

  struct Case {
    std::string_view text;
    std::string label;
    bool markdown;
  };
  // The Markdown form needs quotes and backticks, four characters in all, so `"``"` is an empty
  // Markdown label, while `"`"` and a lone `"` are plain.
  const Case cases[] = {
      {"  plain #amp; text ", "plain & text", false},
      {"\"quoted #lt;\"", "quoted <", false},
      {" \"`**md** #gt;`\" ", "**md** >", true},
      {"\"``\"", "", true},
      {"\"`\"", "`", false},
      {"\"", "\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Label got = readLabel(c.text);
    EXPECT_EQ(got.text, c.label);
    EXPECT_EQ(got.markdown, c.markdown);
  }
}

TEST(ParseCommonText, Colours) {
  // Colours are trimmed first, and function names match in any case. Nested parentheses, an
  // unclosed call and 5 hex digits are rejected.
  for (const std::string_view yes :
       {"#abc", "#ABCD", "#a1b2c3", "#a1b2c3d4", "red", "RebeccaPurple", "transparent",
        "rgb(1, 2, 3)", "RGBA(1,2,3,0.5)", "hsl(120deg 50% 50%)", "hsla(1,2%,3%,.4)", " navy "}) {
    EXPECT_TRUE(isColour(yes)) << yes;
  }
  for (const std::string_view no : {"", "#ab", "#abcde", "#ggg", "reddish", "rgb()", "rgb(1,2,3",
                                    "cmyk(1,2,3,4)", "rgb(1,(2),3)", "url(#x)"}) {
    EXPECT_FALSE(isColour(no)) << no;
  }
}

TEST(ParseCommonStyles, Declarations) {
  EXPECT_EQ(styles("fill:#f00, stroke:rgb(1, 2, 3) ,Stroke-Width : 2px;"),
            (StyleDecls{{"fill", "#f00"}, {"stroke", "rgb(1, 2, 3)"}, {"stroke-width", "2px"}}));
  EXPECT_EQ(styles(":x,novalue,empty:,font-family:a:b"), (StyleDecls{{"font-family", "a:b"}}));
}

TEST(ParseCommonPlaces, LocatorAndReport) {
  const std::string text = "ab\n\xC3\xA9\xF0\x9F\x98\x80x\n";
  const Locator where(text);
  EXPECT_EQ(where.at(0).line, 1);
  EXPECT_EQ(where.at(2).column, 3);
  EXPECT_EQ(where.at(3).line, 2);
  EXPECT_EQ(where.at(9).column, 4);  // é, then the emoji as two units
  EXPECT_EQ(where.at(text.size()).line, 3);
  EXPECT_EQ(where.at(text.size() + 5).column, 1);

  Diagnostics out;
  report(out, where, "diagram/syntax", 9, std::string(130, 'x'));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].line, 2);
  EXPECT_EQ(out[0].column, 4);
  EXPECT_EQ(out[0].detail, std::string(120, 'x'));
}

}  // namespace
