/*
 * Turns math markup into nodes and then into HTML. After the earlier parser runs, fenced code
 * blocks whose info string starts with the word "math" become T_MATH_BLOCK nodes. When no
 * installed extension declares math, `$…$` and `$$…$$` in text runs also become inline or display
 * math nodes, using splitMath. At render time, each math node becomes a trusted HTML div or span
 * holding the escaped literal.
 */
#include <string>

#include "extensions.h"
#include "text_runs.h"
#include "unicode.h"

namespace pw::md::ext {

namespace {

// After trimming, the scan decodes code points and stops at the first Unicode white space. So
// "math  x" yields "math", and a multi-byte space also ends the word.
std::string_view firstWord(std::string_view s) {
  s = unicode::trim(s);
  std::size_t i = 0;
  while (i < s.size()) {
    int len = 1;
    char32_t cp = unicode::decodeAt(s, i, &len);
    if (unicode::isWhitespace(cp)) break;
    i += static_cast<std::size_t>(len);
  }
  return s.substr(0, i);
}

void mathCodeBlocksToMath(Tree& tree, const std::vector<Node*>& codeBlocks) {
  for (Node* block : codeBlocks) {
    if (firstWord(block->ext().info) != "math") continue;
    // The source position is carried over only when the code block has one.
    Node* math = tree.makeNode(T_MATH_BLOCK, block->sourcepos ? &*block->sourcepos : nullptr);
    math->literal = block->literal;  // already owned by this tree
    replaceNode(block, math);
  }
}

class MathExtension final : public Extension {
 public:
  std::string_view name() const override { return "mdMath"; }
  bool declaresMath() const override { return true; }
  void install(Engine& engine) const override {
    // The list lives in the engine's shared core, so the view survives moves of the engine.
    const auto* installed = &engine.extensions();
    engine.parseFn = [prev = engine.parseFn, installed](std::string_view source) {
      Tree tree = prev(source);
      bool declared = false;
      // Any installed extension reporting declaresMath suppresses dollar spans, and the expansion
      // then converts fences only.
      for (const auto& e : *installed) declared = declared || e->declaresMath();
      // A math fence needs "math" in its info string, a span a `$`; either may
      // come from a character reference.
      bool reference = source.find('&') != std::string_view::npos;
      bool fences = reference || source.find("math") != std::string_view::npos;
      bool spans = !declared && (reference || source.find('$') != std::string_view::npos);
      // The textSpans argument is the inverse of declared, so dollar spans are split only when no
      // extension declares math.
      if (fences || spans) expandMathInAst(tree, !declared);
      return tree;
    };
    engine.renderFn = [prev = engine.renderFn](Tree& tree, const RenderOverrides& overrides) {
      lowerMathToHtml(tree);
      return prev(tree, overrides);
    };
  }
};

}  // namespace

std::shared_ptr<const Extension> mdMath() { return std::make_shared<MathExtension>(); }

// Splits text into plain, display and inline pieces, in order. Empty plain stretches are never
// emitted.
std::vector<MathPiece> splitMath(std::string_view text) {
  std::vector<MathPiece> pieces;
  std::size_t plainFrom = 0;
  auto flushPlain = [&](std::size_t to) {
    if (to > plainFrom) pieces.push_back({MathPiece::Kind::Text, text.substr(plainFrom, to - plainFrom)});
  };
  std::size_t i = text.find('$');
  while (i != std::string_view::npos) {
    // A `$$` first looks for a closing `$$`. If there is none, the inline scan below sees the
    // second `$` at once, so the span counts as empty and unclosed and the scan stops.
    if (i + 1 < text.size() && text[i + 1] == '$') {
      std::size_t end = text.find("$$", i + 2);
      if (end != std::string_view::npos) {
        flushPlain(i);
        pieces.push_back({MathPiece::Kind::Display, text.substr(i + 2, end - i - 2)});
        plainFrom = end + 2;
        i = text.find('$', plainFrom);
        continue;
      }
    }
    std::size_t j = i + 1;
    bool closed = false;
    while (j < text.size()) {
      char c = text[j];
      if (c == '\n') break;
      // A backslash skips the next byte, so an escaped `$` cannot close the span.
      if (c == '\\') {
        j += 2;
        continue;
      }
      if (c == '$') {
        // The span must hold at least one byte. For "a $x$ b": i=2, j reaches 4, and the piece is
        // the inline "x" with the plain "a " before it.
        closed = j > i + 1;
        break;
      }
      ++j;
    }
    if (!closed) break;  // an unpartnered `$`: the rest stays plain
    flushPlain(i);
    pieces.push_back({MathPiece::Kind::Inline, text.substr(i + 1, j - i - 1)});
    plainFrom = j + 1;
    i = text.find('$', plainFrom);
  }
  // The plain text after the last span is flushed, or the whole text when no span closed.
  flushPlain(text.size());
  return pieces;
}

void expandMathInAst(Tree& tree, bool textSpans) {
  if (tree.document == nullptr) return;
  if (!textSpans) {
    mathCodeBlocksToMath(tree, collectNodes(tree.document, {T_CODE_BLOCK}));
    return;
  }
  std::vector<Node*> codeBlocks;
  // The same call collects code blocks into codeBlocks along with the `$` runs.
  std::vector<TextRun> runs = collectTextRuns(tree.document, "$", {}, {}, {T_CODE_BLOCK}, codeBlocks);
  // Fences are converted before any run is rewritten.
  mathCodeBlocksToMath(tree, codeBlocks);
  std::vector<RunPiece> out;
  for (const TextRun& run : runs) {
    std::vector<MathPiece> pieces = splitMath(run.text());
    bool matched = false;
    for (const MathPiece& p : pieces) matched = matched || p.kind != MathPiece::Kind::Text;
    // Runs that split into plain text only are left in place.
    if (!matched) continue;
    out.clear();
    for (const MathPiece& p : pieces) {
      if (p.kind == MathPiece::Kind::Text) {
        out.push_back(RunPiece::text(p.text));
        continue;
      }
      // Display pieces become block math nodes even inside a paragraph's run.
      Node* math = tree.makeNode(p.kind == MathPiece::Kind::Display ? T_MATH_BLOCK : T_MATH_INLINE);
      // The piece text is passed through tree.store, unlike the fence case, whose literal the tree
      // already owns.
      math->literal = tree.store(p.text);
      out.push_back(RunPiece::made(math));
    }
    replaceTextRun(tree, run, out);
  }
}

void lowerMathToHtml(Tree& tree) {
  if (tree.document == nullptr) return;
  // One buffer is reused for every node, and assign resets it each time.
  std::string html;
  for (Node* n : collectNodes(tree.document, {T_MATH_BLOCK, T_MATH_INLINE})) {
    bool display = n->type == T_MATH_BLOCK;
    html.assign(display ? "<div class=\"math display\">" : "<span class=\"math inline\">");
    escapeHtml(n->literal, html);
    html.append(display ? "</div>" : "</span>");
    Node* lowered = display ? tree.trustedHtmlBlock(html) : tree.trustedHtmlInline(html);
    // The lowered node keeps the math node's source position when there is one.
    if (n->sourcepos) lowered->sourcepos = n->sourcepos;
    replaceNode(n, lowered);
  }
}

}  // namespace pw::md::ext
