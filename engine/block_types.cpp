// Per-kind behaviour of open blocks: continuation, finalisation, nesting.
#include "block_parser.h"
#include "unicode.h"

namespace pw::md::block {

namespace {

bool isSpaceOrTab(int c) { return c == ' ' || c == '\t'; }

int continueBlockQuote(BlockParser& p) {
  if (p.indented || p.peek(p.nextNonspace) != '>') return kNotMatched;
  p.advanceNextNonspace();
  p.advanceOffset(1, false);
  // The marker is consumed exactly as startBlockQuote does it, with at most one following space or
  // tab.
  if (isSpaceOrTab(p.peek(p.offset))) p.advanceOffset(1, true);
  return kMatched;
}

// Runs of empty lines inside deeply nested lists would otherwise walk every
// level per line. From the second blank line in a row a list answers at once:
// a blank line already closed everything that blank lines close, so all that
// is left is to feed the empty line to an open code or HTML block.
int continueList(BlockParser& p, OpenBlock& list) {
  // afterBlank is kept per list. A non-blank line resets it, and the first blank line in a row
  // only sets it.
  if (!p.blank) {
    list.afterBlank = false;
    return kMatched;
  }
  if (!list.afterBlank) {
    list.afterBlank = true;
    return kMatched;
  }
  // An indented blank line still takes the usual walk through the deeper blocks.
  if (p.indent != 0) return kMatched;
  // The line is handled here without visiting deeper blocks. An open code or HTML tip gets an
  // empty line, and lastLineLength is set to the line's full UTF-16 length.
  if (p.tip->type == T_CODE_BLOCK || p.tip->type == T_HTML_BLOCK) p.tipText.push_back('\n');
  p.lastLineLength = p.unitsBefore(p.currentLine.size());
  return kLineConsumed;
}

int continueItem(BlockParser& p, Node* item) {
  if (p.blank) {
    // A blank line continues only an item that already has content.
    if (!item->firstChild) return kNotMatched;  // an empty item ends at a blank line
    p.advanceNextNonspace();
    return kMatched;
  }
  // Continuation lines need the marker offset plus its padding. For example, with "- foo" at
  // offset 0 and padding 2, a line needs at least two columns of indent, and those columns are
  // then consumed.
  const int width = item->ext().listMarkerOffset + item->ext().listPadding;
  if (p.indent < width) return kNotMatched;
  p.advanceOffset(static_cast<std::size_t>(width), true);
  return kMatched;
}

int continueCodeBlock(BlockParser& p, Node* code) {
  if (!code->ext().isFenced) {
    // Indented code continues on lines with at least four columns of indent, which are stripped.
    // Blank lines are also kept, and any other line ends the block.
    if (p.indent >= 4) {
      p.advanceOffset(4, true);
      return kMatched;
    }
    if (p.blank) {
      p.advanceNextNonspace();
      return kMatched;
    }
    return kNotMatched;
  }
  const std::string_view line = p.currentLine;
  // A closing fence uses the opening character, is indented by at most three columns, has a run of
  // at least three that is no shorter than the opener, and is followed only by blanks.
  if (p.indent <= 3 && p.peek(p.nextNonspace) == static_cast<unsigned char>(code->ext().fenceChar)) {
    std::size_t i = p.nextNonspace;
    while (i < line.size() && line[i] == code->ext().fenceChar) ++i;
    const std::size_t run = i - p.nextNonspace;
    if (run >= 3 && run >= static_cast<std::size_t>(code->ext().fenceLength)) {
      while (i < line.size() && isSpaceOrTab(line[i])) ++i;
      if (i == line.size()) {
        // This is the column just past the fence run, ignoring trailing blanks. The line is
        // consumed, so it is not added as content.
        p.lastLineLength = p.unitsBefore(p.offset) + p.indent + static_cast<int>(run);
        p.finalize(code, p.lineNumber);
        return kLineConsumed;
      }
    }
  }
  // Up to fenceOffset leading spaces or tabs are stripped. For example, with a fence indented 2,
  // the line "   x" keeps " x".
  for (int i = code->ext().fenceOffset; i > 0 && isSpaceOrTab(p.peek(p.offset)); --i) {
    p.advanceOffset(1, true);
  }
  return kMatched;
}

void finalizeFencedCode(BlockParser& p, Node* code) {
  const std::string& content = p.tipText;
  // The first gathered line is the info string, which is trimmed and unescaped. Without a newline
  // there is only the info line, so the literal is empty.
  const std::size_t lf = content.find('\n');
  const std::string_view first = std::string_view(content).substr(0, lf);
  code->edit().info = p.tree.store(unescapeString(unicode::trim(first)));
  code->literal = lf == std::string::npos ? p.tree.store("")
                                          : p.tree.store(std::string_view(content).substr(lf + 1));
}

void finalizeIndentedCode(BlockParser& p, Node* code) {
  const std::string_view content = p.tipText;
  // Drop trailing lines that hold only spaces and tabs.
  std::size_t end = content.size();
  std::size_t lastStart = 0, lastEnd = 0;
  // The scan walks back one line at a time until it finds a line holding more than spaces and
  // tabs. If every line is blank, end reaches 0 and the literal is empty.
  while (end > 0) {
    const std::size_t lineEnd = content[end - 1] == '\n' ? end - 1 : end;
    const std::size_t lf = lineEnd == 0 ? std::string_view::npos : content.rfind('\n', lineEnd - 1);
    const std::size_t lineStart = lf == std::string_view::npos ? 0 : lf + 1;
    const std::string_view line = content.substr(lineStart, lineEnd - lineStart);
    if (line.find_first_not_of(" \t") != std::string_view::npos) {
      lastStart = lineStart;
      lastEnd = lineEnd;
      break;
    }
    end = lineStart;
  }
  if (end == 0) {
    code->literal = p.tree.store("");
    return;
  }
  int lines = 0;
  for (std::size_t i = 0; i < lastEnd; ++i) lines += content[i] == '\n';
  code->literal = p.tree.store(content.substr(0, lastEnd + 1));
  SourcePos& pos = *code->sourcepos;
  const std::string_view last = content.substr(lastStart, lastEnd - lastStart);
  pos.endLine = pos.startLine + lines;
  pos.endColumn = pos.startColumn + static_cast<int>(unicode::utf16Length(last)) - 1;
}

// Two blocks are adjacent when the first ends on the line just before the second starts. Any gap
// means blank lines lay between them.
bool endsJustBefore(const Node* a, const Node* b) {
  return a->sourcepos->endLine == b->sourcepos->startLine - 1;
}

void finalizeList(Node* list) {
  bool tight = true;
  // A list is loose when a gap separates two consecutive items, or two consecutive children of an
  // item. Both loops stop at the first gap found.
  for (Node* item = list->firstChild; item && tight; item = item->next) {
    if (item->next && !endsJustBefore(item, item->next)) tight = false;
    for (Node* child = item->firstChild; child && tight; child = child->next) {
      if (child->next && !endsJustBefore(child, child->next)) tight = false;
    }
  }
  list->edit().listTight = tight;
  if (list->lastChild) {
    list->sourcepos->endLine = list->lastChild->sourcepos->endLine;
    list->sourcepos->endColumn = list->lastChild->sourcepos->endColumn;
  }
}

void finalizeItem(Node* item) {
  SourcePos& pos = *item->sourcepos;
  if (item->lastChild) {
    pos.endLine = item->lastChild->sourcepos->endLine;
    pos.endColumn = item->lastChild->sourcepos->endColumn;
  } else {
    pos.endLine = pos.startLine;
    pos.endColumn = item->ext().listMarkerOffset + item->ext().listPadding;
  }
}

}  // namespace

int continueBlock(BlockParser& p, std::size_t depth) {
  OpenBlock& entry = p.open[depth];
  Node* block = entry.node;
  switch (block->type) {
    case T_BLOCK_QUOTE: return continueBlockQuote(p);
    case T_LIST: return continueList(p, entry);
    case T_ITEM: return continueItem(p, block);
    case T_HEADING:
    case T_THEMATIC_BREAK: return kNotMatched;
    case T_CODE_BLOCK: return continueCodeBlock(p, block);
    case T_HTML_BLOCK:
      // HTML blocks of types 6 and 7 end at a blank line. The other types keep matching, and their
      // end conditions are handled elsewhere.
      return p.blank && (block->ext().htmlBlockType == 6 || block->ext().htmlBlockType == 7) ? kNotMatched
                                                                                 : kMatched;
    case T_PARAGRAPH: return p.blank ? kNotMatched : kMatched;
    default: return kMatched;
  }
}

void finalizeBlock(BlockParser& p, Node* block) {
  switch (block->type) {
    case T_DOCUMENT:
      // This runs when the document closes, so every paragraph already holds its final text when
      // definitions are removed.
      removeLinkReferenceDefinitions(p.inlineBlocks, p.definitionCandidates, p.tree.refmap);
      break;
    case T_PARAGRAPH:
      // The gathered text moves into tree storage and tipText is cleared. Only the tip gathers
      // text, so the buffer must be empty before the next tip starts.
      block->stringContent() = p.tree.store(p.tipText);
      p.tipText.clear();
      break;
    case T_LIST: finalizeList(block); break;
    case T_ITEM: finalizeItem(block); break;
    case T_CODE_BLOCK:
      if (block->ext().isFenced) {
        finalizeFencedCode(p, block);
      } else {
        finalizeIndentedCode(p, block);
      }
      p.tipText.clear();
      break;
    case T_HTML_BLOCK: {
      std::string_view content = p.tipText;
      // One trailing newline is dropped from the HTML literal.
      if (!content.empty() && content.back() == '\n') content.remove_suffix(1);
      block->literal = p.tree.store(content);
      p.tipText.clear();
      break;
    }
    default: break;
  }
}

bool canContain(NodeType parent, NodeType child) {
  switch (parent) {
    case T_DOCUMENT:
    case T_BLOCK_QUOTE:
    // Items may appear only inside lists, and lists hold only items. Any other kind of block
    // contains nothing.
    case T_ITEM: return child != T_ITEM;
    case T_LIST: return child == T_ITEM;
    default: return false;
  }
}

bool acceptsLines(NodeType type) {
  // Only these three kinds gather lines. Headings and thematic breaks take their content when they
  // start.
  return type == T_PARAGRAPH || type == T_CODE_BLOCK || type == T_HTML_BLOCK;
}

}  // namespace pw::md::block
