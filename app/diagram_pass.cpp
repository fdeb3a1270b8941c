// Diagram code blocks of a built page become drawings. The page builder has already
// sanitised the page; the engine answers for the SVG it writes.
#include <exception>
#include <string>

#include "app.h"

namespace pw::app {
namespace {

// Matching is literal: a block whose opening or closing tag differs by a single byte is left
// alone.
constexpr std::string_view kBlockOpen = "<pre><code class=\"language-mermaid\">";
constexpr std::string_view kBlockClose = "</code></pre>";
// The number of these tags before a block, counted from 1, is the index into `paths` and
// `fenceLines`.
constexpr std::string_view kArticle = "<article class=\"md-doc\"";

// "diagram 3: rest" → "diagram N: rest", numbering by the page rather than the call.
std::string renumbered(const std::string& detail, const std::string& label) {
  constexpr std::string_view kWord = "diagram ";
  // Only "diagram ", then at least one digit, then ": " is rewritten. With label "diagram 2: ",
  // "diagram 1: line skipped" becomes "diagram 2: line skipped", while "no number here" is
  // returned unchanged.
  if (detail.compare(0, kWord.size(), kWord) == 0) {
    std::size_t i = kWord.size();
    while (i < detail.size() && detail[i] >= '0' && detail[i] <= '9') ++i;
    if (i > kWord.size() && detail.compare(i, 2, ": ") == 0) return label + detail.substr(i + 2);
  }
  return detail;
}

}  // namespace

std::string diagramPass(std::string page, const std::vector<std::string>& paths,
                        const DiagramEngine& diagrams, std::vector<page::Warning>& warnings,
                        const std::vector<std::vector<int>>& fenceLines) {
  // A page with no diagram block is returned as is, without building a copy.
  if (page.find(kBlockOpen) == std::string::npos) return page;
  const std::string_view html = page;
  std::string out;
  out.reserve(html.size() + html.size() / 4);
  // `copied` is where the page's unappended text begins, `articles` counts article tags seen so
  // far, `articlesCountedTo` is where that count resumes, `number` counts blocks on the page, and
  // `inArticle` is the block's index within its article.
  std::size_t copied = 0, articles = 0, articlesCountedTo = 0, number = 0, inArticle = 0;
  for (std::size_t at = html.find(kBlockOpen); at != std::string_view::npos;
       at = html.find(kBlockOpen, at + 1)) {
    const std::size_t contentStart = at + kBlockOpen.size();
    const std::size_t close = html.find(kBlockClose, contentStart);
    // A block with no closing tag ends the pass, and the rest of the page is copied unchanged.
    if (close == std::string_view::npos) break;
    // Each article tag is counted once, and only if it starts before this block; a new article
    // resets the block index within the document.
    for (std::size_t a = html.find(kArticle, articlesCountedTo); a != std::string_view::npos && a < at;
         a = html.find(kArticle, a + 1)) {
      ++articles;
      articlesCountedTo = a + 1;
      inArticle = 0;
    }
    // A block before the first article, or beyond the paths given, gets an empty document name.
    const std::string path = articles >= 1 && articles <= paths.size() ? paths[articles - 1] : "";
    // The block's fence line in its document, when known.
    int fenceLine = 0;
    if (articles >= 1 && articles <= fenceLines.size() && inArticle < fenceLines[articles - 1].size()) {
      fenceLine = fenceLines[articles - 1][inArticle];
    }
    ++inArticle;
    const std::string label = "diagram " + std::to_string(++number) + ": ";
    const std::string_view content = html.substr(contentStart, close - contentStart);
    const std::size_t end = close + kBlockClose.size();

    // `copied` stays at the block start, so unless a drawing replaces the block, the block's own
    // bytes are copied later.
    out.append(html, copied, at - copied);
    copied = at;
    try {
      const DiagramReplacement drawn =
          diagrams("<div class=\"mermaid\">" + std::string(content) + "</div>",
                   "md-diagram-" + std::to_string(number));
      for (const DiagramWarning& w : drawn.warnings) {
        const bool placed = fenceLine > 0 && w.line > 0;
        const std::string where =
            placed ? "diagram " + std::to_string(number) + ", its line " + std::to_string(w.line) + ": "
                   : label;
        warnings.push_back({w.code, path, renumbered(w.detail, where),
                            placed ? fenceLine + w.line : fenceLine});
      }
      // Only a reply that holds "<svg" replaces the block. Warnings from a reply that draws
      // nothing are still kept.
      if (drawn.html.find("<svg") != std::string::npos) {
        out += drawn.html;
        copied = end;
      }
    } catch (const std::exception& e) {
      warnings.push_back({"diagram/error", path, label + e.what(), fenceLine});
    }
    // The loop's `+ 1` resumes the search just past the block, so its content is never searched
    // again.
    at = end - 1;
  }
  out.append(html, copied);
  return out;
}

}  // namespace pw::app
