/*
 * Reads an erDiagram body statement by statement into an Ir. The Parser records each entity
 * reference (a declaration, a relationship end or a class statement) as a mention, and turns
 * mentions into entities only in finish, once every group is known. That way a relationship end
 * naming a group stays a group reference unless the name is also declared as an entity. While an
 * attribute block is open, openBlock_ holds its mention and every statement goes to attributeLine
 * until a closing brace. Style statements are held back until the entities exist, and an
 * unreadable statement warns at its own offset while parsing goes on.
 */
#include <algorithm>
#include <map>
#include <set>

#include "diagnostics/codes.h"
#include "kinds/er/er.h"
#include "parse/parse_common.h"
#include "parse/words.h"
#include "text/codepoints.h"

namespace pw::diagram::er {

namespace {

using common::afterWord;
using common::skipBlanks;
using common::startsWithWord;

constexpr std::size_t kMaxGroupDepth = 32;

using common::isWordByte;

// Only the first character must be a word byte (readRef checks it), so a name may contain a hyphen
// but not start with one.
bool isNameChar(char c) {
  return isWordByte(c) || c == '-';
}

// An entity reference as written: its id, a label when one is given, a class.
struct Ref {
  std::string id;
  std::optional<Label> label;
  std::optional<std::string> cssClass;
};

// A double-quoted name, or a name with an optional `[Label]` / `["Label"]`; either with an
// optional `:::CLASS`.
std::optional<Ref> readRef(std::string_view s, std::size_t& i) {
  Ref r;
  // A quoted name becomes both the id and a Markdown label, so `"Order Line"` gives the id Order
  // Line; an empty quote is refused.
  if (i < s.size() && s[i] == '"') {
    const auto quoted = common::readQuoted(s, i);
    if (!quoted || quoted->empty()) return std::nullopt;
    r.id = std::string(*quoted);
    r.label = Label{r.id, true};
  } else {
    const std::size_t from = i;
    if (i >= s.size() || !isWordByte(s[i])) return std::nullopt;
    while (i < s.size() && isNameChar(s[i])) ++i;
    r.id = std::string(s.substr(from, i - from));
    if (i < s.size() && s[i] == '[') {
      // The label ends at the first `]`, so `p[Person]` and `p["Person"]` both give the id p and
      // the label Person. An unclosed bracket refuses the whole reference.
      const std::size_t close = s.find(']', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view inner = trimSpace(s.substr(i + 1, close - i - 1));
      if (inner.size() >= 2 && inner.front() == '"' && inner.back() == '"')
        inner = inner.substr(1, inner.size() - 2);
      r.label = Label{common::decode(inner), false};
      i = close + 1;
    }
  }
  if (s.substr(i).starts_with(":::")) {
    std::size_t j = i + 3;
    while (j < s.size() && isNameChar(s[j])) ++j;
    if (j == i + 3) return std::nullopt;
    r.cssClass = std::string(s.substr(i + 3, j - i - 3));
    i = j;
  }
  return r;
}

// Runs of spaces and tabs become one space, and leading and trailing blanks are dropped before
// matching, so `one  or\tmore` matches `one or more`. Only the listed phrases are accepted.
std::optional<Card> cardWords(std::string_view words) {
  std::string w;
  for (char c : words) {
    if (c == ' ' || c == '\t') {
      if (!w.empty() && w.back() != ' ') w += ' ';
    } else {
      w += c;
    }
  }
  while (!w.empty() && w.back() == ' ') w.pop_back();
  if (w == "one or zero" || w == "zero or one") return Card::zeroOrOne;
  if (w == "one or more" || w == "one or many" || w == "many(1)" || w == "1+") return Card::oneOrMore;
  if (w == "zero or more" || w == "zero or many" || w == "many(0)" || w == "0+") return Card::zeroOrMore;
  if (w == "only one" || w == "1") return Card::onlyOne;
  return std::nullopt;
}

struct RelationshipText {
  Ref from, to;
  Card fromCard, toCard;
  bool identifying;
  std::optional<std::string_view> label;
};

// `: LABEL` or nothing at `i`.
bool tail(std::string_view s, std::size_t i, RelationshipText& r) {
  skipBlanks(s, i);
  if (i == s.size()) return true;
  if (s[i] != ':') return false;
  r.label = trimSpace(s.substr(i + 1));
  return true;
}

std::optional<RelationshipText> symbolRelationship(std::string_view s) {
  std::size_t i = 0;
  auto from = readRef(s, i);
  if (!from) return std::nullopt;
  skipBlanks(s, i);
  // The six characters after the first reference are the left cardinality, the link and the right
  // cardinality: `||--o{` gives onlyOne, `--` and zeroOrMore. Only `--` is identifying; `..`, `.-`
  // and `-.` all give a non-identifying relationship.
  if (i + 6 > s.size()) return std::nullopt;
  const auto left = cardOf(s.substr(i, 2));
  const std::string_view link = s.substr(i + 2, 2);
  const auto right = cardOf(s.substr(i + 4, 2));
  if (!left || !right) return std::nullopt;
  if (link != "--" && link != ".." && link != ".-" && link != "-.") return std::nullopt;
  i += 6;
  skipBlanks(s, i);
  auto to = readRef(s, i);
  if (!to) return std::nullopt;
  RelationshipText r{std::move(*from), std::move(*to), *left, *right, link == "--", std::nullopt};
  if (!tail(s, i, r)) return std::nullopt;
  return r;
}

std::optional<RelationshipText> wordRelationship(std::string_view s) {
  std::size_t i = 0;
  auto from = readRef(s, i);
  if (!from) return std::nullopt;
  std::string_view rest = s.substr(i);
  std::optional<std::string_view> label;
  // Everything after the first colon is the label; what comes before it holds the cardinality
  // words and the target.
  if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
    label = trimSpace(rest.substr(colon + 1));
    rest = rest.substr(0, colon);
  }
  rest = trimSpace(rest);
  bool identifying = true;
  // ` optionally to ` is searched first and makes the relationship non-identifying; otherwise ` to
  // ` must appear. In `1 optionally to 0+ C` the left words are `1` and the right side is `0+ C`.
  std::size_t link = rest.find(" optionally to ");
  std::size_t after = 0;
  if (link != std::string_view::npos) {
    identifying = false;
    after = link + 15;
  } else {
    link = rest.find(" to ");
    if (link == std::string_view::npos) return std::nullopt;
    after = link + 4;
  }
  const auto left = cardWords(rest.substr(0, link));
  std::string_view right = trimSpace(rest.substr(after));
  // The last blank on the right splits the cardinality words from the target, and the target must
  // be read whole as one reference: `0+ C` gives zeroOrMore and C.
  const std::size_t gap = right.find_last_of(" \t");
  if (!left || gap == std::string_view::npos) return std::nullopt;
  const auto rightCard = cardWords(right.substr(0, gap));
  const std::string_view target = right.substr(gap + 1);
  std::size_t j = 0;
  auto to = readRef(target, j);
  if (!rightCard || !to || j != target.size()) return std::nullopt;
  return RelationshipText{std::move(*from), std::move(*to), *left, *rightCard, identifying, label};
}

// Statements are fed in order through statement, then finish is called once; the Ir and the
// warnings are written in place.
class Parser {
 public:
  Parser(std::string_view body, Ir& ir, Diagnostics& warnings)
      : where_(body), body_(body), ir_(ir), warnings_(warnings) {}

  void statement(const common::Statement& s) {
    const std::string_view text = trimSpace(s.text);
    // offset_ is the statement's start within body; every warning and position taken while
    // handling the statement uses it. It is computed on the assumption that the statement text
    // views into body.
    offset_ = static_cast<std::size_t>(text.data() - body_.data());
    if (openBlock_) return attributeLine(text);
    if (auto acc = common::accessibility(text)) {
      (acc->key == "accTitle" ? ir_.accTitle : ir_.accDescr) = std::move(acc->value);
      return;
    }
    if (common::startsWithWord(text, "direction")) {
      const auto d = common::directionWord(*afterWord(text, "direction"));
      if (!d) return warn(codes::syntax, text);
      if (open_.empty()) {
        ir_.direction = *d;
      } else {
        ir_.groups[open_.back()].direction = *d;
      }
      return;
    }
    if (auto rest = afterWord(text, "subgraph")) return openGroup(*rest);
    if (text == "end") {
      if (open_.empty()) return warn(codes::syntax, "end without a subgraph");
      open_.pop_back();
      return;
    }
    if (auto rest = afterWord(text, "classDef")) return classDef(*rest, text);
    if (auto rest = afterWord(text, "class")) return classStatement(*rest, text);
    if (auto rest = afterWord(text, "style")) return style(*rest, text);
    // A line that fails both relationship forms and is no bare declaration warns once with its
    // whole text, as `A ||--xx B` does.
    if (auto r = symbolRelationship(text)) return relationship(*r);
    if (auto r = wordRelationship(text)) return relationship(*r);
    if (declaration(text)) return;
    warn(codes::syntax, text);
  }

  // Unclosed blocks and subgraphs warn at the end of the source. Entities must be made before
  // styles apply, since styles are looked up in entityIndex_, which makeEntities fills. Styles add
  // to an entity's declarations in statement order, and an unknown id warns at the offset of its
  // style statement.
  void finish() {
    if (openBlock_) {
      offset_ = body_.size();
      warn(codes::unclosedBlock, "attribute block closed at the end of the source");
    }
    if (!open_.empty()) {
      offset_ = body_.size();
      warn(codes::unclosedBlock,
           std::to_string(open_.size()) + " subgraph(s) closed at the end of the source");
    }
    makeEntities();
    for (const auto& [id, decls, offset] : styles_) {
      const auto it = entityIndex_.find(id);
      if (it == entityIndex_.end()) {
        offset_ = offset;
        warn(codes::unknownReference, id);
        continue;
      }
      StyleDecls& style = ir_.entities[it->second].style;
      style.insert(style.end(), decls.begin(), decls.end());
    }
  }

 private:
  enum class Use { declaration, end, cls };

  // A reference, resolved into entities once every group is known.
  struct Mention {
    Ref ref;
    Use use;
    std::optional<std::string> group;
    std::size_t offset;
    std::vector<Attribute> attributes;
  };

  void warn(std::string_view code, std::string_view detail) {
    common::report(warnings_, where_, code, offset_, detail);
  }

  // The group is the innermost subgraph open at the time of the call. The returned reference is
  // good only until the next mention is pushed.
  Mention& mention(Ref ref, Use use) {
    std::optional<std::string> group;
    if (!open_.empty()) group = ir_.groups[open_.back()].id;
    mentions_.push_back({std::move(ref), use, std::move(group), offset_, {}});
    return mentions_.back();
  }

  void attributeLine(std::string_view text) {
    // A lone `}` closes the block, while a line ending in `}` is read as an attribute first and
    // then closes it, so `int id }` adds id and closes. Empty content adds nothing, and a line
    // that is no attribute warns while the block stays open.
    if (text == "}") {
      openBlock_.reset();
      return;
    }
    std::string_view line = text;
    const bool closes = line.ends_with('}');
    if (closes) line = trimSpace(line.substr(0, line.size() - 1));
    if (!line.empty()) {
      if (auto a = attribute(line)) {
        mentions_[*openBlock_].attributes.push_back(std::move(*a));
      } else {
        warn(codes::syntax, line);
      }
    }
    if (closes) openBlock_.reset();
  }

  // There are three forms. Nothing gives the id subgraph-N with an empty label, where N is the
  // number of groups so far. A quoted name must fill the rest and gives the id. A bare id without
  // blanks may carry a `[label]`, which must end the statement.
  void openGroup(std::string_view rest) {
    if (open_.size() >= kMaxGroupDepth) return warn(codes::limit, "subgraphs nested deeper than 32");
    Group g;
    std::size_t i = 0;
    if (rest.empty()) {
      g.id = "subgraph-" + std::to_string(ir_.groups.size());
      g.label = Label{};
    } else if (rest.front() == '"') {
      const auto quoted = common::readQuoted(rest, i);
      if (!quoted || i != rest.size()) return warn(codes::syntax, "subgraph " + std::string(rest));
      g.id = std::string(*quoted);
      g.label = common::readLabel(rest);
    } else {
      const std::size_t open = rest.find('[');
      const std::string_view id = trimSpace(rest.substr(0, open));
      if (id.empty() || id.find_first_of(" \t") != std::string_view::npos)
        return warn(codes::syntax, "subgraph " + std::string(rest));
      g.id = std::string(id);
      g.label = Label{g.id, false};
      if (open != std::string_view::npos) {
        if (!rest.ends_with(']')) return warn(codes::syntax, "subgraph " + std::string(rest));
        g.label = common::readLabel(rest.substr(open + 1, rest.size() - open - 2));
      }
    }
    // A repeated id gets the group count appended while its label keeps the name as written: a
    // second `Shop` that is the third group becomes Shop-2, labelled Shop.
    if (std::any_of(ir_.groups.begin(), ir_.groups.end(), [&](const Group& o) { return o.id == g.id; }))
      g.id += "-" + std::to_string(ir_.groups.size());
    if (!open_.empty()) g.parent = ir_.groups[open_.back()].id;
    const common::Place at = where_.at(offset_);
    g.line = at.line;
    g.column = at.column;
    open_.push_back(ir_.groups.size());
    ir_.groups.push_back(std::move(g));
  }

  void classDef(std::string_view rest, std::string_view text) {
    if (!common::defineClasses(rest, ir_.classDefs)) warn(codes::syntax, text);
  }

  void classStatement(std::string_view rest, std::string_view text) {
    // The last blank separates the id list from the class name, so `class A,B cool` gives both A
    // and B the class cool. Each id becomes a class mention, which creates the entity if nothing
    // else does.
    const std::size_t gap = rest.find_last_of(" \t");
    if (gap == std::string_view::npos) return warn(codes::syntax, text);
    const std::string name(trimSpace(rest.substr(gap)));
    for (std::string_view id : common::splitList(rest.substr(0, gap))) {
      Ref ref{std::string(id), std::nullopt, name};
      mention(std::move(ref), Use::cls);
    }
  }

  void style(std::string_view rest, std::string_view text) {
    // The first blank separates the id from the declarations. The style is resolved in finish, so
    // it may name an entity mentioned later.
    const std::size_t gap = rest.find_first_of(" \t");
    if (gap == std::string_view::npos) return warn(codes::syntax, text);
    styles_.push_back({std::string(rest.substr(0, gap)), common::styles(trimSpace(rest.substr(gap))), offset_});
  }

  void relationship(RelationshipText& t) {
    Relationship r;
    r.index = static_cast<int>(ir_.relationships.size());
    r.from = t.from.id;
    r.to = t.to.id;
    r.fromCard = t.fromCard;
    r.toCard = t.toCard;
    r.identifying = t.identifying;
    if (t.label) {
      std::string_view l = *t.label;
      if (l.size() >= 2 && l.front() == '"' && l.back() == '"') l = l.substr(1, l.size() - 2);
      if (!trimSpace(l).empty()) r.label = Label{common::decode(trimSpace(l)), false};
    }
    const common::Place at = where_.at(offset_);
    r.line = at.line;
    r.column = at.column;
    ir_.relationships.push_back(std::move(r));
    // Both ends are mentioned after the relationship is stored; makeEntities decides whether each
    // one names an entity or a group.
    mention(std::move(t.from), Use::end);
    mention(std::move(t.to), Use::end);
  }

  bool declaration(std::string_view text) {
    std::size_t i = 0;
    auto ref = readRef(text, i);
    if (!ref) return false;
    skipBlanks(text, i);
    const std::string_view rest = text.substr(i);
    if (!rest.empty() && rest.front() != '{') return false;
    mention(std::move(*ref), Use::declaration);
    if (rest.empty()) return true;
    openBlock_ = mentions_.size() - 1;
    const std::string_view inside = trimSpace(rest.substr(1));
    // Text after the brace on the same line is read as the first attribute line and can also close
    // the block.
    if (!inside.empty()) attributeLine(inside);
    return true;
  }

  // Entities appear in the order of their first mention, labelled with their id, and later
  // mentions add to them. The last given label wins, and the first declaration inside a group
  // places the entity. Classes are kept once each, in first-seen order, and the attribute blocks
  // of every declaration are appended.
  void makeEntities() {
    std::set<std::string, std::less<>> groups, declared;
    for (const Group& g : ir_.groups) groups.insert(g.id);
    for (const Mention& m : mentions_)
      if (m.use == Use::declaration) declared.insert(m.ref.id);
    std::set<std::string, std::less<>> placedInGroup;
    for (Mention& m : mentions_) {
      // A relationship end or class mention naming a group that is never declared as an entity
      // makes no entity, so it stays a group reference.
      if (m.use != Use::declaration && groups.count(m.ref.id) && !declared.count(m.ref.id)) continue;
      auto [it, made] = entityIndex_.try_emplace(m.ref.id, ir_.entities.size());
      if (made) {
        Entity& e = ir_.entities.emplace_back();
        e.id = m.ref.id;
        e.label = Label{m.ref.id, false};
        const common::Place at = where_.at(m.offset);
        e.line = at.line;
        e.column = at.column;
      }
      Entity& e = ir_.entities[it->second];
      if (m.ref.label) e.label = *m.ref.label;
      if (m.use == Use::declaration && m.group && !placedInGroup.count(e.id)) {
        e.group = m.group;
        placedInGroup.insert(e.id);
      }
      if (m.ref.cssClass &&
          std::find(e.cssClasses.begin(), e.cssClasses.end(), *m.ref.cssClass) == e.cssClasses.end())
        e.cssClasses.push_back(*m.ref.cssClass);
      for (Attribute& a : m.attributes) e.attributes.push_back(std::move(a));
    }
  }

  struct Style {
    std::string id;
    StyleDecls decls;
    std::size_t offset;
  };

  common::Locator where_;
  std::string_view body_;
  Ir& ir_;
  Diagnostics& warnings_;
  std::size_t offset_ = 0;
  std::vector<Mention> mentions_;
  std::optional<std::size_t> openBlock_;  // the mention whose attributes are being read
  std::vector<std::size_t> open_;         // open groups
  std::vector<Style> styles_;
  std::map<std::string, std::size_t, std::less<>> entityIndex_;
};

}  // namespace

std::string_view markerOf(Card card) {
  constexpr std::string_view names[] = {"only-one", "zero-or-one", "one-or-more", "zero-or-more"};
  return names[static_cast<int>(card)];
}

std::optional<Card> cardOf(std::string_view token) {
  if (token == "|o" || token == "o|") return Card::zeroOrOne;
  if (token == "||") return Card::onlyOne;
  if (token == "}o" || token == "o{") return Card::zeroOrMore;
  if (token == "}|" || token == "|{") return Card::oneOrMore;
  return std::nullopt;
}

std::optional<Attribute> attribute(std::string_view line) {
  std::string_view rest = trimSpace(line);
  Attribute a;
  // A trailing quoted string is the comment, opened by the previous `"`; a lone `"` is refused.
  if (rest.ends_with('"')) {
    const std::size_t open = rest.rfind('"', rest.size() - 2);
    if (open == std::string_view::npos || rest.size() < 2) return std::nullopt;
    a.comment = common::decode(rest.substr(open + 1, rest.size() - open - 2));
    rest = trimSpace(rest.substr(0, open));
  }
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < rest.size();) {
    skipBlanks(rest, i);
    const std::size_t from = i;
    while (i < rest.size() && rest[i] != ' ' && rest[i] != '\t') ++i;
    if (i > from) words.push_back(rest.substr(from, i - from));
  }
  // At least a type and a name are needed. The type must start with a word byte and the name may
  // hold no quote, so `"quoted" x` is refused.
  if (words.size() < 2 || !isWordByte(words[0][0]) || words[1].find('"') != std::string_view::npos)
    return std::nullopt;
  a.type = common::decode(words[0]);
  a.name = common::decode(words[1]);
  // Every later word is a comma-separated key list, so `PK, FK` arrives as `PK,` and `FK` and
  // yields PK and FK. Any other key refuses the whole line.
  for (std::size_t k = 2; k < words.size(); ++k) {
    for (std::string_view key : common::splitList(words[k])) {
      if (key != "PK" && key != "FK" && key != "UK") return std::nullopt;
      a.keys.emplace_back(key);
    }
  }
  return a;
}

ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> out;
  const common::Split split = common::statements(body);
  if (!common::expectHeader(split, {"erDiagram"}, "erDiagram", out.warnings)) return out;
  Ir& ir = out.ir.emplace();
  ir.title = options.title;
  ir.config = options.config;
  Parser parser(body, ir, out.warnings);
  for (const common::Statement& s : split.statements) parser.statement(s);
  parser.finish();
  return out;
}

Counts size(const Ir& ir) {
  return {ir.entities.size(), ir.relationships.size()};
}

}  // namespace pw::diagram::er
