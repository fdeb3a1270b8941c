// Test support: the scene of a graph-like drawing (class, state, ER, …) for the readability
// checks: `node` groups as solid shapes named by their data-id, `cluster` groups as open ones,
// relation lines as connectors lengthened by their end markers, texts meant for the innermost
// named group around them.
#pragma once

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "relations/relations.h"
#include "testing/drawing.h"
#include "testing/readability.h"
#include "testing/svg_geometry.h"

namespace pw::diagram::test_support {

// The marker kind an end of `path` names through its `url(#PREFIX-KIND-N)`; empty for none.
inline std::string markerKind(const XmlElement& path, std::string_view attribute) {
  const std::string* url = path.attr(attribute);
  if (!url) return {};
  std::string best;
  for (std::string_view kind : relations::kMarkers) {
    if (url->find("-" + std::string(kind) + "-") != std::string::npos && kind.size() > best.size())
      best = std::string(kind);
  }
  return best;
}

// The route of a relation line as drawn up to its markers' tips.
inline std::vector<Point> routeWithMarkers(const XmlElement& path) {
  std::vector<Point> points;
  for (const auto& line : readPath(*path.attr("d")).lines)
    points.insert(points.end(), line.begin(), line.end());
  auto lengthen = [](Point& end, Point from, double by) {
    const double dx = end.x - from.x, dy = end.y - from.y, length = std::hypot(dx, dy);
    if (by <= 0 || length == 0) return;
    end = {end.x + dx / length * by, end.y + dy / length * by};
  };
  if (points.size() >= 2) {
    lengthen(points.back(), points[points.size() - 2],
             relations::shortening(markerKind(path, "marker-end")));
    lengthen(points.front(), points[1], relations::shortening(markerKind(path, "marker-start")));
  }
  return points;
}

struct GraphSceneParts {
  std::string_view lineClass;  // the class of the relation lines
  // The names of the shapes a relation line joins.
  std::function<std::pair<std::string, std::string>(const XmlElement& line)> ends;
  // Every shape (by name) that holds the named one, innermost first.
  std::function<std::vector<std::string>(const std::string& name)> holders;
  // Texts inside an element of this class stand beside their shape, not in it.
  std::string_view besideClass;
};

inline Scene graphScene(const XmlElement& svg, const GraphSceneParts& parts) {
  Scene scene;
  scene.drawing = viewBox(svg);
  std::map<const XmlElement*, std::string> names;
  std::string error;
  auto add = [&](const XmlElement* e, bool solid) {
    const std::string* id = e->attr("data-id");
    if (!id) return;
    names[e] = *id;
    if (auto box = shapeExtent(*e, {}, &error))
      scene.shapes.push_back({*id, *box, parts.holders ? parts.holders(*id) : std::vector<std::string>{}, solid});
  };
  for (const XmlElement* e : elementsWithClass(svg, "cluster")) add(e, false);
  for (const XmlElement* e : elementsWithClass(svg, "node")) add(e, true);
  for (const XmlElement* line : elementsWithClass(svg, parts.lineClass)) {
    auto [from, to] = parts.ends(*line);
    scene.connectors.push_back(
        {line->attr("data-id") ? *line->attr("data-id") : "", routeWithMarkers(*line), from, to});
  }
  addTexts(scene, svg, names);
  if (!parts.besideClass.empty()) {
    for (TextBox& t : scene.texts) {
      for (const XmlElement* e : t.path)
        if (e->hasClass(parts.besideClass)) t.in.clear();
    }
  }
  return scene;
}

// The first few problems of a scene and how many there are, for a readable failure.
inline std::vector<std::string> firstProblems(const Scene& scene, std::size_t most = 6) {
  std::vector<std::string> all = problems(scene);
  if (all.size() > most) {
    const std::size_t count = all.size();
    all.resize(most);
    all.push_back("… " + std::to_string(count) + " problems in all");
  }
  return all;
}

}  // namespace pw::diagram::test_support
