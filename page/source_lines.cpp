/*
 * Records where each line starts, then gives the 1-based line of successive occurrences of a text:
 * the search for a text resumes where its last match ended and wraps to the first match after the
 * last one. The source view must outlive the object.
 */
#include "source_lines.h"

#include <algorithm>

namespace pw::page {

SourceLines::SourceLines(std::string_view source) : source_(source) {
  lineStarts_.push_back(0);
  for (std::size_t i = 0; i < source.size(); ++i) {
    // A lone CR ends a line; a CRLF pair counts once, at its LF.
    if (source[i] == '\n' || (source[i] == '\r' && (i + 1 == source.size() || source[i + 1] != '\n'))) {
      lineStarts_.push_back(i + 1);
    }
  }
}

int SourceLines::lineAt(std::size_t offset) const {
  return static_cast<int>(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) -
                          lineStarts_.begin());
}

int SourceLines::next(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t& from = resumeAt_[std::string(text)];
  std::size_t at = source_.find(text, from);
  if (at == std::string_view::npos && from > 0) at = source_.find(text);
  if (at == std::string_view::npos) return 0;
  from = at + text.size();
  return lineAt(at);
}

}  // namespace pw::page
