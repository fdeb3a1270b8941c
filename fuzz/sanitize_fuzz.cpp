// Sanitise any bytes, then read the output the way a browser's tokenizer would and check
// what must hold for every input. The low bit of the first byte sets `allowDataImage` for
// the page builder's options; the rest is the HTML.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "md.h"
#include "page.h"
#include "unicode.h"

namespace {

using pw::page::SanitizeOptions;

// Control bytes and NULs escaped, so a report can be read and pasted into a test.
std::string printable(std::string_view text) {
  std::string out;
  char hex[8];
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') {
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

[[noreturn]] void fail(const char* what, std::string_view input, std::string_view output) {
  std::fprintf(stderr, "sanitize invariant broken: %s\ninput:  %s\noutput: %s\n", what,
               printable(input).c_str(), printable(output).c_str());
  std::abort();
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// The tokenizer's white space; a carriage return has become a line feed before it runs.
bool isTagSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

struct Attribute {
  std::string name;
  std::string value;  // as written, character references not yet decoded
};

struct Tag {
  bool end = false;
  std::string name;
  std::vector<Attribute> attributes;  // duplicates kept: the browser keeps the first, we check all
};

// Start and end tags as an HTML tokenizer finds them in the data state. Comment ends are taken
// at the earliest place they could be, so no tag a browser might see is hidden.
std::vector<Tag> browserTags(std::string_view s) {
  std::vector<Tag> tags;
  const std::size_t n = s.size();
  const auto skipTo = [&](std::size_t from, std::string_view what) {
    const std::size_t at = s.find(what, from);
    return at == std::string_view::npos ? n : at + what.size();
  };
  std::size_t i = 0;
  while (i < n) {
    if (s[i] != '<' || i + 1 >= n) {
      ++i;
      continue;
    }
    const char c = s[i + 1];
    if (c == '!') {
      if (s.substr(i + 2, 2) == "--") {
        i = std::min(skipTo(i + 2, "-->"), skipTo(i + 2, "--!>"));
      } else {
        i = skipTo(i + 2, ">");
      }
      continue;
    }
    if (c == '?') {
      i = skipTo(i + 2, ">");
      continue;
    }
    std::size_t j = i + 1;
    Tag tag;
    if (c == '/') {
      if (i + 2 >= n) break;
      if (!isLetter(s[i + 2])) {
        i = s[i + 2] == '>' ? i + 3 : skipTo(i + 2, ">");
        continue;
      }
      tag.end = true;
      ++j;
    } else if (!isLetter(c)) {
      ++i;
      continue;
    }
    while (j < n && !isTagSpace(s[j]) && s[j] != '/' && s[j] != '>') tag.name += lower(s[j++]);
    // Attributes until '>'; a tag cut off by the end of the text is never emitted.
    bool complete = false;
    while (j < n) {
      while (j < n && (isTagSpace(s[j]) || s[j] == '/')) ++j;
      if (j >= n) break;
      if (s[j] == '>') {
        complete = true;
        ++j;
        break;
      }
      Attribute a;
      do a.name += lower(s[j++]);
      while (j < n && !isTagSpace(s[j]) && s[j] != '/' && s[j] != '>' && s[j] != '=');
      while (j < n && isTagSpace(s[j])) ++j;
      if (j < n && s[j] == '=') {
        ++j;
        while (j < n && isTagSpace(s[j])) ++j;
        if (j < n && (s[j] == '"' || s[j] == '\'')) {
          const std::size_t close = s.find(s[j], j + 1);
          if (close == std::string_view::npos) {
            j = n;
            break;
          }
          a.value = std::string(s.substr(j + 1, close - j - 1));
          j = close + 1;
        } else {
          while (j < n && !isTagSpace(s[j]) && s[j] != '>') a.value += s[j++];
        }
      }
      tag.attributes.push_back(std::move(a));
    }
    if (!complete) break;
    tags.push_back(std::move(tag));
    i = j;
  }
  return tags;
}

int hexDigit(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An attribute value as the browser reads it: numeric references with or without their
// semicolon, named ones with it (those without are legacy names that yield no ASCII letter,
// colon or slash, so they cannot make a scheme).
std::string browserDecode(std::string_view v) {
  std::string out;
  std::size_t i = 0;
  while (i < v.size()) {
    if (v[i] != '&') {
      out += v[i++];
      continue;
    }
    std::size_t j = i + 1;
    if (j < v.size() && v[j] == '#') {
      ++j;
      const bool hex = j < v.size() && (v[j] == 'x' || v[j] == 'X');
      if (hex) ++j;
      const std::size_t digits = j;
      std::uint64_t value = 0;
      while (j < v.size() && (hex ? hexDigit(v[j]) >= 0 : isDigit(v[j]))) {
        value =
            value * (hex ? 16 : 10) + static_cast<std::uint64_t>(hex ? hexDigit(v[j]) : v[j] - '0');
        if (value > 0x10FFFF) value = 0x110000;
        ++j;
      }
      if (j > digits) {
        if (j < v.size() && v[j] == ';') ++j;
        const bool bad = value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF);
        pw::md::unicode::appendUtf8(out, bad ? 0xFFFD : static_cast<char32_t>(value));
        i = j;
        continue;
      }
    } else {
      while (j < v.size() && (isLetter(v[j]) || isDigit(v[j]))) ++j;
      if (j > i + 1 && j < v.size() && v[j] == ';') {
        if (auto named = pw::md::lookupEntity(v.substr(i + 1, j - i - 1))) {
          out += *named;
          i = j + 1;
          continue;
        }
      }
    }
    out += v[i++];
  }
  return out;
}

// The URL's scheme as a browser reads it (lower-cased), or "" when it has none.
std::string browserScheme(std::string_view decoded) {
  std::string url;
  for (char c : decoded)
    if (c != '\t' && c != '\n' && c != '\r') url += c;
  std::size_t start = 0;
  while (start < url.size() && static_cast<unsigned char>(url[start]) <= 0x20) ++start;
  std::size_t i = start;
  if (i >= url.size() || !isLetter(url[i])) return {};
  std::string scheme;
  while (i < url.size() &&
         (isLetter(url[i]) || isDigit(url[i]) || url[i] == '+' || url[i] == '-' || url[i] == '.'))
    scheme += lower(url[i++]);
  return i < url.size() && url[i] == ':' ? scheme : std::string();
}

void checkOutput(std::string_view input, std::string_view output, const SanitizeOptions& options) {
  const auto& defaults = pw::page::defaultAllowlist();
  const auto& tags = options.allowedTags ? *options.allowedTags : defaults.tags;
  const auto& attributes =
      options.allowedAttributes ? *options.allowedAttributes : defaults.attributes;
  const auto allowedOn = [&](const std::string& tag, const std::string& name) {
    for (const char* key : {"*", tag.c_str()}) {
      const auto it = attributes.find(key);
      if (it != attributes.end() && it->second.contains(name)) return true;
    }
    return false;
  };

  for (const Tag& tag : browserTags(output)) {
    if (tag.name == "script" || tag.name == "style" || tag.name == "iframe")
      fail("script, style or iframe tag", input, output);
    if (!tags.contains(tag.name)) fail("tag outside the allowlist", input, output);
    for (const Attribute& a : tag.attributes) {
      if (a.name.size() > 2 && a.name[0] == 'o' && a.name[1] == 'n')
        fail("event handler attribute", input, output);
      if (tag.end) continue;  // end tag attributes mean nothing to a browser
      if (!allowedOn(tag.name, a.name)) fail("attribute outside the allowlist", input, output);
      if (a.name != "href" && a.name != "src") continue;
      const std::string decoded = browserDecode(a.value);
      std::string compact;
      for (char c : decoded)
        if (static_cast<unsigned char>(c) > 0x20 && c != 0x7F) compact += lower(c);
      if (compact.starts_with("javascript:") || compact.starts_with("vbscript:"))
        fail("script address", input, output);
      const std::string scheme = browserScheme(decoded);
      if (scheme == "data") {
        if (!(options.allowDataImage && tag.name == "img" && a.name == "src" &&
              compact.starts_with("data:image/")))
          fail("data: address", input, output);
      } else if (!scheme.empty() && scheme != "http" && scheme != "https" && scheme != "mailto" &&
                 scheme != "tel" && scheme != "ftp") {
        fail("address scheme outside the allowlist", input, output);
      }
    }
  }

  // A second pass changes nothing, unless the first left text that the filter reads otherwise
  // than a browser: a comment opener, or '<' and white space before a name. The text on both
  // sides of a dropped tag can join into either; neither hides a tag from the checks above.
  if (output.find("<!--") != std::string_view::npos) return;
  for (std::size_t p = output.find('<'); p != std::string_view::npos; p = output.find('<', p + 1)) {
    std::size_t j = p + 1;
    while (j < output.size() && (isTagSpace(output[j]) || output[j] == '\v')) ++j;
    if (j == p + 1) continue;
    if (j < output.size() && output[j] == '/') ++j;
    if (j < output.size() && isLetter(output[j])) return;
  }
  if (pw::page::sanitizeHtml(output, options) != output) fail("not idempotent", input, output);
}

SanitizeOptions pageBuilderOptions(bool allowDataImage) {
  SanitizeOptions o;
  o.allowedTags = pw::page::defaultAllowlist().tags;
  o.allowedTags->insert("input");
  o.allowedAttributes = pw::page::defaultAllowlist().attributes;
  (*o.allowedAttributes)["input"] = {"type", "checked", "disabled"};
  o.allowDataImage = allowDataImage;
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const SanitizeOptions kDefault;
  static const SanitizeOptions kPage = pageBuilderOptions(false);
  static const SanitizeOptions kPageWithPictures = pageBuilderOptions(true);
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  checkOutput(input, pw::page::sanitizeHtml(input, kDefault), kDefault);
  const SanitizeOptions& page = (data[0] & 1) ? kPageWithPictures : kPage;
  checkOutput(input, pw::page::sanitizeHtml(input, page), page);
  return 0;
}
