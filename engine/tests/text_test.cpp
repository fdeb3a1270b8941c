// Text primitives: UTF-8 handling, Unicode classes and case, character
// references, URL encoding and the shared escaping helpers.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "generated/entities.h"
#include "md.h"
#include "unicode.h"

namespace pw::md {
namespace {

using namespace std::string_literals;

// One table row for expectAll. Both fields are string_views, so a row built from a temporary
// std::string, such as "a" + r + "b", is valid only while the full expression that calls expectAll
// runs; that is exactly how long the loop needs it.
struct Case {
  std::string_view input;
  std::string_view expected;
};

// Runs fn on every row and compares its result with expected, logging the input so a failing row
// in a long table can be found. fn may return a std::string or anything else comparable with a
// string_view.
template <typename Fn>
void expectAll(const std::vector<Case>& cases, Fn fn) {
  for (const Case& c : cases) EXPECT_EQ(fn(c.input), c.expected) << "input: " << c.input;
}

// ---------------------------------------------------------------------------
// UTF-8

TEST(TextUtf8, DecodeAtAndBefore) {
  // The encoded bytes, the code point decodeAt must return from offset 0, and the byte count it
  // must report.
  struct Item {
    std::string text;
    char32_t cp;
    int length;
  };
  const std::vector<Item> items = {
      {"A", 0x41, 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\x80", 0xFFFD, 1},              // stray continuation byte
      {"\xC0\x80", 0xFFFD, 1},          // overlong
      {"\xED\xA0\x80", 0xFFFD, 1},      // surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 1},  // above U+10FFFF
      {"\xE2\x82", 0xFFFD, 1},          // truncated
  };
  // Each item is decoded forward from offset 0, then backward from the end of "x" + text. The
  // leading 'x' gives decodeBefore a real byte to stop at, so only the item's own bytes are
  // judged.
  for (const Item& it : items) {
    int len = 0;
    EXPECT_EQ(unicode::decodeAt(it.text, 0, &len), it.cp) << it.text;
    EXPECT_EQ(len, it.length) << it.text;
    const std::string after = "x" + it.text;
    // Backward decoding of a malformed tail promises only U+FFFD for its last byte. For "\xE2\x82"
    // forward decoding covers the lead byte, while backward decoding covers the 0x82; each reports
    // length 1.
    if (it.cp != 0xFFFD) {
      EXPECT_EQ(unicode::decodeBefore(after, after.size(), &len), it.cp) << it.text;
      EXPECT_EQ(len, it.length) << it.text;
    } else {
      EXPECT_EQ(unicode::decodeBefore(after, after.size(), &len), 0xFFFDu) << it.text;
      EXPECT_EQ(len, 1) << it.text;
    }
  }
}

// The long ASCII strings make asciiRun take its eight-byte path before reaching the multibyte
// part. In the third string the surrogate encoding starts at byte 10, inside the second word.
TEST(TextUtf8, ValidationAndRepair) {
  EXPECT_TRUE(unicode::isValidUtf8("plain ascii text that is long enough"));
  EXPECT_TRUE(unicode::isValidUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(unicode::isValidUtf8("abcdefghij\xED\xA0\x80"));
  EXPECT_FALSE(unicode::isValidUtf8("abc\xE2\x82"));

  // r holds the three bytes appendUtf8 writes for kReplacement, the expected text for each
  // ill-formed part.
  const std::string r = "\xEF\xBF\xBD";
  // Traced for "\xF0\x9F\x98": the lead needs three continuations, 0x9F and 0x98 pass, then the
  // input ends. decodeMultibyte returns -3, so a single replacement covers all three bytes.
  expectAll({{"ok \xC3\xA9", "ok \xC3\xA9"},
             {"a\xE2\x82" "b", "a" + r + "b"},      // one replacement per ill-formed prefix
             {"\xC0\x80", r + r},                   // invalid lead, then stray continuation
             {"\xF0\x9F\x98", r},
             {"\xF0\x9F\x98\x80\xFF", "\xF0\x9F\x98\x80" + r}},
            [](std::string_view s) { return unicode::toValidUtf8(s); });
}

// A code point below U+10000 counts as one unit and one above it as two. The third string is
// ASCII, then 2-, 3- and 4-byte sequences: 1+1+1+2 = 5. The fourth puts the 4-byte sequence right
// after one eight-byte word: 8+2+8 = 18.
TEST(TextUtf8, Utf16Length) {
  EXPECT_EQ(unicode::utf16Length(""), 0u);
  EXPECT_EQ(unicode::utf16Length("0123456789abcdefghij"), 20u);
  EXPECT_EQ(unicode::utf16Length("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 5u);
  EXPECT_EQ(unicode::utf16Length("abcdefgh\xF0\x9F\x98\x80" "abcdefgh"), 18u);
}

TEST(TextUtf8, AppendUtf8) {
  std::string out;
  // 0xD800 (a surrogate) and 0x110000 (above U+10FFFF) cannot be encoded, so each comes out as the
  // three replacement bytes.
  for (char32_t cp : {0x41u, 0xE9u, 0x20ACu, 0x1F600u, 0xD800u, 0x110000u}) unicode::appendUtf8(out, cp);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD");
}

// ---------------------------------------------------------------------------
// Unicode classes and case

TEST(TextUnicode, Classes) {
  // The passing list holds symbols such as U+20AC and U+1F600, and ASCII '`' and '~'. They pass
  // because isPunctuation covers categories S* as well as P*.
  for (char32_t cp : {U'!', U'~', U'`', U'\u00A7', U'\u2014', U'\u20AC', U'\u3001', U'\U0001F600'})
    EXPECT_TRUE(unicode::isPunctuation(cp)) << static_cast<unsigned>(cp);
  for (char32_t cp : {U'a', U'0', U' ', U'\u00E9', U'\u4E00', U'\u3000'})
    EXPECT_FALSE(unicode::isPunctuation(cp)) << static_cast<unsigned>(cp);

  // U+FEFF is expected because isWhitespace adds it to White_Space. The negative list below checks
  // that format and zero-width characters are not treated as spaces.
  for (char32_t cp : {U'\t', U'\n', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2007',
                      U'\u2029', U'\u3000', U'\uFEFF'})
    EXPECT_TRUE(unicode::isWhitespace(cp)) << static_cast<unsigned>(cp);
  for (char32_t cp : {U'a', U'\u200B', U'\u180E', U'\u00AD'})
    EXPECT_FALSE(unicode::isWhitespace(cp)) << static_cast<unsigned>(cp);
}

// Multibyte white space at either end is removed by decoding whole code points, while the space
// between x and y stays.
TEST(TextUnicode, Trim) {
  expectAll({{"\xC2\xA0\t x y \xE3\x80\x80\xEF\xBB\xBF", "x y"},
             {"  ", ""},
             {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"}},  // zero-width space is not white space
            [](std::string_view s) { return std::string(unicode::trim(s)); });
}

// Both lambdas append into a fresh string, so the result is only the mapped text.
TEST(TextUnicode, FullCaseMappings) {
  auto lower = [](std::string_view s) { std::string o; unicode::appendLower(o, s); return o; };
  auto upper = [](std::string_view s) { std::string o; unicode::appendUpper(o, s); return o; };
  // The Greek rows drive isFinalSigma. Σ lowers to the final form only when a cased letter comes
  // before it and no cased letter follows. In the fifth row a letter follows, so the ordinary form
  // is written.
  expectAll({{"ABC xyz \xC3\x89", "abc xyz \xC3\xA9"},
             {"\xC4\xB0", "i\xCC\x87"},                              // İ → i + combining dot
             {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // final sigma
             {"\xCE\x91\xCE\xA3.", "\xCE\xB1\xCF\x82."},
             {"\xCE\x91\xCE\xA3\xCE\x91", "\xCE\xB1\xCF\x83\xCE\xB1"},
             {"\xCE\xA3", "\xCF\x83"}},                              // nothing cased before it
            lower);
  // An upper mapping can turn one code point into two, so the output may be longer than the input.
  // The last row checks a 4-byte code point.
  expectAll({{"stra\xC3\x9F" "e", "STRASSE"},
             {"\xEF\xAC\x81", "FI"},                                 // ﬁ ligature
             {"\xC5\x89", "\xCA\xBCN"},                              // ŉ
             {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"}},              // Deseret, outside the BMP
            upper);
}

// foldCase lowers and then uppers each code point, so all three sigma forms meet at one value. The
// last row shows a stray 0x80 byte coming out as U+FFFD while the valid text is kept.
TEST(TextUnicode, FoldCase) {
  expectAll({{"Stra\xC3\x9F" "e", "STRASSE"},
             {"\xC7\x85", "\xC7\x84"},                               // ǅ → Ǆ
             {"\xCF\x82\xCF\x83\xCE\xA3", "\xCE\xA3\xCE\xA3\xCE\xA3"},
             {"\xC4\xB0", "I\xCC\x87"},
             {"\xE4\xB8\x80 \x80", "\xE4\xB8\x80 \xEF\xBF\xBD"}},
            [](std::string_view s) { return unicode::foldCase(s); });
}

// ---------------------------------------------------------------------------
// Character references

TEST(TextEntities, TableIsCompleteAndSorted) {
  const auto& table = tables::kNamedEntities;
  // Pins the generated table's size, so a table with names added or dropped fails here.
  ASSERT_EQ(table.size(), 2125u);
  // Strictly ascending names also rule out duplicates.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].name, table[i].name);
  EXPECT_EQ(lookupEntity("amp"), "&");
  EXPECT_EQ(lookupEntity("AElig"), "\xC3\x86");
  EXPECT_EQ(lookupEntity("zwnj"), "\xE2\x80\x8C");
  EXPECT_EQ(lookupEntity("NotNestedLessLess"), "\xE2\xAA\xA1\xCC\xB8");  // two characters
  // Lookup is case-sensitive and takes the bare name, with no '&' and no ';'. An empty name finds
  // nothing.
  EXPECT_EQ(lookupEntity("Amp"), std::nullopt);
  EXPECT_EQ(lookupEntity(""), std::nullopt);
  EXPECT_EQ(lookupEntity("amp;"), std::nullopt);
}

TEST(TextEntities, DecodeCodePoint) {
  struct Item {
    long long in;
    char32_t out;
  };
  // Zero, negatives, surrogates and values above U+10FFFF become U+FFFD. Some values in 0x80–0x9F
  // are remapped (0x80→0x20AC, 0x9F→0x178), while 0x81, 0x8D and 0x9D pass through unchanged.
  for (const Item& it : std::vector<Item>{{0x41, 0x41}, {0, 0xFFFD}, {-5, 0xFFFD}, {0x80, 0x20AC},
                                          {0x81, 0x81}, {0x8D, 0x8D}, {0x9F, 0x178}, {0x9D, 0x9D},
                                          {0xD800, 0xFFFD}, {0xDFFF, 0xFFFD}, {0x10FFFF, 0x10FFFF},
                                          {0x110000, 0xFFFD}})
    EXPECT_EQ(decodeCodePoint(it.in), it.out) << it.in;
}

TEST(TextEntities, DecodeStrict) {
  const std::string fffd = "\xEF\xBF\xBD";
  // The strict decoder needs the closing ';'. "&AMP;" decodes but "&Amp;" stays. A 23-digit number
  // still gives U+FFFD rather than overflowing into a valid code point. Hex digits may carry
  // leading zeros, and "&#;", "&#x;" and "&;" are left as written.
  expectAll({{"no refs here", "no refs here"},
             {"&amp;", "&"},
             {"&AMP;", "&"},
             {"&Amp;", "&Amp;"},
             {"&#128;", "\xE2\x82\xAC"},
             {"&#129;", "\xC2\x81"},
             {"&#1114112;", fffd},
             {"&#xDFFF;", fffd},
             {"&#0;", fffd},
             {"&#99999999999999999999999;", fffd},
             {"&#X41;&#x0000000042;", "AB"},
             {"&#x41", "&#x41"},
             {"&amp", "&amp"},
             {"&#;&#x;&;", "&#;&#x;&;"},
             {"a && b &lt;&gt;", "a && b <>"},
             {"&frac12;&nosuch;", "\xC2\xBD&nosuch;"}},
            [](std::string_view s) { return decodeHtmlStrict(s); });
}

TEST(TextEntities, DecodeLenient) {
  // The lenient decoder accepts references without ';', and a number ends at the first byte that
  // is not a digit. "&ampx" stays because the whole letter run is not a name.
  expectAll({{"&amp", "&"},
             {"&#65&#x42", "AB"},
             {"&#x41g", "Ag"},
             {"&copy 2024", "\xC2\xA9 2024"},
             {"&ampx", "&ampx"},  // the whole run of letters is the name
             {"&lt;b&gt;", "<b>"}},
            [](std::string_view s) { return decodeHtml(s); });
}

// ---------------------------------------------------------------------------
// URL codec

TEST(TextUrl, EncodeSafe) {
  // Kept as is: letters, digits, the listed marks and existing %XX escapes in either hex case. A
  // '%' without two hex digits becomes %25. Other ASCII and every byte of a valid UTF-8 sequence
  // are encoded, and a malformed byte becomes the encoded U+FFFD.
  expectAll({{"", ""},
             {"plain/path?q=1&r=2#frag", "plain/path?q=1&r=2#frag"},
             {";/?:@&=+$,-_.!~*'()#", ";/?:@&=+$,-_.!~*'()#"},
             {"\xC3\xA9", "%C3%A9"},
             {"a%zz", "a%25zz"},
             {"a%2", "a%252"},
             {"%20%c3%a9", "%20%c3%a9"},  // never encoded twice
             {"a b", "a%20b"},
             {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
             {"[x]\"<>\\^`{|}", "%5Bx%5D%22%3C%3E%5C%5E%60%7B%7C%7D"},
             {"\xFF", "%EF%BF%BD"}},
            [](std::string_view s) { return encodeSafe(s); });
  // extraSafe widens the safe set for this call only: the brackets stay, and the space is still
  // encoded.
  EXPECT_EQ(encodeSafe("[x] y", "[]"), "[x]%20y");
  EXPECT_EQ(normalizeURI("a b%20\xC3\xA9"), "a%20b%20%C3%A9");
}

TEST(TextUrl, DecodeSafe) {
  // Each run of adjacent escapes must decode to whole, well-formed UTF-8, or the entire input
  // comes back unchanged. "%C3" is a truncated sequence, and "%ED%A0%80" is a surrogate.
  expectAll({{"", ""},
             {"%C3%A9", "\xC3\xA9"},
             {"a%20b%2F", "a b/"},
             {"\xC3\xA9%20", "\xC3\xA9 "},
             // malformed: returned as given
             {"%zz", "%zz"},
             {"a%2", "a%2"},
             {"%C3", "%C3"},
             {"%E9", "%E9"},
             {"%ED%A0%80", "%ED%A0%80"},
             {"%C3%A9%", "%C3%A9%"}},
            [](std::string_view s) { return decodeSafe(s); });
  // In "100% [sure]" the bare '%' becomes %25, and the brackets and space are encoded; decoding
  // restores all of them.
  for (std::string_view s : {"a b/\xC3\xA9?x=\xF0\x9F\x98\x80", "100% [sure]"})
    EXPECT_EQ(decodeSafe(encodeSafe(s)), s);
}

// ---------------------------------------------------------------------------
// Shared escaping

TEST(TextCommon, EscapeAndUnescapeHtml) {
  // escapeHtml replaces <, >, & and " but leaves the apostrophe. The two-argument form appends to
  // out rather than replacing it.
  EXPECT_EQ(escapeHtml("<a href=\"x\">&'</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;'&lt;/a&gt;");
  EXPECT_EQ(escapeHtml("nothing special"), "nothing special");
  std::string out = "kept ";
  escapeHtml("a<b", out);
  EXPECT_EQ(out, "kept a&lt;b");

  // The second row shows an & produced by decoding is not read again as the start of another
  // reference. Only the four references escapeHtml produces are recognised.
  expectAll({{"&lt;a&gt; &quot;&amp;", "<a> \"&"},
             {"&amp;lt;", "&lt;"},  // &amp; last
             {"&apos; & &am", "&apos; & &am"}},
            [](std::string_view s) { return unescapeHtml(s); });
  // Input that already looks like references must survive an escape followed by an unescape.
  const std::string tricky = "&lt;&amp;&&quot;>";
  EXPECT_EQ(unescapeHtml(escapeHtml(tricky)), tricky);
}

TEST(TextCommon, EscapeForRegex) {
  // Every listed metacharacter, including '-' and '/', gets one backslash; other characters such
  // as '#' and ',' are untouched.
  EXPECT_EQ(escapeForRegex("a.b*c"), "a\\.b\\*c");
  EXPECT_EQ(escapeForRegex("-/\\^$*+?.()|[]{}"),
            "\\-\\/\\\\\\^\\$\\*\\+\\?\\.\\(\\)\\|\\[\\]\\{\\}");
  EXPECT_EQ(escapeForRegex("plain #,"), "plain #,");
}

TEST(TextCommon, EncodeUrl) {
  // Unlike encodeSafe, encodeUrl writes '&' as &amp; for use inside an attribute and keeps the
  // brackets. A bare '%' still becomes %25.
  expectAll({{"http://x.org/a b?q=1&r=\xC3\xA4#f", "http://x.org/a%20b?q=1&amp;r=%C3%A4#f"},
             {"%20%zz%", "%20%25zz%25"},
             {"it's [a]~", "it's%20[a]~"},
             {"<\">\\`", "%3C%22%3E%5C%60"},
             {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
             {"\xFF", "%EF%BF%BD"}},
            [](std::string_view s) { return encodeUrl(s); });
  std::string out = "href=";
  encodeUrl("a&b", out);
  EXPECT_EQ(out, "href=a&amp;b");
}

TEST(TextCommon, UnescapeString) {
  // A backslash escapes only ASCII punctuation, and a trailing one stays. A reference needs its
  // ';'. Numbers are limited to 7 decimal or 6 hex digits, though leading zeros count within that.
  // A 32-letter name is not decoded. An escaped '&' blocks decoding.
  expectAll({{"plain", "plain"},
             {"\\(", "("},
             {"\\a", "\\a"},  // not escapable: both stay
             {"\\\\x", "\\x"},
             {"trailing\\", "trailing\\"},
             {"&amp; &AMP; &Amp;", "& & &Amp;"},
             {"&#x1F600;&#X41;&#65;", "\xF0\x9F\x98\x80" "AA"},
             {"&#12345678;", "&#12345678;"},  // more than 7 digits
             {"&#x1234567;", "&#x1234567;"},  // more than 6 hex digits
             {"&#0000065;", "A"},
             {"&a;", "&a;"},                  // names have at least two characters
             {"&copy", "&copy"},              // semicolon required
             {"&abcdefghijabcdefghijabcdefghijab;", "&abcdefghijabcdefghijabcdefghijab;"},
             {"\\&amp;", "&amp;"},
             {"&\\*", "&*"}},
            [](std::string_view s) { return unescapeString(s); });
}

TEST(TextCommon, NormalizeLabel) {
  // Label normalisation trims Unicode white space at both ends. Inside, it collapses runs of
  // spaces, tabs and line endings to one space and case-folds the rest.
  expectAll({{"  Foo\t\n  Bar  ", "FOO BAR"},
             {"\xC2\xA0x\xE3\x80\x80", "X"},                        // Unicode trim
             {"a\xC2\xA0\xC2\xA0" "b", "A\xC2\xA0\xC2\xA0" "B"},    // inner NBSP kept
             {"a \r\n b", "A B"}},
            [](std::string_view s) { return normalizeLabel(s); });
  // Folding makes ß match SS and both sigma forms match. Removing a space yields a different
  // label.
  EXPECT_EQ(normalizeLabel("Stra\xC3\x9F" "e"), normalizeLabel("STRASSE"));
  EXPECT_EQ(normalizeLabel("\xCE\x91\xCE\xA3"), normalizeLabel("\xCE\xB1\xCF\x82"));
  EXPECT_NE(normalizeLabel("foo bar"), normalizeLabel("foobar"));
}

}  // namespace
}  // namespace pw::md
