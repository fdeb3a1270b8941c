// Markdown writer: a tree written back as Markdown text.
//
// Blocks become lists of lines, each line a text plus the prefixes its
// enclosing containers added ("> ", list indentation, markers). Every frame of
// the explicit container stack owns the tail of one shared line vector, so
// joining a finished child into its parent is usually a no-op. Line texts live
// in one byte buffer and prefixes in a shared linked arena, so that a line
// nested a hundred thousand containers deep costs one small node per level.
//
// Where the plain spelling would read back as another tree, another one is
// chosen (character references for white space at line ends, `_` for an
// emphasis run that would merge with its neighbour, `***` for a break under a
// `-` marker, a tilde fence for an info string with a backtick, ...); each
// place says why.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "md.h"
#include "unicode.h"

namespace pw::md {
namespace {

constexpr std::uint32_t kNoPrefix = UINT32_MAX;

// A text range in the writer's byte buffer.
struct Span {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct Line {
  Span text;
  std::uint32_t prefix = kNoPrefix;  // the prefix added last; written first
  bool empty() const { return text.length == 0 && prefix == kNoPrefix; }
};

struct Prefix {
  Span text;
  std::uint32_t outer;  // the prefix added before this one
};

bool isBlockFrameKind(NodeType t) {
  return t == T_DOCUMENT || t == T_BLOCK_QUOTE || t == T_LIST;
}

bool isInlineContainerKind(NodeType t) {
  switch (t) {
    case T_EMPH:
    case T_STRONG:
    case T_STRIKETHROUGH:
    case T_LINK:
    case T_IMAGE:
    case T_SUBSCRIPT:
    case T_SUPERSCRIPT:
    case T_HIGHLIGHT:
      return true;
    default:
      return false;
  }
}

bool isSpaceOrTab(char c) {
  return c == ' ' || c == '\t';
}

// White space (Unicode) at byte `i`, or the end of `s`.
bool whitespaceOrEnd(std::string_view s, std::size_t i) {
  if (i >= s.size()) return true;
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  return unicode::isWhitespace(unicode::decodeAt(s, i));
}

class MarkdownWriter {
 public:
  std::string render(const Node* root) {
    buf_.reserve(estimateSize(root));
    if (isBlockFrameKind(root->type) || root->type == T_ITEM) {
      blocks(root);
    } else {
      leafBlock(root);
    }
    return join();
  }

 private:
  // -------------------------------------------------------------------------
  // Lines

  Span store(std::string_view s) {
    Span span{static_cast<std::uint32_t>(buf_.size()), static_cast<std::uint32_t>(s.size())};
    buf_.append(s);
    return span;
  }
  std::string_view view(Span s) const { return std::string_view(buf_).substr(s.offset, s.length); }

  void addPrefix(Line& line, Span text) {
    prefixes_.push_back(Prefix{text, line.prefix});
    line.prefix = static_cast<std::uint32_t>(prefixes_.size() - 1);
  }

  // A span of `n` spaces.
  Span spaces(std::size_t n) {
    if (n <= kSpaceRun) return Span{spaceRun_.offset, static_cast<std::uint32_t>(n)};
    return store(std::string(n, ' '));
  }

  // The line's prefixes (last added first) then its text, appended to `out`.
  void appendFinal(const Line& line, std::string& out) const {
    for (std::uint32_t p = line.prefix; p != kNoPrefix; p = prefixes_[p].outer) {
      out.append(view(prefixes_[p].text));
    }
    out.append(view(line.text));
  }

  // Joins the lines from `start` onto those of a frame that begin at `frameStart`,
  // with the empty separator: the first new line merges into the last one before.
  void mergeAt(std::size_t frameStart, std::size_t start) {
    if (start == frameStart || start >= lines_.size()) return;
    Line& last = lines_[start - 1];
    const Line& first = lines_[start];
    if (last.empty()) {
      last = first;
    } else {
      scratchLine_.clear();
      appendFinal(last, scratchLine_);
      appendFinal(first, scratchLine_);
      last = Line{store(scratchLine_), kNoPrefix};
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(start));
  }

  // Splits text at line feeds into new lines.
  void pushText(std::string_view text) {
    std::size_t from = 0;
    while (true) {
      std::size_t lf = text.find('\n', from);
      if (lf == std::string_view::npos) {
        lines_.push_back(Line{store(text.substr(from)), kNoPrefix});
        return;
      }
      lines_.push_back(Line{store(text.substr(from, lf - from)), kNoPrefix});
      from = lf + 1;
    }
  }

  std::string join() {
    std::size_t total = 0;
    for (const Line& l : lines_) total += l.text.length + 1;
    std::string out;
    out.reserve(total + total / 8);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (i > 0) out.push_back('\n');
      appendFinal(lines_[i], out);
    }
    return out;
  }

  // -------------------------------------------------------------------------
  // Block containers

  struct Frame {
    const Node* node;
    const Node* next;                // next child to write
    std::size_t start;               // first line of this frame in lines_
    long itemIndex = 0;              // lists: items written so far
    char marker = 0;                 // lists: bullet character or delimiter written
    const Node* lastList = nullptr;  // the child list written last, and its marker
    char lastMarker = 0;
  };

  // The list's bullet character (or delimiter). Two lists side by side (a
  // reference definition between them is gone from the tree) would read as
  // one: the second takes another character.
  static char listMarker(const Node* list, const Frame* parent) {
    bool ordered = list->ext().listType == ListType::Ordered;
    char c = ordered ? (list->ext().listDelimiter ? list->ext().listDelimiter : '.')
                     : (list->ext().listBulletChar ? list->ext().listBulletChar : '-');
    if (parent && parent->lastList && parent->lastList == list->prev &&
        (parent->lastList->ext().listType == ListType::Ordered) == ordered && parent->lastMarker == c) {
      c = ordered ? (c == '.' ? ')' : '.') : (c == '-' ? '*' : '-');
    }
    return c;
  }

  bool tightItem(const Frame& f) const {
    return f.node->type == T_ITEM &&
           !(f.node->parent && f.node->parent->type == T_LIST && !f.node->parent->ext().listTight);
  }

  void pushFrame(const Node* n) {
    Frame f{n, n->firstChild, lines_.size()};
    if (n->type == T_LIST) {
      f.marker = listMarker(n, frames_.empty() ? nullptr : &frames_.back());
      lines_.push_back(Line{});
    }
    frames_.push_back(f);
  }

  void blocks(const Node* root) {
    pushFrame(root);
    while (!frames_.empty()) {
      Frame& f = frames_.back();
      const Node* child = f.next;
      if (!child) {
        finishFrame();
        continue;
      }
      f.next = child->next;
      if (f.node->type == T_LIST || isBlockFrameKind(child->type)) {
        pushFrame(child);
        continue;
      }
      std::size_t start = lines_.size();
      leafBlock(child);
      if (tightItem(f)) mergeAt(f.start, start);
    }
  }

  void finishFrame() {
    Frame f = frames_.back();
    frames_.pop_back();
    if (lines_.size() == f.start) lines_.push_back(Line{});
    switch (f.node->type) {
      case T_BLOCK_QUOTE: {
        if (lines_.size() - f.start > 1 && lines_.back().empty()) lines_.pop_back();
        Span bare{kQuoteAt, 1};
        Span spaced{kQuoteAt, 2};
        for (std::size_t i = f.start; i < lines_.size(); ++i) {
          addPrefix(lines_[i], lines_[i].empty() ? bare : spaced);
        }
        // In a tight item a paragraph right after the quote would continue
        // the quote's last paragraph lazily; an empty quote line ends it.
        if (!frames_.empty() && tightItem(frames_.back()) && f.node->next &&
            f.node->next->type == T_PARAGRAPH) {
          lines_.push_back(Line{});
          addPrefix(lines_.back(), bare);
        }
        lines_.emplace_back();
        break;
      }
      case T_ITEM:
        if (!frames_.empty() && frames_.back().node->type == T_LIST) {
          finishItem(f, frames_.back());
          return;
        }
        break;
      default:
        break;
    }
    if (frames_.empty()) return;
    Frame& parent = frames_.back();
    if (f.node->type == T_LIST) {
      parent.lastList = f.node;
      parent.lastMarker = f.marker;
    }
    if (tightItem(parent)) mergeAt(parent.start, f.start);
  }

  void finishItem(const Frame& item, Frame& list) {
    const Node* listNode = list.node;
    std::string marker;
    if (listNode->ext().listType == ListType::Ordered) {
      long start = listNode->ext().listStart ? *listNode->ext().listStart : 1;
      marker = std::to_string(start + list.itemIndex);
    }
    marker.push_back(list.marker);
    marker.push_back(' ');
    ++list.itemIndex;

    Span indent = spaces(marker.size());
    for (std::size_t i = item.start + 1; i < lines_.size(); ++i) {
      if (!lines_[i].empty()) addPrefix(lines_[i], indent);
    }
    if (lines_.size() - item.start > 1 && lines_.back().empty()) lines_.pop_back();
    if (item.node->ext().checked) marker += *item.node->ext().checked ? "[x] " : "[ ] ";
    addPrefix(lines_[item.start], store(marker));
    lines_.emplace_back();
    mergeAt(list.start, item.start);
    if (!listNode->ext().listTight && item.node->next) lines_.emplace_back();
  }

  // -------------------------------------------------------------------------
  // Leaf blocks

  void leafBlock(const Node* n) {
    switch (n->type) {
      case T_HEADING:
        heading(n);
        return;
      case T_PARAGRAPH:
        paragraph(n);
        return;
      case T_THEMATIC_BREAK:
        pushText(breakNeedsStars(n, frames_) ? "***\n" : "---\n");
        return;
      case T_CODE_BLOCK:
        codeBlock(n);
        return;
      case T_HTML_BLOCK:
        block_.assign(n->literal);
        block_.push_back('\n');
        pushText(block_);
        return;
      case T_TABLE:
        table(n);
        return;
      default:
        lines_.emplace_back();
        return;
    }
  }

  void heading(const Node* n) {
    inline_.clear();
    inlines(n, false, inline_);
    std::string_view text = inline_;
    block_.clear();
    if (text.find('\n') != std::string_view::npos && (n->level == 1 || n->level == 2)) {
      // A heading over several lines only has the underlined form.
      appendSafeLines(text, block_);
      block_.append(n->level == 1 ? "===\n" : "---\n");
      pushText(block_);
      return;
    }
    block_.assign(static_cast<std::size_t>(std::max<int>(n->level, 0)), '#');
    block_.push_back(' ');
    std::size_t start = block_.size();
    block_.append(text);
    // A trailing run of `#` after a space would read as the closing sequence.
    std::size_t end = block_.size();
    std::size_t run = end;
    while (run > start && block_[run - 1] == '#') --run;
    if (run < end && (run == start || isSpaceOrTab(block_[run - 1]))) block_.insert(run, 1, '\\');
    block_.push_back('\n');
    pushText(block_);
  }

  void paragraph(const Node* n) {
    inline_.clear();
    inlines(n, false, inline_);
    block_.clear();
    appendSafeLines(inline_, block_);
    pushText(block_);
  }

  // The inline text's lines (those its breaks started; raw HTML may hold line
  // feeds of its own) made safe, each followed by a line feed.
  void appendSafeLines(std::string_view text, std::string& out) const {
    std::size_t from = 0;
    for (std::size_t lf : breaks_) {
      appendSafeLine(text.substr(from, lf - from), from == 0, out);
      out.push_back('\n');
      from = lf + 1;
    }
    appendSafeLine(text.substr(from), from == 0, out);
    out.push_back('\n');
  }

  // Only `|`, `:`, `-` and blanks, with a `-`: under a line it would make a table.
  static bool looksLikeDelimiterRow(std::string_view line) {
    return line.find('-') != std::string_view::npos &&
           line.find_first_not_of("|:- \t") == std::string_view::npos;
  }

  // A paragraph line that cannot start another block, underline a heading or
  // (after the first line) turn the one above into a table header.
  static void appendSafeLine(std::string_view line, bool first, std::string& out) {
    std::size_t lead = 0;
    while (lead < line.size() && lead < 3 && line[lead] == ' ') ++lead;
    if (lead < line.size() && line[lead] == ' ') lead = 0;
    out.append(line.substr(0, lead));
    line.remove_prefix(lead);
    if (line.empty()) return;
    std::size_t escapeAt = std::string_view::npos;
    if (line[0] == '-' || line[0] == '=') {
      // Underline, or (dashes with blanks between) a thematic break.
      std::size_t i = line.find_first_not_of(line[0] == '-' ? "- \t" : "=");
      while (i < line.size() && isSpaceOrTab(line[i])) ++i;
      if (i >= line.size()) escapeAt = 0;
    }
    if (escapeAt == std::string_view::npos && line[0] >= '0' && line[0] <= '9') {
      std::size_t i = 0;
      while (i < line.size() && i < 10 && line[i] >= '0' && line[i] <= '9') ++i;
      if (i <= 9 && i < line.size() && (line[i] == '.' || line[i] == ')') &&
          whitespaceOrEnd(line, i + 1)) {
        escapeAt = i;
      }
    }
    if (escapeAt == std::string_view::npos) {
      char c = line[0];
      if ((c == '-' || c == '+' || c == '*') && whitespaceOrEnd(line, 1)) {
        escapeAt = 0;
      } else if (c == '#') {
        std::size_t i = 0;
        while (i < line.size() && line[i] == '#') ++i;
        if (i <= 6 && whitespaceOrEnd(line, i)) escapeAt = 0;
      } else if (c == '>') {
        escapeAt = 0;
      }
    }
    if (escapeAt == std::string_view::npos && !first && looksLikeDelimiterRow(line)) {
      escapeAt = line.find('-');
    }
    if (escapeAt == std::string_view::npos) {
      out.append(line);
      return;
    }
    out.append(line.substr(0, escapeAt));
    out.push_back('\\');
    out.append(line.substr(escapeAt));
  }

  // Backtick fences, unless the info string holds a backtick (which a backtick
  // fence cannot carry).
  void codeBlock(const Node* n) {
    std::string_view lit = n->literal;
    char fenceChar = n->ext().info.find('`') == std::string_view::npos ? '`' : '~';
    std::size_t fence = std::max<std::size_t>(3, longestFenceRun(lit, fenceChar) + 1);
    block_.assign(fence, fenceChar);
    escapeInfo(n->ext().info, block_);
    block_.push_back('\n');
    std::string_view body = lit;
    if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
    block_.append(body);
    if (!lit.empty()) block_.push_back('\n');
    block_.append(fence, fenceChar);
    block_.push_back('\n');
    pushText(block_);
  }

  // Longest run of three or more fence characters opening a line (after at
  // most three spaces, as a closing fence may be indented).
  static std::size_t longestFenceRun(std::string_view lit, char c) {
    std::size_t longest = 0;
    for (std::size_t at = 0; at < lit.size();) {
      std::size_t i = at;
      while (i < lit.size() && i - at < 3 && lit[i] == ' ') ++i;
      std::size_t run = 0;
      while (i + run < lit.size() && lit[i + run] == c) ++run;
      if (run >= 3) longest = std::max(longest, run);
      std::size_t lf = lit.find('\n', i + run);
      if (lf == std::string_view::npos) break;
      at = lf + 1;
    }
    return longest;
  }

  // A break right under a paragraph line would underline it, and `---` after
  // a `-` marker would be one long break: stars then.
  static bool breakNeedsStars(const Node* n, const std::vector<Frame>& frames) {
    const Node* item = n->parent;
    if (!item || item->type != T_ITEM) return false;
    const Node* list = item->parent;
    bool tight = !list || list->type != T_LIST || list->ext().listTight;
    if (tight && n->prev && n->prev->type == T_PARAGRAPH) return true;
    if (n != item->firstChild || frames.size() < 2) return false;
    const Frame& listFrame = frames[frames.size() - 2];
    return listFrame.node == list && list->ext().listType != ListType::Ordered && listFrame.marker == '-';
  }

  void table(const Node* n) {
    const Node* header = n->firstChild;
    if (!header) {
      lines_.emplace_back();
      return;
    }
    // One entry per alignment, padded up to the header's cells.
    std::size_t columns = n->ext().align.size();
    std::size_t cells = 0;
    for (const Node* c = header->firstChild; c; c = c->next) ++cells;
    columns = std::max(columns, cells);
    block_.clear();
    tableRow(header);
    block_.append("| ");
    for (std::size_t i = 0; i < columns; ++i) {
      if (i > 0) block_.append(" | ");
      Align a = i < n->ext().align.size() ? n->ext().align[i] : Align::None;
      switch (a) {
        case Align::Left:
          block_.append(":---");
          break;
        case Align::Right:
          block_.append("---:");
          break;
        case Align::Center:
          block_.append(":---:");
          break;
        case Align::None:
          block_.append("---");
          break;
      }
    }
    block_.append(" |\n");
    for (const Node* row = header->next; row; row = row->next) tableRow(row);
    pushText(block_);
  }

  void tableRow(const Node* row) {
    block_.append("| ");
    for (const Node* cell = row->firstChild; cell; cell = cell->next) {
      if (cell != row->firstChild) block_.append(" | ");
      inline_.clear();
      inlines(cell, true, inline_);
      for (char c : inline_) {
        if (c == '|') {
          block_.append("\\|");
        } else {
          block_.push_back(c == '\n' ? ' ' : c);
        }
      }
    }
    block_.append(" |\n");
  }

  // -------------------------------------------------------------------------
  // Inline content

  // The inline children of `block`, written with the parent links as the stack.
  void inlines(const Node* block, bool inCell, std::string& out) {
    emphs_.clear();
    lastClosed_ = nullptr;
    breaks_.clear();
    const Node* n = block->firstChild;
    while (n) {
      if (isInlineContainerKind(n->type)) {
        openInline(n, out);
        if (n->firstChild) {
          n = n->firstChild;
          continue;
        }
        closeInline(n, out);
      } else {
        leafInline(n, block, inCell, out);
      }
      while (!n->next) {
        n = n->parent;
        if (n == block || !n) return;
        closeInline(n, out);
      }
      n = n->next;
    }
  }

  static bool isBreak(const Node* n) {
    return n && (n->type == T_SOFTBREAK || n->type == T_LINEBREAK);
  }

  void leafInline(const Node* n, const Node* block, bool inCell, std::string& out) {
    switch (n->type) {
      case T_TEXT: {
        // White space at either end of a line is stripped on reading.
        bool lineStart = n->prev ? isBreak(n->prev) : n->parent == block;
        bool lineEnd = n->next ? n->next->type == T_SOFTBREAK : n->parent == block;
        escapeText(n, lineStart, lineEnd, out);
        // `!` right before a link's `[` would make it an image.
        if (!n->literal.empty() && n->literal.back() == '!' && n->next && n->next->type == T_LINK) {
          out.insert(out.size() - 1, 1, '\\');
        }
        break;
      }
      case T_SOFTBREAK:
        if (inCell) {
          out.push_back(' ');
        } else {
          breaks_.push_back(out.size());
          out.push_back('\n');
        }
        break;
      case T_LINEBREAK:
        if (inCell) {
          out.push_back(' ');
        } else {
          out.push_back('\\');
          breaks_.push_back(out.size());
          out.push_back('\n');
        }
        break;
      case T_CODE:
        codeSpan(n->literal, out);
        break;
      case T_HTML_INLINE:
        htmlInline(n->literal, out);
        break;
      default:
        break;
    }
  }

  // Raw HTML as written, except that a line of it that could start a block
  // is indented by four spaces, which the parser strips from paragraph lines.
  static void htmlInline(std::string_view html, std::string& out) {
    std::size_t from = 0;
    for (std::size_t lf = html.find('\n'); lf != std::string_view::npos;
         lf = html.find('\n', from)) {
      out.append(html.substr(from, lf + 1 - from));
      from = lf + 1;
      if (from < html.size() &&
          std::string_view("-+*#>=<`~_|0123456789").find(html[from]) != std::string_view::npos) {
        out.append("    ");
      }
    }
    out.append(html.substr(from));
  }

  static bool isAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  static bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  // Whether `s` (from an `&`) starts a character reference.
  static bool startsReference(std::string_view s) {
    std::size_t j = 1;
    if (j < s.size() && s[j] == '#') {
      ++j;
      bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
      if (hex) ++j;
      std::size_t digits = 0;
      while (j < s.size() && (hex ? isHexDigit(s[j]) : (s[j] >= '0' && s[j] <= '9'))) ++j, ++digits;
      return j < s.size() && s[j] == ';' && digits >= 1 && digits <= (hex ? 6u : 7u);
    }
    std::size_t nameStart = j;
    while (j < s.size() && isAsciiAlnum(s[j])) ++j;
    return j > nameStart && j < s.size() && s[j] == ';' &&
           lookupEntity(s.substr(nameStart, j - nameStart)).has_value();
  }

  // The same for the `&` at `i` of a text node, which the following text
  // nodes may complete.
  bool startsReference(const Node* n, std::size_t i) {
    static constexpr std::size_t kLongest = 40;  // longer than any reference
    std::string_view s = n->literal.substr(i);
    if (s.size() >= kLongest || !n->next || n->next->type != T_TEXT) return startsReference(s);
    lookahead_.assign(s);
    for (const Node* m = n->next; m && m->type == T_TEXT && lookahead_.size() < kLongest;
         m = m->next) {
      lookahead_.append(m->literal.substr(0, kLongest));
    }
    return startsReference(lookahead_);
  }

  void escapeText(const Node* n, bool lineStart, bool lineEnd, std::string& out) {
    std::string_view s = n->literal;
    std::size_t skipped = 0;
    std::size_t end = s.size();
    char tail = 0;
    if (lineStart && !s.empty() && isSpaceOrTab(s.front())) {
      out.append(s.front() == ' ' ? "&#32;" : "&#9;");
      s.remove_prefix(1);
      skipped = 1;
      end = s.size();
    }
    if (lineEnd && !s.empty() && isSpaceOrTab(s.back())) {
      tail = s.back();
      --end;
    }
    for (std::size_t i = 0; i < end; ++i) {
      char c = s[i];
      switch (c) {
        case '\\':
        case '`':
        case '*':
        case '_':
        case '[':
        case ']':
        case '<':
        case '>':
        case '~':
          out.push_back('\\');
          break;
        case '&':
          if (startsReference(n, i + skipped)) out.push_back('\\');
          break;
        case '\n':  // only a character reference puts a line end in text
          out.append("&#10;");
          continue;
        case '\r':
          out.append("&#13;");
          continue;
        default:
          break;
      }
      out.push_back(c);
    }
    if (tail) out.append(tail == ' ' ? "&#32;" : "&#9;");
  }

  static void codeSpan(std::string_view lit, std::string& out) {
    std::size_t longest = 0;
    for (std::size_t i = 0; i < lit.size();) {
      if (lit[i] != '`') {
        ++i;
        continue;
      }
      std::size_t run = 0;
      while (i < lit.size() && lit[i] == '`') ++run, ++i;
      longest = std::max(longest, run);
    }
    std::size_t fence = longest + 1;
    // Padding is stripped again on reading, except around nothing but spaces.
    bool pad = !lit.empty() && lit.find_first_not_of(' ') != std::string_view::npos &&
               (lit.front() == '`' || lit.back() == '`' || whitespaceOrEnd(lit, 0) ||
                endsWithWhitespace(lit));
    out.append(fence, '`');
    if (pad) out.push_back(' ');
    out.append(lit);
    if (pad) out.push_back(' ');
    out.append(fence, '`');
  }

  static bool endsWithWhitespace(std::string_view s) {
    if (s.empty()) return false;
    int len = 1;
    char32_t cp = unicode::decodeBefore(s, s.size(), &len);
    return unicode::isWhitespace(cp);
  }

  // Whether a `_` run can sit next to this character (it cannot inside a word).
  static bool underscoreNeighbour(char32_t cp) {
    return cp < 0x80 ? !isAsciiAlnum(static_cast<char>(cp))
                     : unicode::isWhitespace(cp) || unicode::isPunctuation(cp);
  }

  static bool isEmphasis(const Node* n) { return n && (n->type == T_EMPH || n->type == T_STRONG); }

  // Whether a letter or digit (anything but white space and punctuation).
  static bool isWordChar(char32_t cp) { return !underscoreNeighbour(cp); }

  static char32_t lastChar(std::string_view s) {
    if (s.empty()) return U' ';
    return static_cast<unsigned char>(s.back()) < 0x80 ? static_cast<char32_t>(s.back())
                                                       : unicode::decodeBefore(s, s.size());
  }

  // Whether the text written after `n` starts with a word character.
  static bool wordFollows(const Node* n) {
    return n->next && n->next->type == T_TEXT && !n->next->literal.empty() &&
           isWordChar(unicode::decodeAt(n->next->literal, 0));
  }

  // Delimiters are `*`, unless that run could pair with a neighbouring one:
  // right after another emphasis, or closing together with the enclosing one,
  // the two runs would merge (`*` + `*` reads as `**`), and inside an emphasis
  // an opening `*` that does not follow white space could close the enclosing
  // one instead. Then `_` is used where it
  // can stand: not next to a word character, and not where it would leave an
  // enclosing run between a word character and punctuation (which stops that
  // run from opening or closing). Otherwise `*` stays, which reads back right
  // in the common cases (`***x***`, `*a**b***`).
  char emphChar(const Node* n, const std::string& out) const {
    const Node* p = n->parent;
    bool nested = !emphs_.empty() && isEmphasis(p);
    char avoid = 0;
    if (n->prev && n->prev == lastClosed_) {
      avoid = lastClosedChar_;
    } else if (nested && p->lastChild == n) {
      avoid = emphs_.back().delimiter;  // the closing runs would merge
    } else if (!emphs_.empty() && !isSpaceOrTab(out.empty() ? ' ' : out.back())) {
      avoid = emphs_.back().delimiter;  // the nearest open one, maybe not the parent
    }
    if (avoid != '*') return '*';
    if (isWordChar(lastChar(out)) || wordFollows(n)) return '*';
    if (nested) {
      if (p->firstChild == n && emphs_.back().wordBefore) return '*';
      if (p->lastChild == n) {
        // The character after the enclosing run: past every enclosing
        // emphasis that closes together with it.
        const Node* q = p;
        std::size_t level = emphs_.size() - 1;
        while (!q->next && level > 0 && isEmphasis(q->parent) &&
               emphs_[level - 1].delimiter == emphs_[level].delimiter) {
          q = q->parent;
          --level;
        }
        if (wordFollows(q)) return '*';
      }
    }
    return '_';
  }

  void openInline(const Node* n, std::string& out) {
    switch (n->type) {
      case T_EMPH:
      case T_STRONG: {
        char c = emphChar(n, out);
        // A run opening right after the enclosing one shares its left side.
        bool wordBefore = !emphs_.empty() && isEmphasis(n->parent) && n->parent->firstChild == n &&
                                  emphs_.back().delimiter == c
                              ? emphs_.back().wordBefore
                              : isWordChar(lastChar(out));
        emphs_.push_back(OpenEmphasis{c, wordBefore});
        out.append(n->type == T_STRONG ? 2 : 1, c);
        break;
      }
      case T_STRIKETHROUGH:
        out.append(n->delimiterCount == 1 ? "~" : "~~");
        break;
      case T_LINK:
        out.push_back('[');
        break;
      case T_IMAGE:
        out.append("![");
        break;
      case T_SUBSCRIPT:
        out.push_back('~');
        break;
      case T_SUPERSCRIPT:
        out.push_back('^');
        break;
      case T_HIGHLIGHT:
        out.append("==");
        break;
      default:
        break;
    }
  }

  void closeInline(const Node* n, std::string& out) {
    switch (n->type) {
      case T_EMPH:
      case T_STRONG:
        lastClosed_ = n;
        lastClosedChar_ = emphs_.empty() ? '*' : emphs_.back().delimiter;
        out.append(n->type == T_STRONG ? 2 : 1, lastClosedChar_);
        if (!emphs_.empty()) emphs_.pop_back();
        break;
      case T_LINK:
      case T_IMAGE:
        out.append("](");
        destination(n->ext().destination, !n->ext().title.empty(), out);
        title(n->ext().title, out);
        out.push_back(')');
        break;
      default:
        openInline(n, out);  // the closing delimiter mirrors the opening one
        break;
    }
  }

  // A destination; `&` is escaped where it would start a character reference,
  // and an empty one before a title is `<>` (else the title would be read as
  // the destination).
  static void destination(std::string_view d, bool hasTitle, std::string& out) {
    bool angle = d.empty() && hasTitle;
    for (std::size_t i = 0; i < d.size() && !angle; ++i) {
      unsigned char c = static_cast<unsigned char>(d[i]);
      angle = c < 0x20 || c == 0x7F || c == '<' || whitespaceOrEnd(d, i);
    }
    if (!angle) {
      for (std::size_t i = 0; i < d.size(); ++i) {
        char c = d[i];
        if (c == '(' || c == ')' || (c == '&' && startsReference(d.substr(i)))) out.push_back('\\');
        out.push_back(c);
      }
      return;
    }
    out.push_back('<');
    for (std::size_t i = 0; i < d.size(); ++i) {
      char c = d[i];
      if (c == '\r' || c == '\n') {
        if (c == '\r' && i + 1 < d.size() && d[i + 1] == '\n') ++i;
        out.append("%0A");
        continue;
      }
      if (c == '<' || c == '>' || c == '\\' || (c == '&' && startsReference(d.substr(i)))) {
        out.push_back('\\');
      }
      out.push_back(c);
    }
    out.push_back('>');
  }

  // Info strings are read with escapes and references resolved.
  static void escapeInfo(std::string_view info, std::string& out) {
    for (std::size_t i = 0; i < info.size(); ++i) {
      char c = info[i];
      if ((c == '&' && startsReference(info.substr(i))) ||
          (c == '\\' && i + 1 < info.size() &&
           isEscapable(static_cast<unsigned char>(info[i + 1])))) {
        out.push_back('\\');
      }
      out.push_back(c);
    }
  }

  // A title in double quotes; a backslash that would escape what follows it
  // (or the closing quote) is doubled, and `&` escaped where it would start a
  // character reference.
  static void title(std::string_view t, std::string& out) {
    if (t.empty()) return;
    out.append(" \"");
    for (std::size_t i = 0; i < t.size(); ++i) {
      char c = t[i];
      if (c == '"' || (c == '&' && startsReference(t.substr(i))) ||
          (c == '\\' && (i + 1 == t.size() || isEscapable(static_cast<unsigned char>(t[i + 1]))))) {
        out.push_back('\\');
      }
      out.push_back(c);
    }
    out.push_back('"');
  }

  // -------------------------------------------------------------------------

  // A guess from the root's line count (no walk: touching every node costs
  // as much as writing them).
  static std::size_t estimateSize(const Node* root) {
    std::size_t lines =
        root->sourcepos ? static_cast<std::size_t>(std::max(root->sourcepos->endLine, 0)) : 0;
    return 4096 + lines * 48;
  }

  // The buffer starts with the constant prefixes: a run of spaces, then "> ".
  static constexpr std::size_t kSpaceRun = 16;
  static constexpr std::uint32_t kQuoteAt = kSpaceRun;

  std::string buf_ = std::string(kSpaceRun, ' ') + "> ";
  Span spaceRun_{0, kSpaceRun};
  std::vector<Line> lines_;
  std::vector<Prefix> prefixes_;
  std::vector<Frame> frames_;
  std::string block_;   // one leaf block's text
  std::string inline_;  // one inline run
  std::string scratchLine_;
  std::string lookahead_;
  struct OpenEmphasis {
    char delimiter;
    bool wordBefore;  // a word character precedes its opening run
  };
  std::vector<OpenEmphasis> emphs_;   // the emphasis nodes open around the current one
  const Node* lastClosed_ = nullptr;  // the emphasis closed last, and its delimiter
  char lastClosedChar_ = 0;
  std::vector<std::size_t> breaks_;  // offsets of the line feeds that breaks wrote
};

}  // namespace

std::string renderMarkdown(const Node* root) {
  if (!root) {
    throw RenderError("md/render-invalid-root",
                      "renderMarkdown: invalid AST root (expected document node, got null)",
                      {{"gotType", std::string("null")}});
  }
  return MarkdownWriter().render(root);
}

}  // namespace pw::md
