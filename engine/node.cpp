/*
 * Implements the document tree: a table of node type names, the parent, child and sibling links
 * that every edit goes through, and the arena that owns all nodes, their extras and stored
 * strings. Tree allocates through its Arena, which bumps a cursor through blocks that grow
 * geometrically. When a tree dies, its blocks go to a per-thread cache for the next tree.
 * VisitorWalker drives a Walker over a subtree and calls handlers from registered extensions and
 * the caller in nested order. The editing helpers replace, wrap, flatten and clone nodes using
 * only unlink and the insert methods.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <new>
#include <type_traits>
#include <cstring>
#include <cstdlib>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "md.h"

namespace pw::md {

namespace {

// typeName indexes this table by the enum value and typeFromName casts an index back, so the order
// must match the NodeType enumerators one for one.
constexpr std::array<std::string_view, kNodeTypeCount> kTypeNames = {
    "document", "paragraph", "heading", "thematic_break", "code_block", "html_block",
    "block_quote", "list", "item", "table", "table_row", "table_cell", "text",
    "softbreak", "linebreak", "code", "emph", "strong", "link", "image", "html_inline",
    "strikethrough", "math_inline", "math_block", "footnote_ref", "footnote_def",
    "admonition", "highlight", "subscript", "superscript",
};

}  // namespace

// The type must be below kNodeTypeCount, since the value is used directly as an index.
std::string_view typeName(NodeType type) { return kTypeNames[static_cast<int>(type)]; }

// A linear scan over the names; an unknown name gives nullopt.
std::optional<NodeType> typeFromName(std::string_view name) {
  for (int i = 0; i < kNodeTypeCount; ++i) {
    if (kTypeNames[i] == name) return static_cast<NodeType>(i);
  }
  return std::nullopt;
}

std::string_view alignName(Align a) {
  switch (a) {
    case Align::Left: return "left";
    case Align::Center: return "center";
    case Align::Right: return "right";
    case Align::None: break;
  }
  return "";
}

// ---------------------------------------------------------------------------
// Linking

void Node::unlink() {
  // A node with no prev is its parent's first child, so the parent's firstChild moves on to next;
  // the lastChild case is the mirror. A node that is already detached passes through unchanged.
  if (prev) {
    prev->next = next;
  } else if (parent) {
    parent->firstChild = next;
  }
  if (next) {
    next->prev = prev;
  } else if (parent) {
    parent->lastChild = prev;
  }
  // Clearing all three links leaves a detached node, which the insert methods rely on when they
  // set the links afresh.
  parent = nullptr;
  next = nullptr;
  prev = nullptr;
}

void Node::prependChild(Node* child) {
  // Unlinking first lets a node that is already in a tree be moved, even within the same parent,
  // without leaving stale links behind.
  child->unlink();
  child->parent = this;
  if (firstChild) {
    firstChild->prev = child;
    child->next = firstChild;
    firstChild = child;
  } else {
    firstChild = child;
    lastChild = child;
  }
}

void Node::insertAfter(Node* sibling) {
  sibling->unlink();
  sibling->next = next;
  if (sibling->next) sibling->next->prev = sibling;
  sibling->prev = this;
  next = sibling;
  sibling->parent = parent;
  // The parent's lastChild changes only when the sibling lands at the end; the parent's firstChild
  // cannot change here, because this node stays in front of the sibling.
  if (parent && !sibling->next) parent->lastChild = sibling;
}

void Node::insertBefore(Node* sibling) {
  sibling->unlink();
  sibling->prev = prev;
  if (sibling->prev) sibling->prev->next = sibling;
  sibling->next = this;
  prev = sibling;
  sibling->parent = parent;
  // The mirror of insertAfter: only an insert at the front updates the parent's firstChild.
  if (parent && !sibling->prev) parent->firstChild = sibling;
}

// ---------------------------------------------------------------------------
// Tree storage

// Nodes and strings share bump-allocated blocks that grow geometrically, so a
// large document costs a handful of allocations. Nodes hold only views and
// pointers into the same blocks, so freeing the blocks frees everything.
static_assert(std::is_trivially_destructible_v<Node>);
// The arena never runs destructors, so releasing its blocks is the only cleanup; each type placed
// in it must therefore be trivially destructible.
static_assert(std::is_trivially_destructible_v<NodeExtra>);
static_assert(std::is_trivially_destructible_v<NodeData>);

// cursor and left describe the free tail of the newest block. blocks is kept so every block can be
// released. absorbed keeps other trees' arenas alive for as long as this one lives.
struct Tree::Arena {
  struct Block {
    char* data;
    std::size_t size;
  };
  std::vector<Block> blocks;
  std::vector<std::unique_ptr<Arena>> absorbed;
  char* cursor = nullptr;
  std::size_t left = 0;
  // Starts at 64 KiB and doubles after each new block, up to 32 MiB.
  std::size_t nextBlockSize = 64 * 1024;

  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    for (const Block& b : blocks) releaseBlock(b);
  }

  // Blocks of trees that died, kept for the next tree on this thread: a fresh
  // block costs page faults and zeroing, which on large documents outweigh the
  // parsing itself. Trees request the same sizes in the same order, so a block
  // of about the wanted size is usually there.
  struct SpareBlocks {
    std::vector<Block> blocks;
    std::size_t bytes = 0;
    ~SpareBlocks() {
      for (const Block& b : blocks) std::free(b.data);
    }
  };
  // Once the cache holds 128 MiB, further released blocks are freed instead of kept.
  static constexpr std::size_t kSpareLimit = 128 * 1024 * 1024;
  static SpareBlocks& spares() {
    thread_local SpareBlocks cache;
    return cache;
  }

  static Block acquireBlock(std::size_t size) {
    SpareBlocks& cache = spares();
    // Searches from the newest entry and takes only a block between size and twice size. A 256 KiB
    // request can take a 300 KiB spare but not a 600 KiB one, so small requests do not tie up big
    // blocks.
    for (std::size_t i = cache.blocks.size(); i-- > 0;) {
      if (cache.blocks[i].size >= size && cache.blocks[i].size <= 2 * size) {
        Block b = cache.blocks[i];
        cache.blocks.erase(cache.blocks.begin() + static_cast<std::ptrdiff_t>(i));
        cache.bytes -= b.size;
        return b;
      }
    }
#if defined(__linux__)
    constexpr std::size_t kHuge = 2 * 1024 * 1024;
    if (size >= kHuge) {
      // Rounds up to whole 2 MiB pages, as aligned_alloc needs a size that is a multiple of the
      // alignment; a 3 MiB request gets a 4 MiB block, and the recorded size includes the extra.
      size = (size + kHuge - 1) / kHuge * kHuge;
      void* p = std::aligned_alloc(kHuge, size);
      if (!p) throw std::bad_alloc();
      // One fault per huge page instead of one per 4 KiB page on large documents.
      madvise(p, size, MADV_HUGEPAGE);
      return {static_cast<char*>(p), size};
    }
#endif
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    return {static_cast<char*>(p), size};
  }
  static void releaseBlock(const Block& b) {
    SpareBlocks& cache = spares();
    // Blocks go to the cache of whichever thread destroys the arena.
    if (cache.bytes + b.size <= kSpareLimit) {
      cache.blocks.push_back(b);
      cache.bytes += b.size;
    } else {
      std::free(b.data);
    }
  }

  // Alignments are powers of two; the common case stays a few instructions.
  char* allocate(std::size_t size, std::size_t alignment) {
    // (0 - address) & (alignment - 1) is the distance to the next multiple of the alignment: a
    // cursor ending in 0x5 with alignment 8 gets a pad of 3.
    std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(cursor)) & (alignment - 1);
    if (!cursor || size + pad > left) [[unlikely]] {
      newBlock(size, alignment);
      // The pad is recomputed because the new block's start has a different address.
      pad = (0 - reinterpret_cast<std::uintptr_t>(cursor)) & (alignment - 1);
    }
    char* p = cursor + pad;
    cursor += size + pad;
    left -= size + pad;
    return p;
  }

  [[gnu::noinline]] void newBlock(std::size_t size, std::size_t alignment) {
    // Adding the alignment guarantees that the padded object fits. Any space left in the previous
    // block is abandoned.
    std::size_t want = std::max(size + alignment, nextBlockSize);
    nextBlockSize = std::min<std::size_t>(nextBlockSize * 2, 32 * 1024 * 1024);
    Block b = acquireBlock(want);
    blocks.push_back(b);
    cursor = b.data;
    left = b.size;
  }

  Node* newNode(NodeType type) { return new (allocate(sizeof(Node), alignof(Node))) Node(type); }
};

Tree::Tree() : arena_(std::make_unique<Arena>()) { document = makeNode(T_DOCUMENT); }
Tree::~Tree() = default;
Tree::Tree(Tree&&) noexcept = default;
Tree& Tree::operator=(Tree&&) noexcept = default;

const NodeExtra Node::kNoExtra{};

Node* Tree::makeNode(NodeType type, const SourcePos* pos) {
  Node* n = arena_->newNode(type);
  // Only kinds in KINDS_WITH_EXTRA get a NodeExtra, allocated right after the node in the same
  // arena.
  if (KINDS_WITH_EXTRA.contains(type)) {
    n->extra = new (arena_->allocate(sizeof(NodeExtra), alignof(NodeExtra))) NodeExtra();
  }
  if (pos) n->sourcepos = *pos;
  return n;
}

std::string_view Tree::store(std::string_view text) {
  // One extra byte holds a terminating NUL, so the view's data can also be read as a C string;
  // empty text still takes that one byte.
  char* p = arena_->allocate(text.size() + 1, 1);
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  return {p, text.size()};
}

std::span<const Align> Tree::storeAlign(std::span<const Align> align) {
  auto* p = reinterpret_cast<Align*>(arena_->allocate(align.size() + 1, alignof(Align)));
  std::copy(align.begin(), align.end(), p);
  return {p, align.size()};
}

Node* Tree::trustedHtmlInline(std::string_view html) {
  Node* n = makeNode(T_HTML_INLINE);
  n->literal = store(html);
  n->_mdTrustedHtml = true;
  return n;
}

Node* Tree::trustedHtmlBlock(std::string_view html) {
  Node* n = makeNode(T_HTML_BLOCK);
  n->literal = store(html);
  n->edit().htmlBlockType = 6;
  n->_mdTrustedHtml = true;
  return n;
}

NodeData* Tree::makeData() {
  auto* p = reinterpret_cast<NodeData*>(arena_->allocate(sizeof(NodeData), alignof(NodeData)));
  return new (p) NodeData();
}

// Moving the other arena in keeps the nodes and strings built in it valid after the other tree is
// destroyed; the other tree is left with no arena and no document.
void Tree::absorb(Tree&& other) {
  if (!other.arena_) return;
  arena_->absorbed.push_back(std::move(other.arena_));
  other.document = nullptr;
}

// ---------------------------------------------------------------------------
// Walkers

void Walker::resumeAt(Node* node, bool entering) {
  current_ = node;
  entering_ = entering;
}

LocalWalkerFactory createLocalWalker(KindSet blockContainers, KindSet inlineContainers) {
  return LocalWalkerFactory{blockContainers | inlineContainers};
}

// Null entries are skipped and an extension already registered is not added again, so registration
// order is kept.
VisitorWalker& VisitorWalker::use(std::initializer_list<const WalkerExtension*> extensions) {
  for (const WalkerExtension* e : extensions) {
    if (!e) continue;
    if (std::find(extensions_.begin(), extensions_.end(), e) == extensions_.end()) {
      extensions_.push_back(e);
    }
  }
  return *this;
}

void VisitorWalker::walk(Node* root, const Visitors& visitors) const {
  if (!root) return;
  // Handler lists per slot (0 = "*", 1 + kind), in merge order.
  std::vector<const Visitors*> sources;
  sources.reserve(extensions_.size() + 1);
  for (const WalkerExtension* e : extensions_) sources.push_back(&e->visitors);
  sources.push_back(&visitors);

  auto runEnter = [&](const Visitor& (*pick)(const Visitors&, NodeType), Node* n, VisitContext& ctx) {
    for (const Visitors* v : sources) {
      const Visitor& h = pick(*v, n->type);
      if (h.enter) h.enter(n, ctx);
    }
  };
  auto runExit = [&](const Visitor& (*pick)(const Visitors&, NodeType), Node* n, VisitContext& ctx) {
    // Exit handlers run in reverse source order, and after the kind handlers the "*" ones run.
    // Each handler's exit therefore nests inside its own entry, like brackets.
    for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
      const Visitor& h = pick((**it), n->type);
      if (h.exit) h.exit(n, ctx);
    }
  };
  const Visitor& (*star)(const Visitors&, NodeType) = [](const Visitors& v, NodeType) -> const Visitor& {
    return v.any;
  };
  const Visitor& (*kind)(const Visitors&, NodeType) = [](const Visitors& v, NodeType t) -> const Visitor& {
    return v[t];
  };

  VisitContext ctx;
  Walker walker(root);
  int depth = 0;
  while (auto ev = walker.next()) {
    Node* n = ev->node;
    bool container = n->isContainer();
    if (ev->entering) {
      ctx.depth = depth;
      ctx.parent = n->parent;
      // skip_ is reset before each node so a request from one node does not carry over to the
      // next.
      ctx.skip_ = false;
      runEnter(star, n, ctx);
      runEnter(kind, n, ctx);
      // A stop returns at once, so containers still open never get their exit handlers.
      if (ctx.stopped_) return;
      if (container) {
        ++depth;
        // Resuming at the container's exit event skips its children, yet its exit handlers still
        // run and the depth count stays balanced. On a non-container, skip has no effect.
        if (ctx.skip_) walker.resumeAt(n, false);
      }
    } else {
      --depth;
      ctx.depth = depth;
      ctx.parent = n->parent;
      runExit(kind, n, ctx);
      runExit(star, n, ctx);
      if (ctx.stopped_) return;
    }
  }
}

void walk(Node* root, const Visitors& visitors) { VisitorWalker().walk(root, visitors); }

VisitorWalker createWalker() { return VisitorWalker(); }

// ---------------------------------------------------------------------------
// Tree editing

Node* replaceNode(Node* oldNode, Node* newNode) {
  if (!oldNode || !newNode) throw std::invalid_argument("replaceNode: both args required");
  if (!oldNode->parent) {
    throw ContractError("md/replace-node-no-parent", "replaceNode: oldNode has no parent");
  }
  // newNode is unlinked from wherever it was before taking oldNode's place; oldNode ends detached
  // but keeps its own children.
  oldNode->insertBefore(newNode);
  oldNode->unlink();
  return newNode;
}

Node* wrapNode(Node* node, Node* wrapper) {
  if (!node || !wrapper) throw std::invalid_argument("wrapNode: both args required");
  if (!node->parent) throw ContractError("md/wrap-node-no-parent", "wrapNode: node has no parent");
  // The wrapper takes the node's place first, then the node becomes the wrapper's last child.
  node->insertBefore(wrapper);
  wrapper->appendChild(node);
  return wrapper;
}

void flattenNode(Node* node) {
  if (!node || !node->parent) {
    throw ContractError("md/flatten-node-no-parent", "flattenNode: node must have a parent");
  }
  Node* anchor = node;
  // Each child is moved in order behind the previous one. Children A, B give node, A, B, and after
  // the node is unlinked, A, B stand where the node was. The node itself is left empty and
  // detached.
  while (Node* child = node->firstChild) {
    anchor->insertAfter(child);
    anchor = child;
  }
  node->unlink();
}

Node* findFirst(Node* root, const std::function<bool(const Node*)>& predicate) {
  if (!root) return nullptr;
  Walker w(root);
  while (auto ev = w.next()) {
    // Entering events are visited in pre-order, so the first match in document order wins.
    if (ev->entering && predicate(ev->node)) return ev->node;
  }
  return nullptr;
}

std::vector<Node*> findAll(Node* root, const std::function<bool(const Node*)>& predicate) {
  std::vector<Node*> out;
  if (!root) return out;
  Walker w(root);
  while (auto ev = w.next()) {
    if (ev->entering && predicate(ev->node)) out.push_back(ev->node);
  }
  return out;
}

namespace {

// Links and children are not copied. literal is copied as a view, so its bytes stay in the
// source's storage, which must outlive the copy. NodeData is placed in the target tree.
Node* copyFields(Tree& tree, const Node* src) {
  Node* n = tree.makeNode(src->type);
  n->sourcepos = src->sourcepos;
  n->literal = src->literal;
  n->level = src->level;
  n->cellAlign = src->cellAlign;
  n->isHeader = src->isHeader;
  n->delimiterCount = src->delimiterCount;
  if (n->extra && src->extra) {
    *n->extra = *src->extra;
    if (src->extra->data) {
      n->extra->data = tree.makeData();
      *n->extra->data = *src->extra->data;  // a shallow copy, as the original's data object
    }
  }
  return n;
}

}  // namespace

Node* cloneNode(Tree& tree, const Node* node, bool deep) {
  if (!node) throw std::invalid_argument("cloneNode: node required");
  Node* root = copyFields(tree, node);
  if (!deep) return root;
  // Pairs of (source parent, copy parent) still to fill.
  std::vector<std::pair<const Node*, Node*>> work{{node, root}};
  while (!work.empty()) {
    auto [src, dst] = work.back();
    work.pop_back();
    for (const Node* c = src->firstChild; c; c = c->next) {
      Node* copy = copyFields(tree, c);
      dst->appendChild(copy);
      if (c->firstChild) work.emplace_back(c, copy);
    }
  }
  return root;
}

// ---------------------------------------------------------------------------
// Errors

MdError::MdError(std::string code, const std::string& message, ErrorContext context,
                 std::string name)
    : std::runtime_error(message),
      code_(std::move(code)),
      context_(std::move(context)),
      name_(std::move(name)) {}

const ContextValue* MdError::find(std::string_view key) const {
  // Returns the first entry with a matching key, or null if none matches.
  for (const ContextEntry& e : context_) {
    if (e.key == key) return &e.value;
  }
  return nullptr;
}

bool isMdError(const std::exception& e) { return dynamic_cast<const MdError*>(&e) != nullptr; }

std::string formatNumber(double value) {
  // Infinities and NaN are spelled as words rather than printed by to_chars.
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (std::isnan(value)) return "NaN";
  char buf[64];
  // Integers print in full below 1e21, as the original's number formatting does.
  if (value == std::trunc(value) && std::fabs(value) < 1e21) {
    // Fixed format with no fraction digits prints every digit, so 1e20 comes out as
    // "100000000000000000000" instead of in exponent form.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
    return std::string(buf, end);
  }
  // Other values take to_chars' shortest round-trip form, so 0.1 prints as "0.1".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, end);
}

}  // namespace pw::md
