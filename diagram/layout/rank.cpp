// Network simplex ranking (Gansner, Koutsofios, North and Vo), one connected
// component at a time. Every traversal uses an explicit stack so that long
// chains cannot exhaust the call stack.
#include "layout/rank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

namespace pw::diagram::layout {
namespace {

// Keeps ranks of long chains with silly minlens inside int64 arithmetic.
constexpr double kMaxMinlen = 1e6;
// Summed fractional weights must not make a zero cut value look negative.
constexpr double kCutEpsilon = 1e-9;

struct Graph {
  int n = 0;
  std::vector<int> tail, head;
  std::vector<int64_t> minlen;
  std::vector<double> weight;
  // Compressed adjacency, each list in edge index order.
  std::vector<int> outStart, outList;  // out-edges per vertex
  std::vector<int> incStart, incList;  // in- and out-edges per vertex

  int edgeCount() const { return static_cast<int>(tail.size()); }
  int other(int e, int x) const { return tail[e] == x ? head[e] : tail[e]; }
};

Graph buildGraph(int n, const std::vector<RankEdge>& edges) {
  Graph g;
  g.n = n;
  std::unordered_map<uint64_t, int> seen;
  seen.reserve(edges.size());
  for (const RankEdge& e : edges) {
    if (e.v < 0 || e.v >= n || e.w < 0 || e.w >= n || e.v == e.w) continue;
    double m = std::isnan(e.minlen) ? 0.0 : std::round(e.minlen);
    int64_t minlen = static_cast<int64_t>(std::clamp(m, 0.0, kMaxMinlen));
    double weight = std::isfinite(e.weight) ? e.weight : 0.0;
    uint64_t key = (static_cast<uint64_t>(e.v) << 32) | static_cast<uint32_t>(e.w);
    auto [it, fresh] = seen.try_emplace(key, g.edgeCount());
    if (fresh) {
      g.tail.push_back(e.v);
      g.head.push_back(e.w);
      g.minlen.push_back(minlen);
      g.weight.push_back(weight);
    } else {
      g.minlen[it->second] = std::max(g.minlen[it->second], minlen);
      g.weight[it->second] += weight;
    }
  }
  int m = g.edgeCount();
  g.outStart.assign(n + 1, 0);
  g.incStart.assign(n + 1, 0);
  for (int e = 0; e < m; ++e) {
    ++g.outStart[g.tail[e] + 1];
    ++g.incStart[g.tail[e] + 1];
    ++g.incStart[g.head[e] + 1];
  }
  for (int v = 0; v < n; ++v) {
    g.outStart[v + 1] += g.outStart[v];
    g.incStart[v + 1] += g.incStart[v];
  }
  g.outList.resize(m);
  g.incList.resize(2 * static_cast<size_t>(m));
  std::vector<int> outFill(g.outStart.begin(), g.outStart.end() - 1);
  std::vector<int> incFill(g.incStart.begin(), g.incStart.end() - 1);
  for (int e = 0; e < m; ++e) {
    g.outList[outFill[g.tail[e]]++] = e;
    g.incList[incFill[g.tail[e]]++] = e;
    g.incList[incFill[g.head[e]]++] = e;
  }
  return g;
}

// Longest-path start: a vertex finishing its DFS sits at the smallest
// (head rank − minlen) over its out-edges. An edge back to a vertex still on
// the DFS stack closes a cycle; it is skipped, as no finished rank exists for
// its head yet, which keeps the search finite on cyclic input.
std::vector<int64_t> longestPath(const Graph& g) {
  enum : char { kNew, kOpen, kDone };
  std::vector<char> state(g.n, kNew);
  std::vector<int64_t> rank(g.n, 0);
  std::vector<std::pair<int, int>> stack;  // vertex, next out-list position
  for (int start = 0; start < g.n; ++start) {
    if (state[start] != kNew) continue;
    state[start] = kOpen;
    stack.emplace_back(start, g.outStart[start]);
    while (!stack.empty()) {
      auto& [v, pos] = stack.back();
      if (pos < g.outStart[v + 1]) {
        int w = g.head[g.outList[pos++]];
        if (state[w] == kNew) {
          state[w] = kOpen;
          stack.emplace_back(w, g.outStart[w]);
        }
        continue;
      }
      bool any = false;
      int64_t best = 0;
      for (int i = g.outStart[v]; i < g.outStart[v + 1]; ++i) {
        int e = g.outList[i];
        if (state[g.head[e]] != kDone) continue;  // back edge of a cycle
        int64_t r = rank[g.head[e]] - g.minlen[e];
        if (!any || r < best) best = r;
        any = true;
      }
      rank[v] = any ? best : 0;
      state[v] = kDone;
      stack.pop_back();
    }
  }
  return rank;
}

class Simplex {
 public:
  Simplex(const Graph& g, std::vector<int64_t>& rank)
      : g_(g),
        rank_(rank),
        inTree_(g.n, 0),
        treeAdj_(g.n),
        parentEdge_(g.n, -1),
        low_(g.n, 0),
        lim_(g.n, 0),
        isTree_(g.edgeCount(), 0),
        cut_(g.edgeCount(), 0.0) {}

  // Optimises one component; `edges` are its edges in index order.
  // `budget` is the number of exchanges still allowed; returns those made.
  int run(const std::vector<int>& verts, const std::vector<int>& edges, int budget) {
    verts_ = &verts;
    edges_ = &edges;
    feasibleTree();
    numberTree();
    computeCutValues();
    int made = 0;
    while (made < budget) {
      int leave = leavingEdge();
      if (leave < 0) break;
      int enter = enteringEdge(leave);
      if (enter < 0) break;
      exchange(leave, enter);
      ++made;
    }
    return made;
  }

 private:
  int64_t slack(int e) const { return rank_[g_.head[e]] - rank_[g_.tail[e]] - g_.minlen[e]; }

  void addTreeEdge(int e) {
    isTree_[e] = 1;
    for (int x : {g_.tail[e], g_.head[e]}) {
      auto& adj = treeAdj_[x];
      adj.insert(std::upper_bound(adj.begin(), adj.end(), e), e);
    }
  }

  void removeTreeEdge(int e) {
    isTree_[e] = 0;
    for (int x : {g_.tail[e], g_.head[e]}) {
      auto& adj = treeAdj_[x];
      adj.erase(std::lower_bound(adj.begin(), adj.end(), e));
    }
  }

  // Adds every vertex reachable from the tree over tight edges.
  void growTight() {
    size_t count = treeVerts_.size();
    for (size_t i = 0; i < count; ++i) {
      stack_.emplace_back(treeVerts_[i], g_.incStart[treeVerts_[i]]);
      while (!stack_.empty()) {
        auto& [v, pos] = stack_.back();
        if (pos == g_.incStart[v + 1]) {
          stack_.pop_back();
          continue;
        }
        int e = g_.incList[pos++];
        int w = g_.other(e, v);
        if (inTree_[w] || slack(e) != 0) continue;
        inTree_[w] = 1;
        treeVerts_.push_back(w);
        addTreeEdge(e);
        stack_.emplace_back(w, g_.incStart[w]);
      }
    }
  }

  void feasibleTree() {
    const auto& verts = *verts_;
    treeVerts_.clear();
    treeVerts_.push_back(verts.front());
    inTree_[verts.front()] = 1;
    growTight();
    while (treeVerts_.size() < verts.size()) {
      int best = -1;
      int64_t bestSlack = 0;
      for (int e : *edges_) {
        if (inTree_[g_.tail[e]] == inTree_[g_.head[e]]) continue;
        int64_t s = slack(e);
        if (best < 0 || s < bestSlack) {
          best = e;
          bestSlack = s;
        }
      }
      // The component is connected, so some edge leaves the tree.
      int64_t delta = inTree_[g_.tail[best]] ? bestSlack : -bestSlack;
      for (int x : treeVerts_) rank_[x] += delta;
      growTight();
    }
  }

  // Post-order numbering from the root; also re-derives every rank from the
  // root's along the tree (tree edges are tight, so this only settles them).
  void numberTree() {
    int root = verts_->front();
    parentEdge_[root] = -1;
    vertexAtLim_.assign(verts_->size() + 1, -1);
    postOrder_.clear();
    numberSubtree(root, 1, true);
  }

  // Renumbers the subtree of `top` from `nextLim` on; its parent edge stays.
  void numberSubtree(int top, int nextLim, bool withRanks) {
    low_[top] = nextLim;
    stack_.emplace_back(top, 0);
    while (!stack_.empty()) {
      auto& [v, pos] = stack_.back();
      const auto& adj = treeAdj_[v];
      if (pos < static_cast<int>(adj.size())) {
        int e = adj[pos++];
        if (e == parentEdge_[v]) continue;
        int w = g_.other(e, v);
        parentEdge_[w] = e;
        low_[w] = nextLim;
        if (withRanks) rank_[w] = rank_[v] + (g_.head[e] == w ? g_.minlen[e] : -g_.minlen[e]);
        stack_.emplace_back(w, 0);
        continue;
      }
      lim_[v] = nextLim;
      vertexAtLim_[nextLim++] = v;
      if (withRanks) postOrder_.push_back(v);
      stack_.pop_back();
    }
  }

  // Children before parents, so each child tree edge is known when needed.
  void computeCutValues() {
    for (int child : postOrder_) {
      int pe = parentEdge_[child];
      if (pe < 0) continue;
      bool childIsTail = g_.tail[pe] == child;
      double value = g_.weight[pe];
      for (int i = g_.incStart[child]; i < g_.incStart[child + 1]; ++i) {
        int e = g_.incList[i];
        if (e == pe) continue;
        bool isOut = g_.tail[e] == child;
        bool pointsToHead = isOut == childIsTail;
        value += pointsToHead ? g_.weight[e] : -g_.weight[e];
        if (isTree_[e]) value += pointsToHead ? -cut_[e] : cut_[e];
      }
      cut_[pe] = value;
    }
  }

  int leavingEdge() const {
    for (int e : *edges_) {
      if (isTree_[e] && cut_[e] < -kCutEpsilon) return e;
    }
    return -1;
  }

  bool inSubtree(int x, int root) const { return low_[root] <= lim_[x] && lim_[x] <= lim_[root]; }

  // Smallest-slack edge crossing the leaving edge's cut the other way.
  int enteringEdge(int leave) const {
    int v = g_.tail[leave];
    int w = g_.head[leave];
    bool flip = lim_[v] > lim_[w];
    int sub = flip ? w : v;
    int best = -1;
    int64_t bestSlack = 0;
    for (int e : *edges_) {
      if (flip != inSubtree(g_.tail[e], sub) || flip == inSubtree(g_.head[e], sub)) continue;
      int64_t s = slack(e);
      if (best < 0 || s < bestSlack) {
        best = e;
        bestSlack = s;
      }
    }
    return best;
  }

  // Walks from v up to the subtree holding w, moving the cut values of the
  // tree edges passed (the cycle that `enter` closes) by `delta`.
  int shiftCutValues(int v, int w, double delta, bool dir) {
    while (!inSubtree(w, v)) {
      int e = parentEdge_[v];
      cut_[e] += (v == g_.tail[e]) == dir ? delta : -delta;
      v = lim_[g_.tail[e]] > lim_[g_.head[e]] ? g_.tail[e] : g_.head[e];
    }
    return v;
  }

  // Only the cycle closed by `enter` changes: the cut values on it, the ranks
  // of the subtree cut off by `leave`, and the numbering below their meeting
  // vertex. This gives exactly what renumbering the whole tree would.
  void exchange(int leave, int enter) {
    int sub = lim_[g_.tail[leave]] < lim_[g_.head[leave]] ? g_.tail[leave] : g_.head[leave];
    int64_t s = slack(enter);
    if (s != 0) {
      int64_t shift = inSubtree(g_.tail[enter], sub) ? s : -s;
      for (int l = low_[sub]; l <= lim_[sub]; ++l) rank_[vertexAtLim_[l]] += shift;
    }
    double delta = cut_[leave];
    int meet = shiftCutValues(g_.tail[enter], g_.head[enter], delta, true);
    shiftCutValues(g_.head[enter], g_.tail[enter], delta, false);
    cut_[enter] = -delta;
    cut_[leave] = 0;
    removeTreeEdge(leave);
    addTreeEdge(enter);
    numberSubtree(meet, low_[meet], false);
  }

  const Graph& g_;
  std::vector<int64_t>& rank_;
  std::vector<char> inTree_;
  std::vector<std::vector<int>> treeAdj_;  // tree edges per vertex, by index
  std::vector<int> parentEdge_, low_, lim_;
  std::vector<char> isTree_;
  std::vector<double> cut_;
  std::vector<int> treeVerts_, postOrder_;
  std::vector<int> vertexAtLim_;  // inverse of lim_ within the component
  std::vector<std::pair<int, int>> stack_;
  const std::vector<int>* verts_ = nullptr;
  const std::vector<int>* edges_ = nullptr;
};

int saturate(int64_t r) {
  return static_cast<int>(std::clamp<int64_t>(r, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

}  // namespace

RankResult rank(int n, const std::vector<RankEdge>& edges, std::optional<int> maxIterations) {
  RankResult result;
  if (n <= 0) return result;
  Graph g = buildGraph(n, edges);
  int m = g.edgeCount();
  int budget = maxIterations ? std::max(0, *maxIterations)
                             : static_cast<int>(std::max<int64_t>(1000, 4 * int64_t{m}));
  std::vector<int64_t> rank = longestPath(g);

  // Components in order of their smallest vertex, each listed breadth-first.
  std::vector<int> comp(n, -1);
  std::vector<std::vector<int>> compVerts;
  for (int start = 0; start < n; ++start) {
    if (comp[start] >= 0) continue;
    int id = static_cast<int>(compVerts.size());
    auto& verts = compVerts.emplace_back();
    comp[start] = id;
    verts.push_back(start);
    for (size_t i = 0; i < verts.size(); ++i) {
      int v = verts[i];
      for (int k = g.incStart[v]; k < g.incStart[v + 1]; ++k) {
        int w = g.other(g.incList[k], v);
        if (comp[w] < 0) {
          comp[w] = id;
          verts.push_back(w);
        }
      }
    }
  }
  std::vector<std::vector<int>> compEdges(compVerts.size());
  for (int e = 0; e < m; ++e) compEdges[comp[g.tail[e]]].push_back(e);

  Simplex simplex(g, rank);
  for (size_t c = 0; c < compVerts.size(); ++c) {
    const auto& verts = compVerts[c];
    if (verts.size() > 1) {
      result.iterations += simplex.run(verts, compEdges[c], budget - result.iterations);
    }
    int64_t lowest = rank[verts.front()];
    for (int v : verts) lowest = std::min(lowest, rank[v]);
    for (int v : verts) rank[v] -= lowest;
  }

  result.rank.resize(n);
  for (int v = 0; v < n; ++v) result.rank[v] = saturate(rank[v]);
  return result;
}

}  // namespace pw::diagram::layout
