/*
 * Sizes each entity as a box with a title band above an attribute table, then builds a layered
 * graph with one node per entity, one cluster per group and one edge per relationship, and places
 * it. tables, labels and groupTitles are pushed once per entity, relationship and group in Ir
 * order, so each is indexed like its source. Node and edge indices likewise equal entity and
 * relationship indices.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include "kinds/er/er.h"
#include "layout/adapter.h"
#include "svg/shapes.h"

namespace pw::diagram::er {

namespace {

// Wrap width for entity titles and relationship labels; attribute cells are laid out unwrapped.
constexpr double kWrap = 400;

// Each used column is its widest cell plus 20, and the box is the largest of 100, the title width
// plus 20 and the column sum, rounded up. With 10 per byte at size 14, CUSTOMER's columns 80, 60,
// 40 and 100 give a box 280 wide and 38 + 2 × 26 = 90 high. With no rows, only the 100 × 60
// minimum, the title and its band count.
Table tableOf(const Entity& e, const MeasureFn& measure, double size, graph::Box& box) {
  TextOptions o;
  o.size = size;
  o.lineHeight = std::round(size * 1.3);
  o.wrapWidth = kWrap;
  o.wrap = true;
  Table t;
  t.title = layoutText(e.label, measure, o);
  o.wrap = false;
  for (const Attribute& a : e.attributes) {
    std::string keys;
    for (const std::string& k : a.keys) keys += (keys.empty() ? "" : ", ") + k;
    std::array<TextBlock, 4>& row = t.rows.emplace_back();
    // An absent comment leaves a default TextBlock in its cell, which still enters the column
    // maximum.
    const std::string* cells[] = {&a.type, &a.name, &keys, a.comment ? &*a.comment : nullptr};
    for (std::size_t c = 0; c < 4; ++c) {
      if (cells[c]) row[c] = layoutText(Label{*cells[c], false}, measure, o);
      t.columns[c] = std::max(t.columns[c], row[c].width);
    }
  }
  double sum = 0;
  for (double& w : t.columns) {
    if (w > 0) w += 20;
    sum += w;
  }
  const double lineHeight = *o.lineHeight;
  t.titleBand = std::max(t.title.height, lineHeight) + 20;
  t.rowHeight = lineHeight + 8;
  box.w = std::ceil(std::max({100.0, t.title.width + 20, sum}));
  box.h = t.rows.empty() ? std::ceil(std::max(60.0, t.titleBand))
                         : std::ceil(t.titleBand + double(t.rows.size()) * t.rowHeight);
  // Wider than its columns: the last used column takes the rest.
  for (std::size_t c = 4; c-- > 0;) {
    if (t.columns[c] > 0) {
      t.columns[c] += box.w - sum;
      break;
    }
  }
  box.outline = shapes::outline("rect", box.w, box.h);
  return t;
}

}  // namespace

Layout layout(const Ir& ir, const MeasureFn& measureFn, double fontSize) {
  const MeasureFn& measure = measureFn ? measureFn : builtinMeasure();
  Layout out;
  out.fontSize = std::isfinite(fontSize) ? std::clamp(fontSize, 4.0, 96.0) : 14;
  const Value* section = ir.config.find("er");
  graph::Graph& g = out.graph;
  g.direction = ir.direction;
  g.spacing = layout::adapter::spacingOf(section);
  g.spacing.rankSep = clampedNumber(section, "rankSpacing", 64, 0, 400);

  // Each entity adds exactly one node, so entityOf gives both the node index and the entity index.
  std::map<std::string_view, int> entityOf, groupOf;
  for (const Entity& e : ir.entities) {
    entityOf.emplace(e.id, static_cast<int>(g.nodes.size()));
    graph::Node& node = g.nodes.emplace_back();
    out.tables.push_back(tableOf(e, measure, out.fontSize, node.box));
  }
  TextOptions titleText;
  titleText.size = out.fontSize;
  for (const Group& gr : ir.groups) {
    groupOf.emplace(gr.id, static_cast<int>(g.clusters.size()));
    graph::Cluster& c = g.clusters.emplace_back();
    // Only a parent listed earlier in ir.groups is found; otherwise the cluster is left without a
    // parent.
    if (gr.parent) {
      if (const auto it = groupOf.find(*gr.parent); it != groupOf.end()) c.parent = it->second;
    }
    c.direction = gr.direction;
    out.groupTitles.push_back(layoutText(gr.label, measure, titleText));
    // A label with no lines gives the cluster no title size, yet its TextBlock is kept so that
    // groupTitles stays one per group.
    if (!out.groupTitles.back().lines.empty())
      c.title = graph::Size{out.groupTitles.back().width, out.groupTitles.back().height};
  }
  for (std::size_t e = 0; e < ir.entities.size(); ++e) {
    const auto& group = ir.entities[e].group;
    if (!group) continue;
    if (const auto it = groupOf.find(*group); it != groupOf.end())
      g.clusters[static_cast<std::size_t>(it->second)].nodes.push_back(static_cast<int>(e));
  }
  // An id naming both an entity and a group resolves to the entity; an id naming neither gives a
  // default End.
  auto end = [&](const std::string& id) {
    if (const auto it = entityOf.find(id); it != entityOf.end())
      return graph::End{graph::End::Kind::node, it->second};
    if (const auto it = groupOf.find(id); it != groupOf.end())
      return graph::End{graph::End::Kind::cluster, it->second};
    return graph::End{};
  };
  TextOptions labelText = titleText;
  labelText.wrapWidth = kWrap;
  for (const Relationship& r : ir.relationships) {
    graph::Edge& e = g.edges.emplace_back();
    e.from = end(r.from);
    e.to = end(r.to);
    std::optional<TextBlock> label;
    if (r.label) {
      TextBlock t = layoutText(*r.label, measure, labelText);
      if (!t.lines.empty()) {
        e.label = graph::Size{t.width, t.height};
        label = std::move(t);
      }
    }
    out.labels.push_back(std::move(label));
  }

  out.placed = layout::layout(g);

  // Ends square on their boxes, so that the crow's feet stand straight.
  layout::adapter::squareEnds(out.placed, g, ir.relationships.size());
  return out;
}

}  // namespace pw::diagram::er
