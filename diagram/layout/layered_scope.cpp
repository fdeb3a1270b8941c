#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "layout/box_geometry.h"
#include "layout/layered_scope.h"
#include "layout/order.h"
#include "layout/position.h"
#include "layout/rank.h"
#include "layout/shorten.h"
#include "math/portable_math.h"

namespace pw::diagram::layout::detail {

namespace {

using graph::Direction;

enum class Kind { node, super, phantom, dummy, label, border };

struct Item {
  Kind kind = Kind::node;
  int ref = -1;  // node index, cluster index (super, phantom) or edge index (dummy, label)
  double w = 0, h = 0;
  double cs = 0, rs = 0;  // across and along the ranks
  int cl = -1;            // innermost open cluster of the scope holding it (local index)
  int border = 0;         // 1 left, 2 right
  int rank = 0;
  double loopSpace = 0;
  double loopLabelAlong = 0;  // the widest loop label's size along the ranks
  bool real() const { return kind == Kind::node || kind == Kind::super || kind == Kind::phantom; }
  bool dummyLike() const { return kind == Kind::dummy || kind == Kind::label || kind == Kind::border; }
};

struct ScopeEdge {
  int edge = 0;  // IR index
  int from = 0;  // items at the edge's own ends
  int to = 0;
  bool reversed = false;
  std::vector<int> chain;  // from `from` to `to`, intermediate items included
  int labelItem = -1;
};

struct Loop {
  int edge = 0;
  int item = 0;
  int k = 0;         // the item's k-th loop
  double offset = 0;  // beyond the item's far side
};

struct OpenCluster {
  int global = 0;
  int parent = -1;  // local index, -1 when its parent is the scope itself
  std::vector<int> children;
  int lo = std::numeric_limits<int>::max();  // rank span
  int hi = -1;
  std::vector<int> left, right;  // border items per rank of the span
  bool hasBox = false;
  double c0 = 0, c1 = 0, r0 = 0, r1 = 0;  // box across and along the ranks
  Box box;                                // the box in the scope's frame
};

constexpr double kTolerance = 0.01;
// What one rank more of an open cluster's height costs when ranking, in edge lengths.
constexpr double kClusterSpanWeight = 4;

bool vertical(Direction d) { return d == Direction::TB || d == Direction::BT; }

class Scope {
 public:
  Scope(const Diagram& d, int scope, Direction dir)
      : d_(d), g_(*d.graph), s_(d.s), scope_(scope), dir_(dir), vertical_(vertical(dir)) {}

  ScopeResult run() {
    makeOpenClusters();
    makeItems();
    collectEdges();
    breakCycles();
    assignRanks();
    makeChains();
    makeBorders();
    orderRanks();
    assignCross();
    assignRankCoordinates();
    clusterBoxes();
    routeEdges();
    routeLoops();
    return assemble();
  }

 private:
  // ---- items ----

  void makeOpenClusters() {
    localOf_.assign(g_.clusters.size(), -1);
    for (std::size_t c = 0; c < g_.clusters.size(); ++c) {
      if (d_.closed[c] || d_.clusterScope[c] != scope_) continue;
      localOf_[c] = static_cast<int>(open_.size());
      OpenCluster k;
      k.global = static_cast<int>(c);
      open_.push_back(std::move(k));
    }
    for (OpenCluster& k : open_) {
      const int p = d_.parent[static_cast<std::size_t>(k.global)];
      k.parent = p >= 0 ? localOf_[static_cast<std::size_t>(p)] : -1;
    }
    for (std::size_t k = 0; k < open_.size(); ++k)
      if (open_[k].parent >= 0)
        open_[static_cast<std::size_t>(open_[k].parent)].children.push_back(static_cast<int>(k));
  }

  int localCluster(int global) const {
    return global >= 0 ? localOf_[static_cast<std::size_t>(global)] : -1;
  }

  int addItem(Item item) {
    item.cs = vertical_ ? item.w : item.h;
    item.rs = vertical_ ? item.h : item.w;
    items_.push_back(item);
    return static_cast<int>(items_.size()) - 1;
  }

  void makeItems() {
    nodeItem_.assign(g_.nodes.size(), -1);
    superItem_.assign(g_.clusters.size(), -1);
    phantomItem_.assign(g_.clusters.size(), -1);
    for (std::size_t n = 0; n < g_.nodes.size(); ++n) {
      if (d_.nodeScope[n] != scope_) continue;
      const graph::Box& box = boxOf(n);
      Item item;
      item.kind = Kind::node;
      item.ref = static_cast<int>(n);
      item.w = std::isfinite(box.w) ? std::ceil(std::max(0.0, box.w)) : 0;
      item.h = std::isfinite(box.h) ? std::ceil(std::max(0.0, box.h)) : 0;
      item.cl = localCluster(d_.nodeCluster[n]);
      nodeItem_[n] = addItem(item);
    }
    for (std::size_t c = 0; c < g_.clusters.size(); ++c) {
      if (!d_.closed[c] || d_.clusterScope[c] != scope_) continue;
      ScopeResult inner = layoutScope(d_, static_cast<int>(c), d_.directionOf(static_cast<int>(c), dir_));
      const double titleW = d_.titleW[c];
      Item item;
      item.kind = Kind::super;
      item.ref = static_cast<int>(c);
      item.w = std::ceil(std::max({inner.width + 2 * s_.clusterPad, titleW + 2 * s_.clusterPad, 40.0}));
      item.h = std::ceil(std::max(inner.height, 20.0) + 2 * s_.clusterPad + d_.titleH[c]);
      item.cl = localCluster(d_.parent[c]);
      superItem_[c] = addItem(item);
      inner_.emplace_back(superItem_[c], std::move(inner));
    }
    std::vector<char> holdsNode(g_.clusters.size(), 0);
    for (int c : d_.nodeCluster)
      if (c >= 0) holdsNode[static_cast<std::size_t>(c)] = 1;
    for (OpenCluster& k : open_) {
      const auto c = static_cast<std::size_t>(k.global);
      if (!d_.children[c].empty() || holdsNode[c]) continue;
      Item item;
      item.kind = Kind::phantom;
      item.ref = k.global;
      item.w = std::max(40.0, d_.titleW[c]);
      item.h = 24;
      item.cl = localCluster(k.global);
      phantomItem_[c] = addItem(item);
    }
    realCount_ = static_cast<int>(items_.size());
  }

  int itemOf(const Endpoint& e) const {
    const auto i = static_cast<std::size_t>(e.index);
    switch (e.kind) {
      case Endpoint::Kind::node: return nodeItem_[i];
      case Endpoint::Kind::super: return superItem_[i];
      case Endpoint::Kind::phantom: return phantomItem_[i];
      case Endpoint::Kind::none: break;
    }
    return -1;
  }

  void collectEdges() {
    std::vector<int> loopsOf(items_.size(), 0);
    // Each loop lies 14 beyond the previous one and its label.
    std::vector<double> nextOffset(items_.size(), 24);
    for (std::size_t e = 0; e < g_.edges.size(); ++e) {
      if (d_.dropped[e] || d_.from[e].scope != scope_) continue;
      const int a = itemOf(d_.from[e]);
      const int b = itemOf(d_.to[e]);
      if (a < 0 || b < 0) continue;  // no item stands for an end: the edge stays dropped
      if (g_.edges[e].label) anyLabel_ = true;
      if (a == b) {
        const auto ua = static_cast<std::size_t>(a);
        const int k = loopsOf[ua]++;
        double room = 0;
        if (const auto& t = g_.edges[e].label) room = vertical_ ? t->w + 8 : t->h + 4;
        const double offset = nextOffset[ua];
        nextOffset[ua] += 14 + room;
        loops_.push_back({static_cast<int>(e), a, k, offset});
        Item& item = items_[ua];
        item.loopSpace = std::max(item.loopSpace, offset + room);
        if (const auto& t = g_.edges[e].label)
          item.loopLabelAlong = std::max(item.loopLabelAlong, vertical_ ? t->h + 4 : t->w + 8);
        continue;
      }
      ScopeEdge edge;
      edge.edge = static_cast<int>(e);
      edge.from = a;
      edge.to = b;
      edges_.push_back(std::move(edge));
    }
  }

  // ---- ranks ----

  // Edges running backwards in a depth-first order are reversed. The order takes each open
  // cluster as one unit among its siblings and orders its inside apart: a cluster is then one
  // run of that order, no path leaves it and comes back, and its members need only the ranks
  // their own edges ask for instead of being stretched along every path through other boxes.
  void breakCycles() {
    std::vector<int> position(items_.size(), 0);
    const std::vector<int> order = unitOrder(-1);
    for (std::size_t k = 0; k < order.size(); ++k)
      position[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
    for (ScopeEdge& e : edges_) {
      e.reversed =
          position[static_cast<std::size_t>(e.from)] > position[static_cast<std::size_t>(e.to)];
      if (e.reversed) ++stats_.reversed;
    }
  }

  // The unit standing for `item` among the direct parts of open cluster k (-1 the scope):
  // the item itself (as 2 × item) or the child cluster holding it (as 2 × cluster + 1).
  int unitAt(int k, int item) const {
    int x = items_[static_cast<std::size_t>(item)].cl;
    if (x == k) return 2 * item;
    while (open_[static_cast<std::size_t>(x)].parent != k)
      x = open_[static_cast<std::size_t>(x)].parent;
    return 2 * x + 1;
  }

  // The real items held by open cluster k (-1 the scope) in depth-first order of its units,
  // each child cluster's items in one run.
  std::vector<int> unitOrder(int k) const {
    std::vector<int> units;
    std::map<int, int> unitIndex;
    for (int i = 0; i < realCount_; ++i) {
      if (k >= 0 && !holds(k, i)) continue;
      if (unitIndex.try_emplace(unitAt(k, i), static_cast<int>(units.size())).second)
        units.push_back(unitAt(k, i));
    }
    std::vector<std::vector<int>> out(units.size());
    for (const ScopeEdge& e : edges_) {
      if (k >= 0 && (!holds(k, e.from) || !holds(k, e.to))) continue;
      const int a = unitIndex.at(unitAt(k, e.from));
      const int b = unitIndex.at(unitAt(k, e.to));
      if (a != b) out[static_cast<std::size_t>(a)].push_back(b);
    }
    std::vector<int> finished;
    std::vector<char> seen(units.size(), 0);
    std::vector<std::pair<int, std::size_t>> stack;
    for (std::size_t root = 0; root < units.size(); ++root) {
      if (seen[root]) continue;
      seen[root] = 1;
      stack.push_back({static_cast<int>(root), 0});
      while (!stack.empty()) {
        auto& [v, next] = stack.back();
        const auto& list = out[static_cast<std::size_t>(v)];
        if (next == list.size()) {
          finished.push_back(v);
          stack.pop_back();
          continue;
        }
        const int w = list[next++];
        if (!seen[static_cast<std::size_t>(w)]) {
          seen[static_cast<std::size_t>(w)] = 1;
          stack.push_back({w, 0});
        }
      }
    }
    std::vector<int> items;
    for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
      const int unit = units[static_cast<std::size_t>(*it)];
      if (unit % 2 == 0) {
        items.push_back(unit / 2);
      } else {
        const std::vector<int> inner = unitOrder(unit / 2);
        items.insert(items.end(), inner.begin(), inner.end());
      }
    }
    return items;
  }

  int tailOf(const ScopeEdge& e) const { return e.reversed ? e.to : e.from; }
  int headOf(const ScopeEdge& e) const { return e.reversed ? e.from : e.to; }

  void assignRanks() {
    std::vector<RankEdge> list;
    list.reserve(edges_.size());
    const double factor = anyLabel_ ? 2 : 1;
    for (const ScopeEdge& e : edges_)
      list.push_back({tailOf(e), headOf(e),
                      factor * g_.edges[static_cast<std::size_t>(e.edge)].minLen, 1});
    // Each open cluster gets a top and a bottom vertex round its members, and the ranks between
    // the two cost as much as a few edges: members that only outside boxes pull on stay within
    // their cluster's ranks instead of stretching it into a tall column.
    const int top = realCount_;
    auto topOf = [&](int k) { return top + 2 * k; };
    auto bottomOf = [&](int k) { return top + 2 * k + 1; };
    for (std::size_t k = 0; k < open_.size(); ++k) {
      const int c = static_cast<int>(k);
      list.push_back({topOf(c), bottomOf(c), 0, kClusterSpanWeight});
      if (open_[k].parent >= 0) {
        list.push_back({topOf(open_[k].parent), topOf(c), 0, 0});
        list.push_back({bottomOf(c), bottomOf(open_[k].parent), 0, 0});
      }
    }
    for (int i = 0; i < realCount_; ++i) {
      const int c = items_[static_cast<std::size_t>(i)].cl;
      if (c < 0) continue;
      list.push_back({topOf(c), i, 0, 0});
      list.push_back({i, bottomOf(c), 0, 0});
    }
    RankResult ranked = rank(top + 2 * static_cast<int>(open_.size()), list);
    stats_.iterations += ranked.iterations;
    for (int i = 0; i < realCount_; ++i)
      items_[static_cast<std::size_t>(i)].rank = ranked.rank[static_cast<std::size_t>(i)];
  }

  // Whether open cluster k holds the item, directly or through its open descendants.
  bool holds(int k, int item) const {
    for (int x = items_[static_cast<std::size_t>(item)].cl; x >= 0; x = open_[static_cast<std::size_t>(x)].parent)
      if (x == k) return true;
    return false;
  }

  // The lowest open cluster holding both items, or -1.
  int commonCluster(int a, int b) const {
    for (int x = items_[static_cast<std::size_t>(a)].cl; x >= 0; x = open_[static_cast<std::size_t>(x)].parent)
      for (int y = items_[static_cast<std::size_t>(b)].cl; y >= 0; y = open_[static_cast<std::size_t>(y)].parent)
        if (x == y) return x;
    return -1;
  }

  void link(int upper, int lower) {
    down_[static_cast<std::size_t>(upper)].push_back(lower);
    up_[static_cast<std::size_t>(lower)].push_back(upper);
  }

  void growAdjacency() {
    up_.resize(items_.size());
    down_.resize(items_.size());
  }

  void makeChains() {
    growAdjacency();
    for (ScopeEdge& e : edges_) {
      const int tail = tailOf(e);
      const int head = headOf(e);
      const int rt = items_[static_cast<std::size_t>(tail)].rank;
      const int rh = items_[static_cast<std::size_t>(head)].rank;
      std::vector<int> chain{tail};
      if (rh - rt > 1) {
        const int cl = commonCluster(tail, head);
        const auto& text = g_.edges[static_cast<std::size_t>(e.edge)].label;
        const int labelRank = rt + (rh - rt) / 2;
        for (int r = rt + 1; r < rh; ++r) {
          Item item;
          item.kind = Kind::dummy;
          item.ref = e.edge;
          item.cl = cl;
          item.rank = r;
          if (text && r == labelRank) {
            item.kind = Kind::label;
            item.w = text->w + 8;
            item.h = text->h + 4;
          }
          const int index = addItem(item);
          if (item.kind == Kind::label) e.labelItem = index;
          chain.push_back(index);
          ++stats_.dummies;
        }
        growAdjacency();
      }
      chain.push_back(head);
      if (rh - rt >= 1)
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) link(chain[i], chain[i + 1]);
      if (e.reversed) std::reverse(chain.begin(), chain.end());
      e.chain = std::move(chain);
    }
  }

  void makeBorders() {
    for (const Item& item : items_) {
      if (item.kind == Kind::dummy || item.kind == Kind::border) continue;
      for (int k = item.cl; k >= 0; k = open_[static_cast<std::size_t>(k)].parent) {
        OpenCluster& c = open_[static_cast<std::size_t>(k)];
        c.lo = std::min(c.lo, item.rank);
        c.hi = std::max(c.hi, item.rank);
      }
    }
    for (std::size_t k = 0; k < open_.size(); ++k) {
      OpenCluster& c = open_[k];
      if (c.hi < c.lo) continue;
      for (int r = c.lo; r <= c.hi; ++r) {
        for (int side = 1; side <= 2; ++side) {
          Item item;
          item.kind = Kind::border;
          item.cl = static_cast<int>(k);
          item.border = side;
          item.rank = r;
          (side == 1 ? c.left : c.right).push_back(addItem(item));
        }
      }
      growAdjacency();
      for (std::size_t i = 0; i + 1 < c.left.size(); ++i) {
        link(c.left[i], c.left[i + 1]);
        link(c.right[i], c.right[i + 1]);
      }
    }
  }

  // ---- order and coordinates across the ranks ----

  void orderRanks() {
    std::vector<int> rankOf(items_.size());
    OrderInput in;
    in.cluster.assign(items_.size(), -1);
    in.border.assign(items_.size(), 0);
    for (std::size_t i = 0; i < items_.size(); ++i) {
      rankOf[i] = items_[i].rank;
      in.cluster[i] = items_[i].cl;
      in.border[i] = items_[i].border;
    }
    in.clusterParent.resize(open_.size());
    for (std::size_t k = 0; k < open_.size(); ++k) in.clusterParent[k] = open_[k].parent;
    in.layers = initialOrder(rankOf, down_);
    in.up = up_;
    in.down = down_;
    OrderResult ordered = order(in);
    stats_.crossings += ordered.crossings;
    layers_ = std::move(ordered.layers);
    stats_.ranks += static_cast<int>(layers_.size());
  }

  double innerPad(const Item& b) const {
    const int c = open_[static_cast<std::size_t>(b.cl)].global;
    return s_.clusterPad + (b.border == 1 && !vertical_ ? d_.titleH[static_cast<std::size_t>(c)] : 0);
  }

  double halfGap(const Item& x) const {
    return x.kind == Kind::dummy || x.kind == Kind::label ? s_.edgeSep / 2 : s_.nodeSep / 2;
  }

  double gap(const Item& a, const Item& b) const {
    if (!a.border && !b.border) return halfGap(a) + halfGap(b);
    if (a.border && b.border) {
      if (a.border == 1 && b.border == 2) return innerPad(a) + innerPad(b);
      if (a.border == 1) return innerPad(a);
      if (b.border == 2) return innerPad(b);
      return s_.nodeSep;
    }
    if (a.border == 1) return innerPad(a);
    if (a.border == 2) return s_.nodeSep / 2 + halfGap(b);
    if (b.border == 2) return innerPad(b);
    return halfGap(a) + s_.nodeSep / 2;
  }

  double separation(int ia, int ib) const {
    const Item& a = items_[static_cast<std::size_t>(ia)];
    const Item& b = items_[static_cast<std::size_t>(ib)];
    return a.cs / 2 + (a.real() ? a.loopSpace : 0) + b.cs / 2 + gap(a, b);
  }

  void assignCross() {
    if (!open_.empty()) {
      if (placeAroundClusters(true)) return;
      stats_.repaired = false;
      if (placeAroundClusters(false)) return;
    }
    PositionInput in;
    in.layers = layers_;
    in.up = up_;
    in.down = down_;
    for (const Item& item : items_) {
      in.width.push_back(item.cs);
      in.dummy.push_back(item.dummyLike());
      in.border.push_back(item.border);
    }
    in.sep = [this](int a, int b) { return separation(a, b); };
    cross_ = position(in);
    cross_.resize(items_.size(), 0);
    shorten(in, cross_);
  }

  // Coordinates across the ranks where open clusters are: the shortest weighted edge spans
  // (long edges weighted most, as they should run straight) under the separations within each
  // layer, with all left borders of a cluster at one place and all right borders at another, so
  // that its box is a rectangle; found as a ranking (network simplex) of an auxiliary graph.
  // Items are never only pushed aside past a border: that stacks clusters diagonally and makes
  // the drawing many times wider than its widest layer. `merge` false places every border
  // alone (for orders where two clusters swap sides).
  bool placeAroundClusters(bool merge) {
    std::vector<int> var(items_.size());
    int count = 0;
    std::vector<int> leftVar(open_.size(), -1), rightVar(open_.size(), -1);
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const Item& item = items_[i];
      if (merge && item.border) {
        int& shared = (item.border == 1 ? leftVar : rightVar)[static_cast<std::size_t>(item.cl)];
        if (shared < 0) shared = count++;
        var[i] = shared;
      } else {
        var[i] = count++;
      }
    }
    // Half units, so that half-pixel separations are kept.
    auto least = [](double d) { return std::ceil(2 * d - 1e-9); };
    std::vector<RankEdge> arcs;
    for (const auto& layer : layers_)
      for (std::size_t i = 0; i + 1 < layer.size(); ++i)
        arcs.push_back({var[static_cast<std::size_t>(layer[i])],
                        var[static_cast<std::size_t>(layer[i + 1])],
                        least(separation(layer[i], layer[i + 1])), 0});
    for (const OpenCluster& c : open_) {
      if (c.left.empty()) continue;
      const double titleRoom =
          vertical_ ? d_.titleW[static_cast<std::size_t>(c.global)] + 2 * s_.clusterPad : 0;
      for (std::size_t r = 0; r < c.left.size(); ++r) {
        arcs.push_back({var[static_cast<std::size_t>(c.left[r])],
                        var[static_cast<std::size_t>(c.right[r])], least(titleRoom), 1});
        if (merge) break;
      }
    }
    if (!acyclic(count, arcs)) return false;
    // Every layer hangs off one origin, so that the auxiliary graph is connected.
    const int origin = count++;
    for (const auto& layer : layers_)
      if (!layer.empty())
        arcs.push_back({origin, var[static_cast<std::size_t>(layer.front())], 0, 0});
    // |x(u) − x(v)| as the two edges from an extra vertex below both.
    for (std::size_t u = 0; u < items_.size(); ++u) {
      for (int v : down_[u]) {
        const int a = var[u];
        const int b = var[static_cast<std::size_t>(v)];
        if (a == b) continue;
        const double weight = linkWeight(static_cast<int>(u), v);
        const int below = count++;
        arcs.push_back({below, a, 0, weight});
        arcs.push_back({below, b, 0, weight});
      }
    }
    const RankResult placed = rank(count, arcs);
    stats_.iterations += placed.iterations;
    cross_.assign(items_.size(), 0);
    for (std::size_t i = 0; i < items_.size(); ++i)
      cross_[i] = placed.rank[static_cast<std::size_t>(var[i])] / 2.0;
    for (int sweep = 0; sweep < 2; ++sweep) centreWhereFree();
    return true;
  }

  // Long edges pull hardest, so that they run straight.
  double linkWeight(int u, int v) const {
    const bool dummyU = items_[static_cast<std::size_t>(u)].dummyLike();
    const bool dummyV = items_[static_cast<std::size_t>(v)].dummyLike();
    return dummyU && dummyV ? 8 : dummyU || dummyV ? 2 : 1;
  }

  // An item pulled as hard to one side as to the other may stand anywhere between its
  // neighbours at no cost; the simplex leaves it at one end, which bends an edge into a
  // cluster's corner. It goes to the middle of that stretch, as far as its layer allows.
  void centreWhereFree() {
    std::vector<std::pair<double, double>> pulls;  // neighbour's place, weight
    for (const auto& layer : layers_) {
      for (std::size_t k = 0; k < layer.size(); ++k) {
        const int i = layer[k];
        const auto ui = static_cast<std::size_t>(i);
        if (items_[ui].border) continue;
        pulls.clear();
        double total = 0;
        for (const auto* list : {&up_[ui], &down_[ui]})
          for (int n : *list) {
            pulls.push_back({cross_[static_cast<std::size_t>(n)], linkWeight(i, n)});
            total += pulls.back().second;
          }
        std::sort(pulls.begin(), pulls.end());
        double lo = 0, hi = 0, below = 0;
        bool flat = false;
        for (std::size_t p = 0; p + 1 < pulls.size() && !flat; ++p) {
          below += pulls[p].second;
          if (std::abs(below - total / 2) < 1e-9 && pulls[p + 1].first > pulls[p].first) {
            lo = pulls[p].first;
            hi = pulls[p + 1].first;
            flat = true;
          }
        }
        if (!flat || cross_[ui] < lo || cross_[ui] > hi) continue;
        if (k > 0)
          lo = std::max(
              lo, cross_[static_cast<std::size_t>(layer[k - 1])] + separation(layer[k - 1], i));
        if (k + 1 < layer.size())
          hi = std::min(
              hi, cross_[static_cast<std::size_t>(layer[k + 1])] - separation(i, layer[k + 1]));
        if (lo <= hi) cross_[ui] = (lo + hi) / 2;
      }
    }
  }

  static bool acyclic(int count, const std::vector<RankEdge>& arcs) {
    std::vector<std::vector<int>> out(static_cast<std::size_t>(count));
    std::vector<int> indegree(static_cast<std::size_t>(count), 0);
    for (const RankEdge& a : arcs) {
      out[static_cast<std::size_t>(a.v)].push_back(a.w);
      ++indegree[static_cast<std::size_t>(a.w)];
    }
    std::vector<int> ready;
    for (int v = 0; v < count; ++v)
      if (indegree[static_cast<std::size_t>(v)] == 0) ready.push_back(v);
    int done = 0;
    while (!ready.empty()) {
      const int v = ready.back();
      ready.pop_back();
      ++done;
      for (int w : out[static_cast<std::size_t>(v)])
        if (--indegree[static_cast<std::size_t>(w)] == 0) ready.push_back(w);
    }
    return done == count;
  }

  // ---- coordinates along the ranks ----

  double topPad(int global) const {
    return s_.clusterPad + (dir_ == Direction::TB ? d_.titleH[static_cast<std::size_t>(global)] : 0);
  }
  double bottomPad(int global) const {
    return s_.clusterPad + (dir_ == Direction::BT ? d_.titleH[static_cast<std::size_t>(global)] : 0);
  }

  // Padding of a cluster starting (or ending) at rank r, with its children that start (end) there.
  double nestedRoom(std::size_t k, int r, bool before) const {
    const OpenCluster& c = open_[k];
    double inner = 0;
    for (int child : c.children) {
      const OpenCluster& cc = open_[static_cast<std::size_t>(child)];
      if (cc.hi >= cc.lo && (before ? cc.lo : cc.hi) == r)
        inner = std::max(inner, nestedRoom(static_cast<std::size_t>(child), r, before));
    }
    return (before ? topPad(c.global) : bottomPad(c.global)) + inner;
  }

  void assignRankCoordinates() {
    const std::size_t ranks = layers_.size();
    std::vector<double> thick(ranks, 0), before(ranks, 0), after(ranks, 0);
    for (std::size_t r = 0; r < ranks; ++r)
      for (int v : layers_[r]) {
        const Item& item = items_[static_cast<std::size_t>(v)];
        thick[r] = std::max({thick[r], item.rs, item.loopLabelAlong});
      }
    for (std::size_t k = 0; k < open_.size(); ++k) {
      const OpenCluster& c = open_[k];
      if (c.hi < c.lo) continue;
      auto& b = before[static_cast<std::size_t>(c.lo)];
      b = std::max(b, nestedRoom(k, c.lo, true));
      auto& a = after[static_cast<std::size_t>(c.hi)];
      a = std::max(a, nestedRoom(k, c.hi, false));
    }
    const double rankGap = anyLabel_ ? s_.rankSep / 2 : s_.rankSep;
    rankThick_ = thick;
    auto spaceRanks = [&] {
      rankCentre_.assign(ranks, 0);
      double start = ranks ? before[0] : 0;
      for (std::size_t r = 0; r < ranks; ++r) {
        if (r > 0) start += thick[r - 1] + std::max(rankGap, after[r - 1] + before[r] + 8);
        rankCentre_[r] = start + thick[r] / 2;
      }
    };
    spaceRanks();
    if (vertical_) return;
    // Across a horizontal flow a cluster's title runs along the ranks: a cluster shorter than
    // its title gets room on both sides, so that its widened box clears the neighbouring ranks.
    bool grown = false;
    for (const OpenCluster& c : open_) {
      if (c.hi < c.lo) continue;
      const auto lo = static_cast<std::size_t>(c.lo);
      const auto hi = static_cast<std::size_t>(c.hi);
      const double natural = rankCentre_[hi] + thick[hi] / 2 - (rankCentre_[lo] - thick[lo] / 2) +
                             topPad(c.global) + bottomPad(c.global);
      const double least = d_.titleW[static_cast<std::size_t>(c.global)] + 2 * s_.clusterPad;
      if (natural >= least) continue;
      before[lo] += (least - natural) / 2;
      after[hi] += (least - natural) / 2;
      grown = true;
    }
    if (grown) spaceRanks();
  }

  double rankCoord(const Item& item) const {
    return item.rank >= 0 && static_cast<std::size_t>(item.rank) < rankCentre_.size()
               ? rankCentre_[static_cast<std::size_t>(item.rank)]
               : 0;
  }

  Point place(double c, double r) const {
    switch (dir_) {
      case Direction::TB: return {c, r};
      case Direction::BT: return {c, -r};
      case Direction::LR: return {r, c};
      case Direction::RL: return {-r, c};
    }
    return {c, r};
  }

  Point centre(int i) const {
    const Item& item = items_[static_cast<std::size_t>(i)];
    return place(cross_[static_cast<std::size_t>(i)], rankCoord(item));
  }

  Box itemBox(int i) const {
    const Item& item = items_[static_cast<std::size_t>(i)];
    const Point p = centre(i);
    return {p.x - item.w / 2, p.y - item.h / 2, item.w, item.h};
  }

  Box turn(double c0, double c1, double r0, double r1) const {
    switch (dir_) {
      case Direction::TB: return {c0, r0, c1 - c0, r1 - r0};
      case Direction::BT: return {c0, -r1, c1 - c0, r1 - r0};
      case Direction::LR: return {r0, c0, r1 - r0, c1 - c0};
      case Direction::RL: return {-r1, c0, r1 - r0, c1 - c0};
    }
    return {c0, r0, c1 - c0, r1 - r0};
  }

  void clusterBox(std::size_t k) {
    OpenCluster& c = open_[k];
    if (c.hi < c.lo || c.hasBox) return;
    double r0 = std::numeric_limits<double>::infinity();
    double r1 = -r0;
    for (int child : c.children) {
      clusterBox(static_cast<std::size_t>(child));
      const OpenCluster& cc = open_[static_cast<std::size_t>(child)];
      if (!cc.hasBox) continue;
      r0 = std::min(r0, cc.r0);
      r1 = std::max(r1, cc.r1);
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const Item& item = items_[i];
      if (item.cl != static_cast<int>(k) || item.kind == Kind::dummy || item.kind == Kind::border) continue;
      r0 = std::min(r0, rankCoord(item) - item.rs / 2);
      r1 = std::max(r1, rankCoord(item) + item.rs / 2);
    }
    if (!(r0 <= r1)) return;
    r0 -= topPad(c.global);
    r1 += bottomPad(c.global);
    if (!vertical_) {
      const double least = d_.titleW[static_cast<std::size_t>(c.global)] + 2 * s_.clusterPad;
      if (r1 - r0 < least) {
        const double grow = (least - (r1 - r0)) / 2;
        r0 -= grow;
        r1 += grow;
      }
    }
    double c0 = std::numeric_limits<double>::infinity();
    double c1 = -c0;
    for (int b : c.left) c0 = std::min(c0, cross_[static_cast<std::size_t>(b)]);
    for (int b : c.right) c1 = std::max(c1, cross_[static_cast<std::size_t>(b)]);
    c.c0 = c0;
    c.c1 = c1;
    c.r0 = r0;
    c.r1 = r1;
    c.box = turn(c0, c1, r0, r1);
    c.hasBox = true;
  }

  void clusterBoxes() {
    for (std::size_t k = 0; k < open_.size(); ++k) clusterBox(k);
  }

  // ---- routes ----

  // A node's box and outline in this scope's flow.
  const graph::Box& boxOf(std::size_t node) const {
    const graph::Node& n = g_.nodes[node];
    return graph::across(dir_) && n.across ? *n.across : n.box;
  }

  // Where the ray from item i's centre towards `toward` leaves its outline; clusters are boxes.
  Point clipAt(int i, Point toward) const {
    const Item& item = items_[static_cast<std::size_t>(i)];
    const Point p = centre(i);
    const shapes::Outline outline =
        item.kind == Kind::node ? boxOf(static_cast<std::size_t>(item.ref)).outline
                                : shapes::Outline{shapes::Outline::Kind::rrect, {}, item.w / 2, item.h / 2, 0};
    const Point q = shapes::clip(outline, {toward.x - p.x, toward.y - p.y});
    return {p.x + q.x, p.y + q.y};
  }

  // The route through `points` (centres) with its ends on the outlines and cut at open clusters.
  std::vector<Point> finish(std::vector<Point> points, int from, int to, int cutFrom, int cutTo) const {
    if (points.size() < 2) return points;
    const Point second = points[1];
    const Point beforeLast = points[points.size() - 2];
    points.front() = clipAt(from, second);
    points.back() = clipAt(to, beforeLast);
    auto near = [](Point a, Point b) { return math::hypot(a.x - b.x, a.y - b.y) < 1; };
    if (points.size() > 2 && near(points[0], points[1])) points.erase(points.begin() + 1);
    if (points.size() > 2 && near(points[points.size() - 1], points[points.size() - 2]))
      points.erase(points.end() - 2);
    if (cutTo >= 0) cutEnd(points, open_[static_cast<std::size_t>(cutTo)]);
    if (cutFrom >= 0) {
      std::reverse(points.begin(), points.end());
      cutEnd(points, open_[static_cast<std::size_t>(cutFrom)]);
      std::reverse(points.begin(), points.end());
    }
    return points;
  }

  // Cuts the route where it first enters the cluster's box.
  static void cutEnd(std::vector<Point>& points, const OpenCluster& c) {
    if (!c.hasBox || contains(c.box, points.front(), -kTolerance)) return;
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (contains(c.box, points[i], kTolerance) || crosses(c.box, points[i - 1], points[i])) {
        const Point at = entry(c.box, points[i - 1], points[i], kTolerance);
        points.resize(i + 1);
        points[i] = at;
        return;
      }
    }
  }

  struct Title {
    Box box;
    const OpenCluster* cluster;
  };

  std::vector<Title> titles() const {
    std::vector<Title> out;
    for (const OpenCluster& c : open_) {
      const std::optional<graph::Size>& text = g_.clusters[static_cast<std::size_t>(c.global)].title;
      if (!c.hasBox || !text) continue;
      const double th = d_.titleH[static_cast<std::size_t>(c.global)];
      const double cx = c.box.x + c.box.w / 2;
      const double cy = c.box.y + (s_.clusterPad + th) / 2;
      out.push_back({{cx - text->w / 2 - 2, cy - text->h / 2 - 2, text->w + 4, text->h + 4}, &c});
    }
    return out;
  }

  // Whether the segment a–b passes through no node of the scope other than `from` and `to`.
  bool clearOfNodes(Point a, Point b, int from, int to) const {
    for (std::size_t k = 0; k < items_.size(); ++k) {
      const int i = static_cast<int>(k);
      if (i == from || i == to || !items_[k].real()) continue;
      if (crosses(itemBox(i), a, b)) return false;
    }
    return true;
  }

  // Detours around cluster titles that a segment of `points` passes through (`from` and `to`:
  // the edge's end items). `endPort`: the point before the last is the port the route enters
  // its end through.
  bool detour(std::vector<Point>& points, const std::vector<Title>& titleBoxes, bool endPort, int from,
              int to) const {
    bool changed = false;
    for (std::size_t round = 0; round < 4 * titleBoxes.size(); ++round) {
      std::size_t seg = 0;
      const Title* hit = nullptr;
      for (std::size_t i = 0; i + 1 < points.size() && !hit; ++i) {
        for (const Title& t : titleBoxes) {
          if (crosses(t.box, points[i], points[i + 1])) {
            seg = i;
            hit = &t;
            break;
          }
        }
      }
      if (!hit) break;
      const Point p = points[seg];
      const Point q = points[seg + 1];
      const Box& b = hit->box;
      const Box& outer = hit->cluster->box;
      Point first, second;
      if (std::abs(q.y - p.y) >= std::abs(q.x - p.x)) {
        const double mid = b.y + b.h / 2;
        const double t = q.y != p.y ? (mid - p.y) / (q.y - p.y) : 0;
        const double meet = p.x + (q.x - p.x) * t;
        const double leftX = b.x - 6;
        const double rightX = b.x + b.w + 6;
        const bool leftOk = leftX >= outer.x + 2 && leftX <= outer.x + outer.w - 2;
        const bool rightOk = rightX >= outer.x + 2 && rightX <= outer.x + outer.w - 2;
        if (!leftOk && !rightOk) break;
        const double above = b.y - 6;
        const double below = b.y + b.h + 6;
        const bool downward = q.y >= p.y;
        // Only a side whose way round cuts no node.
        auto clear = [&](double x) {
          return clearOfNodes(p, {x, downward ? above : below}, from, to) &&
                 clearOfNodes({x, downward ? below : above}, q, from, to);
        };
        const bool leftClear = leftOk && clear(leftX);
        const bool rightClear = rightOk && clear(rightX);
        // Through a title is better than through a node: no way round, no detour.
        if (!leftClear && !rightClear) break;
        const bool leftWins = leftClear && (!rightClear || std::abs(meet - leftX) <= std::abs(meet - rightX));
        const double x = leftWins ? leftX : rightX;
        first = {x, downward ? above : below};
        second = {x, downward ? below : above};
      } else {
        const double y = b.y + b.h + 6;
        const bool rightward = q.x >= p.x;
        first = {rightward ? b.x - 6 : b.x + b.w + 6, y};
        second = {rightward ? b.x + b.w + 6 : b.x - 6, y};
      }
      // A flat segment from above the title to an end beside it turns once, over the title's
      // corner; passing under the title would make it enter its end sideways.
      const bool overCorner = std::abs(q.y - p.y) < std::abs(q.x - p.x) && p.y < b.y &&
                              (q.x < b.x || q.x > b.x + b.w) && q.y > b.y + b.h;
      if (overCorner) first = {q.x < b.x ? b.x - 6 : b.x + b.w + 6, b.y - 6};
      // A segment that ends just past the title needs no second bend: the bend would turn the
      // route sideways right where it enters its end.
      bool endsClose = overCorner || math::hypot(q.x - second.x, q.y - second.y) < 12;
      // A port under the title cannot be reached straight: the route then passes the title and
      // enters its end from that side.
      if (endPort && seg + 2 == points.size() - 1 && !overCorner) {
        points.erase(points.end() - 2);
        endPort = false;
        endsClose = false;
      }
      const Point bends[2] = {first, second};
      points.insert(points.begin() + static_cast<std::ptrdiff_t>(seg) + 1, bends, bends + (endsClose ? 1 : 2));
      changed = true;
    }
    return changed;
  }

  // Where an edge leaves or enters a real item: straight out of the item's rank band, the edges
  // of one side spread across the item in the order of the items they lead to (parallel edges
  // in edge order on both ends, so they run side by side), so that no route cuts a neighbour of
  // its rank and arrowheads do not pile up.
  using Ports = std::vector<std::pair<std::optional<Point>, std::optional<Point>>>;

  Ports spreadPorts() const {
    Ports ports(edges_.size());
    struct End {
      double neighbourCross;
      int edge;
      bool start;
    };
    std::map<std::pair<int, int>, std::vector<End>> sides;  // (item, side) → ends
    for (std::size_t i = 0; i < edges_.size(); ++i) {
      const ScopeEdge& e = edges_[i];
      if (e.chain.size() < 2) continue;
      for (bool start : {true, false}) {
        const int item = start ? e.chain.front() : e.chain.back();
        const int next = start ? e.chain[1] : e.chain[e.chain.size() - 2];
        const int dr = items_[static_cast<std::size_t>(next)].rank - items_[static_cast<std::size_t>(item)].rank;
        if (dr == 0) continue;
        sides[{item, dr > 0 ? 1 : 0}].push_back(
            {cross_[static_cast<std::size_t>(next)], static_cast<int>(i), start});
      }
    }
    for (auto& [key, ends] : sides) {
      const auto [item, below] = key;
      std::stable_sort(ends.begin(), ends.end(),
                       [](const End& a, const End& b) { return a.neighbourCross < b.neighbourCross; });
      const Item& it = items_[static_cast<std::size_t>(item)];
      const double rank = rankCoord(it);
      const double half = std::max(it.rs, rankThick_[static_cast<std::size_t>(it.rank)]) / 2;
      const double edge = below ? rank + half : rank - half;
      const double n = static_cast<double>(ends.size());
      const double spacing = n > 1 ? std::clamp((it.cs - 8) / (n - 1), 0.0, 16.0) : 0;
      for (std::size_t k = 0; k < ends.size(); ++k) {
        const double offset = (static_cast<double>(k) - (n - 1) / 2) * spacing;
        const Point port = place(cross_[static_cast<std::size_t>(item)] + offset, edge);
        auto& slot = ports[static_cast<std::size_t>(ends[k].edge)];
        (ends[k].start ? slot.first : slot.second) = port;
      }
    }
    return ports;
  }

  // Whether the run from p to q crosses its rank gap much flatter than the gap is deep.
  bool flatRun(Point p, Point q) const {
    const double along = vertical_ ? q.y - p.y : q.x - p.x;
    const double across = vertical_ ? q.x - p.x : q.y - p.y;
    return std::abs(across) > 2 * std::abs(along) && std::abs(along) >= 1;
  }

  // A run across a rank gap much flatter than the gap is deep first goes a quarter of the gap
  // straight along the flow at both ends: it then keeps clear of the boxes beside its ends, and
  // its arrowhead points into its end instead of skimming the rank's boxes. `firstToo` and
  // `lastToo` give the first and last runs these stubs whatever their slope: a steep route
  // beside a stubbed one from the same side of a box would otherwise cut across it. The
  // route's two end points (item centres) are left alone.
  void steepenGapRuns(std::vector<Point>& points, bool firstToo, bool lastToo) const {
    if (points.size() < 4) return;
    std::vector<Point> out{points.front()};
    for (std::size_t k = 1; k + 1 < points.size(); ++k) {
      out.push_back(points[k]);
      if (k + 2 >= points.size()) continue;
      const Point p = points[k];
      const Point q = points[k + 1];
      const double along = vertical_ ? q.y - p.y : q.x - p.x;
      const bool forced = (firstToo && k == 1) || (lastToo && k + 3 == points.size());
      if (!flatRun(p, q) && !(forced && std::abs(along) >= 1)) continue;
      const double stub = along / 4;
      out.push_back(vertical_ ? Point{p.x, p.y + stub} : Point{p.x + stub, p.y});
      out.push_back(vertical_ ? Point{q.x, q.y - stub} : Point{q.x - stub, q.y});
    }
    out.push_back(points.back());
    points = std::move(out);
  }

  // The points each route passes before its ends are clipped: item centres, ports, and where
  // it enters and leaves each rank it crosses.
  std::vector<Point> centresOf(const ScopeEdge& e, const Ports::value_type& ports) const {
    std::vector<Point> centres;
    // Through the ranks it crosses, the route runs straight along the flow: it then stays
    // clear of the nodes beside it and passes through the middle of its label.
    for (std::size_t k = 0; k < e.chain.size(); ++k) {
      const int v = e.chain[k];
      const Item& item = items_[static_cast<std::size_t>(v)];
      const double half = rankThick_[static_cast<std::size_t>(item.rank)] / 2;
      if (k == 0 || k + 1 == e.chain.size() || half < 0.5) {
        centres.push_back(centre(v));
        continue;
      }
      const double way = items_[static_cast<std::size_t>(e.chain[k + 1])].rank > item.rank ? 1 : -1;
      const double c = cross_[static_cast<std::size_t>(v)];
      centres.push_back(place(c, rankCoord(item) - way * half));
      centres.push_back(place(c, rankCoord(item) + way * half));
    }
    const auto& [startPort, endPort] = ports;
    if (endPort) centres.insert(centres.end() - 1, *endPort);
    if (startPort) centres.insert(centres.begin() + 1, *startPort);
    return centres;
  }

  void routeEdges() {
    const std::vector<Title> titleBoxes = titles();
    const Ports ports = spreadPorts();
    std::vector<std::vector<Point>> paths(edges_.size());
    // Sides of boxes (item, towards higher ranks) where some route's first or last run is flat.
    std::map<std::pair<int, bool>, bool> stubbed;
    auto sideOf = [&](const ScopeEdge& e, bool start) {
      const int item = start ? e.chain.front() : e.chain.back();
      const int next = start ? e.chain[1] : e.chain[e.chain.size() - 2];
      return std::pair{item, items_[static_cast<std::size_t>(next)].rank > items_[static_cast<std::size_t>(item)].rank};
    };
    for (std::size_t i = 0; i < edges_.size(); ++i) {
      paths[i] = centresOf(edges_[i], ports[i]);
      const std::vector<Point>& p = paths[i];
      if (p.size() < 4) continue;
      if (ports[i].first) stubbed[sideOf(edges_[i], true)] |= flatRun(p[1], p[2]);
      if (ports[i].second) stubbed[sideOf(edges_[i], false)] |= flatRun(p[p.size() - 3], p[p.size() - 2]);
    }
    for (std::size_t i = 0; i < edges_.size(); ++i) {
      const ScopeEdge& e = edges_[i];
      std::vector<Point>& centres = paths[i];
      const bool firstToo = ports[i].first && stubbed[sideOf(e, true)];
      const bool lastToo = ports[i].second && stubbed[sideOf(e, false)];
      steepenGapRuns(centres, firstToo, lastToo);
      const auto& endPort = ports[i].second;
      const std::size_t edge = static_cast<std::size_t>(e.edge);
      const int cutFrom = localCluster(d_.from[edge].cutAt);
      const int cutTo = localCluster(d_.to[edge].cutAt);
      std::vector<Point> route = finish(centres, e.from, e.to, cutFrom, cutTo);
      // Only the titles of clusters the edge enters or leaves: stepping round the title of a
      // cluster it merely passes would take it in among that cluster's members.
      std::vector<Title> own;
      for (const Title& t : titleBoxes) {
        const int k = static_cast<int>(t.cluster - open_.data());
        if (holds(k, e.from) || holds(k, e.to) || k == cutFrom || k == cutTo) own.push_back(t);
      }
      if (!own.empty()) {
        bool through = false;
        for (std::size_t p = 0; p + 1 < route.size() && !through; ++p)
          for (const Title& t : own) through = through || crosses(t.box, route[p], route[p + 1]);
        if (through && detour(centres, own, endPort.has_value(), e.from, e.to))
          route = finish(centres, e.from, e.to, cutFrom, cutTo);
      }
      EdgeRoute out;
      out.index = edge;
      out.points = std::move(route);
      if (const auto& text = g_.edges[edge].label) {
        EdgeLabelBox label;
        label.w = text->w + 8;
        label.h = text->h + 4;
        if (e.labelItem >= 0) {
          const Point p = centre(e.labelItem);
          label.x = p.x;
          label.y = p.y;
        } else {
          const std::size_t mid = (out.points.size() - 1) / 2;
          const Point a = out.points[mid];
          const Point b = out.points[std::min(mid + 1, out.points.size() - 1)];
          label.x = (a.x + b.x) / 2;
          label.y = (a.y + b.y) / 2;
        }
        out.label = std::move(label);
      }
      routes_.push_back(std::move(out));
    }
  }

  void routeLoops() {
    for (const Loop& loop : loops_) {
      const Item& item = items_[static_cast<std::size_t>(loop.item)];
      const double c = cross_[static_cast<std::size_t>(loop.item)];
      const double r = rankCoord(item);
      const double o = loop.offset;
      const double far = c + item.cs / 2 + o;
      // Outer loops leave and return further from the middle, so that loops nest, not cross.
      const double spread = std::min(item.rs / 4 + 4.0 * loop.k, std::max(item.rs / 2 - 2, item.rs / 4));
      const Point p1 = place(far, r - spread);
      const Point p2 = place(far, r + spread);
      EdgeRoute out;
      out.index = static_cast<std::size_t>(loop.edge);
      out.selfLoop = true;
      out.points = {clipAt(loop.item, p1), p1, p2, clipAt(loop.item, p2)};
      if (const auto& text = g_.edges[static_cast<std::size_t>(loop.edge)].label) {
        EdgeLabelBox label;
        label.w = text->w + 8;
        label.h = text->h + 4;
        const double labelCross = vertical_ ? label.w : label.h;
        const Point at = place(far + labelCross / 2 + 2, r);
        label.x = at.x;
        label.y = at.y;
        out.label = std::move(label);
      }
      routes_.push_back(std::move(out));
    }
  }

  // ---- the scope's result ----

  ScopeResult assemble() {
    ScopeResult out;
    out.stats = stats_;
    out.stats.scopes += 1;
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -x0, y1 = -x0;
    auto cover = [&](const Box& b) {
      x0 = std::min(x0, b.x);
      y0 = std::min(y0, b.y);
      x1 = std::max(x1, b.x + b.w);
      y1 = std::max(y1, b.y + b.h);
    };
    for (int i = 0; i < realCount_; ++i) {
      const Item& item = items_[static_cast<std::size_t>(i)];
      const Box box = itemBox(i);
      cover(box);
      if (item.kind == Kind::node) {
        out.nodes.push_back({static_cast<std::size_t>(item.ref), box.x + box.w / 2, box.y + box.h / 2,
                             item.w, item.h, graph::across(dir_)});
      }
    }
    for (const auto& [i, inner] : inner_) {
      const Item& item = items_[static_cast<std::size_t>(i)];
      const auto c = static_cast<std::size_t>(item.ref);
      const Box box = itemBox(i);
      out.clusters.push_back(clusterOf(c, box));
      const double band = s_.clusterPad + d_.titleH[c];
      const double dx = box.x + (box.w - inner.width) / 2;
      const double dy = box.y + band + (box.h - band - s_.clusterPad - inner.height) / 2;
      for (PlacedNode n : inner.nodes) {
        n.x += dx;
        n.y += dy;
        out.nodes.push_back(std::move(n));
      }
      for (ClusterBox k : inner.clusters) {
        k.x += dx;
        k.y += dy;
        out.clusters.push_back(std::move(k));
      }
      for (EdgeRoute e : inner.edges) {
        for (Point& p : e.points) p = {p.x + dx, p.y + dy};
        if (e.label) {
          e.label->x += dx;
          e.label->y += dy;
        }
        out.edges.push_back(std::move(e));
      }
      out.stats.ranks += inner.stats.ranks;
      out.stats.dummies += inner.stats.dummies;
      out.stats.crossings += inner.stats.crossings;
      out.stats.reversed += inner.stats.reversed;
      out.stats.iterations += inner.stats.iterations;
      out.stats.scopes += inner.stats.scopes;
      out.stats.repaired = out.stats.repaired && inner.stats.repaired;
    }
    for (const OpenCluster& c : open_) {
      if (!c.hasBox) continue;
      cover(c.box);
      out.clusters.push_back(clusterOf(static_cast<std::size_t>(c.global), c.box));
    }
    for (EdgeRoute& e : routes_) {
      for (const Point& p : e.points) cover({p.x, p.y, 0, 0});
      if (e.label) cover({e.label->x - e.label->w / 2, e.label->y - e.label->h / 2, e.label->w, e.label->h});
      out.edges.push_back(std::move(e));
    }
    if (!(x0 <= x1)) return out;  // nothing to place
    for (PlacedNode& n : out.nodes) {
      n.x -= x0;
      n.y -= y0;
    }
    for (ClusterBox& k : out.clusters) {
      k.x -= x0;
      k.y -= y0;
    }
    for (EdgeRoute& e : out.edges) {
      for (Point& p : e.points) p = {p.x - x0, p.y - y0};
      if (e.label) {
        e.label->x -= x0;
        e.label->y -= y0;
      }
    }
    out.width = x1 - x0;
    out.height = y1 - y0;
    return out;
  }

  ClusterBox clusterOf(std::size_t c, const Box& box) const {
    return {c, d_.depth[c], box.x, box.y, box.w, box.h, d_.titleH[c], s_.clusterPad};
  }

  const Diagram& d_;
  const graph::Graph& g_;
  const graph::Spacing& s_;
  const int scope_;
  const Direction dir_;
  const bool vertical_;

  std::vector<OpenCluster> open_;
  std::vector<int> localOf_;
  std::vector<Item> items_;
  int realCount_ = 0;
  std::vector<int> nodeItem_, superItem_, phantomItem_;
  std::vector<std::pair<int, ScopeResult>> inner_;
  std::vector<ScopeEdge> edges_;
  std::vector<Loop> loops_;
  bool anyLabel_ = false;
  std::vector<std::vector<int>> up_, down_;
  Layers layers_;
  std::vector<double> cross_;
  std::vector<double> rankCentre_;
  std::vector<double> rankThick_;
  std::vector<EdgeRoute> routes_;
  LayoutStats stats_{.scopes = 0};
};

}  // namespace

ScopeResult layoutScope(const Diagram& d, int scope, Direction dir) {
  return Scope(d, scope, dir).run();
}

}  // namespace pw::diagram::layout::detail
