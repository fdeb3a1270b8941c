// Where a text sits in a document's source, for notes a reader can act on (internal).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pw::page {

class SourceLines {
 public:
  explicit SourceLines(std::string_view source);
  // The line (from 1) of the next occurrence of `text` after the one found for it last
  // time, so repeated notes point at successive occurrences; 0 when the source lacks it.
  int next(std::string_view text);

 private:
  int lineAt(std::size_t offset) const;

  std::string_view source_;
  std::vector<std::size_t> lineStarts_;
  std::unordered_map<std::string, std::size_t> resumeAt_;
};

}  // namespace pw::page
