/*
 * Splits a flowchart body into statements and reads the parts of one statement: node references
 * with their shape brackets, `@{` attribute blocks and `:::` classes, `&` groups, links with their
 * tokens and labels, and attribute lists. `split` tracks quotes, brackets, edge labels, attribute
 * blocks, `%%` comments and `accDescr` blocks so that `;` and line ends only cut statements at the
 * top level. The readers share one `Finder` over a statement, move an index forward on success and
 * report `failAt` on failure. `Finder` remembers one search result per needle, so repeated scans
 * for the same closer do not search the text again each time. `linkInfo` turns a matched link
 * token into stroke, heads and a minimum length.
 */
#include "kinds/flowchart/syntax.h"

#include <algorithm>

#include "text/codepoints.h"

namespace pw::diagram::flowchart {

namespace syntax {

namespace {

// ASCII only, unlike `isWordAt`; used for the `#35;` entity codes inside edge labels.
bool isAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// The end (one past the closing quote) of the quoted string opening at s[i], or npos when
// it is not closed: "`…`" may span lines, "…" must close on its own line.
std::size_t skipQuoted(Finder& text, std::size_t i) {
  const std::string_view s = text.s;
  // A backtick right after the quote opens a "`…`" string, which closes only at a backtick
  // followed by a quote; the memoized search lets it run across lines. Example: in "`a`", the
  // close is found at 3, so the result is 5.
  if (at(s, i + 1) == '`') {
    const std::size_t close = text.find("`\"", i + 2);
    return close == npos ? npos : close + 2;
  }
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] == '\n') return npos;
    if (s[j] == '"') return j + 1;
  }
  return npos;
}

bool isStartHead(char c) {
  return c == 'x' || c == 'o' || c == '<';
}
bool isEndHead(char c) {
  return c == 'x' || c == 'o' || c == '>';
}

// `c` two or more times then a head, or three or more times; the length, 0 when none.
std::size_t runToken(std::string_view s, std::size_t i, char c) {
  // Example: "-->" stops at k = i + 2 on `>`, giving 3; "---" gives 3; "--" followed by a blank
  // gives 0.
  std::size_t k = i;
  while (at(s, k) == c) ++k;
  if (k - i >= 2 && isEndHead(at(s, k))) return k + 1 - i;
  return k - i >= 3 ? k - i : 0;
}
// An optional `-`, points, `-` and an optional head.
std::size_t dottedToken(std::string_view s, std::size_t i) {
  // Example: "-.->" reads `-`, one point, `-` and `>`, giving 4; ".-" gives 2; "-.." with no
  // closing `-` gives 0.
  std::size_t k = i;
  if (at(s, k) == '-') ++k;
  if (at(s, k) != '.') return 0;
  while (at(s, k) == '.') ++k;
  if (at(s, k) != '-') return 0;
  ++k;
  if (isEndHead(at(s, k))) ++k;
  return k - i;
}
// The link token at s[i], longest match of the first rule that fits; 0 when none does.
std::size_t linkToken(std::string_view s, std::size_t i) {
  // A run of three or more `~` is taken whole, with no heads; a shorter run matches none of the
  // later rules.
  if (at(s, i) == '~') {
    std::size_t k = i;
    while (at(s, k) == '~') ++k;
    if (k - i >= 3) return k - i;
  }
  // An optional start head comes first, and its width is added to the result. Example: "<-->"
  // reads the run "-->" from i + 1, giving 1 + 3 = 4.
  const std::size_t p = isStartHead(at(s, i)) ? i + 1 : i;
  for (const char c : {'-', '='}) {
    if (const std::size_t n = runToken(s, p, c)) return p - i + n;
  }
  const std::size_t n = dottedToken(s, p);
  return n ? p - i + n : 0;
}

// `>` has no start head and `<` has no end head, so each direction accepts only its own arrow.
Head startHeadOf(char c) {
  return c == '<' ? Head::Arrow : c == 'x' ? Head::Cross : c == 'o' ? Head::Circle : Head::None;
}
Head endHeadOf(char c) {
  return c == '>' ? Head::Arrow : c == 'x' ? Head::Cross : c == 'o' ? Head::Circle : Head::None;
}

// `A -- text --> B`: an opening (`--`, `==`, `-.`), the text and the closing link token.
struct TextLink {
  std::size_t end = 0;  // past the closing token
  std::string_view text;
  LinkInfo info;
};
std::optional<TextLink> textLink(std::string_view s, std::size_t i) {
  std::size_t p = i;
  Head start = Head::None;
  // The closing `-->` supplies only the end head and the length; the stroke and start head come
  // from the opening and overwrite those that `linkInfo` derives below.
  if (isStartHead(at(s, p))) start = startHeadOf(s[p++]);
  // The clamp keeps `substr` from throwing when `p` lies past the end.
  const std::string_view opening = s.substr(std::min(p, s.size()), 2);
  Stroke stroke;
  if (opening == "--") {
    stroke = Stroke::Normal;
  } else if (opening == "==") {
    stroke = Stroke::Thick;
  } else if (opening == "-.") {
    stroke = Stroke::Dotted;
  } else {
    return std::nullopt;
  }
  const std::size_t from = p + 2;
  int quotes = 0;
  // The closing token must use the opening's character (`runToken`) or the dotted form, and it is
  // only looked for outside double quotes. Example: "-- yes -->" finds "-->" at 7, so text is "
  // yes " and end is 10.
  for (std::size_t j = from; j < s.size(); ++j) {
    if (quotes % 2 == 0) {
      const std::size_t n =
          stroke == Stroke::Dotted ? dottedToken(s, j) : runToken(s, j, opening[0]);
      if (n > 0) {
        TextLink link{j + n, s.substr(from, j - from), linkInfo(s.substr(j, n))};
        link.info.stroke = stroke;
        link.info.start = start;
        return link;
      }
    }
    if (s[j] == '"') ++quotes;
  }
  return std::nullopt;
}

struct Bracket {
  std::string_view open;
  std::string_view close;
  std::string_view shape;
  std::string_view altClose = {};  // `[/` and `[\` end in either slash
  std::string_view altShape = {};
};
// Order matters: longer openings come before their prefixes ("(((" before "((" before "("), and an
// opening whose closer is not found falls through to the next entry.
constexpr Bracket kBrackets[] = {
    {"(((", ")))", "dbl-circ"},
    {"((", "))", "circle"},
    {"([", "])", "stadium"},
    {"[[", "]]", "fr-rect"},
    {"[(", ")]", "cyl"},
    {"[/", "/]", "lean-r", "\\]", "trap-b"},
    {"[\\", "\\]", "lean-l", "/]", "trap-t"},
    {"{{", "}}", "hex"},
    {"(-", "-)", "ellipse"},
    {"[", "]", "rect"},
    {"(", ")", "rounded"},
    {"{", "}", "diam"},
    {">", "]", "odd"},
};

// The shape bracket at s[i]; `i` moves past it when one is found.
bool readBracket(Finder& finder, std::size_t& i, Ref& ref) {
  const std::string_view s = finder.s;
  for (const Bracket& b : kBrackets) {
    if (s.compare(i, b.open.size(), b.open) != 0) continue;
    const std::size_t inner = i + b.open.size();
    const std::size_t first = skipBlanks(s, inner);
    std::size_t close = npos;
    std::string_view shape = b.shape, closing = b.close;
    // A quoted label must be followed, after blanks, directly by the closer; a closer that appears
    // inside the quotes does not count.
    if (at(s, first) == '"') {
      const std::size_t quoted = skipQuoted(finder, first);
      if (quoted == npos) continue;
      close = skipBlanks(s, quoted);
      if (s.compare(close, b.close.size(), b.close) == 0) {
      } else if (!b.altClose.empty() && s.compare(close, b.altClose.size(), b.altClose) == 0) {
        shape = b.altShape;
        closing = b.altClose;
      } else {
        continue;
      }
    } else {
      // Unquoted labels end at the first closer; for the slash shapes the earlier of the two
      // closers wins (npos compares as the largest). Example: "[/a\]" finds no "/]", so it takes
      // "\]" and the shape "trap-b".
      close = finder.find(b.close, inner);
      if (!b.altClose.empty()) {
        const std::size_t alt = finder.find(b.altClose, inner);
        if (alt < close) {
          close = alt;
          shape = b.altShape;
          closing = b.altClose;
        }
      }
      if (close == npos) continue;
    }
    ref.bracket = true;
    ref.shape = shape;
    // The label is kept raw, including any quotes and the blanks before the closer.
    ref.labelText = s.substr(inner, close - inner);
    i = close + closing.size();
    return true;
  }
  return false;
}

// The end of the attribute block whose text starts at s[i] (the index of its closing `}`).
std::size_t blockEnd(Finder& finder, std::size_t i) {
  const std::string_view s = finder.s;
  // Depth starts at 1 because the caller has already consumed `@{`. Quoted strings are skipped
  // whole, so braces inside them do not count; an unclosed quote is read as a plain character.
  int depth = 1;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      const std::size_t end = skipQuoted(finder, i);
      if (end != npos) {
        i = end;
        continue;
      }
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i;
    }
    ++i;
  }
  return npos;
}

// A node reference at s[i]; on failure `failAt` is where it failed.
bool readRef(Finder& finder, std::size_t& i, Ref& ref, std::size_t& failAt) {
  const std::string_view s = finder.s;
  std::size_t length = 0;
  if (!isWordAt(s, i, &length)) {
    failAt = i;
    return false;
  }
  std::size_t j = i + length;
  // `-` and `.` join an id only when a word character follows, so "a.b-c" is one id while "A-->B"
  // stops before the first `-`.
  while (j < s.size()) {
    if (isWordAt(s, j, &length)) {
      j += length;
    } else if ((s[j] == '-' || s[j] == '.') && isWordAt(s, j + 1, &length)) {
      j += 1;
    } else {
      break;
    }
  }
  ref.id = s.substr(i, j - i);
  ref.offset = i;
  // An attribute block and a shape bracket exclude each other; a missing bracket is not an error,
  // and the node then keeps no shape.
  if (s.compare(j, 2, "@{") == 0) {
    const std::size_t end = blockEnd(finder, j + 2);
    if (end == npos) {
      failAt = j;
      return false;
    }
    ref.block = true;
    ref.blockText = s.substr(j + 2, end - j - 2);
    ref.blockOffset = j;
    j = end + 1;
  } else {
    readBracket(finder, j, ref);
  }
  // Classes repeat as ":::a:::b"; a `:::` with no name after it is left unread.
  while (s.compare(j, 3, ":::") == 0) {
    const std::size_t k = wordEnd(s, j + 3, "-");
    if (k == j + 3) break;
    ref.classes.push_back(s.substr(j + 3, k - j - 3));
    j = k;
  }
  i = j;
  return true;
}

}  // namespace

std::size_t Finder::find(std::string_view needle, std::size_t from) {
  for (Memo& m : memos_) {
    if (m.needle != needle) continue;
    // A stored result still holds when the new start is not before the stored start and not past
    // the stored hit; npos also holds, because no match after the old start means none after a
    // later one. Example: a hit at 12 from 5 serves 8, but 13 searches again.
    if (m.from > from || (m.found != npos && m.found < from)) {
      m.from = from;
      m.found = s.find(needle, from);
    }
    return m.found;
  }
  memos_.push_back({needle, from, s.find(needle, from)});
  return memos_.back().found;
}

std::vector<Statement> split(std::string_view body) {
  std::vector<Statement> out;
  std::size_t start = 0;
  // Empty or blank-only pieces are dropped; the offset is the trimmed text's position within
  // `body`.
  auto emit = [&](std::size_t end) {
    const std::string_view t = trimSpace(body.substr(start, end - start));
    if (!t.empty()) out.push_back({t, static_cast<std::size_t>(t.data() - body.data())});
  };
  int depth = 0;       // brackets
  int attrDepth = 0;   // braces of an `@{` block
  bool label = false;  // between the `|` of an edge label
  bool blank = true;   // nothing but blanks since `start`
  Finder finder(body);
  std::size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
    // Quotes are checked first, even inside `@{` blocks, so a "`…`" string can hide line ends and
    // `;`. An unclosed quote advances by only one character.
    if (c == '"') {
      const std::size_t end = skipQuoted(finder, i);
      i = end == npos ? i + 1 : end;
      blank = false;
      continue;
    }
    // Inside an attribute block only braces are followed, so `;` and line ends there do not cut
    // the statement.
    if (attrDepth > 0) {
      if (c == '{') ++attrDepth;
      if (c == '}') --attrDepth;
      ++i;
      continue;
    }
    // The text before `%%` is emitted, and the rest of the line is skipped; the newline is then
    // handled as usual.
    if (c == '%' && at(body, i + 1) == '%') {
      emit(i);
      i = body.find('\n', i);
      if (i == npos) i = body.size();
      start = i;
      continue;
    }
    // A line end resets the bracket depth and the edge-label state, so an unbalanced bracket does
    // not carry into the next line.
    if (c == '\n') {
      emit(i);
      start = ++i;
      depth = 0;
      label = false;
      blank = true;
      continue;
    }
    // Only at the start of a top-level statement: `accDescr {` runs to the first `}`, across lines
    // and without nesting, as one statement.
    if (blank && depth == 0 && body.compare(i, 8, "accDescr") == 0) {
      const std::size_t brace = body.find_first_not_of(" \t\r\n", i + 8);
      if (brace != npos && body[brace] == '{') {
        const std::size_t close = body.find('}', i + 8);
        const std::size_t end = close == npos ? body.size() : close + 1;
        emit(end);
        start = i = end;
        continue;
      }
    }
    if (c != ' ' && c != '\t' && c != '\r') blank = false;
    if (c == '@' && at(body, i + 1) == '{') {
      attrDepth = 1;
      i += 2;
      continue;
    }
    // Inside an edge label an entity such as `#35;` is skipped whole, so its `;` does not end the
    // statement.
    if (label && c == '#') {
      std::size_t j = i + 1;
      while (j < body.size() && isAsciiAlnum(body[j])) ++j;
      if (j > i + 1 && at(body, j) == ';') {
        i = j + 1;
        continue;
      }
    }
    if (c == '[' || c == '(' || c == '{') {
      ++depth;
    } else if (c == ']' || c == ')' || c == '}') {
      // The depth floors at 0, so a stray closer cannot hide later separators.
      depth = std::max(0, depth - 1);
    } else if (c == '|' && depth == 0) {
      label = !label;
    } else if (c == ';' && depth == 0 && !label) {
      emit(i);
      start = i + 1;
      blank = true;
    }
    ++i;
  }
  emit(body.size());
  return out;
}

// One or more references joined by `&`.
bool readGroup(Finder& finder, std::size_t& i, std::vector<Ref>& group, std::size_t& failAt) {
  const std::string_view s = finder.s;
  // On failure the group keeps the refs read so far, and `i` stays at the end of the last good
  // ref. Blanks after that ref are consumed only when an `&` and another ref follow them.
  group.clear();
  group.emplace_back();
  if (!readRef(finder, i, group.back(), failAt)) return false;
  for (;;) {
    std::size_t j = skipBlanks(s, i);
    if (at(s, j) != '&') return true;
    j = skipBlanks(s, j + 1);
    group.emplace_back();
    if (!readRef(finder, j, group.back(), failAt)) return false;
    i = j;
  }
}

std::optional<Link> readLink(Finder& statement, std::size_t i, std::size_t& failAt) {
  const std::string_view s = statement.s;
  Link link;
  // `failAt` points at the start of the link, including any id.
  failAt = i;
  // An id such as "e1@-->" counts only when `@` is followed by a link; in "e1-->" the word scan
  // stops at `>`, not at `@`, so no id is taken.
  if (std::size_t length = 0; isWordAt(s, i, &length)) {
    const std::size_t k = wordEnd(s, i + length, "-");
    if (at(s, k) == '@' && (linkToken(s, k + 1) > 0 || textLink(s, k + 1))) {
      link.id = s.substr(i, k - i);
      i = k + 1;
    }
  }
  link.tokenStart = i;
  if (const std::size_t n = linkToken(s, i)) {
    link.info = linkInfo(s.substr(i, n));
    link.end = i + n;
    const std::size_t bar = skipBlanks(s, link.end);
    if (at(s, bar) == '|') {
      std::size_t j = bar + 1;
      // Quoted strings inside `|…|` are skipped, so a `|` inside quotes does not end the label;
      // with no closing `|` the failure is reported at the opening bar.
      while (j < s.size() && s[j] != '|') {
        const std::size_t end = s[j] == '"' ? skipQuoted(statement, j) : npos;
        j = end == npos ? j + 1 : end;
      }
      if (j >= s.size()) {
        failAt = bar;
        return std::nullopt;
      }
      link.label = s.substr(bar + 1, j - bar - 1);
      link.end = j + 1;
    }
  } else if (const auto text = textLink(s, i)) {
    link.info = text->info;
    link.end = text->end;
    link.label = text->text;
  } else {
    return std::nullopt;
  }
  if (link.label && trimSpace(*link.label).empty()) link.label.reset();
  return link;
}
std::vector<Attr> readAttrs(std::string_view text) {
  std::vector<Attr> out;
  // Only the first colon splits key from value; a matching pair of single or double quotes is
  // stripped, and the key is lowercased. Example: `Label: 'a:b'` gives {label, a:b}. A piece
  // without a colon keeps an empty value.
  auto piece = [&](std::string_view p) {
    p = trimSpace(p);
    if (p.empty()) return;
    const std::size_t colon = p.find(':');
    std::string_view key = p, value;
    if (colon != npos) {
      key = trimSpace(p.substr(0, colon));
      value = trimSpace(p.substr(colon + 1));
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
    }
    if (!key.empty()) out.push_back({lowerAscii(key), value});
  };
  bool quoted = false;
  std::size_t start = 0;
  // Only double quotes protect `,` and line ends from splitting.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && (text[i] == ',' || text[i] == '\n')) {
      piece(text.substr(start, i - start));
      start = i + 1;
    }
  }
  piece(text.substr(start));
  return out;
}

// ---- Characters ----

bool isWordAt(std::string_view s, std::size_t i, std::size_t* length) {
  // `length` receives the size of the decoded character, and callers advance by it.
  if (i >= s.size()) return false;
  const char32_t cp = decodeAt(s, i, length);
  return cp == '_' || isLetterOrDigit(cp);
}
bool isSpaceAt(std::string_view s, std::size_t i) {
  std::size_t length = 0;
  return i < s.size() && isSpace(decodeAt(s, i, &length));
}

// Word characters advance by their decoded size and `extra` characters by one byte; the result is
// `i` itself when nothing matches.
std::size_t wordEnd(std::string_view s, std::size_t i, std::string_view extra) {
  std::size_t length = 0;
  while (i < s.size()) {
    if (isWordAt(s, i, &length)) {
      i += length;
    } else if (extra.find(s[i]) != npos) {
      ++i;
    } else {
      break;
    }
  }
  return i;
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}
std::vector<std::string_view> commaList(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // `<=` lets a trailing piece be read; empty pieces are dropped. Example: "a,,b," gives {a, b}.
  while (start <= s.size()) {
    std::size_t comma = s.find(',', start);
    if (comma == npos) comma = s.size();
    const std::string_view piece = trimSpace(s.substr(start, comma - start));
    if (!piece.empty()) out.push_back(piece);
    start = comma + 1;
  }
  return out;
}

}  // namespace syntax

LinkInfo linkInfo(std::string_view token) {
  LinkInfo info;
  if (token.empty()) return info;
  info.end = syntax::endHeadOf(token.back());
  // The last character is always cut from the body, whether or not it is a head.
  std::string_view body = token.substr(0, token.size() - 1);
  // A leading head counts only when it matches the end head, as in "<==>" or "x--x".
  if (info.end != Head::None && !body.empty() && syntax::startHeadOf(body.front()) == info.end) {
    info.start = info.end;
    body.remove_prefix(1);
  }
  if (body.find('.') != syntax::npos) {
    info.stroke = Stroke::Dotted;
    // Dotted length is the number of points. Example: "-..-" has no end head, the body "-..", and
    // the length 2.
    info.minLen = static_cast<int>(std::count(body.begin(), body.end(), '.'));
  } else {
    if (!body.empty() && body.front() == '=') info.stroke = Stroke::Thick;
    if (!body.empty() && body.front() == '~') info.stroke = Stroke::Invisible;
    // Example: "-->" has the body "--" and the length 1; "--->" has the length 2; "==>" has the
    // body "=" and the length 0, which the floor below raises to 1.
    info.minLen = static_cast<int>(body.size()) - 1;
  }
  info.minLen = std::max(info.minLen, 1);
  return info;
}

}  // namespace pw::diagram::flowchart
