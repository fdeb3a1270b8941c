// Test support: the readability checks every kind's drawing must pass, over a scene that the
// kind's test reads back from the SVG — boxes, texts and connectors — with what holds what.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "testing/svg_geometry.h"
#include "testing/xml_check.h"

namespace pw::diagram::test_support {

// A box of the drawing: a node, a group's frame, a label's background.
struct Shape {
  Shape(std::string name_, Box box_, std::vector<std::string> within_ = {}, bool solid_ = true)
      : name(std::move(name_)), box(box_), within(std::move(within_)), solid(solid_) {}
  std::string name;
  Box box;
  std::vector<std::string> within;  // every shape that holds it, innermost first
  bool solid = true;                // false: connectors may cross it (an open group)
};

// A text as drawn: the box its lines take, and the shape meant to hold it (empty: the drawing).
struct TextBox {
  TextBox() = default;
  TextBox(std::string text_, Box box_, std::string in_ = {})
      : text(std::move(text_)), box(box_), in(std::move(in_)) {}
  std::string text;
  Box box;
  std::string in;
  std::vector<const XmlElement*> path;  // its ancestors, outermost first (for the reader's use)
};

// A line that joins two shapes (named; empty for a free end).
struct Connector {
  std::string name;
  std::vector<Point> points;
  std::string from, to;
};

struct Scene {
  Box drawing;
  std::vector<Shape> shapes;
  std::vector<TextBox> texts;
  std::vector<Connector> connectors;
};

struct Checks {
  double slack = 1;     // boxes may touch: each test first takes this much off every side
  double endReach = 5;  // how far a connector's end may stop from its shape (arrowheads)
};

// The drawing's viewBox.
Box viewBox(const XmlElement& svg);

// Every <text> with the box of its lines: x and text-anchor, the tspans' y, widths from the
// built-in Arial table at the nearest font-size (bold runs measured bold), translations applied.
std::vector<TextBox> readTexts(const XmlElement& svg);

// What makes the scene hard to read, one line each: text over text, text outside its shape or
// the drawing, text over a solid shape that is not its own, boxes over boxes they are not
// within (or not holding what is within them), connectors that do not end on their shapes or
// that pass through solid shapes holding neither end.
std::vector<std::string> problems(const Scene& scene, const Checks& checks = {});

}  // namespace pw::diagram::test_support
