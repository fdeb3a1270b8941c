/*
 * Reads a mindmap body into an Ir. Statements are split with their indentation kept, and each node
 * line goes through nodeOf for its id, label text and shape. Its parent is taken from a stack of
 * open lines: the nearest earlier node whose indent is smaller. Icon and class lines attach to the
 * node read last, and accessibility statements fill the Ir's own fields. A label opened with "`
 * but not yet closed swallows the following statements. When the header is wrong or no node was
 * read, no ir is returned, only a warning.
 */
#include <algorithm>

#include "diagnostics/codes.h"
#include "kinds/mindmap/mindmap.h"
#include "parse/parse_common.h"
#include "text/codepoints.h"

namespace pw::diagram::mindmap {

namespace {

// One bracket form: the delimiters around a label and the shape they give.
struct Form {
  std::string_view open, close;
  Shape shape;
};

// Tried in this order: the doubled delimiters before the single ones.
constexpr Form kForms[] = {
    {"((", "))", Shape::Circle}, {"))", "((", Shape::Bang}, {"{{", "}}", Shape::Hexagon},
    {"[", "]", Shape::Rect},     {"(", ")", Shape::Rounded}, {")", "(", Shape::Cloud},
};

// Counts every occurrence, overlapping ones included, because the search resumes one byte after
// each hit. It is used to compare "` openers with `" closers.
std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// The first `n` code points of `text`.
std::string_view cut(std::string_view text, std::size_t n) {
  // Steps by the byte length decodeAt reports, so a multi-byte UTF-8 character is never split. A
  // text shorter than n is returned whole.
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < text.size(); ++k) {
    std::size_t length = 0;
    decodeAt(text, i, &length);
    i += length;
  }
  return text.substr(0, i);
}

}  // namespace

// Gives the suffix of the node's mindmap-<name> class. Default, and any value not listed, yields
// "default".
std::string_view shapeName(Shape shape) {
  switch (shape) {
    case Shape::Circle: return "circle";
    case Shape::Bang: return "bang";
    case Shape::Hexagon: return "hexagon";
    case Shape::Rect: return "rect";
    case Shape::Rounded: return "rounded";
    case Shape::Cloud: return "cloud";
    case Shape::Default: break;
  }
  return "default";
}

// A form matches only when its opener occurs, the text ends with its closer, and the two do not
// overlap. "x[]" passes, since 3 ≥ 1+1+1, and gets an empty label. The id before the opener must
// have no blanks or brackets: "my id[Label]" fails the rect form, and since no later form matches,
// the whole text stays a default label. For "))Boom((", the first form finds "((" at 6 but the
// text does not end in "))", so the bang form wins with an empty id.
NodeText nodeOf(std::string_view text) {
  for (const Form& form : kForms) {
    const std::size_t open = text.find(form.open);
    if (open == std::string_view::npos || !text.ends_with(form.close) ||
        text.size() < open + form.open.size() + form.close.size())
      continue;
    const std::string_view id = trimSpace(text.substr(0, open));
    const bool plainId = std::none_of(id.begin(), id.end(), [](char c) {
      return c == ' ' || c == '\t' || std::string_view("[](){}").find(c) != std::string_view::npos;
    });
    if (!plainId) continue;
    // The label runs from just past the opener up to the closer at the end, so inner brackets stay
    // in the label.
    const std::size_t inner = open + form.open.size();
    return {std::string(id),
            std::string(text.substr(inner, text.size() - form.close.size() - inner)), form.shape};
  }
  return {"", std::string(text), Shape::Default};
}

ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> out;
  // keepIndent is what makes s.indent available; the tree is built from it below.
  const common::Split split = common::statements(body, {.keepIndent = true});
  const int headerLine = split.header ? split.header->line : 1;
  if (!split.header || split.header->text != "mindmap") {
    out.warnings.push_back(Diagnostic{codes::syntax, headerLine,
                                      split.header ? split.header->column : 1,
                                      "missing mindmap header"});
    return out;
  }
  Ir ir;
  ir.title = options.title;
  ir.config = options.config;
  const common::Locator where(body);
  const std::vector<common::Statement>& all = split.statements;
  // A node that can still take children, with the indent of its line.
  struct Open {
    int indent;
    int node;
  };
  std::vector<Open> stack;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const common::Statement& s = all[i];
    std::string text(trimSpace(s.text));
    // The statement text is taken to point into body, so this gives its byte offset, which is used
    // for warnings and for the node's line and column.
    const std::size_t offset = static_cast<std::size_t>(trimSpace(s.text).data() - body.data());
    auto warn = [&](std::string_view code, std::string_view detail) {
      common::report(out.warnings, where, code, offset, detail);
    };
    // Joined lines keep only their trimmed text, and the first statement's indent decides the
    // node's place. "`Two + lines`" becomes one label "Two\nlines".
    while (count(text, "\"`") > count(text, "`\"") && i + 1 < all.size()) {
      text += '\n';
      text += trimSpace(all[++i].text);
    }
    if (auto acc = common::accessibility(text)) {
      (acc->key == "accTitle" ? ir.accTitle : ir.accDescr) = std::move(acc->value);
      continue;
    }
    const bool icon = text.starts_with("::icon(") && text.ends_with(')');
    if (icon || text.starts_with(":::")) {
      if (ir.nodes.empty()) {
        warn(codes::syntax, text);
        continue;
      }
      Node& last = ir.nodes.back();
      if (icon) {
        // Strips "::icon(" (7 bytes) and the final ')'.
        const std::string_view name = trimSpace(std::string_view(text).substr(7, text.size() - 8));
        last.icon = std::string(name);
        warn(codes::iconPlaceholder, cut(name, 60));
        continue;
      }
      std::string_view names = std::string_view(text).substr(3);
      // Splits on white-space code points and keeps only the first copy of a name: ":::urgent big
      // urgent" gives urgent, big.
      while (!(names = trimSpace(names)).empty()) {
        std::size_t end = 0;
        while (end < names.size()) {
          std::size_t length = 0;
          if (isSpace(decodeAt(names, end, &length))) break;
          end += length;
        }
        const std::string name(names.substr(0, end));
        if (std::find(last.classes.begin(), last.classes.end(), name) == last.classes.end())
          last.classes.push_back(name);
        names.remove_prefix(end);
      }
      continue;
    }
    while (!stack.empty() && stack.back().indent >= s.indent) stack.pop_back();
    std::optional<int> parent;
    if (!stack.empty()) {
      parent = stack.back().node;
    } else if (!ir.nodes.empty()) {
      warn(codes::syntax, "a second root joins the first one");
      parent = 0;
    }
    const int depth = parent ? ir.nodes[std::size_t(*parent)].depth + 1 : 0;
    // A skipped node is never pushed. Deeper lines that follow still see the depth-64 node as
    // parent, so they are skipped as well, each with its own warning.
    if (depth > kMaxDepth) {
      warn(codes::limit, "nodes nested deeper than 64");
      continue;
    }
    const NodeText node = nodeOf(text);
    Node n;
    n.index = static_cast<int>(ir.nodes.size());
    n.id = node.id.empty() ? "node-" + std::to_string(n.index) : node.id;
    n.label = common::readLabel(node.text);
    n.shape = node.shape;
    n.parent = parent;
    n.depth = depth;
    const common::Place place = where.at(offset);
    n.line = place.line;
    n.column = place.column;
    // Pushed last, so that later lines with a larger indent become its children.
    stack.push_back({s.indent, n.index});
    ir.nodes.push_back(std::move(n));
  }
  if (ir.nodes.empty()) {
    out.warnings.push_back(
        Diagnostic{codes::syntax, headerLine, 1, "a mindmap needs a root node"});
    return out;
  }
  out.ir = std::move(ir);
  return out;
}

Counts size(const Ir& ir) {
  // Every node but the root has exactly one parent, so the number of edges is nodes − 1.
  return {ir.nodes.size(), ir.nodes.empty() ? 0 : ir.nodes.size() - 1};
}

}  // namespace pw::diagram::mindmap
