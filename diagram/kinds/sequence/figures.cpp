// The drawings of the participant kinds in their box, with the label at the kind's height.
#include "kinds/sequence/figures.h"

#include "svg/svg.h"

namespace pw::diagram::sequence {

namespace {

struct Pen {
  std::string& out;
  const Palette& palette;

  // Opens with a quote that closes the fill value each caller leaves open, then adds stroke and
  // width and closes the width's quote.
  std::string stroke(double width) const {
    return R"(" stroke=")" + esc(palette.nodeStroke) + R"(" stroke-width=")" + num(width) + '"';
  }
  void path(const std::string& d, bool filled, double width = 1) {
    out += R"(<path d=")" + d + R"(" fill=")" + (filled ? esc(palette.nodeFill) : "none") +
           stroke(width) + "/>";
  }
  void circle(double cx, double cy, double r, double width) {
    out += R"(<circle cx=")" + num(cx) + R"(" cy=")" + num(cy) + R"(" r=")" + num(r) +
           R"(" fill=")" + esc(palette.nodeFill) + stroke(width) + "/>";
  }
  void line(double x1, double y1, double x2, double y2) {
    // Lines are unfilled paths of width 2.
    path("M" + num(x1) + "," + num(y1) + " L" + num(x2) + "," + num(y2), false, 2);
  }
  void rect(double x, double y, double w, double h) {
    appendRectOpen(out, x, y, w, h);
    out += R"( rx="3" ry="3" fill=")" + esc(palette.nodeFill) + stroke(1) + "/>";
  }
};

// A quarter of an ellipse from `a` to `b` whose tangents meet at `corner`, as one cubic.
std::string quarter(Point a, Point b, Point corner) {
  // Each control point moves the fraction k from its end toward the corner; for a at (0,10), b at
  // (10,0) and corner at (0,0), the controls are about (0,4.48) and (4.48,0).
  constexpr double k = 0.5522847498;  // 4/3 (sqrt 2 − 1): the usual circle fit
  return " C" + num(a.x + k * (corner.x - a.x)) + "," + num(a.y + k * (corner.y - a.y)) + " " +
         num(b.x + k * (corner.x - b.x)) + "," + num(b.y + k * (corner.y - b.y)) + " " + num(b.x) +
         "," + num(b.y);
}

std::string moveTo(Point p) {
  return "M" + num(p.x) + "," + num(p.y);
}

}  // namespace

// Stick-like kinds draw a 36-high figure at the box top, so the label starts 8 below it: a label
// 16 high centres at box.y + 52. Database labels sit 6 lower and collections labels 3 lower; other
// kinds centre in the box.
double labelCentreY(int kind, const Rect& box, const TextBlock& label) {
  if (kind == kActor || kind == kBoundary || kind == kControl || kind == kEntity)
    return box.y + 36 + 8 + label.height / 2;
  const double lower = kind == kDatabase ? 6 : kind == kCollections ? 3 : 0;
  return box.y + box.height / 2 + lower;
}

void appendFigure(std::string& out, int kind, const Rect& box, const TextBlock& label,
                  const Palette& palette) {
  Pen pen{out, palette};
  const double x = box.x, y = box.y, w = box.width, h = box.height, c = x + w / 2;
  switch (kind) {
    case kActor:
      // Head of radius 8 centred at y + 9, body from 17 to 28, arms at 21, legs reaching 36, the
      // height labelCentreY allows for.
      pen.circle(c, y + 9, 8, 2);
      pen.line(c, y + 17, c, y + 28);
      pen.line(c - 10, y + 21, c + 10, y + 21);
      pen.line(c - 9, y + 36, c, y + 28);
      pen.line(c + 9, y + 36, c, y + 28);
      break;
    case kBoundary:
      pen.line(c - 22, y + 4, c - 22, y + 32);
      pen.line(c - 22, y + 18, c - 8, y + 18);
      pen.circle(c + 6, y + 18, 14, 2);
      break;
    case kControl:
      pen.circle(c, y + 20, 14, 2);
      pen.path("M" + num(c + 4) + "," + num(y + 1) + " L" + num(c - 3) + "," + num(y + 6) + " L" +
                   num(c + 4) + "," + num(y + 11),
               false, 2);
      break;
    case kEntity:
      pen.circle(c, y + 16, 14, 2);
      pen.line(c - 14, y + 33, c + 14, y + 33);
      break;
    case kDatabase: {
      // The filled outline has a 20-high cap ellipse centred at y + 10 and a bottom curve ending
      // at y + h; the second, unfilled path repeats the cap's lower half to draw its rim.
      const Point left{x, y + 10}, right{x + w, y + 10};
      pen.path(moveTo(left) + quarter(left, {c, y}, {x, y}) + quarter({c, y}, right, {x + w, y}) +
                   " V" + num(y + h - 10) +
                   quarter({x + w, y + h - 10}, {c, y + h}, {x + w, y + h}) +
                   quarter({c, y + h}, {x, y + h - 10}, {x, y + h}) + " Z",
               true);
      pen.path(moveTo(left) + quarter(left, {c, y + 20}, {x, y + 20}) +
                   quarter({c, y + 20}, right, {x + w, y + 20}),
               false);
      break;
    }
    case kQueue: {
      // Both ends curve 10 across; the second path draws the left half of the right end's ellipse,
      // showing its face.
      const double r = x + w - 10, m = y + h / 2;
      pen.path(moveTo({x + 10, y}) + " H" + num(r) + quarter({r, y}, {x + w, m}, {x + w, y}) +
                   quarter({x + w, m}, {r, y + h}, {x + w, y + h}) + " H" + num(x + 10) +
                   quarter({x + 10, y + h}, {x, m}, {x, y + h}) +
                   quarter({x, m}, {x + 10, y}, {x, y}) + " Z",
               true);
      pen.path(moveTo({r, y}) + quarter({r, y}, {r - 10, m}, {r - 10, y}) +
                   quarter({r - 10, m}, {r, y + h}, {r - 10, y + h}),
               false);
      break;
    }
    case kCollections:
      // The back rectangle, shifted 6 right, is drawn first so the front one, 6 lower, covers it.
      pen.rect(x + 6, y, w - 6, h - 6);
      pen.rect(x, y + 6, w - 6, h - 6);
      break;
    default:
      // Any other kind is one rounded rectangle filling the box.
      pen.rect(x, y, w, h);
  }
  out +=
      textAt(label, c, labelCentreY(kind, box, label), R"( fill=")" + esc(palette.nodeText) + '"');
}

}  // namespace pw::diagram::sequence
