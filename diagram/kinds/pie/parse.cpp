/*
 * Parses a pie-chart body into an `Ir`. `common::statements` splits the text into a header and
 * statements, and `parse` checks that the header word is `pie`, with an optional trailing colon.
 * It then seeds the `Ir` with the title and config from the options and passes each statement to a
 * single `Parser`. The `Parser` handles accessibility, `showData`, `title` and slice statements,
 * and reports anything else as a syntax warning. It keeps a set of decoded labels so that only the
 * first statement for a label counts, and it stamps each accepted slice with its position from the
 * shared `Locator`.
 */
#include <charconv>
#include <unordered_set>

#include "diagnostics/codes.h"
#include "kinds/pie/pie.h"
#include "parse/parse_common.h"
#include "text/codepoints.h"

namespace pw::diagram::pie {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// `word` followed by white space or the end.
bool startsWithWord(std::string_view text, std::string_view word) {
  if (!text.starts_with(word)) return false;
  if (text.size() == word.size()) return true;
  std::size_t length = 0;
  // Only the code point right after the word is checked, so `title Pets` passes and `titleless`
  // does not. `decodeAt` fills `length`, but it is not needed here.
  return isSpace(decodeAt(text, word.size(), &length));
}

std::string_view skipSpace(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t length = 0;
    // Advances by the decoded byte length, so a multi-byte space code point is skipped whole and
    // never split.
    if (!isSpace(decodeAt(s, i, &length))) break;
    i += length;
  }
  return s.substr(i);
}

// `-`? then digits with an optional fraction, or a fraction alone; the whole text.
bool isValueText(std::string_view s) {
  // For example, `.5` and `-3.25` pass, while `1.` fails because no digit follows the point. `-`
  // alone and `1e3` both fail, the second because scanning stops at `e` before the end.
  std::size_t i = s.starts_with('-') ? 1 : 0;
  const std::size_t intStart = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  const bool hasInt = i > intStart;
  if (i < s.size() && s[i] == '.') {
    const std::size_t fracStart = ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == fracStart) return false;
  } else if (!hasInt) {
    return false;
  }
  return i == s.size();
}

// The number of a value text. Too large to hold is none; too small to hold is 0.
std::optional<double> valueOf(std::string_view s) {
  double value = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // `from_chars` returns this for both overflow and underflow. A nonzero digit before the point
  // means the number was too large, so there is no value. Otherwise it was a fraction too small to
  // hold, which is read as 0.
  if (ec == std::errc::result_out_of_range) {
    const std::size_t point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    if (whole.find_first_of("123456789") != std::string_view::npos) return std::nullopt;
    return 0.0;
  }
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  // Without this, `-0` would come out as negative zero. As written it becomes 0, so the negative
  // check in `statement` lets it through as a zero slice.
  return value == 0 ? 0.0 : value;  // no negative zero
}

struct SliceText {
  std::string_view label;  // between the quotes, as written
  std::string_view value;
};

// `"LABEL" : VALUE`.
std::optional<SliceText> sliceText(std::string_view text) {
  if (!text.starts_with('"')) return std::nullopt;
  // The label ends at the next quote; there is no escape, so a label can never contain `"`. An
  // unclosed quote, as in `"E : 1`, is refused.
  const std::size_t close = text.find('"', 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = skipSpace(text.substr(close + 1));
  if (!rest.starts_with(':')) return std::nullopt;
  rest = skipSpace(rest.substr(1));
  if (!isValueText(rest)) return std::nullopt;
  return SliceText{text.substr(1, close - 1), rest};
}

class Parser {
 public:
  Parser(std::string_view body, ParseResult<Ir>& out) : body_(body), where_(body), out_(out) {}

  void statement(std::string_view text) {
    Ir& ir = *out_.ir;
    // The offset is measured from the start of the body, so `text` must be a view into `body_`.
    // The trimmed views passed in by `parse` are, because `substr` and trimming keep pointing into
    // the same buffer.
    const std::size_t offset = static_cast<std::size_t>(text.data() - body_.data());
    if (auto acc = common::accessibility(text)) {
      (acc->key == "accTitle" ? ir.accTitle : ir.accDescr) = std::move(acc->value);
      return;
    }
    // Only an exact match sets the flag. `showDataX` falls through and is reported as a syntax
    // warning.
    if (text == "showData") {
      ir.showData = true;
      return;
    }
    if (startsWithWord(text, "title")) {
      const std::string_view title = trimSpace(text.substr(5));
      // An empty title replaces the title from the options with none, rather than keeping it.
      ir.title = title.empty() ? std::nullopt : std::optional<std::string>(title);
      return;
    }
    const std::optional<SliceText> slice = sliceText(text);
    const std::optional<double> value = slice ? valueOf(slice->value) : std::nullopt;
    // A malformed slice and a value that cannot be held are reported the same way, with the whole
    // statement text as the message.
    if (!value) {
      common::report(out_.warnings, where_, codes::syntax, offset, text);
      return;
    }
    std::string label = common::decode(slice->label);
    // The first statement of a label holds it, even one whose value was refused.
    if (!used_.insert(label).second) return;
    if (*value < 0) {
      common::report(out_.warnings, where_, codes::syntax, offset,
                     "negative value for \"" + label + "\"");
      return;
    }
    const common::Place place = where_.at(offset);
    // The index is the count of slices accepted so far, so indexes stay consecutive even when
    // statements are refused or dropped.
    ir.slices.push_back(Slice{static_cast<int>(ir.slices.size()), Label{std::move(label), false},
                              *value, place.line, place.column});
  }

 private:
  std::string_view body_;
  common::Locator where_;
  ParseResult<Ir>& out_;
  // Decoded labels already given a slice or claimed by a refused negative one.
  std::unordered_set<std::string> used_;
};

}  // namespace

ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> out;
  const common::Split split = common::statements(body);
  std::string_view word = split.header ? split.header->text : std::string_view();
  if (word.ends_with(':')) word.remove_suffix(1);  // as the family lookup reads it
  // With no header, the result carries no `Ir`, only a warning at the header's place, or at 0,0
  // when there is no header at all.
  if (word != "pie") {
    out.warnings.push_back(Diagnostic{codes::syntax, split.header ? split.header->line : 0,
                                      split.header ? split.header->column : 0,
                                      "missing pie header"});
    return out;
  }
  out.ir.emplace();
  // The title and config are set before any statement runs, so a `title` statement can replace or
  // clear them.
  out.ir->title = options.title;
  out.ir->config = options.config;
  Parser parser(body, out);
  for (const common::Statement& s : split.statements) {
    std::string_view text = s.text;
    // Only within the header may `showData` be followed by more text. The rest, such as `title
    // Hello`, is then parsed as an ordinary statement.
    if (s.inHeader && startsWithWord(text, "showData")) {
      out.ir->showData = true;
      text = trimSpace(text.substr(8));
      if (text.empty()) continue;
    }
    parser.statement(text);
  }
  return out;
}

Counts size(const Ir& ir) {
  // The slice count goes in the first field, read by the tests as `nodes`; there are no edges.
  return {ir.slices.size(), 0};
}

}  // namespace pw::diagram::pie
