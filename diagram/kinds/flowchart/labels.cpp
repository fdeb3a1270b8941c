/*
 * Turns the flowchart IR into the layered layout's input. `prepare` reads spacing, padding and
 * wrap width from the config, then measures every node, cluster and edge label through
 * `LabelMaker`. It sizes each node's box by its shape for both the top–bottom and the left–right
 * flow. It builds graph nodes, clusters and edges in IR order, so a graph index equals the IR
 * index. The measured text blocks and label offsets are returned next to the graph, indexed the
 * same way.
 */
#include "kinds/flowchart/labels.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "layout/adapter.h"
#include "svg/shapes.h"

namespace pw::diagram::flowchart {

namespace {

struct Settings {
  graph::Spacing spacing;
  // `py` has no config key here and keeps this value.
  double px = 15;  // label padding inside node shapes
  double py = 8;
  double wrap = 200;
};

// When the config is not an object, or has no `flowchart` section, a null section is passed to
// every reader. The fallbacks given to `clampedNumber`, 15 and 200, match the `Settings` defaults.
Settings settingsOf(const Value& config) {
  const Value* section = config.isObject() ? config.find("flowchart") : nullptr;
  Settings s;
  s.spacing = layout::adapter::spacingOf(section);
  s.px = clampedNumber(section, "padding", 15, 0, 100);
  s.wrap = clampedNumber(section, "wrappingWidth", 200, 20, 2000);
  return s;
}

// A finite size inside 4–96 is returned as is, and a finite size outside is clamped (120 → 96, 2 →
// 4). NaN or an infinity gives `fallback` instead.
double clampSize(double size, double fallback) {
  return std::isfinite(size) && size >= 4 && size <= 96 ? size
         : std::isfinite(size)                         ? std::clamp(size, 4.0, 96.0)
                                                       : fallback;
}

class LabelMaker {
 public:
  // An empty `measure` is replaced by `builtinMeasure()`.
  LabelMaker(const MeasureFn& measure, const FontOf& fontOf, double base, double wrap)
      : measure_(measure ? measure : builtinMeasure()), fontOf_(fontOf), base_(base), wrap_(wrap) {}

  // Without `fontOf`, every label uses the base size in plain weight and style. A size from
  // `fontOf` is clamped with the base size as fallback. Line height is 1.3 × size, rounded: size
  // 14 gives 18.2, which rounds to 18.
  TextBlock operator()(const Label& label, LabelOwner owner, std::size_t index) const {
    Font font{base_, false, false};
    if (fontOf_) font = fontOf_(owner, index);
    TextOptions text;
    text.size = clampSize(font.size, base_);
    text.lineHeight = std::round(text.size * 1.3);
    text.bold = font.bold;
    text.italic = font.italic;
    text.wrapWidth = wrap_;
    return layoutText(label, measure_, text);
  }

 private:
  const MeasureFn& measure_;
  const FontOf& fontOf_;
  double base_;
  double wrap_;
};

// The node's box in one flow, and where its label sits in it.
std::pair<graph::Box, NodeLook> shaped(const Node& node, const TextBlock& text, const Settings& s,
                                       graph::Direction flow) {
  // The flow's name is passed to the shape sizing, so one shape can come out with different
  // dimensions in each flow.
  const shapes::Size size =
      shapes::size(node.shape, text.width, text.height, {s.px, s.py, graph::name(flow)});
  return {graph::Box{size.w, size.h, shapes::outline(node.shape, size.w, size.h)},
          NodeLook{size.dx, size.dy, size.label}};
}

// A node id takes precedence over a cluster with the same id. An id found in neither gives a
// default-constructed `End`.
graph::End endNamed(const std::string& id, const std::unordered_map<std::string_view, int>& nodes,
                    const std::unordered_map<std::string_view, int>& clusters) {
  if (auto it = nodes.find(id); it != nodes.end()) return {graph::End::Kind::node, it->second};
  if (auto it = clusters.find(id); it != clusters.end()) return {graph::End::Kind::cluster, it->second};
  return {};
}

}  // namespace

Prepared prepare(const Ir& ir, const MeasureFn& measure, double fontSize, const FontOf& fontOf) {
  const Settings s = settingsOf(ir.config);
  Prepared out;
  Labels& labels = out.labels;
  graph::Graph& g = out.graph;
  // A non-finite base size falls back to 14.
  labels.fontSize = clampSize(fontSize, 14);
  const LabelMaker label(measure, fontOf, labels.fontSize, s.wrap);
  g.direction = ir.direction;
  g.spacing = s.spacing;

  std::unordered_map<std::string_view, int> nodeIndex;
  for (std::size_t n = 0; n < ir.nodes.size(); ++n) {
    const Node& node = ir.nodes[n];
    // The keys view into `ir.nodes`' ids, so the IR must not change while these maps are used.
    // `emplace` keeps the first index if an id repeats.
    nodeIndex.emplace(node.id, static_cast<int>(n));
    labels.nodes.push_back(label(node.label, LabelOwner::node, n));
    // Each node is sized twice, for TB and for LR. The two looks are stored per node so the writer
    // can use whichever matches its flow.
    auto [box, look] = shaped(node, labels.nodes.back(), s, graph::Direction::TB);
    auto [across, lookAcross] = shaped(node, labels.nodes.back(), s, graph::Direction::LR);
    labels.looks.push_back(look);
    labels.looksAcross.push_back(lookAcross);
    graph::Node& placed = g.nodes.emplace_back();
    // `across` stays unset when both flows give the same width and height.
    if (across.w != box.w || across.h != box.h) placed.across = std::move(across);
    placed.box = std::move(box);
  }

  std::unordered_map<std::string_view, int> clusterIndex;
  // Every cluster is indexed before the next loop, so a parent declared after its child still
  // resolves.
  for (std::size_t c = 0; c < ir.clusters.size(); ++c)
    clusterIndex.emplace(ir.clusters[c].id, static_cast<int>(c));
  for (std::size_t c = 0; c < ir.clusters.size(); ++c) {
    const Cluster& cluster = ir.clusters[c];
    labels.clusters.push_back(label(cluster.label, LabelOwner::cluster, c));
    graph::Cluster& placed = g.clusters.emplace_back();
    if (cluster.parent) {
      // A parent or member id that is not found is skipped instead of being stored.
      if (auto it = clusterIndex.find(*cluster.parent); it != clusterIndex.end()) placed.parent = it->second;
    }
    for (const std::string& id : cluster.nodes) {
      if (auto it = nodeIndex.find(id); it != nodeIndex.end()) placed.nodes.push_back(it->second);
    }
    placed.direction = cluster.direction;
    const TextBlock& title = labels.clusters.back();
    // An empty cluster label leaves `title` unset.
    if (!title.lines.empty()) placed.title = graph::Size{title.width, title.height};
  }

  // Sized up front so `labels.edges` stays index-aligned with `ir.edges`. Unlabelled edges, and
  // labels that measure to no lines, remain nullopt and carry no label size in the graph.
  labels.edges.resize(ir.edges.size());
  for (std::size_t e = 0; e < ir.edges.size(); ++e) {
    const Edge& edge = ir.edges[e];
    graph::Edge& placed = g.edges.emplace_back();
    placed.from = endNamed(edge.from, nodeIndex, clusterIndex);
    placed.to = endNamed(edge.to, nodeIndex, clusterIndex);
    placed.minLen = edge.minLen;
    if (!edge.label) continue;
    TextBlock t = label(*edge.label, LabelOwner::edge, e);
    if (t.lines.empty()) continue;
    placed.label = graph::Size{t.width, t.height};
    labels.edges[e] = std::move(t);
  }
  return out;
}

}  // namespace pw::diagram::flowchart
