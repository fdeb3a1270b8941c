// The pure half of the build request: what the page builder is asked for, and
// the small decisions the converter makes around it.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "unicode.h"

namespace pw::app {

namespace unicode = md::unicode;

const std::string_view kNoticeLine =
    "Page made with Pagewright on the author's own device; the documents' text belongs to "
    "their authors.";

namespace {

// Blankness is judged after unicode::trim, so a value made only of spaces such as U+00A0 or U+3000
// counts as blank.
bool isBlank(std::string_view s) { return unicode::trim(s).empty(); }

std::optional<std::string> trimmedUnlessBlank(std::string_view s) {
  const auto trimmed = unicode::trim(s);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

bool isAsciiWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A line starts at the text's start or after \n, \r, U+2028 or U+2029, as in a
// multi-line pattern.
bool startsLine(std::string_view s, std::size_t at) {
  // A lone \r also ends a line, so "text\r```mermaid" opens a fence.
  if (at == 0 || s[at - 1] == '\n' || s[at - 1] == '\r') return true;
  // U+2028 and U+2029 are the UTF-8 byte triples E2 80 A8 and E2 80 A9.
  return at >= 3 && s[at - 3] == '\xE2' && s[at - 2] == '\x80' &&
         (s[at - 1] == '\xA8' || s[at - 1] == '\xA9');
}

// Whether the "mermaid" at `at` is the info word of a fence opening its line:
// ^ {0,3}(?:`{3,}|~{3,})[ \t]*mermaid\b, checked backwards from the word.
bool opensDiagramFence(std::string_view s, std::size_t at) {
  constexpr std::string_view kWord = "mermaid";
  const std::size_t end = at + kWord.size();
  // The word must be followed by a non-word byte or the end of the text: "mermaid-x" passes, while
  // "mermaid2" and "mermaid_x" fail.
  if (end < s.size() && isAsciiWordChar(s[end])) return false;
  std::size_t i = at;
  while (i > 0 && (s[i - 1] == ' ' || s[i - 1] == '\t')) --i;
  if (i == 0 || (s[i - 1] != '`' && s[i - 1] != '~')) return false;
  const char fence = s[i - 1];
  std::size_t run = 0;
  while (i > 0 && s[i - 1] == fence) --i, ++run;
  if (run < 3) return false;
  // The fence may be indented by at most three spaces; a fourth space or a tab fails.
  for (int spaces = 0; spaces <= 3; ++spaces) {
    if (startsLine(s, i)) return true;
    if (i == 0 || s[i - 1] != ' ') return false;
    --i;
  }
  return false;
}

bool sourceHoldsDiagram(std::string_view s) {
  // Every occurrence of the word is tried, because a "mermaid" in prose must not hide a later
  // fence.
  for (auto at = s.find("mermaid"); at != std::string_view::npos; at = s.find("mermaid", at + 1))
    if (opensDiagramFence(s, at)) return true;
  return false;
}

}  // namespace

// Each document's title is left unset. The theme is only checked for blankness and kept untrimmed,
// while the title and language are trimmed.
page::BuildOptions pageRequest(std::vector<Document> documents, const BuildSettings& settings) {
  page::BuildOptions request;
  request.documents.reserve(documents.size());
  for (auto& document : documents)
    request.documents.push_back({std::move(document.path), std::move(document.source), std::nullopt});
  if (!isBlank(settings.theme)) request.theme = settings.theme;
  request.title = trimmedUnlessBlank(settings.title);
  if (auto lang = trimmedUnlessBlank(settings.lang)) request.lang = std::move(*lang);

  page::Classification classification{trimmedUnlessBlank(settings.classification.label),
                                      trimmedUnlessBlank(settings.classification.version),
                                      trimmedUnlessBlank(settings.classification.date)};
  // The classification is sent only when at least one of its three parts is still present after
  // trimming.
  if (classification.label || classification.version || classification.date)
    request.classification = std::move(classification);

  // With the contents table on, the builder's default TOC settings are left in place.
  if (!settings.toc) request.toc = std::nullopt;
  // The contents label and CSS are passed untrimmed whenever they are not blank.
  if (!isBlank(settings.tocLabel)) request.tocLabel = settings.tocLabel;
  if (!isBlank(settings.css)) request.css = settings.css;
  request.notice.extra = std::string(kNoticeLine);
  if (settings.unlimitedNodes) request.maxNodes = md::kUnlimited;
  request.links.local = settings.localFiles;
  return request;
}

std::string fileName(const std::vector<Document>& documents, std::string_view title) {
  // A single document names the page after its path without the extension; the title is ignored,
  // and an empty name such as from ".md" falls back to "documents".
  if (documents.size() == 1) {
    const std::string_view name = page::withoutExtension(documents.front().path);
    return std::string(name.empty() ? "documents" : name) + ".html";
  }
  if (documents.size() > 1) {
    std::string name;
    bool inRun = false;
    // Several documents take the name from the trimmed title, byte by byte. ASCII word characters,
    // '.' and '-' are kept, and each run of other bytes becomes one '-'. For example, "Q3 / Q4
    // review" gives "Q3-Q4-review".
    for (const char c : unicode::trim(title)) {
      if (isAsciiWordChar(c) || c == '.' || c == '-') {
        name += c;
        inRun = false;
      } else if (!inRun) {
        name += '-';
        inRun = true;
      }
    }
    // Dashes at either end are stripped; a name made only of dashes falls through to
    // "documents.html", as does an empty document list.
    const auto first = name.find_first_not_of('-');
    if (first != std::string::npos)
      return name.substr(first, name.find_last_not_of('-') + 1 - first) + ".html";
  }
  return "documents.html";
}

bool holdsDiagram(const std::vector<Document>& documents) {
  for (const auto& document : documents)
    if (sourceHoldsDiagram(document.source)) return true;
  return false;
}

std::string widthCss(std::string_view width) {
  if (width == "wide") return ":root { --md-measure: min(100%, 90rem); }\n";
  return "";  // the theme's reading measure stays
}

std::string diagramCss(const std::vector<Document>& documents) {
  if (!holdsDiagram(documents)) return "";
  return "div.md-body .zel-diagram-host {\n"
         "  margin: 0 0 1em; padding: 12px; overflow-x: auto; text-align: center;\n"
         "  background: #ffffff; border: 1px solid var(--md-line); border-radius: 6px;\n"
         "}\n"
         "div.md-body .zel-diagram {\n"
         "  max-width: 100%; height: auto; vertical-align: top;\n"
         "}\n";
}

std::string tocLabel(std::string_view pageLang, std::string_view interfaceLang) {
  std::string code;
  unicode::appendLower(code, unicode::trim(pageLang));
  // The lowercased code is cut at the first '-' or '_', and npos keeps all of it: " FR_be " gives
  // "fr", while "english" stays whole and matches no language.
  code.resize(std::min(code.size(), code.find_first_of("-_")));
  // The page language wins only if it is a catalog language; otherwise the interface language is
  // used, and text() falls back to English for it.
  for (const auto lang : kLanguages)
    if (code == lang) return text(lang, "page.tocLabel");
  return text(interfaceLang, "page.tocLabel");
}

}  // namespace pw::app
