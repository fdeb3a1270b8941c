/*
 * Parses flowchart source into an `Ir`. `parse` splits the body into statements and requires the
 * first to be a flowchart header, whose trailing text is treated as a statement. Each following
 * statement goes through `Parser::statement`, and `finish` runs at the end. `statement` handles
 * keyword statements directly, records style, class and linkStyle statements for later, and reads
 * anything else as a chain of node groups joined by links. While subgraphs are open,
 * `ClusterState` collects the ids each one names; membership is settled when it closes. `finish`
 * applies the recorded statements, removes nodes that share a subgraph's id and collapses
 * clusters, in that order.
 */
#include "kinds/flowchart/parse.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "diagnostics/codes.h"
#include "kinds/flowchart/syntax.h"
#include "parse/parse_common.h"
#include "svg/shape_names.h"
#include "text/codepoints.h"

namespace pw::diagram::flowchart {

namespace {

// Subgraphs opened beyond this depth become placeholders that only count their `end`. This also
// bounds the ancestor walk in `collapse`.
constexpr std::size_t kMaxNesting = 32;
// Longer links are capped to this span, with a limit warning.
constexpr int kMaxLinkLength = 16;

using common::Entities;
using namespace syntax;

// A linear search, so the list keeps first-occurrence order.
template <typename List, typename Item>
void addOnce(List& list, const Item& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.emplace_back(item);
}

bool hasKey(const std::vector<Attr>& attrs, std::string_view key) {
  return std::any_of(attrs.begin(), attrs.end(), [&](const Attr& a) { return a.key == key; });
}

// ---- The parser ----

// `s` starts with `word` followed by white space: the rest after the word, else nullopt.
std::optional<std::string_view> keyword(std::string_view s, std::string_view word) {
  // The word must be followed by white space, so `keyword("classDef x", "class")` fails because
  // 'D' follows. A word standing alone is matched by the equality checks in `statement`.
  if (!s.starts_with(word) || !isSpaceAt(s, word.size())) return std::nullopt;
  return trimSpace(s.substr(word.size()));
}
// The first white-space free word of `s` and the trimmed rest.
std::pair<std::string_view, std::string_view> firstWord(std::string_view s) {
  // For example, "a,b stroke-width:2px" gives {"a,b", "stroke-width:2px"}.
  std::size_t i = 0;
  while (i < s.size() && !isSpaceAt(s, i)) ++i;
  return {s.substr(0, i), trimSpace(s.substr(i))};
}
// Directions of the header; `arrows` adds its one-character forms.
std::optional<Direction> directionOf(std::string_view word, bool arrows) {
  // The one-character arrow forms are accepted only in the header; `direction` statements pass
  // false.
  if (word == "TB" || word == "TD" || (arrows && word == "v")) return Direction::TB;
  if (word == "BT" || (arrows && word == "^")) return Direction::BT;
  if (word == "LR" || (arrows && word == ">")) return Direction::LR;
  if (word == "RL" || (arrows && word == "<")) return Direction::RL;
  return std::nullopt;
}

class Parser {
 public:
  Parser(std::string_view body, Ir& ir, Diagnostics& warnings)
      : body_(body), where_(body), ir_(ir), warnings_(warnings) {}

  void statement(std::string_view s);
  void finish();

 private:
  // `refs` lists ids in the order first named in this subgraph while it was innermost; `named`
  // removes duplicates. `collapsed` is set only by a deferred `view` attribute.
  struct ClusterState {
    std::vector<std::string> refs;  // node and subgraph ids named while it was open
    std::set<std::string, std::less<>> named;
    bool closed = false;
    bool collapsed = false;
  };
  // The views point into the body, which must outlive the parser. `cluster` records the innermost
  // open subgraph so that membership can still be given once the id proves to be a node.
  struct Deferred {  // an attribute block applied after all statements
    std::string_view id;
    std::size_t offset;
    std::vector<Attr> attrs;
    std::size_t blockOffset;
    std::vector<std::string_view> classes;
    int cluster;  // open at its statement, or -1
  };
  struct StyleStmt {
    std::string_view id;
    StyleDecls decls;
    std::size_t offset;
  };
  struct ClassStmt {
    std::string_view ids;
    std::string_view classes;
    std::size_t offset;
  };
  struct LinkStyleStmt {
    std::string_view targets;
    std::optional<std::string_view> curve;
    StyleDecls decls;
    std::size_t offset;
  };

  // `part` must view into `body_`; the offset is a pointer difference.
  std::size_t offsetOf(std::string_view part) const {
    return static_cast<std::size_t>(part.data() - body_.data());
  }
  void warn(std::string_view code, std::size_t offset, std::string_view detail) {
    common::report(warnings_, where_, code, offset, detail);
  }
  // What was expected at s[i], and what stands there instead (cut to 40 units).
  void syntaxAt(std::string_view s, std::size_t i, std::string_view expected) {
    // An index past the end reports the end of the statement. Otherwise up to 40 units of the
    // remaining text are quoted.
    const std::string_view found = s.substr(std::min(i, s.size()));
    warn(codes::syntax, offsetOf(s) + i,
         "expected " + std::string(expected) +
             (found.empty() ? ", found the end of the statement"
                            : " at \"" + cutUnits(found, 40) + "\""));
  }
  // An unclosed attribute block is named as such; anything else as the missing node.
  static std::string_view nodeExpected(std::string_view s, std::size_t i, std::string_view node) {
    return s.substr(std::min(i, s.size())).starts_with("@{") ? "an attribute block closed by }"
                                                             : node;
  }
  template <typename T>
  void place(T& item, std::size_t offset) const {
    // The locator turns a body offset into the line and column stored on the element.
    const common::Place p = where_.at(offset);
    item.line = p.line;
    item.column = p.column;
  }

  int innermost() const { return open_.empty() ? -1 : static_cast<int>(open_.back()); }
  // Outside any subgraph nothing is recorded. An id is recorded only in the innermost open
  // subgraph, and only once.
  void addRef(std::string_view id) {
    const int c = innermost();
    if (c < 0) return;
    ClusterState& state = state_[static_cast<std::size_t>(c)];
    if (state.named.emplace(id).second) state.refs.emplace_back(id);
  }
  int clusterOf(std::string_view id) const {
    const auto it = clusterIndex_.find(id);
    return it == clusterIndex_.end() ? -1 : static_cast<int>(it->second);
  }
  std::size_t node(std::string_view id, std::size_t offset);
  void applyNodeAttrs(std::size_t n, const std::vector<Attr>& attrs, std::size_t offset);

  void subgraph(std::string_view s, std::string_view rest);
  void close(std::size_t c);
  void chain(std::string_view s);
  std::vector<std::string_view> registerGroup(const std::vector<Ref>& group, bool alone,
                                              std::string_view s);

  void applyDeferred();
  void applyStyles();
  void applyClasses();
  void applyLinkStyles();
  void removeShadowedNodes();
  void collapse();

  std::string_view body_;
  common::Locator where_;
  Ir& ir_;
  Diagnostics& warnings_;

  std::map<std::string, std::size_t, std::less<>> nodeIndex_;
  std::vector<int> memberOf_;  // per node: the cluster it belongs to, or -1
  std::map<std::string, std::size_t, std::less<>> clusterIndex_;
  std::vector<ClusterState> state_;  // per cluster
  std::vector<std::size_t> open_;    // open subgraphs, innermost last
  int placeholders_ = 0;             // opened past the nesting cap, above `open_`
  int subgraphCount_ = 0;
  std::map<std::string, std::size_t, std::less<>> edgeIds_;  // the first edge with an id

  std::vector<Deferred> deferred_;
  std::vector<StyleStmt> styles_;
  std::vector<ClassStmt> classes_;
  std::vector<LinkStyleStmt> linkStyles_;
};

std::size_t Parser::node(std::string_view id, std::size_t offset) {
  // An id already known returns its index unchanged. A new node shows its id as its label, is
  // placed at this first mention and starts with no cluster.
  if (const auto it = nodeIndex_.find(id); it != nodeIndex_.end()) return it->second;
  Node n;
  n.id = std::string(id);
  n.label.text = n.id;
  place(n, offset);
  ir_.nodes.push_back(std::move(n));
  memberOf_.push_back(-1);
  nodeIndex_.emplace(id, ir_.nodes.size() - 1);
  return ir_.nodes.size() - 1;
}

void Parser::applyNodeAttrs(std::size_t n, const std::vector<Attr>& attrs, std::size_t offset) {
  for (const Attr& a : attrs) {
    Node& nd = ir_.nodes[n];
    if (a.key == "shape") {
      // An unknown shape name resets the shape to rect and warns with the name.
      if (const auto shape = shapes::canonical(a.value)) {
        nd.shape = std::string(*shape);
      } else {
        nd.shape = "rect";
        warn(codes::unknownShape, offset, a.value);
      }
    } else if (a.key == "label") {
      std::string quoted;
      quoted.reserve(a.value.size() + 2);
      // The value is wrapped in double quotes before it is read as a label.
      quoted.append("\"").append(a.value).append("\"");
      nd.label = common::readLabel(quoted, Entities::Flowchart);
    } else if (a.key == "icon") {
      nd.shape = "icon";
      warn(codes::iconPlaceholder, offset, a.value);
    } else if (a.key == "img") {
      nd.shape = "image";
      warn(codes::imagePlaceholder, offset, "image not loaded");
    } else if (a.key == "form" || a.key == "pos" || a.key == "w" || a.key == "h" ||
               a.key == "constraint") {
      // Layout hints that the layered layout has no use for.
    } else {
      warn(codes::attributeIgnored, offset, a.key);
    }
  }
}

// The order of checks matters. A keyword whose form doesn't fit falls through to the later checks
// and finally to `chain`. Examples are `direction` with an unknown word, `classDef` without
// declarations, or `class` whose class list isn't a single word.
void Parser::statement(std::string_view s) {
  const std::size_t offset = offsetOf(s);
  if (auto rest = keyword(s, "direction")) {
    if (const auto dir = directionOf(*rest, false)) {
      const int c = innermost();
      if (c < 0) {
        warn(codes::syntax, offset, "direction outside a subgraph (use the header)");
      } else {
        ir_.clusters[static_cast<std::size_t>(c)].direction = *dir;
      }
      return;
    }
  }
  if (s == "subgraph") return subgraph(s, s.substr(s.size()));
  if (auto rest = keyword(s, "subgraph")) return subgraph(s, *rest);
  if (s == "end") {
    // Placeholders were opened after every entry in `open_`, so an `end` closes them first.
    if (placeholders_ > 0) {
      --placeholders_;
    } else if (open_.empty()) {
      warn(codes::syntax, offset, "end without subgraph");
    } else {
      close(open_.back());
      open_.pop_back();
    }
    return;
  }
  if (auto rest = keyword(s, "classDef")) {
    // Declarations are appended to every comma-listed class, so repeated `classDef` statements for
    // one name accumulate.
    const auto [names, decls] = firstWord(*rest);
    if (!decls.empty()) {
      const StyleDecls list = common::styles(decls);
      for (const std::string_view n : commaList(names)) {
        auto& target = ir_.classDefs[std::string(n)];
        target.insert(target.end(), list.begin(), list.end());
      }
      return;
    }
  }
  if (auto rest = keyword(s, "class")) {
    const auto [ids, classes] = firstWord(*rest);
    // Exactly two words are required: ids and one comma list of classes. "class a b c" falls
    // through.
    if (!classes.empty() && firstWord(classes).second.empty()) {
      classes_.push_back({ids, classes, offset});
      return;
    }
  }
  if (auto rest = keyword(s, "style")) {
    const auto [id, decls] = firstWord(*rest);
    if (!decls.empty()) {
      styles_.push_back({id, common::styles(decls), offset});
      return;
    }
  }
  if (auto rest = keyword(s, "linkStyle")) {
    // `linkStyle` is recorded even with empty declarations, and may carry an `interpolate NAME`
    // before them.
    auto [targets, more] = firstWord(*rest);
    std::optional<std::string_view> curve;
    if (auto afterInterpolate = keyword(more, "interpolate")) {
      auto [name, decls] = firstWord(*afterInterpolate);
      curve = name;
      more = decls;
    }
    linkStyles_.push_back({targets, curve, common::styles(more), offset});
    return;
  }
  if (keyword(s, "click")) {
    warn(codes::ignoredClick, offset, "click is not rendered");
    return;
  }
  if (auto acc = common::accessibility(s)) {
    (acc->key == "accTitle" ? ir_.accTitle : ir_.accDescr) = std::move(acc->value);
    return;
  }
  chain(s);
}

// Three forms are accepted. A bare word is both the id and the label. An id followed by [label]
// takes the text inside the brackets, e.g. "one[First]" gives id one and label First. Anything
// else gets an automatic id "subGraphN" and the whole rest as its label: "My title" gives
// "subGraph0" when it is the first subgraph.
void Parser::subgraph(std::string_view s, std::string_view rest) {
  if (open_.size() >= kMaxNesting) {
    warn(codes::limit, offsetOf(s), "subgraph nesting deeper than 32");
    ++placeholders_;
    return;
  }
  Cluster cl;
  std::size_t length = 0;
  const std::size_t idEnd = isWordAt(rest, 0, &length) ? wordEnd(rest, length, ".-") : 0;
  const std::size_t bracket = skipBlanks(rest, idEnd);
  if (idEnd > 0 && idEnd == rest.size()) {
    cl.id = std::string(rest);
    cl.label.text = cl.id;
  } else if (idEnd > 0 && at(rest, bracket) == '[' && rest.back() == ']' &&
             bracket < rest.size() - 1) {
    cl.id = std::string(rest.substr(0, idEnd));
    cl.label =
        common::readLabel(rest.substr(bracket + 1, rest.size() - bracket - 2), Entities::Flowchart);
  } else {
    cl.id = "subGraph" + std::to_string(subgraphCount_);
    cl.label = common::readLabel(rest, Entities::Flowchart);
  }
  // This counts every real subgraph, including auto-named ones; placeholders are not counted
  // because they return early.
  ++subgraphCount_;
  if (clusterIndex_.contains(cl.id)) {
    warn(codes::syntax, offsetOf(s), "subgraph " + cl.id + " defined twice");
    // A repeated id is made unique with the count after incrementing, e.g. a second "a" written as
    // the third subgraph becomes "a~3".
    cl.id += "~" + std::to_string(subgraphCount_);
  }
  const int parent = innermost();
  if (parent >= 0) {
    cl.parent = ir_.clusters[static_cast<std::size_t>(parent)].id;
    // Registering the child's id in its parent's refs lets `close` confirm the nesting once the
    // parent ends.
    addRef(cl.id);
  }
  place(cl, offsetOf(s));
  clusterIndex_.emplace(cl.id, ir_.clusters.size());
  // `open_` and `state_` both use the index in `ir_.clusters`.
  open_.push_back(ir_.clusters.size());
  ir_.clusters.push_back(std::move(cl));
  state_.emplace_back();
}

// Inner subgraphs close before outer ones. A node named in both is therefore claimed by the inner
// one, and the first claim stands. A ref naming an already closed subgraph adopts it as a child
// unless that subgraph has another parent. One ref may match both a subgraph and a node, and both
// checks run.
void Parser::close(std::size_t c) {
  state_[c].closed = true;
  for (const std::string& ref : state_[c].refs) {
    const int child = clusterOf(ref);
    if (child >= 0 && static_cast<std::size_t>(child) != c &&
        state_[static_cast<std::size_t>(child)].closed) {
      Cluster& ch = ir_.clusters[static_cast<std::size_t>(child)];
      if (!ch.parent || *ch.parent == ir_.clusters[c].id) {
        ch.parent = ir_.clusters[c].id;
        addOnce(ir_.clusters[c].clusters, ch.id);
      }
    }
    if (const auto it = nodeIndex_.find(ref); it != nodeIndex_.end()) {
      if (memberOf_[it->second] < 0) {
        memberOf_[it->second] = static_cast<int>(c);
        ir_.clusters[c].nodes.push_back(ref);
      }
    }
  }
}

// Returns the group's ids for building edges. When the group is the whole statement and has an
// attribute block, the block is deferred if its id is no known node, names a subgraph, or sets
// `view`. That is because it may describe an edge or a subgraph named later.
std::vector<std::string_view> Parser::registerGroup(const std::vector<Ref>& group, bool alone,
                                                    std::string_view s) {
  std::vector<std::string_view> ids;
  ids.reserve(group.size());
  for (const Ref& ref : group) {
    ids.push_back(ref.id);
    const std::size_t refOffset = offsetOf(s) + ref.offset;
    const std::size_t blockOffset = offsetOf(s) + ref.blockOffset;
    std::vector<Attr> attrs;
    if (ref.block) attrs = readAttrs(ref.blockText);
    // Alone, a block may describe an edge or a subgraph named later: applied at the end.
    if (alone && ref.block &&
        (!nodeIndex_.contains(ref.id) || clusterIndex_.contains(ref.id) || hasKey(attrs, "view"))) {
      deferred_.push_back(
          {ref.id, refOffset, std::move(attrs), blockOffset, ref.classes, innermost()});
      continue;
    }
    const std::size_t n = node(ref.id, refOffset);
    // A bracketed shape replaces both the shape and the label, even on a node that already exists.
    if (ref.bracket) {
      ir_.nodes[n].shape = std::string(ref.shape);
      ir_.nodes[n].label = common::readLabel(ref.labelText, Entities::Flowchart);
    }
    if (ref.block) applyNodeAttrs(n, attrs, blockOffset);
    for (const std::string_view cls : ref.classes) addOnce(ir_.nodes[n].classes, cls);
    addRef(ref.id);
  }
  return ids;
}

void Parser::chain(std::string_view s) {
  Finder finder(s);
  std::vector<Ref> group;
  std::size_t i = 0, failAt = 0;
  // `alone` is true only when nothing follows the first group, so an attribute block can only be
  // deferred then.
  if (!readGroup(finder, i, group, failAt)) return syntaxAt(s, failAt, nodeExpected(s, failAt, "a node"));
  i = skipBlanks(s, i);
  std::vector<std::string_view> previous = registerGroup(group, i == s.size(), s);

  while (i < s.size()) {
    auto link = readLink(finder, i, failAt);
    if (!link) return syntaxAt(s, failAt, "a link");
    if (link->info.minLen > kMaxLinkLength) {
      warn(codes::limit, offsetOf(s) + link->tokenStart,
           "link length " + std::to_string(link->info.minLen) + " capped at 16");
      link->info.minLen = kMaxLinkLength;
    }
    std::optional<Label> label;
    if (link->label) label = common::readLabel(*link->label, Entities::Flowchart);

    i = skipBlanks(s, link->end);
    if (!readGroup(finder, i, group, failAt))
      return syntaxAt(s, failAt, nodeExpected(s, failAt, "a node after the link"));
    const std::vector<std::string_view> next = registerGroup(group, false, s);

    // An id names one edge: on a link between groups it would name several.
    const bool single = previous.size() * next.size() == 1;
    if (!link->id.empty() && !single) {
      warn(codes::syntax, offsetOf(link->id),
           "edge id " + std::string(link->id) + " on a group link");
    }
    // Every pair gets an edge, in source-major order, so linkStyle numbers follow it. "a & b --> c
    // & d" gives a→c, a→d, b→c, b→d as consecutive indices.
    for (const std::string_view from : previous) {
      for (const std::string_view to : next) {
        Edge e;
        if (!link->id.empty() && single) {
          e.id = std::string(link->id);
          // `emplace` keeps the first edge that used an id.
          edgeIds_.emplace(link->id, ir_.edges.size());
        }
        e.from = std::string(from);
        e.to = std::string(to);
        e.stroke = link->info.stroke;
        e.start = link->info.start;
        e.end = link->info.end;
        e.minLen = link->info.minLen;
        e.label = label;
        place(e, offsetOf(s) + link->end);
        ir_.edges.push_back(std::move(e));
      }
    }
    // The target group becomes the source of the next link, so "a --> b --> c" gives a→b then b→c.
    previous = next;
    i = skipBlanks(s, i);
  }
}

void Parser::finish() {
  // Unclosed subgraphs warn at the end of the body and are closed innermost first, just as `end`
  // would close them.
  while (!open_.empty()) {
    warn(codes::unclosedSubgraph, body_.size(), ir_.clusters[open_.back()].id);
    close(open_.back());
    open_.pop_back();
  }
  applyDeferred();
  applyStyles();
  applyClasses();
  applyLinkStyles();
  removeShadowedNodes();
  collapse();
}

// Lookup order is an edge id, then a subgraph id, then a node, created if needed. A node not yet
// in any subgraph joins the subgraph that was open when the block's statement was read.
void Parser::applyDeferred() {
  for (const Deferred& d : deferred_) {
    if (const auto e = edgeIds_.find(d.id); e != edgeIds_.end()) {
      Edge& edge = ir_.edges[e->second];
      for (const Attr& a : d.attrs) {
        if (a.key == "curve") {
          edge.curve = std::string(a.value);
        } else if (a.key == "animate" || a.key == "animation") {
          // Any `animate` or `animation` value other than "false" warns that the edge is drawn
          // static.
          if (a.value != "false") warn(codes::staticAnimation, d.blockOffset, d.id);
        } else {
          warn(codes::attributeIgnored, d.blockOffset, a.key);
        }
      }
      for (const std::string_view cls : d.classes) addOnce(edge.classes, cls);
    } else if (const int c = clusterOf(d.id); c >= 0) {
      for (const Attr& a : d.attrs) {
        // Only `collapsed` and `expanded` are understood. Other values warn as "view: value", and
        // any other key warns by its name.
        if (a.key == "view" && (a.value == "collapsed" || a.value == "expanded")) {
          state_[static_cast<std::size_t>(c)].collapsed = a.value == "collapsed";
        } else {
          warn(codes::attributeIgnored, d.blockOffset,
               a.key == "view" ? "view: " + std::string(a.value) : a.key);
        }
      }
      for (const std::string_view cls : d.classes) {
        addOnce(ir_.clusters[static_cast<std::size_t>(c)].classes, cls);
      }
    } else {
      const std::size_t n = node(d.id, d.offset);
      applyNodeAttrs(n, d.attrs, d.blockOffset);
      for (const std::string_view cls : d.classes) addOnce(ir_.nodes[n].classes, cls);
      if (memberOf_[n] < 0 && d.cluster >= 0) {
        memberOf_[n] = d.cluster;
        ir_.clusters[static_cast<std::size_t>(d.cluster)].nodes.push_back(ir_.nodes[n].id);
      }
    }
  }
}

void Parser::applyStyles() {
  for (const StyleStmt& st : styles_) {
    StyleDecls* target = nullptr;
    // A subgraph id takes precedence over a node id. An id that names neither creates a node,
    // placed at the style statement.
    if (const int c = clusterOf(st.id); c >= 0) {
      target = &ir_.clusters[static_cast<std::size_t>(c)].style;
    } else {
      target = &ir_.nodes[node(st.id, st.offset)].style;
    }
    target->insert(target->end(), st.decls.begin(), st.decls.end());
  }
}

// Runs after `applyStyles`, so a node that a style statement created can also receive classes. Ids
// are tried as subgraph, node, then edge id; an unknown id warns and is skipped.
void Parser::applyClasses() {
  for (const ClassStmt& st : classes_) {
    const std::vector<std::string_view> names = commaList(st.classes);
    for (const std::string_view id : commaList(st.ids)) {
      std::vector<std::string>* target = nullptr;
      if (const int c = clusterOf(id); c >= 0) {
        target = &ir_.clusters[static_cast<std::size_t>(c)].classes;
      } else if (const auto n = nodeIndex_.find(id); n != nodeIndex_.end()) {
        target = &ir_.nodes[n->second].classes;
      } else if (const auto e = edgeIds_.find(id); e != edgeIds_.end()) {
        target = &ir_.edges[e->second].classes;
      } else {
        warn(codes::unknownReference, st.offset, id);
        continue;
      }
      for (const std::string_view cls : names) addOnce(*target, cls);
    }
  }
}

void Parser::applyLinkStyles() {
  for (const LinkStyleStmt& st : linkStyles_) {
    // `default` appends to the shared link default, and its curve replaces any earlier one.
    if (st.targets == "default") {
      auto& style = ir_.linkDefault.style;
      style.insert(style.end(), st.decls.begin(), st.decls.end());
      if (st.curve) ir_.linkDefault.curve = std::string(*st.curve);
      continue;
    }
    for (const std::string_view target : commaList(st.targets)) {
      std::size_t index = 0;
      bool valid = true;
      // Each target must be decimal digits. Parsing stops as soon as the running value exceeds the
      // edge count, so a long digit string can't overflow. For example, with 5 edges, "12" reads 1
      // and then 12, which is then rejected as ≥ 5.
      for (const char c : target) {
        if (c < '0' || c > '9' || index > ir_.edges.size()) {
          valid = false;
          break;
        }
        index = index * 10 + static_cast<std::size_t>(c - '0');
      }
      if (!valid || index >= ir_.edges.size()) {
        warn(codes::unknownReference, st.offset, "link " + std::string(target));
        continue;
      }
      Edge& e = ir_.edges[index];
      e.style.insert(e.style.end(), st.decls.begin(), st.decls.end());
      if (st.curve) e.curve = std::string(*st.curve);
    }
  }
}

// A node with the same id as a subgraph is dropped, and its classes and style move to the
// subgraph. Edges still name that id, so they end at the subgraph. A warning at 1:1 is given only
// when the node had a shape or label of its own. The node index is rebuilt, and subgraph member
// lists lose the removed ids.
void Parser::removeShadowedNodes() {
  std::vector<bool> removed(ir_.nodes.size(), false);
  bool any = false;
  for (Cluster& cl : ir_.clusters) {
    const auto n = nodeIndex_.find(cl.id);
    if (n == nodeIndex_.end() || removed[n->second]) continue;
    const Node& nd = ir_.nodes[n->second];
    for (const std::string& cls : nd.classes) addOnce(cl.classes, cls);
    cl.style.insert(cl.style.end(), nd.style.begin(), nd.style.end());
    if (nd.shape != "rect" || nd.label.text != nd.id) {
      warnings_.push_back(
          {codes::syntax, 1, 1, cutUnits("node " + cl.id + " shadows subgraph " + cl.id, 120)});
    }
    removed[n->second] = true;
    any = true;
  }
  if (!any) return;
  std::vector<Node> kept;
  kept.reserve(ir_.nodes.size());
  for (std::size_t i = 0; i < ir_.nodes.size(); ++i) {
    if (!removed[i]) kept.push_back(std::move(ir_.nodes[i]));
  }
  ir_.nodes = std::move(kept);
  nodeIndex_.clear();
  for (std::size_t i = 0; i < ir_.nodes.size(); ++i) nodeIndex_.emplace(ir_.nodes[i].id, i);
  for (Cluster& cl : ir_.clusters) {
    std::erase_if(cl.nodes, [&](const std::string& id) { return !nodeIndex_.contains(id); });
  }
}

// Does nothing unless some subgraph is collapsed.
void Parser::collapse() {
  const std::size_t count = ir_.clusters.size();
  if (std::none_of(state_.begin(), state_.end(),
                   [](const ClusterState& s) { return s.collapsed; })) {
    return;
  }
  // The representative: the outermost collapsed cluster among itself and its ancestors.
  std::vector<int> rep(count, -1);
  for (std::size_t c = 0; c < count; ++c) {
    int walk = static_cast<int>(c);
    // The walk goes up at most 33 levels. Each collapsed level overwrites `rep`, so the outermost
    // wins. Example: with A ⊃ B ⊃ C and both A and C collapsed, A, B and C all map to A.
    for (std::size_t level = 0; walk >= 0 && level <= kMaxNesting; ++level) {
      const auto w = static_cast<std::size_t>(walk);
      if (state_[w].collapsed) rep[c] = walk;
      const auto& parent = ir_.clusters[w].parent;
      walk = parent ? clusterOf(*parent) : -1;
    }
  }
  std::map<std::string, int, std::less<>> mapped;  // node or cluster id → representative
  // Each subgraph under a representative maps its own id and its direct member nodes to that
  // representative.
  for (std::size_t c = 0; c < count; ++c) {
    if (rep[c] < 0) continue;
    mapped.emplace(ir_.clusters[c].id, rep[c]);
    for (const std::string& id : ir_.clusters[c].nodes) mapped.emplace(id, rep[c]);
  }
  auto standIn = [&](std::size_t r) {
    const Cluster& cl = ir_.clusters[r];
    Node n;
    n.id = cl.id;
    n.label = cl.label;
    n.classes = cl.classes;
    n.style = cl.style;
    n.line = cl.line;
    n.column = cl.column;
    return n;
  };

  std::vector<bool> hasNode(count, false);
  std::vector<Node> nodes;
  nodes.reserve(ir_.nodes.size());
  for (Node& n : ir_.nodes) {
    const auto m = mapped.find(n.id);
    if (m == mapped.end()) {
      nodes.push_back(std::move(n));
    } else if (!hasNode[static_cast<std::size_t>(m->second)]) {
      hasNode[static_cast<std::size_t>(m->second)] = true;
      nodes.push_back(standIn(static_cast<std::size_t>(m->second)));
    }
  }
  for (std::size_t c = 0; c < count; ++c) {
    if (rep[c] == static_cast<int>(c) && !hasNode[c]) nodes.push_back(standIn(c));
  }
  ir_.nodes = std::move(nodes);

  // Each outermost collapsed subgraph moves from its parent's child subgraphs to its parent's
  // nodes.
  for (std::size_t c = 0; c < count; ++c) {
    if (rep[c] != static_cast<int>(c) || !ir_.clusters[c].parent) continue;
    const int p = clusterOf(*ir_.clusters[c].parent);
    if (p < 0) continue;
    Cluster& parent = ir_.clusters[static_cast<std::size_t>(p)];
    std::erase(parent.clusters, ir_.clusters[c].id);
    parent.nodes.push_back(ir_.clusters[c].id);
  }

  std::vector<Edge> edges;
  edges.reserve(ir_.edges.size());
  // Edge ends are renamed to the representative. An edge is dropped only when both ends map to the
  // same representative and one was renamed, so edges inside a collapsed subgraph vanish.
  for (Edge& e : ir_.edges) {
    const auto f = mapped.find(e.from);
    const auto t = mapped.find(e.to);
    bool changed = false;
    if (f != mapped.end() && ir_.clusters[static_cast<std::size_t>(f->second)].id != e.from) {
      e.from = ir_.clusters[static_cast<std::size_t>(f->second)].id;
      changed = true;
    }
    if (t != mapped.end() && ir_.clusters[static_cast<std::size_t>(t->second)].id != e.to) {
      e.to = ir_.clusters[static_cast<std::size_t>(t->second)].id;
      changed = true;
    }
    const bool inside = f != mapped.end() && t != mapped.end() && f->second == t->second;
    if (!(inside && changed)) edges.push_back(std::move(e));
  }
  ir_.edges = std::move(edges);

  // Every subgraph under a representative is removed, the representative included.
  std::vector<Cluster> clusters;
  for (std::size_t c = 0; c < count; ++c) {
    if (rep[c] < 0) clusters.push_back(std::move(ir_.clusters[c]));
  }
  ir_.clusters = std::move(clusters);
}

// The header statement: its direction and the rest, or nullopt when it is none.
struct HeaderInfo {
  Direction direction = Direction::TB;
  std::string_view rest;
};
// The header word must end the statement or be followed by white space. The direction is optional.
// If the next word isn't a direction, it stays in `rest` and is parsed as a statement, e.g.
// "flowchart LR A-->B" gives LR and rest "A-->B".
std::optional<HeaderInfo> readHeader(std::string_view s) {
  std::size_t i = 0;
  for (const std::string_view word : {"flowchart-elk", "flowchart", "graph"}) {
    if (s.starts_with(word) && (s.size() == word.size() || isSpaceAt(s, word.size()))) {
      i = word.size();
      break;
    }
  }
  if (i == 0) return std::nullopt;
  HeaderInfo header;
  std::string_view rest = trimSpace(s.substr(i));
  const auto [word, after] = firstWord(rest);
  if (const auto dir = directionOf(word, true)) {
    header.direction = *dir;
    rest = after;
  }
  header.rest = rest;
  return header;
}

}  // namespace

// An empty body, or one whose first statement is no flowchart header, returns warnings without an
// IR. `offsetOf` assumes every statement's text views into `body`.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> result;
  const std::vector<Statement> statements = split(body);
  const common::Locator where(body);
  if (statements.empty()) {
    common::report(result.warnings, where, codes::syntax, body.size(), "empty source");
    return result;
  }
  const auto header = readHeader(statements.front().text);
  if (!header) {
    common::report(result.warnings, where, codes::syntax, statements.front().offset,
                   "expected a flowchart header");
    return result;
  }
  Ir ir;
  ir.direction = header->direction;
  ir.title = options.title;
  ir.config = options.config;
  {
    // The parser holds a reference to `ir`. Its scope ends after `finish`, and only then is `ir`
    // moved into the result.
    Parser parser(body, ir, result.warnings);
    if (!header->rest.empty()) parser.statement(header->rest);
    for (std::size_t i = 1; i < statements.size(); ++i) parser.statement(statements[i].text);
    parser.finish();
  }
  result.ir = std::move(ir);
  return result;
}

// Decodes entities with the same set the flowchart labels are read with.
std::string decode(std::string_view text) {
  return common::decode(text, Entities::Flowchart);
}

}  // namespace pw::diagram::flowchart
