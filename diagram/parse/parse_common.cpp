/*
 * Shared helpers for reading diagram text. Locator turns byte offsets into 1-based line and UTF-16
 * column places, and report uses it to add a Diagnostic. statements cuts a body into a header word
 * and statements, each with its offset, line, column and indent; it can also split on semicolons
 * without cutting a `#name;` code, and it keeps an accDescr block in braces as one statement even
 * across lines. accessibility reads accTitle and accDescr values, decode and readLabel replace
 * `#…;` codes, isColour checks colour syntax, and the last helpers strip comments, match a leading
 * word and check the header.
 */
#include "parse/parse_common.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "diagnostics/codes.h"
#include "text/codepoints.h"

namespace pw::diagram::common {

namespace {

// ASCII bytes count one unit each; otherwise decodeAt gives the code point and its byte length,
// and code points above 0xFFFF count two units, as a surrogate pair; "a€😀" gives 1 + 1 + 2 = 4.
std::size_t utf16Units(std::string_view s) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++units;
      ++i;
      continue;
    }
    std::size_t length = 0;
    const char32_t cp = decodeAt(s, i, &length);
    units += cp > 0xFFFF ? 2 : 1;
    i += length;
  }
  return units;
}

bool isAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Used to tell whether a `#` is still followed only by name characters.
bool isAsciiWord(char c) {
  return isAsciiAlnum(c) || c == '_';
}

// `s` without trailing white space.
std::string_view trimEnd(std::string_view s) {
  // Keeps leading white space: "  ab  " becomes "  ab"; an all-blank input gives an empty view
  // starting at s, so pointer arithmetic on the result stays inside s.
  const std::string_view t = trimSpace(s);
  if (t.empty()) return s.substr(0, 0);
  return s.substr(0, static_cast<std::size_t>(t.data() - s.data()) + t.size());
}

std::size_t leadingBlanks(std::string_view s) {
  // Counts only spaces and tabs, one per byte.
  std::size_t n = 0;
  while (n < s.size() && (s[n] == ' ' || s[n] == '\t')) ++n;
  return n;
}

// `accDescr`, optional white space, `{`.
bool isAccDescrBlock(std::string_view trimmed) {
  if (!trimmed.starts_with("accDescr")) return false;
  // 8 is the length of "accDescr"; white space may come between it and the brace.
  return trimSpace(trimmed.substr(8)).starts_with('{');
}

// A named code written as `#name;`; extendedOnly entries are decoded only for Entities::Extended.
struct Entity {
  std::string_view name;
  char32_t cp;
  bool extendedOnly;
};
constexpr Entity kEntities[] = {
    {"amp", 0x26, false},      {"apos", 0x27, false},    {"bull", 0x2022, false},
    {"cent", 0xA2, false},     {"check", 0x2713, false}, {"colon", 0x3A, true},
    {"copy", 0xA9, false},     {"darr", 0x2193, false},  {"deg", 0xB0, false},
    {"divide", 0xF7, false},   {"euro", 0x20AC, false},  {"ge", 0x2265, true},
    {"gt", 0x3E, false},       {"harr", 0x2194, false},  {"hearts", 0x2665, false},
    {"hellip", 0x2026, false}, {"infin", 0x221E, true},  {"laquo", 0xAB, false},
    {"larr", 0x2190, false},   {"le", 0x2264, true},     {"lt", 0x3C, false},
    {"mdash", 0x2014, false},  {"middot", 0xB7, false},  {"nbsp", 0xA0, false},
    {"ndash", 0x2013, false},  {"ne", 0x2260, true},     {"num", 0x23, true},
    {"para", 0xB6, false},     {"plusmn", 0xB1, false},  {"pound", 0xA3, false},
    {"quot", 0x22, false},     {"raquo", 0xBB, false},   {"rarr", 0x2192, false},
    {"reg", 0xAE, false},      {"sect", 0xA7, false},    {"semi", 0x3B, true},
    {"times", 0xD7, false},    {"trade", 0x2122, false}, {"uarr", 0x2191, false},
    {"yen", 0xA5, false},
};
// decode finds names with lower_bound, so the table must stay sorted.
static_assert(std::size(kEntities) == 40);
static_assert(std::ranges::is_sorted(kEntities, {}, &Entity::name));

// The CSS named colours, sorted.
constexpr std::string_view kColourNames[] = {
    "aliceblue",
    "antiquewhite",
    "aqua",
    "aquamarine",
    "azure",
    "beige",
    "bisque",
    "black",
    "blanchedalmond",
    "blue",
    "blueviolet",
    "brown",
    "burlywood",
    "cadetblue",
    "chartreuse",
    "chocolate",
    "coral",
    "cornflowerblue",
    "cornsilk",
    "crimson",
    "cyan",
    "darkblue",
    "darkcyan",
    "darkgoldenrod",
    "darkgray",
    "darkgreen",
    "darkgrey",
    "darkkhaki",
    "darkmagenta",
    "darkolivegreen",
    "darkorange",
    "darkorchid",
    "darkred",
    "darksalmon",
    "darkseagreen",
    "darkslateblue",
    "darkslategray",
    "darkslategrey",
    "darkturquoise",
    "darkviolet",
    "deeppink",
    "deepskyblue",
    "dimgray",
    "dimgrey",
    "dodgerblue",
    "firebrick",
    "floralwhite",
    "forestgreen",
    "fuchsia",
    "gainsboro",
    "ghostwhite",
    "gold",
    "goldenrod",
    "gray",
    "green",
    "greenyellow",
    "grey",
    "honeydew",
    "hotpink",
    "indianred",
    "indigo",
    "ivory",
    "khaki",
    "lavender",
    "lavenderblush",
    "lawngreen",
    "lemonchiffon",
    "lightblue",
    "lightcoral",
    "lightcyan",
    "lightgoldenrodyellow",
    "lightgray",
    "lightgreen",
    "lightgrey",
    "lightpink",
    "lightsalmon",
    "lightseagreen",
    "lightskyblue",
    "lightslategray",
    "lightslategrey",
    "lightsteelblue",
    "lightyellow",
    "lime",
    "limegreen",
    "linen",
    "magenta",
    "maroon",
    "mediumaquamarine",
    "mediumblue",
    "mediumorchid",
    "mediumpurple",
    "mediumseagreen",
    "mediumslateblue",
    "mediumspringgreen",
    "mediumturquoise",
    "mediumvioletred",
    "midnightblue",
    "mintcream",
    "mistyrose",
    "moccasin",
    "navajowhite",
    "navy",
    "oldlace",
    "olive",
    "olivedrab",
    "orange",
    "orangered",
    "orchid",
    "palegoldenrod",
    "palegreen",
    "paleturquoise",
    "palevioletred",
    "papayawhip",
    "peachpuff",
    "peru",
    "pink",
    "plum",
    "powderblue",
    "purple",
    "rebeccapurple",
    "red",
    "rosybrown",
    "royalblue",
    "saddlebrown",
    "salmon",
    "sandybrown",
    "seagreen",
    "seashell",
    "sienna",
    "silver",
    "skyblue",
    "slateblue",
    "slategray",
    "slategrey",
    "snow",
    "springgreen",
    "steelblue",
    "tan",
    "teal",
    "thistle",
    "tomato",
    "turquoise",
    "violet",
    "wheat",
    "white",
    "whitesmoke",
    "yellow",
    "yellowgreen",
};
static_assert(std::size(kColourNames) == 148);
// isColour uses binary_search, which needs this order.
static_assert(std::ranges::is_sorted(kColourNames));

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// ---- Places and reports ----

Locator::Locator(std::string_view text) : text_(text) {
  lineStarts_.push_back(0);
  for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
    lineStarts_.push_back(i + 1);
  }
}

Place Locator::at(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  // upper_bound finds the first line start after offset, so the line before it holds offset.
  const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  const std::size_t index = static_cast<std::size_t>(after - lineStarts_.begin()) - 1;
  std::size_t start = lineStarts_[index];
  int column = 1;
  // When called again on the same line at a later offset, counting resumes from the previous
  // place, so walking a line left to right costs linear time; for "éab", offset 3 gives column 1 +
  // units("éa") = 3.
  if (last_.line == static_cast<int>(index + 1) && lastOffset_ <= offset) {
    start = lastOffset_;
    column = last_.column;
  }
  column += static_cast<int>(utf16Units(text_.substr(start, offset - start)));
  lastOffset_ = offset;
  last_ = {static_cast<int>(index + 1), column};
  return last_;
}

void report(Diagnostics& out, const Locator& where, std::string_view code, std::size_t offset,
            std::string_view detail) {
  const Place place = where.at(offset);
  // The detail text is passed through cutUnits with a limit of 120.
  out.push_back({std::string(code), place.line, place.column, cutUnits(detail, 120)});
}

// ---- Statements ----

std::vector<Piece> splitSemicolons(std::string_view text) {
  // Each piece is trimmed, empty pieces and `%%` comment pieces are dropped, and its offset is
  // counted from the start of text.
  std::vector<Piece> pieces;
  std::size_t start = 0;
  auto emit = [&](std::size_t end) {
    const std::string_view piece = trimSpace(text.substr(start, end - start));
    if (!piece.empty() && !piece.starts_with("%%")) {
      pieces.push_back({piece, static_cast<std::size_t>(piece.data() - text.data())});
    }
  };
  // A `#` followed so far by word characters only: its `;` closes an entity code.
  bool inCode = false;
  std::size_t codeLength = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ';') {
      // A `;` right after `#` plus one or more word characters closes a code and does not split;
      // "a#amp;b;c" gives "a#amp;b" and "c", while "#;" still splits.
      if (!(inCode && codeLength > 0)) {
        emit(i);
        start = i + 1;
      }
      inCode = false;
    } else if (c == '#') {
      inCode = true;
      codeLength = 0;
    } else if (inCode && isAsciiWord(c)) {
      ++codeLength;
    } else {
      inCode = false;
    }
  }
  // The text after the last `;` is a piece too.
  emit(text.size());
  return pieces;
}

Split statements(std::string_view body, SplitOptions options) {
  Split out;
  int lineNo = 0;
  std::size_t pos = 0;
  // Using <= handles a last line with no newline; an empty body yields one empty line, which is
  // skipped.
  while (pos <= body.size()) {
    std::size_t end = body.find('\n', pos);
    if (end == std::string_view::npos) end = body.size();
    // lineNo counts every physical line, skipped ones included, so line numbers match the source.
    ++lineNo;
    const std::string_view line = body.substr(pos, end - pos);
    const std::size_t lineStart = pos;
    const int thisLine = lineNo;
    pos = end + 1;
    const std::string_view trimmed = trimSpace(line);
    if (trimmed.empty() || trimmed.starts_with("%%")) continue;

    const int indent = static_cast<int>(leadingBlanks(line));
    const std::size_t content = static_cast<std::size_t>(trimmed.data() - line.data());
    // Pieces come in order along the line: their columns are counted on from the last one.
    std::size_t counted = lineStart;
    int column = 1;
    auto add = [&](std::string_view text, bool inHeader) {
      // Statements are added in order along the line, so the column needs only the units between
      // the previous statement and this one.
      const std::size_t offset = static_cast<std::size_t>(text.data() - body.data());
      column += static_cast<int>(utf16Units(body.substr(counted, offset - counted)));
      counted = offset;
      out.statements.push_back({text, offset, thisLine, column, indent, inHeader});
    };
    auto addPieces = [&](std::string_view text, bool inHeader, bool keepFirstIndent) {
      if (!options.semicolons) {
        const std::string_view t = trimSpace(text);
        // With keepFirstIndent the statement is the whole line from its first byte, with trailing
        // white space removed, so its column is 1.
        if (!t.empty()) add(keepFirstIndent ? trimEnd(line) : t, inHeader);
        return;
      }
      bool first = true;
      for (const Piece& piece : splitSemicolons(text)) {
        std::string_view t = piece.text;
        if (first && keepFirstIndent) {
          // Only the first piece is widened back to the line start; later pieces keep their own
          // trimmed text.
          t = line.substr(0, static_cast<std::size_t>(t.data() - line.data()) + t.size());
        }
        add(t, inHeader);
        first = false;
      }
    };

    // The first line that is neither blank nor a comment holds the header: its first word ends at
    // white space or, when splitting, at `;`; the rest of the line becomes statements marked
    // inHeader.
    if (!out.header) {
      std::size_t w = content;
      while (w < line.size()) {
        std::size_t length = 0;
        const char32_t cp = decodeAt(line, w, &length);
        if (isSpace(cp) || (options.semicolons && cp == ';')) break;
        w += length;
      }
      out.header = Header{line.substr(content, w - content), lineStart + content, thisLine,
                          static_cast<int>(utf16Units(line.substr(0, content)) + 1), indent};
      addPieces(line.substr(w), true, false);
      continue;
    }

    if (isAccDescrBlock(trimmed)) {
      std::size_t stop = end;  // the statement runs to the end of the line holding `}`
      // When the `}` is not on the `{` line, following lines are taken up to and including the
      // first that has a `}`, or to the end of the body if none does; lineNo advances for each so
      // later lines keep their numbers.
      if (line.find('}', line.find('{')) == std::string_view::npos) {
        stop = body.size();
        while (pos <= body.size()) {
          std::size_t e = body.find('\n', pos);
          if (e == std::string_view::npos) e = body.size();
          ++lineNo;
          const bool closes = body.substr(pos, e - pos).find('}') != std::string_view::npos;
          pos = e + 1;
          if (closes) {
            stop = e;
            break;
          }
        }
      }
      // With keepIndent the statement starts at the line start, otherwise at its first non-blank
      // byte.
      const std::size_t from = lineStart + (options.keepIndent ? 0 : content);
      add(trimEnd(body.substr(from, stop - from)), false);
      continue;
    }

    addPieces(line.substr(content), false, options.keepIndent);
  }
  return out;
}

// ---- Accessibility ----

std::optional<Accessibility> accessibility(std::string_view text) {
  const std::string_view t = trimSpace(text);
  std::string_view key;
  if (t.starts_with("accTitle")) {
    key = "accTitle";
  } else if (t.starts_with("accDescr")) {
    key = "accDescr";
  } else {
    return std::nullopt;
  }
  // Both keywords are 8 bytes long, so one substr serves either.
  const std::string_view rest = trimSpace(t.substr(8));
  // The colon form works for both keys; its value is the trimmed rest of the text.
  if (rest.starts_with(':')) return Accessibility{key, std::string(trimSpace(rest.substr(1)))};
  // Only accDescr takes the brace form.
  if (key != "accDescr" || !rest.starts_with('{')) return std::nullopt;

  std::string_view inner = rest.substr(1);
  // The value ends at the first `}`, or at the end of the text when there is none.
  inner = trimSpace(inner.substr(0, inner.find('}')));
  // Each run of white space holding a line end becomes one LF.
  std::string value;
  value.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size();) {
    std::size_t length = 0;
    if (!isSpace(decodeAt(inner, i, &length))) {
      value.append(inner, i, length);
      i += length;
      continue;
    }
    std::size_t j = i;
    bool lineEnd = false;
    while (j < inner.size()) {
      const char32_t cp = decodeAt(inner, j, &length);
      if (!isSpace(cp)) break;
      lineEnd = lineEnd || cp == '\n';
      j += length;
    }
    // A run without a line end is kept as written: "a \n  b" becomes "a\nb", and "a  b" stays "a
    // b".
    if (lineEnd) {
      value += '\n';
    } else {
      value.append(inner, i, j - i);
    }
    i = j;
  }
  return Accessibility{key, std::move(value)};
}

// ---- Entity codes and label text ----

std::string decode(std::string_view text, Entities set) {
  // Text between `#` signs is copied unchanged; a code is `#`, one or more ASCII letters or
  // digits, then `;`.
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t hash = text.find('#', i);
    if (hash == std::string_view::npos) break;
    out.append(text, i, hash - i);
    std::size_t j = hash + 1;
    while (j < text.size() && isAsciiAlnum(text[j])) ++j;
    if (j > hash + 1 && j < text.size() && text[j] == ';') {
      const std::string_view name = text.substr(hash + 1, j - hash - 1);
      std::optional<char32_t> cp;
      if (std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) {
        char32_t value = 0;
        for (const char c : name) {
          value = value * 10 + static_cast<char32_t>(c - '0');
          // Stops accumulating once past 0x10FFFF so long digit strings cannot overflow; the value
          // is then rejected.
          if (value > 0x10FFFF) break;
        }
        // Accepts 1 to 0x10FFFF except surrogates: "#65;" becomes "A", while "#0;" and "#55296;"
        // stay as written.
        if (value >= 1 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) cp = value;
      } else {
        const auto* found = std::ranges::lower_bound(kEntities, name, {}, &Entity::name);
        if (found != std::end(kEntities) && found->name == name &&
            (!found->extendedOnly || set == Entities::Extended)) {
          cp = found->cp;
        }
      }
      if (cp) {
        appendUtf8(out, *cp);
        i = j + 1;
        continue;
      }
    }
    // For an unknown or invalid code only the `#` is emitted and scanning resumes after it, so the
    // rest is copied as plain text.
    out += '#';
    i = hash + 1;
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

Label readLabel(std::string_view text, Entities set) {
  const std::string_view t = trimSpace(text);
  // A label written "`…`" (quote and backtick at both ends, at least 4 characters) returns true in
  // the second field; plain quotes are stripped and return false.
  if (t.size() >= 4 && t.starts_with("\"`") && t.ends_with("`\"")) {
    return Label{decode(t.substr(2, t.size() - 4), set), true};
  }
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
    return Label{decode(t.substr(1, t.size() - 2), set), false};
  }
  return Label{decode(t, set), false};
}

// ---- Colours ----

bool isColour(std::string_view text) {
  const std::string_view t = trimSpace(text);
  // Text over 64 characters is rejected before any copy or lookup.
  if (t.empty() || t.size() > 64) return false;
  if (t.front() == '#') {
    const std::size_t digits = t.size() - 1;
    // Hex colours need 3, 4, 6 or 8 hex digits after `#`.
    return (digits == 3 || digits == 4 || digits == 6 || digits == 8) &&
           std::all_of(t.begin() + 1, t.end(), isHexDigit);
  }
  // The ASCII-lowercased copy makes names and function forms case-insensitive.
  std::string lower(t);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::size_t paren = lower.find('(');
  if (paren != std::string::npos) {
    const std::string_view name = std::string_view(lower).substr(0, paren);
    if (name != "rgb" && name != "rgba" && name != "hsl" && name != "hsla") return false;
    // The form must end with `)` as its last character; only the character set inside is checked,
    // not how many numbers there are.
    if (lower.back() != ')') return false;
    const std::string_view inner =
        std::string_view(lower).substr(paren + 1, lower.size() - paren - 2);
    return !trimSpace(inner).empty() && std::ranges::all_of(inner, [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '.' || c == ',' || c == '%' ||
             c == '/' || c == '+' || c == '-' || c == ' ' || c == '\t';
    });
  }
  // Otherwise only "transparent" or one of the sorted CSS names is accepted.
  return lower == "transparent" || std::ranges::binary_search(kColourNames, lower);
}

std::string_view withoutComment(std::string_view text) {
  // `%%` starts a comment only after a space or tab and when not followed by `{`; starting at 1
  // means `%%` at position 0 is kept; "A --> B %% note" gives "A --> B".
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char before = text[i - 1];
    if ((before == ' ' || before == '\t') && text[i] == '%' && text[i + 1] == '%' &&
        (i + 2 >= text.size() || text[i + 2] != '{'))
      return trimSpace(text.substr(0, i));
  }
  return trimSpace(text);
}

std::optional<std::string_view> afterWord(std::string_view text, std::string_view word) {
  if (!text.starts_with(word)) return std::nullopt;
  // The word must end the text or be followed by a space or tab, so "flowchartX" does not match
  // "flowchart".
  if (text.size() > word.size() && text[word.size()] != ' ' && text[word.size()] != '\t')
    return std::nullopt;
  return trimSpace(text.substr(word.size()));
}

bool expectHeader(const Split& split, std::initializer_list<std::string_view> words,
                  std::string_view name, Diagnostics& warnings) {
  std::string_view word = split.header ? split.header->text : std::string_view();
  // A trailing colon is ignored before comparing with the accepted words.
  if (word.ends_with(':')) word.remove_suffix(1);
  for (std::string_view w : words) {
    if (word == w) return true;
  }
  warnings.push_back(Diagnostic{codes::syntax, split.header ? split.header->line : 0,
                                split.header ? split.header->column : 0,
                                "missing " + std::string(name) + " header"});
  return false;
}

}  // namespace pw::diagram::common
