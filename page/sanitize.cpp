// Allowlist HTML filter. Works on the text in a few forward passes; every search resumes where
// the previous one stopped, so the whole filter stays linear in the input.
#include <array>
#include <cstring>

#include "ascii.h"
#include "md.h"
#include "page.h"
#include "unicode.h"

namespace pw::page {
namespace {

using StringSet = std::set<std::string, std::less<>>;
using AttributeMap = std::map<std::string, StringSet, std::less<>>;

// Elements removed with their content when dropDangerousContent is set; all names are lowercase
// and shorter than the 16-byte buffer of hasDangerousStartTag.
constexpr std::array<std::string_view, 19> kDangerousElements = {
    "script",   "style", "iframe",    "object",   "embed",   "noscript", "noembed",
    "noframes", "xmp",   "plaintext", "textarea", "svg",     "math",     "template",
    "link",     "meta",  "head",      "frame",    "frameset"};

// Written self-closed whatever the input said.
constexpr std::array<std::string_view, 14> kVoidTags = {"area",  "base",   "br",    "col",  "embed",
                                                        "hr",    "img",    "input", "link", "meta",
                                                        "param", "source", "track", "wbr"};

// Refused on every element even when an allowlist names them; isRefusedAttribute adds event
// handlers and framework prefixes.
constexpr std::array<std::string_view, 10> kRefusedAttributes = {
    "style",      "srcdoc", "formaction",    "action",     "ping",
    "xlink:href", "xmlns",  "xlink:actuate", "xlink:show", "data-bind"};

// Each with its colon: a relative address such as "files/a.html" or
// "javascript.html" names no scheme and is no danger.
constexpr std::array<std::string_view, 6> kDangerousSchemes = {
    "javascript:", "vbscript:", "file:", "jar:", "data:text", "data:application"};

// Subtypes accepted after "data:image/"; each must be followed by `;` or `,`.
constexpr std::array<std::string_view, 10> kPictureTypes = {
    "png", "jpg", "jpeg", "gif", "webp", "svg+xml", "bmp", "ico", "avif", "apng"};

bool isWordChar(char c) {
  return ascii::isLetter(c) || ascii::isDigit(c) || c == '_';
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view name) {
  for (auto item : list)
    if (item == name) return true;
  return false;
}

std::size_t skipSpaces(std::string_view s, std::size_t i) {
  while (i < s.size() && ascii::isSpace(s[i])) ++i;
  return i;
}

// `<`, spaces, `name` not followed by a word character, at `p`. Returns the end of the name.
std::size_t matchStartTag(std::string_view s, std::size_t p, std::string_view name) {
  std::size_t j = skipSpaces(s, p + 1);
  if (!ascii::startsWithNoCase(s, j, name)) return std::string_view::npos;
  j += name.size();
  // The word-character check keeps "<scripts" from matching "script".
  if (j < s.size() && isWordChar(s[j])) return std::string_view::npos;
  return j;
}

// `<`, spaces, `/`, spaces, `name`, spaces, `>` at `p`. Returns the end of the tag.
std::size_t matchEndTag(std::string_view s, std::size_t p, std::string_view name) {
  std::size_t j = skipSpaces(s, p + 1);
  if (j >= s.size() || s[j] != '/') return std::string_view::npos;
  j = skipSpaces(s, j + 1);
  if (!ascii::startsWithNoCase(s, j, name)) return std::string_view::npos;
  j = skipSpaces(s, j + name.size());
  if (j >= s.size() || s[j] != '>') return std::string_view::npos;
  return j + 1;
}

// NULs are removed first, so a NUL inside "<!--" cannot hide a comment; each comment runs to the
// next "-->", and an unclosed one stays for run, which escapes its "<!" as "&lt;!".
std::string stripNulsAndComments(std::string_view in) {
  std::string noNul;
  noNul.reserve(in.size());
  for (char c : in)
    if (c != '\0') noNul += c;
  std::string out;
  out.reserve(noNul.size());
  std::string_view s = noNul;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t open = s.find("<!--", i);
    if (open == std::string_view::npos) break;
    // Searching from open + 4 means "<!-->" is not closed by its own dashes.
    const std::size_t close = s.find("-->", open + 4);
    if (close == std::string_view::npos) break;
    out.append(s.substr(i, open - i));
    i = close + 3;
  }
  out.append(s.substr(i));
  return out;
}

// Removes each `name` element with its content; an unclosed start tag takes the rest of the
// text with it, even one that never reaches its `>`.
void dropElement(std::string& text, std::string_view name, std::string& scratch) {
  // A first scan without copying finds the first start tag; text with none is left untouched.
  std::string_view s = text;
  std::size_t from = s.find('<');
  while (from != std::string_view::npos && matchStartTag(s, from, name) == std::string_view::npos)
    from = s.find('<', from + 1);
  if (from == std::string_view::npos) return;  // the usual case: nothing to copy
  scratch.clear();
  std::size_t i = 0;
  while (true) {
    const std::size_t p = s.find('<', from);
    if (p == std::string_view::npos) break;
    const std::size_t nameEnd = matchStartTag(s, p, name);
    if (nameEnd == std::string_view::npos) {
      from = p + 1;
      continue;
    }
    // The start tag's `>` is searched without regard to quotes; when there is none, the break
    // leaves the tail for the truncation below.
    const std::size_t gt = s.find('>', nameEnd);
    if (gt == std::string_view::npos) break;
    std::size_t end = std::string_view::npos;
    // The nearest following end tag closes the element, and everything from the start tag through
    // it is skipped.
    for (std::size_t q = s.find('<', gt + 1); q != std::string_view::npos; q = s.find('<', q + 1)) {
      end = matchEndTag(s, q, name);
      if (end != std::string_view::npos) break;
    }
    if (end == std::string_view::npos) break;  // no end tag left anywhere after this point
    scratch.append(s.substr(i, p - i));
    i = from = end;
  }
  // A second scan cuts everything from any start tag still present, which covers unclosed elements
  // and tags formed by the removal: "<scr<script>x</script>ipt>" joins to "<script>", which is
  // then cut.
  scratch.append(s.substr(i));
  std::string_view r = scratch;
  for (std::size_t p = r.find('<'); p != std::string_view::npos; p = r.find('<', p + 1)) {
    if (matchStartTag(r, p, name) != std::string_view::npos) {
      scratch.resize(p);
      break;
    }
  }
  // The result is swapped in, so the old text becomes the scratch buffer of the next name.
  text.swap(scratch);
}

// One scan that lets documents without any dangerous element skip the per-name passes.
bool hasDangerousStartTag(std::string_view s) {
  // Names are lowercased into the buffer; a name of 16 or more word characters is skipped, since
  // no dangerous name is that long.
  char word[16];
  for (std::size_t p = s.find('<'); p != std::string_view::npos; p = s.find('<', p + 1)) {
    std::size_t j = skipSpaces(s, p + 1);
    std::size_t n = 0;
    while (j < s.size() && isWordChar(s[j]) && n < sizeof word) word[n++] = ascii::lower(s[j++]);
    if (n == 0 || n == sizeof word) continue;
    if (contains(kDangerousElements, std::string_view(word, n))) return true;
  }
  return false;
}

bool isRefusedAttribute(std::string_view name) {
  // "on" followed by a letter covers handlers such as onclick; writeStartTag passes names already
  // lowercased.
  if (name.size() > 2 && name[0] == 'o' && name[1] == 'n' && ascii::isLetter(name[2])) return true;
  if (name.starts_with("v-") || name.starts_with("ng-") || name.starts_with(':') ||
      name.starts_with('@'))
    return true;
  return contains(kRefusedAttributes, name);
}

// Attribute values lose < > ", their white space runs become one space, and they are trimmed.
void appendCleanValue(std::string& out, std::string_view value) {
  // pendingSpace stays false until something is written and a space is emitted only before a kept
  // character, so "  a\n\n b " becomes "a b".
  const std::size_t start = out.size();
  bool pendingSpace = false;
  for (std::size_t i = 0; i < value.size();) {
    int length = 1;
    const char32_t cp = md::unicode::decodeAt(value, i, &length);
    if (md::unicode::isWhitespace(cp)) {
      pendingSpace = out.size() > start;
    } else if (cp != '<' && cp != '>' && cp != '"') {
      if (pendingSpace) out += ' ';
      pendingSpace = false;
      out.append(value.substr(i, static_cast<std::size_t>(length)));
    }
    i += static_cast<std::size_t>(length);
  }
}

bool isUrlAttribute(std::string_view name) {
  return name == "href" || name == "src";
}

struct Attribute {
  std::string name;
  std::string_view value;
};

// Holds the allowlist in force plus buffers reused across tags; tags, attributes and schemes refer
// to caller-owned sets that must outlive run.
struct Sanitizer {
  const StringSet& tags;
  const AttributeMap& attributes;
  const std::vector<std::string>& schemes;
  bool allowDataImage;
  const StringSet* anyTagAttributes = nullptr;
  std::vector<Attribute> kept;
  std::string lowered;

  Sanitizer(const StringSet& t, const AttributeMap& a, const std::vector<std::string>& s, bool d)
      : tags(t), attributes(a), schemes(s), allowDataImage(d) {
    // Attributes listed under "*" apply to every allowed tag.
    if (auto it = attributes.find("*"); it != attributes.end()) anyTagAttributes = &it->second;
  }

  bool allowedOn(const StringSet* forTag, std::string_view name) const {
    return (anyTagAttributes && anyTagAttributes->contains(name)) ||
           (forTag && forTag->contains(name));
  }

  // The address is judged as written, after cleaning, and after character references are
  // decoded the way a browser would, so no spelling slips past.
  bool urlPasses(std::string_view raw, bool picture) const {
    // All three forms must pass; "javascript&#58;x" has no colon as written or cleaned, but fails
    // once decoded.
    if (!isSafeUrl(raw, &schemes, picture)) return false;
    std::string cleaned;
    appendCleanValue(cleaned, raw);
    if (!isSafeUrl(cleaned, &schemes, picture)) return false;
    return isSafeUrl(md::decodeHtml(cleaned), &schemes, picture);
  }

  void writeStartTag(std::string& out, std::string_view tag, std::string_view text,
                     bool selfClosing) {
    // forTag is null for a tag without its own entry, leaving only the "*" attributes.
    const auto tagIt = attributes.find(tag);
    const StringSet* forTag = tagIt == attributes.end() ? nullptr : &tagIt->second;
    kept.clear();
    std::optional<std::string_view> rawHref, rawTarget, rawRel;
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      // Characters that cannot start a name, including stray quotes and `=`, are skipped one at a
      // time.
      if (!(ascii::isLetter(c) || c == '_' || c == ':')) {
        ++i;
        continue;
      }
      const std::size_t nameStart = i;
      while (i < text.size() &&
             (ascii::isLetter(text[i]) || ascii::isDigit(text[i]) || text[i] == ':' || text[i] == '.' ||
              text[i] == '_' || text[i] == '-'))
        ++i;
      lowered.clear();
      for (char n : text.substr(nameStart, i - nameStart)) lowered += ascii::lower(n);
      std::string_view value;
      std::size_t j = skipSpaces(text, i);
      if (j < text.size() && text[j] == '=') {
        j = skipSpaces(text, j + 1);
        // An unclosed quote leaves the value empty and i at the end of the name, so the quoted
        // text is scanned again as further names.
        if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
          const std::size_t close = text.find(text[j], j + 1);
          if (close != std::string_view::npos) {
            value = text.substr(j + 1, close - j - 1);
            i = close + 1;
          }
        } else {
          std::size_t k = j;
          while (k < text.size() && !ascii::isSpace(text[k]) && std::strchr("\"'=<>`", text[k]) == nullptr)
            ++k;
          if (k > j) {
            value = text.substr(j, k - j);
            i = k;
          }
        }
      }
      // href, target and rel are recorded before the allowlist check, so the rel decision below
      // sees them even when they are not kept.
      if (lowered == "href")
        rawHref = value;
      else if (lowered == "target")
        rawTarget = value;
      else if (lowered == "rel")
        rawRel = value;
      if (isRefusedAttribute(lowered) || !allowedOn(forTag, lowered)) continue;
      // A repeated attribute keeps its first position but takes the last value.
      bool replaced = false;
      for (auto& a : kept)
        if (a.name == lowered) {
          a.value = value;
          replaced = true;
        }
      if (!replaced) kept.push_back({lowered, value});
    }

    bool appendRel = false;
    std::string rel;
    // Only an a tag with both href and target can need rel, judged on raw values even when target
    // itself was not kept.
    if (tag == "a" && rawHref && rawTarget) {
      // Judged on the address as written out, which is what the browser will follow.
      std::string href;
      appendCleanValue(href, *rawHref);
      std::string target;
      md::unicode::appendLower(target, md::unicode::trim(*rawTarget));
      const bool external =
          ascii::startsWithNoCase(href, 0, "http://") || ascii::startsWithNoCase(href, 0, "https://");
      // An empty target or one of the three named contexts opens no new browsing context.
      const bool newContext =
          !target.empty() && target != "_self" && target != "_parent" && target != "_top";
      if (external && newContext) {
        std::string original;
        if (rawRel) md::unicode::appendLower(original, *rawRel);
        const bool opener = original.find("noopener") != std::string::npos;
        const bool referrer = original.find("noreferrer") != std::string::npos;
        if (!(opener && referrer)) {
          appendRel = true;
          // The existing rel text is kept, cleaned, with missing tokens added: rel="Nofollow"
          // becomes "nofollow noopener noreferrer".
          appendCleanValue(rel, original);
          if (!opener) rel += rel.empty() ? "noopener" : " noopener";
          if (!referrer) rel += rel.empty() ? "noreferrer" : " noreferrer";
        }
      }
    }

    out += '<';
    out += tag;
    for (const auto& a : kept) {
      // When rel is rebuilt, the kept one is skipped and the rebuilt one written once after the
      // loop.
      if (appendRel && a.name == "rel") continue;
      // href and src values that fail urlPasses lose the attribute; data images count only for img
      // src with allowDataImage.
      if (isUrlAttribute(a.name) &&
          !urlPasses(a.value, tag == "img" && a.name == "src" && allowDataImage))
        continue;
      out += ' ';
      out += a.name;
      out += "=\"";
      appendCleanValue(out, a.value);
      out += '"';
    }
    if (appendRel) {
      out += " rel=\"";
      out += rel;
      out += '"';
    }
    // Void elements are always written self-closed, as is any allowed tag written with a trailing
    // slash.
    if (selfClosing || contains(kVoidTags, tag))
      out += " />";
    else
      out += '>';
  }

  // One forward scan: text between tags is copied unchanged, each tag-like `<` is written through
  // the allowlist or dropped, and any other `<` becomes &lt;.
  void run(std::string_view s, std::string& out) {
    out.reserve(s.size());
    std::size_t i = 0;  // start of text not yet written
    bool noMoreGt = false;
    std::string name;
    for (std::size_t p = s.find('<'); p != std::string_view::npos; p = s.find('<', p + 1)) {
      std::size_t j = skipSpaces(s, p + 1);
      const bool closing = j < s.size() && s[j] == '/';
      if (closing) ++j;
      if (j >= s.size() || !ascii::isLetter(s[j])) {
        // Kept raw, this `<` could open a tag with the text after a dropped tag.
        out.append(s.substr(i, p - i));
        out += "&lt;";
        i = p + 1;
        continue;
      }
      const std::size_t nameStart = j;
      while (j < s.size() && (ascii::isLetter(s[j]) || ascii::isDigit(s[j]) || s[j] == '-')) ++j;
      // Once one `>` search fails no later one can succeed, so further `<` are escaped without
      // searching, keeping the scan linear.
      const std::size_t gt = noMoreGt ? std::string_view::npos : s.find('>', j);
      out.append(s.substr(i, p - i));
      if (gt == std::string_view::npos) {
        // A tag left open would swallow whatever markup follows this fragment.
        noMoreGt = true;
        out += "&lt;";
        i = p + 1;
        continue;
      }
      name.clear();
      for (char c : s.substr(nameStart, j - nameStart)) name += ascii::lower(c);
      // A tag not in the allowlist is dropped with its attributes, while its content stays as
      // text.
      i = gt + 1;
      if (tags.contains(name)) {
        if (closing) {
          out += "</";
          out += name;
          out += '>';
        } else {
          // A slash just before `>` marks self-closing and is cut from the attribute text.
          const bool selfClosing = gt > j && s[gt - 1] == '/';
          writeStartTag(out, name, s.substr(j, gt - j - (selfClosing ? 1 : 0)), selfClosing);
        }
      }
      // Continuing from gt skips any `<` inside the tag's attribute text.
      p = gt;
    }
    out.append(s.substr(i));
  }
};

}  // namespace

const Allowlist& defaultAllowlist() {
  // Built on the first call and shared by every later one.
  static const Allowlist list = [] {
    Allowlist a;
    a.tags = {"a",      "abbr",  "b",        "blockquote", "br",         "caption", "cite",
              "code",   "col",   "colgroup", "dd",         "del",        "details", "dfn",
              "div",    "dl",    "dt",       "em",         "figcaption", "figure",  "h1",
              "h2",     "h3",    "h4",       "h5",         "h6",         "hr",      "i",
              "img",    "ins",   "kbd",      "li",         "mark",       "ol",      "p",
              "pre",    "q",     "s",        "samp",       "section",    "small",   "span",
              "strong", "sub",   "summary",  "sup",        "table",      "tbody",   "td",
              "th",     "thead", "tfoot",    "tr",         "u",          "ul",      "var",
              "wbr"};
    a.attributes = {
        {"*", {"class", "id", "title", "dir", "lang", "tabindex"}},
        {"a", {"href", "name", "target", "rel"}},
        {"img", {"src", "alt", "width", "height", "loading"}},
        {"td", {"colspan", "rowspan", "align", "valign"}},
        {"th", {"colspan", "rowspan", "align", "valign", "scope"}},
        {"col", {"span"}},
        {"colgroup", {"span"}},
        {"ol", {"start", "type", "reversed"}},
        {"li", {"value"}},
        {"q", {"cite"}},
        {"blockquote", {"cite"}},
        {"del", {"cite", "datetime"}},
        {"ins", {"cite", "datetime"}},
        {"details", {"open"}},
    };
    // Compared without colons against the text before the first colon.
    a.urlSchemes = {"http", "https", "mailto", "tel", "ftp"};
    return a;
  }();
  return list;
}

bool isSafeUrl(std::string_view url, const std::vector<std::string>* schemes,
               std::optional<bool> allowDataImage) {
  std::string compact;
  compact.reserve(url.size());
  // Spaces, control bytes and DEL are removed before lowercasing, so "java script:" and
  // "\tjavascript:" are judged as "javascript:".
  for (char c : url)
    if (static_cast<unsigned char>(c) > 0x20 && c != 0x7F) compact += c;
  std::string u;
  u.reserve(compact.size());
  md::unicode::appendLower(u, compact);
  if (u.empty()) return true;
  // Empty addresses and those starting with #, /, ? or . are relative and pass.
  if (u[0] == '#' || u[0] == '/' || u[0] == '?' || u[0] == '.') return true;
  for (auto scheme : kDangerousSchemes)
    if (u.starts_with(scheme)) return false;
  if (u.starts_with("data:")) {
    // Only an explicit false refuses data URLs; otherwise "data:image/png;base64,..." passes,
    // while "data:image/png" without `;` or `,` fails.
    if (allowDataImage == false) return false;
    const std::string_view rest = std::string_view(u).substr(5);
    if (!rest.starts_with("image/")) return false;
    const std::string_view type = rest.substr(6);
    for (auto picture : kPictureTypes)
      if (type.starts_with(picture) && type.size() > picture.size() &&
          (type[picture.size()] == ';' || type[picture.size()] == ','))
        return true;
    return false;
  }
  const std::size_t colon = u.find(':');
  if (colon == std::string::npos) return true;
  // A slash before the first colon makes it a path, as in "a/b:c", not a scheme.
  if (u.find('/') < colon) return true;
  const std::string_view scheme = std::string_view(u).substr(0, colon);
  // A null schemes pointer falls back to the default list.
  const auto& allowed = schemes ? *schemes : defaultAllowlist().urlSchemes;
  for (const auto& s : allowed)
    if (ascii::equalsNoCase(scheme, s) || ascii::equalsNoCase(s, scheme)) return true;
  return false;
}

std::string sanitizeHtml(std::string_view html, const SanitizeOptions& options) {
  if (html.empty()) return {};
  std::string text = stripNulsAndComments(html);
  // The pre-scan skips all 19 per-name passes when no dangerous start tag appears; the passes
  // share one scratch buffer.
  if (options.dropDangerousContent && hasDangerousStartTag(text)) {
    std::string scratch;
    scratch.reserve(text.size());
    for (auto name : kDangerousElements) dropElement(text, name, scratch);
  }
  const Allowlist& defaults = defaultAllowlist();
  // Each option left unset falls back to the default allowlist.
  Sanitizer sanitizer(options.allowedTags ? *options.allowedTags : defaults.tags,
                      options.allowedAttributes ? *options.allowedAttributes : defaults.attributes,
                      options.urlSchemes ? *options.urlSchemes : defaults.urlSchemes,
                      options.allowDataImage);
  std::string out;
  sanitizer.run(text, out);
  return out;
}

}  // namespace pw::page
