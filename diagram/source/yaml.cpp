// The YAML subset of front matter: indented mappings and `- ` lists of scalars, quoted
// scalars (double quotes may run over several lines), flow values read by parseLoose.
#include "diagnostics/codes.h"
#include "source/source.h"
#include "source/source_detail.h"
#include "text/codepoints.h"

namespace pw::diagram {

namespace {

using namespace source_detail;

struct Line {
  std::string_view raw;    // as written, for the continuation of quoted values
  std::string_view text;   // without comment and trailing white space; indent included
  std::size_t indent = 0;  // leading white-space characters
  std::size_t indentBytes = 0;

  bool empty() const { return text.empty(); }
  std::string_view content() const { return text.substr(indentBytes); }
  bool isItem() const { return content() == "-" || content().starts_with("- "); }
};

// A `#` at the start or after white space, outside quotes, starts a comment.
std::string_view withoutComment(std::string_view line) {
  bool inDouble = false, inSingle = false, afterSpace = true;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (inDouble) {
      if (c == '\\') {
        i = std::min(i + 2, line.size());
        afterSpace = false;
        continue;
      }
      inDouble = c != '"';
    } else if (inSingle) {
      inSingle = c != '\'';
    } else if (c == '"') {
      inDouble = true;
    } else if (c == '\'') {
      inSingle = true;
    } else if (c == '#' && afterSpace) {
      return line.substr(0, i);
    }
    std::size_t length = 0;
    afterSpace = isSpace(decodeAt(line, i, &length));
    i += length;
  }
  return line;
}

Line readLine(std::string_view raw) {
  Line line;
  line.raw = raw;
  line.text = trimEnd(withoutComment(raw));
  while (line.indentBytes < line.text.size()) {
    const std::size_t n = spaceAt(line.text, line.indentBytes);
    if (n == 0) break;
    line.indentBytes += n;
    ++line.indent;
  }
  return line;
}

// `key: value` (key optionally quoted; the ':' ends the line or comes before white space).
bool splitEntry(std::string_view content, std::string& key, std::string_view& rest) {
  if (content.starts_with('"') || content.starts_with('\'')) {
    const std::size_t close = content.find(content[0], 1);
    if (close == std::string_view::npos) return false;
    std::size_t p = close + 1;
    while (p < content.size() && (content[p] == ' ' || content[p] == '\t')) ++p;
    if (p == content.size() || content[p] != ':') return false;
    if (p + 1 < content.size() && spaceAt(content, p + 1) == 0) return false;
    key.assign(content.substr(1, close - 1));
    rest = content.substr(p + 1);
    return true;
  }
  for (std::size_t p = 0; p < content.size(); ++p) {
    if (content[p] != ':' || (p + 1 < content.size() && spaceAt(content, p + 1) == 0)) continue;
    const std::string_view name = trimEnd(content.substr(0, p));
    if (name.empty()) return false;
    key.assign(name);
    rest = content.substr(p + 1);
    return true;
  }
  return false;
}

// Blocks recurse once per nesting level; levels past kMaxDepth are skipped, not read.
class YamlReader {
 public:
  YamlReader(std::string_view text, Diagnostics& warnings, int firstLine)
      : warnings_(warnings), firstLine_(firstLine) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = text.find('\n', start);
      lines_.push_back(readLine(text.substr(start, end - start)));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }

  // Only mapping blocks contribute; a top level that starts less indented again opens a
  // further top-level block.
  Value read() {
    Value result = Value::object();
    for (skipEmpty(); at_ < lines_.size(); skipEmpty()) {
      Value top = block(1);
      if (!top.isObject()) continue;
      for (auto& [key, value] : top.asObject()) result.set(std::move(key), std::move(value));
    }
    return result;
  }

 private:
  void skipEmpty() {
    while (at_ < lines_.size() && lines_[at_].empty()) ++at_;
  }

  void warn(std::size_t lineIndex, std::size_t column, std::string detail) {
    warnings_.push_back({codes::frontMatter, firstLine_ + static_cast<int>(lineIndex),
                         static_cast<int>(column), std::move(detail)});
  }

  // At a non-empty line.
  Value block(int depth) {
    const Line& first = lines_[at_];
    return first.isItem() ? list(first.indent, depth) : mapping(first.indent, depth);
  }

  // The block under an entry or item with an empty value: more indented than its owner.
  Value nested(std::size_t ownerIndent, int depth) {
    skipEmpty();
    if (at_ == lines_.size() || lines_[at_].indent <= ownerIndent) return Value();
    if (depth > kMaxDepth) {
      while (at_ < lines_.size() && (lines_[at_].empty() || lines_[at_].indent > ownerIndent))
        ++at_;
      return Value();
    }
    return block(depth);
  }

  Value mapping(std::size_t indent, int depth) {
    Value result = Value::object();
    for (skipEmpty(); at_ < lines_.size(); skipEmpty()) {
      const Line& line = lines_[at_];
      if (line.indent < indent) break;
      const std::size_t index = at_++;
      if (line.indent > indent) {
        warn(index, line.indent + 1, "unexpected indentation");
        continue;
      }
      std::string key;
      std::string_view rest;
      if (!splitEntry(line.content(), key, rest)) {
        warn(index, line.indent + 1, std::string(line.content()));
        continue;
      }
      rest = trimSpace(rest);
      Value value = rest.empty() ? nested(indent, depth + 1) : scalar(rest, index);
      if (!isForbiddenKey(key)) result.set(std::move(key), std::move(value));
    }
    return result;
  }

  Value list(std::size_t indent, int depth) {
    Value result = Value::list();
    for (skipEmpty(); at_ < lines_.size(); skipEmpty()) {
      const Line& line = lines_[at_];
      if (line.indent < indent) break;
      if (line.indent > indent) {
        warn(at_++, line.indent + 1, "unexpected indentation");
        continue;
      }
      if (!line.isItem()) break;
      const std::size_t index = at_++;
      const std::string_view rest = trimSpace(line.content().substr(1));
      result.asList().push_back(rest.empty() ? nested(indent, depth + 1) : scalar(rest, index));
    }
    return result;
  }

  // `text` is the trimmed value on line `lineIndex`; the cursor is already past that line.
  Value scalar(std::string_view text, std::size_t lineIndex) {
    if (text[0] == '"') {
      const std::size_t close = findUnescaped(text, 1, '"');
      if (close != std::string_view::npos)
        return Value::string(unescape(text.substr(1, close - 1)));
      return quotedLines(text, lineIndex);
    }
    if (text[0] == '\'') {
      std::string out;
      for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '\'') {
          out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\'') {
          out += '\'';
          ++i;
        } else {
          return Value::string(std::move(out));
        }
      }
      return bareScalar(text);  // unclosed: plain text
    }
    if (text[0] == '{' || text[0] == '[') {
      if (std::optional<Value> flow = parseLoose(text)) return std::move(*flow);
      return Value::string(std::string(text));
    }
    return bareScalar(text);
  }

  // A double-quoted value that runs on over the following raw lines: pieces are joined with
  // a space, a run of N empty lines with N line ends.
  Value quotedLines(std::string_view text, std::size_t lineIndex) {
    std::string joined(text.substr(1));
    std::size_t emptyRun = 0;
    for (std::size_t k = lineIndex + 1; k < lines_.size(); ++k) {
      const std::string_view raw = lines_[k].raw;
      const std::size_t close = findUnescaped(raw, 0, '"');
      const bool last = close != std::string_view::npos;
      const std::string_view piece = last ? trimStart(raw.substr(0, close)) : trimSpace(raw);
      if (!last && piece.empty()) {
        ++emptyRun;
        continue;
      }
      joined.append(emptyRun == 0 ? 1 : emptyRun, emptyRun == 0 ? ' ' : '\n');
      joined += piece;
      emptyRun = 0;
      if (last) {
        at_ = k + 1;
        return Value::string(unescape(joined));
      }
    }
    const std::string_view raw = lines_[lineIndex].raw;
    const auto quoteAt = static_cast<std::size_t>(text.data() - raw.data());
    warn(lineIndex, unitsIn(raw.substr(0, quoteAt)) + 1, "unclosed quoted value");
    at_ = lines_.size();
    return Value::string(unescape(joined));
  }

  std::vector<Line> lines_;
  std::size_t at_ = 0;
  Diagnostics& warnings_;
  int firstLine_;
};

}  // namespace

Value parseYaml(std::string_view text, Diagnostics& warnings, int firstLine) {
  return YamlReader(text, warnings, firstLine).read();
}

}  // namespace pw::diagram
