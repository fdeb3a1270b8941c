/*
 * Reads class diagram source statement by statement into the Ir, creating a class on the first
 * mention by any statement and recording relations, namespaces, notes and styles as it goes.
 * Parser keeps the state that spans statements: the class whose brace body is open, the stack of
 * open namespaces, an id-to-index map of classes and the byte offset used to place warnings. Some
 * work waits for finish: cssClass statements are applied then, lollipop ends become interfaces
 * only where no class of that id exists by the end, and dotted namespace ids are nested when
 * hierarchicalNamespaces is on. Free functions turn ~ generics into angle brackets and split a
 * member line into text, kind and classifier.
 */
#include <algorithm>
#include <map>

#include "diagnostics/codes.h"
#include "kinds/class/class.h"
#include "parse/parse_common.h"
#include "parse/words.h"
#include "text/codepoints.h"

namespace pw::diagram::classes {

namespace {

using common::afterWord;
using common::readQuoted;
using common::skipBlanks;
using common::splitList;
using common::startsWithWord;
using common::directionWord;

// Deepest nesting of open namespaces; a namespace opened beyond it is refused with a limit
// warning.
constexpr std::size_t kMaxNamespaceDepth = 32;

using common::isWordByte;

// Reference ids may hold dots and $ besides word bytes; the dot is why readRef has to stop before
// a `..` line.
bool isRefChar(char c) {
  return isWordByte(c) || c == '$' || c == '.';
}

struct Ref {
  std::string id;
  std::optional<std::string> generic;
};

// A backquoted name, or a run of reference characters (stopping before `..`) with an optional
// generic part `~…~` of one nesting level.
std::optional<Ref> readRef(std::string_view s, std::size_t& i) {
  // A backquoted name runs to the next backquote; an empty or unclosed one is no reference.
  if (i < s.size() && s[i] == '`') {
    const std::size_t close = s.find('`', i + 1);
    if (close == std::string_view::npos || close == i + 1) return std::nullopt;
    Ref r{std::string(s.substr(i + 1, close - i - 1)), std::nullopt};
    i = close + 1;
    return r;
  }
  const std::size_t from = i;
  while (i < s.size() && isRefChar(s[i]) && !s.substr(i).starts_with("..")) ++i;
  if (i == from) return std::nullopt;
  Ref r{std::string(s.substr(from, i - from)), std::nullopt};
  // Inside the generic, a ~ with word bytes on both sides opens a second level, but only from the
  // first, so at most one nested level opens; any other ~ closes one. For `List~List~int~~` the
  // inner ~ opens, the next two close, and generic becomes `List~int~`. An unclosed or empty `~~`
  // part leaves i at the ~ and sets no generic.
  if (i < s.size() && s[i] == '~') {
    std::size_t j = i + 1;
    int depth = 1;
    while (j < s.size() && depth > 0) {
      if (s[j] == '~') {
        const bool opens = depth == 1 && isWordByte(s[j - 1]) && j + 1 < s.size() &&
                           isWordByte(s[j + 1]);
        depth += opens ? 1 : -1;
      }
      ++j;
    }
    if (depth == 0 && j - i > 2) {
      r.generic = std::string(s.substr(i + 1, j - i - 2));
      i = j;
    }
  }
  return r;
}

// A relation statement split into parts, with cardinalities and label still as views into the
// statement text.
struct RelationText {
  Ref from, to;
  End start = End::none, end = End::none;
  bool dotted = false;
  std::optional<std::string_view> fromCard, toCard;
  std::optional<std::string_view> label;
};

End startAt(std::string_view s, std::size_t& i) {
  const std::string_view rest = s.substr(i);
  // `<|` is tried before `<` so inheritance is not read as an arrow; an `o` counts as aggregation
  // only when a blank precedes it.
  if (rest.starts_with("<|")) return i += 2, End::inheritance;
  if (rest.starts_with("()")) return i += 2, End::lollipop;
  if (rest.starts_with("*")) return i += 1, End::composition;
  if (rest.starts_with("<")) return i += 1, End::arrow;
  if (rest.starts_with("o") && i > 0 && (s[i - 1] == ' ' || s[i - 1] == '\t')) return i += 1, End::aggregation;
  return End::none;
}

End endAt(std::string_view s, std::size_t& i) {
  const std::string_view rest = s.substr(i);
  if (rest.starts_with("|>")) return i += 2, End::inheritance;
  if (rest.starts_with("()")) return i += 2, End::lollipop;
  if (rest.starts_with("*")) return i += 1, End::composition;
  if (rest.starts_with(">")) return i += 1, End::arrow;
  // An `o` counts only when followed by the end, a blank or a quote, so in `A --oName` the o stays
  // the first letter of the target's id.
  if (rest.starts_with("o") &&
      (rest.size() == 1 || rest[1] == ' ' || rest[1] == '\t' || rest[1] == '"'))
    return i += 1, End::aggregation;
  return End::none;
}

// Accepts from, optional quoted cardinality, optional start marker, `--` or `..`, optional end
// marker, optional quoted cardinality, to, then optionally a colon and label, with blanks between
// parts optional. Any other trailing text means no relation. For `A "1" *-- "many" B : has` this
// gives a composition start, a solid line, cards 1 and many, and label has.
std::optional<RelationText> relationText(std::string_view s) {
  RelationText r;
  std::size_t i = 0;
  auto from = readRef(s, i);
  if (!from) return std::nullopt;
  r.from = std::move(*from);
  skipBlanks(s, i);
  r.fromCard = readQuoted(s, i);
  skipBlanks(s, i);
  const std::size_t beforeStart = i;
  r.start = startAt(s, i);
  if (s.substr(i).starts_with("--")) {
    r.dotted = false;
  } else if (s.substr(i).starts_with("..")) {
    r.dotted = true;
  } else if (r.start == End::aggregation) {
    // `o` was the start of the next word, not a marker.
    i = beforeStart;
    return std::nullopt;
  } else {
    return std::nullopt;
  }
  // Both line forms are two characters long.
  i += 2;
  r.end = endAt(s, i);
  skipBlanks(s, i);
  r.toCard = readQuoted(s, i);
  skipBlanks(s, i);
  auto to = readRef(s, i);
  if (!to) return std::nullopt;
  r.to = std::move(*to);
  skipBlanks(s, i);
  if (i < s.size()) {
    if (s[i] != ':') return std::nullopt;
    r.label = trimSpace(s.substr(i + 1));
  }
  return r;
}

// Holds the state shared across statements; statement must be called in source order and finish
// once after the last.
class Parser {
 public:
  Parser(std::string_view body, Ir& ir, Diagnostics& warnings)
      : where_(body), body_(body), ir_(ir), warnings_(warnings) {}

  void statement(const common::Statement& s) {
    const std::string_view text = trimSpace(s.text);
    // Statement text is a view into the body, so its distance from the body's start is the offset
    // that warn and place report.
    offset_ = static_cast<std::size_t>(text.data() - body_.data());
    // While a class body is open every line goes to it, so a `}` there closes the class rather
    // than a namespace.
    if (openClass_) return bodyLine(text);
    if (text == "}") {
      if (openNamespaces_.empty()) return warn(codes::syntax, "unmatched }");
      openNamespaces_.pop_back();
      return;
    }
    if (auto acc = common::accessibility(text)) {
      (acc->key == "accTitle" ? ir_.accTitle : ir_.accDescr) = std::move(acc->value);
      return;
    }
    if (startsWithWord(text, "direction")) {
      const auto d = directionWord(*afterWord(text, "direction"));
      if (!d) return warn(codes::syntax, text);
      ir_.direction = *d;
      return;
    }
    for (std::string_view word : {"click", "link", "callback"}) {
      if (startsWithWord(text, word)) return click(text, word);
    }
    if (startsWithWord(text, "namespace")) return openNamespace(text);
    if (auto rest = afterWord(text, "class")) return declare(*rest, text);
    if (text.starts_with("<<")) return annotate(text);
    if (auto rest = afterWord(text, "note")) return note(*rest, text);
    if (auto rest = afterWord(text, "classDef")) return classDef(*rest, text);
    if (auto rest = afterWord(text, "style")) return style(*rest, text);
    if (auto rest = afterWord(text, "cssClass")) return cssClass(*rest, text);
    // Relations are tried before plain `Id : member` lines, and a member line is the last resort
    // before a syntax warning; every keyword check above takes priority over both.
    if (auto r = relationText(text)) return relation(*r);
    if (memberStatement(text)) return;
    warn(codes::syntax, text);
  }

  void finish() {
    // cssClass statements are applied only now, after every class is known, so they may precede
    // the class they name; an unknown id is reported at the statement's own offset, and a name a
    // class already has is not added twice.
    for (const auto& [ids, name, offset] : cssClasses_) {
      for (std::string_view id : splitList(ids)) {
        if (Class* c = find(id)) {
          if (std::find(c->cssClasses.begin(), c->cssClasses.end(), name) == c->cssClasses.end())
            c->cssClasses.push_back(name);
        } else {
          offset_ = offset;
          warn(codes::unknownReference, id);
        }
      }
    }
    for (Relation& r : ir_.relations) {
      // A lollipop end becomes an interface only if no class of that id exists by now; each such
      // id gets one interface, placed at the first relation that needs it.
      if (r.start == End::lollipop) interfaceFor(r.from, r);
      if (r.end == End::lollipop) interfaceFor(r.to, r);
    }
    // An open class body and each open namespace count as one unclosed block each, reported at the
    // end of the source.
    const std::size_t open = (openClass_ ? 1 : 0) + openNamespaces_.size();
    if (open > 0) {
      offset_ = body_.size();
      warn(codes::unclosedBlock, std::to_string(open) + " block(s) closed at the end of the source");
    }
    // Dotted namespace ids are nested only when class.hierarchicalNamespaces is switched on.
    if (!switchSetting(ir_.config, "class", "hierarchicalNamespaces")) return;
    nestDottedNamespaces();
  }

 private:
  void warn(std::string_view code, std::string_view detail) {
    common::report(warnings_, where_, code, offset_, detail);
  }

  common::Place place() const { return where_.at(offset_); }

  Class* find(std::string_view id) {
    const auto it = classIndex_.find(id);
    return it == classIndex_.end() ? nullptr : &ir_.classes[it->second];
  }

  // Returns the class with this id, creating it at the current statement's position with its id as
  // label; the first generic seen for a class is kept.
  Class& ensure(const Ref& ref) {
    Class* c = find(ref.id);
    if (!c) {
      classIndex_.emplace(ref.id, ir_.classes.size());
      Class& made = ir_.classes.emplace_back();
      made.id = ref.id;
      made.label = Label{ref.id, false};
      const common::Place at = place();
      made.line = at.line;
      made.column = at.column;
      c = &made;
    }
    if (ref.generic && !c->generic) c->generic = ref.generic;
    return *c;
  }

  void interfaceFor(const std::string& id, const Relation& r) {
    if (find(id)) return;
    const bool known = std::any_of(ir_.interfaces.begin(), ir_.interfaces.end(),
                                   [&](const Interface& i) { return i.id == id; });
    if (!known) ir_.interfaces.push_back(Interface{id, Label{id, false}, r.line, r.column});
  }

  void bodyLine(std::string_view text) {
    std::string_view line = text;
    // A trailing } closes the body after whatever precedes it on the line is added as a member; a
    // bare } adds nothing.
    const bool closes = line.ends_with('}');
    if (closes) line = trimSpace(line.substr(0, line.size() - 1));
    if (!line.empty()) addMember(*openClass_, line);
    if (closes) openClass_.reset();
  }

  void addMember(std::size_t cls, std::string_view text) {
    Class& c = ir_.classes[cls];
    // member refuses only a `<<…>>` line, which becomes an annotation with its brackets cut off.
    if (auto m = member(text)) {
      c.members.push_back(std::move(*m));
    } else {
      c.annotations.push_back(common::decode(text.substr(2, text.size() - 4)));
    }
  }

  void click(std::string_view text, std::string_view word) {
    // click, link and callback only make sure the class exists, then warn that the statement is
    // ignored.
    std::string_view rest = afterWord(text, word).value_or(std::string_view());
    std::size_t i = 0;
    auto ref = readRef(rest, i);
    if (!ref) return warn(codes::syntax, text);
    ensure(*ref);
    warn(codes::ignoredClick, std::string(word) + " " + ref->id);
  }

  void openNamespace(std::string_view text) {
    // Accepts `namespace Id`, an optional ["label"] and an optional {, with nothing after; the
    // namespace is pushed as open whether or not the brace is written.
    std::string_view rest = afterWord(text, "namespace").value_or(std::string_view());
    std::size_t i = 0;
    auto ref = readRef(rest, i);
    if (!ref) return warn(codes::syntax, text);
    std::optional<std::string_view> label;
    skipBlanks(rest, i);
    if (rest.substr(i).starts_with("[\"")) {
      const std::size_t close = rest.find("\"]", i + 2);
      if (close == std::string_view::npos) return warn(codes::syntax, text);
      label = rest.substr(i + 2, close - i - 2);
      i = close + 2;
      skipBlanks(rest, i);
    }
    if (i < rest.size() && rest[i] == '{') ++i;
    skipBlanks(rest, i);
    if (i < rest.size()) return warn(codes::syntax, text);
    if (openNamespaces_.size() >= kMaxNamespaceDepth)
      return warn(codes::limit, "namespaces nested deeper than 32");
    // Reopening an existing id reuses its entry, so its parent stays the one from the first
    // opening; a new one takes the innermost open namespace as parent.
    std::size_t index = ir_.namespaces.size();
    for (std::size_t n = 0; n < ir_.namespaces.size(); ++n) {
      if (ir_.namespaces[n].id == ref->id) index = n;
    }
    if (index == ir_.namespaces.size()) {
      Namespace& ns = ir_.namespaces.emplace_back();
      ns.id = ref->id;
      ns.label = Label{ref->id, false};
      if (!openNamespaces_.empty()) ns.parent = ir_.namespaces[openNamespaces_.back()].id;
      const common::Place at = place();
      ns.line = at.line;
      ns.column = at.column;
    }
    // A label on any opening replaces the current one and marks it as given, which stops
    // nestDottedNamespaces from renaming it.
    if (label) {
      ir_.namespaces[index].label = common::readLabel(*label);
      ir_.namespaces[index].labelled = true;
    }
    openNamespaces_.push_back(index);
  }

  void declare(std::string_view rest, std::string_view text) {
    // After the id, any mix of ["label"], :::cssClass and <<annotation>> parts may follow, then
    // optionally a { that ends the scan; an unknown or malformed part is a syntax warning and
    // nothing is recorded.
    std::size_t i = 0;
    auto ref = readRef(rest, i);
    if (!ref) return warn(codes::syntax, text);
    std::optional<Label> label;
    std::vector<std::string> annotations;
    std::optional<std::string> cssClass;
    bool opens = false;
    std::optional<std::string_view> inner;
    while (true) {
      skipBlanks(rest, i);
      const std::string_view tail = rest.substr(i);
      if (tail.empty()) break;
      if (tail.starts_with("[\"")) {
        const std::size_t close = tail.find("\"]", 2);
        if (close == std::string_view::npos) return warn(codes::syntax, text);
        label = common::readLabel(tail.substr(2, close - 2));
        i += close + 2;
      } else if (tail.starts_with(":::")) {
        std::size_t j = 3;
        // A css class name ends at a blank, { or <.
        while (j < tail.size() && tail[j] != ' ' && tail[j] != '\t' && tail[j] != '{' &&
               tail[j] != '<')
          ++j;
        if (j == 3) return warn(codes::syntax, text);
        cssClass = std::string(tail.substr(3, j - 3));
        i += j;
      } else if (tail.starts_with("<<")) {
        const std::size_t close = tail.find(">>", 2);
        if (close == std::string_view::npos) return warn(codes::syntax, text);
        annotations.push_back(common::decode(trimSpace(tail.substr(2, close - 2))));
        i += close + 2;
      } else if (tail.starts_with("{")) {
        opens = true;
        // Text after { is a first member; a } at the end of the same line keeps the body from
        // opening, so `class A { +x }` adds `+x` and leaves no class open.
        std::string_view body = trimSpace(tail.substr(1));
        if (body.ends_with('}')) {
          opens = false;
          body = trimSpace(body.substr(0, body.size() - 1));
        }
        if (!body.empty()) inner = body;
        break;
      } else {
        return warn(codes::syntax, text);
      }
    }
    Class& c = ensure(*ref);
    // The index is taken right after ensure, since addMember and openClass_ work by index.
    const std::size_t index = static_cast<std::size_t>(&c - ir_.classes.data());
    if (label) c.label = std::move(*label);
    for (std::string& a : annotations) c.annotations.push_back(std::move(a));
    if (cssClass &&
        std::find(c.cssClasses.begin(), c.cssClasses.end(), *cssClass) == c.cssClasses.end())
      c.cssClasses.push_back(*cssClass);
    // A class keeps the first namespace it was declared in; only class statements assign one, so a
    // class only mentioned elsewhere stays outside namespaces.
    if (!c.ns && !openNamespaces_.empty()) c.ns = ir_.namespaces[openNamespaces_.back()].id;
    if (inner) addMember(index, *inner);
    if (opens) openClass_ = index;
  }

  void annotate(std::string_view text) {
    // `<<annotation>> Id` with nothing after the id; the class is created if new.
    const std::size_t close = text.find(">>");
    if (close == std::string_view::npos) return warn(codes::syntax, text);
    const std::string_view rest = trimSpace(text.substr(close + 2));
    std::size_t i = 0;
    auto ref = readRef(rest, i);
    if (!ref || i != rest.size()) return warn(codes::syntax, text);
    ensure(*ref).annotations.push_back(common::decode(trimSpace(text.substr(2, close - 2))));
  }

  void note(std::string_view rest, std::string_view text) {
    Note n;
    std::size_t i = 0;
    // `note for Id "text"` or `note "text"` with nothing after the quote; a target class is
    // created if new, and the note's index is its position, which layout turns into its node.
    if (auto target = afterWord(rest, "for")) {
      rest = *target;
      auto ref = readRef(rest, i);
      if (!ref) return warn(codes::syntax, text);
      n.forClass = ref->id;
      skipBlanks(rest, i);
    }
    const auto quoted = readQuoted(rest, i);
    if (!quoted || trimSpace(rest.substr(i)).size() > 0) return warn(codes::syntax, text);
    if (n.forClass) ensure(Ref{*n.forClass, std::nullopt});
    n.index = static_cast<int>(ir_.notes.size());
    n.label = Label{common::decode(*quoted), false};
    const common::Place at = place();
    n.line = at.line;
    n.column = at.column;
    ir_.notes.push_back(std::move(n));
  }

  void classDef(std::string_view rest, std::string_view text) {
    if (!common::defineClasses(rest, ir_.classDefs)) warn(codes::syntax, text);
  }

  void style(std::string_view rest, std::string_view text) {
    std::size_t i = 0;
    auto ref = readRef(rest, i);
    // The id must be followed by a blank before the declarations, which are appended after any
    // earlier ones for the class.
    if (!ref || i >= rest.size() || (rest[i] != ' ' && rest[i] != '\t'))
      return warn(codes::syntax, text);
    const StyleDecls decls = common::styles(trimSpace(rest.substr(i)));
    StyleDecls& style = ensure(*ref).style;
    style.insert(style.end(), decls.begin(), decls.end());
  }

  void cssClass(std::string_view rest, std::string_view text) {
    std::size_t i = 0;
    // `cssClass "A,B" name`: a quoted id list and a one-word name, stored with its offset for
    // finish to apply.
    const auto ids = readQuoted(rest, i);
    const std::string_view name = ids ? trimSpace(rest.substr(i)) : std::string_view{};
    if (!ids || name.empty() || name.find_first_of(" \t") != std::string_view::npos)
      return warn(codes::syntax, text);
    cssClasses_.push_back({std::string(*ids), std::string(name), offset_});
  }

  void relation(const RelationText& t) {
    Relation r;
    // The index is the relation's position, which layout uses as its edge index.
    r.index = static_cast<int>(ir_.relations.size());
    r.from = t.from.id;
    r.to = t.to.id;
    r.start = t.start;
    r.end = t.end;
    r.dotted = t.dotted;
    if (t.fromCard) r.fromCard = common::decode(*t.fromCard);
    if (t.toCard) r.toCard = common::decode(*t.toCard);
    if (t.label && !t.label->empty()) r.label = common::readLabel(*t.label);
    const common::Place at = place();
    r.line = at.line;
    r.column = at.column;
    // A lollipop end names an interface unless a class of that id exists by the end.
    if (t.start != End::lollipop) ensure(t.from);
    if (t.end != End::lollipop) ensure(t.to);
    ir_.relations.push_back(std::move(r));
  }

  bool memberStatement(std::string_view text) {
    std::size_t i = 0;
    // `Id : text` adds one member or annotation to the class, creating it; empty text is not a
    // member statement and so ends in a syntax warning.
    auto ref = readRef(text, i);
    if (!ref) return false;
    skipBlanks(text, i);
    if (i >= text.size() || text[i] != ':') return false;
    const std::string_view line = trimSpace(text.substr(i + 1));
    if (line.empty()) return false;
    Class& c = ensure(*ref);
    addMember(static_cast<std::size_t>(&c - ir_.classes.data()), line);
    return true;
  }

  void nestDottedNamespaces() {
    // Each namespace with no parent and a dot in its id takes as parent the namespace whose id is
    // its longest prefix ending just before a dot, and unless labelled shows only the rest: with a
    // and a.b present, a.b.c goes under a.b as c. A candidate already inside the namespace is
    // skipped so no cycle forms; parents set earlier in this loop count in that check.
    for (Namespace& ns : ir_.namespaces) {
      if (ns.parent || ns.id.find('.') == std::string::npos) continue;
      const Namespace* best = nullptr;
      for (const Namespace& other : ir_.namespaces) {
        if (&other == &ns || other.id.size() >= ns.id.size()) continue;
        if (!ns.id.starts_with(other.id) || ns.id[other.id.size()] != '.') continue;
        if (!best || other.id.size() > best->id.size()) best = &other;
      }
      if (!best || descendsFrom(*best, ns.id)) continue;
      ns.parent = best->id;
      if (!ns.labelled) ns.label = Label{ns.id.substr(best->id.size() + 1), false};
    }
  }

  // Whether `ns` lies (at any depth) inside the namespace `ancestor`.
  bool descendsFrom(const Namespace& ns, const std::string& ancestor) const {
    // Walks parent links by id, stopping at an unknown parent, and takes at most one step per
    // namespace plus one, so a parent cycle still ends.
    const Namespace* at = &ns;
    for (std::size_t steps = 0; at && at->parent && steps <= ir_.namespaces.size(); ++steps) {
      if (*at->parent == ancestor) return true;
      const auto next = std::find_if(ir_.namespaces.begin(), ir_.namespaces.end(),
                                     [&](const Namespace& n) { return n.id == *at->parent; });
      at = next == ir_.namespaces.end() ? nullptr : &*next;
    }
    return false;
  }

  // A deferred cssClass statement: raw id list, name, and the offset finish uses when it warns.
  struct CssClass {
    std::string ids, name;
    std::size_t offset;
  };

  common::Locator where_;
  std::string_view body_;
  Ir& ir_;
  Diagnostics& warnings_;
  // Byte offset of the current statement, read by warn and place.
  std::size_t offset_ = 0;
  // Index of the class whose brace body is open, if any.
  std::optional<std::size_t> openClass_;
  // Indices of open namespaces, innermost last.
  std::vector<std::size_t> openNamespaces_;
  // Class id to position in ir_.classes; std::less<> allows lookup by string_view.
  std::map<std::string, std::size_t, std::less<>> classIndex_;
  std::vector<CssClass> cssClasses_;
};

}  // namespace

std::string_view markerOf(End end) {
  // Names follow End's order; none maps to the empty string.
  constexpr std::string_view names[] = {"", "inheritance", "composition", "aggregation", "arrow",
                                        "lollipop"};
  return names[static_cast<int>(end)];
}

// A ~ opens < when the text before it ends in a word byte or >, or a literal ~ at depth 0, and a
// word byte follows; otherwise it closes an open level as >, or stays ~ when none is open. For
// `List~List~int~~` the first two open and the last two close, the final one because nothing
// follows it.
std::string generics(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '~') {
      out += c;
      continue;
    }
    const char before = out.empty() ? '\0' : out.back();
    const bool opens = (isWordByte(before) || before == '>' || (before == '~' && depth == 0)) &&
                       i + 1 < text.size() && isWordByte(text[i + 1]);
    if (opens) {
      out += '<';
      ++depth;
    } else if (depth > 0) {
      out += '>';
      --depth;
    } else {
      out += '~';
    }
  }
  return out;
}

// A line holding ( is a method: when the last ) follows the first (, the signature runs to it and
// the rest is the return type, whose first or else last character may be $ or *; `foo()$ int`
// gives a static `foo() int`. An attribute takes a classifier only from its last character. The
// shown text then gets generics converted and entity codes decoded.
std::optional<Member> member(std::string_view text) {
  const std::string_view t = trimSpace(text);
  if (t.size() >= 4 && t.starts_with("<<") && t.ends_with(">>")) return std::nullopt;
  Member m;
  auto classifierOf = [](char c) {
    return c == '$' ? Classifier::isStatic : c == '*' ? Classifier::isAbstract : Classifier::none;
  };
  std::string shown;
  if (t.find('(') != std::string_view::npos) {
    m.method = true;
    const std::size_t close = t.rfind(')');
    std::string_view signature = t, rest;
    if (close != std::string_view::npos && close > t.find('(')) {
      signature = t.substr(0, close + 1);
      rest = t.substr(close + 1);
    }
    if (!rest.empty() && classifierOf(rest.front()) != Classifier::none) {
      m.classifier = classifierOf(rest.front());
      rest.remove_prefix(1);
    } else if (!rest.empty() && classifierOf(rest.back()) != Classifier::none) {
      m.classifier = classifierOf(rest.back());
      rest.remove_suffix(1);
    }
    rest = trimSpace(rest);
    shown = std::string(signature);
    if (!rest.empty()) shown += " " + std::string(rest);
  } else {
    std::string_view attribute = t;
    if (!attribute.empty() && classifierOf(attribute.back()) != Classifier::none) {
      m.classifier = classifierOf(attribute.back());
      attribute = trimSpace(attribute.substr(0, attribute.size() - 1));
    }
    shown = std::string(attribute);
  }
  m.text = common::decode(generics(shown));
  return m;
}

ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  // A missing header leaves ir empty and returns only the warnings; otherwise title and config
  // come from the options, and every statement is fed in order before finish.
  ParseResult<Ir> out;
  const common::Split split = common::statements(body);
  if (!common::expectHeader(split, {"classDiagram", "classDiagram-v2"}, "classDiagram",
                            out.warnings))
    return out;
  Ir& ir = out.ir.emplace();
  ir.title = options.title;
  ir.config = options.config;
  Parser parser(body, ir, out.warnings);
  for (const common::Statement& s : split.statements) parser.statement(s);
  parser.finish();
  return out;
}

Counts size(const Ir& ir) {
  return {ir.classes.size() + ir.interfaces.size() + ir.notes.size(), ir.relations.size()};
}

}  // namespace pw::diagram::classes
