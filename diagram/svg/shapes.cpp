/*
 * Sizes, outlines, draws and clips node shapes from one catalogue whose rows pair a size rule, an
 * outline builder and a drawing routine. A size rule turns the label's text block and paddings
 * into a box, with optional dx and dy offsets. Outlines and drawings work in a Frame centred on
 * (0, 0). size, outline and draw each find their row through entry. clip intersects a ray from a
 * node's centre with its outline to find where an edge meets the node.
 */
#include "svg/shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "math/portable_math.h"
#include "svg/shapes_pen.h"

namespace pw::diagram::shapes {

using namespace detail;

namespace {

constexpr double pi = std::numbers::pi;
using Style = Pen::Style;

// What a size rule starts from: the label's text block and the paddings.
struct Text {
  // size fills tw and th from the text size and px and py from the options' paddings. W0 = tw +
  // 2·px and H0 = th + 2·py.
  double tw, th, px, py;
  double W0, H0;  // the label box with its paddings
  bool across;    // the flow runs left–right
};

Size box(double w, double h, double dx = 0, double dy = 0) {
  return {w, h, dx, dy, true};
}
Size unlabelled(double w, double h) {
  return {w, h, 0, 0, false};
}

Outline rectangle(const Frame& f) {
  // Outline takes the points, then the half sizes a and b from the Frame (w/2 and h/2), then the
  // corner radius that clipRoundedRect reads as r.
  return {Outline::Kind::rrect, {}, f.a, f.b, 0};
}
Outline rounded(const Frame& f, double r) {
  return {Outline::Kind::rrect, {}, f.a, f.b, r};
}
Outline ellipse(const Frame& f) {
  return {Outline::Kind::ellipse, {}, f.a, f.b, 0};
}
Outline poly(Points points) {
  // A polygon carries its own points and leaves a and b at 0, which is why clip applies its
  // positive-size check only to the other kinds.
  return {Outline::Kind::poly, std::move(points), 0, 0, 0};
}

void polyOfOutline(Pen& p, const Frame&, const Outline& o) {
  p.poly(o.points);
}
void plainRect(Pen& p, const Frame& f, const Outline&) {
  p.rect(f.w, f.h);
}

double circleDiameter(const Text& t) {
  // Text 60×20 gives a diagonal of 63.25, plus 16 is 79.25. That exceeds an H0 of 36 (py 8), so
  // the diameter is 79.25.
  return std::max(t.H0, math::hypot(t.tw, t.th) + 16);
}

Size diamondSize(const Text& t) {
  // For tw 100 and th 20, p = 58 and q = 16, and 2q < p, so the box is 180 × 90 instead of 232 ×
  // 64.
  const double p = t.tw / 2 + 8;
  const double q = t.th / 2 + 6;
  // A wide, short label would make a needlessly tall diamond.
  if (2 * q < p) return box(2 * (p + 2 * q), p + 2 * q);
  return box(2 * (2 * p), 2 * (2 * q));
}

Size docSize(const Text& t, double extraW, double dx) {
  const double c = t.H0 / 8;
  return box(t.W0 + extraW, t.H0 + 2 * c, dx, -c / 2);
}

Size triangleSize(const Text& t, bool flipped) {
  const double cw = 2 * t.W0;
  const double ch = std::max(2 * t.H0, 0.6 * cw);
  // With W0 60, H0 36, th 20 and py 8: cw = 120, ch = max(72, 72) = 72 and dy = 36 − 10 − 8 = 18,
  // negated to −18 for flip-tri.
  const double dy = ch / 2 - t.th / 2 - t.py;
  return box(cw, ch, 0, flipped ? -dy : dy);
}

Size iconSize(const Text& t) {
  return box(std::max(56.0, t.W0), 48 + t.th + t.py, 0, 24);
}

Outline document(const Frame& f) {
  // A tenth of the height is the same amount lin-doc and tag-doc subtract from f.b to end their
  // extra marks.
  return poly(docOutline(f.a, f.b, f.h / 10));
}

Outline cylinder(const Frame& f) {
  return poly(cylOutline(f.a, f.b, cap(f.w)));
}

Outline notched(const Frame& f) {
  const double q = std::min(12.0, f.b);
  return poly({{-f.a + q, -f.b}, {f.a, -f.b}, {f.a, f.b}, {-f.a, f.b}, {-f.a, -f.b + q}});
}

// `{` with its tip 2 outside the box, or `}` mirrored.
void brace(Pen& p, const Frame& f, bool right) {
  // s is −1 for `{` and +1 for `}`, and offsets are multiplied by it to mirror. With half width
  // 50, `{` starts and ends at c = −40, runs its spine at x8 = −48 and has its tip at c + 12s =
  // −52.
  const double s = right ? 1 : -1;
  const double c = right ? f.a - 10 : -f.a + 10;
  const double x8 = c + 8 * s;
  std::string d;
  auto pt = [&d](double x, double y) {
    appendNum(d, x);
    d += ',';
    appendNum(d, y);
  };
  auto curve = [&](double x1, double y1, double x2, double y2) {
    d += 'Q';
    pt(x1, y1);
    d += ' ';
    pt(x2, y2);
  };
  // The path goes from (c, −b) onto the spine, down to y = −4, out to the tip at y = 0, back at y
  // = 4, down to f.b − 8 and round to (c, f.b). It is drawn in Style::line.
  d += 'M';
  pt(c, -f.b);
  curve(x8, -f.b, x8, -f.b + 8);
  d += 'L';
  pt(x8, -4);
  curve(x8, 0, c + 12 * s, 0);
  curve(x8, 0, x8, 4);
  d += 'L';
  pt(x8, f.b - 8);
  curve(x8, f.b, c, f.b);
  p.path(d, Style::line);
}

// Icons and images are not drawn; a crossed square stands in for them.
void placeholder(Pen& p, const Frame& f, const Outline&) {
  // The 32×32 square spans y from −f.b + 6 to −f.b + 38, within the 48 units iconSize adds to the
  // text height.
  p.rect(f.w, f.h);
  const double t = -f.b + 6;
  const Point square[] = {{-16, t}, {16, t}, {16, t + 32}, {-16, t + 32}};
  p.poly(square, Style::line);
  p.line(-16, t, 16, t + 32);
  p.line(16, t, -16, t + 32);
}

// One catalogue row. draw builds the outline first and passes it to the drawing routine, and clip
// uses the same outline builder, so routines that reuse the points draw the shape edges are
// clipped to.
struct Entry {
  std::string_view name;
  Size (*size)(const Text&);
  Outline (*outline)(const Frame&);
  void (*draw)(Pen&, const Frame&, const Outline&);
};

// clang-format off
const std::array<Entry, 49> kCatalogue = {{
    {"rect",
     [](const Text& t) { return box(t.W0, t.H0); },
     rectangle,
     plainRect},
    {"rounded",
     [](const Text& t) { return box(t.W0, t.H0); },
     [](const Frame& f) { return rounded(f, 5); },
     [](Pen& p, const Frame& f, const Outline&) { p.rect(f.w, f.h, 5); }},
    {"stadium",
     [](const Text& t) { return box(t.tw + t.px + t.H0, t.H0); },
     [](const Frame& f) { return rounded(f, f.h / 2); },
     [](Pen& p, const Frame& f, const Outline&) { p.rect(f.w, f.h, f.h / 2); }},
    {"fr-rect",
     [](const Text& t) { return box(t.W0 + 16, t.H0); },
     rectangle,
     [](Pen& p, const Frame& f, const Outline&) {
       p.rect(f.w, f.h);
       p.line(-(f.a - 8), -f.b, -(f.a - 8), f.b);
       p.line(f.a - 8, -f.b, f.a - 8, f.b);
     }},
    {"cyl",
     [](const Text& t) { const double c = cap(t.W0); return box(t.W0, t.H0 + 3 * c, 0, c / 2); },
     cylinder,
     [](Pen& p, const Frame& f, const Outline& o) {
       p.poly(o.points);
       p.polyline(arc(0, -f.b + cap(f.w), f.a, cap(f.w), 0, pi));
     }},
    {"circle",
     [](const Text& t) { const double d = circleDiameter(t); return box(d, d); },
     ellipse,
     [](Pen& p, const Frame& f, const Outline&) { p.circle(f.a); }},
    {"dbl-circ",
     [](const Text& t) { const double d = circleDiameter(t) + 10; return box(d, d); },
     ellipse,
     [](Pen& p, const Frame& f, const Outline&) {
       p.circle(f.a);
       p.circle(f.a - 5, Style::line);
     }},
    {"ellipse",
     [](const Text& t) {
       // An ellipse with half axes √2·x and √2·y passes through (x, y), so this ellipse passes
       // through the corners of the label box widened by 10 and 6.
       return box((t.tw / 2 + 10) * 2 * std::numbers::sqrt2, (t.th / 2 + 6) * 2 * std::numbers::sqrt2);
     },
     ellipse,
     [](Pen& p, const Frame& f, const Outline&) { p.ellipse(f.a, f.b); }},
    {"odd",
     [](const Text& t) { return box(t.W0 + t.H0 / 2, t.H0, t.H0 / 4, 0); },
     [](const Frame& f) {
       // The fifth point cuts a notch whose depth equals the half height. The size rule pays for
       // it with H0/2 extra width and a dx of H0/4.
       return poly({{-f.a, -f.b}, {f.a, -f.b}, {f.a, f.b}, {-f.a, f.b}, {-f.a + f.b, 0}});
     },
     polyOfOutline},
    {"diam",
     diamondSize,
     [](const Frame& f) { return poly({{0, -f.b}, {f.a, 0}, {0, f.b}, {-f.a, 0}}); },
     polyOfOutline},
    {"hex",
     [](const Text& t) { return box(t.W0 + t.H0 / 2, t.H0); },
     [](const Frame& f) {
       const double q = f.h / 4;
       return poly({{-f.a + q, -f.b}, {f.a - q, -f.b}, {f.a, 0}, {f.a - q, f.b}, {-f.a + q, f.b},
                    {-f.a, 0}});
     },
     polyOfOutline},
    {"lean-r",
     [](const Text& t) { return box(t.W0 + t.H0 / 2, t.H0); },
     [](const Frame& f) {
       return poly({{-f.a + f.b, -f.b}, {f.a, -f.b}, {f.a - f.b, f.b}, {-f.a, f.b}});
     },
     polyOfOutline},
    {"lean-l",
     [](const Text& t) { return box(t.W0 + t.H0 / 2, t.H0); },
     [](const Frame& f) {
       return poly({{-f.a, -f.b}, {f.a - f.b, -f.b}, {f.a, f.b}, {-f.a + f.b, f.b}});
     },
     polyOfOutline},
    {"trap-b",
     [](const Text& t) { return box(t.W0 + t.H0, t.H0); },
     [](const Frame& f) {
       // The bottom is full width and the top is inset by f.b at each end, together one height,
       // which the H0 extra width of the size rule covers.
       return poly({{-f.a + f.b, -f.b}, {f.a - f.b, -f.b}, {f.a, f.b}, {-f.a, f.b}});
     },
     polyOfOutline},
    {"trap-t",
     [](const Text& t) { return box(t.W0 + t.H0, t.H0); },
     [](const Frame& f) {
       return poly({{-f.a, -f.b}, {f.a, -f.b}, {f.a - f.b, f.b}, {-f.a + f.b, f.b}});
     },
     polyOfOutline},
    {"text",
     [](const Text& t) { return box(t.tw + 8, t.th + 8); },
     rectangle,
     [](Pen&, const Frame&, const Outline&) {}},
    {"notch-rect",
     [](const Text& t) { return box(t.W0 + 6, t.H0, 3, 0); },
     notched,
     polyOfOutline},
    {"lin-rect",
     [](const Text& t) { return box(t.W0 + 8, t.H0, 4, 0); },
     rectangle,
     [](Pen& p, const Frame& f, const Outline&) {
       p.rect(f.w, f.h);
       p.line(-f.a + 8, -f.b, -f.a + 8, f.b);
     }},
    {"sm-circ",
     [](const Text&) { return unlabelled(14, 14); },
     ellipse,
     [](Pen& p, const Frame& f, const Outline&) { p.circle(f.a); }},
    {"f-circ",
     [](const Text&) { return unlabelled(14, 14); },
     ellipse,
     [](Pen& p, const Frame& f, const Outline&) { p.circle(f.a, Style::solid); }},
    {"fr-circ",
     [](const Text&) { return unlabelled(16, 16); },
     ellipse,
     [](Pen& p, const Frame& f, const Outline&) {
       p.circle(f.a);
       p.circle(f.a - 3.5, Style::solid);
     }},
    {"cross-circ",
     [](const Text&) { return unlabelled(30, 30); },
     ellipse,
     [](Pen& p, const Frame& f, const Outline&) {
       const double k = f.a * std::sqrt(0.5);
       p.circle(f.a);
       p.line(-k, -k, k, k);
       p.line(-k, k, k, -k);
     }},
    {"fork",
     [](const Text& t) { return t.across ? unlabelled(10, 70) : unlabelled(70, 10); },
     rectangle,
     [](Pen& p, const Frame& f, const Outline&) { p.rect(f.w, f.h, 0, Style::solid); }},
    {"hourglass",
     [](const Text& t) { return box(t.W0, t.H0 + 16); },
     rectangle,
     [](Pen& p, const Frame& f, const Outline&) {
       // The points run top left, top right, bottom left, bottom right, so the closed polygon
       // crosses itself into two triangles meeting at the centre. Clipping uses the plain
       // rectangle outline.
       const Point glass[] = {{-f.a, -f.b}, {f.a, -f.b}, {-f.a, f.b}, {f.a, f.b}};
       p.poly(glass);
     }},
    {"brace",
     [](const Text& t) { return box(t.W0 + 10, t.H0, 5, 0); },
     rectangle,
     [](Pen& p, const Frame& f, const Outline&) { brace(p, f, false); }},
    {"brace-r",
     [](const Text& t) { return box(t.W0 + 10, t.H0, -5, 0); },
     rectangle,
     [](Pen& p, const Frame& f, const Outline&) { brace(p, f, true); }},
    {"braces",
     [](const Text& t) { return box(t.W0 + 20, t.H0); },
     rectangle,
     [](Pen& p, const Frame& f, const Outline&) {
       brace(p, f, false);
       brace(p, f, true);
     }},
    {"bolt",
     [](const Text&) { return unlabelled(32, 48); },
     [](const Frame& f) {
       const double a = f.a, b = f.b;
       return poly({{0.3 * a, -b}, {-0.9 * a, 0.15 * b}, {-0.05 * a, 0.15 * b}, {-0.3 * a, b},
                    {0.9 * a, -0.15 * b}, {0.05 * a, -0.15 * b}});
     },
     polyOfOutline},
    {"doc",
     [](const Text& t) { return docSize(t, 0, 0); },
     document,
     polyOfOutline},
    {"lin-doc",
     [](const Text& t) { return docSize(t, 8, 4); },
     document,
     [](Pen& p, const Frame& f, const Outline& o) {
       p.poly(o.points);
       p.line(-f.a + 8, -f.b, -f.a + 8, f.b - f.h / 10);
     }},
    {"tag-doc",
     [](const Text& t) { return docSize(t, 0, 0); },
     document,
     [](Pen& p, const Frame& f, const Outline& o) {
       p.poly(o.points);
       const double y = f.b - f.h / 10;
       const Point tag[] = {{f.a, y - 12}, {f.a, y}, {f.a - 12, y}};
       p.poly(tag, Style::solid);
     }},
    {"docs",
     [](const Text& t) {
       const double c = t.H0 / 8;
       return box(t.W0 + 8, t.H0 + 2 * c + 8, -4, 4 - c / 2);
     },
     rectangle,
     [](Pen& p, const Frame& f, const Outline&) {
       // One page, 4 smaller in each half size, is drawn three times, moved by (4, −4), (2, −2)
       // and (−4, 4). The shifts of 4 use up the 8 extra width and height of the size rule.
       const Points page = docOutline(f.a - 4, f.b - 4, (f.h - 8) / 10);
       p.poly(moved(page, 4, -4));
       p.poly(moved(page, 2, -2));
       p.poly(moved(page, -4, 4));
     }},
    {"st-rect",
     [](const Text& t) { return box(t.W0 + 8, t.H0 + 8, -4, 4); },
     rectangle,
     [](Pen& p, const Frame& f, const Outline&) {
       const double a = f.a - 4, b = f.b - 4;
       const Points sheet = {{-a, -b}, {a, -b}, {a, b}, {-a, b}};
       p.poly(moved(sheet, 4, -4));
       p.poly(sheet);
       p.poly(moved(sheet, -4, 4));
     }},
    {"delay",
     [](const Text& t) { return box(t.W0 + t.H0 / 2, t.H0, -t.H0 / 4, 0); },
     [](const Frame& f) {
       Points out = {{-f.a, -f.b}};
       append(out, arc(f.a - f.b, 0, f.b, f.b, -pi / 2, pi / 2));
       out.push_back({-f.a, f.b});
       return poly(std::move(out));
     },
     polyOfOutline},
    {"h-cyl",
     [](const Text& t) { const double c = cap(t.H0); return box(t.W0 + 3 * c, t.H0, -c / 2, 0); },
     [](const Frame& f) {
       const double q = cap(f.h);
       Points out = arc(f.a - q, 0, q, f.b, -pi / 2, pi / 2);
       return poly(append(out, arc(-f.a + q, 0, q, f.b, pi / 2, 3 * pi / 2)));
     },
     [](Pen& p, const Frame& f, const Outline& o) {
       const double q = cap(f.h);
       p.poly(o.points);
       p.polyline(arc(f.a - q, 0, q, f.b, pi / 2, 3 * pi / 2));
     }},
    {"lin-cyl",
     [](const Text& t) {
       const double c = cap(t.W0);
       return box(t.W0, t.H0 + 3 * c + 8, 0, c / 2 + 4);
     },
     cylinder,
     [](Pen& p, const Frame& f, const Outline& o) {
       const double c = cap(f.w);
       p.poly(o.points);
       p.polyline(arc(0, -f.b + c, f.a, c, 0, pi));
       p.polyline(arc(0, -f.b + c + 8, f.a, c, 0, pi));
     }},
    {"curv-trap",
     [](const Text& t) { return box(t.W0 + 0.8 * t.H0, t.H0, -0.05 * t.H0, 0); },
     [](const Frame& f) {
       const double a = f.a, b = f.b;
       Points out = {{-a, 0}, {-a + 0.6 * b, -b}, {a - 0.5 * b, -b}};
       const Points bulge = arc(a - 0.5 * b, 0, 0.5 * b, b, -pi / 2, pi / 2);
       // The arc's first and last points are dropped because the corners on either side of it are
       // pushed explicitly.
       out.insert(out.end(), bulge.begin() + 1, bulge.end() - 1);
       out.push_back({a - 0.5 * b, b});
       out.push_back({-a + 0.6 * b, b});
       return poly(std::move(out));
     },
     polyOfOutline},
    {"div-rect",
     [](const Text& t) { return box(t.W0, t.H0 + 12, 0, 6); },
     rectangle,
     [](Pen& p, const Frame& f, const Outline&) {
       p.rect(f.w, f.h);
       p.line(-f.a, -f.b + 12, f.a, -f.b + 12);
     }},
    {"tri",
     [](const Text& t) { return triangleSize(t, false); },
     [](const Frame& f) { return poly({{0, -f.b}, {f.a, f.b}, {-f.a, f.b}}); },
     polyOfOutline},
    {"flip-tri",
     [](const Text& t) { return triangleSize(t, true); },
     [](const Frame& f) { return poly({{-f.a, -f.b}, {f.a, -f.b}, {0, f.b}}); },
     polyOfOutline},
    {"win-pane",
     [](const Text& t) { return box(t.W0 + 10, t.H0 + 10, 5, 5); },
     rectangle,
     [](Pen& p, const Frame& f, const Outline&) {
       p.rect(f.w, f.h);
       p.line(-f.a + 10, -f.b, -f.a + 10, f.b);
       p.line(-f.a, -f.b + 10, f.a, -f.b + 10);
     }},
    {"notch-pent",
     [](const Text& t) { return box(t.W0 + 12, t.H0 + 6, 0, 3); },
     [](const Frame& f) {
       const double q = std::min(12.0, f.b);
       return poly({{-f.a + q, -f.b}, {f.a - q, -f.b}, {f.a, -f.b + q}, {f.a, f.b}, {-f.a, f.b},
                    {-f.a, -f.b + q}});
     },
     polyOfOutline},
    {"sl-rect",
     [](const Text& t) { return box(t.W0, t.H0 + 10, 0, 5); },
     [](const Frame& f) {
       return poly({{-f.a, -f.b + 10}, {f.a, -f.b}, {f.a, f.b}, {-f.a, f.b}});
     },
     polyOfOutline},
    {"flag",
     [](const Text& t) { return box(t.W0, t.H0 + 2 * t.H0 / 10); },
     [](const Frame& f) {
       // The top wave runs left to right at −f.b + q and the bottom wave right to left at f.b − q,
       // so the joined points go round the shape once.
       const double q = f.h / 12;
       Points out = wave(-f.a, f.a, -f.b + q, q);
       return poly(append(out, wave(f.a, -f.a, f.b - q, q)));
     },
     polyOfOutline},
    {"bow-rect",
     [](const Text& t) { return box(t.W0 + t.H0 / 2, t.H0); },
     [](const Frame& f) {
       const double q = f.b / 2;
       Points out = {{-f.a + q, -f.b}};
       append(out, arc(f.a, 0, q, f.b, 3 * pi / 2, pi / 2));
       return poly(append(out, arc(-f.a + q, 0, q, f.b, pi / 2, 3 * pi / 2)));
     },
     polyOfOutline},
    {"datastore",
     [](const Text& t) { return box(t.W0, t.H0); },
     rectangle,
     [](Pen& p, const Frame& f, const Outline&) {
       p.filledRect(f.w, f.h);
       p.line(-f.a, -f.b, f.a, -f.b);
       p.line(-f.a, f.b, f.a, f.b);
     }},
    {"tag-rect",
     [](const Text& t) { return box(t.W0, t.H0); },
     rectangle,
     [](Pen& p, const Frame& f, const Outline&) {
       p.rect(f.w, f.h);
       const Point tag[] = {{f.a, f.b - 12}, {f.a, f.b}, {f.a - 12, f.b}};
       p.poly(tag, Style::solid);
     }},
    {"icon", iconSize, rectangle, placeholder},
    {"image", iconSize, rectangle, placeholder},
}};
// clang-format on

const Entry& entry(std::string_view shape) {
  // Exact canonical names are tried first, avoiding canonical's trimming and lowercasing. Any name
  // neither route knows ends on the rect row, so an unknown shape is drawn as a rectangle.
  for (const Entry& e : kCatalogue) {
    if (e.name == shape) return e;
  }
  if (const auto name = canonical(shape)) {
    for (const Entry& e : kCatalogue) {
      if (e.name == *name) return e;
    }
  }
  return kCatalogue[0];
}

Frame frame(double w, double h) {
  return {w, h, w / 2, h / 2};
}

Point clipEllipse(const Outline& o, Point d) {
  // For a circle with a = b = 10 and d = (3, 4): (0.3)² + (0.4)² = 0.25, t = 2, so the point is
  // (6, 8).
  const double t = 1 / std::sqrt((d.x / o.a) * (d.x / o.a) + (d.y / o.b) * (d.y / o.b));
  return {d.x * t, d.y * t};
}

Point clipRoundedRect(const Outline& o, Point d) {
  const double inf = std::numeric_limits<double>::infinity();
  const double r = std::min({o.r, o.a, o.b});
  // The plain rectangle is hit first, at the smaller of the factors reaching x = ±a and y = ±b; a
  // zero component makes its axis infinite. With a 50, b 20 and d (10, 10), t = 2 gives (20, 20).
  double t = std::min(d.x != 0 ? o.a / std::abs(d.x) : inf, d.y != 0 ? o.b / std::abs(d.y) : inf);
  const Point p = {d.x * t, d.y * t};
  // The corner arc is consulted only when that point lies in a corner square, beyond a − r and b −
  // r on both axes.
  if (r > 0 && std::abs(p.x) > o.a - r && std::abs(p.y) > o.b - r) {
    // Through the corner arc around k: the far root of |d·t − k|² = r².
    const Point k = {std::copysign(o.a - r, d.x), std::copysign(o.b - r, d.y)};
    const double dd = d.x * d.x + d.y * d.y;
    const double dk = d.x * k.x + d.y * k.y;
    const double kk = k.x * k.x + k.y * k.y;
    // max with 0 stops rounding from giving the square root a slightly negative argument.
    t = (dk + std::sqrt(std::max(0.0, dk * dk - dd * (kk - r * r)))) / dd;
  }
  return {d.x * t, d.y * t};
}

Point clipPolygon(const Outline& o, Point d) {
  const std::vector<Point>& pts = o.points;
  double best = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Point a = pts[i];
    const Point b = pts[(i + 1) % pts.size()];
    const Point e = {b.x - a.x, b.y - a.y};
    // t·d = a + u·e
    const double det = d.y * e.x - d.x * e.y;
    if (std::abs(det) < 1e-12) continue;
    const double t = (a.y * e.x - a.x * e.y) / det;
    const double u = (d.x * a.y - d.y * a.x) / det;
    // u may stray from [0, 1] by a small tolerance, so a ray through a vertex still hits one of
    // its two edges.
    if (u < -1e-9 || u > 1 + 1e-9) continue;
    // Of all crossings along d the farthest is kept, so a concave outline such as bow-rect clips
    // at its outermost edge. A direction hitting nothing keeps best 0 and returns the centre.
    if (t > 0 && t > best) best = t;
  }
  return {d.x * best, d.y * best};
}

}  // namespace

Size size(std::string_view shape, double textWidth, double textHeight, const SizeOptions& options) {
  // Text 60×20 with px 10 and py 8 gives W0 80 and H0 36.
  const Text text = {textWidth,
                     textHeight,
                     options.px,
                     options.py,
                     textWidth + 2 * options.px,
                     textHeight + 2 * options.py,
                     options.dir == "LR" || options.dir == "RL"};
  Size out = entry(shape).size(text);
  // Width and height are rounded up after the rule runs; the offsets are kept as computed.
  out.w = std::ceil(out.w);
  out.h = std::ceil(out.h);
  return out;
}

Outline outline(std::string_view shape, double w, double h) {
  return entry(shape).outline(frame(w, h));
}

StyleSets styleSets(const StyleMap& shapeStyle, std::string_view fill, std::string_view stroke) {
  auto get = [&](std::string_view key, std::string_view fallback) -> std::string {
    const auto it = shapeStyle.find(key);
    return it != shapeStyle.end() ? it->second : std::string(fallback);
  };
  const std::string fillColour = get("fill", fill);
  const std::string strokeColour = get("stroke", stroke);
  const std::string width = get("stroke-width", "1");

  auto text = [](const StyleMap& map) {
    std::string out = attrs(map, kShapeOrder);
    if (!out.empty()) out.erase(0, 1);
    return out;
  };
  StyleMap main = shapeStyle;
  main["fill"] = fillColour;
  main["stroke"] = strokeColour;
  main["stroke-width"] = width;

  // line strokes without fill, solid fills with the stroke colour, and fillOnly paints the fill
  // with no stroke. Only opacity reaches all three and fill-opacity only fillOnly, so a dash array
  // stays on the main set.
  StyleMap line = {{"fill", "none"}, {"stroke", strokeColour}, {"stroke-width", width}};
  StyleMap solid = {{"fill", strokeColour}, {"stroke", strokeColour}, {"stroke-width", width}};
  StyleMap fillOnly = {{"fill", fillColour}, {"stroke", "none"}};
  if (const auto it = shapeStyle.find("opacity"); it != shapeStyle.end()) {
    line["opacity"] = solid["opacity"] = fillOnly["opacity"] = it->second;
  }
  if (const auto it = shapeStyle.find("fill-opacity"); it != shapeStyle.end()) {
    fillOnly["fill-opacity"] = it->second;
  }
  return {text(main), text(line), text(solid), text(fillOnly)};
}

std::string draw(std::string_view shape, double w, double h, const StyleSets& styles) {
  const Entry& e = entry(shape);
  const Frame f = frame(w, h);
  std::string out;
  Pen pen(out, styles);
  e.draw(pen, f, e.outline(f));
  return out;
}

Point clip(const Outline& outline, Point d) {
  // A zero direction, or an ellipse or rounded rect whose a or b is not positive, gives the
  // centre; this also keeps the clippers from dividing by zero.
  if (d.x == 0 && d.y == 0) return {0, 0};
  if (outline.kind != Outline::Kind::poly && !(outline.a > 0 && outline.b > 0)) return {0, 0};
  switch (outline.kind) {
    case Outline::Kind::ellipse:
      return clipEllipse(outline, d);
    case Outline::Kind::rrect:
      return clipRoundedRect(outline, d);
    case Outline::Kind::poly:
      return clipPolygon(outline, d);
  }
  return {0, 0};
}

Point clip(const Placed& node, Point toward) {
  // The work is done relative to the node. For a 100×40 rect at (200, 100) toward (300, 100): d =
  // (100, 0), t = 0.5, and the result is (250, 100).
  const Point d = {toward.x - node.x, toward.y - node.y};
  const Point p = clip(outline(node.shape, node.w, node.h), d);
  return {node.x + p.x, node.y + p.y};
}

}  // namespace pw::diagram::shapes
