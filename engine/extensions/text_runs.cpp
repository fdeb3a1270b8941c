/*
 * Finds and rewrites text runs. A walk enters each container and scans its children for maximal
 * stretches of `text` nodes that the exclude callback does not reject. A run is kept only if its
 * literals contain the trigger, and its joined text is built only when it has more than one node.
 * replaceTextRun inserts replacement pieces before a run and then unlinks the run's nodes.
 * collectNodes and lowerToTrustedTags gather nodes of given kinds and wrap each one's children in
 * inline HTML tags.
 */
#include "text_runs.h"

namespace pw::md::ext {

namespace {

// Null-safe, so the run-extending loop can test `next` directly.
bool isRunMember(const Node* n, const TextNodeExclude& exclude) {
  return n != nullptr && n->type == T_TEXT && !(exclude && exclude(n));
}

// Whether the joined literal of first … last holds `trigger`, without joining:
// `window` carries the last characters seen, for triggers spanning nodes.
bool runContains(const Node* first, const Node* last, std::string_view trigger, std::string& window) {
  if (trigger.empty()) return true;
  const std::size_t keep = trigger.size() - 1;
  window.clear();
  for (const Node* n = first;; n = n->next) {
    std::string_view lit = n->literal;
    if (lit.find(trigger) != std::string_view::npos) return true;
    if (keep > 0) {
      std::size_t oldSize = window.size();
      window.append(lit.substr(0, keep));
      if (oldSize > 0 && window.find(trigger) != std::string::npos) return true;
      if (lit.size() >= keep) {
        window.assign(lit.substr(lit.size() - keep));
      } else if (window.size() > keep) {
        window.erase(0, window.size() - keep);
      }
    }
    // `last` must be reachable from `first` through `next`, since this is the loop's only normal
    // exit.
    if (n == last) return false;
  }
}

// Runs among the children of one container.
void collectChildren(Node* parent, std::string_view trigger, const TextNodeExclude& exclude,
                     const TextRunSkip& skip, std::string& window, std::vector<TextRun>& out) {
  // The shared `window` string is reused for every run, so scanning does not allocate per run.
  Node* child = parent->firstChild;
  while (child != nullptr) {
    if (!isRunMember(child, exclude)) {
      child = child->next;
      continue;
    }
    TextRun run;
    run.first = child;
    run.last = child;
    while (isRunMember(run.last->next, exclude)) run.last = run.last->next;
    child = run.last->next;
    // `child` already points past the run, so runs without the trigger are dropped without joining
    // their text.
    if (!runContains(run.first, run.last, trigger, window)) continue;
    if (run.first != run.last) {
      std::size_t size = 0;
      for (Node* n = run.first;; n = n->next) {
        size += n->literal.size();
        if (n == run.last) break;
      }
      // Sizing first means the joined string allocates once.
      run.joined_.reserve(size);
      for (Node* n = run.first;; n = n->next) {
        run.joined_.append(n->literal);
        if (n == run.last) break;
      }
    }
    // The skip callback runs after joining, so it can read `run.text()` for runs of any length.
    if (skip && skip(run)) continue;
    out.push_back(std::move(run));
  }
}

}  // namespace

// Only entering events are used, so each container's children are scanned once. A container's runs
// are appended when the walk enters it, before any runs inside its child containers. Nodes of
// `kinds` are gathered in the same walk.
std::vector<TextRun> collectTextRuns(Node* root, std::string_view trigger,
                                     const TextNodeExclude& exclude, const TextRunSkip& skip,
                                     KindSet kinds, std::vector<Node*>& nodes) {
  std::vector<TextRun> runs;
  if (root == nullptr) return runs;
  std::string window;
  Walker walker(root);
  while (auto ev = walker.next()) {
    if (!ev->entering) continue;
    Node* n = ev->node;
    if (kinds.contains(n->type)) nodes.push_back(n);
    if (n->isContainer()) collectChildren(n, trigger, exclude, skip, window, runs);
  }
  return runs;
}

std::vector<TextRun> collectTextRuns(Node* root, std::string_view trigger,
                                     const TextNodeExclude& exclude, const TextRunSkip& skip) {
  std::vector<Node*> none;
  // Empty kinds, so nothing is gathered into `none`.
  return collectTextRuns(root, trigger, exclude, skip, {}, none);
}

Node* makeTextNode(Tree& tree, std::string_view literal) {
  Node* n = tree.makeNode(T_TEXT);
  n->literal = tree.store(literal);
  return n;
}

// Every piece is inserted before `run.first`, so pieces keep their order ahead of the old nodes.
// `run.last->next` is therefore unchanged and can bound the unlinking loop. Empty text pieces
// create no node.
void replaceTextRun(Tree& tree, const TextRun& run, std::span<const RunPiece> pieces) {
  Node* anchor = run.first;
  for (const RunPiece& piece : pieces) {
    Node* n = piece.node;
    if (n == nullptr) {
      if (piece.literal.empty()) continue;
      n = makeTextNode(tree, piece.literal);
    }
    anchor->insertBefore(n);
  }
  Node* stop = run.last->next;
  for (Node* n = run.first; n != stop;) {
    Node* following = n->next;
    n->unlink();
    n = following;
  }
}

std::vector<Node*> collectNodes(Node* root, KindSet kinds) {
  std::vector<Node*> found;
  if (root == nullptr) return found;
  Walker walker(root);
  while (auto ev = walker.next()) {
    if (ev->entering && kinds.contains(ev->node->type)) found.push_back(ev->node);
  }
  return found;
}

void replaceByTrustedTags(Tree& tree, Node* node, std::string_view open, std::string_view close) {
  node->insertBefore(tree.trustedHtmlInline(open));
  node->insertAfter(tree.trustedHtmlInline(close));
  flattenNode(node);
}

void lowerToTrustedTags(Tree& tree, NodeType kind, std::string_view open, std::string_view close) {
  // The nodes are collected before any is edited, so the walk never sees a tree being rewritten.
  for (Node* n : collectNodes(tree.document, {kind})) replaceByTrustedTags(tree, n, open, close);
}

}  // namespace pw::md::ext
