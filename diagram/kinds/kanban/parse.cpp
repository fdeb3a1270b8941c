/*
 * Reads a kanban body into an Ir. After a `kanban` header, each statement is an accessibility
 * line, a `title` line or a node, and nodes become columns or cards by how deep they are indented.
 * nodeOf splits node text into an optional `@{ ... }` metadata block, an id and a bracketed or
 * bare label; metadata parses the block's pieces and isKey checks each key. A statement that
 * cannot be read becomes a syntax warning and is skipped, and parsing goes on. Only a missing
 * header leaves the result without an Ir.
 */
#include <algorithm>
#include <cctype>

#include "diagnostics/codes.h"
#include "kinds/kanban/kanban.h"
#include "parse/parse_common.h"
#include "text/codepoints.h"

namespace pw::diagram::kanban {

namespace {

// Keys start with a letter or underscore and go on with letters, digits, underscores or hyphens.
// So `bad key` (it has a space), `1x` and an empty key are all refused.
bool isKey(std::string_view key) {
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  if (key.empty() || !(std::isalpha(static_cast<unsigned char>(key[0])) || key[0] == '_'))
    return false;
  return std::all_of(key.begin(), key.end(), [&](char c) { return word(c) || c == '-'; });
}

// Strips one pair of matching outer quotes, single or double. A lone quote, or a mismatched pair
// such as `'x"`, stays as written.
std::string_view unquoted(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// `key: value` pieces split at commas and line feeds outside quotes; none when a piece is
// neither blank nor such a pair.
std::optional<std::map<std::string, std::string>> metadata(std::string_view text) {
  std::map<std::string, std::string> out;
  auto piece = [&](std::string_view p) {
    const std::size_t colon = p.find(':');
    if (colon == std::string_view::npos) return trimSpace(p).empty();
    const std::string_view key = trimSpace(p.substr(0, colon));
    if (!isKey(key)) return false;
    // A repeated key keeps its last value. The split is at the first colon, so a value may itself
    // contain colons.
    out[std::string(key)] = common::decode(unquoted(trimSpace(p.substr(colon + 1))));
    return true;
  };
  char quote = 0;
  std::size_t from = 0;
  // The loop runs one step past the end and treats that step as a comma, so the last piece is
  // checked like the others. A trailing comma leaves a blank piece, which piece accepts.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ',';
    if (quote) {
      // Commas and line feeds inside a quoted value do not split it, so `assigned: "ann, bob"`
      // stays one piece.
      if (c == quote && i < text.size()) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ',' || c == '\n') {
      if (!piece(text.substr(from, i - from))) return std::nullopt;
      from = i + 1;
    }
  }
  return out;
}

// An id may hold any character except blanks and square brackets, so `my id[x]` is refused.
bool isIdText(std::string_view id) {
  return std::none_of(id.begin(), id.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '[' || c == ']';
  });
}

// A missing key and a blank value both read as absent; any other value comes back trimmed.
std::optional<std::string> nonBlank(const std::map<std::string, std::string>& meta,
                                    std::string_view key) {
  const auto found = meta.find(std::string(key));
  if (found == meta.end()) return std::nullopt;
  const std::string_view v = trimSpace(found->second);
  if (v.empty()) return std::nullopt;
  return std::string(v);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Matches only the whole word, so `titles x` is read as a node, not as a title.
bool startsWithWord(std::string_view text, std::string_view word) {
  return text.starts_with(word) &&
         (text.size() == word.size() || text[word.size()] == ' ' || text[word.size()] == '\t');
}

}  // namespace

std::optional<NodeText> nodeOf(std::string_view text) {
  NodeText node;
  std::string_view rest = text;
  const std::size_t at = text.find("@{");
  if (at != std::string_view::npos) {
    // The metadata block must end the text. at + 3 is the length of the shortest block, `@{}`, so
    // an unclosed `@{ ticket: 1` is refused.
    if (!text.ends_with('}') || text.size() < at + 3) return std::nullopt;
    auto meta = metadata(text.substr(at + 2, text.size() - at - 3));
    if (!meta) return std::nullopt;
    node.meta = std::move(*meta);
    rest = text.substr(0, at);
  }
  rest = trimSpace(rest);
  // Text that is only a metadata block has no node to carry it, so it is refused.
  if (rest.empty()) return std::nullopt;
  const std::size_t open = rest.find('[');
  if (open != std::string_view::npos && rest.ends_with(']')) {
    const std::string_view id = trimSpace(rest.substr(0, open));
    if (!isIdText(id)) return std::nullopt;
    node.id = id;
    // An empty id, as in `[No id]`, is kept here; parse gives it a generated name later.
    node.label = common::readLabel(rest.substr(open + 1, rest.size() - open - 2));
    return node;
  }
  // A bracket outside the `id[label]` form, as in `a]b`, is an error.
  if (rest.find_first_of("[]") != std::string_view::npos) return std::nullopt;
  node.label = common::readLabel(rest);
  // A bare node's id is its decoded label text, so `"Quoted #amp; text"` gets the id `Quoted &
  // text`.
  node.id = node.label.text;
  return node;
}

ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> out;
  const common::Split split = common::statements(body);
  // The header must be exactly `kanban`. Without it no Ir is made, and the warning points at the
  // header, or at 1:1 when there is no header.
  if (!split.header || split.header->text != "kanban") {
    out.warnings.push_back(Diagnostic{codes::syntax, split.header ? split.header->line : 1,
                                      split.header ? split.header->column : 1,
                                      "missing kanban header"});
    return out;
  }
  Ir& ir = out.ir.emplace();
  ir.title = options.title;
  ir.config = options.config;
  const Value* base = options.config.find("kanban");
  const Value* baseUrl = base ? base->find("ticketBaseUrl") : nullptr;
  // Ticket links are reported, not drawn. A non-empty string in `kanban.ticketBaseUrl` makes every
  // card with a ticket raise an ignoredLink warning.
  const bool linksAsked = baseUrl && baseUrl->isString() && !baseUrl->asString().empty();
  const common::Locator where(body);
  const std::vector<common::Statement>& all = split.statements;
  std::optional<int> columnIndent;
  int unnamed = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const common::Statement& s = all[i];
    std::string text(trimSpace(s.text));
    // Offsets are counted from the start of body, which holds only while each statement's text is
    // a view into body. The Locator turns an offset into a line and a column.
    const std::size_t offset = static_cast<std::size_t>(trimSpace(s.text).data() - body.data());
    auto warn = [&](std::string_view code, std::string_view detail) {
      common::report(out.warnings, where, code, offset, detail);
    };
    // Statements flagged as part of the header line, such as `extra` after `kanban extra`, are
    // reported and skipped.
    if (s.inHeader) {
      warn(codes::syntax, text);
      continue;
    }
    if (auto acc = common::accessibility(text)) {
      (acc->key == "accTitle" ? ir.accTitle : ir.accDescr) = std::move(acc->value);
      continue;
    }
    if (startsWithWord(text, "title")) {
      const std::string_view title = trimSpace(std::string_view(text).substr(5));
      // A title line replaces the front matter's title, and a bare `title` clears it.
      ir.title = title.empty() ? std::nullopt : std::optional<std::string>(title);
      continue;
    }
    // A metadata block may span several lines. The following statements are joined with line feeds
    // until the text ends in `}` or the input runs out. The loop index moves past the joined
    // statements so they are not read again.
    if (text.find("@{") != std::string::npos) {
      while (!text.ends_with('}') && i + 1 < all.size()) {
        text += '\n';
        text += trimSpace(all[++i].text);
      }
    }
    std::optional<NodeText> node = nodeOf(text);
    if (!node) {
      warn(codes::syntax, text);
      continue;
    }
    // Empty ids are numbered across the whole board, columns and cards alike: `_1`, `_2` and so
    // on.
    if (node->id.empty()) node->id = "_" + std::to_string(++unnamed);
    const common::Place place = where.at(offset);
    // The first node fixes the column indent: a later node indented no deeper is a column, and a
    // deeper one is a card. The indent is never lowered, so after columns at 4 and 2, a node at 3
    // is still a column.
    if (!columnIndent || s.indent <= *columnIndent) {
      if (!columnIndent) columnIndent = s.indent;
      ir.columns.push_back(Column{static_cast<int>(ir.columns.size()), std::move(node->id),
                                  std::move(node->label), place.line, place.column});
      continue;
    }
    Card card;
    card.index = static_cast<int>(ir.cards.size());
    // The first node always becomes a column, so col is at least 0 and names the column opened
    // most recently.
    card.col = static_cast<int>(ir.columns.size()) - 1;
    card.id = std::move(node->id);
    card.label = std::move(node->label);
    card.ticket = nonBlank(node->meta, "ticket");
    card.assigned = nonBlank(node->meta, "assigned");
    card.priority = nonBlank(node->meta, "priority");
    // A priority that matches a kPriorities entry, ignoring case, takes that entry's spelling. Any
    // other value, such as `urgent`, is kept as written.
    if (card.priority) {
      for (std::string_view p : kPriorities)
        if (equalsIgnoringCase(*card.priority, p)) card.priority = std::string(p);
    }
    card.meta = std::move(node->meta);
    card.line = place.line;
    card.column = place.column;
    if (linksAsked && card.ticket) warn(codes::ignoredLink, "ticket " + *card.ticket + ": drawn as text");
    ir.cards.push_back(std::move(card));
  }
  return out;
}

// The node count is columns plus cards; a board has no edges.
Counts size(const Ir& ir) {
  return {ir.columns.size() + ir.cards.size(), 0};
}

}  // namespace pw::diagram::kanban
