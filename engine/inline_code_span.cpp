// Code spans: a backtick run up to the next run of the same length.
#include <algorithm>
#include <cstring>

#include "inline_parser.h"

namespace pw::md {

// Start of the first run of exactly `length` backticks at or after `from`, or
// SIZE_MAX. The first search that reaches the end records the last run of every
// length; later searches (which start further on) then fail without scanning
// when no run of their length remains.
std::size_t InlineParser::State::findTickRun(std::size_t from, std::size_t length) {
  tickRunsUsed = true;
  if (tickScanFrom != SIZE_MAX && from >= tickScanFrom) {
    std::size_t last = 0;
    if (length < kTickLengths) {
      last = lastTickRun[length];
    } else if (auto it = longTickRuns.find(length); it != longTickRuns.end()) {
      last = it->second;
    }
    if (last == 0 || last - 1 < from) return SIZE_MAX;
  }
  const std::size_t n = subject.size();
  std::size_t i = from;
  while (i < n) {
    const void* hit = std::memchr(subject.data() + i, '`', n - i);
    if (!hit) break;
    const std::size_t start =
        static_cast<std::size_t>(static_cast<const char*>(hit) - subject.data());
    std::size_t j = start;
    while (j < n && subject[j] == '`') ++j;
    const std::size_t run = j - start;
    if (run < kTickLengths) {
      lastTickRun[run] = std::max(lastTickRun[run], start + 1);
    } else {
      std::size_t& slot = longTickRuns[run];
      slot = std::max(slot, start + 1);
    }
    if (run == length) return start;
    i = j;
  }
  if (tickScanFrom == SIZE_MAX || from < tickScanFrom) tickScanFrom = from;
  return SIZE_MAX;
}

bool InlineParser::State::parseBackticks() {
  const std::size_t start = pos, n = subject.size();
  while (pos < n && subject[pos] == '`') ++pos;
  const std::size_t length = pos - start;
  const std::size_t closer = findTickRun(pos, length);
  if (closer == SIZE_MAX) {
    appendText(subject.substr(start, length));
    return true;
  }
  std::string_view content = subject.substr(pos, closer - pos);
  pos = closer + length;

  if (content.find('\n') != std::string_view::npos) {
    scratch.assign(content);
    std::replace(scratch.begin(), scratch.end(), '\n', ' ');
    content = tree->store(scratch);
  }
  if (content.size() >= 2 && content.front() == ' ' && content.back() == ' ' &&
      content.find_first_not_of(' ') != std::string_view::npos) {
    content = content.substr(1, content.size() - 2);
  }
  Node* code = tree->makeNode(T_CODE);
  code->literal = content;
  block->appendChild(code);
  return true;
}

}  // namespace pw::md
