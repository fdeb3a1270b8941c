// Extended autolinks: bare http(s)://, ftp://, www. and e-mail addresses in
// runs of plain text, linked after emphasis processing.
#include <algorithm>

#include "ascii.h"
#include "inline_parser.h"
#include "unicode.h"

namespace pw::md {

namespace {

bool isAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
// Decodes the character at `i`, stores its byte length in `*len`, and reports whether it is white
// space.
bool isSpaceAt(std::string_view s, std::size_t i, int* len) {
  const char32_t c = unicode::decodeAt(s, i, len);
  return unicode::isWhitespace(c);
}

// Whether a candidate may start at `i`: at the very start, or after white space
// or one of `*`, `_`, `~`, `(` (and `<` for e-mail addresses) that lies at or
// after `from`, the end of the previous match.
bool boundaryBefore(std::string_view s, std::size_t i, std::size_t from, bool email) {
  // The very start of the text is always a valid start.
  if (i == 0) return true;
  // When `i <= from`, the byte before `i` belongs to the previous candidate's run, so a new
  // candidate cannot start there.
  if (i <= from) return false;
  const unsigned char c = static_cast<unsigned char>(s[i - 1]);
  if (c < 0x80) {
    return c == '*' || c == '_' || c == '~' || c == '(' || (email && c == '<') ||
           unicode::isWhitespace(c);
  }
  // For non-ASCII bytes, the whole preceding character is decoded and tested.
  return unicode::isWhitespace(unicode::decodeBefore(s, i));
}

// End of the run of characters other than white space and `<` from `i`.
std::size_t addressRunEnd(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c == '<' || unicode::isWhitespace(c)) break;
      ++i;
      continue;
    }
    int len = 1;
    if (isSpaceAt(s, i, &len)) break;
    i += static_cast<std::size_t>(len);
  }
  return i;
}

bool isEmailLocal(char c) {
  return isAsciiAlnum(c) || c == '.' || c == '_' || c == '+' || c == '-';
}

// End of a domain of two or more labels starting at `i`, or 0. Labels are 1–63
// letters, digits and hyphens, neither starting nor ending with a hyphen; the
// domain is as long as such labels allow.
std::size_t domainEnd(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  int labels = 0;
  std::size_t end = 0;
  std::size_t j = i;
  for (;;) {
    if (j >= n || !isAsciiAlnum(s[j])) break;
    std::size_t r = j;
    while (r < n && (isAsciiAlnum(s[r]) || s[r] == '-')) ++r;
    // A label is cut at 63 characters and loses any trailing hyphens. The loop cannot go below one
    // character, because `s[j]` is a letter or digit.
    std::size_t len = std::min<std::size_t>(r - j, 63);
    while (s[j + len - 1] == '-') --len;
    ++labels;
    end = j + len;
    // The domain continues only when the whole label was kept and is followed by `.` and a letter
    // or digit. `a.b.` ends after `b`, and a label cut at 63 characters ends the domain.
    if (end == r && r + 1 < n && s[r] == '.' && isAsciiAlnum(s[r + 1])) {
      j = r + 1;
      continue;
    }
    break;
  }
  // A single label such as `localhost` is no domain.
  return labels >= 2 ? end : 0;
}

void scanUrls(std::string_view text, std::vector<ExtAutolinkMatch>& out) {
  const std::size_t n = text.size();
  std::size_t from = 0;
  for (std::size_t s = 0; s < n; ++s) {
    // This cheap first-letter filter comes before the prefix comparisons.
    const char c = ascii::lower(text[s]);
    if (c != 'h' && c != 'f') continue;
    std::size_t scheme = 0;
    if (ascii::startsWithNoCase(text, s, "http://")) {
      scheme = 7;
    } else if (ascii::startsWithNoCase(text, s, "https://")) {
      scheme = 8;
    } else if (ascii::startsWithNoCase(text, s, "ftp://")) {
      scheme = 6;
    } else {
      continue;
    }
    if (!boundaryBefore(text, s, from, false)) continue;
    const std::size_t e = addressRunEnd(text, s + scheme);
    // At least one character must follow the scheme.
    if (e == s + scheme) continue;
    std::string_view url = trimTrailingPunct(text.substr(s, e - s));
    if (!url.empty()) out.push_back({s, s + url.size(), url, false, false});
    // `from` moves past the run even when trimming left nothing. Setting `s = e - 1` makes the
    // loop's `++s` resume at `e`, so candidates from this scanner never overlap.
    from = e;
    s = e - 1;
  }
}

void scanWww(std::string_view text, std::vector<ExtAutolinkMatch>& out) {
  const std::size_t n = text.size();
  std::size_t from = 0;
  for (std::size_t s = 0; s + 4 < n; ++s) {
    if (ascii::lower(text[s]) != 'w' || !ascii::startsWithNoCase(text, s, "www.")) continue;
    if (!boundaryBefore(text, s, from, false)) continue;
    const std::size_t e = addressRunEnd(text, s + 4);
    if (e == s + 4) continue;
    std::string_view url = trimTrailingPunct(text.substr(s, e - s));
    // www. + a label without dots + . + at least one more character.
    const std::size_t dot = url.size() > 4 ? url.find('.', 4) : std::string_view::npos;
    if (dot != std::string_view::npos && dot > 4 && dot + 1 < url.size()) {
      out.push_back({s, s + url.size(), url, false, true});
    }
    from = e;
    s = e - 1;
  }
}

void scanEmails(std::string_view text, std::vector<ExtAutolinkMatch>& out) {
  const std::size_t n = text.size();
  std::size_t from = 0;
  std::size_t s = 0;
  while (s < n) {
    if (!isEmailLocal(text[s]) || !boundaryBefore(text, s, from, true)) {
      ++s;
      continue;
    }
    // Every later start inside the same local part meets the same `@` and
    // domain, so one failure rules the whole run out.
    std::size_t at = s;
    while (at < n && isEmailLocal(text[at])) ++at;
    // The `@` must directly follow the local run, and domainEnd must find two or more labels.
    const std::size_t end = at < n && text[at] == '@' ? domainEnd(text, at + 1) : 0;
    if (end == 0) {
      // The run's later starts face the same `@`, so the scan skips past the run.
      s = at + 1;
      continue;
    }
    std::size_t len = end - s;
    // This set of trailing characters is stricter than trimTrailingPunct's: it also strips `-`,
    // and it does not check parentheses.
    while (len > 0) {
      const char c = text[s + len - 1];
      if (c == '?' || c == '!' || c == '.' || c == ',' || c == ':' || c == '_' || c == '*' ||
          c == '~' || c == '-') {
        --len;
      } else {
        break;
      }
    }
    std::string_view addr = text.substr(s, len);
    bool ok = false;
    // A `.` must lie at least two bytes after the `@` and must not be the last character.
    if (const std::size_t a = addr.find('@'); a != std::string_view::npos) {
      const std::size_t dot = addr.find('.', a + 2);
      ok = dot != std::string_view::npos && dot + 1 < addr.size();
    }
    if (ok) {
      // A trailing run of `-` or `_` must lead on to more address characters.
      std::size_t k = s + len;
      if (k < n && (text[k] == '-' || text[k] == '_')) {
        while (k < n && (text[k] == '-' || text[k] == '_')) ++k;
        const bool continues = (k < n && isAsciiAlnum(text[k])) ||
                               (k + 1 < n && text[k] == '.' && isAsciiAlnum(text[k + 1]));
        if (!continues) ok = false;
      }
    }
    if (ok) out.push_back({s, s + len, addr, true, false});
    // The scan resumes at the domain's end whether or not the address was kept.
    from = end;
    s = end;
  }
}

}  // namespace

std::string_view trimTrailingPunct(std::string_view c) {
  // Parentheses are counted over the whole candidate, before any trimming.
  std::size_t open = 0, close = 0;
  for (char ch : c) {
    if (ch == '(') ++open;
    if (ch == ')') ++close;
  }
  static constexpr std::string_view kTrailing = "?!.,:*_~";
  std::size_t len = c.size();
  while (len > 0) {
    const char ch = c[len - 1];
    if (kTrailing.find(ch) != std::string_view::npos) {
      --len;
    } else if (ch == ';') {
      // `&name;` goes whole, any other `;` alone.
      std::size_t j = len - 1;
      while (j > 0 && isAsciiAlnum(c[j - 1])) --j;
      // Example: `x&amp;` trims to `x`, while `a;` trims to `a`. A `;` with no `&` before its
      // letters goes alone.
      len = j < len - 1 && j > 0 && c[j - 1] == '&' ? j - 1 : len - 1;
    } else if (ch == ')' && close > open) {
      --len;
      --close;
    } else {
      break;
    }
  }
  return c.substr(0, len);
}

void scanExtAutolinks(std::string_view text, std::vector<ExtAutolinkMatch>& out) {
  out.clear();
  scanUrls(text, out);
  scanWww(text, out);
  scanEmails(text, out);
  if (out.empty()) return;
  std::sort(out.begin(), out.end(), [](const ExtAutolinkMatch& a, const ExtAutolinkMatch& b) {
    // Sorts by start, with the longer match first when starts are equal. Any later match that
    // starts inside the last kept one is dropped, such as an e-mail address found inside a URL.
    return a.start != b.start ? a.start < b.start : a.end - a.start > b.end - b.start;
  });
  std::size_t kept = 0, lastEnd = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // `kept > 0` always keeps the first match, even though `lastEnd` starts at 0.
    if (kept > 0 && out[i].start < lastEnd) continue;
    lastEnd = out[i].end;
    out[kept++] = out[i];
  }
  out.resize(kept);
}

std::vector<ExtAutolinkMatch> scanExtAutolinks(std::string_view text) {
  std::vector<ExtAutolinkMatch> out;
  scanExtAutolinks(text, out);
  return out;
}

namespace {

// The scan runs only on text holding one of these, in this letter case.
bool hasTrigger(std::string_view text) {
  return text.find('@') != std::string_view::npos || text.find("http") != std::string_view::npos ||
         text.find("www.") != std::string_view::npos || text.find("ftp") != std::string_view::npos;
}

constexpr std::string_view kEmpty = "";

}  // namespace

void processExtendedAutolinks(Tree& tree, Node* block) {
  // A fresh scratch for callers that keep none between blocks.
  ExtAutolinkScratch scratch;
  processExtendedAutolinks(tree, block, scratch);
}

void processExtendedAutolinks(Tree& tree, Node* block, ExtAutolinkScratch& scratch) {
  // Nodes whose children may hold text runs, outside links and images.
  std::vector<Node*>& parents = scratch.parents;
  parents.clear();
  // A preorder walk collects every node that has children. Descendants of links and images are
  // skipped, so no links end up nested.
  for (Node* n = block; n;) {
    const bool skip = n->type == T_LINK || n->type == T_IMAGE;
    if (n->firstChild && !skip) {
      parents.push_back(n);
      n = n->firstChild;
      continue;
    }
    while (n != block && !n->next) n = n->parent;
    if (n == block) break;
    n = n->next;
  }

  std::string& joined = scratch.joined;
  std::vector<ExtAutolinkMatch>& matches = scratch.matches;
  for (Node* parent : parents) {
    for (Node* c = parent->firstChild; c;) {
      if (c->type != T_TEXT) {
        c = c->next;
        continue;
      }
      Node* first = c;
      Node* last = c;
      while (last->next && last->next->type == T_TEXT) last = last->next;
      Node* after = last->next;
      c = after;

      std::string_view text = first->literal;
      if (first != last) {
        joined.clear();
        for (Node* t = first; t != after; t = t->next) joined.append(t->literal);
        text = joined;
      }
      if (!hasTrigger(text)) continue;
      scanExtAutolinks(text, matches);
      if (matches.empty()) continue;
      // `joined` is reused scratch, so the text is copied into the tree before new nodes take
      // views of it.
      if (first != last) text = tree.store(joined);

      std::size_t done = 0;
      auto addText = [&](std::size_t from, std::size_t to) {
        if (to <= from) return;
        Node* t = tree.makeNode(T_TEXT);
        t->literal = text.substr(from, to - from);
        // Every new piece goes before `first`, which keeps the pieces in order ahead of the
        // originals.
        first->insertBefore(t);
      };
      for (const ExtAutolinkMatch& m : matches) {
        addText(done, m.start);
        std::string dest;
        if (m.isEmail) {
          dest.append("mailto:");
        } else if (m.isWww) {
          dest.append("http://");
        }
        dest.append(m.url);
        Node* link = tree.makeNode(T_LINK);
        link->edit().destination = tree.store(normalizeURI(dest));
        link->edit().title = kEmpty;
        Node* label = tree.makeNode(T_TEXT);
        // The label keeps the text as written, without the added prefix.
        label->literal = text.substr(m.start, m.end - m.start);
        link->appendChild(label);
        first->insertBefore(link);
        done = m.end;
      }
      addText(done, text.size());
      // Unlinks the original text nodes, from `first` up to `after`.
      for (Node* t = first; t != after;) {
        Node* next = t->next;
        t->unlink();
        t = next;
      }
    }
  }
}

}  // namespace pw::md
