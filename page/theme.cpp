// The page style sheet: a palette of custom properties, then one fixed sheet.
// Later sheets (the converter's own) rely on the `--md-*` names, so they are
// part of the interface.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "page.h"

namespace pw::page {

namespace {

// One custom property with its value in each palette. appendPalette picks a column by its dark
// flag, and sheetCapacity counts whichever column is longer.
struct PaletteRow {
  std::string_view name;
  std::string_view light;
  std::string_view dark;
};

// Rows are written in this order in every :root block. The auto theme writes all of them twice:
// once with light values at top level and once with dark values inside the prefers-color-scheme
// query.
constexpr PaletteRow kPalette[] = {
    {"--md-bg", "#f3f5f2", "#121618"},
    {"--md-paper", "#fbfcfa", "#1b2123"},
    {"--md-ink", "#1f2420", "#e4e9e5"},
    {"--md-muted", "#64706a", "#9fb0a7"},
    {"--md-accent", "#1f6b4a", "#7fcfa5"},
    {"--md-accent-soft", "#e1efe7", "#243430"},
    {"--md-line", "#d9e0dc", "#33403b"},
    {"--md-code-bg", "#e8ede9", "#26302c"},
    {"--md-pre-bg", "#22292a", "#0f1315"},
    {"--md-pre-ink", "#e6ebe7", "#d8dedb"},
};

// Shared by both palettes, after the colours.
struct FixedProperty {
  std::string_view name;
  std::string_view value;
};

// These values are the same for both palettes. appendPalette writes them after the colour rows in
// each :root block, so they also appear twice under the auto theme.
constexpr FixedProperty kFixedProperties[] = {
    {"--md-mono", "ui-monospace, 'Cascadia Code', Consolas, monospace"},
    {"--md-sans", "'Segoe UI', system-ui, -apple-system, sans-serif"},
    {"--md-measure", "72ch"},
};

// Declarations are written as one `a: b; c: d;` string and laid out one per line.
struct Rule {
  // The selector list is split at every comma and printed one selector per line. Only whitespace
  // changes, so the selector keeps its meaning.
  std::string_view selectors;
  // Each piece between semicolons becomes its own indented line. A trailing semicolon is optional,
  // because appendRule appends one to every non-empty piece.
  std::string_view declarations;
};

// Rules are printed in array order. Among rules of equal specificity, the later one wins the
// cascade, so reordering entries can change the page.
constexpr Rule kLayout[] = {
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
    {"a.md-dead-link",
     "color: var(--md-muted); text-decoration: underline dashed; cursor: help;"},
    {"footer.md-footer",
     "text-align: center; padding: 24px 16px; font-size: 12px; color: var(--md-muted);"},
};

// Styles for the rendered Markdown inside each article.
constexpr Rule kContent[] = {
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
    // Dead links and aligned cells must win over the general link and cell rules.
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
    {"div.md-body pre code",
     "background: transparent; padding: 0; border-radius: 0; color: inherit;"},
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
    // Diagram sources look like code blocks until a renderer replaces them.
    {"div.md-body .mermaid",
     "font-family: var(--md-mono); font-size: .9em; line-height: 1.5; "
     "background: var(--md-pre-bg); color: var(--md-pre-ink); padding: 14px 16px; "
     "border-radius: 6px; overflow-x: auto; margin: 0 0 1em;"},
};

// Narrow screens: the navigation slides in from the left when the body has md-nav-open.
constexpr Rule kNarrow[] = {
    {"header.md-top button#md-nav-toggle", "display: inline-flex;"},
    {"aside.md-nav",
     "left: -320px; transition: left .2s ease; z-index: 20; "
     "box-shadow: 2px 0 12px rgba(0, 0, 0, .2);"},
    {"body.md-nav-open aside.md-nav", "left: 0;"},
    {".md-single main.md-main, .md-multi main.md-main", "margin-left: 0; width: 100%;"},
};

// Printing hides the header, navigation, pager and footer, and drops the offsets that made room
// for them. Hidden articles stay hidden.
constexpr Rule kPrint[] = {
    {"header.md-top, aside.md-nav, div.md-pager, footer.md-footer", "display: none;"},
    {"main.md-main", "margin: 0; padding-top: 0;"},
    {"article.md-doc", "max-width: none; margin: 0; padding: 0;"},
    {"article[hidden]", "display: none;"},
};

// One block of the output sheet. A non-empty media string wraps the rules in "<media> {" … "}" and
// indents them two spaces.
struct Part {
  std::string_view media;  // empty: top level
  std::span<const Rule> rules;
};

// Parts are printed in this order. kNarrow and kPrint follow kLayout, so their same-selector rules
// override it when their query matches. For example, aside.md-nav's left: -320px replaces left: 0
// below 920px.
constexpr Part kSheet[] = {
    {"", kLayout},
    {"", kContent},
    {"@media (max-width: 920px)", kNarrow},
    {"@media print", kPrint},
};

// Only plain spaces are stripped, not tabs or line feeds. The tables above separate items with
// spaces alone.
std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One selector per line, one declaration per line.
void appendRule(std::string& out, const Rule& rule, std::string_view indent) {
  // Each pass writes the indent and the trimmed text up to the next comma, then ",\n". For
  // example, "html, body" becomes "html,\nbody" followed by " {".
  std::string_view selectors = rule.selectors;
  for (;;) {
    const auto comma = selectors.find(',');
    out += indent;
    out += trim(selectors.substr(0, comma));
    // When no comma is left, find gives npos and substr takes the rest. Breaking here keeps a
    // comma off the last selector.
    if (comma == std::string_view::npos) break;
    out += ",\n";
    selectors.remove_prefix(comma + 1);
  }
  // The opening brace goes on the same line as the last selector.
  out += " {\n";
  std::string_view declarations = rule.declarations;
  // A trailing ';' leaves an empty or all-space remainder. That piece trims to nothing and is
  // skipped, so no stray ";" line appears. For example, "margin: 0; padding: 0;" yields two lines,
  // "margin: 0;" and "padding: 0;", each indented two spaces past the rule.
  while (!declarations.empty()) {
    const auto semicolon = declarations.find(';');
    const std::string_view declaration = trim(declarations.substr(0, semicolon));
    if (!declaration.empty()) {
      out += indent;
      out += "  ";
      out += declaration;
      out += ";\n";
    }
    // A last declaration without ';' still gets one, and the loop ends here instead of searching
    // again.
    if (semicolon == std::string_view::npos) break;
    declarations.remove_prefix(semicolon + 1);
  }
  out += indent;
  out += "}\n";
}

// Writes one :root block of custom properties at the given indent. css calls it once at top level
// and, for the auto theme, again with dark values and a two-space indent inside the media query.
void appendPalette(std::string& out, bool dark, std::string_view indent) {
  const auto line = [&](std::string_view name, std::string_view value) {
    out += indent;
    out += "  ";
    out += name;
    out += ": ";
    out += value;
    out += ";\n";
  };
  out += indent;
  out += ":root {\n";
  // Colours come first, then the fixed font and measure properties.
  for (const PaletteRow& row : kPalette) line(row.name, dark ? row.dark : row.light);
  for (const FixedProperty& property : kFixedProperties) line(property.name, property.value);
  out += indent;
  out += "}\n";
}

// An upper bound of the sheet's length (indents of the deepest case), so the
// text is built in one allocation.
std::size_t sheetCapacity() {
  // The palette is counted twice because the auto theme writes two :root blocks. Each row takes
  // its longer value. The +8 covers the deepest case: four spaces of indent, ": " and ";\n".
  std::size_t size = 0;
  for (const PaletteRow& row : kPalette) {
    size += 2 * (row.name.size() + std::max(row.light.size(), row.dark.size()) + 8);
  }
  for (const FixedProperty& property : kFixedProperties) {
    size += 2 * (property.name.size() + property.value.size() + 8);
  }
  // This equals the two ":root {" and "}" pairs (one with a two-space indent) plus "@media
  // (prefers-color-scheme: dark) {\n" and its "}\n": 8+2+10+4+38+2 = 64.
  size += 64;  // the :root lines and the colour-scheme query
  for (const Part& part : kSheet) {
    // This covers the blank line before each part and, for media parts, " {\n" and the closing
    // "}\n".
    size += part.media.size() + 8;
    for (const Rule& rule : part.rules) {
      // Each rule adds the indent before its first selector, " {\n" and the indented closing
      // brace. Then each comma adds the ",\n" and indent that replace it, and each semicolon adds
      // the extra indent and line feed of its declaration line.
      size += rule.selectors.size() + rule.declarations.size() + 8;
      for (char c : rule.selectors) size += c == ',' ? 4 : 0;
      for (char c : rule.declarations) size += c == ';' ? 6 : 0;
    }
  }
  // reserve only sets capacity. If this ever fell short, the string would still grow on append,
  // just with a reallocation.
  return size;
}

}  // namespace

// Accepts exactly "light", "dark" or "auto", case-sensitive. Any other value, including an empty
// one, throws before any output is built.
std::string css(std::string_view theme) {
  const bool dark = theme == "dark";
  const bool automatic = theme == "auto";
  if (!dark && !automatic && theme != "light") {
    std::string expected = "[";
    for (std::string_view name : THEMES) {
      // The size is above 1 once a name follows the "[", so commas go only between names. The
      // result is a JSON array of quoted names such as ["x","y"].
      if (expected.size() > 1) expected += ',';
      expected += '"';
      expected += name;
      expected += '"';
    }
    expected += ']';
    // The error carries a code, a readable message and structured details. The expected list is
    // passed as md::RawJson rather than as a string.
    throw md::ContractError("md/document-bad-option",
                            "mdHtmlTheme.css: unknown theme \"" + std::string(theme) +
                                "\" (expected light | dark | auto)",
                            {{"option", std::string("theme")},
                             {"got", std::string(theme)},
                             {"expected", md::RawJson{std::move(expected)}}});
  }

  std::string out;
  // Reserving the estimate lets the appends below run without reallocating while it holds.
  out.reserve(sheetCapacity());
  // For "auto", dark is false, so the top-level palette is light. The query below then overrides
  // every property with its dark value when the system prefers dark.
  appendPalette(out, dark, "");
  if (automatic) {
    out += "@media (prefers-color-scheme: dark) {\n";
    appendPalette(out, true, "  ");
    out += "}\n";
  }
  // Each part is preceded by a blank line. Media parts open their block here and close it after
  // their rules.
  for (const Part& part : kSheet) {
    out += '\n';
    // A default string_view is empty, so top-level rules get no indent.
    std::string_view indent;
    if (!part.media.empty()) {
      out += part.media;
      out += " {\n";
      indent = "  ";
    }
    for (const Rule& rule : part.rules) appendRule(out, rule, indent);
    if (!part.media.empty()) out += "}\n";
  }
  return out;
}

}  // namespace pw::page
