/*
 * Lays out a graph record in nested scopes, one per closed cluster plus the top. The cluster tree,
 * each node's innermost cluster and which clusters are closed are worked out first, together with
 * the scope each node and cluster sits in and the endpoint each edge end stands for. `layoutScope`
 * then lays out the top scope, recursing into closed clusters. Its result is shifted by the
 * margin, rounded to hundredths and indexed by graph edge.
 */
#include "layout/layered.h"

#include <algorithm>
#include <cmath>

#include "layout/box_geometry.h"
#include "layout/layered_scope.h"

namespace pw::diagram::layout {

namespace {

using detail::Diagram;
using detail::Endpoint;

// A parent index is kept only when it is smaller than the child's; any other parent leaves the
// cluster a root. Because parents come first, depth is filled in a single forward pass.
void prepareClusters(Diagram& d) {
  const graph::Graph& g = *d.graph;
  const std::size_t nc = g.clusters.size();
  d.parent.assign(nc, -1);
  d.children.assign(nc, {});
  for (std::size_t c = 0; c < nc; ++c) {
    const int p = g.clusters[c].parent;
    // A parent must come first: that keeps the tree free of cycles whatever the graph says.
    if (p >= 0 && p < static_cast<int>(c)) {
      d.parent[c] = p;
      d.children[static_cast<std::size_t>(p)].push_back(static_cast<int>(c));
    }
  }
  d.depth.assign(nc, 0);
  for (std::size_t c = 0; c < nc; ++c)
    if (d.parent[c] >= 0) d.depth[c] = d.depth[static_cast<std::size_t>(d.parent[c])] + 1;
}

// A node belongs to the first cluster that lists it. Out-of-range indices are ignored, and later
// listings of an already placed node are ignored too.
void prepareMembership(Diagram& d) {
  const graph::Graph& g = *d.graph;
  const int nodeCount = static_cast<int>(g.nodes.size());
  const int clusterCount = static_cast<int>(g.clusters.size());
  d.nodeCluster.assign(g.nodes.size(), -1);
  for (std::size_t c = 0; c < g.clusters.size(); ++c) {
    for (const int n : g.clusters[c].nodes) {
      if (n >= 0 && n < nodeCount && d.nodeCluster[static_cast<std::size_t>(n)] < 0)
        d.nodeCluster[static_cast<std::size_t>(n)] = static_cast<int>(c);
    }
  }

  // Each end as a node or a cluster.
  struct End {
    int node = -1;
    int cluster = -1;
  };
  auto endOf = [&](const graph::End& end) {
    End e;
    if (end.kind == graph::End::Kind::node && end.index >= 0 && end.index < nodeCount)
      e.node = end.index;
    else if (end.kind == graph::End::Kind::cluster && end.index >= 0 && end.index < clusterCount)
      e.cluster = end.index;
    return e;
  };
  // The walk starts at a cluster end's parent, so a cluster end counts as inside its ancestors but
  // not inside itself.
  auto isInside = [&](const End& e, int c) {
    int start = e.node >= 0 ? d.nodeCluster[static_cast<std::size_t>(e.node)]
                : e.cluster >= 0 ? d.parent[static_cast<std::size_t>(e.cluster)]
                                 : -1;
    for (int k = start; k >= 0; k = d.parent[static_cast<std::size_t>(k)])
      if (k == c) return true;
    return false;
  };

  const std::size_t ne = g.edges.size();
  std::vector<End> from(ne), to(ne);
  // Every cluster starts closed and is opened once some edge has exactly one end inside it. For
  // example, an edge from a node in A (a child of B) to a node outside B opens both A and B.
  d.closed.assign(g.clusters.size(), true);
  for (std::size_t e = 0; e < ne; ++e) {
    from[e] = endOf(g.edges[e].from);
    to[e] = endOf(g.edges[e].to);
    // Only the clusters on the two ends' ancestor chains can hold exactly one end.
    for (const End* end : {&from[e], &to[e]}) {
      int start = end->node >= 0 ? d.nodeCluster[static_cast<std::size_t>(end->node)]
                  : end->cluster >= 0 ? d.parent[static_cast<std::size_t>(end->cluster)]
                                      : -1;
      for (int k = start; k >= 0; k = d.parent[static_cast<std::size_t>(k)])
        if (isInside(from[e], k) != isInside(to[e], k)) d.closed[static_cast<std::size_t>(k)] = false;
    }
  }

  // The scope of a cluster or node is its nearest closed cluster, counting itself, or -1 for the
  // top scope. Clusters start the search at their parent, so a closed cluster is laid out in the
  // scope around it.
  auto nearestClosed = [&](int c) {
    for (; c >= 0; c = d.parent[static_cast<std::size_t>(c)])
      if (d.closed[static_cast<std::size_t>(c)]) return c;
    return -1;
  };
  d.clusterScope.assign(g.clusters.size(), -1);
  for (std::size_t c = 0; c < g.clusters.size(); ++c)
    d.clusterScope[c] = nearestClosed(d.parent[c]);
  d.nodeScope.assign(g.nodes.size(), -1);
  for (std::size_t n = 0; n < g.nodes.size(); ++n) d.nodeScope[n] = nearestClosed(d.nodeCluster[n]);

  // An open cluster stands in through its first member, depth first.
  std::vector<int> firstNode(g.clusters.size(), -1);
  // Walking downward leaves the lowest-indexed direct member in `firstNode`.
  for (std::size_t n = g.nodes.size(); n-- > 0;)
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
    // `cutAt` names the open cluster so the route can later be cut where it enters that cluster's
    // box.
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
    // An edge is dropped when either end is unusable or the two ends fall in different scopes.
    d.dropped[e] = d.from[e].kind == Endpoint::Kind::none || d.to[e].kind == Endpoint::Kind::none ||
                   d.from[e].scope != d.to[e].scope;
  }
}

}  // namespace

namespace detail {

// A cluster without its own direction takes `parentDirection`.
graph::Direction Diagram::directionOf(int scope, graph::Direction parentDirection) const {
  if (scope < 0) return graph->direction;
  const auto& own = graph->clusters[static_cast<std::size_t>(scope)].direction;
  return own ? *own : parentDirection;
}

}  // namespace detail

Layout layout(const graph::Graph& graph) {
  Diagram d;
  d.graph = &graph;
  d.s = graph.spacing;
  for (const graph::Cluster& cluster : graph.clusters) {
    d.titleW.push_back(cluster.title ? cluster.title->w : 0);
    // A title band is the title's height plus 6; a cluster without a title gets 4.
    d.titleH.push_back(cluster.title ? cluster.title->h + 6 : 4);
  }
  prepareClusters(d);
  prepareMembership(d);

  detail::ScopeResult top = detail::layoutScope(d, -1, graph.direction);

  Layout out;
  // The size is rounded up after the margin is added on both sides; a width of 101.3 with margin 8
  // gives ceil(117.3) = 118.
  out.width = std::ceil(top.width + 2 * d.s.margin);
  out.height = std::ceil(top.height + 2 * d.s.margin);
  out.stats = top.stats;
  const double m = d.s.margin;
  for (PlacedNode& n : top.nodes) {
    n.x = hundredths(n.x + m);
    n.y = hundredths(n.y + m);
    n.w = hundredths(n.w);
    n.h = hundredths(n.h);
  }
  out.nodes = std::move(top.nodes);
  for (ClusterBox& c : top.clusters) {
    c.x = hundredths(c.x + m);
    c.y = hundredths(c.y + m);
    c.w = hundredths(c.w);
    c.h = hundredths(c.h);
  }
  // The sort is stable, so clusters of equal depth keep the order the scopes produced them in.
  std::stable_sort(top.clusters.begin(), top.clusters.end(),
                   [](const ClusterBox& a, const ClusterBox& b) { return a.depth < b.depth; });
  out.clusters = std::move(top.clusters);
  // Slots are indexed by graph edge. Any slot no route fills is listed in `dropped`, including
  // edges the scope skipped because no item stood for an end.
  out.edges.resize(graph.edges.size());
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
  for (std::size_t e = 0; e < graph.edges.size(); ++e)
    if (!out.edges[e]) out.dropped.push_back(e);
  return out;
}

}  // namespace pw::diagram::layout
