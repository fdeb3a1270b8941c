/*
 * Rewrites link targets in the rendered HTML of one document. relinkHtml scans for the literal `<a
 * href="` opening, cuts out the value and the rest of the tag, and hands them to a Relinker, which
 * keeps in-page and other-scheme links, gives http, https and mailto links new-tab attributes, and
 * sends relative paths first to links.resolve and then, for non-markdown files, to links.local
 * through localAddress. relinkPictures walks img src attributes with forEachAttribute and sends
 * relative ones to links.local alone. Both copy untouched stretches of the input and push warnings
 * that carry the line lines.next reports for the address.
 */
#include "ascii.h"
#include "relink.h"

#include <optional>

#include "attributes.h"
#include "paths.h"
#include "unicode.h"

namespace pw::page {
namespace {

// True when one or more scheme characters are followed by a colon: "ftp:x" is, while ":x" and
// "a/b:c" are not, since the scan stops at the slash.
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

// The end of a tag's attribute text: the first `>` outside quotes.
std::size_t tagEnd(std::string_view html, std::size_t from) {
  // One open quote character is tracked at a time; npos means the text ended before the tag did.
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
  // Quoted values are skipped whole, so a value such as "rel" in title="rel" is not taken for a
  // name; an unclosed quote ends the search with false.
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

// Whether an address names a file beside the document: no scheme, not rooted, not in-page.
bool isRelativeFile(std::string_view x) {
  // Query-only addresses such as "?x" are excluded too, and an empty address never counts.
  return !x.empty() && x[0] != '#' && x[0] != '/' && x[0] != '\\' && x[0] != '?' &&
         !hasOtherScheme(x);
}

// The path part of a relative address, decoded and normalised against the document's folder.
std::string targetPath(std::string_view pathPart, const DocumentEntry& from) {
  // Decoding comes before joining, so "my%20file.png" linked from "docs/a.md" becomes "docs/my
  // file.png"; a document without a folder adds none.
  const std::string decoded = decodeUriComponent(pathPart);
  const std::string_view dir = directoryOf(from.path);
  return normalizePath(dir.empty() ? decoded : std::string(dir) + "/" + decoded);
}

// Asks the local resolver about `x`; the address to write, or "" to keep `x`.
std::string localAddress(std::string_view x, bool picture, const DocumentEntry& from,
                         const LinkOptions& links, SourceLines& lines,
                         std::vector<Warning>& warnings) {
  // Query and fragment are cut off before asking and appended back to the answer, so "img.png?v=2"
  // becomes the answer plus "?v=2".
  const std::size_t cut = x.find_first_of("?#");
  const std::string_view pathPart = x.substr(0, cut);
  // Without a local resolver, or with an address that is only query or fragment, the caller keeps
  // the address.
  if (!links.local || pathPart.empty()) return {};
  LocalAddress answer = links.local({targetPath(pathPart, from), picture}, from);
  // A note becomes a warning whose detail defaults to the address itself.
  if (!answer.note.empty()) {
    warnings.push_back({std::move(answer.note), from.path,
                        answer.detail.empty() ? std::string(x) : std::move(answer.detail),
                        lines.next(x)});
  }
  if (answer.address.empty()) return {};
  if (cut != std::string_view::npos) answer.address += x.substr(cut);
  return answer.address;
}

// Holds references to the caller's options, line tracker and warning list for one relinkHtml call,
// so it must not outlive them.
class Relinker {
 public:
  Relinker(const DocumentEntry& from, const LinkOptions& links, SourceLines& lines,
           std::vector<Warning>& warnings)
      : from_(from), links_(links), lines_(lines), warnings_(warnings) {}

  // Appends the rewritten tag for `<a href="raw"` + attributes + `>`.
  void rewrite(std::string_view raw, std::string_view attributes, std::string_view whole,
               std::string& out) {
    // The attribute value is entity-decoded first, so "&#35;top" counts as an in-page link.
    const std::string x = md::decodeHtml(raw);
    if (x.empty() || x[0] == '#') return keep(whole, out);
    if (ascii::startsWithNoCase(x, 0, "http:") || ascii::startsWithNoCase(x, 0, "https:") ||
        ascii::startsWithNoCase(x, 0, "mailto:")) {
      return external(whole, attributes, out);
    }
    // Other schemes and rooted paths, with either slash, are left as written.
    if (hasOtherScheme(x) || x[0] == '/' || x[0] == '\\') return keep(whole, out);

    const std::size_t hash = x.find('#');
    const std::string_view pathPart = std::string_view(x).substr(0, hash);
    if (pathPart.empty()) return keep(whole, out);
    LinkTarget target;
    // A bare "#" at the end, as in "a.md#", leaves target.fragment untouched.
    if (hash != std::string::npos && hash + 1 < x.size()) target.fragment = x.substr(hash + 1);
    // Only the path part is tested, so "Guide.MD#x" counts as markdown.
    target.markdown = ascii::endsWithNoCase(pathPart, ".md");
    target.path = targetPath(pathPart, from_);

    // The resolver wins whenever it returns a value; the tag's other attributes follow the new
    // href unchanged.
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
    // Non-markdown files the resolver did not take go to the local resolver with the full address,
    // so a fragment stays on it.
    if (!target.markdown) {
      const std::string address = localAddress(x, false, from_, links_, lines_, warnings_);
      if (address.empty()) return keep(whole, out);
      out += "<a href=\"";
      md::escapeHtml(address, out);
      out += '"';
      out += attributes;
      out += '>';
      return;
    }
    // Unresolved markdown links always warn; unless unresolved is "keep", the tag becomes a
    // dead-link anchor with no href, whose title shows the target and which drops the original
    // attributes.
    warnings_.push_back({"link/unresolved", from_.path, x, lines_.next(x)});
    if (links_.unresolved == "keep") return keep(whole, out);
    out += "<a class=\"md-dead-link\" title=\"";
    md::escapeHtml(x, out);
    out += "\">";
  }

 private:
  static void keep(std::string_view whole, std::string& out) { out += whole; }

  // Unless external is "new-tab" the tag stays as written; otherwise its final `>` is cut off,
  // target and rel are added only when absent, and the `>` is restored.
  void external(std::string_view whole, std::string_view attributes, std::string& out) const {
    if (links_.external != "new-tab") return keep(whole, out);
    out += whole.substr(0, whole.size() - 1);
    if (!hasAttribute(attributes, "target")) out += " target=\"_blank\"";
    if (!hasAttribute(attributes, "rel")) out += " rel=\"noopener noreferrer\"";
    out += '>';
  }

  const DocumentEntry& from_;
  const LinkOptions& links_;
  SourceLines& lines_;
  std::vector<Warning>& warnings_;
};

}  // namespace

std::string relinkHtml(std::string_view html, const DocumentEntry& from, const LinkOptions& links,
                       SourceLines& lines, std::vector<Warning>& warnings) {
  constexpr std::string_view kOpen = "<a href=\"";
  std::string out;
  out.reserve(html.size() + html.size() / 16);
  Relinker relinker(from, links, lines, warnings);
  // copied marks how much of the input is already in out; setting at to the tag's end makes the
  // next search start just past it.
  std::size_t copied = 0;
  for (std::size_t at = html.find(kOpen); at != std::string_view::npos;
       at = html.find(kOpen, at + 1)) {
    const std::size_t valueStart = at + kOpen.size();
    const std::size_t valueEnd = html.find('"', valueStart);
    // An unterminated value or tag stops the scan, and the final append copies the rest unchanged.
    if (valueEnd == std::string_view::npos) break;
    const std::size_t end = tagEnd(html, valueEnd + 1);
    if (end == std::string_view::npos) break;
    out.append(html, copied, at - copied);
    // The three views are the href value, the text between its closing quote and `>`, and the
    // whole tag including `>`.
    relinker.rewrite(html.substr(valueStart, valueEnd - valueStart),
                     html.substr(valueEnd + 1, end - valueEnd - 1),
                     html.substr(at, end + 1 - at), out);
    copied = end + 1;
    at = end;
  }
  out.append(html, copied);
  return out;
}

std::string relinkPictures(std::string_view html, const DocumentEntry& from,
                           const LinkOptions& links, SourceLines& lines,
                           std::vector<Warning>& warnings) {
  // Without a local resolver no picture can change, so the input is returned as is.
  if (!links.local) return std::string(html);
  std::string out;
  std::size_t copied = 0;
  forEachAttribute(html, [&](const TagAttribute& a) {
    if (!ascii::equalsNoCase(a.tag, "img") || !ascii::equalsNoCase(a.name, "src")) return;
    const std::string x = md::decodeHtml(html.substr(a.valueStart, a.valueEnd - a.valueStart));
    if (!isRelativeFile(x)) return;
    const std::string address = localAddress(x, true, from, links, lines, warnings);
    if (address.empty()) return;
    // Only the text between the value's delimiters is replaced, after the input since the previous
    // replacement is copied.
    out.append(html, copied, a.valueStart - copied);
    md::escapeHtml(address, out);
    copied = a.valueEnd;
  });
  // When copied is still zero nothing was replaced, and the input is returned without assembling
  // out.
  if (copied == 0) return std::string(html);
  out.append(html, copied);
  return out;
}

}  // namespace pw::page
