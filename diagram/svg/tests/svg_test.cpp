/*
 * Tests the shared SVG helpers together with the palette and paint parsers: number formatting,
 * escaping, the outer element, text blocks, curves, markers, attribute and class lists, theme
 * colours and user style declarations. wellFormed is a small XML checker local to these tests, and
 * writer output is run through it so an unescaped character or unbalanced tag fails even where an
 * exact string is not compared. Palette and paint tests collect warnings in a Diagnostics list and
 * compare it whole, so the order, position and text of each warning are part of what is checked.
 */
#include "svg/svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "svg/paint.h"
#include "svg/palette.h"
#include "testing/print.h"

namespace {

using namespace pw::diagram;

// Enough of XML to catch an unescaped character, a bad attribute or an unbalanced tag.
bool wellFormed(std::string_view xml) {
  // Names of elements awaiting their closing tag; views into xml, which outlives the call.
  std::vector<std::string_view> open;
  auto isName = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == ':' || c == '_';
  };
  // Only the five entities esc writes are accepted, so any other & sequence, named or numeric,
  // fails.
  auto entity = [&](std::size_t i) {
    for (std::string_view e : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"}) {
      if (xml.substr(i, e.size()) == e) return true;
    }
    return false;
  };
  // Outside tags, text characters pass, & must start a known entity, and a bare > fails.
  std::size_t i = 0;
  while (i < xml.size()) {
    const char c = xml[i];
    if (c == '&') {
      if (!entity(i)) return false;
      ++i;
    } else if (c == '>') {
      return false;
    } else if (c != '<') {
      ++i;
    } else {
      // A tag: read the name after < or </; an empty name fails.
      const bool closing = i + 1 < xml.size() && xml[i + 1] == '/';
      std::size_t j = i + (closing ? 2 : 1);
      const std::size_t nameStart = j;
      while (j < xml.size() && isName(xml[j])) ++j;
      const std::string_view name = xml.substr(nameStart, j - nameStart);
      if (name.empty()) return false;
      // A closing tag must end at once with > and match the innermost open element.
      if (closing) {
        if (j >= xml.size() || xml[j] != '>' || open.empty() || open.back() != name) return false;
        open.pop_back();
        i = j + 1;
        continue;
      }
      // Each attribute is one space, a name, =" and a value free of < and unknown entities up to
      // the next quote. The tag then ends with /> (nothing pushed) or > (pushed); anything else,
      // such as an unquoted value or a doubled space, fails.
      while (true) {
        if (j < xml.size() && xml[j] == ' ') {
          ++j;
          const std::size_t attrStart = j;
          while (j < xml.size() && isName(xml[j])) ++j;
          if (j == attrStart || xml.substr(j, 2) != "=\"") return false;
          j += 2;
          while (j < xml.size() && xml[j] != '"') {
            if (xml[j] == '<' || (xml[j] == '&' && !entity(j))) return false;
            ++j;
          }
          if (j >= xml.size()) return false;
          ++j;
        } else if (xml.substr(j, 2) == "/>") {
          i = j + 2;
          break;
        } else if (j < xml.size() && xml[j] == '>') {
          open.push_back(name);
          i = j + 1;
          break;
        } else {
          return false;
        }
      }
    }
  }
  // Every opened element must have been closed.
  return open.empty();
}

// One well-formed sample, then cases that each break one rule: unclosed, mismatched, unquoted
// value, bare &, < inside a value, stray closing tag.
TEST(DiagramSvg, WellFormedCheckRejectsBrokenMarkup) {
  EXPECT_TRUE(wellFormed(R"(<a x="1"><b/>t &amp; u</a>)"));
  for (const char* bad : {"<a>", "<a></b>", "<a x=1/>", "a & b", "<a x=\"<\"/>", "</a>"}) {
    EXPECT_FALSE(wellFormed(bad)) << bad;
  }
}

// Halves round up toward +∞, so 0.125 gives 0.13 but −0.125 gives −0.12, and −0.005 rounds to
// zero, printed without a sign. Digits are the shortest that read back, so 0.1 + 0.2 prints 0.3;
// the exponent form begins at 1e22 here, and NaN and infinity print as NaN and Infinity.
TEST(DiagramSvg, Numbers) {
  const std::pair<double, const char*> cases[] = {
      {12.345, "12.35"},
      {-0.004, "0"},
      {-0.001, "0"},
      {-0.005, "0"},
      {-0.0, "0"},
      {3.10, "3.1"},
      {7, "7"},
      {-2, "-2"},
      {2.5, "2.5"},
      {0.125, "0.13"},
      {-0.125, "-0.12"},
      {0.005, "0.01"},
      {0.07, "0.07"},
      {0.1 + 0.2, "0.3"},
      {1e-7, "0"},
      {5e-324, "0"},
      {1234567.891, "1234567.89"},
      {1e20, "100000000000000000000"},
      // 1e21 × 100 / 100 lands one step below 1e21, which still prints without an exponent.
      {1e21, "999999999999999900000"},
      {1e22, "1e+22"},
      {1.2345678901234568e20, "123456789012345680000"},  // shortest digits, then zeros
      {0.01, "0.01"},
      {-0.5, "-0.5"},
      {-1.5e22, "-1.5e+22"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(num(value), expected) << value;
}

TEST(DiagramSvg, Escaping) {
  // Markup characters become entities, C0 controls vanish except tab, LF and CR, U+FFFE and U+FFFF
  // vanish, a surrogate or non-UTF-8 byte becomes U+FFFD, and the last case's multibyte text
  // passes unchanged. The explicit length 9 keeps the embedded NUL, where a C string would end.
  const std::pair<std::string, std::string> cases[] = {
      {"a<b & 'c'", "a&lt;b &amp; &#39;c&#39;"},
      {"\"x\" > y", "&quot;x&quot; &gt; y"},
      {std::string("a\x00\x01\x08\x0B\x0C\x0E\x1F"
                   "b",
                   9),
       "ab"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz"},  // U+FFFE, U+FFFF
      {"\xED\xA0\x80!", "\xEF\xBF\xBD!"},      // lone high surrogate
      {"\xFF", "\xEF\xBF\xBD"},                // not UTF-8 at all
      {"\xE4\xB8\xAD \xF0\x9F\x98\x80", "\xE4\xB8\xAD \xF0\x9F\x98\x80"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(esc(value), expected) << value;
}

// Width 120.456 is written as 120.46 and height 0 is raised to 1, in both viewBox and the
// attributes; the class joins fixed names with the family and theme, and title and desc are
// escaped.
TEST(DiagramSvg, OuterElement) {
  SvgFrame frame;
  frame.width = 120.456;
  frame.height = 0;
  frame.roledescription = "pie";
  frame.family = "pie";
  frame.theme = "dark";
  frame.fontSize = 16;
  frame.title = "A & B";
  frame.desc = "<desc>";
  const std::string svg = open(frame);
  EXPECT_EQ(svg, R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120.46 1" width="120.46" )"
                 R"(height="1" role="img" aria-roledescription="pie" )"
                 R"(class="zel-diagram zel-diagram-pie zel-theme-dark" )"
                 R"(font-family="Arial, Liberation Sans, Helvetica, sans-serif" font-size="16">)"
                 R"(<title>A &amp; B</title><desc>&lt;desc&gt;</desc>)");
  // The appended closing tag balances the open <svg> for the checker.
  EXPECT_TRUE(wellFormed(svg + "</svg>"));
  // With title and desc empty neither element is written, and an aria-label of Diagram appears
  // after the role description.
  frame.title = {};
  frame.desc = {};
  EXPECT_EQ(open(frame).find("<title>"), std::string::npos);
  EXPECT_NE(open(frame).find(R"(aria-roledescription="pie" aria-label="Diagram" class=)"), std::string::npos);
  EXPECT_EQ(open(frame).find("<desc>"), std::string::npos);
}

// Three lines of height 20 centred on y = 100 sit at 80, 100 and 120: the first at 100 − (3 − 1) ·
// 20 / 2. The first run of each line carries x and y to start that line; later runs carry only
// font-weight or font-style from their bold and italic flags. The empty middle line still gets a
// positioned tspan.
TEST(DiagramSvg, TextElement) {
  TextBlock block;
  block.lineHeight = 20;
  block.lines = {
      TextLine{{pw::diagram::Run{"a<b", true, false}, pw::diagram::Run{" c", false, true}}, 0},
      TextLine{}, TextLine{{pw::diagram::Run{"d", false, false}}, 0}};
  const std::string text = textAt(block, 50, 100, R"( class="label")");
  EXPECT_EQ(text,
            R"(<text x="50" y="80" text-anchor="middle" dominant-baseline="central" class="label">)"
            R"(<tspan x="50" y="80" font-weight="bold">a&lt;b</tspan>)"
            R"(<tspan font-style="italic"> c</tspan>)"
            R"(<tspan x="50" y="100"></tspan>)"
            R"(<tspan x="50" y="120">d</tspan></text>)");
  EXPECT_TRUE(wellFormed(text));
  // With anchor start only text-anchor changes; centred on y = 0, the first of three lines sits at
  // −20.
  EXPECT_NE(textAt(block, 0, 0, {}, "start").find(R"(y="-20" text-anchor="start")"),
            std::string::npos);
  // A block with no lines gives the empty string rather than an empty <text>.
  EXPECT_EQ(textAt(TextBlock{}, 1, 2), "");
}

TEST(DiagramSvg, CurveForms) {
  // Step corners: step turns halfway between x values (at 5 between 0 and 10), stepBefore moves
  // vertically first and stepAfter horizontally first, repeating points where a corner falls on a
  // vertex. An unknown name such as monotoneX draws the same basis curve, which opens with a line
  // to one sixth of the first span (10/6 ≈ 1.67) and closes with a line from five sixths of the
  // last.
  const std::vector<Point> points = {{0, 0}, {10, 0}, {10, 10}, {20, 10}};
  const std::pair<const char*, const char*> cases[] = {
      {"linear", "M0,0L10,0L10,10L20,10"},
      {"step", "M0,0L5,0L5,0L10,0L10,0L10,10L10,10L15,10L15,10L20,10"},
      {"stepBefore", "M0,0L0,0L10,0L10,10L10,10L10,10L20,10"},
      {"stepAfter", "M0,0L10,0L10,0L10,0L10,10L20,10L20,10"},
      {"basis",
       "M0,0L1.67,0C3.33,0 6.67,0 8.33,1.67C10,3.33 10,6.67 11.67,8.33"
       "C13.33,10 16.67,10 18.33,10L20,10"},
      {"monotoneX",
       "M0,0L1.67,0C3.33,0 6.67,0 8.33,1.67C10,3.33 10,6.67 11.67,8.33"
       "C13.33,10 16.67,10 18.33,10L20,10"},
  };
  for (const auto& [curve, expected] : cases)
    EXPECT_EQ(curvePath(points, curve), expected) << curve;

  // Two points make a straight line for every curve name, and coordinates go through num, so 0.004
  // prints as 0.
  const std::vector<Point> two = {{0.004, -1}, {10.5, 3}};
  for (const char* curve : {"basis", "step", "linear"}) {
    EXPECT_EQ(curvePath(two, curve), "M0,-1L10.5,3") << curve;
  }
  // Fewer than two points give an empty string.
  EXPECT_EQ(curvePath(std::vector<Point>{{1, 1}}, "basis"), "");
  EXPECT_EQ(curvePath(std::vector<Point>{}, "linear"), "");
  // Each cubic ends at (previous + 4·current + next)/6: for C2,0 4,0 5,1 that is x (0 + 24 + 6)/6
  // = 5 and y (0 + 0 + 6)/6 = 1; its controls lie at one and two thirds between the first two
  // points.
  const std::string three = curvePath(std::vector<Point>{{0, 0}, {6, 0}, {6, 6}}, "basis");
  EXPECT_EQ(three, "M0,0L1,0C2,0 4,0 5,1C6,2 6,4 6,5L6,6");
}

// Every marker shares the 10 × 10 viewBox, refY 5, user-space units and auto-start-reverse
// orientation; only refX and the drawn mark differ by kind: 6 for arrow, 9.5 for circle, 9 for
// cross.
TEST(DiagramSvg, Markers) {
  const std::string arrow = headMarker("p-arrow", "arrow", "#333");
  EXPECT_EQ(arrow,
            R"(<marker id="p-arrow" viewBox="0 0 10 10" refY="5" markerUnits="userSpaceOnUse" )"
            R"(markerWidth="10" markerHeight="10" orient="auto-start-reverse" refX="6">)"
            R"(<path d="M0,0L10,5L0,10z" fill="#333"/></marker>)");
  const std::string circle = headMarker("c", "circle", "red");
  EXPECT_NE(circle.find(R"(refX="9.5"><circle cx="5" cy="5" r="4.5" fill="red"/></marker>)"),
            std::string::npos);
  const std::string unknown = headMarker("x", "diamond", "a\"b");
  EXPECT_NE(unknown.find(R"(refX="9"><path d="M1,1L9,9M1,9L9,1" fill="none" )"
                         R"(stroke="a&quot;b" stroke-width="2"/></marker>)"),
            std::string::npos);
  // An unknown kind gives exactly the cross marker, and the colour is escaped inside it.
  EXPECT_EQ(unknown, headMarker("x", "cross", "a\"b"));
  for (const std::string& marker : {arrow, circle, unknown}) EXPECT_TRUE(wellFormed(marker));
}

TEST(DiagramSvg, AttributesAndClassLists) {
  const StyleMap map = {{"stroke", "#000"}, {"fill", "a<b"}, {"font-size", "12"}};
  // attrs writes only names in the order list, so font-size is left out of the shape attributes
  // and stroke out of the text ones; an empty map gives an empty string.
  EXPECT_EQ(attrs(map, kShapeOrder), R"( fill="a&lt;b" stroke="#000")");
  EXPECT_EQ(attrs(map, kTextOrder), R"( fill="a&lt;b" font-size="12")");
  EXPECT_EQ(attrs(StyleMap{}, kShapeOrder), "");

  const std::array<std::string_view, 2> own = {"node", "default"};
  const std::array<std::string_view, 2> reserved = {"node", "edge"};
  const std::vector<std::string> user = {"hot", "edge",  "hot",     "1bad",
                                         "a b", "_ok-2", "default", std::string(65, 'x')};
  // Own names come first; of the user classes, edge is reserved, the second hot is a repeat, 1bad
  // starts with a digit, "a b" has a space, default is already listed and 65 letters exceed 64,
  // leaving hot and _ok-2.
  EXPECT_EQ(classList(own, user, reserved), "node default hot _ok-2");
}

TEST(DiagramPalette, Colours) {
  // acceptColour gives the normalised colour or nothing. Hex needs 3, 4, 6 or 8 digits; function
  // colours keep their case, with whitespace runs, tabs included, collapsed to one space, but
  // calc, trailing text and url are refused. Names must be letters only: two letters fail, thirty
  // pass, thirty-one fail. A trailing !important in any case is dropped with the spaces, and alone
  // leaves nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"#abc", "#abc"},
      {"#ABCD", "#ABCD"},
      {"#a1b2c3", "#a1b2c3"},
      {"#AABBCCDD", "#AABBCCDD"},
      {"#abcde", nullptr},
      {"#ggg", nullptr},
      {"rgb(1,  2,\t3)", "rgb(1, 2, 3)"},
      {"RGBA(1,2,3,.5)", "RGBA(1,2,3,.5)"},
      {"hsl(120 50% 50% / 0.5)", "hsl(120 50% 50% / 0.5)"},
      {"rgb(1,2,calc(3))", nullptr},
      {"rgb(1,2,3) x", nullptr},
      {"url(#x)", nullptr},
      {"red", "red"},
      {" blue !IMPORTANT ", "blue"},
      {"#f00!important", "#f00"},
      {"re", nullptr},
      {"abcdefghijklmnopqrstuvwxyzabcd", "abcdefghijklmnopqrstuvwxyzabcd"},
      {"abcdefghijklmnopqrstuvwxyzabcde", nullptr},
      {"light-blue", nullptr},
      {"", nullptr},
      {"!important", nullptr},
  };
  for (const auto& [value, expected] : cases) {
    const auto accepted = acceptColour(value);
    if (expected) {
      EXPECT_EQ(accepted, std::optional<std::string>(expected)) << value;
    } else {
      EXPECT_FALSE(accepted) << value;
    }
  }
}

TEST(DiagramPalette, ThemesAndVariables) {
  Diagnostics warnings;
  const Palette plain = palette("default", Value::object(), warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(plain.nodeFill, "#ECECFF");
  EXPECT_EQ(plain.scale[7], "#E0FFF8");

  // A null Value is accepted as having no variables and raises no warning.
  const Palette dark = palette("dark", Value(), warnings);
  EXPECT_EQ(dark.nodeFill, "#1F2020");
  EXPECT_EQ(dark.clusterText, "#F9FFFE");
  EXPECT_EQ(dark.scale[0], "#1F2020");
  EXPECT_TRUE(warnings.empty());

  // Theme names match case exactly: Dark warns and falls back to the default theme's colours.
  const Palette unknown = palette("Dark", Value::object(), warnings);
  EXPECT_EQ(warnings, (Diagnostics{{"diagram/theme", 0, 0, "unknown theme Dark"}}));
  EXPECT_EQ(unknown.nodeFill, plain.nodeFill);
  EXPECT_EQ(unknown.altFill, "#F4F4F4");

  warnings.clear();
  palette(std::string(50, 'x'), Value::object(), warnings);
  ASSERT_EQ(warnings.size(), 1u);
  // The warning cuts a long theme name to 40 characters.
  EXPECT_EQ(warnings[0].detail, "unknown theme " + std::string(40, 'x'));

  // Invalid values warn in the order of the mapping, not of the object.
  Value vars = Value::object();
  vars.set("titleColor", Value::string("url(#a)"));
  vars.set("lineColor", Value::string("#f00 !important"));
  vars.set("primaryColor", Value::number(12));
  vars.set("clusterBkg", Value::string("rgb(1, 2,  3)"));
  vars.set("unrelated", Value::string("nonsense!"));
  warnings.clear();
  // lineColor keeps its colour without !important, clusterBkg is normalised, primaryColor (a
  // number) and titleColor (a url) warn and leave the forest colours, and the unrelated key is
  // ignored without a warning.
  const Palette forest = palette("forest", vars, warnings);
  EXPECT_EQ(forest.edge, "#f00");
  EXPECT_EQ(forest.clusterFill, "rgb(1, 2, 3)");
  EXPECT_EQ(forest.nodeFill, "#CDE498");
  EXPECT_EQ(forest.clusterText, "#000000");
  EXPECT_EQ(warnings, (Diagnostics{{"diagram/theme", 0, 0, "primaryColor: invalid colour"},
                                   {"diagram/theme", 0, 0, "titleColor: invalid colour"}}));
  EXPECT_TRUE(isThemeName("base"));
  EXPECT_FALSE(isThemeName("Base"));
}

TEST(DiagramPalette, GroupsCheckEachColourOnce) {
  Value packet = Value::object();
  packet.set("startByteColor", Value::string("#123"));
  packet.set("bad", Value::string("url(x)"));
  packet.set("empty", Value());
  packet.set("count", Value::number(3));
  Value vars = Value::object();
  vars.set("packet", packet);
  vars.set("radar", Value::string("not an object"));

  Diagnostics warnings;
  const Palette p = palette("base", vars, warnings);
  const ThemeGroup& group = p.group("packet");
  // group returns the same object on each call, as the equal addresses show.
  EXPECT_EQ(&group, &p.group("packet"));
  // A missing key or a null entry gives the caller's default silently; only a present value that
  // is not an accepted colour warns.
  EXPECT_EQ(group.colour("startByteColor", "#000", warnings), "#123");
  EXPECT_EQ(group.colour("missing", "#000", warnings), "#000");
  EXPECT_EQ(group.colour("empty", "#111", warnings), "#111");
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(group.colour("bad", "#000", warnings), "#000");
  // The second lookup of bad returns its own default but adds no second warning; warnings are
  // prefixed with the group name.
  EXPECT_EQ(group.colour("bad", "#222", warnings), "#222");
  EXPECT_EQ(group.colour("count", "#000", warnings), "#000");
  EXPECT_EQ(warnings, (Diagnostics{{"diagram/theme", 0, 0, "packet.bad: invalid colour"},
                                   {"diagram/theme", 0, 0, "packet.count: invalid colour"}}));
  // value gives the raw entry even when it is not a colour.
  ASSERT_NE(group.value("count"), nullptr);
  EXPECT_EQ(group.value("count")->asNumber(), 3);
  EXPECT_EQ(group.value("missing"), nullptr);
  // A group given as a non-object acts as empty and gives defaults.
  EXPECT_EQ(p.group("radar").colour("axisColor", "#abc", warnings), "#abc");
  // A null variables Value yields an empty group.
  EXPECT_EQ(themeGroup(Value(), "packet").value("startByteColor"), nullptr);

  warnings.clear();
  // The 80-letter value is refused as a name, and the warning cuts the key to 60 characters.
  EXPECT_FALSE(themeColour(Value::string(std::string(80, 'q')), std::string(70, 'k'), warnings));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].detail, std::string(60, 'k') + ": invalid colour");
}

TEST(DiagramPaint, DeclarationsOneByOne) {
  struct Case {
    const char* prop;
    const char* value;
    const char* attribute;  // "shape:name" or "text:name"; null when dropped
    const char* stored;
  };
  // Kept values are normalised: stroke-width clamps into 0 to 50 and rounds to hundredths, px in
  // any case is dropped but a space before it fails; dasharray takes commas or spaces and at most
  // 16 numbers; opacities above 1 clamp to 1 but negatives, percents and a trailing dot fail;
  // color becomes the text fill; font-weight keywords are lowercased and numbers must be whole
  // hundreds; font-size clamps into 4 to 96.
  const Case cases[] = {
      {"fill", "#f9f", "shape:fill", "#f9f"},
      {"fill", "url(#x)", nullptr, nullptr},
      {"stroke", "Red !important", "shape:stroke", "Red"},
      {"stroke-width", "80px", "shape:stroke-width", "50"},
      {"stroke-width", "2.555PX", "shape:stroke-width", "2.56"},
      {"stroke-width", "-3", "shape:stroke-width", "0"},
      {"stroke-width", "thick", nullptr, nullptr},
      {"stroke-width", "2 px", nullptr, nullptr},
      {"stroke-dasharray", "5px, 5px", "shape:stroke-dasharray", "5 5"},
      {"stroke-dasharray", " 1.5,2   3 ", "shape:stroke-dasharray", "1.5 2 3"},
      {"stroke-dasharray", "5 a", nullptr, nullptr},
      {"stroke-dasharray", "1001", nullptr, nullptr},
      {"stroke-dasharray", "1.2.3", nullptr, nullptr},
      {"stroke-dasharray", ", ,", nullptr, nullptr},
      {"stroke-dasharray", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", "shape:stroke-dasharray",
       "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"},
      {"stroke-dasharray", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", nullptr, nullptr},
      {"opacity", "1.5", "shape:opacity", "1"},
      {"fill-opacity", ".5", "shape:fill-opacity", "0.5"},
      {"stroke-opacity", "0", "shape:stroke-opacity", "0"},
      {"opacity", "-0.5", nullptr, nullptr},
      {"opacity", "50%", nullptr, nullptr},
      {"opacity", "1.", nullptr, nullptr},
      {"color", "#333", "text:fill", "#333"},
      {"color", "rgb(1,2,3", nullptr, nullptr},
      {"font-weight", "BOLD", "text:font-weight", "bold"},
      {"font-weight", "600", "text:font-weight", "600"},
      {"font-weight", "650", nullptr, nullptr},
      {"font-weight", "1000", nullptr, nullptr},
      {"font-style", "Oblique", "text:font-style", "oblique"},
      {"font-style", "slanted", nullptr, nullptr},
      {"font-size", "200px", "text:font-size", "96"},
      {"font-size", "3", "text:font-size", "4"},
      {"font-size", "12.5px", "text:font-size", "12.5"},
      {"border", "1px solid", nullptr, nullptr},
  };
  // Each declaration goes through paintOf alone with PaintContext{false, 4, 7}, whose two numbers
  // reappear in the warning; a refusal leaves both maps empty and warns with the property, a colon
  // and the value cut to 40 units.
  for (const Case& c : cases) {
    Diagnostics warnings;
    const StyleDecls declarations = {{c.prop, c.value}};
    const Paint paint = paintOf(declarations, warnings, PaintContext{false, 4, 7});
    const std::string label = std::string(c.prop) + ": " + cutUnits(c.value, 40);
    if (!c.attribute) {
      EXPECT_TRUE(paint.shape.empty() && paint.text.empty()) << label;
      EXPECT_EQ(warnings, (Diagnostics{{"diagram/style-dropped", 4, 7, label}})) << label;
      continue;
    }
    EXPECT_TRUE(warnings.empty()) << label;
    const std::string_view attribute = c.attribute;
    // The prefix picks the map the attribute must be in; the other map must stay empty.
    const StyleMap& map = attribute.starts_with("shape:") ? paint.shape : paint.text;
    const StyleMap& other = &map == &paint.shape ? paint.text : paint.shape;
    EXPECT_EQ(map.size(), 1u) << label;
    EXPECT_TRUE(other.empty()) << label;
    const auto it = map.find(attribute.substr(attribute.find(':') + 1));
    ASSERT_NE(it, map.end()) << label;
    EXPECT_EQ(it->second, c.stored) << label;
  }
}

TEST(DiagramPaint, FlagsOverridesAndEdges) {
  Diagnostics warnings;
  const StyleDecls declarations = {
      {"fill", "#111"}, {"font-weight", "700"}, {"font-style", "italic"}, {"font-size", "20px"},
      {"fill", "#222"}, {"font-size", "huge"},  {"stroke", "#333"},
  };
  // Later declarations replace earlier ones, so fill ends as #222, while the refused size leaves
  // 20; bold, italic and size are set alongside the text attributes.
  const Paint node = paintOf(declarations, warnings);
  EXPECT_EQ(node.shape.at("fill"), "#222");
  EXPECT_TRUE(node.bold);
  EXPECT_TRUE(node.italic);
  EXPECT_EQ(node.size, 20);  // the refused later size leaves the earlier one
  EXPECT_EQ(warnings, (Diagnostics{{"diagram/style-dropped", 0, 0, "font-size: huge"}}));
  EXPECT_EQ(attrs(node.shape, kShapeOrder), R"( fill="#222" stroke="#333")");
  EXPECT_EQ(attrs(node.text, kTextOrder),
            R"( font-size="20" font-weight="700" font-style="italic")");

  warnings.clear();
  // In the edge context fill is dropped without a warning while stroke stays, and the warning
  // takes the context's numbers.
  const Paint edge = paintOf(declarations, warnings, PaintContext{true, 2, 3});
  EXPECT_EQ(edge.shape.count("fill"), 0u);
  EXPECT_EQ(edge.shape.at("stroke"), "#333");
  EXPECT_EQ(warnings, (Diagnostics{{"diagram/style-dropped", 2, 3, "font-size: huge"}}));

  warnings.clear();
  // lighter and normal leave bold and italic off and set no size; 500 is not bold but bolder is,
  // all without warnings.
  const Paint light =
      paintOf(StyleDecls{{"font-weight", "lighter"}, {"font-style", "normal"}}, warnings);
  EXPECT_FALSE(light.bold);
  EXPECT_FALSE(light.italic);
  EXPECT_FALSE(light.size);
  EXPECT_FALSE(paintOf(StyleDecls{{"font-weight", "500"}}, warnings).bold);
  EXPECT_TRUE(paintOf(StyleDecls{{"font-weight", "bolder"}}, warnings).bold);
  EXPECT_TRUE(warnings.empty());

  // The detail cuts long values to 40 units.
  paintOf(StyleDecls{{"fill", std::string(50, '%')}}, warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].detail, "fill: " + std::string(40, '%'));
}

}  // namespace
