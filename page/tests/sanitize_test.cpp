/*
 * Tests the page module's HTML filter, URL check and default allowlist through the public
 * functions, mostly with tables of input and exact expected output. sanitizeHtml is checked with
 * default options, with one option changed at a time, and against dangerous elements removed with
 * their content. A list of hostile inputs is checked only for properties of the output, not exact
 * text. isSafeUrl is checked for scheme handling, including the data-image flag and a
 * caller-supplied scheme list. A random and large-input test only requires that calls return, and
 * the last test installs sanitizeHtml as the markdown engine's sanitizer.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "page.h"

namespace {

using pw::page::defaultAllowlist;
using pw::page::isSafeUrl;
using pw::page::sanitizeHtml;
using pw::page::SanitizeOptions;

// Starts from the default allowlist and adds input with three attributes. Both fields are
// dereferenced, so each is assigned a copy of the default before it is changed.
SanitizeOptions pageBuilderOptions() {
  SanitizeOptions o;
  o.allowedTags = defaultAllowlist().tags;
  // With default options input is dropped (the DefaultOptions table expects "" for a checkbox), so
  // this addition is what lets the Options test keep it.
  o.allowedTags->insert("input");
  o.allowedAttributes = defaultAllowlist().attributes;
  (*o.allowedAttributes)["input"] = {"type", "checked", "disabled"};
  return o;
}

// One row of a table-driven test: a raw input and the exact string sanitizeHtml must return for
// it.
struct Case {
  const char* input;
  const char* expected;
};

TEST(SanitizeHtml, DefaultOptions) {
  const Case cases[] = {
      {"", ""},
      {"plain text & more", "plain text & more"},
      {"<p onclick=\"x()\" class=\"a\">t</p>", "<p class=\"a\">t</p>"},
      {"<a href=\"javascript:alert(1)\">t</a>", "<a>t</a>"},
      {"<a href=\"java\nscript:alert(1)\">t</a>", "<a>t</a>"},
      {"<a href=\"java\tscript:alert(1)\">t</a>", "<a>t</a>"},
      {"<a href=\"JAVASCRIPT:alert(1)\">t</a>", "<a>t</a>"},
      {"<a href=\"https://x.org\" target=\"_blank\">t</a>",
       "<a href=\"https://x.org\" target=\"_blank\" rel=\"noopener noreferrer\">t</a>"},
      {"<a rel=\"NoFollow\" href=\"https://x.org\" target=\"_blank\">t</a>",
       "<a href=\"https://x.org\" target=\"_blank\" rel=\"nofollow noopener noreferrer\">t</a>"},
      // The address as written out decides, not the raw one with characters dropped later.
      {"<a href=\"https:<//x.org\" target=\"tOp\">t</a>",
       "<a href=\"https://x.org\" target=\"tOp\" rel=\"noopener noreferrer\">t</a>"},
      {"<a href=\"https://x.org\" target=\"win\" rel=\"noopener\">t</a>",
       "<a href=\"https://x.org\" target=\"win\" rel=\"noopener noreferrer\">t</a>"},
      {"<a href=\"https://x.org\" target=\"_blank\" rel=\"noreferrer noopener\">t</a>",
       "<a href=\"https://x.org\" target=\"_blank\" rel=\"noreferrer noopener\">t</a>"},
      {"<a href=\"https://x.org\" target=\"_self\">t</a>",
       "<a href=\"https://x.org\" target=\"_self\">t</a>"},
      {"<a href=\"/local\" target=\"_blank\">t</a>", "<a href=\"/local\" target=\"_blank\">t</a>"},
      {"<img src=\"data:image/png;base64,AAAA\" alt=\"x\">", "<img alt=\"x\" />"},
      {"<img src=\"a.png\">", "<img src=\"a.png\" />"},
      {"<script>alert(1)</script><p>after</p>", "<p>after</p>"},
      {"<p>one</p><meta charset=\"x\"><p>two</p>", "<p>one</p>"},
      {"<blink><b>bold</b></blink>", "<b>bold</b>"},
      {"<input type=\"checkbox\" checked disabled>", ""},
      {"<p>a &lt; b</p>", "<p>a &lt; b</p>"},
      // Names, values and forms.
      {"<P CLASS=X ID='y'>t</P >", "<p class=\"X\" id=\"y\">t</p>"},
      {"<p class=a class=b title=t>", "<p class=\"b\" title=\"t\">"},
      {"<p title=' a \n\t b <c \"d\" '>", "<p title=\"a b c d\">"},
      // The tag ends at the first '>', even inside quotes; the rest is text.
      {"<p title=\"a>b\">", "<p title=\"\">b\">"},
      {"<p title='say \"hi\"'>", "<p title=\"say hi\">"},
      {"<div/><br><hr/>", "<div /><br /><hr />"},
      {"</p class=\"x\">", "</p>"},
      {"<ol reversed start=3>", "<ol reversed=\"\" start=\"3\">"},
      {"<span data-x=1 style=\"color:red\" v-if=a ng-click=b>", "<span>"},
      // Comments and stray angle brackets.
      {"a<!-- <p> -->b", "ab"},
      // A '<' that opens no tag is written as an entity: kept raw, it could join the
      // text after a dropped tag into a new tag.
      {"a<!-- x", "a&lt;!-- x"},
      {"1 < 2 > 0 <3", "1 &lt; 2 > 0 &lt;3"},
      {"<<x>script>alert(1)<</x>/script>", "&lt;script>alert(1)&lt;/script>"},
      {"<<x>img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)>"},
      {"</<x>p onclick=x>", "&lt;/p onclick=x>"},
      {"< <x>script>", "&lt; script>"},
      // Tags that never reach their '>' cannot be left open.
      {"<p>t</p><img src=x onerror=alert(1) ", "<p>t</p>&lt;img src=x onerror=alert(1) "},
  };
  // Streaming c.input into the failure message shows which of the many rows failed.
  for (const auto& c : cases) EXPECT_EQ(sanitizeHtml(c.input), c.expected) << c.input;
  // The length constructor keeps embedded NUL bytes that a plain literal would cut at; 17 counts
  // x, NUL, y, "<p", NUL, the space, "onclick=a" and '>'. The NULs are removed and the handler is
  // dropped.
  EXPECT_EQ(sanitizeHtml(std::string("x\0y<p\0 onclick=a>", 17)), "xy<p>");
  // The 28 bytes run through the closing "ok". Once the NUL inside "<sc\0ript>" is removed, the
  // tag reads as script, so the whole element and its text go and only "ok" remains.
  EXPECT_EQ(sanitizeHtml(std::string("<sc\0ript>alert(1)</script>ok", 28)), "ok");
}

TEST(SanitizeHtml, Options) {
  SanitizeOptions data;
  // The flag admits image data addresses, and only in img src: the next lines show text/html data
  // refused with and without it, and an a href refused even with it.
  data.allowDataImage = true;
  EXPECT_EQ(sanitizeHtml("<img src=\"data:image/png;base64,AAAA\">", data),
            "<img src=\"data:image/png;base64,AAAA\" />");
  EXPECT_EQ(sanitizeHtml("<img src=\"data:text/html,x\">", data), "<img />");
  EXPECT_EQ(sanitizeHtml("<img src=\"data:text/html,x\">"), "<img />");
  // Only img src may carry a picture address.
  EXPECT_EQ(sanitizeHtml("<a href=\"data:image/png;base64,AA\">t</a>", data), "<a>t</a>");

  // With input allowlisted, the bare boolean attributes are written as ="" and the void tag is
  // closed with " />".
  EXPECT_EQ(sanitizeHtml("<input type=\"checkbox\" checked disabled> done", pageBuilderOptions()),
            "<input type=\"checkbox\" checked=\"\" disabled=\"\" /> done");

  SanitizeOptions styled;
  // Listing style and onclick does not keep them; only class survives, so these two are refused
  // whatever the allowlist says.
  styled.allowedAttributes = {{"*", {"style", "onclick", "class"}}};
  EXPECT_EQ(sanitizeHtml("<p style=\"x\" onclick=\"y\" class=\"z\">", styled), "<p class=\"z\">");

  SanitizeOptions keep;
  // Turning this off still removes the script tags themselves, but their inner text is kept as
  // plain text.
  keep.dropDangerousContent = false;
  EXPECT_EQ(sanitizeHtml("<script>alert(1)</script>", keep), "alert(1)");

  SanitizeOptions schemes;
  // The given list replaces the default schemes rather than adding to them, so http is refused
  // here.
  schemes.urlSchemes = std::vector<std::string>{"irc"};
  EXPECT_EQ(sanitizeHtml("<a href=\"irc://h\">a</a><a href=\"http://h\">b</a>", schemes),
            "<a href=\"irc://h\">a</a><a>b</a>");

  SanitizeOptions tags;
  // A tag missing from the set is removed but its content is kept, which is how p disappears
  // around em.
  tags.allowedTags = std::set<std::string, std::less<>>{"em"};
  EXPECT_EQ(sanitizeHtml("<p><em>x</em></p>", tags), "<em>x</em>");
}

// Each row drops a whole element with its content; an unclosed or self-closed script removes
// everything to the end of the input.
TEST(SanitizeHtml, DangerousElements) {
  const Case cases[] = {
      {"a<SCRIPT type=x>b</ScRiPt >c", "ac"},
      {"a< script>b< / script >c", "ac"},
      {"a<script>b</script>c<script>d</script>e", "ace"},
      {"a<script>b", "a"},
      {"a<script src=x", "a"},
      {"a<script/>b", "a"},
      {"a<scripts>b</scripts>", "ab"},
      {"<p>x</p><style>p{}</style><p>y</p>", "<p>x</p><p>y</p>"},
      {"<svg><a href=x>t</a></svg>ok", "ok"},
      {"<math><mi>x</mi></math>ok", "ok"},
      {"<textarea><p>x</p></textarea>ok", "ok"},
      // Elements are removed one name at a time, in a fixed order.
      {"<textarea><script></textarea>gone", ""},
      {"<iframe src=x></iframe><object></object><embed src=x>rest", ""},
      {"ok<link rel=stylesheet href=x>gone", "ok"},
      {"<template><img src=x onerror=y></template>ok", "ok"},
      {"<noscript><p>x</p></noscript>ok", "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitizeHtml(c.input), c.expected) << c.input;
}

// Attack attempts: whatever comes out must carry no handler, no dangerous address and no tag
// outside the allowlist.
TEST(SanitizeHtml, InjectionAttempts) {
  // Hostile inputs whose exact output is not pinned down; only the checks below must hold on
  // whatever comes out.
  const char* attacks[] = {
      "<img src=x onerror=alert(1)>",
      "<IMG SRC=x OnErRoR=alert(1)>",
      "<img/src=x/onerror=alert(1)>",
      "<p onmouseover='x' onfocus=\"y\" onclick=z>",
      "<a href=\"javascript:alert(1)\">x</a>",
      "<a href=\"JaVaScRiPt:alert(1)\">x</a>",
      "<a href=\"  javascript:alert(1)\">x</a>",
      "<a href=\"java\tscr\nipt:alert(1)\">x</a>",
      "<a href=\"\x01javascript:alert(1)\">x</a>",
      "<a href=\"&#106;avascript:alert(1)\">x</a>",
      "<a href=\"&#x6A;avascript:alert(1)\">x</a>",
      "<a href=\"javascript&colon;alert(1)\">x</a>",
      "<a href=\"javascript&#58;alert(1)\">x</a>",
      "<a href=\"javascript&#x3a;/x\">x</a>",
      "<a href=\"jav&#x09;ascript:alert(1)\">x</a>",
      "<a href=\"jav<x>ascript:alert(1)\">x</a>",
      "<a href=vbscript:msgbox(1)>x</a>",
      "<a href=\"VBScript:msgbox(1)\">x</a>",
      "<a href=\"data:text/html;base64,PHNjcmlwdD4=\">x</a>",
      "<a href=\"DATA:text/html,<script>alert(1)</script>\">x</a>",
      "<img src=\"data:application/x-javascript,alert(1)\">",
      "<img src=\"data:image/svg+xml,<svg onload=alert(1)>\">",
      "<a href=\"file:///etc/passwd\">x</a>",
      "<svg onload=alert(1)><script>alert(1)</script></svg>",
      "<svg><animate onbegin=alert(1)>",
      "<math><maction actiontype=statusline xlink:href=javascript:alert(1)>x</maction></math>",
      "<iframe src=\"javascript:alert(1)\"></iframe>",
      "<iframe srcdoc=\"<script>alert(1)</script>\">",
      "<object data=\"javascript:alert(1)\"></object>",
      "<embed src=\"javascript:alert(1)\">",
      "<form action=\"javascript:alert(1)\"><button "
      "formaction=javascript:alert(1)>x</button></form>",
      "<base href=\"javascript:alert(1)//\">",
      "<meta http-equiv=\"refresh\" content=\"0;url=javascript:alert(1)\">",
      "<style>@import 'javascript:alert(1)';</style>",
      "<p style=\"background:url(javascript:alert(1))\">x</p>",
      "<!--><script>alert(1)</script>-->",
      "<!-- --!><img src=x onerror=alert(1)>-->",
      "<!--<script>-->alert(1)</script>",
      "<![CDATA[<script>alert(1)</script>]]>",
      "<![CDATA[><img src=x onerror=alert(1)>]]>",
      "<scr<script>ipt>alert(1)</script>",
      "<script\n>alert(1)</script\n>",
      "<script>alert(1)",
      "<img src=x onerror=alert(1)",
      "<a href=\"https://x\" onclick=\"alert(1)\" target=_blank rel='\"onmouseover=alert(1)'>x</a>",
      "<a title='\"><script>alert(1)</script>'>x</a>",
      "<p title=\"a\" onclick\n=\nalert(1)>x</p>",
      "<div v-html=\"x\" :class=\"y\" ng-bind-html=\"z\" data-bind=\"w\">x</div>",
      "<a xlink:href=\"javascript:alert(1)\" xmlns=\"x\">x</a>",
      "<details open ontoggle=alert(1)>x</details>",
  };
  // Matched against a lowercased copy of the output, so each fragment is refused in any letter
  // case.
  const char* refusedFragments[] = {
      "<script",    "<svg",   "<math",   "<iframe", "<object",  "<embed",   "<form",    "<base",
      "<meta",      "<style", "<button", "<link",   "<maction", "<animate", "style=",   "srcdoc",
      "formaction", "xlink:", "xmlns",   "v-html",  ":class",   "ng-",      "data-bind"};
  for (const char* attack : attacks) {
    const std::string out = sanitizeHtml(attack);
    std::string lower;
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char c : out) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* f : refusedFragments)
      EXPECT_EQ(lower.find(f), std::string::npos) << attack << " -> " << out;
    // No attribute named on...; text outside tags may say "onerror", so inspect tags only.
    for (std::size_t p = lower.find('<'); p != std::string::npos; p = lower.find('<', p + 1)) {
      // A '<' with no later '>' counts as a failure, because the sanitizer must write any '<' that
      // opens no tag as "&lt;".
      const std::size_t end = lower.find('>', p);
      if (end == std::string::npos) {
        ADD_FAILURE() << "unterminated tag: " << attack << " -> " << out;
        break;
      }
      const std::string tag = lower.substr(p, end - p);
      // " on" catches any attribute whose name starts with on, as attributes follow a space inside
      // the tag.
      EXPECT_EQ(tag.find(" on"), std::string::npos) << attack << " -> " << out;
      // The entity forms are refused as well, so a scheme written with character references cannot
      // survive inside a tag.
      for (const char* bad : {"javascript", "vbscript", "data:", "file:", "&#", "&colon"})
        EXPECT_EQ(tag.find(bad), std::string::npos) << attack << " -> " << out;
    }
  }
}

TEST(IsSafeUrl, Cases) {
  struct UrlCase {
    const char* url;
    bool safe;
  };
  // Inputs with no scheme before the first '/', such as "a/b:c", or with none at all, such as
  // "javascript.html", count as safe; an unlisted scheme like irc is refused.
  const UrlCase cases[] = {
      {"", true},
      {"#top", true},
      {"/a/b", true},
      {"//cdn.example/x", true},
      {"?q=1", true},
      {"./x", true},
      {"page.html", true},
      {"a/b:c", true},
      {"http://x", true},
      {"HTTPS://x", true},
      {"mailto:a@b", true},
      {"tel:+1", true},
      {"ftp://x", true},
      {"irc://x", false},
      {"javascript:alert(1)", false},
      {" j a v a s c r i p t :x", false},
      {"java\x7Fscript:x", false},
      {"vbscript:x", false},
      {"file:///x", false},
      {"jar:x", false},
      {"FILE:x", false},
      {"files/a.html", true},
      {"javascript.html", true},
      {"jarvis.html", true},
      {"data:text/html,x", false},
      {"data:application/json,x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isSafeUrl(c.url), c.safe) << c.url;

  // data: pictures: allowed with no flag, refused with false, pattern checked with true.
  EXPECT_TRUE(isSafeUrl("data:image/png;base64,AA"));
  // nullptr selects the default scheme list; the third argument is the data-image flag.
  EXPECT_TRUE(isSafeUrl("data:image/jpeg,AA", nullptr, true));
  EXPECT_TRUE(isSafeUrl("data:image/svg+xml;utf8,x", nullptr, true));
  // With the flag false, even a PNG data address is refused.
  EXPECT_FALSE(isSafeUrl("data:image/png;base64,AA", nullptr, false));
  // With the flag true the address is matched against a pattern: tiff is not an accepted type, and
  // "data:image/png" without a payload is refused.
  EXPECT_FALSE(isSafeUrl("data:image/tiff;base64,AA", nullptr, true));
  EXPECT_FALSE(isSafeUrl("data:image/png", nullptr, true));

  // Passing a list replaces the defaults, so http becomes unsafe.
  const std::vector<std::string> schemes = {"irc"};
  EXPECT_TRUE(isSafeUrl("irc://x", &schemes));
  EXPECT_FALSE(isSafeUrl("http://x", &schemes));
}

TEST(DefaultAllowlist, Shape) {
  const auto& list = defaultAllowlist();
  // Exact counts make any change to the default lists show up here.
  EXPECT_EQ(list.tags.size(), 57u);
  EXPECT_FALSE(list.tags.contains("input"));
  EXPECT_TRUE(list.attributes.at("*").contains("tabindex"));
  EXPECT_TRUE(list.attributes.at("th").contains("scope"));
  EXPECT_EQ(list.urlSchemes.size(), 5u);
}

// Any bytes are accepted; large inputs of pathological shape finish quickly.
TEST(SanitizeHtml, ArbitraryAndLargeInputs) {
  // A fixed seed makes the 2000 random inputs the same on every run.
  std::mt19937 rng(7);
  // Subtracting one drops only the literal's closing NUL; the \x00 written inside is kept, along
  // with the high bytes.
  static const char kAlphabet[] = "<>/=\"' \n\tabscriptonx-!&#;:\x00\xff\xc3";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 63.
    std::string s(static_cast<std::size_t>(rng() % 64), ' ');
    for (auto& c : s) c = alphabet[rng() % alphabet.size()];
    (void)sanitizeHtml(s);
  }
  // Each shape repeats an unclosed construct to about 200000 bytes; nothing measures time, so a
  // slow path shows only as a long run.
  const std::size_t n = 200000;
  const std::string shapes[] = {
      "<script>", "<a ", "<p a=", "</script", "<!--", "<a href=x target=y ", "<p a a a a "};
  for (const auto& unit : shapes) {
    std::string big;
    while (big.size() < n) big += unit;
    (void)sanitizeHtml(big);
    (void)sanitizeHtml("<p>" + big + ">");
  }
}

}  // namespace

namespace {

// The engine's own `sanitize` option takes the same filter.
TEST(SanitizeHtml, AsTheEngineSanitizer) {
  // With the renderer's safe mode off, raw HTML reaches the output and sanitizing is left to the
  // callback below.
  pw::md::EngineOptions options;
  options.render.safe = false;
  options.sanitize = true;
  // The lambda adapts sanitizeHtml with default options to the callback's string_view signature.
  options.sanitizer = [](std::string_view html) { return sanitizeHtml(html); };
  const pw::md::Engine engine = pw::md::createMd(options);
  // The img keeps src but loses its handler, the javascript link loses its href, and the emphasis
  // still renders.
  EXPECT_EQ(engine.renderHtml("<img src=x onerror=alert(1)> [a](javascript:alert(1)) *b*\n"),
            "<p><img src=\"x\" /> <a>a</a> <em>b</em></p>\n");
}

}  // namespace
