// Text runs: maximal runs of adjacent `text` siblings, the unit the inline
// extensions rewrite after parsing (so they never act inside code spans, code
// blocks or raw HTML).
//
// Usage: collect first, edit after.
//
//   for (TextRun& run : collectTextRuns(tree.document, "==")) {
//     std::vector<RunPiece> pieces;
//     ... pieces.push_back(RunPiece::text(stretch)); pieces.push_back(RunPiece::made(node));
//     replaceTextRun(tree, run, pieces);
//   }
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "md.h"

namespace pw::md::ext {

// Adjacent text siblings `first` … `last` (same parent, all `text`).
struct TextRun {
  Node* first = nullptr;
  Node* last = nullptr;
  // The joined literal of the run's nodes.
  std::string_view text() const {
    return first == last ? first->literal : std::string_view(joined_);
  }

  std::string joined_;  // only filled for runs of more than one node
};

// A text node for which this returns true belongs to no run and ends the run
// before it (e.g. a lone "^").
using TextNodeExclude = std::function<bool(const Node* text)>;
// A run for which this returns true is not collected (e.g. runs inside autolinks).
using TextRunSkip = std::function<bool(const TextRun& run)>;

// Every maximal run under `root` (root included if it is a container) whose
// joined literal contains `trigger`, in document order. An empty trigger
// collects every run.
std::vector<TextRun> collectTextRuns(Node* root, std::string_view trigger,
                                     const TextNodeExclude& exclude = {},
                                     const TextRunSkip& skip = {});
// The same, also gathering every node of `kinds` into `nodes` (document order)
// in the same walk.
std::vector<TextRun> collectTextRuns(Node* root, std::string_view trigger,
                                     const TextNodeExclude& exclude, const TextRunSkip& skip,
                                     KindSet kinds, std::vector<Node*>& nodes);

// One piece of a run's replacement: a stretch of text or a made node.
struct RunPiece {
  std::string_view literal;  // used when `node` is null
  Node* node = nullptr;

  static RunPiece text(std::string_view s) { return RunPiece{s, nullptr}; }
  static RunPiece made(Node* n) { return RunPiece{{}, n}; }
};

// Replaces the run's nodes by the pieces, in order: each non-empty text piece
// becomes a new `text` node (its literal copied into `tree`), each made node is
// linked as is. The run's old nodes are unlinked.
void replaceTextRun(Tree& tree, const TextRun& run, std::span<const RunPiece> pieces);

// Whether text parsed from `source` may hold any of `chars`: false only when
// neither they nor a character reference (`&`) occur in it. Lets a parse pass
// skip its walk over documents that cannot trigger it.
inline bool sourceMayYield(std::string_view source, std::string_view chars) {
  return source.find('&') != std::string_view::npos ||
         source.find_first_of(chars) != std::string_view::npos;
}

// A new `text` node holding a copy of `literal`.
Node* makeTextNode(Tree& tree, std::string_view literal);

// Every node of one of `kinds` under `root`, in document order.
std::vector<Node*> collectNodes(Node* root, KindSet kinds);
// Replaces `node` (which has a parent) by trusted inline `open`, its children,
// and trusted inline `close`: the lowering step before rendering.
void replaceByTrustedTags(Tree& tree, Node* node, std::string_view open, std::string_view close);
// The same for every node of `kind` under the document.
void lowerToTrustedTags(Tree& tree, NodeType kind, std::string_view open, std::string_view close);

}  // namespace pw::md::ext
