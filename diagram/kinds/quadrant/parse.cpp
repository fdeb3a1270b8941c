/*
 * Turns quadrant chart source into an Ir. The body is split into statements and the header is
 * checked. A Parser then handles each statement in turn, trying accessibility, title, axes,
 * quadrant-N, classDef and point syntax. Anything else is reported as a syntax warning at the
 * statement's offset. Class definitions are stored by name as they arrive, a later one replacing
 * an earlier one whole. finish() then merges classes into points, so a point may name a class
 * defined further down.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "diagnostics/codes.h"
#include "kinds/quadrant/quadrant.h"
#include "parse/parse_common.h"
#include "text/codepoints.h"

namespace pw::diagram::quadrant {

namespace {

constexpr auto npos = std::string_view::npos;

// `word` alone, or followed by white space and a text (returned trimmed).
std::optional<std::string_view> after(std::string_view text, std::string_view word) {
  if (!text.starts_with(word)) return std::nullopt;
  if (text.size() == word.size()) return std::string_view();
  std::size_t length = 0;
  // The word must be followed by a white-space code point, so "quadrant-10 X" does not match
  // "quadrant-1".
  if (!isSpace(decodeAt(text, word.size(), &length))) return std::nullopt;
  return trimSpace(text.substr(word.size()));
}

bool isName(std::string_view s) {
  // Starts with a letter or underscore and continues with letters, digits, '_' or '-'; "1x" fails.
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  }
  return true;
}

// An optional sign and a decimal number, the whole text.
std::optional<double> coordinate(std::string_view s) {
  s = trimSpace(s);
  std::string_view digits = s;
  // The sign is removed before from_chars, which rejects a leading '+', and is applied again at
  // the end, so "+0" gives 0.
  if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
  // Only digits and dots may follow, so "1e-3" and "inf" are rejected and ".5" is accepted;
  // "1.2.3" fails the full-consumption check below.
  if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '.'))
    return std::nullopt;
  for (char c : digits) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.')) return std::nullopt;
  }
  double v = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return s.starts_with('-') ? -v : v;
}

// A size with an optional `px`.
std::optional<double> pixels(std::string_view s) {
  // "2px" and "2" both give 2; "2 px", negatives and non-finite values give none.
  if (s.ends_with("px")) s.remove_suffix(2);
  double v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v) || v < 0)
    return std::nullopt;
  return v;
}

// Every field views into the statement text, so it must not outlive it.
struct PointText {
  std::string_view label;
  std::string_view className;
  std::string_view x, y;
  std::string_view styles;
};

// `LABEL[:::CLASS]: [X, Y] STYLES`.
std::optional<PointText> pointText(std::string_view text) {
  // Colons that begin ":::" are skipped whole. In "A:::hot: [0.1, 0.2]" the colon at 1 jumps to 3,
  // and the next search finds the colon at 7. A colon not followed by '[' is passed over as part
  // of the label.
  for (std::size_t colon = text.find(':'); colon != npos; colon = text.find(':', colon + 1)) {
    if (text.substr(colon).starts_with(":::")) {
      colon += 2;
      continue;
    }
    const std::string_view rest = trimSpace(text.substr(colon + 1));
    if (!rest.starts_with('[')) continue;
    const std::size_t close = rest.find(']');
    // A missing ']' or comma ends the search, so the statement falls through to a syntax warning.
    if (close == npos) return std::nullopt;
    const std::string_view inside = rest.substr(1, close - 1);
    const std::size_t comma = inside.find(',');
    if (comma == npos) return std::nullopt;
    PointText p;
    p.label = trimSpace(text.substr(0, colon));
    if (const std::size_t cls = p.label.find(":::"); cls != npos) {
      p.className = p.label.substr(cls + 3);
      p.label = p.label.substr(0, cls);
      if (!isName(p.className)) return std::nullopt;
    }
    p.x = trimSpace(inside.substr(0, comma));
    p.y = trimSpace(inside.substr(comma + 1));
    p.styles = trimSpace(rest.substr(close + 1));
    return p;
  }
  return std::nullopt;
}

class Parser {
 public:
  // where_ maps offsets within body to line and column for warnings and points.
  Parser(std::string_view body, ParseResult<Ir>& out) : body_(body), where_(body), out_(out) {}

  void statement(std::string_view text) {
    Ir& ir = *out_.ir;
    // text must view into body_, since its offset is taken from the pointer difference; every
    // warning for this statement reports this offset.
    offset_ = static_cast<std::size_t>(text.data() - body_.data());
    if (auto acc = common::accessibility(text)) {
      (acc->key == "accTitle" ? ir.accTitle : ir.accDescr) = std::move(acc->value);
      return;
    }
    if (auto rest = after(text, "title")) {
      const std::optional<Label> title = label(*rest);
      // A title statement with empty text clears any title given in the options.
      ir.title = title ? std::optional(title->text) : std::nullopt;
      return;
    }
    for (const bool x : {true, false}) {
      if (auto rest = after(text, x ? "x-axis" : "y-axis")) return axis(text, *rest, x);
    }
    for (int n = 1; n <= 4; ++n) {
      if (auto rest = after(text, "quadrant-" + std::to_string(n))) {
        ir.quadrants[std::size_t(n - 1)] = label(*rest);
        return;
      }
    }
    // Needs a name, then a space or tab, then styles; otherwise the statement falls through to
    // point syntax and then a syntax warning.
    if (auto rest = after(text, "classDef")) {
      const std::size_t space = rest->find_first_of(" \t");
      const std::string_view name = rest->substr(0, space);
      if (space != npos && isName(name)) {
        classes_[std::string(name)] = styles(rest->substr(space + 1));
        return;
      }
    }
    if (auto p = pointText(text)) return point(text, *p);
    syntax(text);
  }

  // Class styles fill what a point leaves unset; a class is read once all are defined.
  void finish() {
    for (Point& p : out_.ir->points) {
      // A point without a class, or naming an undefined one, keeps only its own style, without a
      // warning.
      if (!p.className) continue;
      const auto found = classes_.find(*p.className);
      if (found == classes_.end()) continue;
      const PointStyle& c = found->second;
      if (!p.style.color) p.style.color = c.color;
      if (!p.style.radius) p.style.radius = c.radius;
      if (!p.style.strokeColor) p.style.strokeColor = c.strokeColor;
      if (!p.style.strokeWidth) p.style.strokeWidth = c.strokeWidth;
    }
  }

 private:
  void syntax(std::string_view detail) {
    common::report(out_.warnings, where_, codes::syntax, offset_, detail);
  }

  void axis(std::string_view text, std::string_view rest, bool x) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
      // Splits on every "-->", so "Low --> Mid --> High" gives three parts and a syntax warning
      // naming the whole statement.
      const std::size_t arrow = rest.find("-->", start);
      parts.push_back(rest.substr(start, arrow == npos ? npos : arrow - start));
      if (arrow == npos) break;
      start = arrow + 3;
    }
    if (parts.size() > 2) return syntax(text);
    Ir& ir = *out_.ir;
    (x ? ir.xLeft : ir.yBottom) = label(parts[0]);
    (x ? ir.xRight : ir.yTop) = parts.size() > 1 ? label(parts[1]) : std::nullopt;
  }

  PointStyle styles(std::string_view text) {
    PointStyle style;
    std::size_t start = 0;
    // The `<=` bound also reads the piece after a final comma; start then passes size and ends the
    // loop.
    while (start <= text.size()) {
      std::size_t comma = text.find(',', start);
      if (comma == npos) comma = text.size();
      const std::string_view piece = trimSpace(text.substr(start, comma - start));
      start = comma + 1;
      if (!piece.empty()) declaration(piece, style);
    }
    return style;
  }

  void declaration(std::string_view piece, PointStyle& style) {
    const std::size_t colon = piece.find(':');
    const std::string_view rawName = colon == npos ? piece : trimSpace(piece.substr(0, colon));
    bool nameOk = colon != npos && !rawName.empty();
    // Names hold only letters and hyphens, and are compared in lower case, so "Stroke-Color"
    // works.
    for (char c : rawName) nameOk = nameOk && (std::isalpha(static_cast<unsigned char>(c)) || c == '-');
    // A piece without a colon, e.g. "color #fff", is dropped whole as written.
    if (!nameOk) return dropped(piece);
    std::string name(rawName);
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view value = trimSpace(piece.substr(colon + 1));
    const std::optional<double> size = pixels(value);
    if ((name == "color" || name == "stroke-color") && common::isColour(value)) {
      (name == "color" ? style.color : style.strokeColor) = std::string(value);
    } else if (name == "radius" && size) {
      // Radius is capped at 100 and stroke width at 50, so 200 gives 100 and 80 gives 50.
      style.radius = std::min(*size, 100.0);
    } else if (name == "stroke-width" && size) {
      style.strokeWidth = std::min(*size, 50.0);
    } else {
      // Unknown names and unusable values are reported with the lower-cased name.
      dropped(name + ": " + std::string(value));
    }
  }

  void dropped(std::string_view detail) {
    common::report(out_.warnings, where_, codes::styleDropped, offset_, detail);
  }

  void point(std::string_view text, const PointText& p) {
    Ir& ir = *out_.ir;
    const std::optional<Label> name = label(p.label);
    const std::optional<double> x = coordinate(p.x), y = coordinate(p.y);
    // Coordinates are checked before the label, and out-of-range values get their own message
    // naming the label.
    if (!x || !y) return syntax(text);
    if (!name) return syntax(text);
    if (*x < 0 || *x > 1 || *y < 0 || *y > 1) {
      return syntax("point \"" + name->text + "\" outside [0, 1]: " + std::string(p.x) + ", " +
                    std::string(p.y));
    }
    Point point;
    // Rejected points take no index, so accepted ones are numbered 0, 1, 2… with no gaps.
    point.index = static_cast<int>(ir.points.size());
    point.label = *name;
    point.x = *x;
    point.y = *y;
    if (!p.className.empty()) point.className = std::string(p.className);
    point.style = styles(p.styles);
    const common::Place place = where_.at(offset_);
    point.line = place.line;
    point.column = place.column;
    ir.points.push_back(std::move(point));
  }

 private:
  std::string_view body_;
  common::Locator where_;
  ParseResult<Ir>& out_;
  std::size_t offset_ = 0;
  std::map<std::string, PointStyle, std::less<>> classes_;
};

}  // namespace

std::optional<Label> label(std::string_view text) {
  text = trimSpace(text);
  if (text.empty()) return std::nullopt;
  Label out;
  // Backticks mark Markdown only inside quotes, so "\"`**Low**`\"" gives "**Low**" with markdown
  // set.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    std::string_view inner = text.substr(1, text.size() - 2);
    if (inner.size() >= 2 && inner.front() == '`' && inner.back() == '`') {
      inner = inner.substr(1, inner.size() - 2);
      out.markdown = true;
    }
    text = inner;
  }
  // Decoding happens after the quotes are removed, and the result is trimmed again; text that ends
  // up empty gives none.
  out.text = std::string(trimSpace(common::decode(text)));
  if (out.text.empty()) return std::nullopt;
  return out;
}

ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> out;
  const common::Split split = common::statements(body);
  // A missing header leaves ir empty, with only the warning.
  if (!common::expectHeader(split, {"quadrantChart"}, "quadrantChart", out.warnings)) return out;
  out.ir.emplace();
  // The title and config from the options come first, so a title statement overrides them.
  out.ir->title = options.title;
  out.ir->config = options.config;
  Parser parser(body, out);
  for (const common::Statement& s : split.statements) parser.statement(s.text);
  // Must run after every statement, so that classes defined after their points still apply.
  parser.finish();
  return out;
}

Counts size(const Ir& ir) {
  return {ir.points.size(), 0};
}

}  // namespace pw::diagram::quadrant
