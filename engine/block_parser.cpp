/*
 * Builds the block tree of a Markdown document one line at a time. parseBlocks repairs invalid
 * UTF-8, cuts the input into lines with scanLine and hands each to BlockParser::incorporateLine.
 * For each line, incorporateLine matches the open blocks from the root inward through
 * continueBlock, tries new block starts, then gives the rest of the line to the tip or opens a
 * paragraph. The per-line cursor (offset, column, nextNonspace, indent) lives in the parser and
 * moves through its advance methods, as parseListMarker does. After finish() closes every block,
 * tables and task lists are detected and inline content is parsed for each queued paragraph,
 * heading and table cell.
 */
#include "block_parser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "unicode.h"

namespace pw::md {

namespace block {

namespace {

// A number as JavaScript prints it, for messages ("1000", "2.5", "1e+21").
std::string jsNumber(double v) {
  char buf[64];
  std::to_chars_result r;
  // Whole numbers below 1e21 are written in fixed notation, 1000 as "1000"; others take the
  // shortest round-trip form such as "2.5".
  if (v == std::floor(v) && std::fabs(v) < 1e21) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  } else {
    r = std::to_chars(buf, buf + sizeof buf, v);
  }
  std::string s(buf, r.ptr);
  // JavaScript writes exponents without leading zeros: 1e-7, not 1e-07.
  if (auto e = s.find('e'); e != std::string::npos) {
    // e + 2 skips the exponent sign, so "1e-07" loses its zero and becomes "1e-7"; the last digit
    // is always kept.
    std::size_t digits = e + 2;
    while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
  }
  return s;
}

// Characters that may begin a block start when the line is not indented.
bool maybeSpecial(int c) {
  // incorporateLine skips tryBlockStarts for unindented lines whose first non-space character is
  // not listed here.
  switch (c) {
    case '#': case '`': case '~': case '*': case '+': case '_': case '=': case '<': case '>':
    case '-': case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
    case '8': case '9':
      return true;
    default:
      return false;
  }
}

}  // namespace

BlockParser::BlockParser(Tree& t, double limit)
    : tree(t), doc(t.document), tip(t.document), maxDepth(limit) {
  doc->sourcepos = SourcePos{1, 1, 0, 0};
  open.reserve(32);
  open.push_back({doc});
}

int BlockParser::unitsBefore(std::size_t i) const {
  // Columns are counted in UTF-16 units; on an all-ASCII line that equals the byte index.
  if (lineAscii) return static_cast<int>(i);
  return static_cast<int>(unicode::utf16Length(currentLine.substr(0, i)));
}

void BlockParser::findNextNonspace() {
  std::size_t i;
  int cols;
  // Deeply nested containers rescan the same leading spaces once per level;
  // a scan that crossed no tab answers every later start inside its range.
  if (nnLine_ == lineNumber && !nnTab_ && offset >= nnFrom_ && offset <= nnAt_) {
    i = nnAt_;
    cols = column + static_cast<int>(nnAt_ - offset);
  } else {
    i = offset;
    cols = column;
    bool tab = false;
    const std::size_t n = currentLine.size();
    while (i < n) {
      const char c = currentLine[i];
      if (c == ' ') {
        ++i;
        ++cols;
      } else if (c == '\t') {
        ++i;
        // Tabs advance to the next multiple of four: from column 2 a tab reaches 4.
        cols += 4 - cols % 4;
        tab = true;
      } else {
        break;
      }
    }
    nnLine_ = lineNumber;
    nnFrom_ = offset;
    nnAt_ = i;
    nnTab_ = tab;
  }
  const int c = peek(i);
  // Blank means only spaces and tabs remain from the offset.
  blank = c == -1 || c == '\n' || c == '\r';
  nextNonspace = i;
  nextNonspaceColumn = cols;
  // indent is measured from the current column, so it is relative to the container already
  // matched.
  indent = cols - column;
  indented = indent >= 4;
}

void BlockParser::advanceOffset(std::size_t count, bool columns) {
  const std::size_t n = currentLine.size();
  // With columns set, a tab may be consumed partly: at column 1 with count 1, its three columns
  // exceed the count, so column becomes 2, offset stays on the tab and partiallyConsumedTab is
  // set. Without it each tab is one step however wide.
  while (count > 0 && offset < n) {
    if (currentLine[offset] == '\t') {
      const std::size_t toTab = static_cast<std::size_t>(4 - column % 4);
      if (columns) {
        partiallyConsumedTab = toTab > count;
        const std::size_t step = toTab > count ? count : toTab;
        column += static_cast<int>(step);
        if (!partiallyConsumedTab) ++offset;
        count -= step;
      } else {
        partiallyConsumedTab = false;
        column += static_cast<int>(toTab);
        ++offset;
        --count;
      }
    } else {
      partiallyConsumedTab = false;
      ++offset;
      ++column;
      --count;
    }
  }
}

void BlockParser::advanceNextNonspace() {
  offset = nextNonspace;
  column = nextNonspaceColumn;
  partiallyConsumedTab = false;
}

void BlockParser::addLine() {
  std::string& content = tipText;
  // Example: from column 2, two spaces are added and the offset moves past the tab.
  if (partiallyConsumedTab) {
    ++offset;  // the rest of the tab becomes spaces
    content.append(static_cast<std::size_t>(4 - column % 4), ' ');
  }
  if (offset < currentLine.size()) content.append(currentLine.substr(offset));
  content.push_back('\n');
}

Node* BlockParser::addChild(NodeType type, std::size_t atOffset) {
  while (!canContain(tip->type, type)) finalize(tip, lineNumber - 1);
  // Depth counts every open block including the document and is checked before the new node is
  // pushed: with a limit of 2 and two blocks open below the document, the next child throws.
  const double depth = static_cast<double>(open.size());
  if (depth > maxDepth) {
    throw ContractError("md/limit-exceeded",
                        "md.parse: nesting depth exceeded limit (" + jsNumber(maxDepth) + ")",
                        {{"kind", std::string("maxDepth")}, {"limit", maxDepth}, {"depth", depth}});
  }
  const SourcePos pos{lineNumber, unitsBefore(atOffset) + 1, 0, 0};
  Node* node = tree.makeNode(type, &pos);
  tip->appendChild(node);
  open.push_back({node});
  // Paragraphs and headings are queued for the inline pass and items for the task-list pass, in
  // the order they open.
  if (type == T_PARAGRAPH || type == T_HEADING) {
    inlineBlocks.push_back(node);
  } else if (type == T_ITEM) {
    items.push_back(node);
  }
  tip = node;
  return node;
}

void BlockParser::closeUnmatchedBlocks() {
  // allClosed makes this run at most once per line; it closes blocks from the old tip up to the
  // last container the line matched.
  if (allClosed) return;
  while (oldtip != lastMatchedContainer) {
    Node* parent = oldtip->parent;
    finalize(oldtip, lineNumber - 1);
    oldtip = parent;
  }
  allClosed = true;
}

void BlockParser::finalize(Node* block, int line) {
  Node* above = block->parent;
  block->open = false;
  block->sourcepos->endLine = line;
  // lastLineLength still holds the previous line's length unless the caller updated it first, as
  // the HTML end check does.
  block->sourcepos->endColumn = lastLineLength;
  finalizeBlock(*this, block);
  // Only the tip is ever finalised, so the open chain loses its last entry.
  if (!open.empty() && open.back().node == block) open.pop_back();
  tip = above;
}

bool BlockParser::scanThematicBreak() {
  // A failed scan stopped at `kill`; a later start before it stops there too.
  if (thematicBreakLine_ == lineNumber && thematicBreakKill_ > nextNonspace) return false;
  const int marker = peek(nextNonspace);
  std::size_t i = nextNonspace;
  if (marker == '*' || marker == '_' || marker == '-') {
    int count = 0;
    const std::size_t n = currentLine.size();
    for (; i < n; ++i) {
      const char c = currentLine[i];
      if (c == marker) {
        ++count;
      } else if (c != ' ' && c != '\t') {
        break;
      }
    }
    // A break needs three or more markers with only spaces and tabs between them to the end of the
    // line: "- - -" passes, while "--a" fails and stores the index of 'a' as the kill point.
    if (count >= 3 && i == n) return true;
  }
  thematicBreakLine_ = lineNumber;
  thematicBreakKill_ = i;
  return false;
}

void BlockParser::incorporateLine(std::string_view line, bool ascii, bool hasNul) {
  // Each NUL is replaced in a private copy, which currentLine then views for the rest of the line;
  // the line stops counting as ASCII, so column units are found by decoding.
  if (hasNul) {
    lineBuffer_.clear();
    for (char c : line) {
      if (c == '\0') {
        lineBuffer_.append("\xEF\xBF\xBD");
      } else {
        lineBuffer_.push_back(c);
      }
    }
    line = lineBuffer_;
    ascii = false;
  }
  currentLine = line;
  lineAscii = ascii;
  offset = 0;
  column = 0;
  blank = false;
  partiallyConsumedTab = false;
  oldtip = tip;
  ++lineNumber;

  // Match the open blocks from the outside in.
  Node* container = doc;
  std::size_t depth = 0;
  // open[0] is the document, which every line matches, so matching starts at open[1].
  while (depth + 1 < open.size()) {
    container = open[depth + 1].node;
    findNextNonspace();
    const int result = continueBlock(*this, depth + 1);
    if (result == kMatched) {
      ++depth;
      continue;
    }
    if (result == kNotMatched) {
      // On the first failure the container falls back to the last matched block.
      container = open[depth].node;
      break;
    }
    // The continuation took the whole line; no new starts or text follow.
    if (result == kLineConsumed) return;
    throw ContractError("md/parse-error", "continue returned illegal value");
  }

  allClosed = container == oldtip;
  // closeUnmatchedBlocks stops at this container.
  lastMatchedContainer = container;

  // New block starts.
  bool matchedLeaf = container->type != T_PARAGRAPH && acceptsLines(container->type);
  while (!matchedLeaf) {
    findNextNonspace();
    // An unindented line not starting with a possible block marker cannot open a block, so the
    // start handlers are skipped.
    if (!indented && !maybeSpecial(peek(nextNonspace))) {
      advanceNextNonspace();
      break;
    }
    const int result = tryBlockStarts(*this, container);
    if (result == 0) {
      advanceNextNonspace();
      break;
    }
    container = tip;
    // Result 2 means the new block is a leaf, so the search stops; any other non-zero result keeps
    // looking for nested starts inside the new tip.
    if (result == 2) matchedLeaf = true;
  }

  // The rest of the line.
  const int lineUnits = unitsBefore(currentLine.size());
  // Lazy continuation: unmatched blocks stay open and the text joins the paragraph at the tip.
  if (!allClosed && !blank && tip->type == T_PARAGRAPH) {
    addLine();  // lazy paragraph continuation
  } else {
    closeUnmatchedBlocks();
    if (acceptsLines(container->type)) {
      addLine();
      // HTML blocks of types 1–5 end on the line that holds their end marker, and that line
      // belongs to the block; lastLineLength is set first so the end column is this line's.
      if (container->type == T_HTML_BLOCK && container->ext().htmlBlockType >= 1 &&
          container->ext().htmlBlockType <= 5 &&
          htmlBlockEnds(container->ext().htmlBlockType, currentLine.substr(offset))) {
        lastLineLength = lineUnits;
        finalize(container, lineNumber);
      }
    } else if (offset < currentLine.size() && !blank) {
      addChild(T_PARAGRAPH, offset);
      advanceNextNonspace();
      const std::size_t index = inlineBlocks.size() - 1;
      // A paragraph opening with '[' may begin with link reference definitions and is also a table
      // candidate; one holding '|' is only a table candidate.
      if (peek(offset) == '[') {
        definitionCandidates.push_back(index);
        tableCandidates.push_back(index);  // its first row may follow the definitions
      } else if (currentLine.find('|', offset) != std::string_view::npos) {
        tableCandidates.push_back(index);
      }
      addLine();
    }
  }
  // Kept for the end column of blocks finalised on the next line.
  lastLineLength = lineUnits;
}

void BlockParser::finish() {
  // Finalising the tip moves tip to its parent, so the loop closes every open block up to and
  // including the document.
  const int lines = lineNumber;
  while (tip) finalize(tip, lines);
}

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kBelow0E = 0x0E0E0E0E0E0E0E0Eull;

// End of the line starting at `from`; notes non-ASCII bytes and U+0000.
std::size_t scanLine(std::string_view s, std::size_t from, bool& ascii, bool& hasNul) {
  // ascii and hasNul are only ever set here, never cleared, so the caller resets them for each
  // line.
  const std::size_t n = s.size();
  std::size_t i = from;
  for (;;) {
    // Eight bytes at a time while none is a control below 0x0E or non-ASCII.
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      // A flagged word only ends the fast loop; the byte loop below then checks those bytes one by
      // one.
      if (((w - kBelow0E) | w) & kHighBits) break;
      i += 8;
    }
    // The byte loop covers at most eight bytes before the word loop resumes.
    const std::size_t stop = i + 8 < n ? i + 8 : n;
    for (; i < stop; ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x80) {
        ascii = false;
      } else if (c == '\n' || c == '\r') {
        return i;
      } else if (c == 0) {
        hasNul = true;
      }
    }
    if (i >= n) return n;
  }
}

}  // namespace

}  // namespace block

Tree parseBlocks(std::string_view input, const BlockOptions& options,
                 const InlineParseFn& inlineParser) {
  std::string repaired;
  std::string_view src = input;
  // Invalid UTF-8 is repaired into a copy, while sourceBytes records the size of the input as
  // given.
  if (!unicode::isValidUtf8(input)) {
    repaired = unicode::toValidUtf8(input);
    src = repaired;
  }

  Tree tree;
  tree.sourceBytes = input.size();
  block::BlockParser parser(tree, options.maxDepth);
  const std::size_t n = src.size();
  std::size_t pos = 0;
  for (;;) {
    bool ascii = true, hasNul = false;
    const std::size_t end = block::scanLine(src, pos, ascii, hasNul);
    parser.incorporateLine(src.substr(pos, end - pos), ascii, hasNul);
    // Example: "a\n" gives the single line "a", and empty input still passes one empty line to the
    // parser.
    if (end >= n) break;
    // A CR LF pair counts as one line ending; a lone CR or LF is one byte.
    pos = end + (src[end] == '\r' && end + 1 < n && src[end + 1] == '\n' ? 2 : 1);
    // A final line feed ends the last line; it does not start another.
    if (pos >= n && src[n - 1] == '\n') break;
  }
  parser.finish();

  // Tables and task lists are detected after all blocks are finalised, from the queues filled
  // while parsing.
  block::detectTables(tree, parser.inlineBlocks, parser.tableCandidates);
  block::detectTaskLists(parser.items);

  // Document order is also the order of exit events here: none of these
  // blocks contains another.
  auto each = [&](auto&& visit) {
    for (Node* node : parser.inlineBlocks) {
      // Blocks detached from the tree since they were queued are skipped; a table stands for its
      // cells, visited row by row.
      if (!node->parent) continue;
      if (node->type != T_TABLE) {
        visit(node);
        continue;
      }
      for (Node* row = node->firstChild; row; row = row->next) {
        for (Node* cell = row->firstChild; cell; cell = cell->next) visit(cell);
      }
    }
  };
  if (inlineParser) {
    each([&](Node* node) { inlineParser(tree, node, tree.refmap); });
  } else {
    // Without an inline parser each paragraph and heading gets one text child holding its content
    // minus trailing line feeds; table cells get no children.
    each([&](Node* node) {
      if (node->type == T_TABLE_CELL) return;
      std::string_view text = node->stringContent();
      while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
      Node* child = tree.makeNode(T_TEXT);
      child->literal = tree.store(text);
      node->appendChild(child);
      // The raw content is cleared once it has been stored in the text node.
      node->stringContent() = {};
    });
  }
  return tree;
}

}  // namespace pw::md
