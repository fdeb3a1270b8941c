/*
 * Reads request text into JSON values and writes answer values back as compact JSON text, giving
 * what nlohmann::json would give but appending each run of bytes that needs no escape in one step.
 * Writing walks objects and arrays itself and escapes strings directly when they are valid UTF-8.
 * Numbers, booleans, nulls and strings that are not valid UTF-8 go to the library's dump. Reading
 * is a recursive-descent Reader holding the text and one cursor. Anything the Reader does not take
 * yields nothing, and each number is handed to the library parser, so values and number kinds
 * agree with it.
 */
#include "json_text.h"

#include "unicode.h"

namespace pw::wasm {
namespace {

using Json = nlohmann::json;
using Out = nlohmann::ordered_json;

// ---- writing ----------------------------------------------------------------------------

std::string libraryDump(const Out& value) {
  // Indent -1 gives the compact form, ensure_ascii false leaves non-ASCII bytes as they are, and
  // the replace handler puts U+FFFD where bytes are not UTF-8 instead of throwing.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    // low and high bound only the second byte; they default to the plain continuation range, and
    // the lead-byte cases below narrow it.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c == 0xE0) {
      length = 3;
      low = 0xA0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
      length = 3;
    } else if (c == 0xED) {
      length = 3;
      high = 0x9F;
    } else if (c == 0xF0) {
      length = 4;
      low = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
      length = 4;
    } else if (c == 0xF4) {
      length = 4;
      high = 0x8F;
    } else {
      // C0, C1, F5 to FF and stray continuation bytes 80 to BF cannot start a sequence.
      return false;
    }
    // A sequence cut off by the end of the text fails before any byte past the end is read.
    if (s.size() - i < length) return false;
    const auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

// Escapes as the library does, but copies the runs between escapes whole: a page of a
// megabyte went through the library's character-by-character writer in tens of milliseconds.
void appendString(std::string& out, std::string_view s) {
  // Text that is not valid UTF-8 goes whole to the library, so its replacement characters come out
  // exactly as the library writes them; the fast path sees only text that needs no replacing.
  if (!validUtf8(s)) {
    out += libraryDump(Out(std::string(s)));  // the library replaces what is not UTF-8
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Bytes from 0x20 up, including UTF-8 lead and continuation bytes and 0x7f, need no escape and
    // stay in the current run.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // The run before this byte is appended whole, and the next run starts just after it.
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

void appendOut(std::string& out, const Out& value) {
  // Objects and arrays are walked here rather than dumped, so every key and string inside them
  // takes the fast path; ordered_json keeps keys in insertion order.
  if (value.is_object()) {
    out += '{';
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it != value.begin()) out += ',';
      appendString(out, it.key());
      out += ':';
      appendOut(out, it.value());
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it != value.begin()) out += ',';
      appendOut(out, *it);
    }
    out += ']';
  } else if (value.is_string()) {
    appendString(out, value.get_ref<const std::string&>());
  } else {
    // Numbers, booleans and null are short, so the library writes them and its number formatting
    // holds.
    out += libraryDump(value);
  }
}


// ---- reading ----------------------------------------------------------------------------

constexpr int kMaxDepth = 256;

// Holds the whole text and one cursor i_. Each reading method starts at i_ and leaves it just past
// what it consumed, or returns false on anything it does not take, and then document gives
// nothing.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  std::optional<Json> document() {
    Json value;
    // Only whitespace may follow the value, so text such as "{"a":1} x" fails as a whole.
    if (!read(value, 0)) return std::nullopt;
    blanks();
    if (i_ != s_.size()) return std::nullopt;
    return value;
  }

 private:
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }

  bool literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  bool read(Json& value, int depth) {
    blanks();
    // Depth starts at 0 for the top value, so nesting beyond kMaxDepth is refused and the caller
    // falls back to the library, as with the 300 brackets in the tests.
    if (i_ >= s_.size() || depth > kMaxDepth) return false;
    switch (s_[i_]) {
      case '{': return object(value, depth);
      case '[': return array(value, depth);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        value = std::move(text);
        return true;
      }
      // The value is set from the first letter and the whole word is checked after, so "tru"
      // fails.
      case 't': value = true; return literal("true");
      case 'f': value = false; return literal("false");
      case 'n': value = nullptr; return literal("null");
      default: return number(value);
    }
  }

  // The members of an object or the items of an array, each read by `item`, up to `close`.
  template <typename ReadItem>
  bool sequence(char close, ReadItem item) {
    // Steps past the opening brace or bracket; an empty container closes at once.
    ++i_;
    blanks();
    if (i_ < s_.size() && s_[i_] == close) {
      ++i_;
      return true;
    }
    for (;;) {
      if (!item()) return false;
      blanks();
      if (i_ >= s_.size()) return false;
      const char next = s_[i_++];
      if (next == close) return true;
      // After a trailing comma, item runs again and fails on the close character, so "{"a":1,}" is
      // refused.
      if (next != ',') return false;
    }
  }

  bool object(Json& value, int depth) {
    value = Json::object();
    return sequence('}', [&] {
      blanks();
      std::string key;
      if (i_ >= s_.size() || s_[i_] != '"' || !string(key)) return false;
      blanks();
      if (i_ >= s_.size() || s_[i_] != ':') return false;
      ++i_;
      Json member;
      if (!read(member, depth + 1)) return false;
      value[key] = std::move(member);  // a repeated key keeps its last value, as the library does
      return true;
    });
  }

  bool array(Json& value, int depth) {
    value = Json::array();
    return sequence(']', [&] {
      Json item;
      if (!read(item, depth + 1)) return false;
      value.push_back(std::move(item));
      return true;
    });
  }

  // Numbers are few and short: the library reads each one, so its types and rounding hold.
  bool number(Json& value) {
    const std::size_t start = i_;
    while (i_ < s_.size() && std::string_view("+-0123456789.eE").find(s_[i_]) != std::string_view::npos) ++i_;
    if (i_ == start) return false;
    value = Json::parse(s_.substr(start, i_ - start), nullptr, /*allow_exceptions=*/false);
    return !value.is_discarded() && value.is_number();
  }

  bool hex4(unsigned& code) {
    // Fewer than four characters left fails before any is read.
    if (s_.size() - i_ < 4) return false;
    code = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      code <<= 4;
      if (c >= '0' && c <= '9') code |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') code |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') code |= static_cast<unsigned>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  bool escape(std::string& out) {
    if (i_ >= s_.size()) return false;
    switch (s_[i_++]) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    unsigned code = 0;
    // A low surrogate standing alone is refused.
    if (!hex4(code) || (code >= 0xDC00 && code <= 0xDFFF)) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      unsigned low = 0;
      if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    // The decoded code point is appended as UTF-8.
    md::unicode::appendUtf8(out, static_cast<char32_t>(code));
    return true;
  }

  bool string(std::string& out) {
    ++i_;  // the opening quote
    std::size_t run = i_;
    for (;;) {
      if (i_ >= s_.size()) return false;
      const auto c = static_cast<unsigned char>(s_[i_]);
      // Plain bytes are only scanned; the run is checked and appended when a quote, backslash or
      // control byte ends it.
      if (c >= 0x20 && c != '"' && c != '\\') {
        ++i_;
        continue;
      }
      const std::string_view piece = s_.substr(run, i_ - run);
      // Raw bytes must be strict UTF-8, so a lone \xff inside a string fails.
      if (!validUtf8(piece)) return false;
      out.append(piece);
      // A raw control byte such as a tab inside a string is malformed JSON.
      if (c < 0x20) return false;
      ++i_;
      if (c == '"') return true;
      if (!escape(out)) return false;
      run = i_;
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

// Each call reads with a new Reader whose cursor starts at 0.
std::optional<Json> readJson(std::string_view text) { return Reader(text).document(); }

void appendJson(std::string& out, const Out& value) { appendOut(out, value); }

}  // namespace pw::wasm
