// XML writer: the CommonMark XML form of a tree, for inspecting a parse.
//
// One pass of the event walker into one reserved buffer; the nesting level is
// the only state, so depth costs nothing but indentation.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

#include "md.h"

namespace pw::md {
namespace {

// The XML declaration and the doctype line, written once before the root element; its length also
// feeds the buffer size estimate.
constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE document SYSTEM \"CommonMark.dtd\">\n";
constexpr std::string_view kNamespace = "http://commonmark.org/xml/1.0";

// Streams one tree into a caller-owned string. level_ is raised after each container's opening tag
// and lowered before its closing tag, so every pair of tags shares one indentation.
class XmlWriter {
 public:
  // A negative step is clamped to zero, so indent() never multiplies by a negative count that
  // would turn into a huge size_t.
  XmlWriter(std::string& out, int step) : out_(out), step_(step < 0 ? 0 : step) {}

  void render(const Node* root) {
    out_.append(kHeader);
    // Walker takes a non-const pointer; render only reads the nodes it yields.
    Walker walker(const_cast<Node*>(root));
    while (auto ev = walker.next()) {
      const Node* n = ev->node;
      // A non-container node is written whole here, without checking entering: start tag, escaped
      // literal and end tag on one line.
      if (!n->isContainer()) {
        leaf(n);
      } else if (ev->entering) {
        open(n);
        // open() stops before the '>' so that containers close it here and leaf() can choose
        // between '>' and ' />'.
        out_.append(">\n");
        ++level_;
      } else {
        --level_;
        indent();
        out_.append("</");
        out_.append(typeName(n->type));
        out_.append(">\n");
      }
    }
  }

 private:
  void indent() {
    // The width is level times step; level 3 with step 2 gives 6 spaces.
    out_.append(static_cast<std::size_t>(level_) * static_cast<std::size_t>(step_), ' ');
  }

  // String values go through escapeHtml before being placed between double quotes.
  void attr(std::string_view name, std::string_view value) {
    out_.push_back(' ');
    out_.append(name);
    out_.append("=\"");
    escapeHtml(value, out_);
    out_.push_back('"');
  }
  void number(long value) {
    // 24 chars hold any 64-bit long in decimal, sign included, which needs at most 20.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, static_cast<std::size_t>(end - digits));
  }
  void attr(std::string_view name, long value) {
    out_.push_back(' ');
    out_.append(name);
    out_.append("=\"");
    number(value);
    out_.push_back('"');
  }

  void leaf(const Node* n) {
    open(n);
    // An empty literal gives a self-closing tag such as <thematic_break />.
    if (n->literal.empty()) {
      out_.append(" />\n");
      return;
    }
    out_.push_back('>');
    escapeHtml(n->literal, out_);
    out_.append("</");
    out_.append(typeName(n->type));
    out_.append(">\n");
  }

  // Indentation, `<kind` and the attributes, without the closing `>`.
  void open(const Node* n) {
    indent();
    out_.push_back('<');
    out_.append(typeName(n->type));
    // Kind-specific attributes come first; sourcepos is appended after them for every kind.
    switch (n->type) {
      case T_DOCUMENT:
        attr("xmlns", kNamespace);
        break;
      case T_HEADING:
        // A heading level of 0 leaves the attribute out.
        if (n->level != 0) attr("level", n->level);
        break;
      case T_LIST:
        // A list with ListType::None writes no type, start, delim or bullet_char, but still writes
        // tight.
        if (n->ext().listType != ListType::None) {
          attr("type", n->ext().listType == ListType::Ordered ? "ordered" : "bullet");
        }
        if (n->ext().listType == ListType::Ordered) {
          if (n->ext().listStart) attr("start", *n->ext().listStart);
          if (n->ext().listDelimiter) attr("delim", n->ext().listDelimiter == ')' ? "paren" : "period");
        } else if (n->ext().listType == ListType::Bullet && n->ext().listBulletChar) {
          // A one-char view over the stored bullet character.
          attr("bullet_char", std::string_view(&n->ext().listBulletChar, 1));
        }
        // tight is written for every list, as true or false.
        attr("tight", n->ext().listTight ? "true" : "false");
        break;
      case T_CODE_BLOCK:
        if (!n->ext().info.empty()) attr("info", n->ext().info);
        break;
      case T_HTML_BLOCK:
        if (n->ext().htmlBlockType != 0) attr("type", n->ext().htmlBlockType);
        break;
      case T_LINK:
      case T_IMAGE:
        if (!isNull(n->ext().destination)) attr("destination", n->ext().destination);
        if (!n->ext().title.empty()) attr("title", n->ext().title);
        break;
      case T_TABLE_CELL:
        if (n->cellAlign != Align::None) attr("align", alignName(n->cellAlign));
        if (n->isHeader) attr("header", "true");
        break;
      default:
        break;
    }
    // Written as start line:column-end line:column, e.g. sourcepos="1:1-2:4".
    if (n->sourcepos) {
      const SourcePos& p = *n->sourcepos;
      out_.append(" sourcepos=\"");
      number(p.startLine);
      out_.push_back(':');
      number(p.startColumn);
      out_.push_back('-');
      number(p.endLine);
      out_.push_back(':');
      number(p.endColumn);
      out_.push_back('"');
    }
  }

  // A reference, so the caller's string must outlive the writer.
  std::string& out_;
  int step_;
  int level_ = 0;
};

// A guess from the root's line count (no walk: touching every node costs as
// much as writing them).
std::size_t estimateOutputSize(const Node* root) {
  // A missing sourcepos gives 0 lines, and a negative endLine is clamped to 0 before the cast to
  // size_t.
  std::size_t lines =
      root->sourcepos ? static_cast<std::size_t>(std::max(root->sourcepos->endLine, 0)) : 0;
  return kHeader.size() + 4096 + lines * 160;
}

}  // namespace

std::string renderXml(const Node* root, int indent) {
  // Only null is rejected here; the error carries a code and a gotType detail.
  if (!root) {
    throw RenderError("md/render-invalid-root",
                      "renderXml: invalid AST root (expected document node, got null)",
                      {{"gotType", std::string("null")}});
  }
  std::string out;
  // One reservation up front, so most documents need no regrowth while the writer appends.
  out.reserve(estimateOutputSize(root));
  XmlWriter(out, indent).render(root);
  return out;
}

}  // namespace pw::md
