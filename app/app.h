// The build request: the converter's documents and options become one page
// builder call; plus the interface texts that every face of the program shares.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "page.h"

namespace pw::app {

struct Document {
  std::string path;  // the file name
  std::string source;
};

// The converter's options; blank strings mean "not set".
struct BuildSettings {
  std::string theme = "auto";
  std::string title;
  std::string lang = "en";
  std::string tocLabel;
  struct {
    std::string label;
    std::string version;
    std::string date;
  } classification;
  bool toc = true;
  std::string css;
  bool unlimitedNodes = false;  // lift the engine's node-count limit (depth and address limits stay)
  page::LocalResolver localFiles;  // pictures and other local files; nothing: kept as written
};

struct BuildOutcome {
  bool ok = false;
  std::string html;
  std::vector<page::RenderedDocument> documents;
  std::vector<page::Warning> warnings;
  std::string fileName;
  struct {
    std::string code;
    std::string message;
  } error;  // when not ok
};

// The diagram engine as the build sees it: one call of its container replacement.
// Kept behind a function so that the page builder never depends on the engine,
// which the web front end loads only when a document needs it.
struct DiagramWarning {
  std::string code;
  std::string detail;
  int line = 0;  // in the diagram's source, from 1; 0 when unknown
};
struct DiagramReplacement {
  std::string html;
  std::vector<DiagramWarning> warnings;
};
using DiagramEngine = std::function<DiagramReplacement(std::string_view containerHtml,
                                                       std::string_view idPrefix)>;

// The line every page built by the converter carries in its notice.
extern const std::string_view kNoticeLine;

// The page builder request: fields left out when blank, as the converter sends them.
// Documents are taken by value: a caller done with them moves them in, uncopied.
page::BuildOptions pageRequest(std::vector<Document> documents, const BuildSettings& settings);
// The page, or the error as data; never throws. With a diagram engine, the page's
// diagram code blocks are replaced by their drawings.
BuildOutcome build(std::vector<Document> documents, const BuildSettings& settings,
                   const DiagramEngine& diagrams = {});
// Each `<pre><code class="language-mermaid">` block of a built page replaced by its
// drawing, numbered across the page; warnings name the document (by `paths`, in page
// order) that holds the block and, with `fenceLines` (per document, the first line of
// each block), the line in that document. A block that draws nothing stays byte for byte.
std::string diagramPass(std::string html, const std::vector<std::string>& paths,
                        const DiagramEngine& diagrams, std::vector<page::Warning>& warnings,
                        const std::vector<std::vector<int>>& fenceLines = {});

// The name the page is saved under, ending in ".html".
std::string fileName(const std::vector<Document>& documents, std::string_view title);
// Whether some document's source opens a fenced diagram block.
bool holdsDiagram(const std::vector<Document>& documents);
// "wide" or "reading".
std::string widthCss(std::string_view width);
// The diagram sheet when a document holds a diagram block, else "".
std::string diagramCss(const std::vector<Document>& documents);
// The table-of-contents label for the page language, else for the interface language.
std::string tocLabel(std::string_view pageLang, std::string_view interfaceLang);

// ---------------------------------------------------------------------------
// Interface texts, English and French, from the one catalog file.

inline constexpr std::string_view kLanguages[] = {"en", "fr"};
// The catalog file as embedded at build time (JSON: language → nested record).
std::string_view catalogJson();
// The text of a dotted key in a language, falling back to English, else the key.
std::string text(std::string_view lang, std::string_view key);

}  // namespace pw::app
