/*
 * Adds subscript and superscript. Single-tilde strikethrough nodes with no white space inside
 * become T_SUBSCRIPT. In text runs, `^text^` becomes T_SUPERSCRIPT, with loneCaret and
 * insideAutolink handed to the run collector as predicates. Render lowers both kinds to trusted
 * `<sub>` and `<sup>` tags before the earlier renderer runs.
 */
#include <string>

#include "extensions.h"
#include "text_runs.h"
#include "unicode.h"

namespace pw::md::ext {

namespace {

class SubsuperExtension final : public Extension {
 public:
  std::string_view name() const override { return "mdSubsuper"; }
  void install(Engine& engine) const override {
    engine.parseFn = [prev = engine.parseFn](std::string_view source) {
      Tree tree = prev(source);
      if (sourceMayYield(source, "~^")) expandSubSupInAst(tree);
      return tree;
    };
    engine.renderFn = [prev = engine.renderFn](Tree& tree, const RenderOverrides& overrides) {
      lowerSubSupToHtml(tree);
      return prev(tree, overrides);
    };
  }
};

bool hasWhitespace(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      // ASCII white space here is the space plus tab through carriage return. Other bytes are
      // decoded as code points.
      if (c == ' ' || (c >= '\t' && c <= '\r')) return true;
      ++i;
      continue;
    }
    int len = 1;
    if (unicode::isWhitespace(unicode::decodeAt(s, i, &len))) return true;
    i += static_cast<std::size_t>(len);
  }
  return false;
}

// Whether the node's descendant literals (breaks as line feeds) hold white space.
bool subtreeHasWhitespace(Node* root) {
  Walker walker(root);
  while (auto ev = walker.next()) {
    Node* n = ev->node;
    // Only entering events count, and the root itself is skipped.
    if (!ev->entering || n == root) continue;
    if (n->type == T_SOFTBREAK || n->type == T_LINEBREAK) return true;
    if (hasWhitespace(n->literal)) return true;
  }
  return false;
}

void tildesToSubscript(Tree& tree, const std::vector<Node*>& strikes) {
  for (Node* strike : strikes) {
    // Only a single tilde qualifies: `~2~` becomes a subscript, while `~~x~~` and `~a b~` stay
    // strikethrough.
    if (strike->delimiterCount != 1 || subtreeHasWhitespace(strike)) continue;
    Node* sub = tree.makeNode(T_SUBSCRIPT, strike->sourcepos ? &*strike->sourcepos : nullptr);
    while (Node* child = strike->firstChild) sub->appendChild(child);
    replaceNode(strike, sub);
  }
}

std::string linkText(Node* link) {
  std::string text;
  Walker walker(link);
  while (auto ev = walker.next()) {
    // Only T_TEXT literals are joined, so code spans and other nodes add nothing to the text.
    if (ev->entering && ev->node->type == T_TEXT) text.append(ev->node->literal);
  }
  return text;
}

bool equalsWithPrefix(std::string_view value, std::string_view prefix, std::string_view text) {
  // Checks value == prefix + text without building a string. For example, "mailto:a@b" equals the
  // prefix "mailto:" plus the text "a@b".
  return value.size() == prefix.size() + text.size() && value.starts_with(prefix) &&
         value.ends_with(text);
}

// A link that shows its own address, so a `^` in it is part of that address.
bool isAutolink(Node* link) {
  std::string text = linkText(link);
  std::string decoded = decodeSafe(link->ext().destination);
  // Both the raw and the decoded destination are compared against the text.
  for (std::string_view value : {link->ext().destination, std::string_view(decoded)}) {
    for (std::string_view prefix : {"", "mailto:", "http://"}) {
      if (equalsWithPrefix(value, prefix, text)) return true;
    }
  }
  return false;
}

bool insideAutolink(const TextRun& run) {
  // Every ancestor of the run's first node is checked, not only its parent.
  for (Node* n = run.first->parent; n != nullptr; n = n->parent) {
    if (n->type == T_LINK && isAutolink(n)) return true;
  }
  return false;
}

bool isCaretSpanChar(std::string_view s, std::size_t i, int* len) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  *len = 1;
  // A span byte may not be `^` or white space. Non-ASCII input sets len to the decoded byte
  // length.
  if (c < 0x80) return c != '^' && c != ' ' && !(c >= '\t' && c <= '\r');
  return !unicode::isWhitespace(unicode::decodeAt(s, i, len));
}

}  // namespace

std::shared_ptr<const Extension> mdSubsuper() { return std::make_shared<SubsuperExtension>(); }

void expandSubSupInAst(Tree& tree) {
  if (tree.document == nullptr) return;
  // One walk finds both; turning strikes into subscripts leaves the runs as they are.
  auto loneCaret = [](const Node* n) { return n->literal == "^"; };
  std::vector<Node*> strikes;
  std::vector<TextRun> runs =
      collectTextRuns(tree.document, "^", loneCaret, insideAutolink, {T_STRIKETHROUGH}, strikes);
  tildesToSubscript(tree, strikes);

  std::vector<RunPiece> out;
  for (const TextRun& run : runs) {
    std::string_view text = run.text();
    out.clear();
    std::size_t copied = 0;
    for (std::size_t i = text.find('^'); i != std::string_view::npos;) {
      std::size_t j = i + 1;
      int len = 1;
      while (j < text.size() && isCaretSpanChar(text, j, &len)) j += static_cast<std::size_t>(len);
      // A span is rejected when it is empty ("^^"), runs to the end, or stops on white space. For
      // "x^2^": i=1, j stops at 3 on `^`, and the superscript is "2".
      if (j == i + 1 || j >= text.size() || text[j] != '^') {
        // A rejected caret is skipped, and the search starts again one byte later.
        i = text.find('^', i + 1);
        continue;
      }
      Node* sup = tree.makeNode(T_SUPERSCRIPT);
      sup->appendChild(makeTextNode(tree, text.substr(i + 1, j - i - 1)));
      out.push_back(RunPiece::text(text.substr(copied, i - copied)));
      out.push_back(RunPiece::made(sup));
      copied = j + 1;
      i = text.find('^', copied);
    }
    if (out.empty()) continue;
    out.push_back(RunPiece::text(text.substr(copied)));
    replaceTextRun(tree, run, out);
  }
}

void lowerSubSupToHtml(Tree& tree) {
  for (Node* n : collectNodes(tree.document, {T_SUBSCRIPT, T_SUPERSCRIPT})) {
    bool sub = n->type == T_SUBSCRIPT;
    replaceByTrustedTags(tree, n, sub ? "<sub>" : "<sup>", sub ? "</sub>" : "</sup>");
  }
}

}  // namespace pw::md::ext
