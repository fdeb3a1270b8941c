/*
 * Exercises the tree primitives. Linking calls move a node out of its old parent. Walkers emit
 * enter and exit events. Visitor walks run any-handlers, type handlers and extensions in a fixed
 * order and honour skip and stop. Editing helpers flatten, wrap, replace, clone and search
 * subtrees. events turns a walk into "+kind" and "-kind" strings so that whole traversals compare
 * as vectors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "md.h"

namespace pw::md {
namespace {

// "+kind" for entering, "-kind" for exit.
std::vector<std::string> events(Node* root) {
  // Walker::next yields an empty optional when the walk ends. Leaf nodes produce only an entering
  // event, as the "+text" expectations show.
  std::vector<std::string> out;
  Walker w(root);
  while (auto ev = w.next()) {
    out.push_back((ev->entering ? "+" : "-") + std::string(typeName(ev->node->type)));
  }
  return out;
}

Node* text(Tree& t, std::string_view s) {
  Node* n = t.makeNode(T_TEXT);
  n->literal = t.store(s);
  return n;
}

// Appending y to b detaches it from a and relinks x and z around the gap. Prepending z and
// inserting x after z then empty a completely. The events show b's final order: z, x, the inserted
// softbreak, then y.
TEST(NodeLinking, InsertingALinkedNodeMovesItAndRepairsBothParents) {
  Tree t;
  Node* a = t.makeNode(T_PARAGRAPH);
  Node* b = t.makeNode(T_PARAGRAPH);
  Node* x = text(t, "x");
  Node* y = text(t, "y");
  Node* z = text(t, "z");
  a->appendChild(x);
  a->appendChild(y);
  a->appendChild(z);
  b->appendChild(y);
  EXPECT_EQ(a->firstChild, x);
  EXPECT_EQ(x->next, z);
  EXPECT_EQ(z->prev, x);
  EXPECT_EQ(b->firstChild, y);
  EXPECT_EQ(b->lastChild, y);
  EXPECT_EQ(y->parent, b);
  b->prependChild(z);
  EXPECT_EQ(a->lastChild, x);
  EXPECT_EQ(b->firstChild, z);
  z->insertAfter(x);
  EXPECT_EQ(a->firstChild, nullptr);
  EXPECT_EQ(a->lastChild, nullptr);
  EXPECT_EQ(b->lastChild, y);
  y->insertBefore(t.makeNode(T_SOFTBREAK));
  EXPECT_EQ(events(b), (std::vector<std::string>{"+paragraph", "+text", "+text", "+softbreak",
                                                 "+text", "-paragraph"}));
}

// A childless paragraph still gets both enter and exit, while a text leaf gets only enter.
// resumeAt(q, false) jumps the walker to q's exit event, so q's paragraph is never entered. The
// walk ends after the document exits.
TEST(Walker, EventsForEmptyContainersLeavesAndResume) {
  Tree t;
  Node* p = t.makeNode(T_PARAGRAPH);
  EXPECT_EQ(events(p), (std::vector<std::string>{"+paragraph", "-paragraph"}));
  EXPECT_EQ(events(text(t, "a")), (std::vector<std::string>{"+text"}));

  Node* q = t.makeNode(T_BLOCK_QUOTE);
  t.document->appendChild(q);
  q->appendChild(p);
  p->appendChild(text(t, "a"));
  Walker w(t.document);
  w.next();  // +document
  auto ev = w.next();
  ASSERT_EQ(ev->node, q);
  w.resumeAt(q, false);  // skip its children
  EXPECT_EQ(w.next()->node, q);
  EXPECT_EQ(w.next()->node, t.document);
  EXPECT_FALSE(w.next().has_value());
}

// Only T_DOCUMENT is in the container set, so the paragraph is treated as a leaf: it is visited
// once and its text child is never reached.
TEST(Walker, LocalContainerSetsDecideWhatIsEntered) {
  Tree t;
  Node* p = t.makeNode(T_PARAGRAPH);
  p->appendChild(text(t, "a"));
  t.document->appendChild(p);
  Walker w = createLocalWalker({T_DOCUMENT}, {})(t.document);
  std::vector<NodeType> seen;
  while (auto ev = w.next()) seen.push_back(ev->node->type);
  EXPECT_EQ(seen, (std::vector<NodeType>{T_DOCUMENT, T_PARAGRAPH, T_DOCUMENT}));
}

// The any-handler and the T_LIST handler both run on entering the list. skipChildren keeps the
// item from being visited, but the list's exit still fires at the same depth 1.
TEST(VisitorWalker, SkipChildrenStillExitsAndKeepsDepth) {
  Tree t;
  Node* list = t.makeNode(T_LIST);
  Node* item = t.makeNode(T_ITEM);
  list->appendChild(item);
  Node* para = t.makeNode(T_PARAGRAPH);
  t.document->appendChild(list);
  t.document->appendChild(para);
  std::vector<std::string> log;
  Visitors v;
  v.any.enter = [&](Node* n, VisitContext& c) {
    log.push_back("+" + std::string(typeName(n->type)) + "@" + std::to_string(c.depth));
  };
  v.any.exit = [&](Node* n, VisitContext& c) {
    log.push_back("-" + std::string(typeName(n->type)) + "@" + std::to_string(c.depth));
  };
  v[T_LIST].enter = [](Node*, VisitContext& c) { c.skipChildren(); };
  walk(t.document, v);
  EXPECT_EQ(log, (std::vector<std::string>{"+document@0", "+list@1", "-list@1", "+paragraph@1",
                                           "-paragraph@1", "-document@0"}));
}

// stop is called from the any-handler. The type handler for that same event still runs, but no
// later event follows, not even the exits of paragraph and document.
TEST(VisitorWalker, StopFinishesTheCurrentEventOnly) {
  Tree t;
  t.document->appendChild(t.makeNode(T_PARAGRAPH));
  std::vector<std::string> log;
  Visitors v;
  v.any.enter = [&](Node* n, VisitContext& c) {
    log.push_back("*" + std::string(typeName(n->type)));
    if (n->type == T_PARAGRAPH) c.stop();
  };
  v[T_PARAGRAPH].enter = [&](Node*, VisitContext&) { log.push_back("paragraph handler"); };
  walk(t.document, v);
  EXPECT_EQ(log, (std::vector<std::string>{"*document", "*paragraph", "paragraph handler"}));
}

// use drops the null pointer and the repeated e1, which leaves 2 extensions. Extensions enter in
// order before the caller's visitors and exit in reverse order after them.
TEST(VisitorWalker, ExtensionsEnterFirstAndExitLast) {
  Tree t;
  std::vector<std::string> log;
  WalkerExtension e1, e2;
  e1.visitors[T_DOCUMENT] = {[&](Node*, VisitContext&) { log.push_back("e1 enter"); },
                             [&](Node*, VisitContext&) { log.push_back("e1 exit"); }};
  e2.visitors[T_DOCUMENT] = {[&](Node*, VisitContext&) { log.push_back("e2 enter"); },
                             [&](Node*, VisitContext&) { log.push_back("e2 exit"); }};
  VisitorWalker w = createWalker();
  w.use({&e1, nullptr, &e2, &e1});
  EXPECT_EQ(w.extensions().size(), 2u);
  Visitors mine;
  mine[T_DOCUMENT] = {[&](Node*, VisitContext&) { log.push_back("own enter"); },
                      [&](Node*, VisitContext&) { log.push_back("own exit"); }};
  w.walk(t.document, mine);
  EXPECT_EQ(log, (std::vector<std::string>{"e1 enter", "e2 enter", "own enter", "own exit",
                                           "e2 exit", "e1 exit"}));
}

// flattenNode splices strong's children into p where strong stood. wrapNode puts the wrapper in
// the node's place, with the node as its child. replaceNode returns the replacement and clears the
// old node's parent.
TEST(TreeEditing, FlattenReplaceWrapAndTheirErrors) {
  Tree t;
  Node* p = t.makeNode(T_PARAGRAPH);
  Node* strong = t.makeNode(T_STRONG);
  p->appendChild(text(t, "before"));
  p->appendChild(strong);
  for (auto s : {"a", "b", "c"}) strong->appendChild(text(t, s));
  p->appendChild(text(t, "after"));
  flattenNode(strong);
  std::string order;
  for (Node* c = p->firstChild; c; c = c->next) order += std::string(c->literal) + ",";
  EXPECT_EQ(order, "before,a,b,c,after,");

  Node* emph = wrapNode(p->firstChild, t.makeNode(T_EMPH));
  EXPECT_EQ(p->firstChild, emph);
  EXPECT_EQ(emph->firstChild->literal, "before");
  Node* code = replaceNode(emph, t.makeNode(T_CODE));
  EXPECT_EQ(p->firstChild, code);
  EXPECT_EQ(emph->parent, nullptr);

  // Returning "none" when nothing throws makes a missing error show up as a mismatch in the
  // comparison.
  auto codeOf = [](auto fn) {
    try {
      fn();
    } catch (const ContractError& e) {
      return e.code();
    }
    return std::string("none");
  };
  // Each helper needs the node to have a parent and raises a ContractError with its own code. A
  // null node argument raises std::invalid_argument instead.
  Node* lone = t.makeNode(T_TEXT);
  EXPECT_EQ(codeOf([&] { replaceNode(lone, t.makeNode(T_TEXT)); }), "md/replace-node-no-parent");
  EXPECT_EQ(codeOf([&] { wrapNode(lone, t.makeNode(T_EMPH)); }), "md/wrap-node-no-parent");
  EXPECT_EQ(codeOf([&] { flattenNode(lone); }), "md/flatten-node-no-parent");
  EXPECT_THROW(replaceNode(nullptr, lone), std::invalid_argument);
  EXPECT_THROW(cloneNode(t, nullptr, true), std::invalid_argument);
}

// A deep clone copies the structure, sourcepos, destination and title, but not the trusted mark.
// The copied raw HTML therefore renders as nothing under the default safe rendering, while the
// original renders "<b>". A shallow clone gets no children.
TEST(TreeEditing, DeepCloneCopiesFieldsButNotTrust) {
  Tree t;
  SourcePos pos{1, 2, 3, 4};
  Node* p = t.makeNode(T_PARAGRAPH, &pos);
  Node* link = t.makeNode(T_LINK);
  link->edit().destination = t.store("/u");
  link->edit().title = t.store("T");
  p->appendChild(link);
  link->appendChild(text(t, "x"));
  p->appendChild(t.trustedHtmlInline("<b>"));
  Node* copy = cloneNode(t, p, true);
  EXPECT_EQ(events(copy), events(p));
  EXPECT_EQ(copy->sourcepos, p->sourcepos);
  EXPECT_EQ(copy->firstChild->ext().destination, "/u");
  EXPECT_EQ(copy->firstChild->ext().title, "T");
  EXPECT_TRUE(p->lastChild->_mdTrustedHtml);
  EXPECT_FALSE(copy->lastChild->_mdTrustedHtml);
  EXPECT_EQ(renderHtml(copy->lastChild), "");
  EXPECT_EQ(renderHtml(p->lastChild), "<b>");
  EXPECT_EQ(cloneNode(t, p, false)->firstChild, nullptr);
}

// findFirst returns the first match in entering order, so "a" comes before "b". A null root yields
// nullptr.
TEST(TreeEditing, FindFirstAndFindAllInEnteringOrder) {
  Tree t;
  Node* p = t.makeNode(T_PARAGRAPH);
  t.document->appendChild(p);
  p->appendChild(text(t, "a"));
  p->appendChild(text(t, "b"));
  auto isText = [](const Node* n) { return n->type == T_TEXT; };
  EXPECT_EQ(findFirst(t.document, isText)->literal, "a");
  EXPECT_EQ(findAll(t.document, isText).size(), 2u);
  EXPECT_EQ(findFirst(nullptr, isText), nullptr);
}

// The million-level chain plus the document gives 1'000'001 nodes. At this depth, recursing once
// per level in findAll or in the Tree's teardown at scope end would risk exhausting the stack.
TEST(Tree, VeryDeepTreesAreFreedWithoutRecursion) {
  Tree t;
  Node* cur = t.document;
  for (int i = 0; i < 1'000'000; ++i) {
    Node* q = t.makeNode(T_BLOCK_QUOTE);
    cur->appendChild(q);
    cur = q;
  }
  EXPECT_EQ(findAll(t.document, [](const Node*) { return true; }).size(), 1'000'001u);
}

// Context values are strings or doubles, looked up by key; find returns nullptr for an absent key.
// isMdError accepts this error type and rejects a plain std::runtime_error, and RenderError
// reports its own class name.
TEST(Errors, CarryCodeMessageContextAndClassName) {
  ContractError e("md/limit-exceeded", "md.parse: node count exceeded limit (5)",
                  {{"kind", std::string("maxNodes")}, {"limit", 5.0}});
  EXPECT_EQ(e.code(), "md/limit-exceeded");
  EXPECT_EQ(e.message(), "md.parse: node count exceeded limit (5)");
  EXPECT_EQ(e.name(), "ContractError");
  EXPECT_EQ(std::get<double>(*e.find("limit")), 5.0);
  EXPECT_EQ(e.find("depth"), nullptr);
  EXPECT_TRUE(isMdError(e));
  EXPECT_FALSE(isMdError(std::runtime_error("x")));
  EXPECT_EQ(RenderError("c", "m").name(), "RenderError");
}

// Whole numbers print without a fraction and kUnlimited prints as "Infinity", matching the limits
// shown in the error messages, such as "(8192)".
TEST(Errors, NumbersPrintAsTheMessagesNeedThem) {
  EXPECT_EQ(formatNumber(100000), "100000");
  EXPECT_EQ(formatNumber(8192), "8192");
  EXPECT_EQ(formatNumber(0), "0");
  EXPECT_EQ(formatNumber(1.5), "1.5");
  EXPECT_EQ(formatNumber(kUnlimited), "Infinity");
}

}  // namespace
}  // namespace pw::md
