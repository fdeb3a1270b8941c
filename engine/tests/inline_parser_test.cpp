// Inline parsing of one block: emphasis, code spans, escapes, references,
// smart punctuation, math, links and autolinks, source positions.
#include "inline_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_refs.h"
#include "md.h"

namespace pw::md {
namespace {

// A compact form of a block's inline children: text as "…", breaks as SB/LB,
// containers as kind(children), links with [destination|title].
void dump(const Node* n, std::string& out) {
  for (const Node* c = n->firstChild; c; c = c->next) {
    // A single space separates siblings.
    if (c != n->firstChild) out += ' ';
    switch (c->type) {
      case T_TEXT:
        // Text is wrapped in quotes without escaping, so a lone quote character prints as three
        // quotes in a row.
        out += '"' + std::string(c->literal) + '"';
        // continue skips the recursion below: leaf nodes print no child list.
        continue;
      case T_SOFTBREAK:
        out += "SB";
        continue;
      case T_LINEBREAK:
        out += "LB";
        continue;
      case T_CODE:
        out += "code(" + std::string(c->literal) + ")";
        continue;
      case T_HTML_INLINE:
        out += "html(" + std::string(c->literal) + ")";
        continue;
      case T_MATH_INLINE:
        out += "math(" + std::string(c->literal) + ")";
        continue;
      case T_MATH_BLOCK:
        out += "mathblock(" + std::string(c->literal) + ")";
        continue;
      case T_STRIKETHROUGH:
        // Shows how many tildes formed the pair: del1 for "~", del2 for "~~".
        out += "del" + std::to_string(c->delimiterCount);
        break;
      case T_LINK:
      case T_IMAGE:
        // The title is shown only when it is non-empty, so "[a]()" prints as link[].
        out += std::string(typeName(c->type)) + "[" + std::string(c->ext().destination);
        if (!c->ext().title.empty()) out += "|" + std::string(c->ext().title);
        out += "]";
        break;
      default:
        // Other containers print their type name, such as emph or strong.
        out += std::string(typeName(c->type));
        break;
    }
    out += '(';
    // Recursion depth follows nesting depth, so the deep-input test below checks only firstChild
    // and never calls text().
    dump(c, out);
    out += ')';
  }
}

struct Parsed {
  Tree tree;
  Node* block = nullptr;
  std::string text() const {
    std::string out;
    dump(block, out);
    return out;
  }
};

Parsed parseBlock(std::string_view source, InlineOptions options = {}, InlineFlags flags = {},
                  const RefMap& refs = {}) {
  Parsed p;
  // A bare paragraph built without the block parser. Its content is stored in the tree before the
  // inline parse.
  p.block = p.tree.makeNode(T_PARAGRAPH);
  p.block->stringContent() = p.tree.store(source);
  InlineParser parser(options);
  // Replaces the block's children with the parsed inlines.
  parser.parse(p.tree, p.block, refs, flags);
  return p;
}

std::string inlines(std::string_view source, InlineOptions options = {}, InlineFlags flags = {}) {
  return parseBlock(source, options, flags).text();
}

// For cases where bare addresses would otherwise turn into links and hide what is under test.
InlineOptions noAutolinks() {
  InlineOptions o;
  o.extendedAutolinks = false;
  return o;
}

struct Case {
  std::string source;
  std::string expected;
};

void expectAll(const std::vector<Case>& cases, InlineOptions options = {}, InlineFlags flags = {}) {
  // The source is streamed with a failure so the failing case can be identified.
  for (const Case& c : cases) EXPECT_EQ(inlines(c.source, options, flags), c.expected) << c.source;
}

TEST(InlineParser, SubjectIsTrimmedAndStringContentConsumed) {
  // Leading and trailing white space, including "\r", is trimmed, and the string content is
  // emptied by the parse.
  Parsed p = parseBlock(" \t\nplain text\n \r");
  EXPECT_EQ(p.text(), "\"plain text\"");
  EXPECT_TRUE(p.block->stringContent().empty());
  // A second parse of the same block replaces its children.
  InlineParser parser;
  p.block->stringContent() = p.tree.store("*x*");
  parser.parse(p.tree, p.block, {});
  EXPECT_EQ(p.text(), "emph(\"x\")");
}

TEST(InlineParser, Emphasis) {
  // U+00A0 counts as Unicode white space, so "*" before it is not left-flanking. The curly quotes
  // in the last case count as punctuation, so emphasis still forms.
  const std::string nbsp = "\xC2\xA0";
  expectAll({
      {"*a**", "emph(\"a\") \"*\""},
      {"***a***", "emph(strong(\"a\"))"},
      {"**a*", "\"*\" emph(\"a\")"},
      {"_a_b", "\"_\" \"a\" \"_\" \"b\""},
      {"a*b*c", "\"a\" emph(\"b\") \"c\""},
      {"a_b_c", "\"a\" \"_\" \"b\" \"_\" \"c\""},
      {"*(*a*)*", "emph(\"(\" emph(\"a\") \")\")"},
      // Rule of 3: `*a**b*` cannot pair the inner runs.
      {"*a**b*", "emph(\"a\" \"**\" \"b\")"},
      {"**a *b***", "strong(\"a \" emph(\"b\"))"},
      // Punctuation and Unicode white space around the run.
      {"*" + nbsp + "a*", "\"*\" \"" + nbsp + "a\" \"*\""},
      {"\xE2\x80\x9C*a*\xE2\x80\x9D", "\"\xE2\x80\x9C\" emph(\"a\") \"\xE2\x80\x9D\""},
  });
}

TEST(InlineParser, Strikethrough) {
  // One or two tildes pair only with the same count; three never form strikethrough.
  expectAll({
      {"~~a~~", "del2(\"a\")"},
      {"~a~", "del1(\"a\")"},
      {"~~a~", "\"~~\" \"a\" \"~\""},
      {"~~~a~~~", "\"~~~\" \"a\" \"~~~\""},
      {"~~a *b* c~~", "del2(\"a \" emph(\"b\") \" c\")"},
      {"~a ~~b~~ c~", "del1(\"a \" del2(\"b\") \" c\")"},
      // A closer of the wrong length passes its opener over and stays a possible opener.
      {"~~a~b~~", "del2(\"a\" \"~\" \"b\")"},
      // A wrong-length opener found first blocks later closers only while it
      // is still on the stack: emphasis around it removes it.
      {"~a *b ~~~c~ d* e~", "del1(\"a \" emph(\"b \" \"~~~\" \"c\" \"~\" \" d\") \" e\")"},
  });
}

TEST(InlineParser, LineBreaks) {
  // Two or more trailing spaces make a hard break, one makes a soft break, and a backslash before
  // the newline is also hard. After "*a*" the trimmed spaces leave an empty text node.
  expectAll({
      {"a  \nb", "\"a\" LB \"b\""},
      {"a \nb", "\"a\" SB \"b\""},
      {"a\n   b", "\"a\" SB \"b\""},
      {"a\\\nb", "\"a\" LB \"b\""},
      {"*a*  \nb", "emph(\"a\") \"\" LB \"b\""},
  });
  // The trailing spaces are removed from the text before the break.
  EXPECT_EQ(inlines("a     \nb"), "\"a\" LB \"b\"");
}

TEST(InlineParser, CodeSpans) {
  // One space is stripped from each end only when both ends have one and the content is not all
  // spaces; a newline inside becomes a space.
  expectAll({
      {"`a`", "code(a)"},
      {"`` a`b ``", "code(a`b)"},
      {"` `` `", "code(``)"},
      {"`  `", "code(  )"},
      {"`a\nb`", "code(a b)"},
      {"` a`", "code( a)"},
      // No closer of the same length: literal, and what follows still parses.
      {"``a` *b*", "\"``\" \"a\" \"`\" \" \" emph(\"b\")"},
      {"`a``b`", "code(a``b)"},
      {"```a`` `b`", "\"```\" \"a\" \"``\" \" \" code(b)"},
  });
}

TEST(InlineParser, EscapesAndCharacterReferences) {
  // Entity names are case-sensitive: &AMP; is known, &Amp; is not. Out-of-range numeric references
  // become U+FFFD, and a reference with too many digits stays literal.
  expectAll({
      {"\\*a\\*", "\"*\" \"a\" \"*\""},
      {"\\a", "\"\\\" \"a\""},
      {"a\\", "\"a\" \"\\\""},
      {"&amp;&AMP;&Amp;", "\"&\" \"&\" \"&Amp;\""},
      {"&#0;&#xD800;&#1114112;", "\"\xEF\xBF\xBD\" \"\xEF\xBF\xBD\" \"\xEF\xBF\xBD\""},
      {"&#128;&#x81;", "\"\xE2\x82\xAC\" \"\xC2\x81\""},
      {"&bogus; &#12345678; &#;", "\"&bogus;\" \" \" \"&\" \"#12345678; \" \"&\" \"#;\""},
      {"&NotNestedLessLess;", "\"\xE2\xAA\xA1\xCC\xB8\""},
  });
}

TEST(InlineParser, RawHtml) {
  // An unclosed comment leaves its '<' as text and parses the rest as ordinary inlines.
  expectAll({
      {"a <b c=\"d\">e</b>", "\"a \" html(<b c=\"d\">) \"e\" html(</b>)"},
      {"<!-->x<!--->", "html(<!-->) \"x\" html(<!--->)"},
      {"<!-- a -- b -->", "html(<!-- a -- b -->)"},
      {"<?php x ?>", "html(<?php x ?>)"},
      {"<!DOCTYPE html>", "html(<!DOCTYPE html>)"},
      {"<![CDATA[a]]>", "html(<![CDATA[a]]>)"},
      {"<!-- unclosed", "\"<\" \"!\" \"-- unclosed\""},
      {"<a\nhref='x'>", "html(<a\nhref='x'>)"},
  });
  // The closer cache must not answer for a start beyond the occurrence it found.
  expectAll({
      {"<!-- a --> <!-- b", "html(<!-- a -->) \" \" \"<\" \"!\" \"-- b\""},
      {"<? a <? b ?>", "html(<? a <? b ?>)"},
      {"<?a?><?b", "html(<?a?>) \"<\" \"?b\""},
      {"<!A> <!B", "html(<!A>) \" \" \"<\" \"!\" \"B\""},
  });
}

TEST(InlineParser, AngleAutolinks) {
  // Cases that fail: a space inside the brackets, a one-letter scheme, and an email domain label
  // starting with '-'. Non-ASCII in the destination is percent-encoded.
  expectAll(
      {
          {"<http://a.b/c?d=e>", "link[http://a.b/c?d=e](\"http://a.b/c?d=e\")"},
          {"<a+b:c d>", "\"<\" \"a+b:c d>\""},
          {"<foo@bar.example.com>", "link[mailto:foo@bar.example.com](\"foo@bar.example.com\")"},
          {"<foo@-bar.com>", "\"<\" \"foo@-bar.com>\""},
          {"<Mx:\xC3\xA9>", "link[Mx:%C3%A9](\"Mx:\xC3\xA9\")"},
          {"<a:b>", "\"<\" \"a:b>\""},
      },
      noAutolinks());
}

TEST(InlineParser, InlineLinks) {
  // Smart punctuation is on here, so the quotes in failed titles show as curly quotes.
  expectAll(
      {
          {"[a](b \"t\")", "link[b|t](\"a\")"},
          {"[a](<b c>)", "link[b%20c](\"a\")"},
          {"[a](b c)", "\"[\" \"a\" \"]\" \"(b c)\""},
          {"[a]()", "link[](\"a\")"},
          {"[a](\n  b\n  'c'\n)", "link[b|c](\"a\")"},
          // Tabs are not skipped between the parts.
          {"[a](\tb)", "\"[\" \"a\" \"]\" \"(\tb)\""},
          {"[a](b\t\"c\")",
           "\"[\" \"a\" \"]\" \"(b\t\" \"\xE2\x80\x9C\" \"c\" \"\xE2\x80\x9D\" \")\""},
          {"[a](\\(b\\)&amp;%20\xC3\xA9)", "link[(b)&%20%C3%A9](\"a\")"},
          {"[a](b(c)d)", "link[b(c)d](\"a\")"},
          {"[a](b \"c)", "\"[\" \"a\" \"]\" \"(b \" \"\xE2\x80\x9C\" \"c)\""},
          {"![a *b*](c)", "image[c](\"a \" emph(\"b\"))"},
          // Link text cannot hold another link; the outer brackets stay literal.
          {"[a [b](c) d](e)", "\"[\" \"a \" link[c](\"b\") \" d\" \"]\" \"(e)\""},
          {"![a [b](c)](d)", "image[d](\"a \" link[c](\"b\"))"},
          {"*[a*](b)", "\"*\" link[b](\"a\" \"*\")"},
      },
      [] {
        InlineOptions o = noAutolinks();
        o.smart = true;
        return o;
      }());
}

TEST(InlineParser, ParenthesisNestingLimit) {
  std::string ok = "[a](" + std::string(32, '(') + "b" + std::string(32, ')') + ")";
  std::string over = "[a](" + std::string(33, '(') + "b" + std::string(33, ')') + ")";
  // 32 nested parentheses in a destination still make a link; rfind at 0 checks that the output
  // starts with one. At 33 no link is made.
  EXPECT_EQ(inlines(ok, noAutolinks()).rfind("link[", 0), 0u);
  EXPECT_EQ(inlines(over, noAutolinks()).find("link["), std::string::npos);
}

TEST(InlineParser, ReferenceLinks) {
  RefMap refs;
  // Labels are matched without regard to case and with white space collapsed, as "[text][ Foo\n]"
  // shows.
  addLinkRef(refs, "Foo", "/foo", "T");
  addLinkRef(refs, "b", "/b", "");
  addLinkRef(refs, "[x]", "/x", "");
  struct RefCase {
    std::string source;
    std::string expected;
  };
  const std::vector<RefCase> cases = {
      {"[foo]", "link[/foo|T](\"foo\")"},
      {"[FOO][]", "link[/foo|T](\"FOO\")"},
      {"[text][foo]", "link[/foo|T](\"text\")"},
      {"[text][ Foo\n]", "link[/foo|T](\"text\")"},
      {"![b]", "image[/b](\"b\")"},
      {"[text][nope]", "\"[\" \"text\" \"]\" \"[\" \"nope\" \"]\""},
      {"[foo] (x)", "link[/foo|T](\"foo\") \" (x)\""},
      // A shortcut whose text holds another bracket pair is not looked up.
      {"[[x]]", "\"[\" link[/x](\"x\") \"]\""},
      {"[a [b] c]", "\"[\" \"a \" link[/b](\"b\") \" c\" \"]\""},
      {"[b](/inline)", "link[/inline](\"b\")"},
  };
  for (const RefCase& c : cases) {
    EXPECT_EQ(parseBlock(c.source, noAutolinks(), {}, refs).text(), c.expected) << c.source;
  }
}

TEST(InlineParser, SmartQuotes) {
  InlineOptions smart;
  smart.smart = true;
  expectAll(
      {
          {"\"a\"", "\"\xE2\x80\x9C\" \"a\" \"\xE2\x80\x9D\""},
          {"'a'", "\"\xE2\x80\x98\" \"a\" \"\xE2\x80\x99\""},
          {"don't", "\"don\" \"\xE2\x80\x99\" \"t\""},
          // A quote between `(` and `[` can open.
          {"(\"[a]\")", "\"(\" \"\xE2\x80\x9C\" \"[\" \"a\" \"]\" \"\xE2\x80\x9D\" \")\""},
          {"\"a", "\"\xE2\x80\x9C\" \"a\""},
          {"a\" \"b\" c\"",
           "\"a\" \"\xE2\x80\x9D\" \" \" \"\xE2\x80\x9C\" \"b\" \"\xE2\x80\x9D\" \" c\" "
           "\"\xE2\x80\x9D\""},
      },
      smart);
  // Without the option quotes are plain text.
  EXPECT_EQ(inlines("\"a\""), "\"\"\" \"a\" \"\"\"");
}

TEST(InlineParser, SmartDashes) {
  InlineOptions dashes;
  dashes.smartDashes = true;
  const std::string em = "\xE2\x80\x94", en = "\xE2\x80\x93", ell = "\xE2\x80\xA6";
  expectAll(
      {
          {"a--b", "\"a" + en + "b\""},
          {"a---b", "\"a" + em + "b\""},
          {"a----b", "\"a" + en + en + "b\""},
          {"a-----b", "\"a" + em + en + "b\""},
          {"a-------b", "\"a" + em + en + en + "b\""},
          {"wait.... -", "\"wait" + ell + ". -\""},
          // Hyphens inside an address in the same run are left alone; the link is made.
          {"see www.a--b.com -- ok",
           "\"see \" link[http://www.a--b.com](\"www.a--b.com\") \" " + en + " ok\""},
      },
      dashes);
  // Dash conversion does not depend on the autolink scan.
  dashes.extendedAutolinks = false;
  EXPECT_EQ(inlines("a--b", dashes), "\"a" + en + "b\"");
}

TEST(InlineParser, Math) {
  InlineFlags math;
  math.math = true;
  // Math is switched on through InlineFlags, not InlineOptions. A dollar followed by a newline
  // does not open math, and code spans take precedence.
  expectAll(
      {
          {"$5 and $6", "math(5 and ) \"6\""},
          {"$a\n$", "\"$a\" SB \"$\""},
          {"$$x$$", "mathblock(x)"},
          {"a $b\\$c$ d", "\"a \" math(b\\$c) \" d\""},
          {"$$", "\"$$\""},
          {"x$y$", "\"x\" math(y)"},
          {"`$a$`", "code($a$)"},
      },
      {}, math);
  // Without the flag, dollar signs are plain text.
  EXPECT_EQ(inlines("$a$"), "\"$a$\"");
}

TEST(InlineParser, ExtendedAutolinks) {
  // The escaped-dot and numeric-reference cases show the scan working on text joined across
  // separate text nodes. Trailing punctuation and a partial entity are left outside the link.
  expectAll({
      {"go to www.example.com now",
       "\"go to \" link[http://www.example.com](\"www.example.com\") \" now\""},
      {"xwww.example.com", "\"xwww.example.com\""},
      {"(http://a.b/c)", "\"(\" link[http://a.b/c](\"http://a.b/c\") \")\""},
      {"http://a.b/c(d)", "link[http://a.b/c(d)](\"http://a.b/c(d)\")"},
      {"http://a.b, next", "link[http://a.b](\"http://a.b\") \", next\""},
      {"http://a.b/&hl; x", "link[http://a.b/](\"http://a.b/\") \"&hl; x\""},
      {"www.example", "\"www.example\""},
      // The scan runs on text holding a lower-case trigger; it then matches any case.
      {"HTTPS://A.B", "\"HTTPS://A.B\""},
      {"HTTPS://A.B @", "link[HTTPS://A.B](\"HTTPS://A.B\") \" @\""},
      {"foo@bar.baz", "link[mailto:foo@bar.baz](\"foo@bar.baz\")"},
      {"a.b-c_d@a.b.", "link[mailto:a.b-c_d@a.b](\"a.b-c_d@a.b\") \".\""},
      {"a.b-c_d@a.b-", "\"a.b-c\" \"_\" \"d@a.b-\""},
      {"a.b-c_d@a.b_", "\"a.b-c\" \"_\" \"d@a.b\" \"_\""},
      {"x@y", "\"x@y\""},
      {"`www.a.com` [www.b.com](/x)", "code(www.a.com) \" \" link[/x](\"www.b.com\")"},
      {"*www.a.com*", "emph(link[http://www.a.com](\"www.a.com\"))"},
      // Text joined across nodes: the escaped dot is part of the address.
      {"www\\.a.com", "link[http://www.a.com](\"www.a.com\")"},
      {"&#x77;ww.a.com", "link[http://www.a.com](\"www.a.com\")"},
  });
  EXPECT_EQ(inlines("see www.example.com", noAutolinks()), "\"see www.example.com\"");
}

TEST(InlineParser, TrimTrailingPunct) {
  const std::vector<Case> cases = {
      {"http://a.b/c.", "http://a.b/c"},     {"http://a.b?!.,:*_~", "http://a.b"},
      {"http://a.b/(c)", "http://a.b/(c)"},  {"http://a.b/c))", "http://a.b/c"},
      {"http://a.b/(c))", "http://a.b/(c)"}, {"http://a.b/&amp;", "http://a.b/"},
      {"http://a.b/&;", "http://a.b/&"},     {"http://a.b/x;", "http://a.b/x"},
      {"http://a.b/&x;.)", "http://a.b/"},
  };
  for (const Case& c : cases) EXPECT_EQ(trimTrailingPunct(c.source), c.expected) << c.source;
}

TEST(InlineParser, ScanExtAutolinksMatches) {
  auto matches = scanExtAutolinks("x www.a.b http://www.c.d e@f.gh");
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches[0].url, "www.a.b");
  EXPECT_TRUE(matches[0].isWww);
  EXPECT_EQ(matches[1].url, "http://www.c.d");
  EXPECT_EQ(matches[1].start, 10u);
  EXPECT_FALSE(matches[1].isWww);
  EXPECT_EQ(matches[2].url, "e@f.gh");
  EXPECT_TRUE(matches[2].isEmail);
  EXPECT_TRUE(scanExtAutolinks("no address here").empty());
}

TEST(InlineParser, SourcePositions) {
  InlineOptions o;
  o.sourcepos = true;
  Parsed p;
  p.block = p.tree.makeNode(T_PARAGRAPH);
  p.block->sourcepos = SourcePos{3, 3, 4, 8};
  p.block->stringContent() = p.tree.store("ab\n*c* d");
  InlineParser(o).parse(p.tree, p.block, {});
  const Node* emph = p.block->firstChild->next->next;
  ASSERT_EQ(emph->type, T_EMPH);
  EXPECT_EQ(*emph->sourcepos, (SourcePos{4, 1, 4, 3}));
  EXPECT_EQ(*emph->firstChild->sourcepos, (SourcePos{4, 2, 4, 2}));
  EXPECT_EQ(*p.block->firstChild->sourcepos, (SourcePos{3, 3, 3, 4}));

  // Columns count UTF-16 units; the lead of trimmed spaces counts too.
  p.block->stringContent() = p.tree.store("  \xC3\xA9\xF0\x9F\x98\x80 [a](b)");
  InlineParser(o).parse(p.tree, p.block, {});
  EXPECT_EQ(*p.block->firstChild->sourcepos, (SourcePos{3, 5, 3, 8}));
  const Node* link = p.block->lastChild;
  EXPECT_EQ(*link->sourcepos, (SourcePos{3, 9, 3, 14}));
  EXPECT_EQ(*link->firstChild->sourcepos, (SourcePos{3, 10, 3, 10}));
}

TEST(InlineParser, SourcePositionsThroughTheBlockParser) {
  ParseOptions o;
  o.inlines.sourcepos = true;
  Tree tree = parse("> a\n> b *c*\n", o);
  const Node* para = tree.document->firstChild->firstChild;
  ASSERT_EQ(para->type, T_PARAGRAPH);
  const Node* emph = para->lastChild;
  ASSERT_EQ(emph->type, T_EMPH);
  // Columns on later lines count from the start of the gathered line.
  EXPECT_EQ(*emph->sourcepos, (SourcePos{2, 3, 2, 5}));
  // Autolink text inside an extended autolink has no position of its own:
  // the link takes the paragraph's.
  Tree t2 = parse("x www.a.com", o);
  const Node* link = t2.document->firstChild->lastChild;
  ASSERT_EQ(link->type, T_LINK);
  // The link takes the paragraph's position rather than one of its own.
  EXPECT_EQ(link->sourcepos, t2.document->firstChild->sourcepos);
}

// Inputs that defeat naive parsers: deep nesting (no recursion may follow it)
// and repetitions that make backward searches or rescans quadratic. A
// regression shows as a crash or a test that runs for minutes.
TEST(InlineParser, DeepAndRepetitiveInputs) {
  auto rep = [](std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Large enough that quadratic behaviour or recursion over the nesting would show as a very long
  // run or a crash.
  const int n = 10000;
  const std::vector<std::string> inputs = {
      rep("*a ", n) + rep("a* ", n),
      rep("*", n) + "a" + rep("_", n),
      rep("[", n) + "a" + rep("]", n),
      rep("![", n) + "a" + rep("](b)", n),
      rep("~~~ ", 1) + rep("*a ", n) + rep("a~ ", n),
      "\"a " + rep("*a ", n) + rep("b\" ", n),
      rep("<!-- a ", n),
      rep("<![CDATA[ ", n),
      rep("`", 1) + rep("a``", n),
      [&] {
        std::string s;
        // Backtick runs of lengths 1 to 1999, each appearing once, so none has a closer. The input
        // is about two million characters.
        for (int i = 1; i < 2000; ++i) s += std::string(static_cast<std::size_t>(i), '`') + "a";
        return s;
      }(),
      rep("a_", n) + "@",
      rep("(", n) + "http://a.b" + rep(")", n),
  };
  for (const std::string& in : inputs) {
    Parsed p = parseBlock(in);
    // Only checks that some output was produced; the real check is that parsing finishes quickly
    // without crashing.
    EXPECT_NE(p.block->firstChild, nullptr);
  }
}

}  // namespace
}  // namespace pw::md
