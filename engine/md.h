// The Markdown engine: document tree, parsers, HTML renderer and text primitives.
//
// Stages: source text → block parser (block skeleton, reference map, tables,
// task lists) → inline parser (per paragraph, heading and table cell) → tree →
// renderer. Every stage works on one `Tree`, which owns its nodes and strings.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace pw::md {

// ---------------------------------------------------------------------------
// Node kinds

enum class NodeType : std::uint8_t {
  Document, Paragraph, Heading, ThematicBreak, CodeBlock, HtmlBlock, BlockQuote,
  List, Item, Table, TableRow, TableCell, Text, Softbreak, Linebreak, Code,
  Emph, Strong, Link, Image, HtmlInline, Strikethrough, MathInline, MathBlock,
  FootnoteRef, FootnoteDef, Admonition, Highlight, Subscript, Superscript,
};
inline constexpr int kNodeTypeCount = 30;

inline constexpr NodeType T_DOCUMENT = NodeType::Document;
inline constexpr NodeType T_PARAGRAPH = NodeType::Paragraph;
inline constexpr NodeType T_HEADING = NodeType::Heading;
inline constexpr NodeType T_THEMATIC_BREAK = NodeType::ThematicBreak;
inline constexpr NodeType T_CODE_BLOCK = NodeType::CodeBlock;
inline constexpr NodeType T_HTML_BLOCK = NodeType::HtmlBlock;
inline constexpr NodeType T_BLOCK_QUOTE = NodeType::BlockQuote;
inline constexpr NodeType T_LIST = NodeType::List;
inline constexpr NodeType T_ITEM = NodeType::Item;
inline constexpr NodeType T_TABLE = NodeType::Table;
inline constexpr NodeType T_TABLE_ROW = NodeType::TableRow;
inline constexpr NodeType T_TABLE_CELL = NodeType::TableCell;
inline constexpr NodeType T_TEXT = NodeType::Text;
inline constexpr NodeType T_SOFTBREAK = NodeType::Softbreak;
inline constexpr NodeType T_LINEBREAK = NodeType::Linebreak;
inline constexpr NodeType T_CODE = NodeType::Code;
inline constexpr NodeType T_EMPH = NodeType::Emph;
inline constexpr NodeType T_STRONG = NodeType::Strong;
inline constexpr NodeType T_LINK = NodeType::Link;
inline constexpr NodeType T_IMAGE = NodeType::Image;
inline constexpr NodeType T_HTML_INLINE = NodeType::HtmlInline;
inline constexpr NodeType T_STRIKETHROUGH = NodeType::Strikethrough;
inline constexpr NodeType T_MATH_INLINE = NodeType::MathInline;
inline constexpr NodeType T_MATH_BLOCK = NodeType::MathBlock;
inline constexpr NodeType T_FOOTNOTE_REF = NodeType::FootnoteRef;
inline constexpr NodeType T_FOOTNOTE_DEF = NodeType::FootnoteDef;
inline constexpr NodeType T_ADMONITION = NodeType::Admonition;
inline constexpr NodeType T_HIGHLIGHT = NodeType::Highlight;
inline constexpr NodeType T_SUBSCRIPT = NodeType::Subscript;
inline constexpr NodeType T_SUPERSCRIPT = NodeType::Superscript;

// The kind's name as written in the tree's text forms: "code_block", "table_cell", …
std::string_view typeName(NodeType type);
// The kind for a name, or nothing for an unknown name.
std::optional<NodeType> typeFromName(std::string_view name);

// A set of node kinds, one bit per kind.
class KindSet {
 public:
  constexpr KindSet() = default;
  constexpr KindSet(std::initializer_list<NodeType> kinds) {
    for (NodeType k : kinds) bits_ |= bit(k);
  }
  constexpr bool contains(NodeType k) const { return (bits_ & bit(k)) != 0; }
  constexpr KindSet operator|(KindSet o) const { KindSet s; s.bits_ = bits_ | o.bits_; return s; }

 private:
  static constexpr std::uint32_t bit(NodeType k) { return 1u << static_cast<unsigned>(k); }
  std::uint32_t bits_ = 0;
};

inline constexpr KindSet BLOCK_CONTAINERS{
    T_DOCUMENT, T_BLOCK_QUOTE, T_LIST, T_ITEM, T_TABLE, T_TABLE_ROW, T_ADMONITION, T_FOOTNOTE_DEF};
inline constexpr KindSet INLINE_CONTAINERS{
    T_PARAGRAPH, T_HEADING, T_EMPH, T_STRONG, T_LINK, T_IMAGE, T_STRIKETHROUGH,
    T_TABLE_CELL, T_HIGHLIGHT, T_SUBSCRIPT, T_SUPERSCRIPT};
inline constexpr KindSet CONTAINERS = BLOCK_CONTAINERS | INLINE_CONTAINERS;

constexpr bool isContainerType(NodeType type) { return CONTAINERS.contains(type); }

// ---------------------------------------------------------------------------
// Nodes

// Start line and column, end line and column, all 1-based.
struct SourcePos {
  int startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
  bool operator==(const SourcePos&) const = default;
};

enum class ListType : std::uint8_t { None, Bullet, Ordered };
enum class Align : std::uint8_t { None, Left, Center, Right };
// "left", "center", "right", or "" for none.
std::string_view alignName(Align a);

struct NodeData;

// Fields of the rarer kinds (code and HTML blocks, lists and items, links and
// images, tables, footnote references, admonitions), kept apart so that the
// many text and inline nodes of a large document stay small.
struct NodeExtra {
  std::string_view info;
  std::string_view destination;
  std::string_view title;
  std::span<const Align> align;
  NodeData* data = nullptr;  // extension results; owned by the tree
  std::optional<long> listStart;
  int fenceLength = 0;
  int fenceOffset = 0;
  int htmlBlockType = 0;
  int listPadding = 0;
  int listMarkerOffset = 0;
  ListType listType = ListType::None;
  bool listTight = true;
  char listDelimiter = 0;
  char listBulletChar = 0;
  std::optional<bool> checked;
  bool isFenced = false;
  char fenceChar = 0;
};

// The kinds whose nodes carry a NodeExtra.
inline constexpr KindSet KINDS_WITH_EXTRA{T_CODE_BLOCK, T_HTML_BLOCK, T_LIST, T_ITEM, T_LINK,
                                          T_IMAGE, T_TABLE, T_FOOTNOTE_REF, T_ADMONITION};

// One node of any kind. Text fields are views into storage owned by the node's
// `Tree`; a view whose data pointer is null stands for an absent value.
struct Node {
  explicit Node(NodeType t) : type(t) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Node* parent = nullptr;
  Node* firstChild = nullptr;
  Node* lastChild = nullptr;
  Node* prev = nullptr;
  Node* next = nullptr;
  std::string_view literal;
  NodeExtra* extra = nullptr;  // set for KINDS_WITH_EXTRA
  std::optional<SourcePos> sourcepos;
  NodeType type;
  bool open = true;
  bool isHeader = false;
  bool _mdTrustedHtml = false;
  Align cellAlign = Align::None;
  std::int8_t delimiterCount = 0;
  std::int16_t level = 0;

  bool isContainer() const { return isContainerType(type); }

  // The raw text gathered for a paragraph, heading or table cell between block
  // and inline parsing, stored in the tree (text nodes become views into it).
  // These kinds have no literal, so the two share a slot.
  std::string_view& stringContent() { return literal; }
  std::string_view stringContent() const { return literal; }

  // The rarer fields: read on any node (defaults when it has none), edit on
  // nodes of KINDS_WITH_EXTRA.
  const NodeExtra& ext() const { return extra ? *extra : kNoExtra; }
  NodeExtra& edit() {
    if (!extra) throw std::logic_error("Node::edit: this kind has no such fields");
    return *extra;
  }

  // Linking. Each first detaches the node being placed.
  void appendChild(Node* child);
  void prependChild(Node* child);
  void insertAfter(Node* sibling);
  void insertBefore(Node* sibling);
  void unlink();

 private:
  static const NodeExtra kNoExtra;
};

// Inline: parsers call it once per node they make.
inline void Node::appendChild(Node* child) {
  if (child->parent || child->prev || child->next) child->unlink();
  child->parent = this;
  if (lastChild) {
    lastChild->next = child;
    child->prev = lastChild;
    lastChild = child;
  } else {
    firstChild = child;
    lastChild = child;
  }
}

inline bool isNull(std::string_view s) { return s.data() == nullptr; }

// What extensions record on a node: footnote references (`id`, `num`) and
// admonitions (`kind`, `title`).
struct NodeData {
  std::string_view id;
  int num = 0;
  std::string_view kind;
  std::string_view title;
};

// Front matter cut from the top of a source; `lang` is "yaml", "toml" or "json".
struct FrontMatter {
  std::string lang;
  std::string content;
};
// Footnote definitions by id, and the ids in order of first reference.
struct Footnotes {
  std::unordered_map<std::string, std::string> defs;
  std::vector<std::string> order;
};

// Link reference definitions by normalised label.
struct LinkRef {
  std::string destination;
  std::optional<std::string> title;  // absent when empty
};
using RefMap = std::unordered_map<std::string, LinkRef>;

// Owns a document's nodes and strings; destroying it frees everything without
// recursion, whatever the depth.
class Tree {
 public:
  Tree();
  ~Tree();
  Tree(Tree&&) noexcept;
  Tree& operator=(Tree&&) noexcept;

  Node* document = nullptr;
  // The document's data: references, and what extensions found.
  RefMap refmap;
  std::optional<FrontMatter> frontmatter;
  std::optional<Footnotes> footnotes;
  // Size of the source parsed into this tree: what output buffers reserve.
  std::size_t sourceBytes = 0;

  // A detached node owned by this tree.
  Node* makeNode(NodeType type, const SourcePos* pos = nullptr);
  // A copy of text that lives as long as the tree.
  std::string_view store(std::string_view text);
  std::span<const Align> storeAlign(std::span<const Align> align);
  // An html_inline / html_block node that the safe renderer still emits.
  Node* trustedHtmlInline(std::string_view html);
  Node* trustedHtmlBlock(std::string_view html);
  // Fresh data for a node, owned by this tree.
  NodeData* makeData();
  // Keeps `other`'s nodes and strings alive as long as this tree, so that its
  // nodes may be moved in here. `other` is left empty.
  void absorb(Tree&& other);

 private:
  struct Arena;
  std::unique_ptr<Arena> arena_;
};

// ---------------------------------------------------------------------------
// Traversal

struct WalkEvent {
  Node* node;
  bool entering;
};

// Event walker: a container yields entering, its children, then exit; a leaf
// yields one entering event. The order follows the current links, so a pass may
// edit around the current node as long as it resumes at a linked node.
class Walker {
 public:
  explicit Walker(Node* root, KindSet containers = CONTAINERS)
      : root_(root), current_(root), containers_(containers) {}
  inline std::optional<WalkEvent> next();
  void resumeAt(Node* node, bool entering);

 private:
  Node* root_;
  Node* current_;
  bool entering_ = true;
  KindSet containers_;
};

// Inline: every renderer and pass runs it once per node.
std::optional<WalkEvent> Walker::next() {
  Node* cur = current_;
  bool entering = entering_;
  if (!cur) return std::nullopt;
  if (entering && containers_.contains(cur->type)) {
    if (cur->firstChild) {
      current_ = cur->firstChild;
    } else {
      entering_ = false;  // an empty container's exit event comes next
    }
  } else if (cur == root_) {
    current_ = nullptr;
  } else if (!cur->next) {
    current_ = cur->parent;
    entering_ = false;
  } else {
    current_ = cur->next;
    entering_ = true;
  }
  return WalkEvent{cur, entering};
}

// A walker over chosen container sets (extensions with their own kinds).
struct LocalWalkerFactory {
  KindSet containers;
  Walker operator()(Node* root) const { return Walker(root, containers); }
};
LocalWalkerFactory createLocalWalker(KindSet blockContainers, KindSet inlineContainers);

// Visitor walker: handlers per kind plus one for every kind ("*").
class VisitContext {
 public:
  int depth = 0;
  Node* parent = nullptr;
  void stop() { stopped_ = true; }
  void skipChildren() { skip_ = true; }

 private:
  friend class VisitorWalker;
  bool stopped_ = false;
  bool skip_ = false;
};
using VisitFn = std::function<void(Node*, VisitContext&)>;
struct Visitor {
  VisitFn enter;
  VisitFn exit;
};
struct Visitors {
  Visitor any;                      // "*"
  Visitor byKind[kNodeTypeCount];   // indexed by NodeType
  Visitor& operator[](NodeType t) { return byKind[static_cast<int>(t)]; }
  const Visitor& operator[](NodeType t) const { return byKind[static_cast<int>(t)]; }
};
struct WalkerExtension {
  Visitors visitors;
};

class VisitorWalker {
 public:
  // Adds each extension not yet present (by identity); null is ignored.
  VisitorWalker& use(std::initializer_list<const WalkerExtension*> extensions);
  // Enter handlers run extensions first then the caller's; exit handlers the reverse.
  void walk(Node* root, const Visitors& visitors) const;
  std::vector<const WalkerExtension*> extensions() const { return extensions_; }
  bool hasExtensions() const { return !extensions_.empty(); }

 private:
  std::vector<const WalkerExtension*> extensions_;
};
// Walks with one set of visitors; nothing for a null root.
void walk(Node* root, const Visitors& visitors);
VisitorWalker createWalker();

// ---------------------------------------------------------------------------
// Tree editing

Node* replaceNode(Node* oldNode, Node* newNode);  // returns newNode
Node* wrapNode(Node* node, Node* wrapper);        // returns wrapper
void flattenNode(Node* node);                     // children move to where it was
Node* findFirst(Node* root, const std::function<bool(const Node*)>& predicate);
std::vector<Node*> findAll(Node* root, const std::function<bool(const Node*)>& predicate);
// A copy owned by `tree`; with `deep`, descendants too (no recursion). The
// trusted-HTML mark is not copied.
Node* cloneNode(Tree& tree, const Node* node, bool deep);

// ---------------------------------------------------------------------------
// Errors

// A context value that is neither text, number nor null: JSON text (`true`, `[…]`, `{…}`).
struct RawJson {
  std::string text;
  bool operator==(const RawJson&) const = default;
};
using ContextValue = std::variant<std::string, double, std::nullptr_t, RawJson>;
struct ContextEntry {
  std::string key;
  ContextValue value;
};
using ErrorContext = std::vector<ContextEntry>;

// Coded error of the engine and the page builder; callers test `code()`.
class MdError : public std::runtime_error {
 public:
  MdError(std::string code, const std::string& message, ErrorContext context = {},
          std::string name = "MdError");
  const std::string& code() const { return code_; }
  std::string message() const { return what(); }
  const ErrorContext& context() const { return context_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // The value of a context key, or nothing.
  const ContextValue* find(std::string_view key) const;

 private:
  std::string code_;
  ErrorContext context_;
  std::string name_;
};
class ContractError : public MdError {
 public:
  ContractError(std::string code, const std::string& message, ErrorContext context = {})
      : MdError(std::move(code), message, std::move(context), "ContractError") {}
};
class RenderError : public MdError {
 public:
  RenderError(std::string code, const std::string& message, ErrorContext context = {})
      : MdError(std::move(code), message, std::move(context), "RenderError") {}
};
class ParseError : public MdError {
 public:
  ParseError(std::string code, const std::string& message, ErrorContext context = {})
      : MdError(std::move(code), message, std::move(context), "ParseError") {}
};
bool isMdError(const std::exception& e);
// A number as the messages print it: integers without a fraction, "Infinity".
std::string formatNumber(double value);

// ---------------------------------------------------------------------------
// Parsing

inline constexpr double kUnlimited = std::numeric_limits<double>::infinity();

struct InlineOptions {
  bool smart = false;              // curly quotes
  bool smartDashes = false;        // en/em dashes and ellipsis
  bool extendedAutolinks = true;   // bare www., http(s)://, ftp://, e-mail
  bool sourcepos = false;          // positions on inline nodes
};
struct InlineFlags {
  bool math = false;  // $…$ and $$…$$ spans
};

// Parses inline content of one block at a time; reusable across calls.
class InlineParser {
 public:
  explicit InlineParser(InlineOptions options = {});
  ~InlineParser();
  InlineParser(InlineParser&&) noexcept;
  InlineParser& operator=(InlineParser&&) noexcept;
  // Replaces the block's children with inline nodes made from its stringContent.
  void parse(Tree& tree, Node* block, const RefMap& refmap, InlineFlags flags = {});
  const InlineOptions& options() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Called for each paragraph, heading and table cell, in exit order.
using InlineParseFn = std::function<void(Tree&, Node* block, const RefMap&)>;

struct BlockOptions {
  double maxDepth = kUnlimited;  // block nesting limit
};
// Block structure of `input` (any bytes; invalid UTF-8 becomes U+FFFD), then
// tables and task lists, then `inlineParser` on each inline block (without one,
// paragraphs and headings get a single text child).
Tree parseBlocks(std::string_view input, const BlockOptions& options,
                 const InlineParseFn& inlineParser = {});

struct ParseOptions {
  InlineOptions inlines;
  InlineFlags flags;
  double maxDepth = 1000;
};
// Block and inline parsing together.
Tree parse(std::string_view input, const ParseOptions& options = {});

// ---------------------------------------------------------------------------
// Rendering

struct RenderOptions {
  bool safe = true;               // drop untrusted raw HTML, blank unsafe URLs
  bool allowDataImage = false;    // in safe mode, data:image/… URLs are safe
  std::string softbreak = "\n";
  bool disallowedRawHtml = true;  // neutralise <script>, <style>, … in raw HTML
};
// The HTML fragment for `root` (any node; a subtree renders on its own).
std::string renderHtml(const Node* root, const RenderOptions& options = {});
// Same, appended to `out`.
void renderHtml(const Node* root, const RenderOptions& options, std::string& out);
// Same, handed to `sink` in pieces of about 64 KiB: constant memory for any size.
using HtmlSink = std::function<void(std::string_view piece)>;
void renderHtml(const Node* root, const RenderOptions& options, const HtmlSink& sink);

// The CommonMark XML form of the tree; `indent` spaces per level.
std::string renderXml(const Node* root, int indent = 2);
// The tree written back as Markdown.
std::string renderMarkdown(const Node* root);

// ---------------------------------------------------------------------------
// Engine facade: parse and render with limits, extensible by wrapping

struct EngineOptions {
  InlineOptions inlines;
  // Limits: each taken when +infinity or a finite number >= 0, else the default.
  double maxDepth = 1000;
  double maxNodes = 100000;
  double maxUrlLength = 8192;  // UTF-16 units
  RenderOptions render;
  bool sanitize = false;  // pass rendered HTML through `sanitizer`
  // The HTML sanitiser; without one `sanitize` does nothing.
  std::function<std::string(std::string_view html)> sanitizer;
};
// Per-call render options; unset fields take the engine's.
struct RenderOverrides {
  std::optional<bool> safe;
  std::optional<bool> allowDataImage;
  std::optional<std::string> softbreak;
  std::optional<bool> disallowedRawHtml;
  std::optional<bool> sanitize;
};

class Engine;
// An engine extension: `install` wraps the engine's current parse and render.
class Extension {
 public:
  virtual ~Extension() = default;
  virtual std::string_view name() const = 0;
  virtual void install(Engine& engine) const = 0;
  // True when the inline parser must read $…$ math spans for it.
  virtual bool declaresMath() const { return false; }
};

class Engine {
 public:
  using ParseFn = std::function<Tree(std::string_view source)>;
  using RenderFn = std::function<std::string(Tree& tree, const RenderOverrides& overrides)>;

  explicit Engine(const EngineOptions& options = {});
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  Engine(Engine&&) = default;
  Engine& operator=(Engine&&) = default;

  Tree parse(std::string_view source) const { return parseFn(source); }
  std::string render(Tree& tree, const RenderOverrides& overrides = {}) const {
    return renderFn(tree, overrides);
  }
  // Current parse then current render, so installed extensions take part.
  std::string renderHtml(std::string_view source, const RenderOverrides& overrides = {}) const;
  std::string renderHtml(Tree& tree, const RenderOverrides& overrides = {}) const;
  // The current parse, then the tree written back as Markdown.
  std::string renderMarkdown(std::string_view source) const;
  std::string renderMarkdown(const Tree& tree) const;
  // Installs each extension once (by name); null raises "md/use-bad-extension".
  // A failing install leaves the extension listed.
  Engine& use(std::shared_ptr<const Extension> extension);
  const std::vector<std::shared_ptr<const Extension>>& extensions() const;
  const EngineOptions& options() const;

  // The current operations; an extension's install captures and replaces them.
  ParseFn parseFn;
  RenderFn renderFn;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

// A new independent engine; limit options outside their domain take the defaults.
Engine createMd(const EngineOptions& options = {});
// Raises "md/limit-exceeded" when the tree breaks a limit (node count, depth, URL length).
void validateTree(const Tree& tree, double maxNodes, double maxDepth, double maxUrlLength);

// ---------------------------------------------------------------------------
// Text primitives

// & < > " → entities; everything else unchanged.
std::string escapeHtml(std::string_view text);
void escapeHtml(std::string_view text, std::string& out);
inline std::string escapeXml(std::string_view text) { return escapeHtml(text); }
// The reverse of escapeHtml (&amp; last).
std::string unescapeHtml(std::string_view text);
// A backslash before each regular-expression metacharacter.
std::string escapeForRegex(std::string_view text);
// Renderer URL form: safe characters and %XX kept, the rest as UTF-8 %XX, then escaped.
void encodeUrl(std::string_view url, std::string& out);
std::string encodeUrl(std::string_view url);

// Character references: strict needs the semicolon, lenient does not.
std::string decodeHtmlStrict(std::string_view text);
std::string decodeHtml(std::string_view text);
// Numeric reference rules: 0, surrogates and out-of-range give U+FFFD; 0x80–0x9F remap.
char32_t decodeCodePoint(long long codePoint);
// The characters of a named reference (without & and ;), or nothing.
std::optional<std::string_view> lookupEntity(std::string_view name);

// Percent-encodes all but the URL safe set, never encoding %XX twice.
// `extraSafe` adds characters to the safe set.
std::string encodeSafe(std::string_view text, std::string_view extraSafe = {});
// Percent-decodes as UTF-8; malformed input is returned unchanged.
std::string decodeSafe(std::string_view text);
// Resolves backslash escapes and character references.
std::string unescapeString(std::string_view text);
// The stored form of every destination: encodeSafe.
std::string normalizeURI(std::string_view text);
// Reference label key: trimmed, inner white space collapsed, case folded.
std::string normalizeLabel(std::string_view label);

// ASCII punctuation that a backslash may escape.
constexpr bool isEscapable(unsigned char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

}  // namespace pw::md
