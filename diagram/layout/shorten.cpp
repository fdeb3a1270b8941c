/*
 * Slides vertices along their layers to shrink the weighted sum of horizontal edge lengths between
 * consecutive layers. frameOf cleans the layers and neighbour lists once, and span measures the
 * weighted length. placeLayer places one layer at its best for fixed neighbours by pooling
 * adjacent violators around weighted medians. shorten runs placeLayer over all layers, alternately
 * top-down and bottom-up, with the entry coordinates as weak anchors, and stops when a pass gains
 * too little or makes things worse.
 */
#include "layout/shorten.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace pw::diagram::layout {

namespace {

// One term of weight × |place − at|; at is already shifted by the vertex's running separation
// offset.
struct Target {
  double at = 0;
  double weight = 0;
};

// The layered vertices, their layers, and each vertex's distinct neighbours in the two
// adjacent layers.
struct Frame {
  std::vector<std::vector<int>> layers;
  std::vector<int> layerOf;
  std::vector<std::vector<int>> near;
  std::vector<char> dummy;
};

// A vertex that is out of 0..n−1 or listed a second time is dropped, and its first layer wins. A
// layer whose vertices are all dropped still stays as an empty layer, so layer indices match
// in.layers. near takes u only when u really sits one layer up (from up lists) or one layer down
// (from down lists).
Frame frameOf(const PositionInput& in, std::size_t n) {
  Frame f;
  f.layerOf.assign(n, -1);
  f.near.resize(n);
  f.dummy.assign(n, 0);
  // Vertices beyond the end of in.dummy count as real.
  for (std::size_t v = 0; v < n && v < in.dummy.size(); ++v) f.dummy[v] = in.dummy[v] ? 1 : 0;
  for (const auto& layer : in.layers) {
    f.layers.emplace_back();
    for (int v : layer) {
      if (v < 0 || static_cast<std::size_t>(v) >= n || f.layerOf[static_cast<std::size_t>(v)] >= 0) continue;
      f.layerOf[static_cast<std::size_t>(v)] = static_cast<int>(f.layers.size() - 1);
      f.layers.back().push_back(v);
    }
  }
  auto add = [&](const std::vector<std::vector<int>>& lists, int step) {
    for (std::size_t v = 0; v < n && v < lists.size(); ++v) {
      if (f.layerOf[v] < 0) continue;
      for (int u : lists[v]) {
        if (u < 0 || static_cast<std::size_t>(u) >= n || f.layerOf[static_cast<std::size_t>(u)] != f.layerOf[v] + step)
          continue;
        std::vector<int>& mine = f.near[v];
        if (std::find(mine.begin(), mine.end(), u) == mine.end()) mine.push_back(u);
      }
    }
  };
  add(in.up, -1);
  add(in.down, 1);
  return f;
}

// Edges that touch dummies weigh more, so chains of dummies from long edges straighten first.
double weight(const Frame& f, int a, int b) {
  const int dummies = f.dummy[static_cast<std::size_t>(a)] + f.dummy[static_cast<std::size_t>(b)];
  return dummies == 2 ? 8 : dummies == 1 ? 2 : 1;
}

// Each pair counts only from its upper endpoint, so an edge listed in both the up and down lists
// counts once.
double span(const Frame& f, const std::vector<double>& coord) {
  double total = 0;
  for (std::size_t v = 0; v < f.near.size(); ++v) {
    for (int u : f.near[v]) {
      if (f.layerOf[static_cast<std::size_t>(u)] > f.layerOf[v])
        total += weight(f, static_cast<int>(v), u) * std::abs(coord[v] - coord[static_cast<std::size_t>(u)]);
    }
  }
  return total;
}

// A place minimising Σ weight × |place − at| over sorted targets: the weighted median, the
// middle of the median interval when there is one.
double median(const std::vector<Target>& sorted) {
  // Example: targets at 0 and 10 with weight 1 each give a total of 2, and the sum reaches exactly
  // 1 at k = 0, so 5 is returned. With weights 1 and 2, the sum of 1 stays below 1.5, and 10 is
  // returned. Empty input gives 0.
  double total = 0;
  for (const Target& t : sorted) total += t.weight;
  double sum = 0;
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    sum += sorted[k].weight;
    if (sum >= total / 2 - 1e-9) {
      if (std::abs(sum - total / 2) < 1e-9 && k + 1 < sorted.size()) return (sorted[k].at + sorted[k + 1].at) / 2;
      return sorted[k].at;
    }
  }
  return sorted.empty() ? 0 : sorted.back().at;
}

double separation(const PositionInput& in, int a, int b) {
  // A custom sep is used when set; otherwise the result is half the sum of the two widths, with
  // missing widths read as 0.
  if (in.sep) return in.sep(a, b);
  auto width = [&](int v) {
    return static_cast<std::size_t>(v) < in.width.size() ? in.width[static_cast<std::size_t>(v)] : 0.0;
  };
  return (width(a) + width(b)) / 2;
}

// Places one layer at the least weighted distance to its neighbours' places, keeping its order
// and separations: pooled adjacent violators over the places less the running separations.
void placeLayer(const PositionInput& in, const Frame& f, const std::vector<int>& layer,
                const std::vector<double>& start, std::vector<double>& coord) {
  struct Pool {
    std::size_t count = 0;
    std::vector<Target> targets;  // sorted
    double value = 0;
  };
  // offset[i] is vertex i's place if the layer were packed tight from 0. Subtracting it turns
  // "order and separations kept" into "shifted places never decrease". Example: separations of 30
  // then 25 give offsets 0, 30 and 55.
  std::vector<double> offset(layer.size(), 0);
  for (std::size_t i = 1; i < layer.size(); ++i) offset[i] = offset[i - 1] + separation(in, layer[i - 1], layer[i]);
  std::vector<Pool> pools;
  for (std::size_t i = 0; i < layer.size(); ++i) {
    const auto v = static_cast<std::size_t>(layer[i]);
    Pool pool;
    pool.count = 1;
    for (int u : f.near[v])
      pool.targets.push_back({coord[static_cast<std::size_t>(u)] - offset[i], weight(f, layer[i], u)});
    // A vertex without neighbours stays where it started unless pushed.
    if (pool.targets.empty()) pool.targets.push_back({start[v] - offset[i], 1e-3});
    std::sort(pool.targets.begin(), pool.targets.end(),
              [](const Target& a, const Target& b) { return a.at < b.at; });
    pool.value = median(pool.targets);
    pools.push_back(std::move(pool));
    // A new pool whose median lies left of the previous pool's breaks the order. The two merge and
    // share one median of all their targets, and merging can cascade further left.
    while (pools.size() > 1 && pools[pools.size() - 2].value > pools.back().value) {
      Pool last = std::move(pools.back());
      pools.pop_back();
      Pool& into = pools.back();
      const auto middle = static_cast<std::ptrdiff_t>(into.targets.size());
      into.targets.insert(into.targets.end(), last.targets.begin(), last.targets.end());
      // Both halves are already sorted, so merging keeps the targets sorted, as median needs.
      std::inplace_merge(into.targets.begin(), into.targets.begin() + middle, into.targets.end(),
                         [](const Target& a, const Target& b) { return a.at < b.at; });
      into.count += last.count;
      into.value = median(into.targets);
    }
  }
  std::size_t i = 0;
  for (const Pool& pool : pools) {
    // Every vertex of a pool gets the shared value plus its own offset, so neighbours inside a
    // pool sit exactly one separation apart.
    for (std::size_t k = 0; k < pool.count; ++k, ++i) coord[static_cast<std::size_t>(layer[i])] = pool.value + offset[i];
  }
}

}  // namespace

double edgeSpan(const PositionInput& in, const std::vector<double>& coord) {
  return span(frameOf(in, coord.size()), coord);
}

void shorten(const PositionInput& in, std::vector<double>& coord) {
  // Any nonzero border entry returns before coord is touched.
  for (int b : in.border) {
    if (b != 0) return;
  }
  const Frame f = frameOf(in, coord.size());
  // Anchors for vertices without neighbours; they come from the entry coordinates, not from the
  // previous pass.
  const std::vector<double> start = coord;
  double best = span(f, coord);
  constexpr int kPasses = 100;
  for (int pass = 0; pass < kPasses; ++pass) {
    std::vector<double> before = coord;
    const std::size_t count = f.layers.size();
    // Even passes run top to bottom and odd ones bottom to top. Each layer uses the latest places
    // of both neighbour layers.
    for (std::size_t k = 0; k < count; ++k) placeLayer(in, f, f.layers[pass % 2 == 0 ? k : count - 1 - k], start, coord);
    const double now = span(f, coord);
    // A pass that lengthens the edges is undone and ends the loop, so the span never finishes
    // above its entry value.
    if (now > best) {
      coord = std::move(before);
      return;
    }
    // The loop stops once a pass gains at most 0.1%: going from 1000 to 999.5 gains 0.5 ≤ 1, so it
    // stops. A zero span settles at once.
    const bool settled = best - now <= 1e-3 * best;
    best = now;
    if (settled) return;
  }
}

}  // namespace pw::diagram::layout
