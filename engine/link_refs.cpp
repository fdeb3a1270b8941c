#include "link_refs.h"

#include <vector>

#include "block_parser.h"

namespace pw::md {

namespace {

// A label's inner text may hold at most 999 UTF-16 units, so that the whole
// label including its brackets stays within 1001.
constexpr std::size_t kMaxLabelInnerUnits = 999;
constexpr int kMaxDestinationNesting = 32;

// UTF-16 units contributed by the byte `b` of well-formed UTF-8.
std::size_t unitsOfByte(unsigned char b) {
  return ((b & 0xC0) != 0x80 ? 1u : 0u) + (b >= 0xF0 ? 1u : 0u);
}

// A label given with its brackets is looked up by its inner text. Inner text
// never starts with an unescaped `[`, so the two forms cannot be confused.
std::string_view innerLabel(std::string_view label) {
  if (label.size() >= 2 && label.front() == '[' && label.back() == ']') {
    return label.substr(1, label.size() - 2);
  }
  return label;
}

class Cursor {
 public:
  explicit Cursor(std::string_view text) : s_(text) {}

  std::size_t pos = 0;
  bool atEnd() const { return pos >= s_.size(); }
  char peek() const { return pos < s_.size() ? s_[pos] : '\0'; }
  std::string_view slice(std::size_t from, std::size_t to) const { return s_.substr(from, to - from); }

  // Optional spaces, at most one line feed, optional spaces (tabs not included).
  void skipSpacesAndOneNewline() {
    while (pos < s_.size() && s_[pos] == ' ') ++pos;
    if (pos < s_.size() && s_[pos] == '\n') {
      ++pos;
      while (pos < s_.size() && s_[pos] == ' ') ++pos;
    }
  }

  // Spaces then a line feed (consumed) or the end of the text.
  bool spacesToLineEnd() {
    std::size_t p = pos;
    while (p < s_.size() && s_[p] == ' ') ++p;
    if (p < s_.size() && s_[p] != '\n') return false;
    pos = p < s_.size() ? p + 1 : p;
    return true;
  }

  // The destination's raw text, or nothing.
  bool destination(std::string_view& out) {
    const std::size_t start = pos;
    if (peek() == '<') {
      std::size_t p = pos + 1;
      while (p < s_.size()) {
        const char c = s_[p];
        if (c == '>') {
          out = slice(start + 1, p);
          pos = p + 1;
          return true;
        }
        if (c == '\\') {
          if (p + 1 >= s_.size() || s_[p + 1] == '\n' || s_[p + 1] == '\r') return false;
          p += 2;
          continue;
        }
        if (c == '<' || c == '\n' || c == '\0') return false;
        ++p;
      }
      return false;
    }
    int depth = 0;
    std::size_t p = pos;
    while (p < s_.size()) {
      const char c = s_[p];
      if (c == '\\' && p + 1 < s_.size() && isEscapable(static_cast<unsigned char>(s_[p + 1]))) {
        p += 2;
      } else if (c == '(') {
        if (++depth > kMaxDestinationNesting) return false;
        ++p;
      } else if (c == ')') {
        if (depth == 0) break;
        --depth;
        ++p;
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
        break;
      } else {
        ++p;
      }
    }
    if (p == start || depth != 0) return false;
    out = slice(start, p);
    pos = p;
    return true;
  }

  // The title's raw inner text, or nothing (position unchanged).
  bool title(std::string_view& out) {
    const std::size_t length = parseLinkTitle(s_, pos);
    if (length == 0) return false;
    out = slice(pos + 1, pos + length - 1);
    pos += length;
    return true;
  }

 private:
  std::string_view s_;
};

}  // namespace

std::size_t parseLinkTitle(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const char open = text[pos];
  const char close = open == '(' ? ')' : open;
  if (open != '"' && open != '\'' && open != '(') return 0;
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      if (++i >= text.size()) return 0;
    } else if (c == close) {
      return i + 1 - pos;
    } else if (c == '\0' || (open == '(' && c == '(')) {
      return 0;
    }
  }
  return 0;
}

std::size_t parseLinkLabel(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || text[pos] != '[') return 0;
  std::size_t units = 0;
  std::size_t i = pos + 1;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ']') return i + 1 - pos;
    if (c == '[') return 0;
    if (c == '\\') {
      if (i + 1 >= text.size()) return 0;
      units += 1 + unitsOfByte(static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      units += unitsOfByte(c);
      ++i;
    }
    if (units > kMaxLabelInnerUnits) return 0;
  }
  return 0;
}

std::size_t parseReference(std::string_view text, RefMap& map) {
  const std::size_t labelLength = parseLinkLabel(text, 0);
  if (labelLength == 0) return 0;
  Cursor cur(text);
  cur.pos = labelLength;
  if (cur.peek() != ':') return 0;
  ++cur.pos;
  cur.skipSpacesAndOneNewline();

  std::string_view rawDestination;
  if (!cur.destination(rawDestination)) return 0;

  const std::size_t afterDestination = cur.pos;
  cur.skipSpacesAndOneNewline();
  std::string_view rawTitle;
  bool hasTitle = false;
  if (cur.pos != afterDestination) hasTitle = cur.title(rawTitle);
  if (!hasTitle) cur.pos = afterDestination;

  if (!cur.spacesToLineEnd()) {
    if (!hasTitle) return 0;
    // The title is followed by more text: the definition may still stand
    // without it when the destination ends its line.
    hasTitle = false;
    cur.pos = afterDestination;
    if (!cur.spacesToLineEnd()) return 0;
  }

  std::string key = normalizeLabel(text.substr(1, labelLength - 2));
  if (key.empty()) return 0;
  auto [entry, added] = map.try_emplace(std::move(key));
  if (added) {
    entry->second.destination = normalizeURI(unescapeString(rawDestination));
    if (hasTitle && !rawTitle.empty()) entry->second.title = unescapeString(rawTitle);
  }
  return cur.pos;
}

bool addLinkRef(RefMap& map, std::string_view label, std::string_view destination,
                std::string_view title) {
  std::string key = normalizeLabel(innerLabel(label));
  if (key.empty()) return false;
  auto [entry, added] = map.try_emplace(std::move(key));
  if (!added) return false;
  entry->second.destination = std::string(destination);
  if (!title.empty()) entry->second.title = std::string(title);
  return true;
}

const LinkRef* lookupLinkRef(const RefMap& map, std::string_view label) {
  if (map.empty()) return nullptr;
  auto it = map.find(normalizeLabel(innerLabel(label)));
  return it == map.end() ? nullptr : &it->second;
}

namespace block {

void removeLinkReferenceDefinitions(const std::vector<Node*>& inlineBlocks,
                                    const std::vector<std::size_t>& candidates, RefMap& map) {
  std::vector<Node*> emptied;
  for (std::size_t index : candidates) {
    Node* n = inlineBlocks[index];
    if (n->type != T_PARAGRAPH || !n->parent) continue;
    std::string_view& content = n->stringContent();
    std::size_t cut = 0;
    while (cut < content.size() && content[cut] == '[') {
      std::size_t len = parseReference(std::string_view(content).substr(cut), map);
      if (len == 0) break;
      cut += len;
    }
    if (cut > 0) {
      int lineFeeds = 0;
      for (std::size_t i = 0; i < cut; ++i) lineFeeds += content[i] == '\n';
      content.remove_prefix(cut);
      if (n->sourcepos) n->sourcepos->startLine += lineFeeds;
    }
    // A setext underline may already have taken every definition, leaving
    // the paragraph empty.
    if ((cut > 0 && isBlankContent(content)) || content.empty()) emptied.push_back(n);
  }
  for (Node* n : emptied) n->unlink();
}

}  // namespace block

}  // namespace pw::md
