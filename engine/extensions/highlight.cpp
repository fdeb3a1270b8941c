/*
 * Adds `==text==` highlighting. The parse step runs the earlier parser first, then splits any text
 * run holding a closed `==` pair so that each pair becomes a T_HIGHLIGHT node with one text child.
 * The render step lowers those nodes to `<mark>` tags before handing the tree to the earlier
 * renderer. Both steps capture the engine's previous function, so each extension wraps the ones
 * installed before it.
 */
#include "extensions.h"
#include "text_runs.h"

namespace pw::md::ext {

namespace {

class HighlightExtension final : public Extension {
 public:
  std::string_view name() const override { return "mdHighlight"; }
  void install(Engine& engine) const override {
    engine.parseFn = [prev = engine.parseFn](std::string_view source) {
      Tree tree = prev(source);
      // The AST walk runs only when sourceMayYield accepts the source for `=`. Otherwise the tree
      // from the earlier parser is returned untouched.
      if (sourceMayYield(source, "=")) expandHighlightInAst(tree);
      return tree;
    };
    engine.renderFn = [prev = engine.renderFn](Tree& tree, const RenderOverrides& overrides) {
      lowerHighlightToHtml(tree);
      return prev(tree, overrides);
    };
  }
};

// The offset of the closing `==` for an opening `==` at `at`, or npos.
std::size_t highlightEnd(std::string_view s, std::size_t at) {
  std::size_t first = at + 2;
  // The content must start right after the marks and may not be another `=` or a line break. For
  // example, "===a==" fails at offset 0. A span also never crosses a line.
  if (first >= s.size() || s[first] == '=' || s[first] == '\n') return std::string_view::npos;
  for (std::size_t i = first + 1; i + 1 < s.size(); ++i) {
    if (s[i] == '\n') return std::string_view::npos;
    if (s[i] == '=' && s[i + 1] == '=') return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::shared_ptr<const Extension> mdHighlight() { return std::make_shared<HighlightExtension>(); }

void expandHighlightInAst(Tree& tree) {
  if (tree.document == nullptr) return;
  std::vector<RunPiece> out;
  for (const TextRun& run : collectTextRuns(tree.document, "==")) {
    std::string_view text = run.text();
    out.clear();
    std::size_t copied = 0;
    // A failed opener moves the search one byte on. For "===a==", offset 0 fails, then offset 1
    // finds the closing marks at 4, which gives the text "=" and a mark holding "a".
    for (std::size_t i = text.find("=="); i != std::string_view::npos;) {
      std::size_t close = highlightEnd(text, i);
      if (close == std::string_view::npos) {
        i = text.find("==", i + 1);
        continue;
      }
      Node* mark = tree.makeNode(T_HIGHLIGHT);
      mark->appendChild(makeTextNode(tree, text.substr(i + 2, close - i - 2)));
      out.push_back(RunPiece::text(text.substr(copied, i - copied)));
      out.push_back(RunPiece::made(mark));
      // The scan resumes after the closing marks, so those marks can never open a new span.
      copied = close + 2;
      i = text.find("==", copied);
    }
    // A run with no closed pair is left as it was, with no replacement.
    if (out.empty()) continue;
    // The tail after the last span is always appended, even when it is empty.
    out.push_back(RunPiece::text(text.substr(copied)));
    replaceTextRun(tree, run, out);
  }
}

void lowerHighlightToHtml(Tree& tree) { lowerToTrustedTags(tree, T_HIGHLIGHT, "<mark>", "</mark>"); }

}  // namespace pw::md::ext
