// Delimiter runs (`*`, `_`, `~`, smart quotes) and emphasis processing.
#include <algorithm>

#include "inline_parser.h"
#include "unicode.h"

namespace pw::md {

namespace {

// UTF-8 forms of the curly quotes.
constexpr std::string_view kRightSingle = "\xE2\x80\x99";  // ’
constexpr std::string_view kLeftSingle = "\xE2\x80\x98";   // ‘
constexpr std::string_view kLeftDouble = "\xE2\x80\x9C";   // “
constexpr std::string_view kRightDouble = "\xE2\x80\x9D";  // ”

// Counts as space for flanking; each end of the subject also counts, since it is treated as a
// newline.
bool isFlankingSpace(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Openers are searched only at positions at or above a bound per closer kind:
// quotes have one slot each; `_`, `*` and `~` six each (can the closer also
// open, run length mod 3), since those decide which openers qualify.
int boundSlot(const InlineDelimiter& d) {
  switch (d.cc) {
    case '\'':
      return 0;
    case '"':
      return 1;
    default:
      break;
  }
  // Slot layout: 0 for `'`, 1 for `"`, 2–7 for `_`, 8–13 for `*` and 14–19 for `~`. For example, a
  // `*` closer that can also open, with 4 delimiters, gets 8 + 3 + 1 = 12.
  const int base = d.cc == '_' ? 2 : d.cc == '*' ? 8 : 14;
  return base + (d.canOpen ? 3 : 0) + d.origdelims % 3;
}

bool isOddMatch(const InlineDelimiter& opener, const InlineDelimiter& closer) {
  // Example: a `*` opener of 1 and a `**` closer of 2, where either can both open and close, sum
  // to 3 and do not match. A closer whose length is a multiple of 3 is exempt.
  return (closer.canOpen || opener.canClose) && closer.origdelims % 3 != 0 &&
         (opener.origdelims + closer.origdelims) % 3 == 0;
}

}  // namespace

bool InlineParser::State::handleDelim(char cc) {
  const std::size_t start = pos, n = subject.size();
  std::size_t count = 1;
  // A quote is always a run of one character.
  if (cc != '\'' && cc != '"') {
    while (start + count < n && subject[start + count] == cc) ++count;
  }
  const char32_t before = start == 0 ? U'\n' : unicode::decodeBefore(subject, start);
  const char32_t after = start + count >= n ? U'\n' : unicode::decodeAt(subject, start + count);
  const bool afterSpace = isFlankingSpace(after), beforeSpace = isFlankingSpace(before);
  const bool afterPunct = unicode::isPunctuation(after);
  const bool beforePunct = unicode::isPunctuation(before);
  // Left-flanking means that the run can start an emphasis; right-flanking means that it can end
  // one.
  const bool left = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
  const bool right = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
  bool canOpen, canClose;
  if (cc == '_') {
    // An underscore inside a word, as in `snake_case`, is both left- and right-flanking with no
    // punctuation around it, so it can neither open nor close.
    canOpen = left && (!right || beforePunct);
    canClose = right && (!left || afterPunct);
  } else if (cc == '\'' || cc == '"') {
    canOpen = left && (!right || beforePunct);
    canClose = right;
  } else {
    canOpen = left;
    canClose = right;
  }
  pos += count;
  // A `'` starts as a right single quote and a `"` as a left double quote. processEmphasis
  // rewrites them once they pair up.
  std::string_view literal = cc == '\''  ? kRightSingle
                             : cc == '"' ? kLeftDouble
                                         : subject.substr(start, count);
  Node* node = appendText(literal);
  // Only runs that can open or close go on the stack.
  if (canOpen || canClose) {
    pushDelimiter(cc, static_cast<int>(count), start, node, canOpen, canClose);
  }
  return true;
}

void InlineParser::State::pushDelimiter(char cc, int count, std::size_t position, Node* node,
                                        bool canOpen, bool canClose) {
  InlineDelimiter d;
  d.cc = cc;
  d.numdelims = d.origdelims = count;
  d.position = position;
  d.node = node;
  // The stack is a doubly linked list of indexes into `delims`, with `delimTop` as its newest
  // entry.
  d.previous = delimTop;
  d.canOpen = canOpen;
  d.canClose = canClose;
  const int index = static_cast<int>(delims.size());
  delims.push_back(d);
  if (delimTop >= 0) delims[static_cast<std::size_t>(delimTop)].next = index;
  delimTop = index;
}

void InlineParser::State::removeDelimiter(int index) {
  InlineDelimiter& d = delims[static_cast<std::size_t>(index)];
  if (d.previous >= 0) delims[static_cast<std::size_t>(d.previous)].next = d.next;
  if (d.next >= 0) {
    delims[static_cast<std::size_t>(d.next)].previous = d.previous;
  } else {
    delimTop = d.previous;
  }
  d.previous = d.next = -1;
  // The entry stays in the vector, marked as removed, so every index stays valid.
  d.removed = true;
}

void InlineParser::State::processEmphasis(int bottom) {
  int closer = delimTop;
  // Walks down to the entry just above `bottom`, where -1 means the whole stack.
  while (closer >= 0 && delims[static_cast<std::size_t>(closer)].previous != bottom) {
    closer = delims[static_cast<std::size_t>(closer)].previous;
  }
  // Most calls (one per link, one per block) find nothing to do: skip setting
  // up the tables below.
  if (closer < 0) {
    while (delimTop >= 0 && delimTop != bottom) removeDelimiter(delimTop);
    return;
  }

  // Openers must lie above the `bottom` entry's position.
  const std::size_t floor = bottom >= 0 ? delims[static_cast<std::size_t>(bottom)].position + 1 : 0;
  std::array<std::size_t, 20> bounds;
  bounds.fill(floor);

  // Quote closers, and `~` closers whose nearest opener has the wrong length,
  // leave that opener on the stack without consuming anything. Remember it per
  // closer kind with the point up to which nothing nearer qualifies, so later
  // closers of the same kind do not walk back over the same entries again.
  struct Blocker {
    int opener = -1;
    std::size_t from = 0;
  };
  std::array<Blocker, 20> blockers;

  while (closer >= 0) {
    InlineDelimiter& c = delims[static_cast<std::size_t>(closer)];
    if (!c.canClose) {
      closer = c.next;
      continue;
    }
    if (c.cc == '~' && c.origdelims > 2) {
      // Matches nothing whichever opener is found, and stays as a possible opener.
      closer = c.next;
      continue;
    }
    const int slot = boundSlot(c);
    Blocker& blocker = blockers[static_cast<std::size_t>(slot)];
    const bool blockerLive =
        blocker.opener >= 0 && !delims[static_cast<std::size_t>(blocker.opener)].removed &&
        delims[static_cast<std::size_t>(blocker.opener)].position >= bounds[slot];
    const std::size_t bound = blockerLive ? std::max(bounds[slot], blocker.from) : bounds[slot];

    int opener = -1;
    for (int o = c.previous; o >= 0 && o != bottom;
         o = delims[static_cast<std::size_t>(o)].previous) {
      const InlineDelimiter& d = delims[static_cast<std::size_t>(o)];
      // Nothing below the bound can qualify as an opener, so the search stops there.
      if (d.position < bound) break;
      if (d.cc == c.cc && d.canOpen && !isOddMatch(d, c)) {
        opener = o;
        break;
      }
    }
    // Falls back to the remembered opener, which was still the right one the last time.
    if (opener < 0 && blockerLive) opener = blocker.opener;

    const bool quote = c.cc == '\'' || c.cc == '"';
    // A quote closer turns into its right-hand form whether or not it finds an opener.
    if (quote) c.node->literal = c.cc == '\'' ? kRightSingle : kRightDouble;

    if (opener < 0) {
      // Later closers of this slot will not search below this closer. It leaves the stack only if
      // it cannot open.
      bounds[slot] = c.position;
      const int next = c.next;
      if (!c.canOpen) removeDelimiter(closer);
      closer = next;
      continue;
    }

    InlineDelimiter& o = delims[static_cast<std::size_t>(opener)];
    if (quote) {
      o.node->literal = c.cc == '\'' ? kLeftSingle : kLeftDouble;
      // Quotes consume nothing: the opener stays on the stack and is remembered for this slot.
      blocker = {opener, c.position};
      closer = c.next;
      continue;
    }
    // `~` pairs only runs of equal length 1 or 2.
    if (c.cc == '~' && (o.origdelims > 2 || o.origdelims != c.origdelims)) {
      blocker = {opener, c.position};
      closer = c.next;
      continue;
    }

    // A `~` pair uses the whole run; otherwise 2 delimiters are used when both sides have at least
    // 2, and 1 otherwise. So `***a***` wraps a strong inside an emph.
    const int use = c.cc == '~' ? c.origdelims : (c.numdelims >= 2 && o.numdelims >= 2 ? 2 : 1);
    Node* openerNode = o.node;
    Node* closerNode = c.node;
    o.numdelims -= use;
    c.numdelims -= use;
    // The used delimiter characters are removed from the end of each text node's literal.
    openerNode->literal.remove_suffix(static_cast<std::size_t>(use));
    closerNode->literal.remove_suffix(static_cast<std::size_t>(use));

    Node* wrap = tree->makeNode(c.cc == '~' ? T_STRIKETHROUGH : use == 1 ? T_EMPH : T_STRONG);
    if (c.cc == '~') wrap->delimiterCount = use;
    if (openerNode->sourcepos && closerNode->sourcepos) {
      wrap->sourcepos =
          SourcePos{openerNode->sourcepos->startLine, openerNode->sourcepos->startColumn,
                    closerNode->sourcepos->endLine, closerNode->sourcepos->endColumn};
    }
    // Every node between the opener and the closer moves into the wrapper.
    for (Node* t = openerNode->next; t && t != closerNode;) {
      Node* nextNode = t->next;
      wrap->appendChild(t);
      t = nextNode;
    }
    openerNode->insertAfter(wrap);

    // Delimiters between the pair can no longer match across it, so they are removed.
    for (int k = o.next; k >= 0 && k != closer;) {
      const int nextK = delims[static_cast<std::size_t>(k)].next;
      removeDelimiter(k);
      k = nextK;
    }
    if (o.numdelims == 0) {
      openerNode->unlink();
      removeDelimiter(opener);
    }
    // A closer with delimiters left over is looked at again as a closer in the next pass.
    if (c.numdelims == 0) {
      closerNode->unlink();
      const int next = c.next;
      removeDelimiter(closer);
      closer = next;
    }
  }

  while (delimTop >= 0 && delimTop != bottom) removeDelimiter(delimTop);
}

}  // namespace pw::md
