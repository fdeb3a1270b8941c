// List markers: bullet and ordered, with the padding that decides where the
// item's content column lies.
#include "block_parser.h"

namespace pw::md::block {

namespace {

bool isSpaceOrTab(int c) { return c == ' ' || c == '\t'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

bool parseListMarker(BlockParser& p, Node* container, ListData& data) {
  // Four or more columns of indent make indented code, never a list item.
  if (p.indent >= 4) return false;
  const std::string_view line = p.currentLine;
  const std::size_t start = p.nextNonspace;
  const int c = p.peek(start);
  std::size_t markerLength;
  data = ListData{};
  data.markerOffset = p.indent;
  if (c == '*' || c == '+' || c == '-') {
    data.type = ListType::Bullet;
    data.bulletChar = static_cast<char>(c);
    markerLength = 1;
  } else if (isDigit(c)) {
    std::size_t i = start;
    long number = 0;
    // At most nine digits are accepted; a tenth leaves i - start at 10 and the marker is rejected.
    while (i < line.size() && isDigit(line[i]) && i - start < 10) {
      number = number * 10 + (line[i] - '0');
      ++i;
    }
    if (i - start > 9) return false;
    const int delimiter = p.peek(i);
    if (delimiter != '.' && delimiter != ')') return false;
    // Only a list starting at 1 may interrupt a paragraph.
    if (container->type == T_PARAGRAPH && number != 1) return false;
    data.type = ListType::Ordered;
    data.start = number;
    data.delimiter = static_cast<char>(delimiter);
    // The marker spans the digits and the delimiter: "12)" has length 3.
    markerLength = i - start + 1;
  } else {
    return false;
  }

  const int next = p.peek(start + markerLength);
  // peek gives -1 at the end of the line, so a bare marker passes here, while "-x" or "1.x" is no
  // marker.
  if (next != -1 && !isSpaceOrTab(next)) return false;
  // An empty item cannot interrupt a paragraph.
  if (container->type == T_PARAGRAPH &&
      line.find_first_not_of(" \t\f\v\r\n", start + markerLength) == std::string_view::npos) {
    return false;
  }

  p.advanceNextNonspace();
  p.advanceOffset(markerLength, true);
  const int spacesStartColumn = p.column;
  const std::size_t spacesStartOffset = p.offset;
  // At least one column is consumed, then spaces and tabs while fewer than five columns lie past
  // the marker; at end of line the first step moves nothing, so the item counts as blank.
  do {
    p.advanceOffset(1, true);
  } while (p.column - spacesStartColumn < 5 && isSpaceOrTab(p.peek(p.offset)));
  const bool blankItem = p.peek(p.offset) == -1;
  const int spacesAfterMarker = p.column - spacesStartColumn;
  if (spacesAfterMarker >= 5 || spacesAfterMarker < 1 || blankItem) {
    // Content starting five columns or more after the marker is indented
    // code inside the item; the item itself takes one column.
    data.padding = static_cast<int>(markerLength) + 1;
    // The rewind hands the surplus spaces back to the content, then one space or tab column is
    // taken for the item.
    p.column = spacesStartColumn;
    p.offset = spacesStartOffset;
    p.partiallyConsumedTab = false;
    if (isSpaceOrTab(p.peek(p.offset))) p.advanceOffset(1, true);
  } else {
    // Example: "-   foo" has marker length 1 and three spaces after it, giving padding 4.
    data.padding = static_cast<int>(markerLength) + spacesAfterMarker;
  }
  return true;
}

bool listsMatch(const Node* list, const ListData& data) {
  // Numbers play no part: only type, delimiter and bullet character must agree.
  return list->ext().listType == data.type && list->ext().listDelimiter == data.delimiter &&
         list->ext().listBulletChar == data.bulletChar;
}

void applyListData(Node* node, const ListData& data) {
  node->edit().listType = data.type;
  // Every list starts tight; the start number is kept only for ordered lists and cleared
  // otherwise.
  node->edit().listTight = true;
  node->edit().listBulletChar = data.bulletChar;
  if (data.type == ListType::Ordered) {
    node->edit().listStart = data.start;
  } else {
    node->edit().listStart.reset();
  }
  node->edit().listDelimiter = data.delimiter;
  node->edit().listPadding = data.padding;
  node->edit().listMarkerOffset = data.markerOffset;
}

}  // namespace pw::md::block
