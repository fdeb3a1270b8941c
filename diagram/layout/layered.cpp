#include "layout/layered.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "layout/box_geometry.h"
#include "layout/layered_scope.h"

namespace pw::diagram::layout {

namespace {

using detail::Diagram;
using detail::Endpoint;

double setting(const Value* section, std::string_view key, double fallback, double lo, double hi) {
  if (!section || !section->isObject()) return fallback;
  const Value* v = section->find(key);
  if (!v || !v->isNumber() || !std::isfinite(v->asNumber())) return fallback;
  return std::clamp(v->asNumber(), lo, hi);
}

detail::Settings settingsOf(const Value* config) {
  const Value* section = config && config->isObject() ? config->find("flowchart") : nullptr;
  detail::Settings s;
  s.nodeSep = setting(section, "nodeSpacing", 50, 0, 400);
  s.rankSep = setting(section, "rankSpacing", 50, 0, 400);
  s.px = setting(section, "padding", 15, 0, 100);
  s.margin = setting(section, "diagramPadding", 8, 0, 200);
  s.wrap = setting(section, "wrappingWidth", 200, 20, 2000);
  return s;
}

double clampSize(double size, double fallback) {
  return std::isfinite(size) && size >= 4 && size <= 96 ? size
         : std::isfinite(size)                         ? std::clamp(size, 4.0, 96.0)
                                                       : fallback;
}

class LabelMaker {
 public:
  LabelMaker(const LayeredOptions& options, double base, double wrap)
      : options_(options), base_(base), wrap_(wrap) {}

  TextBlock operator()(const Label& label, LabelOwner owner, std::size_t index) const {
    Font font{base_, false, false};
    if (options_.fontOf) font = options_.fontOf(owner, index);
    TextOptions text;
    text.size = clampSize(font.size, base_);
    text.lineHeight = std::round(text.size * 1.3);
    text.bold = font.bold;
    text.italic = font.italic;
    text.wrapWidth = wrap_;
    return layoutText(label, measure(), text);
  }

  const MeasureFn& measure() const {
    return options_.measure ? options_.measure : builtinMeasure();
  }

 private:
  const LayeredOptions& options_;
  double base_;
  double wrap_;
};

void prepareClusters(Diagram& d) {
  const flowchart::Ir& ir = *d.ir;
  const std::size_t nc = ir.clusters.size();
  std::unordered_map<std::string_view, int> clusterIndex;
  for (std::size_t c = 0; c < nc; ++c) clusterIndex.emplace(ir.clusters[c].id, static_cast<int>(c));
  d.parent.assign(nc, -1);
  d.children.assign(nc, {});
  for (std::size_t c = 0; c < nc; ++c) {
    const auto& p = ir.clusters[c].parent;
    if (!p) continue;
    auto it = clusterIndex.find(*p);
    // A parent must come first: that keeps the tree free of cycles whatever the IR says.
    if (it != clusterIndex.end() && it->second < static_cast<int>(c)) {
      d.parent[c] = it->second;
      d.children[static_cast<std::size_t>(it->second)].push_back(static_cast<int>(c));
    }
  }
  d.depth.assign(nc, 0);
  for (std::size_t c = 0; c < nc; ++c)
    if (d.parent[c] >= 0) d.depth[c] = d.depth[static_cast<std::size_t>(d.parent[c])] + 1;
}

void prepareMembership(Diagram& d) {
  const flowchart::Ir& ir = *d.ir;
  std::unordered_map<std::string_view, int> nodeIndex;
  for (std::size_t n = 0; n < ir.nodes.size(); ++n) nodeIndex.emplace(ir.nodes[n].id, static_cast<int>(n));
  d.nodeCluster.assign(ir.nodes.size(), -1);
  for (std::size_t c = 0; c < ir.clusters.size(); ++c) {
    for (const std::string& id : ir.clusters[c].nodes) {
      auto it = nodeIndex.find(id);
      if (it != nodeIndex.end() && d.nodeCluster[static_cast<std::size_t>(it->second)] < 0)
        d.nodeCluster[static_cast<std::size_t>(it->second)] = static_cast<int>(c);
    }
  }

  std::unordered_map<std::string_view, int> clusterIndex;
  for (std::size_t c = 0; c < ir.clusters.size(); ++c) clusterIndex.emplace(ir.clusters[c].id, static_cast<int>(c));

  // Resolve each end to a node or a cluster.
  struct End {
    int node = -1;
    int cluster = -1;
  };
  auto endOf = [&](const std::string& id) {
    End e;
    if (auto it = nodeIndex.find(id); it != nodeIndex.end()) e.node = it->second;
    else if (auto jt = clusterIndex.find(id); jt != clusterIndex.end()) e.cluster = jt->second;
    return e;
  };
  auto isInside = [&](const End& e, int c) {
    int start = e.node >= 0 ? d.nodeCluster[static_cast<std::size_t>(e.node)]
                : e.cluster >= 0 ? d.parent[static_cast<std::size_t>(e.cluster)]
                                 : -1;
    for (int k = start; k >= 0; k = d.parent[static_cast<std::size_t>(k)])
      if (k == c) return true;
    return false;
  };

  const std::size_t ne = ir.edges.size();
  std::vector<End> from(ne), to(ne);
  d.closed.assign(ir.clusters.size(), true);
  for (std::size_t e = 0; e < ne; ++e) {
    from[e] = endOf(ir.edges[e].from);
    to[e] = endOf(ir.edges[e].to);
    // Only the clusters on the two ends' ancestor chains can hold exactly one end.
    for (const End* end : {&from[e], &to[e]}) {
      int start = end->node >= 0 ? d.nodeCluster[static_cast<std::size_t>(end->node)]
                  : end->cluster >= 0 ? d.parent[static_cast<std::size_t>(end->cluster)]
                                      : -1;
      for (int k = start; k >= 0; k = d.parent[static_cast<std::size_t>(k)])
        if (isInside(from[e], k) != isInside(to[e], k)) d.closed[static_cast<std::size_t>(k)] = false;
    }
  }

  auto nearestClosed = [&](int c) {
    for (; c >= 0; c = d.parent[static_cast<std::size_t>(c)])
      if (d.closed[static_cast<std::size_t>(c)]) return c;
    return -1;
  };
  d.clusterScope.assign(ir.clusters.size(), -1);
  for (std::size_t c = 0; c < ir.clusters.size(); ++c)
    d.clusterScope[c] = nearestClosed(d.parent[c]);
  d.nodeScope.assign(ir.nodes.size(), -1);
  for (std::size_t n = 0; n < ir.nodes.size(); ++n) d.nodeScope[n] = nearestClosed(d.nodeCluster[n]);

  // An open cluster stands in through its first member, depth first.
  std::vector<int> firstNode(ir.clusters.size(), -1);
  for (std::size_t n = ir.nodes.size(); n-- > 0;)
    if (d.nodeCluster[n] >= 0) firstNode[static_cast<std::size_t>(d.nodeCluster[n])] = static_cast<int>(n);
  auto substitute = [&](auto&& self, int c) -> Endpoint {
    const auto uc = static_cast<std::size_t>(c);
    if (firstNode[uc] >= 0) {
      const int n = firstNode[uc];
      return {Endpoint::Kind::node, n, d.nodeScope[static_cast<std::size_t>(n)], -1};
    }
    for (int k : d.children[uc])
      if (d.closed[static_cast<std::size_t>(k)])
        return {Endpoint::Kind::super, k, d.clusterScope[static_cast<std::size_t>(k)], -1};
    for (int k : d.children[uc]) return self(self, k);
    return {Endpoint::Kind::phantom, c, d.clusterScope[uc], -1};
  };
  auto endpointOf = [&](const End& end) -> Endpoint {
    if (end.node >= 0)
      return {Endpoint::Kind::node, end.node, d.nodeScope[static_cast<std::size_t>(end.node)], -1};
    if (end.cluster < 0) return {};
    const auto uc = static_cast<std::size_t>(end.cluster);
    if (d.closed[uc]) return {Endpoint::Kind::super, end.cluster, d.clusterScope[uc], -1};
    Endpoint p = substitute(substitute, end.cluster);
    p.cutAt = end.cluster;
    return p;
  };
  d.from.resize(ne);
  d.to.resize(ne);
  d.dropped.assign(ne, false);
  for (std::size_t e = 0; e < ne; ++e) {
    d.from[e] = endpointOf(from[e]);
    d.to[e] = endpointOf(to[e]);
    d.dropped[e] = d.from[e].kind == Endpoint::Kind::none || d.to[e].kind == Endpoint::Kind::none ||
                   d.from[e].scope != d.to[e].scope;
  }
}

}  // namespace

namespace detail {

flowchart::Direction Diagram::directionOf(int scope, flowchart::Direction parentDirection) const {
  if (scope < 0) return ir->direction;
  const auto& own = ir->clusters[static_cast<std::size_t>(scope)].direction;
  return own ? *own : parentDirection;
}

}  // namespace detail

Layout layout(const flowchart::Ir& ir, const LayeredOptions& options) {
  Diagram d;
  d.ir = &ir;
  d.s = settingsOf(options.config ? options.config : &ir.config);
  d.sizeOf = options.sizeOf;
  const double base = clampSize(options.fontSize, 14);
  const LabelMaker label(options, base, d.s.wrap);
  d.measure = &label.measure();

  d.nodeText.reserve(ir.nodes.size());
  for (std::size_t n = 0; n < ir.nodes.size(); ++n)
    d.nodeText.push_back(label(ir.nodes[n].label, LabelOwner::node, n));
  d.edgeText.resize(ir.edges.size());
  for (std::size_t e = 0; e < ir.edges.size(); ++e) {
    if (!ir.edges[e].label) continue;
    TextBlock t = label(*ir.edges[e].label, LabelOwner::edge, e);
    if (!t.lines.empty()) d.edgeText[e] = std::move(t);
  }
  for (std::size_t c = 0; c < ir.clusters.size(); ++c) {
    d.clusterText.push_back(label(ir.clusters[c].label, LabelOwner::cluster, c));
    d.titleH.push_back(d.clusterText.back().lines.empty() ? 4 : d.clusterText.back().height + 6);
  }
  prepareClusters(d);
  prepareMembership(d);

  detail::ScopeResult top = detail::layoutScope(d, -1, ir.direction);

  Layout out;
  out.fontSize = base;
  out.width = std::ceil(top.width + 2 * d.s.margin);
  out.height = std::ceil(top.height + 2 * d.s.margin);
  out.stats = top.stats;
  const double m = d.s.margin;
  for (PlacedNode& n : top.nodes) {
    n.x = hundredths(n.x + m);
    n.y = hundredths(n.y + m);
    n.w = hundredths(n.w);
    n.h = hundredths(n.h);
    n.labelDx = hundredths(n.labelDx);
    n.labelDy = hundredths(n.labelDy);
  }
  out.nodes = std::move(top.nodes);
  for (ClusterBox& c : top.clusters) {
    c.x = hundredths(c.x + m);
    c.y = hundredths(c.y + m);
    c.w = hundredths(c.w);
    c.h = hundredths(c.h);
  }
  std::stable_sort(top.clusters.begin(), top.clusters.end(),
                   [](const ClusterBox& a, const ClusterBox& b) { return a.depth < b.depth; });
  out.clusters = std::move(top.clusters);
  out.edges.resize(ir.edges.size());
  for (EdgeRoute& e : top.edges) {
    for (Point& p : e.points) p = {hundredths(p.x + m), hundredths(p.y + m)};
    if (e.label) {
      e.label->x = hundredths(e.label->x + m);
      e.label->y = hundredths(e.label->y + m);
      e.label->w = hundredths(e.label->w);
      e.label->h = hundredths(e.label->h);
    }
    const std::size_t index = e.index;
    if (index < out.edges.size()) out.edges[index] = std::move(e);
  }
  for (std::size_t e = 0; e < ir.edges.size(); ++e)
    if (!out.edges[e]) out.dropped.push_back(e);
  return out;
}

}  // namespace pw::diagram::layout
