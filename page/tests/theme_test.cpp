/*
 * Tests pw::page::css, which returns a stylesheet as text for the theme names "light", "dark" and
 * "auto". A small splitter reads a sheet back into rows of enclosing at-rule, selectors and
 * declarations with white space collapsed, so most checks compare structure rather than layout.
 * The palette checks instead compare the exact leading text. Expected data is held in two palette
 * strings and four rule tables that expectedFixedSheet flattens in order, and each theme's
 * non-palette rules must match that list position by position. Further tests check brace balance,
 * that each palette defines every var() name used, and the coded error raised for an unknown theme
 * name.
 */
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "page.h"

namespace {

using pw::page::css;

// ---------------------------------------------------------------------------
// A tiny rule splitter: enough CSS to read the sheet back as
// (media, selectors, declarations), with white space normalised.

struct ParsedRule {
  // When at-rules nest, their preludes are joined with single spaces, outermost first.
  std::string media;         // enclosing at-rule prelude, "" at top level
  std::string selectors;     // "a, b"
  std::string declarations;  // "x: 1; y: 2;"
  // Defaulted equality lets ASSERT_EQ compare whole rows field by field.
  bool operator==(const ParsedRule&) const = default;
};

// Lets gtest print a row in failure messages; the at-rule and arrow appear only when there is one.
std::ostream& operator<<(std::ostream& os, const ParsedRule& r) {
  if (!r.media.empty()) os << r.media << " → ";
  return os << r.selectors << " { " << r.declarations << " }";
}

// Only these four ASCII characters count as white space for the splitter.
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Turns each run of white space into one space and trims both ends; "  a \n b " becomes "a b",
// since a space is added only after a non-space and a trailing one is popped.
std::string collapse(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (isSpace(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Splits on separator, collapses each piece, skips empty pieces and joins the rest with joiner,
// adding separator after each piece when terminate is set. With ';', " " and true, " x:1 ;; y:2; "
// gives "x:1; y:2;".
std::string joinParts(std::string_view s, char separator, std::string_view joiner,
                      bool terminate) {
  std::string out;
  std::size_t start = 0;
  // Using <= visits the piece after the last separator; start becomes size + 1 after it and the
  // loop ends. An empty input makes one pass with an empty piece.
  while (start <= s.size()) {
    std::size_t end = s.find(separator, start);
    if (end == std::string_view::npos) end = s.size();
    const std::string part = collapse(s.substr(start, end - start));
    if (!part.empty()) {
      if (!out.empty()) out += joiner;
      out += part;
      if (terminate) out += separator;
    }
    start = end + 1;
  }
  return out;
}

struct Parsed {
  std::vector<ParsedRule> rules;
  // Parsing stops at the first error, so rules holds what was read before it.
  std::string error;  // empty when the braces balance and every rule closes
};

// A '}' closes the innermost at-rule; any other text up to the first '{', '}' or ';' is a prelude
// that must end at '{'. A prelude starting with '@' opens a block; any other is a rule whose body
// runs to the next brace, which must be '}'.
Parsed parseCss(std::string_view text) {
  Parsed result;
  std::vector<std::string> media;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i == text.size()) break;
    if (text[i] == '}') {
      if (media.empty()) {
        result.error = "stray } at " + std::to_string(i);
        return result;
      }
      media.pop_back();
      ++i;
      continue;
    }
    // Stopping also at ';' or '}' turns a declaration or braceless statement outside a rule into
    // an error.
    const std::size_t open = text.find_first_of("{};", i);
    if (open == std::string_view::npos || text[open] != '{') {
      result.error = "prelude without { at " + std::to_string(i);
      return result;
    }
    const std::string prelude = collapse(text.substr(i, open - i));
    if (prelude.starts_with('@')) {
      media.push_back(prelude);
      i = open + 1;
      continue;
    }
    // A '{' before the closing '}' means a nested block inside a rule, which is reported as an
    // error.
    const std::size_t close = text.find_first_of("{}", open + 1);
    if (close == std::string_view::npos || text[close] != '}') {
      result.error = "rule without } at " + std::to_string(open);
      return result;
    }
    std::string context;
    // Every open at-rule contributes, so nested queries appear together in the row.
    for (const std::string& m : media) context += (context.empty() ? "" : " ") + m;
    result.rules.push_back({context, joinParts(prelude, ',', ", ", false),
                            joinParts(text.substr(open + 1, close - open - 1), ';', " ", true)});
    i = close + 1;
  }
  // Reaching the end with a block still open is an error named after the innermost prelude.
  if (!media.empty()) result.error = "unclosed " + media.back();
  return result;
}

// ---------------------------------------------------------------------------
// Expected data

const std::string kLightPalette =
    ":root {\n"
    "  --md-bg: #f3f5f2;\n"
    "  --md-paper: #fbfcfa;\n"
    "  --md-ink: #1f2420;\n"
    "  --md-muted: #64706a;\n"
    "  --md-accent: #1f6b4a;\n"
    "  --md-accent-soft: #e1efe7;\n"
    "  --md-line: #d9e0dc;\n"
    "  --md-code-bg: #e8ede9;\n"
    "  --md-pre-bg: #22292a;\n"
    "  --md-pre-ink: #e6ebe7;\n"
    "  --md-mono: ui-monospace, 'Cascadia Code', Consolas, monospace;\n"
    "  --md-sans: 'Segoe UI', system-ui, -apple-system, sans-serif;\n"
    "  --md-measure: 72ch;\n"
    "}\n";

// Same property names in the same order as the light palette; the ten colours differ and the font
// and measure lines are identical.
const std::string kDarkPalette =
    ":root {\n"
    "  --md-bg: #121618;\n"
    "  --md-paper: #1b2123;\n"
    "  --md-ink: #e4e9e5;\n"
    "  --md-muted: #9fb0a7;\n"
    "  --md-accent: #7fcfa5;\n"
    "  --md-accent-soft: #243430;\n"
    "  --md-line: #33403b;\n"
    "  --md-code-bg: #26302c;\n"
    "  --md-pre-bg: #0f1315;\n"
    "  --md-pre-ink: #d8dedb;\n"
    "  --md-mono: ui-monospace, 'Cascadia Code', Consolas, monospace;\n"
    "  --md-sans: 'Segoe UI', system-ui, -apple-system, sans-serif;\n"
    "  --md-measure: 72ch;\n"
    "}\n";

// Written exactly as parseCss collapses the prelude, so it compares equal to ParsedRule::media.
constexpr std::string_view kColourScheme = "@media (prefers-color-scheme: dark)";

// Holds one expected rule already in the splitter's normal form.
struct Row {
  const char* selectors;
  const char* declarations;
};

// Text here must match joinParts output: ", " between selectors, one space between declarations,
// each ending in ';'. Rows are compared by position, so their order is the sheet's order.
const Row kLayoutRows[] = {
    {"*", "box-sizing: border-box;"},
    {"html, body", "margin: 0; padding: 0;"},
    {"body.md-document",
     "font: 15px/1.62 var(--md-sans); background: var(--md-bg); color: var(--md-ink);"},
    {".md-theme-light", "color-scheme: light;"},
    {".md-theme-dark", "color-scheme: dark;"},
    {".md-theme-auto", "color-scheme: light dark;"},
    {"header.md-top",
     "position: fixed; top: 0; left: 0; right: 0; z-index: 30; height: 52px; display: flex; "
     "align-items: center; gap: 14px; padding: 0 16px; background: var(--md-ink); "
     "color: var(--md-paper); border-bottom: 3px solid var(--md-accent);"},
    {"header.md-top button#md-nav-toggle",
     "display: none; align-items: center; justify-content: center; background: transparent; "
     "border: 0; color: inherit; font-size: 20px; cursor: pointer; padding: 4px 8px; "
     "line-height: 1;"},
    {"header.md-top span.md-brand", "font-weight: 600; letter-spacing: .02em;"},
    {"header.md-top span.md-classification",
     "margin-left: auto; padding: 2px 10px; border-radius: 999px; background: var(--md-accent); "
     "color: var(--md-paper); font-size: 11px; text-transform: uppercase; letter-spacing: .08em;"},
    {"aside.md-nav",
     "position: fixed; top: 52px; left: 0; bottom: 0; width: 320px; overflow-y: auto; "
     "background: var(--md-paper); border-right: 1px solid var(--md-line); padding: 12px 0;"},
    {"aside.md-nav a.md-nav-item[data-doc]",
     "display: block; padding: 8px 16px; text-decoration: none; color: var(--md-ink); "
     "border-left: 3px solid transparent;"},
    {"aside.md-nav a.md-nav-item[data-doc].active",
     "border-left-color: var(--md-accent); background: var(--md-accent-soft);"},
    {"aside.md-nav a.md-nav-item[data-doc] span.md-nav-title", "display: block; font-size: 14px;"},
    {"aside.md-nav a.md-nav-item[data-doc] span.md-nav-path",
     "display: block; font-size: 11px; color: var(--md-muted);"},
    {"main.md-main", "padding-top: 52px; min-height: 100vh;"},
    {".md-single main.md-main", "margin-left: 0;"},
    {".md-multi main.md-main", "margin-left: 320px;"},
    {".md-single main.md-main article.md-doc", "display: block;"},
    {".md-multi main.md-main article[hidden]", "display: none;"},
    {"article.md-doc", "max-width: var(--md-measure); margin: 0 auto; padding: 32px 24px 64px;"},
    {"article.md-doc div.md-doc-meta",
     "display: flex; gap: 16px; flex-wrap: wrap; margin-bottom: 24px; padding-bottom: 12px; "
     "border-bottom: 1px solid var(--md-line); font-size: 12px; color: var(--md-muted);"},
    {"article.md-doc div.md-doc-meta span.md-doc-path, "
     "article.md-doc div.md-doc-meta span.md-doc-version, "
     "article.md-doc div.md-doc-meta span.md-doc-date",
     "white-space: nowrap;"},
    {"nav.md-toc",
     "margin: 0 0 24px; padding: 12px 16px; background: var(--md-accent-soft); "
     "border-radius: 6px;"},
    {"nav.md-toc span.md-toc-label",
     "display: block; font-size: 11px; text-transform: uppercase; letter-spacing: .08em; "
     "color: var(--md-muted); margin-bottom: 6px;"},
    {"nav.md-toc a[data-level]",
     "display: block; padding: 2px 0; text-decoration: none; color: var(--md-ink);"},
    {"nav.md-toc a[data-level=\"2\"]", "padding-left: 12px;"},
    {"nav.md-toc a[data-level=\"3\"]", "padding-left: 24px; font-size: 13px;"},
    {"div.md-pager",
     "display: flex; justify-content: space-between; gap: 16px; margin-top: 48px; "
     "padding-top: 16px; border-top: 1px solid var(--md-line);"},
    {"div.md-pager a.md-pager-prev, div.md-pager a.md-pager-next",
     "color: var(--md-accent); text-decoration: none; font-size: 14px;"},
    {"a.md-dead-link", "color: var(--md-muted); text-decoration: underline dashed; cursor: help;"},
    {"footer.md-footer",
     "text-align: center; padding: 24px 16px; font-size: 12px; color: var(--md-muted);"},
};

// Content rules follow the layout rules at top level and are compared in this order.
const Row kContentRows[] = {
    {"div.md-body h1, div.md-body h2, div.md-body h3, div.md-body h4, div.md-body h5, "
     "div.md-body h6",
     "font-weight: 600; line-height: 1.3; margin: 1.6em 0 .6em; color: var(--md-ink);"},
    {"div.md-body h1",
     "font-size: 1.9em; border-bottom: 1px solid var(--md-line); padding-bottom: .2em;"},
    {"div.md-body h2", "font-size: 1.5em;"},
    {"div.md-body h3", "font-size: 1.25em;"},
    {"div.md-body h4", "font-size: 1.1em;"},
    {"div.md-body h5", "font-size: 1em;"},
    {"div.md-body h6", "font-size: .9em; color: var(--md-muted);"},
    {"div.md-body p", "margin: 0 0 1em;"},
    {"div.md-body a", "color: var(--md-accent); text-decoration: underline;"},
    {"div.md-body a:hover", "text-decoration: none;"},
    {"div.md-body a.md-dead-link",
     "color: var(--md-muted); text-decoration: underline dashed; cursor: help;"},
    {"div.md-body blockquote",
     "margin: 0 0 1em; padding: 4px 16px; border-left: 3px solid var(--md-accent); "
     "color: var(--md-muted); background: var(--md-accent-soft);"},
    {"div.md-body table",
     "display: block; overflow-x: auto; border-collapse: collapse; margin: 0 0 1em;"},
    {"div.md-body th, div.md-body td",
     "border: 1px solid var(--md-line); padding: 6px 10px; text-align: left;"},
    {"div.md-body th", "background: var(--md-code-bg); font-weight: 600;"},
    {"div.md-body th[align=\"center\"], div.md-body td[align=\"center\"]", "text-align: center;"},
    {"div.md-body th[align=\"right\"], div.md-body td[align=\"right\"]", "text-align: right;"},
    {"div.md-body code",
     "font-family: var(--md-mono); font-size: .9em; background: var(--md-code-bg); "
     "padding: .1em .35em; border-radius: 4px;"},
    {"div.md-body pre",
     "font-family: var(--md-mono); font-size: .9em; line-height: 1.5; "
     "background: var(--md-pre-bg); color: var(--md-pre-ink); padding: 14px 16px; "
     "border-radius: 6px; overflow-x: auto; margin: 0 0 1em;"},
    {"div.md-body pre code", "background: transparent; padding: 0; border-radius: 0; color: inherit;"},
    {"div.md-body ul, div.md-body ol", "margin: 0 0 1em; padding-left: 1.6em;"},
    {"div.md-body li", "margin: .25em 0;"},
    {"div.md-body input[type=checkbox]", "margin-right: .5em;"},
    {"div.md-body hr", "border: 0; border-top: 1px solid var(--md-line); margin: 2em 0;"},
    {"div.md-body img", "max-width: 100%; height: auto;"},
    {"div.md-body .admonition",
     "margin: 0 0 1em; padding: 12px 16px; border-left: 3px solid var(--md-accent); "
     "background: var(--md-accent-soft); border-radius: 0 6px 6px 0;"},
    {"div.md-body .admonition-title", "font-weight: 600; margin-bottom: .4em;"},
    {"div.md-body .footnotes",
     "margin-top: 2em; padding-top: 1em; border-top: 1px solid var(--md-line); "
     "font-size: .9em; color: var(--md-muted);"},
    {"div.md-body .footnote-ref", "font-size: .75em; vertical-align: super;"},
    {"div.md-body mark", "background: var(--md-accent-soft); color: var(--md-ink); padding: 0 .2em;"},
    {"div.md-body .math", "font-family: var(--md-mono);"},
    {"div.md-body .mermaid",
     "font-family: var(--md-mono); font-size: .9em; line-height: 1.5; "
     "background: var(--md-pre-bg); color: var(--md-pre-ink); padding: 14px 16px; "
     "border-radius: 6px; overflow-x: auto; margin: 0 0 1em;"},
};

// Expected under the max-width query, where the navigation moves off screen until the body carries
// md-nav-open.
const Row kNarrowRows[] = {
    {"header.md-top button#md-nav-toggle", "display: inline-flex;"},
    {"aside.md-nav",
     "left: -320px; transition: left .2s ease; z-index: 20; "
     "box-shadow: 2px 0 12px rgba(0, 0, 0, .2);"},
    {"body.md-nav-open aside.md-nav", "left: 0;"},
    {".md-single main.md-main, .md-multi main.md-main", "margin-left: 0; width: 100%;"},
};

// Expected under the print query: page furniture and hidden articles are removed.
const Row kPrintRows[] = {
    {"header.md-top, aside.md-nav, div.md-pager, footer.md-footer", "display: none;"},
    {"main.md-main", "margin: 0; padding-top: 0;"},
    {"article.md-doc", "max-width: none; margin: 0; padding: 0;"},
    {"article[hidden]", "display: none;"},
};

// Flattens the four tables in order; the first two have no at-rule and the others take their query
// as media.
std::vector<ParsedRule> expectedFixedSheet() {
  struct Part {
    const char* media;
    std::span<const Row> rows;
  };
  const Part parts[] = {{"", kLayoutRows},
                        {"", kContentRows},
                        {"@media (max-width: 920px)", kNarrowRows},
                        {"@media print", kPrintRows}};
  std::vector<ParsedRule> rules;
  for (const Part& part : parts) {
    for (const Row& row : part.rows) rules.push_back({part.media, row.selectors, row.declarations});
  }
  return rules;
}

// Prefixes each line with two spaces and keeps its newline; it is called only with the palettes,
// which end in '\n'.
std::string indented(std::string_view block) {
  std::string out;
  std::size_t start = 0;
  while (start < block.size()) {
    const std::size_t end = block.find('\n', start);
    out += "  ";
    out += block.substr(start, end - start + 1);
    start = end + 1;
  }
  return out;
}

// Palette blocks are the rules whose selector is exactly ":root", at top level or under the
// colour-scheme query.
bool isPaletteRule(const ParsedRule& r) { return r.selectors == ":root"; }

// ---------------------------------------------------------------------------

TEST(ThemeCss, PaletteBlocksLeadEachTheme) {
  // Single themes must begin with their palette byte for byte, not just in structure.
  EXPECT_TRUE(css("light").starts_with(kLightPalette)) << css("light");
  EXPECT_TRUE(css("dark").starts_with(kDarkPalette)) << css("dark");
  // The auto head is the light palette, then the query opening a block that holds the dark palette
  // indented by two spaces, closed by "}" on its own line.
  const std::string autoHead = kLightPalette + std::string(kColourScheme) + " {\n" +
                               indented(kDarkPalette) + "}\n";
  EXPECT_TRUE(css("auto").starts_with(autoHead)) << css("auto");
}

TEST(ThemeCss, DefaultIsAutoAndDarkPaletteOnlyUnderColourScheme) {
  // Calling css with no argument must give the auto sheet.
  EXPECT_EQ(css(), css("auto"));

  const Parsed parsed = parseCss(css("auto"));
  // ASSERT stops here, since the counts below mean nothing if parsing failed.
  ASSERT_EQ(parsed.error, "");
  std::vector<ParsedRule> palettes;
  for (const ParsedRule& r : parsed.rules) {
    if (isPaletteRule(r)) palettes.push_back(r);
    // Nothing but the dark palette goes under the colour-scheme query.
    if (r.media == kColourScheme) {
      EXPECT_TRUE(isPaletteRule(r)) << r;
    }
  }
  // Auto carries exactly two palettes: light at top level, then dark under the query.
  ASSERT_EQ(palettes.size(), 2u);
  EXPECT_EQ(palettes[0].media, "");
  EXPECT_EQ(palettes[1].media, kColourScheme);
  // Comparing through parseCss ignores the indentation that the dark block has under the query.
  EXPECT_EQ(palettes[0].declarations, parseCss(kLightPalette).rules.at(0).declarations);
  EXPECT_EQ(palettes[1].declarations, parseCss(kDarkPalette).rules.at(0).declarations);

  // Single themes carry one palette and no colour-scheme switch.
  for (const char* theme : {"light", "dark"}) {
    const std::string sheet = css(theme);
    EXPECT_EQ(sheet.find("prefers-color-scheme"), std::string::npos) << theme;
    // find equal to rfind means ":root" occurs at most once.
    EXPECT_EQ(sheet.find(":root"), sheet.rfind(":root")) << theme;
  }
}

TEST(ThemeCss, FixedSheetMatchesRuleTable) {
  const std::vector<ParsedRule> expected = expectedFixedSheet();
  std::string previousTail;
  for (std::string_view theme : pw::page::THEMES) {
    // SCOPED_TRACE labels each failure with the theme being checked.
    SCOPED_TRACE(std::string(theme));
    const std::string sheet = css(theme);
    const Parsed parsed = parseCss(sheet);
    ASSERT_EQ(parsed.error, "");

    std::vector<ParsedRule> actual;
    for (const ParsedRule& r : parsed.rules) {
      if (!isPaletteRule(r)) actual.push_back(r);
    }
    // Only the common prefix is compared row by row; a length difference is reported next.
    const std::size_t common = std::min(actual.size(), expected.size());
    for (std::size_t i = 0; i < common; ++i) {
      // Stop at the first difference: a missing rule would shift every later one.
      ASSERT_EQ(actual[i], expected[i]) << "rule #" << i;
    }
    // The row at index common is the first extra or first missing one, depending on which list is
    // longer.
    ASSERT_EQ(actual.size(), expected.size())
        << (actual.size() > expected.size() ? "extra rule: " : "missing rule: ")
        << (actual.size() > expected.size() ? actual[common] : expected[common]);

    // The text after the palettes is the same for every theme.
    const std::string tail = sheet.substr(sheet.find("\n*"));
    // The first theme only records its tail for the next to compare against.
    if (!previousTail.empty()) {
      EXPECT_EQ(tail, previousTail);
    }
    previousTail = tail;
  }
}

TEST(ThemeCss, BalancedAndEveryVariableDefined) {
  for (std::string_view theme : pw::page::THEMES) {
    SCOPED_TRACE(std::string(theme));
    const std::string sheet = css(theme);

    int depth = 0;
    for (char c : sheet) {
      // Depth must never go negative and must end at zero, so every '}' has an earlier '{'.
      depth += c == '{' ? 1 : c == '}' ? -1 : 0;
      ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);

    std::set<std::string> used;
    for (std::size_t at = sheet.find("var("); at != std::string::npos;
         at = sheet.find("var(", at + 1)) {
      // The name ends at the first ',' or ')', so a fallback in var(--x, y) yields only "--x".
      const std::size_t end = sheet.find_first_of(",)", at);
      used.insert(sheet.substr(at + 4, end - at - 4));
    }
    // Requiring at least ten names keeps this check from passing trivially on a sheet that uses
    // few variables.
    EXPECT_GE(used.size(), 10u);

    // Each palette block defines every property the sheet uses.
    for (const ParsedRule& r : parseCss(sheet).rules) {
      if (!isPaletteRule(r)) continue;
      std::set<std::string> defined;
      std::size_t start = 0;
      // Declarations end in ';' as joinParts writes them; the name is what precedes ':'.
      for (std::size_t end; (end = r.declarations.find(';', start)) != std::string::npos;
           start = end + 1) {
        const std::string d = collapse(r.declarations.substr(start, end - start));
        defined.insert(d.substr(0, d.find(':')));
      }
      for (const std::string& name : used) {
        EXPECT_TRUE(name.starts_with("--md-")) << name;
        // Every palette, including the dark one under the query, must define every name the whole
        // sheet uses.
        EXPECT_TRUE(defined.contains(name)) << name << " not defined in " << r;
      }
    }
  }
}

TEST(ThemeCss, UnknownThemeIsCodedError) {
  // Wrong case and a trailing space are rejected too, so names match exactly; the empty name is
  // refused as well.
  for (const char* name : {"sepia", "", "Light", "auto "}) {
    SCOPED_TRACE(name);
    try {
      css(name);
      // Reached only when css returned instead of throwing.
      ADD_FAILURE() << "no error";
    } catch (const pw::md::ContractError& e) {
      EXPECT_EQ(e.code(), "md/document-bad-option");
      // The message quotes the given name verbatim, even when it is empty.
      EXPECT_EQ(e.message(), "mdHtmlTheme.css: unknown theme \"" + std::string(name) +
                                 "\" (expected light | dark | auto)");
      // ASSERT_NE guards each dereference so a missing key ends the test instead of crashing it.
      ASSERT_NE(e.find("option"), nullptr);
      EXPECT_EQ(*e.find("option"), pw::md::ContextValue(std::string("theme")));
      ASSERT_NE(e.find("got"), nullptr);
      EXPECT_EQ(*e.find("got"), pw::md::ContextValue(std::string(name)));
      ASSERT_NE(e.find("expected"), nullptr);
      // The expected list is carried as raw JSON text for an array, not as a plain string.
      EXPECT_EQ(*e.find("expected"),
                pw::md::ContextValue(pw::md::RawJson{R"(["light","dark","auto"])"}));
    }
  }
}

}  // namespace
