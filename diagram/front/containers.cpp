// Diagram containers inside finished HTML: <div class="mermaid">…</div> and the <pre> form.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "diagram.h"
#include "source/source.h"
#include "text/codepoints.h"

namespace pw::diagram {

namespace {

// Lowers ASCII letters only; every other byte, each byte of a UTF-8 sequence included, passes
// unchanged, so `word` must already be in lower case.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  // `at` may equal the size but never exceed it, which holds at each call here; a word running
  // past the end fails instead of reading beyond it.
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// Byte length of the white-space character at `i`; 0 when there is none.
std::size_t spaceAt(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  std::size_t length = 0;
  // The character is decoded whole, so white space written in several UTF-8 bytes is skipped by
  // its full length.
  return isSpace(decodeAt(s, i, &length)) ? length : 0;
}

std::size_t skipSpaces(std::string_view s, std::size_t i) {
  while (std::size_t n = spaceAt(s, i)) i += n;
  return i;
}

// Finds `</NAME` + white space + `>` from a position on. Searches only move forward, so one
// remembered answer per name keeps a page full of unclosed tags linear.
class CloserFinder {
 public:
  CloserFinder(std::string_view html, std::string_view name) : html_(html), name_(name) {}

  struct Closer {
    std::size_t start;  // of `</`
    std::size_t end;    // just after `>`
  };

  std::optional<Closer> from(std::size_t pos) {
    // A search that began at or before `pos` still answers it when it found nothing, or found a
    // closer at or after `pos`. For example, a search from 10 that hit at 50 answers a question
    // from 30 with 50, but a question from 60 searches again.
    if (searched_ && pos >= searchedFrom_ && (!found_ || pos <= found_->start)) return found_;
    searched_ = true;
    searchedFrom_ = pos;
    found_.reset();
    for (std::size_t i = html_.find("</", pos); i != std::string_view::npos;
         i = html_.find("</", i + 1)) {
      // The name is matched without case and must be followed by white space or `>`, so `</Div  >`
      // closes a div and `</divx>` does not.
      if (!startsWithNoCase(html_, i + 2, name_)) continue;
      const std::size_t close = skipSpaces(html_, i + 2 + name_.size());
      if (close < html_.size() && html_[close] == '>') {
        found_ = Closer{i, close + 1};
        break;
      }
    }
    return found_;
  }

 private:
  std::string_view html_;
  std::string_view name_;
  bool searched_ = false;
  std::size_t searchedFrom_ = 0;
  std::optional<Closer> found_;
};

// contentStart is just after the opening tag's `>`, contentEnd is where the closer's `</` begins,
// and end is just past the closer's `>`.
struct Element {
  std::string_view attributes;  // between the name and the `>` of the opening tag
  std::size_t contentStart = 0;
  std::size_t contentEnd = 0;
  std::size_t end = 0;
};

// Whether the first `class` attribute has a quoted value with the token `mermaid`.
bool isMermaid(std::string_view attributes) {
  std::size_t i = 0;
  while (true) {
    i = skipSpaces(attributes, i);
    if (i >= attributes.size()) return false;
    const std::size_t nameStart = i;
    while (i < attributes.size() && !spaceAt(attributes, i) && attributes[i] != '=' &&
           attributes[i] != '"' && attributes[i] != '\'' && attributes[i] != '/') {
      ++i;
    }
    // An `=`, a quote or a `/` where a name should start is stepped over one byte at a time.
    if (i == nameStart) {  // a stray character
      ++i;
      continue;
    }
    const std::string_view name = attributes.substr(nameStart, i - nameStart);
    // Only the first attribute named `class`, in any case, decides; any later one is never
    // reached.
    const bool isClass = name.size() == 5 && startsWithNoCase(name, 0, "class");
    std::size_t j = skipSpaces(attributes, i);
    if (j >= attributes.size() || attributes[j] != '=') {
      if (isClass) return false;
      continue;
    }
    j = skipSpaces(attributes, j + 1);
    std::optional<std::string_view> value;
    if (j < attributes.size() && (attributes[j] == '"' || attributes[j] == '\'')) {
      const std::size_t close = attributes.find(attributes[j], j + 1);
      // An unclosed quote leaves no value to read, so the answer is false.
      if (close == std::string_view::npos) return false;
      value = attributes.substr(j + 1, close - j - 1);
      i = close + 1;
    } else {
      while (j < attributes.size() && !spaceAt(attributes, j)) ++j;
      i = j;
    }
    if (!isClass) continue;
    if (!value) return false;
    for (std::size_t k = 0; k < value->size();) {
      k = skipSpaces(*value, k);
      const std::size_t start = k;
      while (k < value->size() && !spaceAt(*value, k)) ++k;
      // Tokens are compared exactly: `class="x mermaid"` matches on its second token, and
      // `mermaids` never matches.
      if (value->substr(start, k - start) == "mermaid") return true;
    }
    return false;
  }
}

// The character reference at `i` (just after `&`): its length up to and including `;` and
// its character, or none.
std::optional<std::pair<std::size_t, char32_t>> reference(std::string_view s, std::size_t i) {
  struct Named {
    std::string_view name;
    char32_t cp;
  };
  // Each name includes its `;`, so `&amp` without one stays text.
  static constexpr Named kNamed[] = {
      {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
  for (const Named& n : kNamed) {
    if (s.substr(i, n.name.size()) == n.name) return std::pair{n.name.size(), n.cp};
  }
  if (i >= s.size() || s[i] != '#') return std::nullopt;
  std::size_t j = i + 1;
  const bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
  if (hex) ++j;
  const std::size_t digitsStart = j;
  std::uint32_t value = 0;
  for (; j < s.size(); ++j) {
    const char c = s[j];
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && lower(c) >= 'a' && lower(c) <= 'f') {
      digit = lower(c) - 'a' + 10;
    }
    if (digit < 0) break;
    // The value is capped at 0x110000 after each digit, so a long run of digits cannot wrap around
    // and is still rejected below.
    value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + std::uint32_t(digit), 0x110000);
  }
  // At least one digit and a closing `;` are required, so `&#;` and `&#65` stay text.
  if (j == digitsStart || j >= s.size() || s[j] != ';') return std::nullopt;
  // Zero, values past U+10FFFF and the surrogate range stay text.
  if (value < 1 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  // The length runs from `#` through `;`: for `&#x22;` it is 5, and the character is `"`.
  return std::pair{j + 1 - i, static_cast<char32_t>(value)};
}

std::string decodeContent(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t copied = 0;
  for (std::size_t i = s.find('&'); i != std::string_view::npos; i = s.find('&', i + 1)) {
    const auto ref = reference(s, i + 1);
    if (!ref) continue;
    out.append(s, copied, i - copied);
    appendUtf8(out, ref->second);
    // `i` moves onto the `;`, so the next search starts after the reference; `&amp;lt;` therefore
    // decodes once, to `&lt;`.
    i += ref->first;
    copied = i + 1;
  }
  out.append(s, copied);
  return out;
}

}  // namespace

Replaced replaceMermaidContainers(std::string_view html, const RenderOptions& options) {
  Replaced out;
  out.html.reserve(html.size());
  CloserFinder divCloser(html, "div");
  CloserFinder preCloser(html, "pre");
  std::size_t copied = 0;
  int number = 0;
  std::size_t nextGt = 0;  // the first `>` at or after the last place asked; npos for none
  bool gtKnown = false;
  std::size_t i = html.find('<');
  while (i != std::string_view::npos) {
    const bool div = startsWithNoCase(html, i + 1, "div");
    const bool pre = !div && startsWithNoCase(html, i + 1, "pre");
    std::optional<Element> element;
    if (div || pre) {
      // Both names have three letters, so the attributes start four bytes after `<`.
      const std::size_t afterName = i + 4;
      // The cached `>` is reused while it lies at or after the name's end, and found again when it
      // falls behind. Once there is no `>` left it stays npos, since none can appear later.
      if (!gtKnown || (nextGt != std::string_view::npos && nextGt < afterName)) {
        nextGt = html.find('>', afterName);
        gtKnown = true;
      }
      const std::size_t gt = nextGt;
      // The name must end at `>` or white space, which turns away `<divx` and `<divide>`.
      if (gt != std::string_view::npos && (gt == afterName || spaceAt(html, afterName))) {
        // The first matching closer after the opening tag ends the element. With no closer, the
        // tag is passed over like any other.
        if (const auto closer = (div ? divCloser : preCloser).from(gt + 1)) {
          element = Element{html.substr(afterName, gt - afterName), gt + 1, closer->start,
                            closer->end};
        }
      }
    }
    if (!element) {
      i = html.find('<', i + 1);
      continue;
    }
    // Containers do not nest: whatever the element holds is passed over with it.
    if (isMermaid(element->attributes)) {
      // The count includes every mermaid container, drawn or not, so the labels on the warnings
      // follow the order of the containers in the page.
      ++number;
      const std::string text = decodeContent(
          html.substr(element->contentStart, element->contentEnd - element->contentStart));
      RenderOptions inner = options;
      // The caller's valid prefix, or else the hash of the decoded text, gets `-N` added, which
      // keeps ids apart between containers. render checks the joined prefix, so a valid option of
      // 63 or 64 characters becomes too long once `-N` is added, and render warns.
      const std::string prefix =
          options.idPrefix && isIdPrefix(*options.idPrefix) ? *options.idPrefix : "zld-" + hash(text);
      inner.idPrefix = prefix + "-" + std::to_string(number);
      RenderResult drawn = render(text, inner);
      const std::string label = "diagram " + std::to_string(number) + ": ";
      for (Diagnostic& d : drawn.warnings) {
        d.detail.insert(0, label);
        out.warnings.push_back(std::move(d));
      }
      // A container that draws nothing is not copied here; `copied` stays before it, so the next
      // append carries it over unchanged.
      if (drawn.svg) {
        out.html.append(html, copied, i - copied);
        out.html += R"(<div class="zel-diagram-host">)";
        out.html += *drawn.svg;
        out.html += "</div>";
        copied = element->end;
      }
    }
    // Scanning resumes past the element, so tags inside a container are never examined.
    i = html.find('<', element->end);
  }
  out.html.append(html, copied);
  return out;
}

}  // namespace pw::diagram
