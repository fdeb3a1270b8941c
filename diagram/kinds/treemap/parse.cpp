/*
 * Reads a treemap body into an `Ir`: the body is split into statements, the header is checked, and
 * each statement is taken as a title, an accessibility line, a `classDef` or a quoted node, and
 * anything else is warned about. Nodes nest by indentation through a stack of open ancestors, so
 * each node's parent is already in `ir.nodes` when the node is added. After every statement is
 * read, totals are filled in from the last node to the first, which sums each child before its
 * parent.
 */
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "diagnostics/codes.h"
#include "kinds/treemap/treemap.h"
#include "parse/parse_common.h"
#include "text/codepoints.h"

namespace pw::diagram::treemap {

namespace {

// A node is dropped, with a warning, when this many ancestors are still open, so kept depths run
// from 0 to 63.
constexpr int kMaxDepth = 64;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// `-`? digits with an optional fraction (or a fraction alone) and an optional exponent, from
// `i`; the length read, 0 when there is no number.
std::size_t numberLength(std::string_view s, std::size_t i) {
  const std::size_t start = i;
  if (i < s.size() && s[i] == '-') ++i;
  const std::size_t intStart = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  bool digits = i > intStart;
  // With digits before it, a bare dot is still read ("12." gives 3). With none, "." alone leaves
  // `digits` false and the result is 0.
  if (i < s.size() && s[i] == '.') {
    std::size_t j = i + 1;
    while (j < s.size() && isDigit(s[j])) ++j;
    if (j > i + 1) {
      digits = true;
      i = j;
    } else if (digits) {
      i = j;
    }
  }
  if (!digits) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t expStart = j;
    while (j < s.size() && isDigit(s[j])) ++j;
    // An exponent without digits, as in "1e" or "1e+", is left unread. "1e" gives 1, and the
    // caller then rejects the leftover "e".
    if (j > expStart) i = j;
  }
  return i - start;
}

// Only spaces and tabs are skipped.
std::string_view skipBlank(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The cast to unsigned char keeps bytes above 0x7F from reaching `isalnum` as negative values,
// which is undefined behaviour.
bool isClassName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  }
  return true;
}

// Each field views the statement text and is valid only while that text lives.
struct NodeText {
  std::string_view label;
  std::string_view value;  // empty when none
  std::string_view className;
};

// `"LABEL"`, then optionally `:` or `,` and a value, `:::CLASS`, and a final `;`.
std::optional<NodeText> nodeText(std::string_view text) {
  if (!text.starts_with('"')) return std::nullopt;
  // The label ends at the next quote, so a label can never hold a quote character.
  const std::size_t close = text.find('"', 1);
  if (close == std::string_view::npos) return std::nullopt;
  NodeText out;
  out.label = text.substr(1, close - 1);
  std::string_view rest = skipBlank(text.substr(close + 1));
  if (rest.ends_with(';')) rest = trimSpace(rest.substr(0, rest.size() - 1));
  // The `:::` test comes first because ":::hot" also starts with ':'. Without it, the class would
  // be read as a value and fail.
  if (!rest.starts_with(":::") && (rest.starts_with(':') || rest.starts_with(','))) {
    rest = skipBlank(rest.substr(1));
    // For `"Nuts", 1.5e1:::hot;` the rest becomes ", 1.5e1:::hot" once ';' is dropped, then
    // "1.5e1:::hot". The number length is 5, the value is "1.5e1" and the rest is ":::hot".
    const std::size_t length = numberLength(rest, 0);
    if (length == 0) return std::nullopt;
    out.value = rest.substr(0, length);
    rest = skipBlank(rest.substr(length));
  }
  if (rest.starts_with(":::")) {
    out.className = trimSpace(rest.substr(3));
    // An empty class, as in `"B": 1:::`, fails the whole statement.
    if (!isClassName(out.className)) return std::nullopt;
    rest = {};
  }
  // Any other leftover, such as the " 3" in `"A" 3`, rejects the statement.
  if (!rest.empty()) return std::nullopt;
  return out;
}

}  // namespace

ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> out;
  const common::Split split = common::statements(body);
  // Without a matching header the result has no `ir`, only warnings.
  if (!common::expectHeader(split, {"treemap", "treemap-beta"}, "treemap", out.warnings)) return out;
  out.ir.emplace();
  Ir& ir = *out.ir;
  // The option title is only a default. A `title` statement replaces it, and an empty one clears
  // it.
  ir.title = options.title;
  ir.config = options.config;
  const common::Locator where(body);
  auto warn = [&](const common::Statement& s, std::string_view detail) {
    common::report(out.warnings, where, codes::syntax, s.offset, detail);
  };
  struct Open {
    int indent;
    int node;
  };
  std::vector<Open> open;
  for (const common::Statement& s : split.statements) {
    const std::string_view text = s.text;
    // Words after the header keyword, such as "extra" in "treemap extra", are warned with their
    // own text.
    if (s.inHeader) {
      warn(s, text);
      continue;
    }
    if (auto acc = common::accessibility(text)) {
      (acc->key == "accTitle" ? ir.accTitle : ir.accDescr) = std::move(acc->value);
      continue;
    }
    // `substr(5)` drops the keyword "title".
    if (text == "title" || text.starts_with("title ") || text.starts_with("title\t")) {
      const std::string_view title = trimSpace(text.substr(5));
      ir.title = title.empty() ? std::nullopt : std::optional<std::string>(title);
      continue;
    }
    if (text.starts_with("classDef ") || text.starts_with("classDef\t")) {
      std::string_view rest = trimSpace(text.substr(8));
      const std::size_t space = rest.find_first_of(" \t");
      // A `classDef` with no declarations falls through to node parsing. That then warns, since
      // the text does not start with a quote.
      if (space != std::string_view::npos) {
        std::string_view list = rest.substr(0, space);
        std::string_view decls = trimSpace(rest.substr(space));
        if (decls.ends_with(';')) decls.remove_suffix(1);
        const StyleDecls styles = common::styles(decls);
        while (!list.empty()) {
          const std::size_t comma = list.find(',');
          const std::string_view name = trimSpace(list.substr(0, comma));
          // Every name in the comma list gets the same styles. A repeated name replaces the
          // earlier entry, and "__proto__" is never stored.
          if (!name.empty() && name != "__proto__") ir.classDefs[std::string(name)] = styles;
          if (comma == std::string_view::npos) break;
          list.remove_prefix(comma + 1);
        }
        continue;
      }
    }
    const std::optional<NodeText> node = nodeText(text);
    if (!node) {
      warn(s, text);
      continue;
    }
    while (!open.empty() && open.back().indent >= s.indent) open.pop_back();
    // The depth check runs after popping. A dropped line is never pushed, so the lines after it
    // nest against the stack as it was.
    if (int(open.size()) >= kMaxDepth) {
      warn(s, "nesting deeper than 64");
      continue;
    }
    Node n;
    n.index = int(ir.nodes.size());
    n.label = Label{common::decode(node->label), false};
    if (!node->value.empty()) {
      // Out of range reads as an infinity (warned below) or as 0.
      double v = std::strtod(std::string(node->value).c_str(), nullptr);
      // `!(v >= 0)` catches negatives and NaN, and `isfinite` catches overflow such as 1e999. Both
      // keep the node with value 0.
      if (!(v >= 0) || !std::isfinite(v)) {
        warn(s, "value " + std::string(node->value) + " is not a non-negative number");
        v = 0;
      }
      // This turns a parsed "-0" (-0.0, which passes `v >= 0`) into plain 0.
      n.value = v == 0 ? 0.0 : v;
    }
    if (!node->className.empty()) n.classes.emplace_back(node->className);
    n.line = s.line;
    n.column = s.column;
    n.depth = int(open.size());
    if (!open.empty()) {
      n.parent = open.back().node;
      // The parent's index is always lower than this node's, so its entry already exists.
      ir.nodes[std::size_t(open.back().node)].children.push_back(n.index);
    } else {
      ir.roots.push_back(n.index);
    }
    open.push_back({s.indent, n.index});
    ir.nodes.push_back(std::move(n));
  }
  // Children always have higher indices than their parents, so walking backwards totals them
  // first. A node with children ignores its own value, and a leaf without a value totals 0.
  for (std::size_t i = ir.nodes.size(); i-- > 0;) {
    Node& n = ir.nodes[i];
    if (n.children.empty()) {
      n.total = n.value.value_or(0);
    } else {
      n.total = 0;
      for (int c : n.children) n.total += ir.nodes[std::size_t(c)].total;
    }
  }
  return out;
}

// Only the node count is reported. The second count is always 0.
Counts size(const Ir& ir) {
  return {ir.nodes.size(), 0};
}

}  // namespace pw::diagram::treemap
