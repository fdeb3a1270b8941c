// HTML renderer: writes a document tree as a byte-exact HTML fragment.
//
// Safe by default: untrusted raw HTML is dropped and dangerous URL schemes are
// blanked. Output is appended straight to the caller's buffer (callers that know
// the source size reserve it); the "last character written" that drives
// `newline` is simply the buffer's last byte.
#include <cstddef>
#include <string>
#include <string_view>

#include "md.h"
#include "unicode.h"

namespace pw::md {
namespace {

constexpr char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Case-insensitive ASCII prefix test; `prefix` is lower case.
bool startsWithNoCase(std::string_view s, std::size_t pos, std::string_view prefix) {
  if (s.size() - pos < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (asciiLower(s[pos + i]) != prefix[i]) return false;
  }
  return true;
}

// The code point at `pos` and its byte length, with an ASCII fast path.
char32_t codePointAt(std::string_view s, std::size_t pos, int& len) {
  len = 1;
  auto b = static_cast<unsigned char>(s[pos]);
  return b < 0x80 ? static_cast<char32_t>(b) : unicode::decodeAt(s, pos, &len);
}

// Offset of the first character at or after `pos` whose white-space-ness is not
// `space`, or the size.
std::size_t skipWhile(std::string_view s, bool space, std::size_t pos = 0) {
  int len = 1;
  while (pos < s.size() && unicode::isWhitespace(codePointAt(s, pos, len)) == space) {
    pos += static_cast<std::size_t>(len);
  }
  return pos;
}

bool isUnsafeUrl(std::string_view url, bool allowDataImage) {
  std::size_t p = skipWhile(url, true);
  if (startsWithNoCase(url, p, "javascript:") || startsWithNoCase(url, p, "vbscript:") ||
      startsWithNoCase(url, p, "file:")) {
    return true;
  }
  if (!startsWithNoCase(url, p, "data:")) return false;
  if (!allowDataImage || !startsWithNoCase(url, p, "data:image/")) return true;
  p += 11;
  static constexpr std::string_view kImageTypes[] = {"png",     "jpg", "jpeg", "gif",  "webp",
                                                     "svg+xml", "bmp", "ico",  "avif", "apng"};
  for (std::string_view type : kImageTypes) {
    if (startsWithNoCase(url, p, type) && p + type.size() < url.size()) {
      char after = url[p + type.size()];
      if (after == ';' || after == ',') return false;
    }
  }
  return true;
}

// Whether a tag name that the raw HTML filter neutralises starts at `pos` (just
// past `<` or `</`).
bool isFilteredTagAt(std::string_view s, std::size_t pos) {
  static constexpr std::string_view kNames[] = {
      "title", "textarea", "style", "xmp", "iframe", "noembed", "noframes", "script", "plaintext"};
  for (std::string_view name : kNames) {
    if (!startsWithNoCase(s, pos, name)) continue;
    std::size_t end = pos + name.size();
    if (end == s.size()) return true;
    if (s[end] == '>' || s.substr(end, 2) == "/>") return true;
    int len = 1;
    if (unicode::isWhitespace(codePointAt(s, end, len))) return true;
  }
  return false;
}

class HtmlWriter {
 public:
  HtmlWriter(const RenderOptions& options, std::string& out)
      : opt_(options), out_(out), start_(out.size()) {}

  void render(const Node* root) {
    Walker walker(const_cast<Node*>(root));
    while (auto ev = walker.next()) visit(ev->node, ev->entering);
  }

 private:
  void write(std::string_view s) { out_.append(s); }
  void write(char c) { out_.push_back(c); }
  void tag(std::string_view s) {
    if (imageDepth_ == 0) out_.append(s);
  }
  void newline() {
    if (out_.size() != start_ && out_.back() != '\n') out_.push_back('\n');
  }

  // Escaped text; inside an image description, tag-like runs are removed first.
  void text(std::string_view s) {
    if (imageDepth_ == 0) {
      escapeHtml(s, out_);
      return;
    }
    scratch_.clear();
    escapeHtml(s, scratch_);
    std::string_view e = scratch_;
    std::size_t i = 0;
    while (i < e.size()) {
      std::size_t lt = e.find('<', i);
      if (lt == std::string_view::npos) break;
      std::size_t gt = e.find('>', lt + 1);
      if (gt == std::string_view::npos) break;
      out_.append(e.substr(i, lt - i));
      i = gt + 1;
    }
    out_.append(e.substr(i));
  }

  // Raw HTML, with dangerous tags' `<` turned into `&lt;` when the filter is on.
  void rawHtml(std::string_view s) {
    if (!opt_.disallowedRawHtml) {
      out_.append(s);
      return;
    }
    std::size_t from = 0;
    for (std::size_t i = s.find('<'); i != std::string_view::npos; i = s.find('<', i + 1)) {
      std::size_t nameAt = i + 1;
      if (nameAt < s.size() && s[nameAt] == '/') ++nameAt;
      if (isFilteredTagAt(s, nameAt)) {
        out_.append(s.substr(from, i - from));
        out_.append("&lt;");
        from = i + 1;
      }
    }
    out_.append(s.substr(from));
  }

  bool hideRaw(const Node* n) const { return opt_.safe && !n->_mdTrustedHtml; }
  bool blankUrl(std::string_view url) const {
    return opt_.safe && isUnsafeUrl(url, opt_.allowDataImage);
  }

  void codeBlock(const Node* n) {
    newline();
    write("<pre><code");
    std::string_view word = n->info.substr(0, skipWhile(n->info, false));
    if (!word.empty()) {
      write(" class=\"");
      if (!word.starts_with("language-")) write("language-");
      escapeHtml(word, out_);
      write('"');
    }
    write('>');
    escapeHtml(n->literal, out_);
    write("</code></pre>");
    newline();
  }

  void htmlBlock(const Node* n) {
    std::string_view lit = hideRaw(n) ? std::string_view() : n->literal;
    newline();
    if (!lit.empty()) rawHtml(lit);
    if (lit.size() > 1 && lit.back() == '\n') {
      write('\n');
    } else {
      newline();
    }
  }

  void link(const Node* n, bool entering) {
    if (!entering) {
      tag("</a>");
      return;
    }
    if (imageDepth_ > 0) return;
    if (blankUrl(n->destination)) {
      write("<a href=\"\">");
      return;
    }
    write("<a href=\"");
    encodeUrl(n->destination, out_);
    write('"');
    if (!n->title.empty()) {
      write(" title=\"");
      escapeHtml(n->title, out_);
      write('"');
    }
    write('>');
  }

  void image(const Node* n, bool entering) {
    if (entering) {
      if (imageDepth_++ > 0) return;
      write("<img src=\"");
      if (!blankUrl(n->destination)) encodeUrl(n->destination, out_);
      write("\" alt=\"");
      return;
    }
    if (--imageDepth_ > 0) return;
    write('"');
    if (!n->title.empty()) {
      write(" title=\"");
      escapeHtml(n->title, out_);
      write('"');
    }
    write(" />");
  }

  void list(const Node* n, bool entering) {
    bool ordered = n->listType == ListType::Ordered;
    newline();
    if (!entering) {
      write(ordered ? "</ol>" : "</ul>");
      newline();
      return;
    }
    if (ordered) {
      write("<ol");
      if (n->listStart && *n->listStart != 1) {
        write(" start=\"");
        write(std::to_string(*n->listStart));
        write('"');
      }
      write('>');
    } else {
      write("<ul>");
    }
    newline();
  }

  void tableRow(const Node* n, bool entering) {
    if (entering) {
      newline();
      if (n->isHeader) {
        write("<thead>");
        newline();
      } else if (!n->prev || n->prev->isHeader) {
        write("<tbody>");
        newline();
      }
      write("<tr>");
      newline();
      return;
    }
    newline();
    write("</tr>");
    newline();
    if (n->isHeader) {
      write("</thead>");
      newline();
    }
  }

  void tableCell(const Node* n, bool entering) {
    if (!entering) {
      write(n->isHeader ? "</th>" : "</td>");
      newline();
      return;
    }
    write(n->isHeader ? "<th" : "<td");
    if (n->cellAlign != Align::None) {
      write(" align=\"");
      write(alignName(n->cellAlign));
      write('"');
    }
    write('>');
  }

  static bool inTightList(const Node* paragraph) {
    const Node* grand = paragraph->parent ? paragraph->parent->parent : nullptr;
    return grand && grand->type == T_LIST && grand->listTight;
  }

  void visit(const Node* n, bool entering) {
    switch (n->type) {
      case T_TEXT:
        text(n->literal);
        break;
      case T_SOFTBREAK:
        write(opt_.softbreak);
        break;
      case T_LINEBREAK:
        tag("<br />");
        newline();
        break;
      case T_CODE:
        tag("<code>");
        text(n->literal);
        tag("</code>");
        break;
      case T_EMPH:
        tag(entering ? "<em>" : "</em>");
        break;
      case T_STRONG:
        tag(entering ? "<strong>" : "</strong>");
        break;
      case T_STRIKETHROUGH:
        tag(entering ? "<del>" : "</del>");
        break;
      case T_LINK:
        link(n, entering);
        break;
      case T_IMAGE:
        image(n, entering);
        break;
      case T_HTML_INLINE:
        if (imageDepth_ == 0 && !hideRaw(n)) rawHtml(n->literal);
        break;
      case T_PARAGRAPH:
        if (inTightList(n)) break;
        if (entering) {
          newline();
          write("<p>");
        } else {
          write("</p>");
          newline();
        }
        break;
      case T_HEADING:
        if (entering) newline();
        write(entering ? "<h" : "</h");
        write(static_cast<char>('0' + n->level));
        write('>');
        if (!entering) newline();
        break;
      case T_THEMATIC_BREAK:
        newline();
        write("<hr />");
        newline();
        break;
      case T_CODE_BLOCK:
        codeBlock(n);
        break;
      case T_HTML_BLOCK:
        htmlBlock(n);
        break;
      case T_BLOCK_QUOTE:
        newline();
        write(entering ? "<blockquote>" : "</blockquote>");
        newline();
        break;
      case T_LIST:
        list(n, entering);
        break;
      case T_ITEM:
        if (entering) {
          write("<li>");
          if (n->checked) {
            write(*n->checked ? "<input checked=\"\" disabled=\"\" type=\"checkbox\"> "
                              : "<input disabled=\"\" type=\"checkbox\"> ");
          }
        } else {
          write("</li>");
          newline();
        }
        break;
      case T_TABLE:
        if (entering) {
          newline();
          write("<table>");
          newline();
        } else {
          if (n->firstChild && n->firstChild->next) {
            write("</tbody>");
            newline();
          }
          newline();
          write("</table>");
          newline();
        }
        break;
      case T_TABLE_ROW:
        tableRow(n, entering);
        break;
      case T_TABLE_CELL:
        tableCell(n, entering);
        break;
      default:
        break;  // kinds written by extensions or not at all; children still walk
    }
  }

  const RenderOptions& opt_;
  std::string& out_;
  std::size_t start_;
  int imageDepth_ = 0;
  std::string scratch_;
};

}  // namespace

void renderHtml(const Node* root, const RenderOptions& options, std::string& out) {
  if (!root) {
    throw RenderError("md/render-invalid-root",
                      "renderHtml: invalid AST root (expected document node, got null)",
                      {{"gotType", std::string("null")}});
  }
  HtmlWriter(options, out).render(root);
}

std::string renderHtml(const Node* root, const RenderOptions& options) {
  std::string out;
  renderHtml(root, options, out);
  return out;
}

}  // namespace pw::md
