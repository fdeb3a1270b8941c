// Links and images: brackets, inline destinations and titles, references.
#include <array>

#include "inline_parser.h"
#include "link_refs.h"

namespace pw::md {

namespace {

constexpr int kMaxParenDepth = 32;

// Recognises the ASCII whitespace bytes, including vertical tab and form feed; an unbracketed
// destination ends at any of them, and a title is only tried when one of them directly precedes
// it.
bool isSpaceChar(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == 0x0B || c == 0x0C || c == '\r';
}

// The stored form of a destination or title: a view into the subject when
// resolving changes nothing, else a tree-owned copy.
std::string_view keep(Tree& tree, std::string_view raw, const std::string& resolved) {
  // When resolving changed nothing, the node can point straight into the subject and no copy is
  // made; only a changed string goes into the tree, so the returned view does not depend on the
  // temporary `resolved`.
  if (resolved == raw) return raw;
  return tree.store(resolved);
}

// Most destinations need no resolving; they skip building the two strings.
std::string_view keepDestination(Tree& tree, std::string_view raw) {
  if (destinationIsVerbatim(raw)) return raw;
  return keep(tree, raw, normalizeURI(unescapeString(raw)));
}

// Same for titles: without a backslash or '&' unescaping changes nothing.
std::string_view keepTitle(Tree& tree, std::string_view raw) {
  if (raw.find_first_of("\\&") == std::string_view::npos) return raw;
  return keep(tree, raw, unescapeString(raw));
}

constexpr std::string_view kEmpty = "";

// Bytes that end or alter an unbracketed destination: '\\', parentheses, spaces.
constexpr std::array<bool, 256> kDestinationSpecial = [] {
  // Built at compile time. Each byte is cast to unsigned char so that the index always falls in
  // 0..255.
  std::array<bool, 256> t{};
  for (char c : std::string_view("\\() \t\n\x0B\x0C\r")) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

}  // namespace

// Pushing marks the old top as having a bracket after it, which later stops a shortcut or
// collapsed reference from using that opener's own text. `previousLink` chains to the nearest
// opener below that is not an image. For example, with `[` at slot 0 and `![` at slot 1, a new
// entry gets previousLink 0.
void InlineParser::State::addBracket(Node* node, std::size_t index, bool image) {
  InlineBracket b;
  if (!brackets.empty()) {
    InlineBracket& top = brackets.back();
    top.bracketAfter = true;
    b.previousLink = top.image ? top.previousLink : static_cast<int>(brackets.size()) - 1;
  }
  b.node = node;
  b.index = index;
  b.image = image;
  // Recording the delimiter top lets the matching close process only the emphasis delimiters
  // pushed after this bracket.
  b.previousDelimiter = delimTop;
  brackets.push_back(b);
}

void InlineParser::State::removeBracket() {
  brackets.pop_back();
}

bool InlineParser::State::parseOpenBracket() {
  // The `[` is appended as ordinary text first. If no link forms it simply stays there; if one
  // does, parseCloseBracket unlinks it.
  Node* node = appendText(subject.substr(pos, 1));
  addBracket(node, pos, false);
  ++pos;
  return true;
}

bool InlineParser::State::parseBang() {
  if (pos + 1 < subject.size() && subject[pos + 1] == '[') {
    Node* node = appendText(subject.substr(pos, 2));
    // `index` is the offset of the `[`, one past the `!`.
    addBracket(node, pos + 1, true);
    pos += 2;
  } else {
    appendText(subject.substr(pos, 1));
    ++pos;
  }
  return true;
}

// Optional spaces, at most one line feed, optional spaces (never tabs).
void InlineParser::State::skipSpacesAndNewline() {
  const std::size_t n = subject.size();
  while (pos < n && subject[pos] == ' ') ++pos;
  if (pos < n && subject[pos] == '\n') {
    ++pos;
    while (pos < n && subject[pos] == ' ') ++pos;
  }
}

bool InlineParser::State::parseLinkDestination(std::string_view& out) {
  const std::size_t n = subject.size(), start = pos;
  // In the angle-bracket form the destination ends at the first unescaped `>`. A `<`, a line feed,
  // a NUL, or the end of the subject makes it fail. A backslash skips the following byte unless
  // that byte is a line feed. For example, `<a\>b>` gives the raw text `a\>b`.
  if (peek() == '<') {
    std::size_t i = pos + 1;
    for (;;) {
      if (i >= n) return false;
      const char c = subject[i];
      if (c == '>') break;
      if (c == '<' || c == '\n' || c == '\0') return false;
      if (c == '\\') {
        if (i + 1 >= n || subject[i + 1] == '\n') return false;
        i += 2;
        continue;
      }
      ++i;
    }
    std::string_view raw = subject.substr(start + 1, i - start - 1);
    // The raw text excludes both angle brackets, and `pos` moves past the `>`.
    pos = i + 1;
    out = keepDestination(*tree, raw);
    return true;
  }
  // `depth` counts unclosed `(` in the bare form. A `)` at depth 0 ends the destination and is
  // left for the caller, because it closes the enclosing `(...)`.
  int depth = 0;
  while (pos < n) {
    // Skip ordinary bytes in one tight loop; only these four need a decision.
    const char* d = subject.data();
    std::size_t p = pos;
    while (p < n && !kDestinationSpecial[static_cast<unsigned char>(d[p])]) ++p;
    pos = p;
    if (pos >= n) break;
    const char c = subject[pos];
    // An escaped pair is skipped as a whole, so `\(` and `\)` leave the depth unchanged. A
    // backslash before a non-escapable byte falls through to the last branch as an ordinary byte.
    if (c == '\\' && pos + 1 < n && isEscapable(static_cast<unsigned char>(subject[pos + 1]))) {
      pos += 2;
    } else if (c == '(') {
      if (++depth > kMaxParenDepth) {
        pos = start;
        return false;
      }
      ++pos;
    } else if (c == ')') {
      if (depth == 0) break;
      --depth;
      ++pos;
    } else if (isSpaceChar(c)) {
      break;
    } else {
      ++pos;
    }
  }
  // An empty bare destination is accepted only when a `)` follows it, so `[a]()` yields an empty
  // destination. Unbalanced parentheses fail: `a(b` reaches the end with depth 1, and `pos` is
  // restored.
  if ((pos == start && !(pos < n && subject[pos] == ')')) || depth != 0) {
    pos = start;
    return false;
  }
  std::string_view raw = subject.substr(start, pos - start);
  out = keepDestination(*tree, raw);
  return true;
}

bool InlineParser::State::parseLinkTitle(std::string_view& out) {
  // `md::parseLinkTitle` returns the title's length including its two delimiters, or 0 when there
  // is none. The substring drops the first and last byte.
  const std::size_t length = md::parseLinkTitle(subject, pos);
  if (length == 0) return false;
  out = keepTitle(*tree, subject.substr(pos + 1, length - 2));
  pos += length;
  return true;
}

bool InlineParser::State::parseCloseBracket() {
  // `startpos` is just past the `]`, so `startpos - 1` is always the `]` itself.
  ++pos;
  const std::size_t startpos = pos;
  if (brackets.empty()) {
    appendText(subject.substr(pos - 1, 1));
    return true;
  }
  // An opener that was deactivated by an earlier link cannot match. The `]` becomes text and that
  // opener is popped.
  if (!brackets.back().active) {
    appendText(subject.substr(pos - 1, 1));
    removeBracket();
    return true;
  }
  // The opener is copied because removeBracket pops the stack entry before the fields are last
  // used.
  const InlineBracket opener = brackets.back();

  std::string_view dest, title;
  bool matched = false;

  if (peek() == '(') {
    ++pos;
    skipSpacesAndNewline();
    if (parseLinkDestination(dest)) {
      skipSpacesAndNewline();
      // A title is tried only when whitespace directly precedes `pos`, so `(a"b")` has no title
      // and then fails at the missing `)`. Because `(` was consumed, `pos - 1` is in range.
      if (isSpaceChar(subject[pos - 1]) && !parseLinkTitle(title)) title = {};
      skipSpacesAndNewline();
      if (peek() == ')') {
        ++pos;
        matched = true;
      }
    }
    // Any failure of the inline form returns to just past the `]`, so that the reference forms can
    // be tried from there.
    if (!matched) pos = startpos;
  }

  if (!matched) {
    const std::size_t labelStart = pos;
    // `n` includes both brackets: a value above 2 is a full reference `[text][label]`, 2 is `[]`,
    // and 0 means no label follows.
    const std::size_t n = parseLinkLabel(subject, pos);
    std::string_view label;  // without its brackets
    bool haveLabel = false;
    if (n > 2) {
      label = subject.substr(labelStart + 1, n - 2);
      haveLabel = true;
      pos += n;
    } else if (!opener.bracketAfter) {
      label = subject.substr(opener.index + 1, startpos - 1 - (opener.index + 1));
      haveLabel = true;
      pos += n;
    }
    if (n == 0) pos = startpos;
    if (haveLabel) {
      // Node fields are string views, so the reference's destination and title are stored in the
      // tree. A reference without a title gets an empty title.
      if (const LinkRef* ref = lookupLinkRef(*refmap, label)) {
        dest = tree->store(ref->destination);
        title = ref->title ? tree->store(*ref->title) : kEmpty;
        matched = true;
      }
    }
  }

  // With no match, the `]` becomes literal text. Resetting `pos` to `startpos` discards anything
  // the label attempt consumed.
  if (!matched) {
    removeBracket();
    pos = startpos;
    appendText(subject.substr(startpos - 1, 1));
    return true;
  }

  // Every sibling after the opener's text node, which is everything parsed since the `[`, moves
  // under the new node.
  Node* node = tree->makeNode(opener.image ? T_IMAGE : T_LINK);
  node->edit().destination = dest;
  node->edit().title = isNull(title) ? kEmpty : title;
  // The span starts at the opener and ends at the last byte consumed, which is the `)` or the
  // final `]` at `pos - 1`.
  if (sourcepos && opener.node->sourcepos) {
    const auto end = sp.at(pos - 1);
    node->sourcepos = SourcePos{opener.node->sourcepos->startLine,
                                opener.node->sourcepos->startColumn, end.first, end.second};
  }
  for (Node* t = opener.node->next; t;) {
    Node* next = t->next;
    node->appendChild(t);
    t = next;
  }
  block->appendChild(node);
  // Emphasis is resolved only among delimiters pushed after the opener, so a delimiter inside the
  // link never pairs with one outside it. The opener's text node is unlinked afterwards.
  processEmphasis(opener.previousDelimiter);
  removeBracket();
  opener.node->unlink();

  // A link may not contain another link. After a link closes, each active opener below it that is
  // not an image is deactivated along the previousLink chain, so a later `]` treats it as text.
  // Image openers stay active. The walk stops at the first inactive entry.
  if (!opener.image) {
    int b = -1;
    if (!brackets.empty()) {
      b = brackets.back().image ? brackets.back().previousLink
                                : static_cast<int>(brackets.size()) - 1;
    }
    while (b >= 0 && brackets[static_cast<std::size_t>(b)].active) {
      brackets[static_cast<std::size_t>(b)].active = false;
      b = brackets[static_cast<std::size_t>(b)].previousLink;
    }
  }
  return true;
}

}  // namespace pw::md
