// Link labels and reference definitions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link_refs.h"

namespace pw::md {
namespace {

// Concatenates s n times; n <= 0 gives an empty string. It builds the long labels and the deep
// parentheses below.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// parseLinkLabel returns the label's length in bytes from pos, both brackets included, or 0 when
// there is no label. The limit counts UTF-16 units: 499 emoji take 998 units, and with "a" and two
// brackets that makes 1001 units (1999 bytes), which passes. 500 emoji give 1002 units and fail.
TEST(LinkRefsLabel, Lengths) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  struct Case {
    std::string text;
    std::size_t pos;
    std::size_t length;
  };
  // "[a[b]" fails on the unescaped inner '['. "[a\\" fails because its escape and the label are
  // never closed.
  const std::vector<Case> cases = {
      {"[a]", 0, 3},
      {"x[a b]y", 1, 5},
      {"[a\\]b]", 0, 6},
      {"[a\nb]", 0, 5},
      {"[]", 0, 2},
      {"[a[b]", 0, 0},
      {"[a", 0, 0},
      {"[a\\", 0, 0},
      {"a]", 0, 0},
      // The whole label may span 1001 UTF-16 units.
      {"[" + std::string(999, 'a') + "]", 0, 1001},
      {"[" + std::string(1000, 'a') + "]", 0, 0},
      {"[" + repeat(emoji, 499) + "a]", 0, 499 * 4 + 3},
      {"[" + repeat(emoji, 500) + "]", 0, 0},
  };
  // Messages are cut to 40 characters so the long inputs don't flood the failure output.
  for (const Case& c : cases) {
    EXPECT_EQ(parseLinkLabel(c.text, c.pos), c.length) << c.text.substr(0, 40);
  }
}

// parseReference returns the bytes consumed, trailing line feed included. For the first case,
// "[foo]: /url \"title\"\n" is 20 bytes, so "rest" is left unconsumed. Labels are stored under an
// upper-cased key.
TEST(LinkRefsDefinition, ParsesAndRecords) {
  struct Case {
    std::string text;
    std::size_t consumed;           // 0: not a definition
    std::string destination;        // when consumed
    std::optional<std::string> title;
  };
  // A title on the next line followed by other text is dropped, but the definition still ends
  // after its first line (12 bytes). A destination with 32 nested parentheses passes (7 + 65
  // bytes), while 33 rejects the whole definition.
  const std::vector<Case> cases = {
      {"[foo]: /url \"title\"\nrest", 20, "/url", "title"},
      {"[foo]:\n  /url\n  'the title'  \n", 30, "/url", "the title"},
      {"[foo]: <bar baz>", 16, "bar%20baz", std::nullopt},
      {"[foo]: <>", 9, "", std::nullopt},
      {"[foo]: /u \"\"", 12, "/u", std::nullopt},
      {"[foo]: /u\\(x 't\\'s'", 19, "/u(x", "t's"},
      {"[foo]: /&auml;", 14, "/%C3%A4", std::nullopt},
      {"[foo]: /url\n'title' ok", 12, "/url", std::nullopt},
      {"[foo]: (x) (t\nu)\n", 17, "(x)", "t\nu"},
      {"[foo]: " + repeat("(", 32) + "x" + repeat(")", 32), 7 + 65, repeat("(", 32) + "x" + repeat(")", 32), std::nullopt},
      {"[foo]: " + repeat("(", 33) + "x" + repeat(")", 33), 0, "", std::nullopt},
      {"[foo]: <bar\nbaz>", 0, "", std::nullopt},
      {"[foo]: <b<c>", 0, "", std::nullopt},
      {"[foo]: /url 'title' ok", 0, "", std::nullopt},
      {"[foo]: /u (t(x))", 0, "", std::nullopt},
      {"[foo]:", 0, "", std::nullopt},
      {"[foo]:\n\n/u", 0, "", std::nullopt},
      {"[foo]:\t/u", 0, "", std::nullopt},
      {"[foo]: /u\t\"t\"", 0, "", std::nullopt},
      {"[foo] : /u", 0, "", std::nullopt},
      {"[ \n ]: /u", 0, "", std::nullopt},
      {"[foo]: /u \"t", 0, "", std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh map per case lets the emptiness check tell whether this input alone recorded
    // anything.
    RefMap map;
    EXPECT_EQ(parseReference(c.text, map), c.consumed) << c.text.substr(0, 40);
    if (c.consumed == 0) {
      EXPECT_TRUE(map.empty()) << c.text.substr(0, 40);
      continue;
    }
    ASSERT_EQ(map.count("FOO"), 1u) << c.text.substr(0, 40);
    EXPECT_EQ(map.at("FOO").destination, c.destination) << c.text.substr(0, 40);
    EXPECT_EQ(map.at("FOO").title, c.title) << c.text.substr(0, 40);
  }
}

// "[foo\n  BAR]" normalises to the same key as "[Foo Bar]". Its 18 bytes are still consumed, but
// the map keeps the first destination "/one".
TEST(LinkRefsDefinition, FirstDefinitionWinsButLaterOnesAreConsumed) {
  RefMap map;
  EXPECT_EQ(parseReference("[Foo Bar]: /one\n", map), 16u);
  EXPECT_EQ(parseReference("[foo\n  BAR]: /two\n", map), 18u);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at("FOO BAR").destination, "/one");
}

// addLinkRef returns true only when it inserts. Labels are trimmed, whitespace runs including tabs
// and line feeds collapse, and case folding maps "Straße" to "STRASSE". A blank label is rejected,
// an empty title is stored as no title, and lookup needs the whole label, so "strasse" alone
// misses.
TEST(LinkRefsMap, AddAndLookup) {
  RefMap map;
  EXPECT_TRUE(addLinkRef(map, "  Straße\t und ", "/s", ""));
  EXPECT_FALSE(addLinkRef(map, "STRASSE UND", "/other", "t"));
  EXPECT_FALSE(addLinkRef(map, " \n ", "/blank", ""));
  const LinkRef* ref = lookupLinkRef(map, "strasse\nund");
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->destination, "/s");
  EXPECT_FALSE(ref->title.has_value());
  // A label may be given with its brackets.
  EXPECT_EQ(lookupLinkRef(map, "[STRASSE UND]"), ref);
  EXPECT_EQ(lookupLinkRef(map, "strasse"), nullptr);
}

}  // namespace
}  // namespace pw::md
