/*
 * Splits single sequence statements into views on the given text: a message line into its two
 * ends, arrow style, circle markers, activation sign and label; a participant spec into id, braced
 * metadata and alias; and what follows `box` into an optional colour and a label. `message` scans
 * for the first position where a known arrow token begins and treats everything before it as the
 * sender. `afterWord` matches a keyword that ends at white space, and `declaration` uses it for
 * `as`. Every returned view points into the input, so the input must outlive the result.
 */
#include "kinds/sequence/pieces.h"

#include <cctype>

#include "parse/parse_common.h"
#include "text/codepoints.h"

namespace pw::diagram::sequence::pieces {

namespace {

// One arrow spelling, with the stroke and the two heads it stands for.
struct Token {
  std::string_view text;
  Stroke stroke;
  Head start;
  Head end;
};

// Longer forms first: each is tried in this order at a place.
constexpr Token kTokens[] = {
    {"<<-->>", Stroke::Dotted, Head::Arrow, Head::Arrow},
    {"<<->>", Stroke::Solid, Head::Arrow, Head::Arrow},
    {"-->>", Stroke::Dotted, Head::None, Head::Arrow},
    {"->>", Stroke::Solid, Head::None, Head::Arrow},
    {"--x", Stroke::Dotted, Head::None, Head::Cross},
    {"-x", Stroke::Solid, Head::None, Head::Cross},
    {"--)", Stroke::Dotted, Head::None, Head::Open},
    {"-)", Stroke::Solid, Head::None, Head::Open},
    {"-->", Stroke::Dotted, Head::None, Head::None},
    {"->", Stroke::Solid, Head::None, Head::None},
};

// Rejects a split that left an angle bracket in a name, as well as an empty name.
bool isEnd(std::string_view id) {
  return !id.empty() && id.find_first_of("<>") == std::string_view::npos;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::optional<std::string_view> afterWord(std::string_view text, std::string_view word,
                                          bool anyCase) {
  if (text.size() < word.size()) return std::nullopt;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char a = text[i], b = word[i];
    const bool same = anyCase ? std::tolower(static_cast<unsigned char>(a)) ==
                                    std::tolower(static_cast<unsigned char>(b))
                              : a == b;
    if (!same) return std::nullopt;
  }
  // The word must end at a blank or at the end of the text, so `as` does not match `ask`.
  if (text.size() > word.size() && !isBlank(text[word.size()])) return std::nullopt;
  return trimSpace(text.substr(word.size()));
}

std::optional<MessageText> message(std::string_view statement) {
  MessageText m;
  std::string_view head = statement;
  // Only the first colon splits the statement, so `A->>B: a:b` gets the label `a:b`.
  const std::size_t colon = statement.find(':');
  if (colon != std::string_view::npos) {
    head = statement.substr(0, colon);
    m.label = trimSpace(statement.substr(colon + 1));
  }
  // Starting at 1 keeps at least one character for the sender. The first position where any token
  // matches wins, and the longest-first table makes `A-->>B` read `-->>` at position 1 rather than
  // `->`.
  for (std::size_t i = 1; i < head.size(); ++i) {
    const char c = head[i];
    if (c != '-' && c != '<' && c != '(') continue;
    std::size_t at = i;
    // A `()` before the arrow marks a central start, and the token search then begins after it.
    const bool circle = head.substr(at).starts_with("()");
    if (circle) at += 2;
    const Token* found = nullptr;
    for (const Token& t : kTokens) {
      if (head.substr(at).starts_with(t.text)) {
        found = &t;
        break;
      }
    }
    // A hyphen inside a name is skipped here. For `my-svc->>B`, the `-s` at position 2 matches no
    // token, the scan goes on, `->>` matches at position 6, and the sender becomes `my-svc`.
    if (!found) continue;
    m.from = trimSpace(head.substr(0, i));
    m.stroke = found->stroke;
    m.start = found->start;
    m.end = found->end;
    m.centralStart = circle;
    std::string_view rest = trimSpace(head.substr(at + found->text.size()));
    if (rest.starts_with("()")) {
      m.centralEnd = true;
      rest = trimSpace(rest.substr(2));
    }
    // At most one sign is taken, and `+` is checked first.
    if (rest.starts_with('+')) {
      m.activate = true;
      rest.remove_prefix(1);
    } else if (rest.starts_with('-')) {
      m.deactivate = true;
      rest.remove_prefix(1);
    }
    m.to = trimSpace(rest);
    // Once an arrow has matched, a bad end rejects the whole statement; no later position is
    // tried.
    if (!isEnd(m.from) || !isEnd(m.to)) return std::nullopt;
    return m;
  }
  return std::nullopt;
}

std::optional<Declaration> declaration(std::string_view spec) {
  Declaration d;
  std::string_view rest;
  const std::size_t at = spec.find("@{");
  if (at != std::string_view::npos) {
    int depth = 0;
    std::size_t close = std::string_view::npos;
    // Depth counting starts at the `{` of `@{`, so nested braces balance and `close` is the
    // matching `}`.
    for (std::size_t i = at + 1; i < spec.size() && close == std::string_view::npos; ++i) {
      if (spec[i] == '{') ++depth;
      if (spec[i] == '}' && --depth == 0) close = i;
    }
    if (close == std::string_view::npos) return std::nullopt;
    d.id = trimSpace(spec.substr(0, at));
    // The view keeps both braces: for `Q@{type: queue}`, at is 1, close is 14, and the metadata is
    // `{type: queue}`.
    d.metadata = spec.substr(at + 1, close - at);
    rest = trimSpace(spec.substr(close + 1));
    // Only `as ALIAS` may follow the braces; any other trailing text rejects the spec.
    if (auto alias = afterWord(rest, "as")) {
      d.alias = *alias;
    } else if (!rest.empty()) {
      return std::nullopt;
    }
  } else {
    // The first ` as ` (white space around it) starts the alias.
    d.id = trimSpace(spec);
    // The loop needs a blank before `as` and at least one character after the blank that follows
    // it. For `A as Alice`, it gives the id `A` and the alias `Alice`. Later ` as ` stay in the
    // alias.
    for (std::size_t i = 1; i + 3 < spec.size(); ++i) {
      if (isBlank(spec[i - 1]) && spec.substr(i, 2) == "as" && isBlank(spec[i + 2])) {
        d.id = trimSpace(spec.substr(0, i));
        d.alias = trimSpace(spec.substr(i + 2));
        break;
      }
    }
  }
  // This catches specs such as ` as X`, where the loop leaves nothing before `as`.
  if (d.id.empty()) return std::nullopt;
  return d;
}

BoxHead boxHead(std::string_view rest) {
  BoxHead head;
  rest = trimSpace(rest);
  // Five characters are enough to recognise `rgba(` and `hsla(` in any case.
  std::string lower(rest.substr(0, 5));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool functional = lower.starts_with("rgb(") || lower.starts_with("rgba(") ||
                          lower.starts_with("hsl(") || lower.starts_with("hsla(");
  std::size_t end = std::string_view::npos;
  if (functional) {
    // A functional colour ends at its first `)`, so `rgb(1, 2, 3) Group` gives the colour `rgb(1,
    // 2, 3)` and the label `Group`.
    const std::size_t close = rest.find(')');
    if (close != std::string_view::npos) end = close + 1;
  } else {
    end = rest.find_first_of(" \t");
    if (end == std::string_view::npos) end = rest.size();
    // A plain first word counts as a colour only when `common::isColour` accepts it.
    if (!common::isColour(rest.substr(0, end))) end = std::string_view::npos;
  }
  // An unclosed functional form, a first word that is not a colour, or empty text leaves the whole
  // rest as the label. `end` is 0 only for empty text.
  if (end == std::string_view::npos || end == 0) {
    head.label = rest;
    return head;
  }
  head.colour = rest.substr(0, end);
  head.label = trimSpace(rest.substr(end));
  return head;
}

}  // namespace pw::diagram::sequence::pieces
