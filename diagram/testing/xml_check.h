// Test support: a strict little XML reader for the SVG the engine writes. It checks
// well-formedness (one root, matched tags, quoted and unique attributes, known entities, no
// stray `<` or `&`) and hands back the element tree for attribute checks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pw::diagram::test_support {

// A node of the parsed tree. It owns its children through unique_ptr, so pointers from all() stay
// valid only while the root lives.
struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  // values decoded
  std::vector<std::unique_ptr<XmlElement>> children;
  std::string text;  // all character data directly inside, decoded

  // This is a linear scan in document order that returns a pointer into attributes, or null.
  // parseXml uses it to reject duplicates.
  const std::string* attr(std::string_view key) const {
    for (const auto& [k, v] : attributes) {
      if (k == key) return &v;
    }
    return nullptr;
  }
  // Every element below (and including) this one, in document order.
  void visit(const std::function<void(const XmlElement&)>& f) const {
    // Pre-order: each parent is visited before its children.
    f(*this);
    for (const auto& c : children) c->visit(f);
  }
  // The result includes this element itself when its name matches.
  std::vector<const XmlElement*> all(std::string_view elementName) const {
    std::vector<const XmlElement*> out;
    visit([&](const XmlElement& e) {
      if (e.name == elementName) out.push_back(&e);
    });
    return out;
  }
  // Text of this element and everything inside it.
  std::string allText() const {
    // Own text comes first, then each child's text, so <a>x<b>y</b>z</a> gives "xzy", not "xyz".
    std::string out = text;
    for (const auto& c : children) out += c->allText();
    return out;
  }
  // The class value is split on single spaces; for example, "node big" matches "big". Double
  // spaces give empty pieces, which match no non-empty name.
  bool hasClass(std::string_view className) const {
    const std::string* c = attr("class");
    if (!c) return false;
    std::string_view s = *c;
    while (!s.empty()) {
      const std::size_t space = s.find(' ');
      if (s.substr(0, space) == className) return true;
      if (space == std::string_view::npos) break;
      s.remove_prefix(space + 1);
    }
    return false;
  }
};

struct XmlResult {
  // When root is null, error holds the message and the byte offset.
  std::unique_ptr<XmlElement> root;  // null when not well-formed
  std::string error;
};

namespace xml_detail {

// Every byte of 0x80 or above passes, so UTF-8 names need no decoding. There is no separate rule
// for the first character.
inline bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == ':' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}
inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// decode only calls this with values from 1 to 0x10FFFF that are not surrogates.
inline void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Decodes character data; false on a bad reference, a `<`, or (in attributes) a quote.
inline bool decode(std::string_view s, std::string& out, char quote) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // quote is 0 for character data, which turns off the quote test.
    if (c == '<' || (quote && c == quote)) return false;
    if (c != '&') {
      out += c;
      continue;
    }
    // The reference runs to the next ";" anywhere ahead. In "a & b;", for example, the reference
    // is " b", which matches nothing and fails.
    const std::size_t semi = s.find(';', i);
    if (semi == std::string_view::npos) return false;
    const std::string_view ref = s.substr(i + 1, semi - i - 1);
    static const std::map<std::string_view, char> kNamed = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    if (auto it = kNamed.find(ref); it != kNamed.end()) {
      out += it->second;
    } else if (ref.size() > 1 && ref[0] == '#') {
      // Only a lower-case x marks hex; "&#X41;" fails because X is not a decimal digit.
      const bool hex = ref[1] == 'x';
      std::uint32_t cp = 0;
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      // Seven digits at most keep cp within 32 bits before the range test.
      if (digits.empty() || digits.size() > 7) return false;
      for (char d : digits) {
        int v = d >= '0' && d <= '9'                ? d - '0'
                : hex && d >= 'a' && d <= 'f'       ? d - 'a' + 10
                : hex && d >= 'A' && d <= 'F'       ? d - 'A' + 10
                                                    : -1;
        if (v < 0) return false;
        cp = cp * (hex ? 16 : 10) + std::uint32_t(v);
      }
      // This rejects NUL, values past U+10FFFF and surrogates; "&#x41;" passes as 0x41.
      if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
      appendUtf8(out, cp);
    } else {
      return false;
    }
    // i lands on the ";" and the loop's increment moves past it.
    i = semi;
  }
  return true;
}

}  // namespace xml_detail

// A single pass that keeps a stack of elements not yet closed. The raw pointers in open point into
// the tree owned by result.root.
inline XmlResult parseXml(std::string_view s) {
  using namespace xml_detail;
  XmlResult result;
  std::vector<XmlElement*> open;
  std::size_t i = 0;
  // Clears any partial tree, so a failed parse never returns a root.
  auto fail = [&](std::string message) {
    result.root.reset();
    result.error = message + " at byte " + std::to_string(i);
    return std::move(result);
  };
  // This may return an empty name; each caller decides whether that is an error.
  auto readName = [&]() {
    const std::size_t start = i;
    while (i < s.size() && isNameChar(s[i])) ++i;
    return std::string(s.substr(start, i - start));
  };
  while (i < s.size()) {
    if (s[i] != '<') {
      const std::size_t lt = s.find('<', i);
      const std::string_view text = s.substr(i, lt == std::string_view::npos ? s.npos : lt - i);
      std::string decoded;
      if (!decode(text, decoded, 0)) return fail("bad character data");
      // Outside the root, before or after it, only white space may appear.
      if (open.empty()) {
        for (char c : decoded) {
          if (!isSpace(c)) return fail("text outside the root");
        }
      } else {
        open.back()->text += decoded;
      }
      i += text.size();
      continue;
    }
    ++i;
    if (i < s.size() && s[i] == '/') {
      ++i;
      const std::string name = readName();
      while (i < s.size() && isSpace(s[i])) ++i;
      if (i >= s.size() || s[i] != '>') return fail("bad closing tag");
      ++i;
      // A closing tag must match the innermost open element.
      if (open.empty() || open.back()->name != name) return fail("mismatched </" + name + ">");
      open.pop_back();
      continue;
    }
    // "!" and "?" are not name characters, so comments, declarations and a leading "<?xml" fail
    // here.
    const std::string name = readName();
    if (name.empty()) return fail("bad tag name");
    auto element = std::make_unique<XmlElement>();
    element->name = name;
    while (true) {
      // before detects missing white space: in <a b="1"c="2">, nothing is skipped before c, so the
      // parse fails.
      const std::size_t before = i;
      while (i < s.size() && isSpace(s[i])) ++i;
      if (i >= s.size()) return fail("unclosed tag");
      // Breaking here leaves i on ">" or on the "/" of "/>".
      if (s[i] == '>' || (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '>')) break;
      if (i == before) return fail("attributes need white space between them");
      const std::string key = readName();
      if (key.empty() || i >= s.size() || s[i] != '=') return fail("bad attribute");
      ++i;
      if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return fail("unquoted attribute");
      const char quote = s[i];
      // The value ends at the first matching quote, so the other kind of quote may appear inside.
      const std::size_t close = s.find(quote, i + 1);
      if (close == std::string_view::npos) return fail("unclosed attribute");
      std::string value;
      if (!decode(s.substr(i + 1, close - i - 1), value, quote)) return fail("bad attribute value");
      if (element->attr(key)) return fail("duplicate attribute " + key);
      element->attributes.emplace_back(key, std::move(value));
      i = close + 1;
    }
    // The loop above guarantees that s[i] is ">" or the start of "/>".
    const bool selfClosing = s[i] == '/';
    i += selfClosing ? 2 : 1;
    // The pointer is taken before the move, which empties element.
    XmlElement* raw = element.get();
    if (open.empty()) {
      // A second top-level element fails even after the first has closed.
      if (result.root) return fail("second root element");
      result.root = std::move(element);
    } else {
      open.back()->children.push_back(std::move(element));
    }
    // Self-closing elements are never pushed, so they need no closing tag.
    if (!selfClosing) open.push_back(raw);
  }
  if (!open.empty()) return fail("unclosed <" + open.back()->name + ">");
  // Input that holds only white space, or nothing, ends here.
  if (!result.root) return fail("no root element");
  return result;
}

}  // namespace pw::diagram::test_support
