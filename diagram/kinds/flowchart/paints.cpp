/*
 * Resolves each flowchart element's style declarations into a `Paint` once, before layout and
 * drawing. `gather` concatenates declarations in precedence order, and `paintOf` turns them into a
 * paint, with warnings at the element's place. `Paints` keeps nodes and clusters by id and edges
 * by IR index. Lookups of elements it lacks return the shared empty `kNoPaint`. `fontOf` wraps
 * these lookups into the callback `prepare` uses to pick a font for each label.
 */
#include "kinds/flowchart/paints.h"

namespace pw::diagram::flowchart {

namespace {

// Has static storage, so the reference a failed lookup returns stays valid.
const Paint kNoPaint{};

// A class with no `classDef` adds nothing and gives no warning.
void appendClass(StyleDecls& out, const Ir& ir, std::string_view name) {
  if (const auto it = ir.classDefs.find(name); it != ir.classDefs.end()) {
    out.insert(out.end(), it->second.begin(), it->second.end());
  }
}

template <class Element>
StyleDecls gather(const Ir& ir, const StyleDecls* first, const Element& element) {
  StyleDecls decls;
  if (first) decls = *first;
  for (const std::string& name : element.classes) appendClass(decls, ir, name);
  decls.insert(decls.end(), element.style.begin(), element.style.end());
  return decls;
}

}  // namespace

const Paint& Paints::node(std::string_view id) const {
  const auto it = nodes.find(id);
  return it != nodes.end() ? it->second : kNoPaint;
}

const Paint& Paints::edge(std::size_t index) const {
  return index < edges.size() ? edges[index] : kNoPaint;
}

const Paint& Paints::cluster(std::string_view id) const {
  const auto it = clusters.find(id);
  return it != clusters.end() ? it->second : kNoPaint;
}

Paints paints(const Ir& ir, Diagnostics& warnings) {
  Paints out;
  StyleDecls defaultClass;
  appendClass(defaultClass, ir, "default");
  for (const Node& node : ir.nodes) {
    const StyleDecls decls = gather(ir, &defaultClass, node);
    // `insert_or_assign`: if node ids repeat, the last node's paint is kept.
    out.nodes.insert_or_assign(
        node.id, paintOf(decls, warnings, PaintContext{false, node.line, node.column}));
  }
  out.edges.reserve(ir.edges.size());
  // Edges are pushed in IR order, so `edges[i]` is the paint of IR edge `i`.
  for (const Edge& edge : ir.edges) {
    const StyleDecls decls = gather(ir, &ir.linkDefault.style, edge);
    out.edges.push_back(paintOf(decls, warnings, PaintContext{true, edge.line, edge.column}));
  }
  for (const Cluster& cluster : ir.clusters) {
    const StyleDecls decls = gather(ir, nullptr, cluster);
    out.clusters.insert_or_assign(
        cluster.id, paintOf(decls, warnings, PaintContext{false, cluster.line, cluster.column}));
  }
  return out;
}

FontOf fontOf(const Ir& ir, const Paints& paints, double baseSize) {
  return [&ir, &paints, baseSize](LabelOwner owner, std::size_t index) {
    // An owner index outside the IR falls back to `kNoPaint`, which gives `baseSize` in plain
    // weight and style.
    const Paint* paint = &kNoPaint;
    switch (owner) {
      case LabelOwner::node:
        if (index < ir.nodes.size()) paint = &paints.node(ir.nodes[index].id);
        break;
      case LabelOwner::cluster:
        if (index < ir.clusters.size()) paint = &paints.cluster(ir.clusters[index].id);
        break;
      case LabelOwner::edge:
        paint = &paints.edge(index);
        break;
    }
    return Font{paint->size.value_or(baseSize), paint->bold, paint->italic};
  };
}

}  // namespace pw::diagram::flowchart
