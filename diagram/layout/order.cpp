#include "layout/order.h"

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <utility>

namespace pw::diagram::layout {

namespace {

using Adjacency = std::vector<std::vector<int>>;

int vertexCount(const Layers& layers) {
  int n = 0;
  for (const auto& layer : layers)
    for (int v : layer) n = std::max(n, v + 1);
  return n;
}

// Crossings between `upper` and `lower`; `pos` holds the lower positions and is
// left as it was found (all -1) for the next call.
long long countPair(const std::vector<int>& upper, const std::vector<int>& lower,
                    const Adjacency& down, std::vector<int>& pos, std::vector<int>& tree,
                    std::vector<int>& scratch) {
  if (upper.empty() || lower.empty()) return 0;
  for (std::size_t i = 0; i < lower.size(); ++i) pos[lower[i]] = static_cast<int>(i);
  std::size_t first = 1;
  while (first < lower.size()) first *= 2;
  tree.assign(2 * first - 1, 0);
  --first;
  long long total = 0;
  for (int u : upper) {
    if (u < 0 || static_cast<std::size_t>(u) >= down.size()) continue;
    scratch.clear();
    for (int w : down[u])
      if (w >= 0 && static_cast<std::size_t>(w) < pos.size() && pos[w] >= 0)
        scratch.push_back(pos[w]);
    std::sort(scratch.begin(), scratch.end());
    for (int p : scratch) {
      std::size_t index = static_cast<std::size_t>(p) + first;
      ++tree[index];
      while (index > 0) {
        if (index % 2 == 1) total += tree[index + 1];
        index = (index - 1) / 2;
        ++tree[index];
      }
    }
  }
  for (int v : lower) pos[v] = -1;
  return total;
}

long long countAll(const Layers& layers, const Adjacency& down, std::vector<int>& pos) {
  std::vector<int> tree, scratch;
  long long total = 0;
  for (std::size_t i = 0; i + 1 < layers.size(); ++i)
    total += countPair(layers[i], layers[i + 1], down, pos, tree, scratch);
  return total;
}

// Sorts one layer at a time by barycenters while keeping clusters contiguous.
class LayerSorter {
 public:
  LayerSorter(int n, const std::vector<int>& clusterOf, const std::vector<int>& borderOf,
              const std::vector<int>& parent, const std::vector<double>& clusterRank)
      : clusterOf_(clusterOf),
        borderOf_(borderOf),
        parent_(parent),
        clusterRank_(clusterRank),
        nodeOf_(parent.size(), -1),
        bc_(static_cast<std::size_t>(n), 0.0),
        hasBc_(static_cast<std::size_t>(n), 0) {}

  // Barycenters are read from bc()/hasBc() for the layer's vertices; `pos`
  // holds every vertex's current position and is updated for this layer.
  std::vector<double>& bc() { return bc_; }
  std::vector<char>& hasBc() { return hasBc_; }

  void sort(std::vector<int>& layer, std::vector<int>& pos, bool biasRight) {
    build(layer);
    summarize(pos);
    for (int k : bfs_) sortNode(k, pos, biasRight);
    writeOut(layer);
    for (std::size_t i = 0; i < layer.size(); ++i) pos[layer[i]] = static_cast<int>(i);
    for (int c : touched_) nodeOf_[c] = -1;
  }

 private:
  struct Node {
    int parent = -1;
    std::vector<int> entries;  // vertex v >= 0, child node k as -1 - k
    std::vector<int> left, right;
    double sum = 0;
    int count = 0;
    int minPos = 0;
  };
  struct Item {
    int code;
    int pos;
    bool has;
    double bc;
  };

  int newNode(int parentNode) {
    if (used_ == nodes_.size()) nodes_.emplace_back();
    Node& node = nodes_[used_];
    node.parent = parentNode;
    node.entries.clear();
    node.left.clear();
    node.right.clear();
    return static_cast<int>(used_++);
  }

  // Node of cluster c, creating it and any missing ancestors.
  int nodeFor(int c) {
    if (nodeOf_[c] >= 0) return nodeOf_[c];
    chain_.clear();
    int top = c;
    while (top >= 0 && nodeOf_[top] < 0) {
      chain_.push_back(top);
      top = parent_[top];
    }
    int above = top < 0 ? 0 : nodeOf_[top];
    for (std::size_t i = chain_.size(); i-- > 0;) {
      int k = newNode(above);
      nodeOf_[chain_[i]] = k;
      nodeCluster_.resize(std::max(nodeCluster_.size(), static_cast<std::size_t>(k) + 1));
      nodeCluster_[k] = chain_[i];
      touched_.push_back(chain_[i]);
      nodes_[above].entries.push_back(-1 - k);
      above = k;
    }
    return nodeOf_[c];
  }

  void build(const std::vector<int>& layer) {
    used_ = 0;
    touched_.clear();
    newNode(-1);
    for (int v : layer) {
      int c = clusterOf_[v];
      if (c < 0) {
        nodes_[0].entries.push_back(v);
        continue;
      }
      Node& node = nodes_[nodeFor(c)];
      int b = borderOf_[v];
      (b == 1 ? node.left : b == 2 ? node.right : node.entries).push_back(v);
    }
    bfs_.assign(1, 0);
    for (std::size_t i = 0; i < bfs_.size(); ++i)
      for (int e : nodes_[bfs_[i]].entries)
        if (e < 0) bfs_.push_back(-1 - e);
  }

  void summarize(const std::vector<int>& pos) {
    for (std::size_t i = bfs_.size(); i-- > 0;) {
      Node& node = nodes_[bfs_[i]];
      double sum = 0;
      int count = 0;
      int minPos = -1;
      auto lower = [&minPos](int p) { minPos = (minPos < 0 || p < minPos) ? p : minPos; };
      for (int e : node.entries) {
        if (e >= 0) {
          lower(pos[e]);
          if (hasBc_[e]) sum += bc_[e], ++count;
        } else {
          const Node& child = nodes_[-1 - e];
          lower(child.minPos);
          sum += child.sum;
          count += child.count;
        }
      }
      for (const auto* borders : {&node.left, &node.right})
        for (int v : *borders) lower(pos[v]);
      if (count == 0)
        for (const auto* borders : {&node.left, &node.right})
          for (int v : *borders)
            if (hasBc_[v]) sum += bc_[v], ++count;
      node.sum = sum;
      node.count = count;
      node.minPos = minPos < 0 ? 0 : minPos;
    }
  }

  void sortNode(int k, const std::vector<int>& pos, bool biasRight) {
    std::vector<int>& entries = nodes_[k].entries;
    if (entries.size() < 2) return;
    items_.clear();
    for (int e : entries) {
      if (e >= 0) {
        items_.push_back({e, pos[e], hasBc_[e] != 0, bc_[e]});
      } else {
        const Node& child = nodes_[-1 - e];
        bool has = child.count > 0;
        items_.push_back({e, child.minPos, has, has ? child.sum / child.count : 0.0});
      }
    }
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
      return a.pos != b.pos ? a.pos < b.pos : a.code < b.code;
    });
    sortable_.clear();
    unsortable_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
      items_[i].pos = static_cast<int>(i);  // renumbered
      (items_[i].has ? sortable_ : unsortable_).push_back(items_[i]);
    }
    std::sort(sortable_.begin(), sortable_.end(), [biasRight](const Item& a, const Item& b) {
      if (a.bc != b.bc) return a.bc < b.bc;
      return biasRight ? a.pos > b.pos : a.pos < b.pos;
    });
    entries.clear();
    std::size_t next = 0;
    auto takeFixed = [&] {
      while (next < unsortable_.size() &&
             static_cast<std::size_t>(unsortable_[next].pos) <= entries.size())
        entries.push_back(unsortable_[next++].code);
    };
    for (const Item& item : sortable_) {
      takeFixed();
      entries.push_back(item.code);
    }
    takeFixed();
    while (next < unsortable_.size()) entries.push_back(unsortable_[next++].code);

    // Sibling clusters keep one left-to-right order in every layer.
    slots_.clear();
    for (int e : entries)
      if (e < 0) slots_.push_back(e);
    if (slots_.size() < 2) return;
    std::sort(slots_.begin(), slots_.end(), [this](int a, int b) {
      int ca = nodeCluster_[-1 - a], cb = nodeCluster_[-1 - b];
      if (clusterRank_[ca] != clusterRank_[cb]) return clusterRank_[ca] < clusterRank_[cb];
      return ca < cb;
    });
    std::size_t s = 0;
    for (int& e : entries)
      if (e < 0) e = slots_[s++];
  }

  void writeOut(std::vector<int>& layer) {
    layer.clear();
    stack_.clear();
    stack_.push_back({0, 0});
    for (int v : nodes_[0].left) layer.push_back(v);
    while (!stack_.empty()) {
      auto& [k, i] = stack_.back();
      const Node& node = nodes_[k];
      if (i == node.entries.size()) {
        layer.insert(layer.end(), node.right.begin(), node.right.end());
        stack_.pop_back();
        continue;
      }
      int e = node.entries[i++];
      if (e >= 0) {
        layer.push_back(e);
      } else {
        int child = -1 - e;
        layer.insert(layer.end(), nodes_[child].left.begin(), nodes_[child].left.end());
        stack_.push_back({child, 0});
      }
    }
  }

  const std::vector<int>& clusterOf_;
  const std::vector<int>& borderOf_;
  const std::vector<int>& parent_;
  const std::vector<double>& clusterRank_;
  std::vector<int> nodeOf_;       // cluster -> node in the current layer, or -1
  std::vector<int> nodeCluster_;  // node -> cluster
  std::vector<int> touched_, chain_, bfs_, slots_;
  std::vector<Node> nodes_;
  std::size_t used_ = 0;
  std::vector<Item> items_, sortable_, unsortable_;
  std::vector<std::pair<int, std::size_t>> stack_;
  std::vector<double> bc_;
  std::vector<char> hasBc_;
};

// Cluster parents with out-of-range references and cycles cut.
std::vector<int> cleanParents(const std::vector<int>& given) {
  const int count = static_cast<int>(given.size());
  std::vector<int> parent(given);
  for (int& p : parent)
    if (p < 0 || p >= count) p = -1;
  std::vector<char> state(given.size(), 0);  // 0 new, 1 on the current path, 2 done
  std::vector<int> path;
  for (int c = 0; c < count; ++c) {
    path.clear();
    int x = c;
    while (x >= 0 && state[x] == 0) {
      state[x] = 1;
      path.push_back(x);
      x = parent[x];
    }
    if (x >= 0 && state[x] == 1) parent[path.back()] = -1;
    for (int y : path) state[y] = 2;
  }
  return parent;
}


// The places of each vertex's neighbours in the layers above and below its own, sorted; valid
// while those two layers keep their order.
class NeighbourPlaces {
 public:
  NeighbourPlaces(const Adjacency& up, const Adjacency& down, const std::vector<int>& pos,
                  const std::vector<int>& layerOf)
      : up_(up), down_(down), pos_(pos), layerOf_(layerOf), above_(pos.size()), below_(pos.size()) {}

  void load(const std::vector<int>& layer, int l) {
    for (int v : layer) {
      fill(above_[v], up_, v, l - 1);
      fill(below_[v], down_, v, l + 1);
    }
  }

  // Crossings among the edges of u and of w, u left of w, with both neighbouring layers.
  long long cost(int u, int w) const { return pairs(above_[u], above_[w]) + pairs(below_[u], below_[w]); }

 private:
  void fill(std::vector<int>& out, const Adjacency& adj, int v, int from) const {
    out.clear();
    if (static_cast<std::size_t>(v) >= adj.size()) return;
    for (int a : adj[v]) {
      if (a >= 0 && static_cast<std::size_t>(a) < pos_.size() && layerOf_[a] == from) out.push_back(pos_[a]);
    }
    std::sort(out.begin(), out.end());
  }

  // Pairs (x of a, y of b) with x > y.
  static long long pairs(const std::vector<int>& a, const std::vector<int>& b) {
    long long count = 0;
    std::size_t below = 0;
    for (int x : a) {
      while (below < b.size() && b[below] < x) ++below;
      count += static_cast<long long>(below);
    }
    return count;
  }

  const Adjacency& up_;
  const Adjacency& down_;
  const std::vector<int>& pos_;
  const std::vector<int>& layerOf_;
  std::vector<std::vector<int>> above_, below_;
};

// Adjacent vertices of one cluster (borders stay put) change places while that lowers their
// crossings with both neighbouring layers; passes repeat until one changes nothing. Each
// exchange lowers the total, so the result is never worse than the order it started from.
void transpose(Layers& layers, NeighbourPlaces& places, std::vector<int>& pos,
               const std::vector<int>& clusterOf, const std::vector<int>& borderOf) {
  for (int pass = 0; pass < 16; ++pass) {
    bool changed = false;
    for (std::size_t l = 0; l < layers.size(); ++l) {
      std::vector<int>& layer = layers[l];
      places.load(layer, static_cast<int>(l));
      for (std::size_t i = 0; i + 1 < layer.size(); ++i) {
        const int u = layer[i], w = layer[i + 1];
        if (clusterOf[u] != clusterOf[w] || borderOf[u] != 0 || borderOf[w] != 0) continue;
        if (places.cost(w, u) >= places.cost(u, w)) continue;
        std::swap(layer[i], layer[i + 1]);
        pos[u] = static_cast<int>(i + 1);
        pos[w] = static_cast<int>(i);
        changed = true;
      }
    }
    if (!changed) break;
  }
}

// Each vertex in turn, most connected first, leaves its place and takes the one among its
// cluster's vertices next to it (borders stay put) where it crosses fewest edges with both
// neighbouring layers, the nearest of equals. With `plateau` it also moves to the nearest
// place as good as its own, which lets later rounds leave a plateau; the total never rises.
void sift(Layers& layers, const Adjacency& up, const Adjacency& down, NeighbourPlaces& places,
          std::vector<int>& pos, const std::vector<int>& clusterOf, const std::vector<int>& borderOf,
          bool plateau) {
  auto degree = [&](int v) {
    const auto at = static_cast<std::size_t>(v);
    return (at < up.size() ? up[at].size() : 0) + (at < down.size() ? down[at].size() : 0);
  };
  std::vector<long long> before, after;  // by place in the stretch: v left of it, right of it
  std::vector<long long> costs;
  for (std::size_t l = 0; l < layers.size(); ++l) {
    std::vector<int>& layer = layers[l];
    places.load(layer, static_cast<int>(l));
    std::vector<int> turn(layer.begin(), layer.end());
    std::stable_sort(turn.begin(), turn.end(), [&](int a, int b) { return degree(a) > degree(b); });
    for (int v : turn) {
      if (borderOf[v] != 0) continue;
      const auto at = static_cast<std::size_t>(pos[v]);
      auto same = [&](std::size_t k) { return clusterOf[layer[k]] == clusterOf[v] && borderOf[layer[k]] == 0; };
      std::size_t first = at, end = at + 1;
      while (first > 0 && same(first - 1)) --first;
      while (end < layer.size() && same(end)) ++end;
      if (end - first < 2) continue;
      before.assign(end - first, 0);
      after.assign(end - first, 0);
      long long running = 0;  // v first in the stretch
      for (std::size_t k = first; k < end; ++k) {
        if (k == at) continue;
        before[k - first] = places.cost(v, layer[k]);
        after[k - first] = places.cost(layer[k], v);
        running += before[k - first];
      }
      // v moved past each other vertex in turn: the count at each slot (others left of v).
      const std::size_t home = at - first;
      costs.assign(1, running);
      for (std::size_t k = first; k < end; ++k) {
        if (k == at) continue;
        running += after[k - first] - before[k - first];
        costs.push_back(running);
      }
      const long long best = *std::min_element(costs.begin(), costs.end());
      if (best > costs[home] || (best == costs[home] && !plateau)) continue;
      // The nearest slot of least count other than its own, the left one of two as near.
      std::size_t bestSlot = home;
      for (std::size_t d = 1; bestSlot == home && d < costs.size(); ++d) {
        if (d <= home && costs[home - d] == best) bestSlot = home - d;
        else if (home + d < costs.size() && costs[home + d] == best) bestSlot = home + d;
      }
      if (bestSlot == home) continue;
      layer.erase(layer.begin() + static_cast<std::ptrdiff_t>(at));
      layer.insert(layer.begin() + static_cast<std::ptrdiff_t>(first + bestSlot), v);
      for (std::size_t k = first; k < end; ++k) pos[layer[k]] = static_cast<int>(k);
    }
  }
}

// Runs of two or more vertices, top to bottom, each with one neighbour in the layer above and
// one in the layer below (a long edge's dummies, with any such vertex along it); borders are
// never part of one.
std::vector<std::vector<int>> chains(const Layers& layers, const Adjacency& up, const Adjacency& down,
                                     const std::vector<int>& layerOf, const std::vector<int>& borderOf) {
  const auto only = [&](const Adjacency& adj, int v, int layer) {
    const auto at = static_cast<std::size_t>(v);
    if (at >= adj.size() || adj[at].size() != 1) return -1;
    const int w = adj[at].front();
    return w >= 0 && static_cast<std::size_t>(w) < layerOf.size() && layerOf[w] == layer ? w : -1;
  };
  const auto link = [&](int v) {
    return borderOf[v] == 0 && only(up, v, layerOf[v] - 1) >= 0 && only(down, v, layerOf[v] + 1) >= 0;
  };
  std::vector<std::vector<int>> out;
  for (const auto& layer : layers)
    for (int v : layer) {
      if (!link(v)) continue;
      const int above = only(up, v, layerOf[v] - 1);
      if (link(above)) continue;  // not the top of its run
      std::vector<int> run{v};
      for (int w = only(down, v, layerOf[v] + 1); w >= 0 && link(w); w = only(down, w, layerOf[w] + 1))
        run.push_back(w);
      if (run.size() >= 2) out.push_back(std::move(run));
    }
  return out;
}

// Steps a run takes past its last better place before it gives up.
constexpr int kChainReach = 4;

// Each run steps past its neighbours on one side, all its vertices at once, as far as its
// cluster allows or until kChainReach steps bring nothing; it stays where the crossings
// between the layers it touches are fewest, only when that is fewer than before. A whole long
// edge can so pass a vertex or another long edge, which moving one vertex at a time cannot do
// without first adding a crossing.
bool moveChains(Layers& layers, std::vector<int>& pos, const std::vector<std::vector<int>>& runs,
                const std::vector<int>& layerOf, const std::vector<int>& clusterOf,
                const std::vector<int>& borderOf, const Adjacency& down, std::vector<int>& scratchPos) {
  std::vector<int> tree, scratch;
  bool changed = false;
  for (const auto& run : runs) {
    const int top = std::max(layerOf[run.front()] - 1, 0);
    const int bottom = std::min(layerOf[run.back()] + 1, static_cast<int>(layers.size()) - 1);
    auto count = [&] {
      long long total = 0;
      for (int l = top; l < bottom; ++l)
        total += countPair(layers[l], layers[l + 1], down, scratchPos, tree, scratch);
      return total;
    };
    const long long before = count();
    for (int dir : {-1, 1}) {
      auto canStep = [&] {
        for (int v : run) {
          const auto& layer = layers[layerOf[v]];
          const int at = pos[v] + dir;
          if (at < 0 || at >= static_cast<int>(layer.size())) return false;
          const int w = layer[at];
          if (clusterOf[w] != clusterOf[v] || borderOf[w] != 0) return false;
        }
        return true;
      };
      auto step = [&](int way) {
        for (int v : run) {
          auto& layer = layers[layerOf[v]];
          const int at = pos[v], to = at + way;
          const int w = layer[to];
          std::swap(layer[at], layer[to]);
          pos[v] = to;
          pos[w] = at;
        }
      };
      long long best = before;
      int bestSteps = 0, steps = 0;
      while (steps - bestSteps < kChainReach && canStep()) {
        step(dir);
        ++steps;
        const long long now = count();
        if (now < best) {
          best = now;
          bestSteps = steps;
        }
      }
      for (; steps > bestSteps; --steps) step(-dir);
      if (bestSteps > 0) {
        changed = true;
        break;
      }
    }
  }
  return changed;
}
}  // namespace

Layers initialOrder(const std::vector<int>& rank, const Adjacency& down) {
  const int n = static_cast<int>(rank.size());
  int top = -1;
  for (int r : rank) top = std::max(top, std::max(r, 0));
  Layers layers(static_cast<std::size_t>(top + 1));
  std::vector<int> starts(static_cast<std::size_t>(n));
  for (int v = 0; v < n; ++v) starts[v] = v;
  auto rankOf = [&rank](int v) { return std::max(rank[v], 0); };
  std::stable_sort(starts.begin(), starts.end(),
                   [&](int a, int b) { return rankOf(a) < rankOf(b); });
  std::vector<char> seen(static_cast<std::size_t>(n), 0);
  std::vector<std::pair<int, std::size_t>> stack;
  for (int s : starts) {
    if (seen[s]) continue;
    seen[s] = 1;
    layers[rankOf(s)].push_back(s);
    stack.push_back({s, 0});
    while (!stack.empty()) {
      auto& [v, i] = stack.back();
      if (static_cast<std::size_t>(v) >= down.size() || i >= down[v].size()) {
        stack.pop_back();
        continue;
      }
      int w = down[v][i++];
      if (w < 0 || w >= n || seen[w]) continue;
      seen[w] = 1;
      layers[rankOf(w)].push_back(w);
      stack.push_back({w, 0});
    }
  }
  return layers;
}

long long crossings(const Layers& layers, const Adjacency& down) {
  std::vector<int> pos(static_cast<std::size_t>(vertexCount(layers)), -1);
  return countAll(layers, down, pos);
}

namespace {

// Starting orders besides the given one: budget / vertices of them, at most four; small graphs,
// whose starts cost little, up to sixteen (small budget / vertices²).
constexpr int kFewStarts = 4;
constexpr int kStartBudget = 2500;
constexpr int kMostStarts = 16;
constexpr long long kSmallBudget = 160000;
constexpr int kMostSiftRounds = 12;
// Graphs up to this many vertices also sift across places of equal count.
constexpr int kPlateauVertices = 400;
// Graphs up to this many vertices also move long edges as one; each step recounts the layers
// the edge spans, which grows too costly on larger ones.
constexpr int kChainVertices = 1500;

// The whole ordering from one starting order.
OrderResult orderFrom(const OrderInput& input, Layers layers) {
  OrderResult result;
  const int n = vertexCount(layers);
  const std::size_t un = static_cast<std::size_t>(n);

  const std::vector<int> parent = cleanParents(input.clusterParent);
  const int clusterCount = static_cast<int>(parent.size());
  std::vector<int> clusterOf(un, -1), borderOf(un, 0);
  for (int v = 0; v < n && static_cast<std::size_t>(v) < input.cluster.size(); ++v) {
    int c = input.cluster[v];
    if (c >= 0 && c < clusterCount) clusterOf[v] = c;
  }
  for (int v = 0; v < n && static_cast<std::size_t>(v) < input.border.size(); ++v) {
    int b = input.border[v];
    if (clusterOf[v] >= 0 && (b == 1 || b == 2)) borderOf[v] = b;
  }

  // Mean relative position of each cluster's vertices (its descendants' too).
  std::vector<double> clusterRank(parent.size(), 0.0);
  {
    std::vector<long long> count(parent.size(), 0);
    for (const auto& layer : layers)
      for (std::size_t i = 0; i < layer.size(); ++i) {
        double at = (static_cast<double>(i) + 0.5) / static_cast<double>(layer.size());
        for (int c = clusterOf[layer[i]]; c >= 0; c = parent[c]) clusterRank[c] += at, ++count[c];
      }
    for (std::size_t c = 0; c < parent.size(); ++c)
      if (count[c] > 0) clusterRank[c] /= static_cast<double>(count[c]);
  }

  std::vector<int> pos(un, -1), layerOf(un, -1);
  for (std::size_t l = 0; l < layers.size(); ++l)
    for (std::size_t i = 0; i < layers[l].size(); ++i) {
      pos[layers[l][i]] = static_cast<int>(i);
      layerOf[layers[l][i]] = static_cast<int>(l);
    }

  LayerSorter sorter(n, clusterOf, borderOf, parent, clusterRank);
  NeighbourPlaces places(input.up, input.down, pos, layerOf);
  std::vector<double>& bc = sorter.bc();
  std::vector<char>& hasBc = sorter.hasBc();

  // Contiguity first: every vertex keeps its position as barycenter.
  for (auto& layer : layers) {
    for (int v : layer) bc[v] = pos[v], hasBc[v] = 1;
    sorter.sort(layer, pos, false);
  }

  // countAll needs an all -1 array of its own.
  std::vector<int> scratchPos(un, -1);
  Layers best = layers;
  long long bestCount = countAll(layers, input.down, scratchPos);

  auto barycenters = [&](const std::vector<int>& layer, const Adjacency& adj, int from) {
    for (int v : layer) {
      double sum = 0;
      int count = 0;
      if (static_cast<std::size_t>(v) < adj.size())
        for (int w : adj[v])
          if (w >= 0 && w < n && layerOf[w] == from) sum += pos[w], ++count;
      hasBc[v] = count > 0;
      bc[v] = count > 0 ? sum / count : 0.0;
    }
  };

  const int maxSweeps = std::max(input.maxSweeps, 0);
  const int last = static_cast<int>(layers.size()) - 1;
  int sweep = 0;  // sweeps made so far, of both kinds, within maxSweeps
  // Barycentre sweeps, alternately down and up, keeping the best order; with `exchange`, local
  // exchanges after each sweep too. True when they stopped by themselves (no crossing left,
  // or four sweeps without a better order), false when the budget ran out.
  auto sweeps = [&](bool exchange) {
    int sinceBest = 0;
    for (int round = 0; bestCount > 0 && sinceBest < 4; ++round) {
      if (sweep >= maxSweeps) return false;
      const bool biasRight = round % 4 >= 2;
      if (round % 2 == 0) {
        for (int l = 1; l <= last; ++l) {
          barycenters(layers[l], input.up, l - 1);
          sorter.sort(layers[l], pos, biasRight);
        }
      } else {
        for (int l = last - 1; l >= 0; --l) {
          barycenters(layers[l], input.down, l + 1);
          sorter.sort(layers[l], pos, biasRight);
        }
      }
      ++sweep;
      if (exchange) transpose(layers, places, pos, clusterOf, borderOf);
      const long long count = countAll(layers, input.down, scratchPos);
      if (count < bestCount) {
        bestCount = count;
        best = layers;
        sinceBest = 0;
      } else {
        ++sinceBest;
      }
    }
    return true;
  };
  auto restoreBest = [&] {
    layers = best;
    for (const auto& layer : layers)
      for (std::size_t i = 0; i < layer.size(); ++i) pos[layer[i]] = static_cast<int>(i);
  };
  // Once the plain sweeps have settled: local exchanges on their best order, then sweeps with
  // exchanges from there. Each step is kept only where it lowers the count, so the result is
  // never worse than the plain sweeps' and unchanged where theirs has no crossing left.
  if (sweeps(false) && bestCount > 0 && maxSweeps > 0) {
    restoreBest();
    transpose(layers, places, pos, clusterOf, borderOf);
    const long long count = countAll(layers, input.down, scratchPos);
    if (count < bestCount) {
      bestCount = count;
      best = layers;
    }
    restoreBest();
    // Sifting rounds from the best order once the exchange sweeps have settled (not when the
    // budget ran out: more sweeps then never give more crossings), each kept only where it
    // lowers the count.
    const bool settled = sweeps(true);
    if (settled) restoreBest();
    // Rounds that move only to strictly better places, until one moves nothing; then, on
    // small graphs, rounds that may move to equal places too, until three bring no gain.
    const bool plateaus = n <= kPlateauVertices;
    const std::vector<std::vector<int>> runs =
        n <= kChainVertices ? chains(layers, input.up, input.down, layerOf, borderOf)
                            : std::vector<std::vector<int>>{};
    for (int round = 0, idle = 0; settled && round < kMostSiftRounds && bestCount > 0; ++round) {
      const bool plateau = plateaus && idle > 0;
      sift(layers, input.up, input.down, places, pos, clusterOf, borderOf, plateau);
      transpose(layers, places, pos, clusterOf, borderOf);
      moveChains(layers, pos, runs, layerOf, clusterOf, borderOf, input.down, scratchPos);
      const long long sifted = countAll(layers, input.down, scratchPos);
      if (sifted < bestCount) {
        bestCount = sifted;
        best = layers;
        idle = 0;
        continue;
      }
      if (!plateaus || ++idle > 3) break;
    }
  }

  result.layers = std::move(best);
  result.crossings = bestCount;
  result.sweeps = sweep;
  return result;
}

// The depth-first order of `layers`' vertices along `up`, from the bottom layer.
Layers bottomUpOrder(const Layers& layers, const Adjacency& up) {
  const int n = vertexCount(layers);
  const int last = static_cast<int>(layers.size()) - 1;
  std::vector<int> rank(static_cast<std::size_t>(n), 0);
  std::vector<char> placed(static_cast<std::size_t>(n), 0);
  for (int l = 0; l <= last; ++l)
    for (int v : layers[static_cast<std::size_t>(l)]) rank[v] = last - l, placed[v] = 1;
  Layers out = initialOrder(rank, up);
  out.resize(layers.size());
  std::reverse(out.begin(), out.end());
  for (auto& layer : out) std::erase_if(layer, [&](int v) { return !placed[v]; });
  return out;
}

}  // namespace

OrderResult order(const OrderInput& input) {
  Layers layers;
  layers.reserve(input.layers.size());
  for (const auto& given : input.layers) {
    auto& layer = layers.emplace_back();
    layer.reserve(given.size());
    for (int v : given)
      if (v >= 0) layer.push_back(v);
  }
  OrderResult result = orderFrom(input, layers);
  if (result.crossings == 0 || input.maxSweeps <= 0) return result;
  // Other starting orders, kept only when they end with fewer crossings: every layer mirrored,
  // the depth-first order from the bottom, then shuffled ones; fewer on larger graphs, so that
  // the work stays bounded.
  const int n = vertexCount(layers);
  const long long size = std::max(n, 1);
  const long long few = std::min<long long>(kFewStarts, kStartBudget / size);
  const int extra = static_cast<int>(std::min<long long>(kMostStarts, std::max(few, kSmallBudget / (size * size))));
  std::vector<Layers> starts;
  if (extra >= 1) {
    starts.push_back(layers);
    for (auto& layer : starts.back()) std::reverse(layer.begin(), layer.end());
  }
  if (extra >= 2) starts.push_back(bottomUpOrder(layers, input.up));
  std::uint32_t state = 0x9e3779b9u;  // xorshift: the same sequence on every platform
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (int k = 2; k < extra; ++k) {
    Layers start = layers;
    for (auto& layer : start)
      for (std::size_t i = layer.size(); i > 1; --i) std::swap(layer[i - 1], layer[next() % i]);
    starts.push_back(std::move(start));
  }
  for (const Layers& start : starts) {
    OrderResult other = orderFrom(input, start);
    if (other.crossings < result.crossings) result = std::move(other);
    if (result.crossings == 0) break;
  }
  return result;
}

}  // namespace pw::diagram::layout
