// Block parser internals shared by its translation units: the parser state with
// its line cursor, the per-kind behaviour, the block starts and the passes that
// run on the finished block tree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "md.h"

namespace pw::md::block {

// One block of the open chain document → tip.
struct OpenBlock {
  Node* node;
  bool afterBlank = false;  // lists: the last line this list saw was blank
};

// What a list marker says about its list and item.
struct ListData {
  ListType type = ListType::None;
  char bulletChar = 0;
  long start = 0;
  char delimiter = 0;
  int padding = 0;
  int markerOffset = 0;
};

// Continuation results of `continueBlock`.
inline constexpr int kMatched = 0;
inline constexpr int kNotMatched = 1;
inline constexpr int kLineConsumed = 2;

class BlockParser {
 public:
  BlockParser(Tree& tree, double maxDepth);

  Tree& tree;
  Node* doc;
  Node* tip;
  Node* oldtip = nullptr;
  Node* lastMatchedContainer = nullptr;
  bool allClosed = true;

  std::string_view currentLine;
  bool lineAscii = true;
  int lineNumber = 0;
  std::size_t offset = 0;
  int column = 0;
  std::size_t nextNonspace = 0;
  int nextNonspaceColumn = 0;
  int indent = 0;
  bool indented = false;
  bool blank = false;
  bool partiallyConsumedTab = false;
  int lastLineLength = 0;  // UTF-16 units
  double maxDepth;

  // Raw text gathered for the tip while it accepts lines (only the tip ever
  // does); stored in the tree when the tip closes.
  std::string tipText;

  // open[0] is the document, open.back() the tip; the index is the depth.
  std::vector<OpenBlock> open;

  // Blocks are created in document order, so the passes over the finished
  // tree work from these lists instead of walking it. Entries that left the
  // tree have no parent.
  std::vector<Node*> inlineBlocks;  // paragraphs and headings
  std::vector<Node*> items;
  // Indices into `inlineBlocks` of paragraphs that may hold definitions (they
  // start with `[`) and of those that may be tables (they may come to start
  // with a row holding `|`).
  std::vector<std::size_t> definitionCandidates;
  std::vector<std::size_t> tableCandidates;

  // Cursor: `peek` is -1 past the end of the line.
  int peek(std::size_t i) const {
    return i < currentLine.size() ? static_cast<unsigned char>(currentLine[i]) : -1;
  }
  // UTF-16 units of the current line before byte `i`.
  int unitsBefore(std::size_t i) const;
  void findNextNonspace();
  void advanceOffset(std::size_t count, bool columns);
  void advanceNextNonspace();
  void addLine();
  Node* addChild(NodeType type, std::size_t atOffset);
  void closeUnmatchedBlocks();
  void finalize(Node* block, int line);
  // True when the current line, at this point, is a lazy paragraph continuation.
  bool lazyParagraphContinuation() const {
    return !allClosed && !blank && tip->type == T_PARAGRAPH;
  }

  // `line` has no line terminator; `ascii` tells it holds no byte ≥ 0x80 and
  // `hasNul` that it contains U+0000.
  void incorporateLine(std::string_view line, bool ascii, bool hasNul);
  // Closes every open block at the end of the input.
  void finish();

  // Thematic break scan with its memo of the last failure on this line.
  bool scanThematicBreak();

 private:
  int nnLine_ = 0;
  std::size_t nnFrom_ = 0, nnAt_ = 0;
  bool nnTab_ = false;
  int thematicBreakLine_ = 0;
  std::size_t thematicBreakKill_ = 0;
  std::string lineBuffer_;  // the current line when U+0000 had to be replaced
};

// Per-kind behaviour (block_types.cpp).
int continueBlock(BlockParser& p, std::size_t depth);
void finalizeBlock(BlockParser& p, Node* block);
bool canContain(NodeType parent, NodeType child);
bool acceptsLines(NodeType type);

// Tries the eight block starts in order; 0 none, 1 container opened, 2 leaf opened.
int tryBlockStarts(BlockParser& p, Node* container);

// List markers (block_list_data.cpp).
bool parseListMarker(BlockParser& p, Node* container, ListData& data);
bool listsMatch(const Node* list, const ListData& data);
void applyListData(Node* node, const ListData& data);

// HTML block conditions 1–7 (block_html_patterns.cpp). `text` starts at the
// line's first non-space character for the start conditions.
bool htmlBlockStarts(int type, std::string_view text);
bool htmlBlockEnds(int type, std::string_view text);

// Passes over the closed tree, given its blocks in document order and the
// indices of the paragraphs worth a look. Definitions leave paragraphs
// (link_refs.cpp); a paragraph that becomes a table is replaced by the table
// in `inlineBlocks` (block_table.cpp).
void removeLinkReferenceDefinitions(const std::vector<Node*>& inlineBlocks,
                                    const std::vector<std::size_t>& candidates, RefMap& map);
void detectTables(Tree& tree, std::vector<Node*>& inlineBlocks,
                  const std::vector<std::size_t>& candidates);
void detectTaskLists(const std::vector<Node*>& items);  // block_task_list.cpp

// Table helpers, exposed for the tests.
struct DelimiterRow {
  bool ok = false;
  std::vector<Align> align;
};
DelimiterRow parseDelimiterRow(std::string_view line, int expectedCount = -1);
std::vector<std::string> splitRowCells(std::string_view line);

// Only space, tab, form feed, vertical tab, CR and LF.
inline bool isBlankContent(std::string_view s) {
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\f' && c != '\v' && c != '\r' && c != '\n') return false;
  }
  return true;
}

}  // namespace pw::md::block
