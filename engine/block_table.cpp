// Tables: a paragraph whose first line is a header row and whose second line
// is a matching delimiter row becomes a table.
#include "block_parser.h"
#include "unicode.h"

namespace pw::md::block {

namespace {

// Empty parts are kept, so n separators give n+1 parts. For example, "a||b" splits into "a", ""
// and "b".
std::vector<std::string_view> splitAt(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(sep, from);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(from));
      return parts;
    }
    parts.push_back(s.substr(from, at - from));
    from = at + 1;
  }
}

bool onlyDelimiterRowCharacters(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // ASCII bytes are checked directly. Multibyte sequences are decoded and pass only if they are
    // Unicode whitespace.
    if (c < 0x80) {
      if (c != '|' && c != ':' && c != '-' && !unicode::isWhitespace(c)) return false;
      ++i;
      continue;
    }
    int n = 1;
    if (!unicode::isWhitespace(unicode::decodeAt(s, i, &n))) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

// Calls `f` with each cell of a row as written: between unescaped pipes, outer
// pipes dropped, not yet trimmed, "\\|" not yet resolved. A '|' is escaped
// exactly when a backslash precedes it.
template <typename F>
void forEachRowCell(std::string_view line, F&& f) {
  std::string_view s = unicode::trim(line);
  if (!s.empty() && s.front() == '|') s.remove_prefix(1);
  // A trailing pipe stays when a backslash precedes it. For "a \|" the loop below then skips that
  // pipe, and the whole text is one cell.
  if (!s.empty() && s.back() == '|' && !(s.size() >= 2 && s[s.size() - 2] == '\\')) {
    s.remove_suffix(1);
  }
  std::size_t from = 0;
  for (std::size_t i = s.find('|'); i != std::string_view::npos; i = s.find('|', i + 1)) {
    // An escaped pipe does not split, because from stays put and the cell runs across it.
    if (i > 0 && s[i - 1] == '\\') continue;
    f(s.substr(from, i - from));
    from = i + 1;
  }
  // The text after the last split is always reported. A row with no pipe therefore yields one
  // cell, and an empty row yields one empty cell.
  f(s.substr(from));
}

// `cell` with each "\\|" resolved to '|'. Resolved before inline parsing, so it
// applies inside code spans too.
std::string resolvePipes(std::string_view cell) {
  std::string out;
  out.reserve(cell.size());
  std::size_t from = 0;
  // Each pair is replaced in turn, so "a\|b\|" becomes "a|b|".
  for (std::size_t i = cell.find("\\|"); i != std::string_view::npos; i = cell.find("\\|", from)) {
    out.append(cell.substr(from, i - from));
    out.push_back('|');
    from = i + 2;
  }
  out.append(cell.substr(from));
  return out;
}

// A row's cell texts: views into the (tree-owned) line unless a pipe needed
// resolving, which is the rare case that is copied.
void rowCells(Tree& tree, std::string_view line, std::vector<std::string_view>& cells) {
  cells.clear();
  forEachRowCell(line, [&](std::string_view raw) {
    std::string_view cell = unicode::trim(raw);
    // The resolved text is stored in the tree so the view outlives the temporary string.
    if (cell.find("\\|") != std::string_view::npos) cell = tree.store(resolvePipes(cell));
    cells.push_back(cell);
  });
}

Node* makeRow(Tree& tree, const std::vector<std::string_view>& cells, std::span<const Align> align,
              bool header) {
  Node* row = tree.makeNode(T_TABLE_ROW);
  row->isHeader = header;
  // Each row has exactly as many cells as the delimiter row has columns. For example, with three
  // columns the body row "a|b" gets an empty third cell, and any cells past the third are not
  // used.
  for (std::size_t i = 0; i < align.size(); ++i) {
    Node* cell = tree.makeNode(T_TABLE_CELL);
    cell->isHeader = header;
    cell->cellAlign = align[i];
    if (i < cells.size()) cell->stringContent() = cells[i];
    row->appendChild(cell);
  }
  return row;
}

Node* tryConvertParagraphToTable(Tree& tree, Node* paragraph) {
  std::string_view content = paragraph->stringContent();
  const std::size_t firstEnd = content.find('\n');
  // A table needs at least two lines and a `|` in the first one. Trailing newlines are dropped
  // first, so that a paragraph holding one line plus newlines counts as a single line.
  if (firstEnd == std::string_view::npos) return nullptr;
  const std::string_view headerLine = content.substr(0, firstEnd);
  if (headerLine.find('|') == std::string_view::npos) return nullptr;
  while (!content.empty() && content.back() == '\n') content.remove_suffix(1);
  if (content.size() <= firstEnd) return nullptr;  // a single line

  const std::size_t secondEnd = content.find('\n', firstEnd + 1);
  const std::string_view delimiterLine = content.substr(
      firstEnd + 1, secondEnd == std::string_view::npos ? std::string_view::npos
                                                        : secondEnd - firstEnd - 1);
  std::vector<std::string_view> header;
  std::size_t headerCount = 0;
  // The header cells are counted first, so a delimiter row with a different count is rejected
  // before any header cell is copied into the tree.
  forEachRowCell(headerLine, [&](std::string_view) { ++headerCount; });
  DelimiterRow delimiters = parseDelimiterRow(delimiterLine, static_cast<int>(headerCount));
  if (!delimiters.ok) return nullptr;
  rowCells(tree, headerLine, header);

  Node* table = tree.makeNode(T_TABLE);
  table->edit().align = tree.storeAlign(delimiters.align);
  table->appendChild(makeRow(tree, header, table->ext().align, true));
  if (secondEnd != std::string_view::npos) {
    std::vector<std::string_view> cells;
    // Body rows run from the third line and stop at the first line that trims to empty.
    for (std::string_view line : splitAt(content.substr(secondEnd + 1), '\n')) {
      if (unicode::trim(line).empty()) break;
      rowCells(tree, line, cells);
      table->appendChild(makeRow(tree, cells, table->ext().align, false));
    }
  }
  // The table takes the paragraph's position, and the paragraph leaves the tree.
  paragraph->insertAfter(table);
  paragraph->unlink();
  return table;
}

}  // namespace

DelimiterRow parseDelimiterRow(std::string_view line, int expectedCount) {
  DelimiterRow row;
  std::string_view s = unicode::trim(line);
  // An empty row, or one with any character other than `|`, `:`, `-` and whitespace, is rejected.
  if (s.empty() || !onlyDelimiterRowCharacters(s)) return row;
  if (s.front() == '|') s.remove_prefix(1);
  if (!s.empty() && s.back() == '|') s.remove_suffix(1);
  for (std::string_view part : splitAt(s, '|')) {
    std::string_view cell = unicode::trim(part);
    const bool left = !cell.empty() && cell.front() == ':';
    if (left) cell.remove_prefix(1);
    const bool right = !cell.empty() && cell.back() == ':';
    if (right) cell.remove_suffix(1);
    // Once the colons are removed, each cell must be a non-empty run of `-`, so a lone ":" fails.
    // Trace: ":-:" is Center, "--:" is Right, ":--" is Left and "---" is None.
    if (cell.empty() || cell.find_first_not_of('-') != std::string_view::npos) return row;
    row.align.push_back(left && right ? Align::Center
                        : right       ? Align::Right
                        : left        ? Align::Left
                                      : Align::None);
  }
  // When the column count differs from the header, the alignments are cleared and ok stays false.
  if (expectedCount >= 0 && static_cast<std::size_t>(expectedCount) != row.align.size()) {
    row.align.clear();
    return row;
  }
  row.ok = true;
  return row;
}

std::vector<std::string> splitRowCells(std::string_view line) {
  std::vector<std::string> cells;
  forEachRowCell(line, [&](std::string_view raw) {
    cells.push_back(resolvePipes(unicode::trim(raw)));
  });
  return cells;
}

void detectTables(Tree& tree, std::vector<Node*>& inlineBlocks,
                  const std::vector<std::size_t>& candidates) {
  for (std::size_t index : candidates) {
    Node*& n = inlineBlocks[index];
    // Entries that are no longer paragraphs are skipped, such as a paragraph that became a setext
    // heading. Entries with no parent are skipped as well, because they have left the tree.
    if (n->type != T_PARAGRAPH || !n->parent) continue;
    // The table is written back through the reference, so inlineBlocks holds the table from now
    // on.
    if (Node* table = tryConvertParagraphToTable(tree, n)) n = table;
  }
}

}  // namespace pw::md::block
