// Source positions of inline nodes: subject offsets to (line, column), with
// columns in UTF-16 units, and the fill-in of nodes made without one.
#include <algorithm>

#include "inline_parser.h"

namespace pw::md {

namespace {

bool isContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

void SubjectPositions::reset(std::string_view subject, int startLine, int startColumn,
                             std::size_t lead) {
  subject_ = subject;
  startLine_ = startLine;
  startColumn_ = startColumn;
  lead_ = lead;
  lineStarts_.clear();
  lineStarts_.push_back(0);
  ascii_ = true;
  for (std::size_t i = 0; i < subject.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(subject[i]);
    if (c == '\n') lineStarts_.push_back(i + 1);
    if (c >= 0x80) ascii_ = false;
  }
  memoLineStart_ = SIZE_MAX;
}

// UTF-16 units from the line start to `offset`. An offset inside a character
// (the last byte of a node's last character) maps to that character's last unit.
std::size_t SubjectPositions::utf16Column(std::size_t lineStart, std::size_t offset) {
  if (ascii_) return offset - lineStart;
  std::size_t i = lineStart, units = 0;
  if (memoLineStart_ == lineStart && memoOffset_ <= offset) {
    i = memoOffset_;
    units = memoUnits_;
  }
  for (; i < offset; ++i) {
    const unsigned char c = static_cast<unsigned char>(subject_[i]);
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  memoLineStart_ = lineStart;
  memoOffset_ = offset;
  memoUnits_ = units;
  if (offset < subject_.size() && isContinuation(subject_[offset]) && units > 0) --units;
  return units;
}

std::pair<int, int> SubjectPositions::at(std::size_t offset) {
  offset = std::min(offset, subject_.size());
  const auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  const std::size_t line = static_cast<std::size_t>(it - lineStarts_.begin()) - 1;
  const std::size_t column = utf16Column(lineStarts_[line], offset);
  if (line == 0) {
    return {startLine_, startColumn_ + static_cast<int>(lead_ + column)};
  }
  return {startLine_ + static_cast<int>(line), 1 + static_cast<int>(column)};
}

SourcePos InlineParser::State::span(std::size_t from, std::size_t to) {
  const auto a = sp.at(from);
  const auto b = sp.at(to);
  return SourcePos{a.first, a.second, b.first, b.second};
}

// Top-level children appended by one parseInline call take the span it read,
// unless a handler gave them their own.
void InlineParser::State::positionNewChildren(Node* before, std::size_t start) {
  Node* first;
  if (!before) {
    first = block->firstChild;
  } else if (before->parent == block) {
    first = before->next;
  } else {
    // A link closed over `before`: the call appended only the link.
    first = block->lastChild;
  }
  bool computed = false;
  SourcePos pos1;
  for (Node* n = first; n; n = n->next) {
    if (n->sourcepos) continue;
    if (!computed) {
      pos1 = span(start, std::max(start, pos - 1));
      computed = true;
    }
    n->sourcepos = pos1;
  }
}

// Children before parents: a node takes the span of its children, else its
// parent's position.
void InlineParser::State::fillPositions() {
  Node* n = block->firstChild;
  if (!n) return;
  while (n->firstChild) n = n->firstChild;
  for (;;) {
    if (!n->sourcepos) {
      if (n->firstChild && n->firstChild->sourcepos) {
        Node* last = n->lastChild;
        while (last && !last->sourcepos) last = last->prev;
        if (last) {
          n->sourcepos =
              SourcePos{n->firstChild->sourcepos->startLine, n->firstChild->sourcepos->startColumn,
                        last->sourcepos->endLine, last->sourcepos->endColumn};
        }
      }
      if (!n->sourcepos && n->parent && n->parent->sourcepos) n->sourcepos = n->parent->sourcepos;
    }
    if (n->next) {
      n = n->next;
      while (n->firstChild) n = n->firstChild;
    } else {
      n = n->parent;
      if (n == block) break;
    }
  }
}

}  // namespace pw::md
