// The eight block starts, tried in order at the current line position.
// Each returns 0 (no start), 1 (a container opened; more starts may follow
// inside it) or 2 (a leaf opened; the rest of the line belongs to it).
#include <string>

#include "block_parser.h"
#include "link_refs.h"

namespace pw::md::block {

namespace {

bool isSpaceOrTab(int c) { return c == ' ' || c == '\t'; }

int startBlockQuote(BlockParser& p, Node*) {
  // A block quote marker is the first non-space `>` on a line indented by at most three columns.
  // The marker is consumed and then at most one following space or tab; the tab is advanced by
  // columns, so a tab that stands for several columns is only partly used up.
  if (p.indented || p.peek(p.nextNonspace) != '>') return 0;
  p.advanceNextNonspace();
  p.advanceOffset(1, false);
  if (isSpaceOrTab(p.peek(p.offset))) p.advanceOffset(1, true);
  // Open blocks that this line did not continue are closed first, so the new quote is added under
  // the last matched container.
  p.closeUnmatchedBlocks();
  p.addChild(T_BLOCK_QUOTE, p.nextNonspace);
  return 1;
}

// Content of an ATX heading line after its opening sequence: an optional
// closing sequence goes, and a rest made only of `#` and blanks is empty.
std::string_view atxContent(std::string_view rest) {
  // Trace for rest "Title ##  ": t drops the trailing blanks, k steps back over "##", and before
  // drops the space ahead of them, giving "Title". For rest "##", before reaches 0 and the heading
  // is empty.
  std::size_t t = rest.size();
  while (t > 0 && isSpaceOrTab(rest[t - 1])) --t;
  std::size_t k = t;
  while (k > 0 && rest[k - 1] == '#') --k;
  if (k == t) return rest;  // no closing sequence
  std::size_t before = k;
  while (before > 0 && isSpaceOrTab(rest[before - 1])) --before;
  if (before == 0) return {};
  if (before == k) return rest;  // the `#` run is glued to the text
  return rest.substr(0, before);
}

int startAtxHeading(BlockParser& p, Node*) {
  if (p.indented || p.peek(p.nextNonspace) != '#') return 0;
  const std::string_view line = p.currentLine;
  const std::size_t start = p.nextNonspace;
  std::size_t i = start;
  while (i < line.size() && line[i] == '#' && i - start < 7) ++i;
  const std::size_t level = i - start;
  if (level > 6) return 0;
  // The `#` run must be followed by a space, a tab or the end of the line, so "#5" is not a
  // heading.
  if (i < line.size() && !isSpaceOrTab(line[i])) return 0;
  while (i < line.size() && isSpaceOrTab(line[i])) ++i;
  p.advanceNextNonspace();
  p.advanceOffset(i - start, false);
  p.closeUnmatchedBlocks();
  Node* heading = p.addChild(T_HEADING, p.nextNonspace);
  heading->level = static_cast<int>(level);
  // The heading text is taken from the rest of the line right away. The line is then consumed in
  // full, so none of it reaches the heading as a line.
  heading->stringContent() = p.tree.store(atxContent(line.substr(p.offset)));
  p.advanceOffset(line.size() - p.offset, false);
  return 2;
}

int startFencedCode(BlockParser& p, Node*) {
  if (p.indented) return 0;
  const int c = p.peek(p.nextNonspace);
  if (c != '`' && c != '~') return 0;
  const std::string_view line = p.currentLine;
  std::size_t i = p.nextNonspace;
  while (i < line.size() && line[i] == c) ++i;
  const std::size_t run = i - p.nextNonspace;
  if (run < 3) return 0;
  // Only a backtick fence rejects a backtick later on its line. For example, "``` a`b" is not a
  // fence, while "~~~ a~b" is one.
  if (c == '`' && line.find('`', i) != std::string_view::npos) return 0;
  p.closeUnmatchedBlocks();
  Node* code = p.addChild(T_CODE_BLOCK, p.nextNonspace);
  code->edit().isFenced = true;
  code->edit().fenceLength = static_cast<int>(run);
  code->edit().fenceChar = static_cast<char>(c);
  // The indent of the opening fence is recorded so that continueCodeBlock can strip up to that
  // many leading spaces from each content line.
  code->edit().fenceOffset = p.indent;
  p.advanceNextNonspace();
  // The offset is left at the info string, so it becomes the first line of the gathered text.
  // finalizeFencedCode later splits it off.
  p.advanceOffset(run, false);
  return 2;
}

int startHtmlBlock(BlockParser& p, Node* container) {
  if (p.indented || p.peek(p.nextNonspace) != '<') return 0;
  const std::string_view text = p.currentLine.substr(p.nextNonspace);
  // The first of the seven conditions that matches decides the type, and the type then chooses the
  // block's end condition.
  for (int type = 1; type <= 7; ++type) {
    if (!htmlBlockStarts(type, text)) continue;
    // Condition 7 cannot interrupt a paragraph, whether that paragraph was matched or is being
    // continued lazily.
    if (type == 7 && (container->type == T_PARAGRAPH || p.lazyParagraphContinuation())) return 0;
    p.closeUnmatchedBlocks();
    // Leading spaces stay in the block's content.
    Node* html = p.addChild(T_HTML_BLOCK, p.offset);
    html->edit().htmlBlockType = type;
    return 2;
  }
  return 0;
}

int startSetextHeading(BlockParser& p, Node* container) {
  if (p.indented || container->type != T_PARAGRAPH) return 0;
  const int c = p.peek(p.nextNonspace);
  if (c != '=' && c != '-') return 0;
  const std::string_view line = p.currentLine;
  std::size_t i = p.nextNonspace;
  while (i < line.size() && line[i] == c) ++i;
  while (i < line.size() && isSpaceOrTab(line[i])) ++i;
  // The line must be a single run of `=` or `-` followed only by blanks. For example, "-- -" fails
  // here and is left for the thematic break start.
  if (i != line.size()) return 0;

  p.closeUnmatchedBlocks();
  std::string& content = p.tipText;  // the paragraph is the tip
  // Link reference definitions at the start of the paragraph go into the refmap and are cut from
  // its text. If nothing is left, no heading is made and the line is tried by the later starts.
  std::size_t cut = 0;
  while (cut < content.size() && content[cut] == '[') {
    const std::size_t len = parseReference(std::string_view(content).substr(cut), p.tree.refmap);
    if (len == 0) break;
    cut += len;
  }
  content.erase(0, cut);
  if (content.empty()) return 0;

  Node* heading = p.tree.makeNode(T_HEADING, &*container->sourcepos);
  heading->level = c == '=' ? 1 : 2;
  heading->stringContent() = p.tree.store(content);
  content.clear();
  // The heading takes the paragraph's place in the tree, in the open chain, as tip and in
  // inlineBlocks. This keeps the later passes and continuation in step, and the heading reuses the
  // paragraph's source position.
  container->insertAfter(heading);
  container->unlink();
  p.open.back().node = heading;
  p.tip = heading;
  p.inlineBlocks.back() = heading;  // the paragraph was the last block made
  p.advanceOffset(line.size() - p.offset, false);
  return 2;
}

int startThematicBreak(BlockParser& p, Node*) {
  if (p.indented || !p.scanThematicBreak()) return 0;
  p.closeUnmatchedBlocks();
  p.addChild(T_THEMATIC_BREAK, p.nextNonspace);
  p.advanceOffset(p.currentLine.size() - p.offset, false);
  return 2;
}

int startListItem(BlockParser& p, Node* container) {
  if (p.indented && container->type != T_LIST) return 0;
  ListData data;
  if (!parseListMarker(p, container, data)) return 0;
  p.closeUnmatchedBlocks();
  // An item joins the open list only when its marker matches that list. Otherwise a new list is
  // opened first.
  if (p.tip->type != T_LIST || !listsMatch(p.tip, data)) {
    applyListData(p.addChild(T_LIST, p.nextNonspace), data);
  }
  applyListData(p.addChild(T_ITEM, p.nextNonspace), data);
  return 1;
}

int startIndentedCode(BlockParser& p, Node*) {
  // Indented code cannot interrupt a paragraph, and a blank line does not start it.
  if (!p.indented || p.tip->type == T_PARAGRAPH || p.blank) return 0;
  p.advanceOffset(4, true);
  p.closeUnmatchedBlocks();
  p.addChild(T_CODE_BLOCK, p.offset);
  return 2;
}

using BlockStart = int (*)(BlockParser&, Node*);
// The order is significant. Setext runs before the thematic break, so "---" under a paragraph
// underlines it, and the thematic break runs before list items, so "- - -" is a break.
constexpr BlockStart kStarts[] = {
    startBlockQuote, startAtxHeading,    startFencedCode, startHtmlBlock,
    startSetextHeading, startThematicBreak, startListItem,   startIndentedCode,
};

}  // namespace

int tryBlockStarts(BlockParser& p, Node* container) {
  for (BlockStart start : kStarts) {
    // The first start that opens a block ends the search.
    if (int result = start(p, container)) return result;
  }
  return 0;
}

}  // namespace pw::md::block
