/*
 * Parses a packet diagram body into an Ir. Each statement from common::statements is trimmed and
 * passed to Parser, which tries accessibility lines first, then `title`, then the field grammar of
 * fieldText. Parser keeps next_, the first bit after the last accepted field: a `+COUNT` field
 * starts there, and every absolute field is checked against it for overlap or gap. Bad statements
 * become syntax warnings at their place in the body and are dropped, while a gap only warns and
 * keeps its field. A header other than `packet` or `packet-beta` gives a warning and no Ir.
 */
#include <string>

#include "diagnostics/codes.h"
#include "kinds/packet/packet.h"
#include "parse/parse_common.h"
#include "text/codepoints.h"

namespace pw::diagram::packet {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

void skipBlanks(std::string_view s, std::size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

// A run of digits at i: its text, and its value capped above 2^53 (too large to be exact).
struct Number {
  std::string_view text;
  long long value = 0;
  bool exact = true;
};
// Digits stop adding once the value passes 2^53, so the value stays well inside long long however
// long the run is. exact then tells whether every digit was counted; "99999999999999999999" is
// inexact.
std::optional<Number> number(std::string_view s, std::size_t& i) {
  const std::size_t from = i;
  Number n;
  while (i < s.size() && isDigit(s[i])) {
    if (n.value <= (1LL << 53)) n.value = n.value * 10 + (s[i] - '0');
    ++i;
  }
  if (i == from) return std::nullopt;
  n.text = s.substr(from, i - from);
  n.exact = n.value <= (1LL << 53);
  return n;
}

struct FieldText {
  bool relative = false;  // +COUNT
  Number first;           // START or COUNT
  std::optional<Number> last;
  std::string_view label;
};

// `START`, `START-END` or `+COUNT`, then `: "label"` and an optional `%%` comment.
std::optional<FieldText> fieldText(std::string_view s) {
  FieldText f;
  std::size_t i = 0;
  if (s.starts_with('+')) {
    f.relative = true;
    ++i;
    skipBlanks(s, i);
  }
  const std::optional<Number> first = number(s, i);
  if (!first) return std::nullopt;
  f.first = *first;
  skipBlanks(s, i);
  if (!f.relative && i < s.size() && s[i] == '-') {
    ++i;
    skipBlanks(s, i);
    f.last = number(s, i);
    if (!f.last) return std::nullopt;
    skipBlanks(s, i);
  }
  if (i >= s.size() || s[i] != ':') return std::nullopt;
  ++i;
  skipBlanks(s, i);
  if (i >= s.size() || s[i] != '"') return std::nullopt;
  // The label runs to the next quote, so an inner quote ends it early and the rest fails the
  // trailing check, as with `32: "a "quoted" b"`.
  const std::size_t close = s.find('"', i + 1);
  if (close == std::string_view::npos) return std::nullopt;
  f.label = s.substr(i + 1, close - i - 1);
  i = close + 1;
  skipBlanks(s, i);
  if (i < s.size() && !s.substr(i).starts_with("%%")) return std::nullopt;
  return f;
}

// The word must be followed by the end, a space or a tab, so `titles` does not count as `title`.
bool startsWithWord(std::string_view text, std::string_view word) {
  return text.starts_with(word) &&
         (text.size() == word.size() || text[word.size()] == ' ' || text[word.size()] == '\t');
}

class Parser {
 public:
  Parser(std::string_view body, ParseResult<Ir>& out) : body_(body), where_(body), out_(out) {}

  void statement(std::string_view text, std::size_t offset) {
    Ir& ir = *out_.ir;
    if (auto acc = common::accessibility(text)) {
      (acc->key == "accTitle" ? ir.accTitle : ir.accDescr) = std::move(acc->value);
      return;
    }
    if (startsWithWord(text, "title")) {
      const std::string_view title = trimSpace(text.substr(5));
      // A bare `title` clears any title taken from the options rather than leaving an empty
      // string.
      ir.title = title.empty() ? std::nullopt : std::optional<std::string>(title);
      return;
    }
    const std::optional<FieldText> f = fieldText(text);
    if (!f) return warn(offset, text);
    long long start = f->first.value;
    long long end = start;
    std::string endText(f->first.text);
    if (f->relative) {
      if (f->first.value < 1)
        return warn(offset, "+" + std::string(f->first.text) + ": a field spans one bit at least");
      // A relative field starts at next_. After 0-31, `+8` covers 32-39, and `+16353` ends at 32 +
      // 16353 - 1 = 16384, which is past kMaxBit.
      start = next_;
      // An inexact count keeps its capped value, already above kMaxBit, and the warning quotes its
      // digits as written.
      end = f->first.exact ? start + f->first.value - 1 : f->first.value;
      endText = f->first.exact ? std::to_string(end) : std::string(f->first.text);
    } else if (f->last) {
      end = f->last->value;
      endText = f->last->text;
    }
    const bool exact = f->first.exact && (!f->last || f->last->exact);
    // This is checked before the range order, so an end past kMaxBit is reported as such even when
    // the range is also reversed.
    if (!exact || end > kMaxBit)
      return warn(offset, "bit " + endText + " past " + std::to_string(kMaxBit));
    const std::string range = std::to_string(start) + "-" + std::to_string(end);
    if (end < start) return warn(offset, "range " + range + " ends before it starts");
    if (start < next_)
      return warn(offset, "field " + range + " overlaps the previous one (next bit " +
                              std::to_string(next_) + ")");
    // A gap warns but does not return, so the field is still added.
    if (start > next_)
      warn(offset, "gap: field starts at bit " + std::to_string(start) + ", the next bit is " +
                       std::to_string(next_));
    const common::Place place = where_.at(offset);
    ir.fields.push_back(Field{static_cast<int>(ir.fields.size()), start, end,
                              Label{common::decode(f->label), false}, place.line, place.column});
    // next_ moves only after an accepted field, so rejected statements leave the start of the next
    // `+COUNT` field unchanged.
    next_ = end + 1;
  }

 private:
  void warn(std::size_t offset, std::string_view detail) {
    common::report(out_.warnings, where_, codes::syntax, offset, detail);
  }

  std::string_view body_;
  common::Locator where_;
  ParseResult<Ir>& out_;
  long long next_ = 0;
};

}  // namespace

ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> out;
  const common::Split split = common::statements(body);
  std::string_view word = split.header ? split.header->text : std::string_view();
  // A trailing colon on the header word is accepted, so `packet:` passes.
  if (word.ends_with(':')) word.remove_suffix(1);
  if (word != "packet" && word != "packet-beta") {
    out.warnings.push_back(Diagnostic{codes::syntax, split.header ? split.header->line : 1,
                                      split.header ? split.header->column : 1,
                                      "missing packet header"});
    return out;
  }
  out.ir.emplace();
  out.ir->title = options.title;
  out.ir->config = options.config;
  Parser parser(body, out);
  for (const common::Statement& s : split.statements) {
    const std::string_view text = trimSpace(s.text);
    // The offset is the distance of the trimmed text from the start of body; the Locator turns it
    // into the line and column of warnings and fields.
    parser.statement(text, static_cast<std::size_t>(text.data() - body.data()));
  }
  return out;
}

Counts size(const Ir& ir) {
  return {ir.fields.size(), 0};
}

}  // namespace pw::diagram::packet
