/*
 * Turns a drawing read back as XML into checkable geometry and judges a scene for readability.
 * readTexts walks the element tree and carries a TextState down it through inherit, so each <text>
 * gets its ancestors' summed translations and the nearest font size and weight. textBox and
 * lineWidth then size each text's lines. problems compares texts, shapes and connectors pair by
 * pair. Every overlap test first shrinks both boxes by the slack, and holds decides nesting from
 * the names in Shape::within, not from geometry.
 */
#include "testing/readability.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "text/measure.h"

namespace pw::diagram::test_support {

namespace {

// Reads a leading number with strtod, so "14px" gives 14. A missing attribute, or text that starts
// with no number, gives `otherwise`.
double number(const std::string* text, double otherwise) {
  if (!text) return otherwise;
  char* end = nullptr;
  const double v = std::strtod(text->c_str(), &end);
  return end == text->c_str() ? otherwise : v;
}

// The offset and font built up on the way down from the root. It starts at (0, 0), size 14, not
// bold.
struct TextState {
  Point at;
  double fontSize = 14;
  bool bold = false;
};

// A font-size that does not parse keeps the outer size. Any font-weight other than "bold" turns
// bold off again.
TextState inherit(const TextState& outer, const XmlElement& e) {
  TextState s = outer;
  const Point t = translation(e);
  s.at = {s.at.x + t.x, s.at.y + t.y};
  s.fontSize = number(e.attr("font-size"), s.fontSize);
  if (const std::string* w = e.attr("font-weight")) s.bold = *w == "bold";
  return s;
}

// One line of a <text>: its runs measured with their own weight.
double lineWidth(const XmlElement& line, const TextState& state) {
  // The text field is measured in the line's own font, and each child run is measured in the font
  // it inherits.
  const MeasureFn& measure = builtinMeasure();
  double width = measure(line.text, Font{state.fontSize, state.bold, false});
  for (const auto& run : line.children) {
    const TextState s = inherit(state, *run);
    width += measure(run->allText(), Font{s.fontSize, s.bold, false});
  }
  return width;
}

// Only tspans with a y count as lines. Each line is a box 1.3 × font-size tall, centred on its y:
// size 10 at y = 20 spans 13.5 to 26.5. Horizontally, start (or no anchor) puts the left edge at
// x, end puts it at x − width, and anything else centres it: x = 100 with width 40 gives 80 to
// 120.
TextBox textBox(const XmlElement& text, const TextState& state) {
  TextBox out;
  const double x = number(text.attr("x"), 0);
  const std::string* anchor = text.attr("text-anchor");
  const double lineHeight = state.fontSize * 1.3;
  Extent extent;
  auto addLine = [&](double y, double width) {
    const double left = !anchor || *anchor == "start" ? x : *anchor == "end" ? x - width : x - width / 2;
    extent.add({state.at.x + left, state.at.y + y - lineHeight / 2});
    extent.add({state.at.x + left + width, state.at.y + y + lineHeight / 2});
  };
  bool anyLine = false;
  for (const auto& child : text.children) {
    if (child->name != "tspan" || !child->attr("y")) continue;
    anyLine = true;
    const TextState s = inherit(state, *child);
    addLine(number(child->attr("y"), 0), lineWidth(*child, s));
    if (!out.text.empty()) out.text += '\n';
    out.text += child->allText();
  }
  // With no such tspan, the whole text is one line at the text's own y.
  if (!anyLine) {
    addLine(number(text.attr("y"), 0), lineWidth(text, state));
    out.text = text.allText();
  }
  if (extent.box) out.box = *extent.box;
  return out;
}

// Keeps at most the first 40 bytes and marks a cut with an ellipsis.
std::string quoted(const std::string& text) {
  return "\"" + text.substr(0, 40) + (text.size() > 40 ? "…" : "") + "\"";
}

bool holds(const Shape& outer, const Shape& inner) {
  return std::find(inner.within.begin(), inner.within.end(), outer.name) != inner.within.end();
}

}  // namespace

// Without a viewBox, the box runs from the origin to width × height. Otherwise the four numbers
// are min-x, min-y, width and height, so "0 0 200 100" gives [0,0 200,100].
Box viewBox(const XmlElement& svg) {
  const std::string* v = svg.attr("viewBox");
  if (!v) return {0, 0, number(svg.attr("width"), 0), number(svg.attr("height"), 0)};
  double n[4] = {0, 0, 0, 0};
  const char* p = v->c_str();
  for (double& value : n) {
    char* end = nullptr;
    value = std::strtod(p, &end);
    p = end;
  }
  return {n[0], n[1], n[0] + n[2], n[1] + n[3]};
}

std::vector<TextBox> readTexts(const XmlElement& svg) {
  std::vector<TextBox> out;
  std::vector<const XmlElement*> path;
  // `path` holds the ancestors of the element being visited, the root included. Text elements end
  // the descent, and texts whose lines hold no text are dropped.
  auto walk = [&](auto& self, const XmlElement& e, const TextState& outer) -> void {
    const TextState state = inherit(outer, e);
    if (e.name == "text") {
      TextBox box = textBox(e, state);
      box.path = path;
      if (!box.text.empty()) out.push_back(std::move(box));
      return;
    }
    path.push_back(&e);
    for (const auto& child : e.children) self(self, *child, state);
    path.pop_back();
  };
  walk(walk, svg, TextState{});
  return out;
}

std::vector<std::string> problems(const Scene& scene, const Checks& checks) {
  std::vector<std::string> out;
  const double slack = checks.slack;
  std::map<std::string, const Shape*> byName;
  // emplace keeps the first shape of a repeated name.
  for (const Shape& s : scene.shapes) byName.emplace(s.name, &s);

  for (const TextBox& t : scene.texts) {
    const std::string what = "text " + quoted(t.text) + " " + t.box.text();
    if (!scene.drawing.grown(slack).contains(t.box)) out.push_back(what + " leaves the drawing");
    const Shape* own = nullptr;
    if (!t.in.empty()) {
      const auto it = byName.find(t.in);
      own = it == byName.end() ? nullptr : it->second;
      if (!own) {
        out.push_back(what + " belongs to " + t.in + ", which is not drawn");
      } else if (!own->box.grown(slack).contains(t.box)) {
        out.push_back(what + " leaves its shape " + t.in + " " + own->box.text());
      }
    }
    for (const Shape& s : scene.shapes) {
      // Open shapes, the text's own shape, shapes that hold its own shape, and shapes that wholly
      // contain the text are never faults. With slack 1, a text at [0,0 10,10] beside a shape at
      // [9,0 20,10] shrinks to [1,1 9,9] against [10,1 19,9], so it does not overlap.
      if (!s.solid || &s == own || (own && holds(s, *own)) || s.box.contains(t.box)) continue;
      if (t.box.grown(-slack).overlaps(s.box.grown(-slack)))
        out.push_back(what + " lies over " + s.name + " " + s.box.text());
    }
  }
  for (std::size_t a = 0; a < scene.texts.size(); ++a) {
    const Box box = scene.texts[a].box.grown(-slack);
    // Each pair is tested once, as a then b.
    for (std::size_t b = a + 1; b < scene.texts.size(); ++b) {
      if (box.overlaps(scene.texts[b].box.grown(-slack))) {
        out.push_back("text " + quoted(scene.texts[a].text) + " " + scene.texts[a].box.text() +
                      " lies over text " + quoted(scene.texts[b].text) + " " +
                      scene.texts[b].box.text());
      }
    }
  }

  for (std::size_t a = 0; a < scene.shapes.size(); ++a) {
    const Shape& sa = scene.shapes[a];
    for (std::size_t b = a + 1; b < scene.shapes.size(); ++b) {
      const Shape& sb = scene.shapes[b];
      // A pair in a holding relation must nest within slack. Only unrelated shapes are tested for
      // overlap.
      const Shape* outer = holds(sa, sb) ? &sa : holds(sb, sa) ? &sb : nullptr;
      if (outer) {
        const Shape& inner = outer == &sa ? sb : sa;
        if (!outer->box.grown(slack).contains(inner.box)) {
          out.push_back(outer->name + " " + outer->box.text() + " does not hold " + inner.name +
                        " " + inner.box.text());
        }
      } else if (sa.box.grown(-slack).overlaps(sb.box.grown(-slack))) {
        out.push_back(sa.name + " " + sa.box.text() + " overlaps " + sb.name + " " + sb.box.text());
      }
    }
  }

  for (const Connector& c : scene.connectors) {
    if (c.points.empty()) {
      out.push_back(c.name + " has no points");
      continue;
    }
    // An end whose name is empty or names no shape gets no end check and no exemption below.
    const Shape* from = c.from.empty() ? nullptr : byName.count(c.from) ? byName[c.from] : nullptr;
    const Shape* to = c.to.empty() ? nullptr : byName.count(c.to) ? byName[c.to] : nullptr;
    // An end may stop up to endReach outside its shape, which leaves room for an arrowhead.
    if (from && !from->box.grown(checks.endReach).contains(c.points.front())) {
      out.push_back(c.name + " starts at " + num(c.points.front().x) + "," +
                    num(c.points.front().y) + ", away from " + from->name + " " + from->box.text());
    }
    if (to && !to->box.grown(checks.endReach).contains(c.points.back())) {
      out.push_back(c.name + " ends at " + num(c.points.back().x) + "," + num(c.points.back().y) +
                    ", away from " + to->name + " " + to->box.text());
    }
    // Shapes holding either end are skipped, because a connector must cross their frame to leave.
    // Shrinking by the slack lets a route run along a side, and the break reports each shape once
    // per connector.
    for (const Shape& s : scene.shapes) {
      if (!s.solid || &s == from || &s == to || (from && holds(s, *from)) || (to && holds(s, *to)))
        continue;
      const Box inner = s.box.grown(-slack);
      for (std::size_t k = 1; k < c.points.size(); ++k) {
        if (segmentEnters(c.points[k - 1], c.points[k], inner)) {
          out.push_back(c.name + " passes through " + s.name + " " + s.box.text());
          break;
        }
      }
    }
  }
  return out;
}

}  // namespace pw::diagram::test_support
