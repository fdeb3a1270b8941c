#include "ascii.h"
#include "relink.h"

#include <optional>

#include "paths.h"
#include "unicode.h"

namespace pw::page {
namespace {

bool hasOtherScheme(std::string_view x) {
  std::size_t i = 0;
  while (i < x.size()) {
    const char c = x[i];
    const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
    if (!schemeChar) break;
    ++i;
  }
  return i > 0 && i < x.size() && x[i] == ':';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// All or nothing: a malformed escape or invalid UTF-8 keeps the text as written.
std::string decodeUriComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::string(text);
    const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::string(text);
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return md::unicode::isValidUtf8(out) ? out : std::string(text);
}

// The end of a tag's attribute text: the first `>` outside quotes.
std::size_t tagEnd(std::string_view html, std::size_t from) {
  char quote = 0;
  for (std::size_t i = from; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_' || c == ':' || c == '.';
}

// Whether the attribute text names `name` (ASCII case-insensitive).
bool hasAttribute(std::string_view attributes, std::string_view name) {
  std::size_t i = 0;
  while (i < attributes.size()) {
    const char c = attributes[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = attributes.find(c, i + 1);
      if (close == std::string_view::npos) return false;
      i = close + 1;
    } else if (isNameChar(c)) {
      const std::size_t start = i;
      while (i < attributes.size() && isNameChar(attributes[i])) ++i;
      const std::string_view word = attributes.substr(start, i - start);
      if (ascii::equalsNoCase(word, name)) return true;
    } else {
      ++i;
    }
  }
  return false;
}

class Relinker {
 public:
  Relinker(const DocumentEntry& from, const LinkOptions& links, std::vector<Warning>& warnings)
      : from_(from), links_(links), warnings_(warnings) {}

  // Appends the rewritten tag for `<a href="raw"` + attributes + `>`.
  void rewrite(std::string_view raw, std::string_view attributes, std::string_view whole,
               std::string& out) {
    const std::string x = md::decodeHtml(raw);
    if (x.empty() || x[0] == '#') return keep(whole, out);
    if (ascii::startsWithNoCase(x, 0, "http:") || ascii::startsWithNoCase(x, 0, "https:") ||
        ascii::startsWithNoCase(x, 0, "mailto:")) {
      return external(whole, attributes, out);
    }
    if (hasOtherScheme(x) || x[0] == '/' || x[0] == '\\') return keep(whole, out);

    const std::size_t hash = x.find('#');
    const std::string_view pathPart = std::string_view(x).substr(0, hash);
    if (pathPart.empty()) return keep(whole, out);
    LinkTarget target;
    if (hash != std::string::npos && hash + 1 < x.size()) target.fragment = x.substr(hash + 1);
    target.markdown = ascii::endsWithNoCase(pathPart, ".md");
    const std::string decoded = decodeUriComponent(pathPart);
    const std::string_view dir = directoryOf(from_.path);
    target.path = normalizePath(dir.empty() ? decoded : std::string(dir) + "/" + decoded);

    if (links_.resolve) {
      if (std::optional<std::string> href = links_.resolve(target, from_)) {
        out += "<a href=\"";
        md::escapeHtml(*href, out);
        out += '"';
        out += attributes;
        out += '>';
        return;
      }
    }
    if (!target.markdown) return keep(whole, out);
    warnings_.push_back({"link/unresolved", from_.path, x});
    if (links_.unresolved == "keep") return keep(whole, out);
    out += "<a class=\"md-dead-link\" title=\"";
    md::escapeHtml(x, out);
    out += "\">";
  }

 private:
  static void keep(std::string_view whole, std::string& out) { out += whole; }

  void external(std::string_view whole, std::string_view attributes, std::string& out) const {
    if (links_.external != "new-tab") return keep(whole, out);
    out += whole.substr(0, whole.size() - 1);
    if (!hasAttribute(attributes, "target")) out += " target=\"_blank\"";
    if (!hasAttribute(attributes, "rel")) out += " rel=\"noopener noreferrer\"";
    out += '>';
  }

  const DocumentEntry& from_;
  const LinkOptions& links_;
  std::vector<Warning>& warnings_;
};

}  // namespace

std::string relinkHtml(std::string_view html, const DocumentEntry& from, const LinkOptions& links,
                       std::vector<Warning>& warnings) {
  constexpr std::string_view kOpen = "<a href=\"";
  std::string out;
  out.reserve(html.size() + html.size() / 16);
  Relinker relinker(from, links, warnings);
  std::size_t copied = 0;
  for (std::size_t at = html.find(kOpen); at != std::string_view::npos;
       at = html.find(kOpen, at + 1)) {
    const std::size_t valueStart = at + kOpen.size();
    const std::size_t valueEnd = html.find('"', valueStart);
    if (valueEnd == std::string_view::npos) break;
    const std::size_t end = tagEnd(html, valueEnd + 1);
    if (end == std::string_view::npos) break;
    out.append(html, copied, at - copied);
    relinker.rewrite(html.substr(valueStart, valueEnd - valueStart),
                     html.substr(valueEnd + 1, end - valueEnd - 1),
                     html.substr(at, end + 1 - at), out);
    copied = end + 1;
    at = end;
  }
  out.append(html, copied);
  return out;
}

}  // namespace pw::page
