// HTML renderer: writes a document tree as a byte-exact HTML fragment.
//
// Safe by default: untrusted raw HTML is dropped and dangerous URL schemes are
// blanked. Output goes straight into the caller's buffer: the writer keeps it
// sized ahead of what it has written (`len_`) and copies raw bytes in, since
// the many tiny appends otherwise dominate; the buffer is trimmed to `len_`
// when done. The "last character written" that drives `newline` is the byte
// before `len_`.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "ascii.h"
#include "escape.h"
#include "md.h"
#include "unicode.h"

namespace pw::md {
namespace {

// The code point at `pos` and its byte length, with an ASCII fast path.
char32_t codePointAt(std::string_view s, std::size_t pos, int& len) {
  // len stays 1 for an ASCII byte; for any other lead byte decodeAt is given its address to store
  // the decoded length.
  len = 1;
  auto b = static_cast<unsigned char>(s[pos]);
  return b < 0x80 ? static_cast<char32_t>(b) : unicode::decodeAt(s, pos, &len);
}

// Offset of the first character at or after `pos` whose white-space-ness is not
// `space`, or the size.
std::size_t skipWhile(std::string_view s, bool space, std::size_t pos = 0) {
  int len = 1;
  // With space true this skips leading white space; with false it stops at the first white space,
  // giving the end of the first word.
  while (pos < s.size() && unicode::isWhitespace(codePointAt(s, pos, len)) == space) {
    pos += static_cast<std::size_t>(len);
  }
  return pos;
}

bool isUnsafeUrl(std::string_view url, bool allowDataImage) {
  // Leading white space is skipped first, so " javascript:x" is matched too; the scheme checks
  // ignore case.
  std::size_t p = skipWhile(url, true);
  if (ascii::startsWithNoCase(url, p, "javascript:") || ascii::startsWithNoCase(url, p, "vbscript:") ||
      ascii::startsWithNoCase(url, p, "file:")) {
    return true;
  }
  if (!ascii::startsWithNoCase(url, p, "data:")) return false;
  // Every data: URL counts as unsafe unless allowDataImage is set and it is data:image/ followed
  // by a listed type.
  if (!allowDataImage || !ascii::startsWithNoCase(url, p, "data:image/")) return true;
  // 11 is the length of "data:image/", so p now points at the subtype.
  p += 11;
  static constexpr std::string_view kImageTypes[] = {"png",     "jpg", "jpeg", "gif",  "webp",
                                                     "svg+xml", "bmp", "ico",  "avif", "apng"};
  for (std::string_view type : kImageTypes) {
    // The type must be followed by ';' or ',': "data:image/png;base64,..." passes, while
    // "data:image/pngx" or a bare "data:image/png" falls through to true.
    if (ascii::startsWithNoCase(url, p, type) && p + type.size() < url.size()) {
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
    if (!ascii::startsWithNoCase(s, pos, name)) continue;
    std::size_t end = pos + name.size();
    // The name must end the string or be followed by '>', "/>" or white space, so "script>" and
    // "script src" match but "scripts" does not.
    if (end == s.size()) return true;
    if (s[end] == '>' || s.substr(end, 2) == "/>") return true;
    int len = 1;
    if (unicode::isWhitespace(codePointAt(s, end, len))) return true;
  }
  return false;
}

class HtmlWriter {
 public:
  // start_ and len_ begin at the caller's current size, so existing content in out is kept and the
  // HTML is appended after it.
  HtmlWriter(const RenderOptions& options, std::string& out, const HtmlSink* sink = nullptr)
      : opt_(options), out_(out), start_(out.size()), len_(out.size()), sink_(sink) {}
  HtmlWriter(const HtmlWriter&) = delete;
  HtmlWriter& operator=(const HtmlWriter&) = delete;
  ~HtmlWriter() { out_.resize(len_); }  // drops the unwritten tail, also on a throw

  void render(const Node* root) {
    Walker walker(const_cast<Node*>(root));
    while (auto ev = walker.next()) {
      visit(ev->node, ev->entering);
      // With a sink, output is handed over in chunks of at least kSinkChunk bytes, checked after
      // each visit, so one visit may run past the threshold.
      if (sink_ && len_ >= kSinkChunk) flush();
    }
    if (sink_ && len_ > 0) flush();
    out_.resize(len_);
  }

 private:
  // Room for `n` more bytes past `len_`.
  char* room(std::size_t n) {
    // Grows only when the spare tail past len_ is shorter than n; the returned pointer is valid
    // only until the next growth.
    if (out_.size() - len_ < n) [[unlikely]] grow(n);
    return out_.data() + len_;
  }
  [[gnu::noinline]] void grow(std::size_t n) {
    // Sized ahead in steps, so the zero fill stays small and in cache.
    out_.resize(len_ + n + kGrowStep);
  }
  void write(std::string_view s) {
    if (s.empty()) return;
    std::memcpy(room(s.size()), s.data(), s.size());
    len_ += s.size();
  }
  void write(char c) {
    *room(1) = c;
    ++len_;
  }
  void tag(std::string_view s) {
    if (imageDepth_ == 0) write(s);
  }
  void newline() {
    // With nothing written yet, or right after a flush, lastFlushed_ (initially a line feed)
    // stands in, so newline adds nothing at the very start or at a chunk boundary.
    char last = len_ > start_ ? out_[len_ - 1] : lastFlushed_;
    if (last != '\n') write('\n');
  }
  void flush() {
    out_.resize(len_);
    lastFlushed_ = out_.back();
    (*sink_)(out_);
    out_.clear();
    len_ = 0;
  }
  void escaped(std::string_view s) {
    std::size_t done = 0;
    for (;;) {
      // findHtmlSpecial returns s.size() when no special character remains; for "a<b" this writes
      // "a", the entity for '<', then "b".
      const std::size_t i = findHtmlSpecial(s, done);
      write(s.substr(done, i - done));
      if (i == s.size()) return;
      write(htmlEntityFor(s[i]));
      done = i + 1;
    }
  }
  void url(std::string_view s) {
    scratch_.clear();
    encodeUrl(s, scratch_);
    write(scratch_);
  }

  // Escaped text; inside an image description, tag-like runs are removed first.
  void text(std::string_view s) {
    if (imageDepth_ == 0) {
      escaped(s);
      return;
    }
    // Inside an image description the text is escaped into scratch_, then each run from a '<' to
    // the next '>' is dropped; an unmatched '<' and what follows is kept.
    scratch_.clear();
    escapeHtml(s, scratch_);
    std::string_view e = scratch_;
    std::size_t i = 0;
    while (i < e.size()) {
      std::size_t lt = e.find('<', i);
      if (lt == std::string_view::npos) break;
      std::size_t gt = e.find('>', lt + 1);
      if (gt == std::string_view::npos) break;
      write(e.substr(i, lt - i));
      i = gt + 1;
    }
    write(e.substr(i));
  }

  // Raw HTML, with dangerous tags' `<` turned into `&lt;` when the filter is on.
  void rawHtml(std::string_view s) {
    if (!opt_.disallowedRawHtml) {
      write(s);
      return;
    }
    std::size_t from = 0;
    // Only the '<' of a filtered tag is replaced, in opening and closing forms:
    // "<script>x</script>" becomes "&lt;script>x&lt;/script>"; every other byte is copied.
    for (std::size_t i = s.find('<'); i != std::string_view::npos; i = s.find('<', i + 1)) {
      std::size_t nameAt = i + 1;
      if (nameAt < s.size() && s[nameAt] == '/') ++nameAt;
      if (isFilteredTagAt(s, nameAt)) {
        write(s.substr(from, i - from));
        write("&lt;");
        from = i + 1;
      }
    }
    write(s.substr(from));
  }

  // In safe mode raw HTML is written only for nodes marked _mdTrustedHtml.
  bool hideRaw(const Node* n) const { return opt_.safe && !n->_mdTrustedHtml; }
  bool blankUrl(std::string_view url) const {
    return opt_.safe && isUnsafeUrl(url, opt_.allowDataImage);
  }

  void codeBlock(const Node* n) {
    newline();
    write("<pre><code");
    // The class comes from the info string's first word: "python {hl}" gives
    // class="language-python", and "language-c" is not prefixed twice.
    std::string_view word = n->ext().info.substr(0, skipWhile(n->ext().info, false));
    if (!word.empty()) {
      write(" class=\"");
      if (!word.starts_with("language-")) write("language-");
      escaped(word);
      write('"');
    }
    write('>');
    escaped(n->literal);
    write("</code></pre>");
    newline();
  }

  void htmlBlock(const Node* n) {
    std::string_view lit = hideRaw(n) ? std::string_view() : n->literal;
    newline();
    if (!lit.empty()) rawHtml(lit);
    // A literal already ending in a line feed gets one more written; otherwise newline ends the
    // line only when needed.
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
    // Inside an image nothing is written for the link, and tag drops its closing </a>, so only the
    // link text reaches the alt attribute.
    if (imageDepth_ > 0) return;
    if (blankUrl(n->ext().destination)) {
      // An unsafe destination yields an empty href and no title attribute.
      write("<a href=\"\">");
      return;
    }
    write("<a href=\"");
    url(n->ext().destination);
    write('"');
    if (!n->ext().title.empty()) {
      write(" title=\"");
      escaped(n->ext().title);
      write('"');
    }
    write('>');
  }

  void image(const Node* n, bool entering) {
    if (entering) {
      // imageDepth_ counts open images: only the outermost writes <img>, and until it closes text
      // goes into the alt attribute while tag suppresses markup.
      if (imageDepth_++ > 0) return;
      write("<img src=\"");
      if (!blankUrl(n->ext().destination)) url(n->ext().destination);
      write("\" alt=\"");
      return;
    }
    if (--imageDepth_ > 0) return;
    write('"');
    if (!n->ext().title.empty()) {
      write(" title=\"");
      escaped(n->ext().title);
      write('"');
    }
    write(" />");
  }

  void list(const Node* n, bool entering) {
    bool ordered = n->ext().listType == ListType::Ordered;
    newline();
    if (!entering) {
      write(ordered ? "</ol>" : "</ul>");
      newline();
      return;
    }
    if (ordered) {
      write("<ol");
      // The start attribute is written only when a start number is present and differs from 1.
      if (n->ext().listStart && *n->ext().listStart != 1) {
        write(" start=\"");
        write(std::to_string(*n->ext().listStart));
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
    // For a paragraph directly in an item the grandparent is the list; in a tight list the <p>
    // tags are left out but children are still written.
    const Node* grand = paragraph->parent ? paragraph->parent->parent : nullptr;
    return grand && grand->type == T_LIST && grand->ext().listTight;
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
        // The level is written as one digit, so level 3 gives <h3> and </h3>.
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
          // checked is optional: absent writes no checkbox, and a present value chooses between
          // the checked and unchecked input.
          if (n->ext().checked) {
            write(*n->ext().checked ? "<input checked=\"\" disabled=\"\" type=\"checkbox\"> "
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
          // </tbody> is closed only when the table has a second row, matching the <tbody> that
          // tableRow opens after the header row.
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

  static constexpr std::size_t kSinkChunk = 64 * 1024;
  static constexpr std::size_t kGrowStep = 16 * 1024;

  const RenderOptions& opt_;
  std::string& out_;
  std::size_t start_;
  std::size_t len_;  // bytes written; out_ may be longer
  const HtmlSink* sink_;
  char lastFlushed_ = '\n';  // the last character written before out_ was flushed
  // Number of images currently open around the visited node; nonzero means text is going into an
  // alt attribute.
  int imageDepth_ = 0;
  std::string scratch_;
};

void requireRoot(const Node* root) {
  // Only a null root is rejected here; any non-null node is rendered as a root.
  if (!root) {
    throw RenderError("md/render-invalid-root",
                      "renderHtml: invalid AST root (expected document node, got null)",
                      {{"gotType", std::string("null")}});
  }
}

}  // namespace

void renderHtml(const Node* root, const RenderOptions& options, std::string& out) {
  requireRoot(root);
  // The temporary writer is destroyed at the end of this statement, which trims out to the bytes
  // written.
  HtmlWriter(options, out).render(root);
}

void renderHtml(const Node* root, const RenderOptions& options, const HtmlSink& sink) {
  requireRoot(root);
  std::string buffer;
  // 72 KiB leaves 8 KiB above the 64 KiB flush threshold before the buffer has to grow.
  buffer.reserve(72 * 1024);
  HtmlWriter(options, buffer, &sink).render(root);
}

std::string renderHtml(const Node* root, const RenderOptions& options) {
  std::string out;
  renderHtml(root, options, out);
  return out;
}

}  // namespace pw::md
