/*
 * Reads forgiving object literals with LooseReader, and supplies the scalar, space and escape
 * helpers that preparation and the parsers share. The reader walks the text with one index. value
 * picks an object, a list, a quoted string or a bare scalar, and object and list call value for
 * each item with their own depth. Bare runs become booleans, null, numbers or strings through
 * bareScalar.
 */
#include <charconv>
#include <limits>

#include "source/source.h"
#include "source/source_detail.h"
#include "text/codepoints.h"

namespace pw::diagram {

namespace source_detail {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// -?\d+(\.\d+)?
bool isDecimal(std::string_view s) {
  std::size_t i = s.starts_with('-') ? 1 : 0;
  const std::size_t intStart = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  if (i == intStart) return false;
  if (i == s.size()) return true;
  if (s[i] != '.') return false;
  const std::size_t fracStart = ++i;
  while (i < s.size() && isDigit(s[i])) ++i;
  return i > fracStart && i == s.size();
}

double toNumber(std::string_view s) {
  double value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars leaves value untouched here, so the integer part decides: any non-zero digit before
  // the dot means overflow to infinity, otherwise the fraction underflowed to zero; a minus flips
  // either.
  if (error == std::errc::result_out_of_range) {
    // Too many digits overflow to infinity; too many leading zeros underflow to zero.
    const bool negative = s.starts_with('-');
    bool large = false;
    for (std::size_t i = negative ? 1 : 0; i < s.size() && s[i] != '.'; ++i) large |= s[i] != '0';
    value = large ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  }
  return value;
}

}  // namespace

std::size_t spaceAt(std::string_view s, std::size_t i) {
  std::size_t length = 0;
  return isSpace(decodeAt(s, i, &length)) ? length : 0;
}

std::string_view trimStart(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = spaceAt(s, i);
    if (n == 0) break;
    i += n;
  }
  return s.substr(i);
}

// end sits just past the last non-space character, so all-space input trims to empty.
std::string_view trimEnd(std::string_view s) {
  std::size_t end = 0, i = 0;
  while (i < s.size()) {
    std::size_t length = 0;
    if (!isSpace(decodeAt(s, i, &length))) end = i + length;
    i += length;
  }
  return s.substr(0, end);
}

// Code points above U+FFFF count two units, so "a" followed by U+1F600 gives 3.
std::size_t unitsIn(std::string_view s) {
  std::size_t units = 0, i = 0;
  while (i < s.size()) {
    std::size_t length = 0;
    units += decodeAt(s, i, &length) >= 0x10000 ? 2 : 1;
    i += length;
  }
  return units;
}

bool isForbiddenKey(std::string_view key) {
  return key == "__proto__" || key == "constructor" || key == "prototype";
}

// The character after a backslash is kept, with n and t turned into LF and tab: "a\qb" becomes
// "aqb", and a final lone backslash stays.
std::string unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\' && i + 1 < s.size()) {
      c = s[++i];
      if (c == 'n')
        c = '\n';
      else if (c == 't')
        c = '\t';
    }
    out += c;
  }
  return out;
}

std::size_t findUnescaped(std::string_view s, std::size_t from, char quote) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\\')
      ++i;
    else if (s[i] == quote)
      return i;
  }
  return std::string_view::npos;
}

// Only exact lower-case words are keywords, so "True" stays a string; empty, null and ~ give the
// null Value.
Value bareScalar(std::string_view text) {
  const std::string_view s = trimSpace(text);
  if (s == "true") return Value::boolean(true);
  if (s == "false") return Value::boolean(false);
  if (s.empty() || s == "null" || s == "~") return Value();
  if (isDecimal(s)) return Value::number(toNumber(s));
  return Value::string(std::string(s));
}

}  // namespace source_detail

namespace {

using namespace source_detail;

bool isKeyStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
}
bool isKeyChar(char c) {
  return isKeyStart(c) || (c >= '0' && c <= '9') || c == '-';
}

// Recursive descent; containers count towards kMaxDepth, so recursion is bounded by it.
class LooseReader {
 public:
  explicit LooseReader(std::string_view text) : s_(text) {}

  // Trailing non-space text fails the read; empty input reads as the null Value.
  std::optional<Value> read() {
    Value result;
    if (!value(result, 0)) return std::nullopt;
    skipSpace();
    if (i_ != s_.size()) return std::nullopt;
    return result;
  }

 private:
  bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }

  void skipSpace() {
    while (i_ < s_.size()) {
      const std::size_t n = spaceAt(s_, i_);
      if (n == 0) return;
      i_ += n;
    }
  }

  // depth is that of the enclosing container, 0 at the top; opening a container at kMaxDepth fails
  // the whole read.
  bool value(Value& out, int depth) {
    skipSpace();
    if (at('{') || at('[')) {
      if (depth >= kMaxDepth) return false;
      return at('{') ? object(out, depth + 1) : list(out, depth + 1);
    }
    if (at('"') || at('\'')) {
      std::string text;
      if (!quoted(text)) return false;
      out = Value::string(std::move(text));
      return true;
    }
    // A bare scalar runs to the next comma or closing bracket, spaces and colons included: in {a:
    // 1 b: 2} the value of a is the string "1 b: 2".
    const std::size_t start = i_;
    while (i_ < s_.size() && s_[i_] != ',' && s_[i_] != '}' && s_[i_] != ']') ++i_;
    out = bareScalar(s_.substr(start, i_ - start));
    return true;
  }

  // Only the same quote as the opening one closes; running out of text, even just after a
  // backslash, fails.
  bool quoted(std::string& out) {
    const char quote = s_[i_++];
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == quote) return true;
      if (c == '\\') {
        if (i_ == s_.size()) break;
        c = s_[i_++];
        if (c == 'n')
          c = '\n';
        else if (c == 't')
          c = '\t';
      }
      out += c;
    }
    return false;  // unclosed
  }

  bool key(std::string& out) {
    if (at('"') || at('\'')) return quoted(out);
    if (i_ >= s_.size() || !isKeyStart(s_[i_])) return false;
    const std::size_t start = i_++;
    while (i_ < s_.size() && isKeyChar(s_[i_])) ++i_;
    out.assign(s_.substr(start, i_ - start));
    return true;
  }

  // After a quoted value only a comma or the closing brace may follow, so {a: 'x' b: 1} fails;
  // forbidden keys are read but not stored.
  bool object(Value& out, int depth) {
    ++i_;  // {
    Value result = Value::object();
    for (;;) {
      skipSpace();
      if (at('}')) break;  // empty object or trailing comma
      std::string name;
      if (!key(name)) return false;
      skipSpace();
      if (!at(':')) return false;
      ++i_;
      Value item;
      if (!value(item, depth)) return false;
      if (!isForbiddenKey(name)) result.set(std::move(name), std::move(item));
      skipSpace();
      if (at(',')) {
        ++i_;
        continue;
      }
      if (at('}')) break;
      return false;
    }
    ++i_;  // }
    out = std::move(result);
    return true;
  }

  // An empty bare item is null, so [1,,2] holds 1, null, 2.
  bool list(Value& out, int depth) {
    ++i_;  // [
    Value result = Value::list();
    for (;;) {
      skipSpace();
      if (at(']')) break;  // empty list or trailing comma
      Value item;
      if (!value(item, depth)) return false;
      result.asList().push_back(std::move(item));
      skipSpace();
      if (at(',')) {
        ++i_;
        continue;
      }
      if (at(']')) break;
      return false;
    }
    ++i_;  // ]
    out = std::move(result);
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::optional<Value> parseLoose(std::string_view text) {
  return LooseReader(text).read();
}

}  // namespace pw::diagram
