/*
 * Parses the body of a state diagram into states, transitions, notes, classes and styles,
 * reporting problems as warnings. parse() checks the header, then a Parser walks the statements
 * once, tracking open composites on a stack so new states, [*] endpoints and directions belong to
 * the innermost open region. States are created on first mention and looked up by id; class
 * statements are stored and applied in finish(), after every statement has been read. Composites
 * left open at the end are closed with a warning.
 */
#include <algorithm>
#include <map>

#include "diagnostics/codes.h"
#include "kinds/state/state.h"
#include "parse/parse_common.h"
#include "parse/words.h"
#include "text/codepoints.h"

namespace pw::diagram::state {

namespace {

using common::afterWord;
using common::skipBlanks;
using common::startsWithWord;

// Deepest nesting openComposite allows.
constexpr std::size_t kMaxDepth = 32;

bool isIdChar(char c) {
  return common::isWordByte(c) || c == '.' || c == '$' || c == '-';
}

// A statement without its trailing comment (white space, `%%`, not followed by `{`).
std::string_view withoutComment(std::string_view text) {
  for (std::size_t at = text.find("%%"); at != std::string_view::npos; at = text.find("%%", at + 2)) {
    // A %% counts only after a space or tab and not before {, so "A --> B %% x" becomes "A --> B"
    // while "A%%x" stays whole.
    const bool spaced = at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t');
    if (spaced && !text.substr(at + 2).starts_with("{")) return trimSpace(text.substr(0, at));
  }
  return text;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  // Only a is lowered, so b must already be lower case: "End Note" matches "end note".
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? char(x - 'A' + 'a') : x) == y;
         });
}

bool startsNoCase(std::string_view text, std::string_view lowerWord) {
  return text.size() >= lowerWord.size() && equalsNoCase(text.substr(0, lowerWord.size()), lowerWord);
}

// An id of state characters at `i`; `[*]` as itself.
std::optional<std::string_view> readId(std::string_view s, std::size_t& i) {
  if (s.substr(i).starts_with("[*]")) {
    i += 3;
    return s.substr(i - 3, 3);
  }
  const std::size_t from = i;
  while (i < s.size() && isIdChar(s[i]) && !s.substr(i).starts_with("-->")) ++i;
  if (i == from) return std::nullopt;
  return s.substr(from, i - from);
}

// `:::CLASS` at `i`.
std::optional<std::string_view> readClass(std::string_view s, std::size_t& i) {
  if (!s.substr(i).starts_with(":::")) return std::nullopt;
  std::size_t j = i + 3;
  while (j < s.size() && isIdChar(s[j])) ++j;
  if (j == i + 3) return std::nullopt;
  const std::string_view name = s.substr(i + 3, j - i - 3);
  i = j;
  return name;
}

std::optional<Kind> kindMarker(std::string_view text) {
  for (auto [written, kind] : std::initializer_list<std::pair<std::string_view, Kind>>{
           {"<<choice>>", Kind::choice}, {"<<fork>>", Kind::fork}, {"<<join>>", Kind::join},
           {"[[choice]]", Kind::choice}, {"[[fork]]", Kind::fork}, {"[[join]]", Kind::join}}) {
    if (text == written) return kind;
  }
  return std::nullopt;
}

class Parser {
 public:
  Parser(std::string_view body, Ir& ir, Diagnostics& warnings)
      : where_(body), body_(body), ir_(ir), warnings_(warnings) {}

  void run(const std::vector<common::Statement>& statements) {
    for (std::size_t k = 0; k < statements.size(); ++k) {
      const std::string_view raw = trimSpace(statements[k].text);
      // offset_ marks where the statement starts in body, for warnings and for the line and column
      // of what it creates.
      offset_ = static_cast<std::size_t>(raw.data() - body_.data());
      const std::string_view text = withoutComment(raw);
      // Notes come first because a multi-line note takes following statements; note() returns the
      // last one it used.
      if (isNoteStart(text)) {
        k = note(text, statements, k);
        continue;
      }
      statement(text);
    }
    finish();
  }

 private:
  void warn(std::string_view code, std::string_view detail) {
    common::report(warnings_, where_, code, offset_, detail);
  }

  // The innermost open composite and its last region. Example: inside Comp after one -- the scope
  // is "Comp#1".
  std::optional<std::string> scope() const {
    if (open_.empty()) return std::nullopt;
    const State& c = ir_.states[open_.back()];
    return c.id + "#" + std::to_string(c.regions - 1);
  }

  // A new state takes the current scope and position, so its first mention decides where it lives.
  State& ensure(std::string_view id) {
    const auto it = index_.find(id);
    if (it != index_.end()) return ir_.states[it->second];
    index_.emplace(std::string(id), ir_.states.size());
    State& s = ir_.states.emplace_back();
    s.id = std::string(id);
    s.label = Label{s.id, false};
    s.scope = scope();
    const common::Place at = where_.at(offset_);
    s.line = at.line;
    s.column = at.column;
    return s;
  }

  // The region's start or end point for `[*]`, else the state.
  State& endpoint(std::string_view id, bool left) {
    // Each region has one start and one end state named after its scope, such as "Comp#0::start"
    // or "root::end"; the kind is set only when the state is new.
    if (id != "[*]") return ensure(id);
    const std::string name = scope().value_or("root") + (left ? "::start" : "::end");
    const bool made = !index_.count(name);
    State& s = ensure(name);
    if (made) {
      s.kind = left ? Kind::start : Kind::end;
      s.label = Label{};
    }
    return s;
  }

  void statement(std::string_view text) {
    if (text.empty()) return;
    if (auto acc = common::accessibility(text)) {
      (acc->key == "accTitle" ? ir_.accTitle : ir_.accDescr) = std::move(acc->value);
      return;
    }
    // Order matters: transitions are tried before descriptions, since a labelled transition also
    // contains ':'. A bare id, with an optional :::class, just declares the state.
    if (startsWithWord(text, "direction")) {
      const auto d = common::directionWord(*afterWord(text, "direction"));
      if (!d) return warn(codes::syntax, text);
      (open_.empty() ? ir_.direction : ir_.states[open_.back()].direction.emplace()) = *d;
      return;
    }
    if (text == "}") {
      if (open_.empty()) return warn(codes::syntax, "unmatched }");
      open_.pop_back();
      return;
    }
    if (text == "--") {
      if (open_.empty()) return warn(codes::syntax, "-- outside a composite state");
      ++ir_.states[open_.back()].regions;
      return;
    }
    if (auto rest = afterWord(text, "classDef")) return classDef(*rest, text);
    if (auto rest = afterWord(text, "class")) return classStatement(*rest, text);
    if (auto rest = afterWord(text, "style")) return style(*rest, text);
    if (auto rest = afterWord(text, "state")) return declare(*rest, text);
    if (transition(text)) return;
    if (description(text)) return;
    std::size_t i = 0;
    const auto id = readId(text, i);
    if (id && *id != "[*]") {
      const auto cls = readClass(text, i);
      if (i == text.size()) {
        State& s = ensure(*id);
        if (cls) addClass(s, *cls);
        return;
      }
    }
    warn(codes::syntax, text);
  }

  static void addClass(State& s, std::string_view name) {
    if (std::find(s.cssClasses.begin(), s.cssClasses.end(), name) == s.cssClasses.end())
      s.cssClasses.emplace_back(name);
  }

  void openComposite(State& s) {
    if (open_.size() >= kMaxDepth) return warn(codes::limit, "composite states nested deeper than 32");
    s.composite = true;
    s.kind = Kind::state;
    // An index is kept, not a reference, because ir_.states grows and can move its elements.
    open_.push_back(static_cast<std::size_t>(&s - ir_.states.data()));
  }

  // Accepts state "label" as Id, state Id as "label", state Id <<marker>> and state Id : text,
  // each with an optional :::class and a trailing { that opens a composite.
  void declare(std::string_view rest, std::string_view text) {
    bool opens = false;
    if (rest.ends_with('{')) {
      opens = true;
      rest = trimSpace(rest.substr(0, rest.size() - 1));
    }
    std::size_t i = 0;
    std::optional<std::string_view> label, id;
    if (rest.starts_with('"')) {
      label = common::readQuoted(rest, i);
      skipBlanks(rest, i);
      if (!label || !startsWithWord(rest.substr(i), "as")) return warn(codes::syntax, text);
      i += 2;
      skipBlanks(rest, i);
      id = readId(rest, i);
    } else {
      id = readId(rest, i);
      skipBlanks(rest, i);
      if (startsWithWord(rest.substr(i), "as")) {
        i += 2;
        skipBlanks(rest, i);
        label = common::readQuoted(rest, i);
        if (!label) return warn(codes::syntax, text);
      }
    }
    if (!id || *id == "[*]") return warn(codes::syntax, text);
    const std::optional<std::string_view> cls = readClass(rest, i);
    skipBlanks(rest, i);
    const std::string_view tail = rest.substr(i);
    std::optional<Kind> kind;
    if (!tail.empty()) {
      kind = kindMarker(tail);
      if (!kind || label) {
        // `state Id : description` is a description of the state.
        if (tail.starts_with(':') && !label) return addDescription(ensure(*id), tail.substr(1));
        return warn(codes::syntax, text);
      }
    }
    State& s = ensure(*id);
    // The label is re-quoted so readLabel reads it in its quoted form.
    if (label) s.label = common::readLabel("\"" + std::string(*label) + "\"");
    if (kind) {
      s.kind = *kind;
      s.label = Label{};
    }
    if (cls) addClass(s, *cls);
    if (opens) openComposite(s);
  }

  bool transition(std::string_view text) {
    const std::size_t arrow = text.find("-->");
    if (arrow == std::string_view::npos) return false;
    std::size_t i = 0;
    const auto from = readId(text, i);
    const auto fromClass = readClass(text, i);
    skipBlanks(text, i);
    // The id, class and blanks must end exactly at the first -->; returning false lets other forms
    // try the text.
    if (!from || i != arrow) return false;
    i += 3;
    skipBlanks(text, i);
    const auto to = readId(text, i);
    const auto toClass = readClass(text, i);
    skipBlanks(text, i);
    if (!to || (i < text.size() && text[i] != ':')) return false;
    State& a = endpoint(*from, true);
    if (fromClass) addClass(a, *fromClass);
    // The id is copied before the second endpoint call, which may add a state and move the one a
    // refers to.
    const std::string fromId = a.id;
    State& b = endpoint(*to, false);
    if (toClass) addClass(b, *toClass);
    Transition t;
    t.index = static_cast<int>(ir_.transitions.size());
    t.from = fromId;
    t.to = b.id;
    if (i < text.size()) {
      // An empty text after ':' leaves the transition unlabelled.
      const std::string_view label = trimSpace(text.substr(i + 1));
      if (!label.empty()) t.label = common::readLabel(label);
    }
    const common::Place at = where_.at(offset_);
    t.line = at.line;
    t.column = at.column;
    ir_.transitions.push_back(std::move(t));
    return true;
  }

  void addDescription(State& s, std::string_view text) {
    const std::string line = common::decode(trimSpace(text));
    if (!line.empty()) s.descriptions.push_back(line);
  }

  bool description(std::string_view text) {
    std::size_t i = 0;
    const auto id = readId(text, i);
    skipBlanks(text, i);
    if (!id || *id == "[*]" || i >= text.size() || text[i] != ':' || text.substr(i).starts_with(":::"))
      return false;
    addDescription(ensure(*id), text.substr(i + 1));
    return true;
  }

  static bool isNoteStart(std::string_view text) {
    return startsNoCase(text, "note ") &&
           (startsNoCase(trimSpace(text.substr(5)), "left of ") ||
            startsNoCase(trimSpace(text.substr(5)), "right of "));
  }

  // A note on one line or up to `end note`; the index of the last statement it takes.
  std::size_t note(std::string_view text, const std::vector<common::Statement>& all, std::size_t k) {
    // The words left/right and of were checked by isNoteStart. With ':' the rest of the line is
    // the label; otherwise following statements up to "end note" are joined with <br>. With no end
    // the warning points at the source's end and the returned index ends run()'s loop.
    std::string_view rest = trimSpace(text.substr(5));
    Note n;
    n.side = startsNoCase(rest, "left") ? Side::left : Side::right;
    rest = trimSpace(rest.substr(n.side == Side::left ? 4 : 5));
    rest = trimSpace(rest.substr(2));  // "of"
    std::size_t i = 0;
    const auto id = readId(rest, i);
    skipBlanks(rest, i);
    if (!id || *id == "[*]" || (i < rest.size() && rest[i] != ':')) {
      warn(codes::syntax, text);
      return k;
    }
    const common::Place at = where_.at(offset_);
    std::string label;
    if (i < rest.size()) {
      label = std::string(trimSpace(rest.substr(i + 1)));
    } else {
      std::size_t j = k + 1;
      for (; j < all.size() && !equalsNoCase(trimSpace(all[j].text), "end note"); ++j)
        label += (label.empty() ? "" : "<br>") + std::string(trimSpace(all[j].text));
      if (j == all.size()) {
        offset_ = body_.size();
        warn(codes::unclosedBlock, "note closed at the end of the source");
      }
      k = j;
    }
    n.index = static_cast<int>(ir_.notes.size());
    n.state = ensure(*id).id;
    n.label = Label{common::decode(label), false};
    n.line = at.line;
    n.column = at.column;
    ir_.notes.push_back(std::move(n));
    return k;
  }

  void classDef(std::string_view rest, std::string_view text) {
    if (!common::defineClasses(rest, ir_.classDefs)) warn(codes::syntax, text);
  }

  void classStatement(std::string_view rest, std::string_view text) {
    // The last blank splits the id list from the class name; the scope is kept so a new state
    // created in finish() lands there.
    const std::size_t gap = rest.find_last_of(" \t");
    if (gap == std::string_view::npos) return warn(codes::syntax, text);
    classes_.push_back({std::string(rest.substr(0, gap)), std::string(trimSpace(rest.substr(gap))),
                        scope()});
  }

  void style(std::string_view rest, std::string_view text) {
    std::size_t i = 0;
    const auto id = readId(rest, i);
    if (!id || *id == "[*]" || i >= rest.size()) return warn(codes::syntax, text);
    const StyleDecls decls = common::styles(trimSpace(rest.substr(i)));
    StyleDecls& style = ensure(*id).style;
    style.insert(style.end(), decls.begin(), decls.end());
  }

  void finish() {
    for (const auto& [ids, name, at] : classes_) {
      for (std::string_view id : common::splitList(ids)) {
        if (!index_.count(id)) {
          // Created where the `class` statement stood.
          const auto saved = open_;
          open_.clear();
          State& s = ensure(id);
          s.scope = at;
          open_ = saved;
        }
        addClass(ir_.states[index_.find(id)->second], name);
      }
    }
    if (!open_.empty()) {
      offset_ = body_.size();
      warn(codes::unclosedBlock,
           std::to_string(open_.size()) + " composite state(s) closed at the end of the source");
    }
  }

  struct ClassUse {
    std::string ids, name;
    std::optional<std::string> scope;
  };

  common::Locator where_;
  std::string_view body_;
  Ir& ir_;
  Diagnostics& warnings_;
  std::size_t offset_ = 0;
  std::vector<std::size_t> open_;  // open composites, innermost last
  // std::less<> lets lookups use a string_view without building a string.
  std::map<std::string, std::size_t, std::less<>> index_;
  std::vector<ClassUse> classes_;
};

}  // namespace

std::string_view name(Kind kind) {
  constexpr std::string_view names[] = {"state", "start", "end", "choice", "fork", "join"};
  return names[static_cast<int>(kind)];
}

ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> out;
  const common::Split split = common::statements(body);
  // On a wrong header the result holds warnings and no ir.
  if (!common::expectHeader(split, {"stateDiagram", "stateDiagram-v2"}, "stateDiagram", out.warnings))
    return out;
  Ir& ir = out.ir.emplace();
  ir.title = options.title;
  ir.config = options.config;
  Parser(body, ir, out.warnings).run(split.statements);
  return out;
}

Counts size(const Ir& ir) {
  // Notes count with states as nodes; transitions are the edges.
  return {ir.states.size() + ir.notes.size(), ir.transitions.size()};
}

}  // namespace pw::diagram::state
