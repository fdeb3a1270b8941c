/*
 * Turns sequence diagram text into an Ir: parse splits the body into statements, also at
 * semicolons, checks the header, then feeds each trimmed statement and its byte offset to
 * Parser::statement and calls finish at the end. Parser tries each statement form in a fixed order
 * and makes participants on their first mention, keyed by id. Events go to the last section of the
 * innermost open block, or to the top level when no block is open. A pending create or destroy
 * attaches to the next message that names that participant. walk visits the resulting event tree
 * depth first.
 */
#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "diagnostics/codes.h"
#include "kinds/sequence/pieces.h"
#include "kinds/sequence/sequence.h"
#include "parse/parse_common.h"
#include "source/source.h"
#include "text/codepoints.h"

namespace pw::diagram::sequence {

namespace {

// Blocks deeper than kMaxDepth are refused with a limit warning, and ids are cut to kMaxIdPoints
// code points.
constexpr std::size_t kMaxDepth = 32;
constexpr std::size_t kMaxIdPoints = 200;

Label plain(std::string_view text) {
  return Label{common::decode(trimSpace(text)), false};
}

// Steps one code point at a time using the lengths decodeAt reports and keeps the first 200, so
// two ids that differ only after that point name the same participant.
std::string cutId(std::string_view id) {
  id = trimSpace(id);
  std::size_t i = 0;
  for (std::size_t points = 0; i < id.size() && points < kMaxIdPoints; ++points) {
    std::size_t length = 0;
    decodeAt(id, i, &length);
    i += length;
  }
  return std::string(id.substr(0, i));
}

// from_chars rejects a leading '+', so it is skipped here; "+5" gives 5, while "5x", "" and "+"
// alone give nullopt, as does any value out of range.
std::optional<std::int64_t> integer(std::string_view word) {
  std::int64_t value = 0;
  const char* first = word.data();
  if (word.starts_with('+')) ++first;
  const auto [end, error] = std::from_chars(first, word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || first == end) return std::nullopt;
  return value;
}

// On overflow the sum clamps towards the sign of b, so numbering near INT64_MAX stays there
// instead of wrapping.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? INT64_MAX : INT64_MIN;
}

struct BlockWord {
  std::string_view word;
  BlockType type;
};
// Scanned in order and the first matching word wins.
constexpr BlockWord kOpeners[] = {
    {"loop", BlockType::Loop},    {"alt", BlockType::Alt},   {"opt", BlockType::Opt},
    {"par_over", BlockType::Par}, {"par", BlockType::Par},   {"critical", BlockType::Critical},
    {"break", BlockType::Break},  {"rect", BlockType::Rect},
};
// Each section word is valid only directly inside a block of the paired type.
constexpr BlockWord kSections[] = {
    {"else", BlockType::Alt}, {"and", BlockType::Par}, {"option", BlockType::Critical}};

class Parser {
 public:
  Parser(std::string_view body, Ir& ir, Diagnostics& warnings)
      : ir_(ir), warnings_(warnings), where_(body) {}

  // The order of the checks matters: accessibility and title come first, `create` is tried before
  // a plain declaration, and a message is the last form tried.
  void statement(std::string_view text, std::size_t offset) {
    offset_ = offset;
    line_ = where_.at(offset).line;
    if (auto acc = common::accessibility(text)) {
      (acc->key == "accTitle" ? ir_.accTitle : ir_.accDescr) = std::move(acc->value);
      return;
    }
    // "title" counts only when it ends the statement or is followed by a colon or blank, so
    // "title: Hi" sets the title to "Hi", a bare "title" clears it, and "titles" falls through to
    // the later checks.
    if (text.starts_with("title") &&
        (text.size() == 5 || text[5] == ':' || text[5] == ' ' || text[5] == '\t')) {
      const std::string_view rest =
          trimSpace(text.substr(text.size() > 5 && text[5] == ':' ? 6 : 5));
      ir_.title = rest.empty() ? std::nullopt : std::optional<std::string>(common::decode(rest));
      return;
    }
    if (auto numbering = pieces::afterWord(text, "autonumber")) return autonumber(*numbering, text);
    if (link(text)) return;
    if (auto created = pieces::afterWord(text, "create")) {
      if (!declare(*created, true)) warn(codes::syntax, text);
      return;
    }
    if (startsDeclaration(text)) {
      if (!declare(text, false)) warn(codes::syntax, text);
      return;
    }
    // A destroy with no id falls through to the later checks; otherwise the participant is marked,
    // and the next message naming it carries the destruction.
    if (auto gone = pieces::afterWord(text, "destroy"); gone && !gone->empty()) {
      const int p = participant(*gone);
      ir_.participants[std::size_t(p)].destroyed = true;
      pendingDestroy_.insert(p);
      return;
    }
    if (auto box = pieces::afterWord(text, "box")) return openBox(*box);
    if (auto on = pieces::afterWord(text, "activate"); on && !on->empty())
      return add(Event{Activation{participant(*on), true}});
    if (auto off = pieces::afterWord(text, "deactivate"); off && !off->empty())
      return add(Event{Activation{participant(*off), false}});
    if (auto rest = pieces::afterWord(text, "note", true)) {
      if (!note(*rest)) warn(codes::syntax, text);
      return;
    }
    if (text == "end") return end();
    // Remaining forms are tried as block opener, then section word, then message; a statement
    // matching none of them is reported.
    if (!openBlock(text) && !section(text) && !message(text)) warn(codes::syntax, text);
  }

  // Unclosed blocks are reported together at lastLine; an open box is reported at its own
  // position.
  void finish(int lastLine) {
    if (!open_.empty()) {
      warnings_.push_back(
          Diagnostic{codes::unclosedBlock, lastLine, 1,
                     std::to_string(open_.size()) + " block(s) closed at the end of the source"});
    }
    if (box_) {
      const Box& b = ir_.boxes[std::size_t(*box_)];
      warnings_.push_back(Diagnostic{codes::unclosedBlock, b.line, b.column,
                                     "box closed at the end of the source"});
    }
  }

 private:
  void warn(std::string_view code, std::string_view detail) {
    common::report(warnings_, where_, code, offset_, detail);
  }

  std::vector<Event>& events() {
    return open_.empty() ? ir_.events : open_.back()->sections.back().events;
  }
  void add(Event event) { events().push_back(std::move(event)); }

  // Looks up the cut id, or makes a participant labelled with the id, placed at the current
  // statement and added to the open box, if there is one.
  int participant(std::string_view rawId) {
    std::string id = cutId(rawId);
    const auto found = index_.find(id);
    if (found != index_.end()) return found->second;
    const int p = static_cast<int>(ir_.participants.size());
    const common::Place place = where_.at(offset_);
    Participant made;
    made.label = Label{id, false};
    made.id = id;
    made.box = box_;
    made.line = place.line;
    made.column = place.column;
    if (box_) ir_.boxes[std::size_t(*box_)].participants.push_back(id);
    index_.emplace(std::move(id), p);
    ir_.participants.push_back(std::move(made));
    return p;
  }

  void autonumber(std::string_view rest, std::string_view text) {
    // "off" also forgets the next number, so a later bare "autonumber" restarts at 1.
    if (rest == "off") {
      numbering_ = false;
      next_.reset();
      return;
    }
    // "autonumber" resumes at the previous next number, or 1 if there is none; "autonumber 10"
    // starts at 10 with step 1; "autonumber 10 5" uses step 5; an unreadable number warns and
    // leaves numbering unchanged.
    std::optional<std::int64_t> start, step;
    const std::size_t gap = rest.find_first_of(" \t");
    if (!rest.empty()) {
      start = integer(rest.substr(0, gap));
      if (gap != std::string_view::npos) step = integer(trimSpace(rest.substr(gap)));
      if (!start || (gap != std::string_view::npos && !step)) {
        warn(codes::syntax, text);
        return;
      }
    }
    numbering_ = true;
    next_ = start ? *start : next_.value_or(1);
    step_ = step.value_or(1);
  }

  // `link`/`links` ID `:` …: the participant is made, the address is not drawn.
  bool link(std::string_view text) {
    for (std::string_view word : {"link", "links"}) {
      const auto rest = pieces::afterWord(text, word);
      if (!rest) continue;
      const std::size_t colon = rest->find(':');
      // Returning false lets statement try the remaining forms on this text.
      if (colon == std::string_view::npos) return false;
      const std::string_view id = trimSpace(rest->substr(0, colon));
      if (id.empty()) return false;
      participant(id);
      warn(codes::ignoredLink, std::string(word) + " " + std::string(id));
      return true;
    }
    return false;
  }

  static bool startsDeclaration(std::string_view text) {
    return pieces::afterWord(text, "participant") || pieces::afterWord(text, "actor");
  }

  // The `actor` keyword selects the actor kind; the kind set here is overridden by a valid
  // metadata type, and a non-empty alias replaces any metadata alias because it is applied
  // afterwards.
  bool declare(std::string_view text, bool create) {
    const bool actor = pieces::afterWord(text, "actor").has_value();
    const auto spec = pieces::afterWord(text, actor ? "actor" : "participant");
    if (!spec) return false;
    const auto d = pieces::declaration(*spec);
    if (!d) return false;
    const int p = participant(d->id);
    Participant& who = ir_.participants[std::size_t(p)];
    who.kind = actor ? kActor : kParticipant;
    if (d->metadata) metadata(*d->metadata, who);
    if (d->alias && !d->alias->empty()) who.label = plain(*d->alias);
    if (create) {
      who.created = true;
      pendingCreate_.insert(p);
    }
    return true;
  }

  void metadata(std::string_view text, Participant& who) {
    // A known type name's position in KINDS becomes the participant's kind; an unknown name is
    // only warned about.
    const std::optional<Value> meta = parseLoose(text);
    if (!meta || !meta->isObject()) {
      warn(codes::syntax, "unreadable participant metadata");
      return;
    }
    if (const Value* type = meta->find("type"); type && type->isString()) {
      const auto kind = std::find(KINDS.begin(), KINDS.end(), type->asString());
      if (kind == KINDS.end())
        warn(codes::attributeIgnored, "type " + type->asString());
      else
        who.kind = static_cast<int>(kind - KINDS.begin());
    }
    if (const Value* alias = meta->find("alias"); alias && alias->isString())
      who.label = plain(alias->asString());
  }

  // Only one box can be open; a nested one is refused and its statement dropped, and participants
  // first mentioned before its `end` join it.
  void openBox(std::string_view rest) {
    if (box_) {
      warn(codes::syntax, "nested box");
      return;
    }
    const pieces::BoxHead head = pieces::boxHead(rest);
    const common::Place place = where_.at(offset_);
    Box b;
    if (head.colour) b.fill = std::string(*head.colour);
    if (!head.label.empty()) b.label = plain(head.label);
    b.line = place.line;
    b.column = place.column;
    box_ = static_cast<int>(ir_.boxes.size());
    ir_.boxes.push_back(std::move(b));
  }

  // Accepts "left of", "right of" or "over", then ids before a colon; over allows two ids and the
  // others one, so "note over A,B: hi" is accepted and "note left of A,B: hi" is not.
  bool note(std::string_view rest) {
    Placement placement;
    std::optional<std::string_view> after;
    if (auto left = pieces::afterWord(rest, "left", true)) {
      placement = Placement::Left;
      after = pieces::afterWord(*left, "of", true);
    } else if (auto right = pieces::afterWord(rest, "right", true)) {
      placement = Placement::Right;
      after = pieces::afterWord(*right, "of", true);
    } else {
      placement = Placement::Over;
      after = pieces::afterWord(rest, "over", true);
    }
    if (!after) return false;
    const std::size_t colon = after->find(':');
    if (colon == std::string_view::npos) return false;
    std::vector<std::string_view> ids;
    std::string_view list = after->substr(0, colon);
    for (std::size_t from = 0;;) {
      // With no comma, npos makes substr run to the end, and the loop stops after this last id.
      const std::size_t comma = list.find(',', from);
      ids.push_back(trimSpace(list.substr(from, comma - from)));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    const std::size_t most = placement == Placement::Over ? 2 : 1;
    const bool blank = std::any_of(ids.begin(), ids.end(), [](auto id) { return id.empty(); });
    // The note index is taken only after validation, so rejected notes leave no gap in the
    // numbering.
    if (ids.size() > most || blank) return false;
    Note n;
    n.index = ir_.counts.notes++;
    n.placement = placement;
    for (std::string_view id : ids) n.participants.push_back(participant(id));
    n.label = plain(after->substr(colon + 1));
    add(Event{std::move(n)});
    return true;
  }

  // An open block is closed before the box, so `end` inside a box first closes the blocks opened
  // within it.
  void end() {
    if (!open_.empty()) {
      open_.pop_back();
    } else if (box_) {
      box_.reset();
    } else {
      warn(codes::syntax, "end without an open block");
    }
  }

  bool openBlock(std::string_view text) {
    for (const BlockWord& w : kOpeners) {
      const auto rest = pieces::afterWord(text, w.word);
      if (!rest) continue;
      // Returning true consumes the statement without adding the block, so its later `end` is then
      // reported as unmatched or closes an outer block.
      if (open_.size() >= kMaxDepth) {
        warn(codes::limit, "blocks nested deeper than 32");
        return true;
      }
      Block b;
      b.index = ir_.counts.blocks++;
      b.type = w.type;
      Section first;
      first.line = line_;
      if (w.type == BlockType::Rect) {
        // A rect's text must be a colour; otherwise it warns but still opens the block, with no
        // fill.
        if (common::isColour(*rest))
          b.fill = std::string(*rest);
        else
          warn(codes::syntax, text);
      } else {
        first.label = plain(*rest);
      }
      b.sections.push_back(std::move(first));
      std::vector<Event>& list = events();
      list.push_back(Event{std::move(b)});
      // The pointer stays valid because, while this block is open, new events go into its own
      // sections rather than into the list that holds it.
      open_.push_back(&std::get<Block>(list.back().item));
      return true;
    }
    return false;
  }

  bool section(std::string_view text) {
    for (const BlockWord& w : kSections) {
      const auto rest = pieces::afterWord(text, w.word);
      if (!rest) continue;
      // A section word outside a block of its type is warned about and still consumed, e.g. "else"
      // inside a loop.
      if (open_.empty() || open_.back()->type != w.type) {
        warn(codes::syntax,
             std::string(w.word) + " outside " + std::string(kBlockTypes[std::size_t(w.type)]));
        return true;
      }
      open_.back()->sections.push_back(Section{plain(*rest), {}, line_});
      return true;
    }
    return false;
  }

  bool message(std::string_view text) {
    const auto m = pieces::message(text);
    if (!m) return false;
    Message out;
    out.index = ir_.counts.messages++;
    out.from = participant(m->from);
    out.to = participant(m->to);
    out.stroke = m->stroke;
    out.start = m->start;
    out.end = m->end;
    out.centralStart = m->centralStart;
    out.centralEnd = m->centralEnd;
    out.activate = m->activate;
    out.deactivate = m->deactivate;
    out.label = plain(m->label);
    if (numbering_) {
      // Numbers advance by the step with saturation, so autonumber 1 2 gives 1, 3, 5.
      out.number = next_.value_or(1);
      next_ = saturatingAdd(*out.number, step_);
    }
    // The first message naming a created participant creates it when it receives it.
    if (pendingCreate_.erase(out.to) && out.to != out.from) out.create = true;
    pendingCreate_.erase(out.from);
    // The receiver is checked first; erase short-circuits, so when both sides are pending only the
    // receiver is destroyed and the sender stays pending.
    if (pendingDestroy_.erase(out.to))
      out.destroy = Destroy::To;
    else if (pendingDestroy_.erase(out.from))
      out.destroy = Destroy::From;
    const common::Place place = where_.at(offset_);
    out.line = place.line;
    out.column = place.column;
    add(Event{std::move(out)});
    return true;
  }

  Ir& ir_;
  Diagnostics& warnings_;
  common::Locator where_;
  std::size_t offset_ = 0;
  int line_ = 0;
  // index_ maps a cut id to its participant index; box_ is the index of the open box.
  std::unordered_map<std::string, int> index_;
  std::optional<int> box_;
  std::vector<Block*> open_;  // innermost last; each lives in its parent's last section
  bool numbering_ = false;
  std::optional<std::int64_t> next_;
  std::int64_t step_ = 1;
  std::unordered_set<int> pendingCreate_, pendingDestroy_;
};

}  // namespace

// Without the header, out.ir is never set and only the warnings are returned; title and config
// come from the options, and a title statement overrides that title.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> out;
  const common::Split split = common::statements(body, {.semicolons = true});
  if (!common::expectHeader(split, {"sequenceDiagram"}, "sequenceDiagram", out.warnings))
    return out;
  Ir& ir = out.ir.emplace();
  ir.title = options.title;
  ir.config = options.config;
  Parser parser(body, ir, out.warnings);
  for (const common::Statement& s : split.statements) {
    const std::string_view text = trimSpace(s.text);
    if (text.empty()) continue;
    // The offset assumes each statement's text points into body.
    parser.statement(text, static_cast<std::size_t>(text.data() - body.data()));
  }
  // Unclosed blocks are reported at the last statement's line, or at the header's line when there
  // are no statements.
  parser.finish(split.statements.empty() ? split.header->line : split.statements.back().line);
  return out;
}

// The first count is all elements (participants, notes and blocks); the second is messages.
Counts size(const Ir& ir) {
  return {ir.participants.size() + std::size_t(ir.counts.notes) + std::size_t(ir.counts.blocks),
          std::size_t(ir.counts.messages)};
}

// Visits events in pre-order, top-level events at depth 0 and the events of a block's sections one
// level deeper than the block.
void walk(const std::vector<Event>& events, const std::function<void(const Event&, int)>& visit) {
  const std::function<void(const std::vector<Event>&, int)> at = [&](const std::vector<Event>& list,
                                                                     int depth) {
    for (const Event& e : list) {
      visit(e, depth);
      if (const Block* b = std::get_if<Block>(&e.item)) {
        for (const Section& s : b->sections) at(s.events, depth + 1);
      }
    }
  };
  at(events, 0);
}

}  // namespace pw::diagram::sequence
