// The front door: limits, detection, the shared settings and the container replacement.
#include "diagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "source/source.h"
#include "testing/xml_check.h"
#include "testing/print.h"

namespace {

using namespace pw::diagram;
using pw::diagram::test_support::parseXml;
using pw::diagram::test_support::XmlResult;

// Two slices, which the parser counts as 2 nodes and 0 edges; the node-limit test relies on those
// counts.
constexpr std::string_view kPie = "pie\n\"A\" : 1\n\"B\" : 3\n";

// A pie source of exactly `bytes` UTF-8 bytes, padded by a comment of `filler` characters.
std::string pieOfBytes(std::size_t bytes, std::string_view filler) {
  // The `%% ` turns the padding into a comment. Whole fillers are added while they fit, and then
  // 'x' pads the rest, so the size is exact even for a multi-byte filler: 50001 bytes with
  // three-byte 中 ends on up to two 'x' bytes.
  std::string s = "pie\n\"A\" : 1\n%% ";
  while (s.size() + filler.size() <= bytes) s += filler;
  while (s.size() < bytes) s += 'x';
  return s;
}

// Only the codes, for checks that ignore places and details.
std::vector<std::string> codes(const Diagnostics& warnings) {
  std::vector<std::string> out;
  for (const Diagnostic& d : warnings) out.push_back(d.code);
  return out;
}

// The root of a drawn SVG, which must be well-formed.
std::unique_ptr<test_support::XmlElement> svgOf(const RenderResult& r) {
  // Failures are recorded without stopping the test; a null result lets the caller ASSERT on it.
  EXPECT_TRUE(r.svg.has_value());
  if (!r.svg) return nullptr;
  XmlResult xml = parseXml(*r.svg);
  EXPECT_TRUE(xml.root) << xml.error << "\n" << *r.svg;
  return std::move(xml.root);
}

TEST(DiagramRender, SourceSizeLimit) {
  struct Case {
    std::string source;
    Limits limits;
    std::optional<std::string> detail;  // none: drawn
  };
  // Each case sits at or around the 50000-byte default. When a detail is given, the render stops
  // before detection, so family is unset as well.
  const Case cases[] = {
      {pieOfBytes(50000, "x"), {}, std::nullopt},
      {pieOfBytes(50001, "x"), {}, "source is 50001 bytes, over maxSourceBytes 50000"},
      // Bytes, not characters: é is two of them, 中 three.
      {pieOfBytes(50000, "\xC3\xA9"), {}, std::nullopt},
      {pieOfBytes(50001, "\xE4\xB8\xAD"), {}, "source is 50001 bytes, over maxSourceBytes 50000"},
      // Values that are not finite and above 0 leave the default in force.
      {pieOfBytes(50000, "x"), {0.0, {}, {}}, std::nullopt},
      {pieOfBytes(50000, "x"), {-5.0, {}, {}}, std::nullopt},
      {pieOfBytes(50000, "x"), {std::numeric_limits<double>::quiet_NaN(), {}, {}}, std::nullopt},
      {pieOfBytes(50000, "x"), {std::numeric_limits<double>::infinity(), {}, {}}, std::nullopt},
      {pieOfBytes(50001, "x"), {-1.0, {}, {}}, "source is 50001 bytes, over maxSourceBytes 50000"},
      // A given limit is rounded down.
      {pieOfBytes(20, "x"), {20.9, {}, {}}, std::nullopt},
      {pieOfBytes(21, "x"), {20.9, {}, {}}, "source is 21 bytes, over maxSourceBytes 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.size());
    RenderOptions options;
    options.limits = c.limits;
    const RenderResult r = render(c.source, options);
    if (c.detail) {
      EXPECT_FALSE(r.svg);
      EXPECT_FALSE(r.family);
      ASSERT_EQ(r.warnings.size(), 1u);
      EXPECT_EQ(r.warnings[0], (Diagnostic{"diagram/limit", 0, 0, *c.detail}));
    } else {
      EXPECT_TRUE(r.svg);
      EXPECT_EQ(r.family, "pie");
      EXPECT_EQ(r.warnings, Diagnostics{});
    }
  }
}

TEST(DiagramRender, FamilyDetection) {
  struct Case {
    std::string_view source;
    std::optional<std::string> family;
    Diagnostics warnings;
    bool drawn;
  };
  const Case cases[] = {
      {"", std::nullopt, {{"diagram/unknown-type", 0, 0, "empty source"}}, false},
      {" \n\t\n  ", std::nullopt, {{"diagram/unknown-type", 0, 0, "empty source"}}, false},
      {"%% only a comment\n", std::nullopt, {{"diagram/unknown-type", 0, 0, "empty source"}}, false},
      {"pie:\n\"A\" : 1", "pie", {}, true},
      {"\n  %% note\n  pie\n\"A\" : 1", "pie", {}, true},
      {"Pie\n\"A\" : 1", std::nullopt, {{"diagram/unknown-type", 1, 1, "Pie"}}, false},
      {"\n  nonsense here", std::nullopt, {{"diagram/unknown-type", 2, 3, "nonsense"}}, false},
      {std::string_view("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"), std::nullopt,
       {{"diagram/unknown-type", 1, 1, "abcdefghijklmnopqrstuvwxyzabcdefghijklmn"}}, false},
      {"info", "info", {{"diagram/unsupported-family", 0, 0, "info is not drawn by this build"}},
       false},
      {"zenuml\n", "zenuml",
       {{"diagram/unsupported-family", 0, 0, "zenuml is not drawn by this build"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const RenderResult r = render(c.source);
    EXPECT_EQ(r.family, c.family);
    EXPECT_EQ(r.warnings, c.warnings);
    EXPECT_EQ(r.svg.has_value(), c.drawn);
    if (c.family) {
      EXPECT_EQ(detect(c.source), c.family);
    }
  }
  // detect is case-sensitive like render.
  EXPECT_EQ(detect("Pie"), std::nullopt);
  EXPECT_EQ(families().size(), 30u);
  EXPECT_EQ(families().front(), "flowchart");
  EXPECT_EQ(families()[6], "pie");
}

TEST(DiagramRender, FlowchartIsDrawnWithinItsLimits) {
  // An `end` with no open subgraph is a syntax warning, but the flowchart is still drawn.
  RenderResult r = render("graph TD\nA-->B\nend\n");
  EXPECT_EQ(r.family, "flowchart");
  EXPECT_TRUE(r.svg);
  EXPECT_EQ(codes(r.warnings), std::vector<std::string>{"diagram/syntax"});  // end without subgraph

  RenderOptions options;
  options.limits.maxEdges = 1;
  // A, B and C make 3 nodes and the two arrows make 2 edges, so maxEdges 1 stops the render; the
  // default node limit still shows in the detail.
  r = render("graph TD\nA-->B\nB-->C\n", options);
  EXPECT_EQ(r.warnings, (Diagnostics{{"diagram/limit", 0, 0,
                                      "3 nodes / 2 edges, over maxNodes 1000 / maxEdges 1"}}));
}

TEST(DiagramRender, NodeLimitAfterParsing) {
  RenderOptions options;
  // 1.5 floors to 1, so the pie's 2 nodes exceed it. The family is already known when the limit
  // stops the render.
  options.limits.maxNodes = 1.5;
  const RenderResult r = render(kPie, options);
  EXPECT_FALSE(r.svg);
  EXPECT_EQ(r.family, "pie");
  EXPECT_EQ(r.warnings,
            (Diagnostics{{"diagram/limit", 0, 0, "2 nodes / 0 edges, over maxNodes 1 / maxEdges 500"}}));
  // The limit is inclusive: 2 nodes pass a limit of 2.
  options.limits.maxNodes = 2;
  EXPECT_TRUE(render(kPie, options).svg);
}

TEST(DiagramRender, IdPrefix) {
  // The fallback hashes the very source handed to render.
  const std::string fallback = "zld-" + hash(kPie);
  const std::string longest = "a" + std::string(63, 'b');
  struct Case {
    std::string prefix;
    bool valid;
  };
  // The longest valid prefix has 64 characters and one more is invalid. A leading digit or hyphen,
  // the empty string, a space, a dot and non-ASCII letters are all rejected.
  const Case cases[] = {
      {"a", true},          {"Z9_-", true},     {longest, true},    {longest + "c", false},
      {"1abc", false},      {"", false},        {"a b", false},     {"-a", false},
      {"a.b", false},       {"\xC3\xA9t\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(isIdPrefix(c.prefix), c.valid);
    RenderOptions options;
    options.idPrefix = c.prefix;
    const RenderResult r = render(kPie, options);
    // An invalid prefix only warns; the pie is still drawn, using the fallback.
    EXPECT_TRUE(r.svg);
    if (c.valid) {
      EXPECT_EQ(r.warnings, Diagnostics{});
    } else {
      EXPECT_EQ(r.warnings, (Diagnostics{{"diagram/id-prefix", 0, 0,
                                          "invalid idPrefix, " + fallback + " used"}}));
    }
  }
}

TEST(DiagramRender, FontSize) {
  // Both bounds are inclusive and fractions are kept; out-of-range, NaN and infinite sizes fall
  // back to 14.
  const std::pair<std::optional<double>, std::string_view> cases[] = {
      {std::nullopt, "14"}, {3.0, "14"}, {97.0, "14"}, {4.0, "4"}, {96.0, "96"}, {12.5, "12.5"},
      {std::numeric_limits<double>::quiet_NaN(), "14"},
      {std::numeric_limits<double>::infinity(), "14"},
  };
  for (const auto& [size, written] : cases) {
    RenderOptions options;
    options.fontSize = size;
    const auto svg = svgOf(render(kPie, options));
    ASSERT_TRUE(svg);
    // The root's font-size attribute is written from the chosen size.
    EXPECT_EQ(*svg->attr("font-size"), written);
  }
}

TEST(DiagramRender, Theme) {
  struct Case {
    std::string source;
    std::optional<std::string> option;
    std::string_view className;
    Diagnostics warnings;
  };
  // The diagram names its own theme in an init directive.
  const std::string own = "%%{init: {\"theme\": \"forest\"}}%%\n" + std::string(kPie);
  // An option applies when the configuration names no theme; names are case-sensitive, so "Dark"
  // warns and the class falls back to default. The configuration's own theme beats the option, an
  // unquoted key with a trailing comma is still read, and a non-string theme is ignored, so the
  // option "base" wins.
  const Case cases[] = {
      {std::string(kPie), std::nullopt, "zel-theme-default", {}},
      {std::string(kPie), "dark", "zel-theme-dark", {}},
      {std::string(kPie), "Dark", "zel-theme-default", {{"diagram/theme", 0, 0, "unknown theme Dark"}}},
      {own, "dark", "zel-theme-forest", {}},
      {"%%{init: {theme: neutral,}}%%\n" + std::string(kPie), std::nullopt, "zel-theme-neutral", {}},
      {"%%{init: {\"theme\": 7}}%%\n" + std::string(kPie), "base", "zel-theme-base", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    RenderOptions options;
    options.theme = c.option;
    const RenderResult r = render(c.source, options);
    EXPECT_EQ(r.warnings, c.warnings);
    const auto svg = svgOf(r);
    ASSERT_TRUE(svg);
    EXPECT_TRUE(svg->hasClass(c.className)) << *svg->attr("class");
  }
}

TEST(DiagramRender, WarningsKeepSourcePlacesAndOrder) {
  const std::string source =
      "---\n"
      "title: From front matter\n"
      "config:\n"
      "  theme: dark\n"
      "---\n"
      "%%{init: {\"pie\": {\"textPosition\": 0.5}}}%%\n"
      "%%{bogus}%%\n"
      "pie\n"
      "\"A\" : 1\n"
      "  what is this\n";
  const RenderResult r = render(source);
  // Preprocessing warnings come before parsing warnings.
  EXPECT_EQ(r.warnings, (Diagnostics{{"diagram/directive", 7, 1, "bogus"},
                                     {"diagram/syntax", 10, 3, "what is this"}}));
  const auto svg = svgOf(r);
  ASSERT_TRUE(svg);
  EXPECT_TRUE(svg->hasClass("zel-theme-dark"));
  ASSERT_EQ(svg->all("title").size(), 1u);
  EXPECT_EQ(svg->all("title")[0]->text, "From front matter");
}

TEST(DiagramRender, TitleAndDescription) {
  struct Case {
    std::string source;
    std::optional<std::string> option;
    std::optional<std::string> title;
  };
  // With no title, no <title> is written. accTitle beats the pie's own title, and the option beats
  // both, but an empty option is ignored. Special characters come back unchanged after the XML
  // round trip.
  const Case cases[] = {
      {"pie\n\"A\" : 1", std::nullopt, std::nullopt},
      {"pie title Own\n\"A\" : 1", std::nullopt, "Own"},
      {"pie title Own\naccTitle: Accessible\n\"A\" : 1", std::nullopt, "Accessible"},
      {"pie title Own\naccTitle: Accessible\n\"A\" : 1", "Given", "Given"},
      {"pie title Own\n\"A\" : 1", "", "Own"},
      {"pie title A < B & C\n\"A\" : 1", std::nullopt, "A < B & C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    RenderOptions options;
    options.title = c.option;
    const auto svg = svgOf(render(c.source, options));
    ASSERT_TRUE(svg);
    const auto titles = svg->all("title");
    ASSERT_EQ(titles.size(), c.title ? 1u : 0u);
    if (c.title) {
      EXPECT_EQ(titles[0]->text, *c.title);
      // When present, the <title> is the root's first child.
      EXPECT_EQ(svg->children.front()->name, "title");
    }
  }
  // The lines of an accDescr block are joined by a newline, with their indentation dropped.
  const auto svg = svgOf(render("pie\naccDescr {\n  first\n  second\n}\n\"A\" : 1"));
  ASSERT_TRUE(svg);
  ASSERT_EQ(svg->all("desc").size(), 1u);
  EXPECT_EQ(svg->all("desc")[0]->text, "first\nsecond");
}

TEST(DiagramRender, MeasureCallbackFailsOnce) {
  struct Case {
    std::string_view name;
    std::function<double(int call)> answer;  // throws for a negative call number answer
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each case fails on its first call, by throwing, by a negative answer, by NaN or by infinity.
  // The first case would return 10 afterwards, but it is never asked again.
  const Case cases[] = {
      {"throws on the first call", [](int call) -> double {
         if (call == 0) throw std::runtime_error("no");
         return 10;
       }},
      {"always throws", [](int) -> double { throw 42; }},
      {"negative", [](int) { return -1.0; }},
      {"not a number", [nan](int) { return nan; }},
      {"infinite", [](int) { return std::numeric_limits<double>::infinity(); }},
  };
  const std::string source = "pie title Some title\n\"Alpha\" : 1\n\"Beta\" : 2\n\"Gamma\" : 3";
  // The reference drawing, measured by the table alone.
  const RenderResult plain = render(source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    RenderOptions options;
    options.measure = [&](std::string_view, const Font&) { return c.answer(calls++); };
    const RenderResult r = render(source, options);
    EXPECT_EQ(r.warnings,
              (Diagnostics{{"diagram/measure", 0, 0,
                            "the measure callback returned a non-finite or negative width; the "
                            "default table is used"}}));
    EXPECT_EQ(calls, 1) << "the callback is not asked again";
    // From the failure on the table measures: the same drawing as without a callback.
    EXPECT_EQ(r.svg, plain.svg);
  }

  // A working callback is used for every text.
  int calls = 0;
  RenderOptions options;
  // 100 units per byte, so the title "Some title" becomes the widest text.
  options.measure = [&](std::string_view text, const Font&) {
    ++calls;
    return 100.0 * double(text.size());
  };
  const RenderResult r = render(source, options);
  EXPECT_EQ(r.warnings, Diagnostics{});
  // A working callback is asked for several texts, not just the first.
  EXPECT_GT(calls, 3);
  const auto svg = svgOf(r);
  ASSERT_TRUE(svg);
  // The widest thing is now the title: 10 characters of 100 from x = 20, and the margin.
  EXPECT_EQ(*svg->attr("width"), "1040");
}

// Rendering the same source twice must give byte-identical SVG and the same warnings.
TEST(DiagramRender, Deterministic) {
  const std::string source = "pie showData title T\n\"A\" : 1.5\n\"B\" : 2\n\"C\" : 0.25\n";
  const RenderResult a = render(source);
  const RenderResult b = render(source);
  ASSERT_TRUE(a.svg);
  EXPECT_EQ(a.svg, b.svg);
  EXPECT_EQ(a.warnings, b.warnings);
}

// ---- replaceMermaidContainers ----

TEST(DiagramContainers, ReplacesEachContainerThatDraws) {
  struct Case {
    std::string_view html;
    int hosts;  // replaced containers
  };
  // The cases are: a token among others; upper-case names with a single-quoted class and a spaced
  // closer; a pre with numeric references; `mermaids`, `data-class`, an unquoted value and `divx`,
  // none of which are containers; an unclosed div; and two containers, each replaced.
  const Case cases[] = {
      {R"(<div class="x mermaid">pie
&quot;A&quot; : 1</div>)", 1},
      {R"(<p>before</p><DIV Class='mermaid' id="d">pie
"A" : 1</Div  ><p>after</p>)", 1},
      {"<pre class=\"mermaid\">pie\n&#34;A&#x22; : 1</pre>", 1},
      {R"(<div class="mermaids">pie
"A" : 1</div>)", 0},
      {R"(<div data-class="mermaid">pie
"A" : 1</div>)", 0},
      {R"(<div class=mermaid>pie
"A" : 1</div>)", 0},
      {R"(<divx class="mermaid">pie
"A" : 1</divx>)", 0},
      {R"(<div class="mermaid">pie
"A" : 1)", 0},
      {R"(<div class="mermaid">pie
"A" : 1</div><div class="mermaid">pie
"B" : 2</div>)", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    const Replaced r = replaceMermaidContainers(c.html);
    // None of these warn, not even those left in place, since text that is not a container is
    // never rendered.
    EXPECT_EQ(r.warnings, Diagnostics{});
    if (c.hosts == 0) {
      // An untouched page comes back byte for byte.
      EXPECT_EQ(r.html, c.html);
      continue;
    }
    std::size_t hosts = 0;
    for (std::size_t at = r.html.find("<div class=\"zel-diagram-host\"><svg ");
         at != std::string::npos; at = r.html.find("<div class=\"zel-diagram-host\"><svg ", at + 1)) {
      ++hosts;
    }
    EXPECT_EQ(hosts, std::size_t(c.hosts)) << r.html;
    // The class attribute leaves with its container, so no `mermaid` remains anywhere.
    EXPECT_EQ(r.html.find("mermaid"), std::string::npos) << r.html;
  }

  // Decoded text is what is drawn; what surrounds a container is kept as it was.
  const Replaced r = replaceMermaidContainers(
      "<p>a &amp; b</p>\n<div class=\"mermaid\">pie\n&quot;x &lt;y&gt;&quot; : 1</div>\n<p>z</p>");
  ASSERT_TRUE(r.html.starts_with("<p>a &amp; b</p>\n<div class=\"zel-diagram-host\"><svg "));
  ASSERT_TRUE(r.html.ends_with("</svg></div>\n<p>z</p>"));
  const std::size_t svgStart = r.html.find("<svg ");
  const std::size_t svgEnd = r.html.rfind("</svg>") + 6;
  const XmlResult xml = parseXml(std::string_view(r.html).substr(svgStart, svgEnd - svgStart));
  ASSERT_TRUE(xml.root) << xml.error;
  bool found = false;
  xml.root->visit([&](const test_support::XmlElement& e) {
    if (e.hasClass("legend-item")) found = e.allText() == "x <y>";
  });
  EXPECT_TRUE(found);
}

TEST(DiagramContainers, ContainersThatDrawNothingStayAndTheirWarningsAreNumbered) {
  const std::string html =
      "<div class=\"mermaid\">pie\n\"A\" : 1\nbad line</div>"
      "<pre class=\"mermaid\">nonsense &amp; more</pre>"
      "<div class=\"mermaid\">   </div>";
  const Replaced r = replaceMermaidContainers(html);
  EXPECT_EQ(r.warnings, (Diagnostics{{"diagram/syntax", 3, 1, "diagram 1: bad line"},
                                     {"diagram/unknown-type", 1, 1, "diagram 2: nonsense"},
                                     {"diagram/unknown-type", 0, 0, "diagram 3: empty source"}}));
  EXPECT_TRUE(r.html.starts_with("<div class=\"zel-diagram-host\"><svg "));
  // The two that draw nothing stay byte for byte, `&amp;` included.
  EXPECT_TRUE(r.html.ends_with(
      "</svg></div><pre class=\"mermaid\">nonsense &amp; more</pre>"
      "<div class=\"mermaid\">   </div>"));
}

TEST(DiagramContainers, IdPrefixPerContainer) {
  // An invalid prefix option falls back to the content's hash: no id-prefix warning.
  RenderOptions options;
  // "1bad" is ignored in favour of the content's hash, and render sees only the joined prefix, so
  // no warning arises.
  options.idPrefix = "1bad";
  EXPECT_EQ(replaceMermaidContainers("<div class=\"mermaid\">pie\n\"A\" : 1</div>", options).warnings,
            Diagnostics{});
  // The element's number is appended to a valid one; at 64 characters that makes it too long.
  options.idPrefix = std::string(64, 'a');
  const Replaced r = replaceMermaidContainers("<div class=\"mermaid\">pie\n\"A\" : 1</div>", options);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].code, "diagram/id-prefix");
  EXPECT_TRUE(r.warnings[0].detail.starts_with("diagram 1: invalid idPrefix, zld-"));
}

TEST(DiagramContainers, ManyUnclosedTagsStayCheap) {
  std::string html;
  // 20000 openers and no closer at all: the cached closer searches and the cached `>` keep the
  // pass linear, and the page comes back unchanged and without warnings.
  for (int i = 0; i < 20000; ++i) html += "<div class=\"mermaid\"><pre ";
  const Replaced r = replaceMermaidContainers(html);
  EXPECT_EQ(r.html, html);
  EXPECT_TRUE(r.warnings.empty());
}

}  // namespace
