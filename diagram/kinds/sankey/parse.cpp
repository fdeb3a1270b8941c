/*
 * Turns a sankey body into its Ir once the header is found. Each statement is split by record, and
 * a three-field statement becomes a link only if its value passes isValueText and is finite and
 * non-negative, both names are non-empty, and the link closes no cycle. Nodes are made on first
 * use through a name map, with an adjacency list kept beside them that reaches searches before
 * each link is added. Statements of another field count are tried as accessibility statements,
 * otherwise reported, and every rejected statement is skipped.
 */
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "diagnostics/codes.h"
#include "kinds/sankey/sankey.h"
#include "parse/parse_common.h"
#include "text/codepoints.h"

namespace pw::diagram::sankey {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Digits with an optional fraction (or a fraction alone) and an optional exponent; no sign.
bool isValueText(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isDigit(s[i])) ++i;
  bool digits = i > 0;
  // A lone "." leaves digits false and is refused below, while "5." and ".5" both pass.
  if (i < s.size() && s[i] == '.') {
    const std::size_t start = ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
    digits = digits || i > start;
  }
  if (!digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    // An exponent marker needs at least one digit after its optional sign, so "1e" and "1e+" are
    // refused.
    if (i == start) return false;
  }
  // Any trailing character, such as a unit or an inner space, refuses the whole text.
  return i == s.size();
}

// Whether `from` reaches `to` through the links so far.
bool reaches(const std::vector<std::vector<int>>& next, int from, int to) {
  // Depth-first search from `from`, marking a node when it is pushed so each node enters the stack
  // at most once; both indices must be valid positions in `next`.
  std::vector<char> seen(next.size(), 0);
  std::vector<int> stack{from};
  seen[std::size_t(from)] = 1;
  while (!stack.empty()) {
    const int at = stack.back();
    stack.pop_back();
    if (at == to) return true;
    for (int n : next[std::size_t(at)]) {
      if (!seen[std::size_t(n)]) {
        seen[std::size_t(n)] = 1;
        stack.push_back(n);
      }
    }
  }
  return false;
}

}  // namespace

std::optional<std::vector<std::string>> record(std::string_view text) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  // Each pass reads one field, so empty text gives one empty field and a trailing comma gives a
  // trailing empty field.
  while (true) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '"') {
      std::string field;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          closed = true;
          ++i;
          break;
        }
        field += text[i++];
      }
      if (!closed) return std::nullopt;
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
      // After a closing quote only spaces or tabs may come before the comma or the end.
      if (i < text.size() && text[i] != ',') return std::nullopt;
      fields.push_back(std::move(field));
    } else {
      // An unquoted field runs to the next comma and is trimmed; a quote inside it is kept as
      // text.
      const std::size_t comma = text.find(',', i);
      fields.emplace_back(trimSpace(text.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i)));
      i = comma == std::string_view::npos ? text.size() : comma;
    }
    if (i >= text.size()) break;
    ++i;  // the comma
  }
  return fields;
}

ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> out;
  const common::Split split = common::statements(body);
  // Without the header, `out` is returned with no ir and only the header warning.
  if (!common::expectHeader(split, {"sankey", "sankey-beta"}, "sankey", out.warnings)) return out;
  out.ir.emplace();
  Ir& ir = *out.ir;
  ir.title = options.title;
  ir.config = options.config;
  const common::Locator where(body);
  std::unordered_map<std::string, int> byName;
  std::vector<std::vector<int>> next;
  // emplace inserts only for a new name, and `next` grows with `nodes`, so a node's index is its
  // position in both.
  auto nodeOf = [&](const std::string& name) {
    const auto [it, fresh] = byName.emplace(name, int(ir.nodes.size()));
    if (fresh) {
      ir.nodes.push_back(Node{it->second, name, Label{name, false}});
      next.emplace_back();
    }
    return it->second;
  };
  for (const common::Statement& s : split.statements) {
    auto warn = [&](std::string_view detail) {
      common::report(out.warnings, where, codes::syntax, s.offset, detail);
    };
    const std::optional<std::vector<std::string>> fields = record(s.text);
    // Accessibility is tried only when the count is not three, so such a statement splitting into
    // exactly three fields is read as a link record.
    if (!fields || fields->size() != 3) {
      if (auto acc = common::accessibility(s.text)) {
        (acc->key == "accTitle" ? ir.accTitle : ir.accDescr) = std::move(acc->value);
      } else if (!fields) {
        warn("unclosed quote: " + std::string(s.text));
      } else {
        warn(std::to_string(fields->size()) + " fields, not 3: " + std::string(s.text));
      }
      continue;
    }
    const std::string& source = (*fields)[0];
    const std::string& target = (*fields)[1];
    const std::string& value = (*fields)[2];
    // A value too large to hold would make every other band vanish: refused like a bad one.
    const double number = isValueText(value) ? std::strtod(value.c_str(), nullptr) : -1;
    // The -1 for refused text and the negated comparison also catch NaN; 1e999 becomes infinite
    // and is refused by isfinite.
    if (!(number >= 0) || !std::isfinite(number)) {
      warn("not a value: " + value);
      continue;
    }
    if (source.empty() || target.empty()) {
      warn("an empty node name");
      continue;
    }
    // Names are looked up without creating nodes, so a refused link adds none; a new node cannot
    // close a cycle, so reaches runs only when both exist. With A→B and B→C, the record C,A
    // searches from A, finds C and is refused.
    const auto from = byName.find(source), to = byName.find(target);
    if (source == target ||
        (from != byName.end() && to != byName.end() && reaches(next, to->second, from->second))) {
      warn("circular link " + source + " \xE2\x86\x92 " + target);
      continue;
    }
    // The source is created before the target, which fixes first-appearance order.
    const int a = nodeOf(source), b = nodeOf(target);
    next[std::size_t(a)].push_back(b);
    const common::Place place = where.at(s.offset);
    ir.links.push_back(Link{int(ir.links.size()), a, b,
                            number, place.line, place.column});
  }
  return out;
}

Counts size(const Ir& ir) {
  return {ir.nodes.size(), ir.links.size()};
}

}  // namespace pw::diagram::sankey
