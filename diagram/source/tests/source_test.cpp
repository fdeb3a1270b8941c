/*
 * Drives the diagram source layer through table-driven gtest cases. It covers family detection
 * from the header word, and preprocessing of front matter and %%{...}%% directives into a config
 * Value plus a blanked body that keeps positions. It also covers the loose flow grammar, the YAML
 * subset, deep merge, hashing and UTF-16 position counting. The short builders make expected Value
 * trees, and the show overloads render Values and Diagnostics into failure messages. Several cases
 * probe the nesting cap of 32 levels.
 */
#include "source/source.h"

#include "diagram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace {

using pw::diagram::Diagnostic;
using pw::diagram::Diagnostics;
using pw::diagram::Value;
namespace d = pw::diagram;

Value S(const char* text) {
  return Value::string(text);
}
Value N(double number) {
  return Value::number(number);
}
Value B(bool flag) {
  return Value::boolean(flag);
}
// Builds the entries as written rather than through Value::set, and the defaulted == compares
// entries in sequence, so an expected object must list its keys in the order the code under test
// inserts them.
Value O(std::initializer_list<std::pair<std::string, Value>> entries) {
  return Value::object(Value::Object(entries));
}
Value L(std::initializer_list<Value> items) {
  return Value::list(Value::List(items));
}

// Readable form for failure messages.
std::string show(const Value& v) {
  // Every item and entry gets a trailing comma, and numbers print with six significant digits, so
  // two close numbers can look equal in a message while == still tells them apart.
  std::ostringstream out;
  switch (v.kind()) {
    case Value::Kind::Null:
      out << "null";
      break;
    case Value::Kind::Bool:
      out << (v.asBool() ? "true" : "false");
      break;
    case Value::Kind::Number:
      out << v.asNumber();
      break;
    case Value::Kind::String:
      out << '"' << v.asString() << '"';
      break;
    case Value::Kind::List: {
      out << '[';
      for (const Value& item : v.asList()) out << show(item) << ',';
      out << ']';
      break;
    }
    case Value::Kind::Object: {
      out << '{';
      for (const auto& [key, item] : v.asObject()) out << key << ':' << show(item) << ',';
      out << '}';
      break;
    }
  }
  return out.str();
}

std::string show(const Diagnostics& list) {
  std::ostringstream out;
  for (const Diagnostic& w : list) {
    out << w.code << ' ' << w.line << ':' << w.column << ' ' << w.detail << '\n';
  }
  return out.str();
}

// Empty for times of zero or less.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(DiagramSource, DetectsTheFamilyFromTheHeaderWord) {
  // A nullopt family means no known diagram. The cases show that the word is case-sensitive and
  // that graph maps to flowchart. Blank lines, semicolon lines, %% comments, a byte order mark, an
  // init directive and a closed front-matter block are all skipped before the word.
  struct Case {
    const char* text;
    std::optional<std::string> family;
  } cases[] = {
      {"pie:\n", "pie"},
      {"pie title Pets", "pie"},
      {"Pie", std::nullopt},
      {"pie::", std::nullopt},  // only one colon is dropped
      {"graph TD;\nA-->B", "flowchart"},
      {"graph;A-->B", "flowchart"},
      {"%% note\n  sequenceDiagram", "sequence"},
      {"\n \t\n;;\n  flowchart-elk LR", "flowchart"},
      {"graph\xC2\xA0TD", "flowchart"},  // a no-break space ends the word
      {"C4Context\ntitle x", "c4"},
      {"requirement", "requirement"},
      {"stateDiagram-v2", "state"},
      {"info", "info"},
      {"zenuml", "zenuml"},
      {"toString", std::nullopt},
      {"", std::nullopt},
      {"  \n\t\n", std::nullopt},
      {"%% only a comment", std::nullopt},
      {"\xEF\xBB\xBF\r\n%%{init: {}}%% gantt", "gantt"},
      {"---\ntitle: x\n---\nmindmap", "mindmap"},
      {"---\ntitle: x\nmindmap", std::nullopt},  // unclosed: the header is ---
  };
  for (const Case& c : cases) EXPECT_EQ(d::detect(c.text), c.family) << c.text;
}

TEST(DiagramSource, HeaderWordAndItsOffset) {
  // offset is a byte index into body, here reached past a blank line, a lone semicolon and a
  // comment, so it can go straight to lineCol.
  const std::string body = "\n  ;\n %% c\n\t graph TD";
  const auto head = d::header(body);
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(head->word, "graph");
  EXPECT_EQ(head->offset, body.find("graph"));
  EXPECT_FALSE(d::header(" \n%%x\n").has_value());
}

TEST(DiagramSource, FrontMatterAndDirectiveKeepLinesAndColumns) {
  const std::string text =
      "---\n"
      "title: Sales\n"
      "config:\n"
      "  theme: forest\n"
      "  flowchart:\n"
      "    curve: linear\n"
      "displayMode: compact\n"
      "---\n"
      "%%{init: {\"theme\": \"dark\"}}%%\n"
      "graph LR\n"
      "  A-->B";
  const d::PreparedSource prepared = d::preprocess(text);
  EXPECT_TRUE(prepared.warnings.empty()) << show(prepared.warnings);
  EXPECT_EQ(prepared.title, "Sales");
  // theme was inserted by the front matter's config block and then replaced in place by the
  // directive, so it stays first but reads dark; the top-level displayMode lands under gantt.
  const Value expected = O({{"theme", S("dark")},
                            {"flowchart", O({{"curve", S("linear")}})},
                            {"gantt", O({{"displayMode", S("compact")}})}});
  EXPECT_EQ(prepared.config, expected) << show(prepared.config);
  // Blanking replaces rather than deletes, so this ASCII source keeps its length and every byte
  // offset.
  ASSERT_EQ(prepared.body.size(), text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool kept = i >= text.find("graph LR");
    // Bytes before the header become spaces; line ends stay, which keeps line numbers.
    const char want = text[i] == '\n' || kept ? text[i] : ' ';
    ASSERT_EQ(prepared.body[i], want) << "at " << i;
  }
  const auto head = d::header(prepared.body);
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(d::lineCol(prepared.body, head->offset), (d::LineCol{10, 1}));
}

TEST(DiagramSource, FrontMatterReadings) {
  // A null body skips that check. Numeric titles come back as the shortest text that reads back to
  // the same double, with exponent form from 1e21 up and below 1e-6. A non-scalar title, a
  // non-object config and an empty displayMode set nothing, and a fence may carry trailing white
  // space.
  struct Case {
    const char* text;
    std::optional<std::string> title;
    Value config;
    const char* body;
  } cases[] = {
      {"---\ntitle: 2024\n---\npie", "2024", O({}), "   \n           \n   \npie"},
      {"---\ntitle: 1.50\n---", "1.5", O({}), "   \n           \n   "},
      {"---\ntitle: 1000000000000000000000\n---", "1e+21", O({}), nullptr},
      {"---\ntitle: -0.0000001\n---", "-1e-7", O({}), nullptr},
      {"---\ntitle: -0.000001\n---", "-0.000001", O({}), nullptr},
      {"---\ntitle: 123456789012345678901\n---", "123456789012345680000", O({}), nullptr},
      {"--- \t\n---\t\npie", std::nullopt, O({}), "     \n    \npie"},  // empty block
      {"---\ntitle: [a]\nconfig: 5\n---", std::nullopt, O({}), nullptr},
      {"---\nconfig:\n  gantt: 5\ndisplayMode: compact\n---", std::nullopt,
       O({{"gantt", O({{"displayMode", S("compact")}})}}), nullptr},
      {"---\ndisplayMode: ''\n---", std::nullopt, O({}), nullptr},
      {"----\npie", std::nullopt, O({}), "----\npie"},  // not a front-matter fence
      {"---\n\xC3\xA9\xF0\x9F\x98\x80: x\n---\n", std::nullopt, O({}),
       "   \n      \n   \n"},  // one space per UTF-16 unit
  };
  for (const Case& c : cases) {
    const d::PreparedSource prepared = d::preprocess(c.text);
    EXPECT_TRUE(prepared.warnings.empty()) << c.text << "\n" << show(prepared.warnings);
    EXPECT_EQ(prepared.title, c.title) << c.text;
    EXPECT_EQ(prepared.config, c.config) << c.text << " → " << show(prepared.config);
    if (c.body) {
      EXPECT_EQ(prepared.body, c.body) << c.text;
    }
  }
}

TEST(DiagramSource, FrontMatterProblems) {
  const std::string unclosed = "---\ntitle: x\n%%{wrap}%%\ngraph TD";
  // Unclosed, the block stays in the body and gives no title, while the directive below it is
  // still read and blanked to its ten characters.
  const d::PreparedSource open = d::preprocess(unclosed);
  EXPECT_EQ(open.warnings,
            (Diagnostics{{"diagram/front-matter", 1, 1, "unclosed front-matter block"}}));
  EXPECT_FALSE(open.title.has_value());
  EXPECT_EQ(open.config, O({{"wrap", B(true)}}));  // directives are still read
  EXPECT_EQ(open.body, "---\ntitle: x\n          \ngraph TD");

  // Line numbers of the block's own warnings count from the source's second line.
  const d::PreparedSource bad = d::preprocess("---\ntitle: t\n  extra: 1\nnot an entry\n---\npie");
  // Each column is the line's indent plus one; the valid title entry before the bad lines is still
  // kept.
  EXPECT_EQ(bad.warnings, (Diagnostics{{"diagram/front-matter", 3, 3, "unexpected indentation"},
                                       {"diagram/front-matter", 4, 1, "not an entry"}}))
      << show(bad.warnings);
  EXPECT_EQ(bad.title, "t");
}

TEST(DiagramSource, LineEndsAndByteOrderMark) {
  // The byte order mark goes and CRLF or a lone CR becomes one LF, so here the body is shorter
  // than the input.
  EXPECT_EQ(d::preprocess("\xEF\xBB\xBF"
                          "a\r\nb\rc\n\r\n")
                .body,
            "a\nb\nc\n\n");
  EXPECT_EQ(d::preprocess("---\r\ntitle: x\r\n---\r\npie").title, "x");
}

TEST(DiagramSource, Directives) {
  // An unknown name such as foo warns with that name at the column where %% starts, counted in
  // UTF-16 units. An init whose value is not an object or cannot be read warns as unreadable, and
  // an init without its colon warns as init.
  const d::PreparedSource prepared = d::preprocess(
      "graph TD\n"
      "  A %%{foo: 1}%% B\n"
      "%%{ }%%\n"
      "%%{init: [1]}%%\n"
      "%%{wrap}%% %%{ initialize : {flowchart: {curve: basis}} }%%\n"
      "\xC3\xA9\xF0\x9F\x98\x80 %%{\xC3\xA9\xF0\x9F\x98\x80\tx}%%\n"
      "%%{init: {theme: forest,}}%%\n"
      "%%{init {a: 1}}%%\n"
      "%%{init: {a: }%% b}}%%");
  EXPECT_EQ(prepared.warnings,
            (Diagnostics{{"diagram/directive", 2, 5, "foo"},
                         {"diagram/directive", 3, 1, "empty directive"},
                         {"diagram/directive", 4, 1, "unreadable init directive"},
                         {"diagram/directive", 6, 5, "\xC3\xA9\xF0\x9F\x98\x80"},
                         {"diagram/directive", 8, 1, "init"},
                         {"diagram/directive", 9, 1, "unreadable init directive"}}))
      << show(prepared.warnings);
  // wrap alone reads as true, initialize counts as init and a trailing comma is allowed; keys
  // follow the order in which the directives were read.
  EXPECT_EQ(
      prepared.config,
      O({{"wrap", B(true)}, {"flowchart", O({{"curve", S("basis")}})}, {"theme", S("forest")}}))
      << show(prepared.config);
  // The shortest match ends at the first }%%; what follows it stays.
  EXPECT_TRUE(prepared.body.ends_with("\n" + std::string(16, ' ') + " b}}%%")) << prepared.body;
  // A blanked directive takes as many spaces as it had UTF-16 units.
  EXPECT_NE(prepared.body.find("\n\xC3\xA9\xF0\x9F\x98\x80 " + std::string(11, ' ') + "\n"),
            std::string::npos);
  // Across lines: LFs stay.
  const d::PreparedSource multi = d::preprocess("%%{init:\n{\"a\": 1}}%%\npie");
  // Each side of the LF blanks to its own length, eight and eleven spaces.
  EXPECT_EQ(multi.body, "        \n           \npie");
  EXPECT_EQ(multi.config, O({{"a", N(1)}}));
  // No closing }%%: nothing to blank.
  EXPECT_EQ(d::preprocess("pie %%{init: {}").body, "pie %%{init: {}");
}

TEST(DiagramSource, ParseLoose) {
  // nullopt means rejected. The cases show 007 reads 7 while 1e5, .5, 1. and +1 stay text, and an
  // empty value reads null. An unknown escape drops its backslash and the prototype-like keys
  // vanish. A repeated key keeps its first position with the last value, and a key may not start
  // with a digit or a minus.
  struct Case {
    std::string text;
    std::optional<Value> expected;
  } cases[] = {
      {"{theme: forest,}", O({{"theme", S("forest")}})},
      {"{\"a\": {b: [1, 'x', true, false, null, ~, -2.5, ]}}",
       O({{"a", O({{"b", L({N(1), S("x"), B(true), B(false), Value(), Value(), N(-2.5)})}})}})},
      {"[1]", L({N(1)})},
      {" { } ", O({})},
      {"[]", L({})},
      {"  hello  world ", S("hello  world")},
      {"", Value()},
      {"{a: 1e5, b: 007, c: .5, d: -0.25, e: 1., f: +1}", O({{"a", S("1e5")},
                                                             {"b", N(7)},
                                                             {"c", S(".5")},
                                                             {"d", N(-0.25)},
                                                             {"e", S("1.")},
                                                             {"f", S("+1")}})},
      {"{a:, b: ,c:\n}", O({{"a", Value()}, {"b", Value()}, {"c", Value()}})},
      {"{s: \"a\\nb\\tc\\\"d\\\\e\\qf\", t: 'it\\'s', u: \"multi\nline\"}",
       O({{"s", S("a\nb\tc\"d\\eqf")}, {"t", S("it's")}, {"u", S("multi\nline")}})},
      {"{__proto__: {x: 1}, constructor: 1, prototype: 2, ok: 3}", O({{"ok", N(3)}})},
      {"{a: 1, b: 2, a: 3}", O({{"a", N(3)}, {"b", N(2)}})},
      {"{'quoted key': 1, $k-1_: 2}", O({{"quoted key", N(1)}, {"$k-1_", N(2)}})},
      {"{a: x y: z}", O({{"a", S("x y: z")}})},  // a bare scalar runs to , } or ]
      {"{a: \"open}", std::nullopt},
      {"{a 1}", std::nullopt},
      {"{a: \"x\" b: 2}", std::nullopt},
      {"{1: x}", std::nullopt},
      {"{-a: x}", std::nullopt},
      {"{,}", std::nullopt},
      {"{a: 1", std::nullopt},
      {"[1, 2", std::nullopt},
      {"[1] x", std::nullopt},
      {"[1}", std::nullopt},
      {"\"trailing \\", std::nullopt},
      {repeat("[", 32) + repeat("]", 32), std::nullopt},  // filled in below
      {repeat("[", 33) + repeat("]", 33), std::nullopt},
      {repeat("{a:", 33) + "1" + repeat("}", 33), std::nullopt},
  };
  // Fills in the accepted 32-level case, third from the end: L({}) is one level and 31 wraps make
  // 32, the cap, while 33 levels are rejected.
  Value deepest = L({});
  for (int i = 1; i < 32; ++i) deepest = L({deepest});
  cases[std::size(cases) - 3].expected = deepest;
  for (const Case& c : cases) {
    const std::optional<Value> got = d::parseLoose(c.text);
    EXPECT_EQ(got, c.expected) << c.text << " → " << (got ? show(*got) : "absent");
  }
}

TEST(DiagramSource, ParseYamlStructures) {
  // firstLine only shifts warning line numbers. A # stays text inside quotes or when it does not
  // follow white space, doubled single quotes stand for one, and yes stays a string. A bare -
  // opens a nested block, a flow value that parseLoose rejects is kept as text, and forbidden keys
  // are dropped together with their nested block.
  const char* text =
      "title: \"Hello # not a comment\" # a comment\n"
      "'single key': it's\n"
      "\"double key\": 'a ''quoted'' word'\n"
      "\n"
      "config:\n"
      "  theme: dark   \n"
      "  # a comment line\n"
      "  themeVariables:\n"
      "    primaryColor: \"#ff0000\"\n"
      "  list:\n"
      "    - one\n"
      "    - 2 # two\n"
      "    -\n"
      "      nested: yes\n"
      "  flow: {a: 1, b: [x, y]}\n"
      "  bad flow: {a:\n"
      "  url: http://example.com/a#b\n"
      "empty:\n"
      "__proto__:\n"
      "  x: 1\n"
      "constructor: 2\n"
      "last: ~";
  Diagnostics warnings;
  const Value got = d::parseYaml(text, warnings, 2);
  EXPECT_TRUE(warnings.empty()) << show(warnings);
  const Value expected = O({{"title", S("Hello # not a comment")},
                            {"single key", S("it's")},
                            {"double key", S("a 'quoted' word")},
                            {"config", O({{"theme", S("dark")},
                                          {"themeVariables", O({{"primaryColor", S("#ff0000")}})},
                                          {"list", L({S("one"), N(2), O({{"nested", S("yes")}})})},
                                          {"flow", O({{"a", N(1)}, {"b", L({S("x"), S("y")})}})},
                                          {"bad flow", S("{a:")},
                                          {"url", S("http://example.com/a#b")}})},
                            {"empty", Value()},
                            {"last", Value()}});
  EXPECT_EQ(got, expected) << show(got);
}

TEST(DiagramSource, ParseYamlQuotedValueOverSeveralLines) {
  // The closing quote is sought on raw lines, so # kept stays text. Trace: first, a space, then
  // the trimmed second line. The empty line counts one, so a line end precedes third\n, and the
  // closing line adds a space and end. unescape then turns \n into a line end, and reading resumes
  // at next.
  const char* text =
      "title: \"first\n"
      "  second \\\"q\\\" # kept\n"
      "\n"
      "    third\\n\n"
      "  end\" # after\n"
      "next: 1";
  Diagnostics warnings;
  const Value got = d::parseYaml(text, warnings, 2);
  EXPECT_TRUE(warnings.empty()) << show(warnings);
  EXPECT_EQ(got, O({{"title", S("first second \"q\" # kept\nthird\n end")}, {"next", N(1)}}))
      << show(got);
}

TEST(DiagramSource, ParseYamlWarnings) {
  struct Case {
    const char* text;
    Value expected;
    Diagnostics warnings;
  } cases[] = {
      {"a: 1\n    b: 2\njust text\nc:\n  d: 1\n   e: 2\n  f: 3",
       O({{"a", N(1)}, {"c", O({{"d", N(1)}, {"f", N(3)}})}}),
       {{"diagram/front-matter", 11, 5, "unexpected indentation"},
        {"diagram/front-matter", 12, 1, "just text"},
        {"diagram/front-matter", 15, 4, "unexpected indentation"}}},
      {"k:\n  - a\n    - b\n  - c",
       O({{"k", L({S("a"), S("c")})}}),
       {{"diagram/front-matter", 12, 5, "unexpected indentation"}}},
      {"a:b\n: x\n\"k\"x: 1",
       O({}),
       {{"diagram/front-matter", 10, 1, "a:b"},
        {"diagram/front-matter", 11, 1, ": x"},
        {"diagram/front-matter", 12, 1, "\"k\"x: 1"}}},
      {"\xC3\xA9: \"abc\ny: 1",
       O({{"\xC3\xA9", S("abc y: 1")}}),
       {{"diagram/front-matter", 10, 4, "unclosed quoted value"}}},
      {"- a\n- b", O({}), {}},  // the top level is no mapping
  };
  // An unclosed quote takes the rest of the text joined by spaces, so y: 1 ends up inside the
  // value, and the column counts UTF-16 units before the quote. A top-level list is dropped
  // without a warning.
  for (const Case& c : cases) {
    Diagnostics warnings;
    const Value got = d::parseYaml(c.text, warnings, 10);
    EXPECT_EQ(got, c.expected) << c.text << " → " << show(got);
    EXPECT_EQ(warnings, c.warnings) << c.text << "\n" << show(warnings);
  }
}

TEST(DiagramSource, ParseYamlDepthCap) {
  // `levels` nested mappings k0 … k(levels-1); the innermost key holds "v".
  auto nestedText = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) {
      text += std::string(static_cast<std::size_t>(i), ' ') + "k" + std::to_string(i) +
              (i + 1 == levels ? ": v\n" : ":\n");
    }
    return text + "after: 1";
  };
  auto valueAt = [](const Value& root, int key) {
    // Follows k0 through k<key>; null as soon as a key is missing.
    const Value* v = &root;
    for (int i = 0; i <= key && v; ++i) v = v->find("k" + std::to_string(i));
    return v;
  };
  // At 33 levels the value of k31 would open a block past kMaxDepth. That block is skipped, k31
  // reads null and the reader resumes at after, all without a warning.
  Diagnostics warnings;
  const Value ok = d::parseYaml(nestedText(32), warnings, 2);
  ASSERT_NE(valueAt(ok, 31), nullptr);
  EXPECT_EQ(*valueAt(ok, 31), S("v"));
  const Value deep = d::parseYaml(nestedText(33), warnings, 2);
  ASSERT_NE(valueAt(deep, 31), nullptr);
  EXPECT_TRUE(valueAt(deep, 31)->isNull());
  EXPECT_EQ(*deep.find("after"), N(1));
  EXPECT_TRUE(warnings.empty()) << show(warnings);
}

TEST(DiagramSource, Merge) {
  // Objects merge key by key, while lists and scalars replace the target value whole.
  // Prototype-like keys are skipped, new keys are appended, and the result is the target itself.
  Value target = O({{"a", O({{"x", N(1)}, {"y", N(2)}})}, {"b", L({N(1), N(2)})}, {"c", N(5)}});
  const Value source = O({{"a", O({{"y", N(3)}, {"z", O({{"w", N(1)}})}})},
                          {"b", L({N(3)})},
                          {"c", O({{"d", N(1)}})},
                          {"__proto__", O({{"p", N(1)}})},
                          {"prototype", N(1)},
                          {"e", S("new")}});
  EXPECT_EQ(&d::merge(target, source), &target);
  EXPECT_EQ(target, O({{"a", O({{"x", N(1)}, {"y", N(3)}, {"z", O({{"w", N(1)}})}})},
                       {"b", L({N(3)})},
                       {"c", O({{"d", N(1)}})},
                       {"e", S("new")}}))
      << show(target);

  Value scalar = N(1);
  EXPECT_EQ(d::merge(scalar, O({{"a", N(1)}})), O({{"a", N(1)}}));
  // scalar is already an object from the line before; a list leaves it unchanged.
  EXPECT_EQ(d::merge(scalar, L({N(2)})), O({{"a", N(1)}}));  // only objects merge in

  // `levels` nested objects under the key k; the innermost holds leaf: true.
  auto chain = [](int levels, Value innermost) {
    Value v = std::move(innermost);
    for (int i = 1; i < levels; ++i) v = O({{"k", v}});
    return v;
  };
  Value empty = O({});
  EXPECT_EQ(d::merge(empty, chain(32, O({{"leaf", B(true)}}))), chain(32, O({{"leaf", B(true)}})));
  Value deep = O({});
  // At 33 levels the object on level 32 is created, but nothing beneath it is copied.
  EXPECT_EQ(d::merge(deep, chain(33, O({{"leaf", B(true)}}))), chain(32, O({})));
}

TEST(DiagramSource, HashOverUtf16Units) {
  // Hashes run over the UTF-16 units of the raw text and print as eight lowercase hex digits.
  struct Case {
    const char* text;
    const char* hash;
  } cases[] = {
      {"", "811c9dc5"},
      {"a", "e40c292c"},
      {"graph TD; A-->B", "fb6f0bdb"},
      {"\xC3\xA9\xF0\x9F\x98\x80", "44cc4da1"},  // é and a surrogate pair
      {"\xEF\xBB\xBFpie", "68b7d284"},           // taken before any preparation
  };
  for (const Case& c : cases) EXPECT_EQ(d::hash(c.text), c.hash) << c.text;
}

TEST(DiagramSource, LineColCountsUtf16Units) {
  // index is a byte offset, lines and columns count from 1, and columns count UTF-16 units. So the
  // four-byte sequence at 6 takes two units and x at byte 10 is column 5. An index past the end
  // gives the end position.
  const std::string text = "ab\nc\xC3\xA9\xF0\x9F\x98\x80x\n";
  struct Case {
    std::size_t index;
    d::LineCol expected;
  } cases[] = {
      {0, {1, 1}},  {2, {1, 3}},  {3, {2, 1}},  {4, {2, 2}},  {6, {2, 3}},
      {10, {2, 5}}, {11, {2, 6}}, {12, {3, 1}}, {99, {3, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d::lineCol(text, c.index), c.expected) << c.index;
  }
}

TEST(DiagramSource, Utf8ByteCount) {
  // Counts bytes after re-encoding as UTF-8, where each malformed or cut-off sequence becomes
  // U+FFFD, which is three bytes.
  EXPECT_EQ(d::utf8ByteCount(""), 0u);
  EXPECT_EQ(d::utf8ByteCount("abc"), 3u);
  EXPECT_EQ(d::utf8ByteCount("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 9u);
  EXPECT_EQ(d::utf8ByteCount("\xFF"), 3u);  // read as U+FFFD
  EXPECT_EQ(d::utf8ByteCount("a\xC3"), 4u);
}

}  // namespace
