/*
 * Tests how shapes are sized, outlined, clipped, drawn and styled. Local geometry helpers
 * (contains, distanceToBoundary) measure each Outline on their own rather than trusting the code
 * under test, and pathPoints and attrNumber read coordinates back out of the drawn markup. The
 * consistency test runs every catalogued name through size, outline, clip and draw, in that order,
 * each step fed by the previous one's result. The other tests pin exact numbers for chosen shapes.
 * kStyles keeps expected strings short with one-letter attribute text, and kPainted gives real
 * attributes so drawings parse as XML.
 */
#include "svg/shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "testing/xml_check.h"

namespace {

using namespace pw::diagram;
using shapes::Outline;

// Stand-ins that keep expected drawings short; kPainted for parsing.
const shapes::StyleSets kStyles = {"M", "L", "S", "F"};
const shapes::StyleSets kPainted = shapes::styleSets({}, "#ECECFF", "#9370DB");

// Distance from p to segment ab: u is p's projection onto ab as a fraction of its length, clamped
// to [0, 1] so points past an end measure to that end; a zero-length segment measures to a. E.g. p
// (5, 3), a (0, 0), b (10, 0): u = 0.5, distance 3.
double distanceToSegment(Point p, Point a, Point b) {
  const double ex = b.x - a.x, ey = b.y - a.y;
  const double len2 = ex * ex + ey * ey;
  double u = len2 > 0 ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / len2 : 0;
  u = std::clamp(u, 0.0, 1.0);
  return std::hypot(p.x - (a.x + u * ex), p.y - (a.y + u * ey));
}

// How far p lies from the outline's boundary.
double distanceToBoundary(const Outline& o, Point p) {
  switch (o.kind) {
    case Outline::Kind::ellipse: {
      // Exact on the curve; near it, the radial error is a fine measure.
      const double k = std::sqrt((p.x / o.a) * (p.x / o.a) + (p.y / o.b) * (p.y / o.b));
      // Scaling p by 1/k lands on the curve along the same ray from the centre, so this is the
      // distance along that ray; e.g. a = b = 10 and p = (12, 0) give k = 1.2 and 12 · (1 − 1/1.2)
      // = 2.
      return std::hypot(p.x, p.y) * std::abs(1 - 1 / k);
    }
    case Outline::Kind::rrect: {
      // Rounded-box distance: the corner radius is clamped to the half sizes, qx and qy say how
      // far p lies beyond the box shrunk by r, and the outside length plus the inside depth, less
      // r, is the signed distance whose magnitude is returned. For a plain rect (r = 0) with a =
      // 45 and p = (45, 0): qx = 0, result 0.
      const double r = std::min({o.r, o.a, o.b});
      const double qx = std::abs(p.x) - (o.a - r), qy = std::abs(p.y) - (o.b - r);
      return std::abs(std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) +
                      std::min(std::max(qx, qy), 0.0) - r);
    }
    case Outline::Kind::poly: {
      // Smallest distance over all edges; the modulo closes the polygon from the last point back
      // to the first.
      double best = INFINITY;
      for (std::size_t i = 0; i < o.points.size(); ++i) {
        best =
            std::min(best, distanceToSegment(p, o.points[i], o.points[(i + 1) % o.points.size()]));
      }
      return best;
    }
  }
  // A kind outside the three cases counts as infinitely far, which fails any closeness check.
  return INFINITY;
}

// Whether p lies inside or on the outline, which is centred on the origin.
bool contains(const Outline& o, Point p) {
  switch (o.kind) {
    case Outline::Kind::ellipse:
      return (p.x / o.a) * (p.x / o.a) + (p.y / o.b) * (p.y / o.b) <= 1;
    // Inside the bounding box and either within a straight band (qx or qy not positive) or within
    // r of the nearest corner centre.
    case Outline::Kind::rrect: {
      const double r = std::min({o.r, o.a, o.b});
      const double qx = std::abs(p.x) - (o.a - r), qy = std::abs(p.y) - (o.b - r);
      return std::abs(p.x) <= o.a && std::abs(p.y) <= o.b &&
             (qx <= 0 || qy <= 0 || std::hypot(qx, qy) <= r);
    }
    case Outline::Kind::poly: {
      // Even-odd ray casting toward +x: each edge that straddles p.y and lies right of p flips
      // inside. The straddle test excludes horizontal edges, so the division never meets a zero
      // height; j trails i so the closing edge is visited too.
      bool inside = false;
      const auto& v = o.points;
      for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        if ((v[i].y > p.y) != (v[j].y > p.y) &&
            p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x) {
          inside = !inside;
        }
      }
      return inside;
    }
  }
  return false;
}

// The numbers of a path's data, in x, y pairs.
std::vector<Point> pathPoints(const std::string& d) {
  // Blanks M, L, Q, Z and commas, then reads the remaining numbers; a minus stays with its number.
  // E.g. "M0,-33.5L67,0Z" gives (0, −33.5) and (67, 0). Any other command letter would reach stod
  // and throw, so this suits only the drawings these tests make.
  std::string plain = d;
  for (char& c : plain) {
    if (c == 'M' || c == 'L' || c == 'Q' || c == 'Z' || c == ',') c = ' ';
  }
  std::vector<double> numbers;
  std::size_t i = 0;
  while (i < plain.size()) {
    if (plain[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t used = 0;
    // used counts the characters the number took, so scanning resumes right after it.
    numbers.push_back(std::stod(plain.substr(i), &used));
    i += used;
  }
  std::vector<Point> out;
  // Pairs numbers into points; an odd count drops the last one and the check below reports it.
  for (std::size_t k = 0; k + 1 < numbers.size(); k += 2)
    out.push_back({numbers[k], numbers[k + 1]});
  EXPECT_EQ(numbers.size() % 2, 0u) << d;
  return out;
}

// Reads a numeric attribute; when it is absent a failure is recorded and NaN returned, which then
// fails every comparison it feeds.
double attrNumber(const test_support::XmlElement& e, std::string_view key) {
  const std::string* v = e.attr(key);
  EXPECT_NE(v, nullptr) << e.name << " lacks " << key;
  return v ? std::stod(*v) : NAN;
}

// Every shape, for a 60 × 17 label with the default paddings.
TEST(Shapes, EveryShapeIsConsistent) {
  constexpr double tw = 60, th = 17;
  for (std::string_view name : shapes::kNames) {
    SCOPED_TRACE(std::string(name));
    // Size carries width, height, the label offset dx, dy, and whether a label is shown.
    const shapes::Size s = shapes::size(name, tw, th);
    // Sizes must be positive whole numbers; a fractional width would differ from its ceiling.
    ASSERT_GT(s.w, 0);
    ASSERT_GT(s.h, 0);
    EXPECT_EQ(s.w, std::ceil(s.w));
    EXPECT_EQ(s.h, std::ceil(s.h));
    // Half sizes: outlines and drawings are centred on the origin, so they span ±a by ±b.
    const double a = s.w / 2, b = s.h / 2;

    const Outline o = shapes::outline(name, s.w, s.h);
    EXPECT_TRUE(contains(o, {0, 0}));
    // Polygons need at least three corners, all within the half box; curved kinds must carry
    // exactly the half sizes as radii.
    if (o.kind == Outline::Kind::poly) {
      ASSERT_GE(o.points.size(), 3u);
      for (Point p : o.points) {
        EXPECT_LE(std::abs(p.x), a + 1e-9);
        EXPECT_LE(std::abs(p.y), b + 1e-9);
      }
    } else {
      EXPECT_DOUBLE_EQ(o.a, a);
      EXPECT_DOUBLE_EQ(o.b, b);
    }
    // For labelled shapes, all four corners of the label box, shifted by (dx, dy), must fall
    // inside the outline.
    if (s.label) {
      for (double sx : {-1, 1}) {
        for (double sy : {-1, 1}) {
          EXPECT_TRUE(contains(o, {s.dx + sx * tw / 2, s.dy + sy * th / 2}))
              << "label corner " << sx << "," << sy;
        }
      }
    }

    // Fifteen rays, 25 degrees apart, aimed 500 out, beyond every shape here: clip must return a
    // point on the boundary, on the ray (cross product zero) and on its forward side (dot product
    // positive).
    for (int degrees = 0; degrees < 360; degrees += 25) {
      const double t = degrees * M_PI / 180;
      const Point d = {std::cos(t) * 500, std::sin(t) * 500};
      const Point p = shapes::clip(o, d);
      EXPECT_LT(distanceToBoundary(o, p), 1e-6) << degrees << "°";
      EXPECT_NEAR(p.x * d.y - p.y * d.x, 0, 1e-6) << degrees << "°";
      EXPECT_GT(p.x * d.x + p.y * d.y, 0) << degrees << "°";
    }

    const std::string svg = shapes::draw(name, s.w, s.h, kPainted);
    // A catalogue entry missing under this name would fall back to a plain rect.
    if (name != "rect") {
      EXPECT_NE(svg, shapes::draw("rect", s.w, s.h, kPainted));
    }
    // Wrapped in one <g> so a drawing of several sibling elements parses as a single document.
    const auto xml = test_support::parseXml("<g>" + svg + "</g>");
    ASSERT_TRUE(xml.root) << xml.error << "\n" << svg;
    // The text shape draws nothing; its empty markup still had to parse above.
    if (name == "text") {
      EXPECT_EQ(svg, "");
      continue;
    }
    EXPECT_FALSE(xml.root->children.empty());
    // Inside the box, but for a brace tip 2 beyond it; numbers carry hundredths.
    const double slack = 0.01;
    // Each child is checked by its own geometry: every path coordinate, control points included,
    // within the half box (x may reach 2 beyond), a rect's edges, a circle's radius against the
    // smaller half size, an ellipse's radii against the half sizes; any other element fails.
    for (const auto& child : xml.root->children) {
      const auto& e = *child;
      if (e.name == "path") {
        for (Point p : pathPoints(*e.attr("d"))) {
          EXPECT_LE(std::abs(p.x), a + 2 + slack) << *e.attr("d");
          EXPECT_LE(std::abs(p.y), b + slack) << *e.attr("d");
        }
      } else if (e.name == "rect") {
        EXPECT_GE(attrNumber(e, "x"), -a - slack);
        EXPECT_GE(attrNumber(e, "y"), -b - slack);
        EXPECT_LE(attrNumber(e, "x") + attrNumber(e, "width"), a + slack);
        EXPECT_LE(attrNumber(e, "y") + attrNumber(e, "height"), b + slack);
      } else if (e.name == "circle") {
        EXPECT_LE(attrNumber(e, "r"), std::min(a, b) + slack);
      } else if (e.name == "ellipse") {
        EXPECT_NEAR(attrNumber(e, "rx"), a, slack);
        EXPECT_NEAR(attrNumber(e, "ry"), b, slack);
      } else {
        ADD_FAILURE() << "unexpected element " << e.name;
      }
    }
  }
}

// Options are horizontal padding, vertical padding and direction: rect with {5, 2} gives 60 + 2·5
// = 70 by 17 + 2·2 = 21, while the default 90 × 33 matches paddings of 15 and 8. Widths round up,
// so 60.2 gives 91.
TEST(Shapes, SizesByRule) {
  struct Case {
    std::string_view shape;
    double tw, th;
    shapes::SizeOptions options;
    shapes::Size want;
  };
  // The cylinder's label drops by half of this value at width 90; the same value fixes the rim
  // depth in the drawing test.
  const double capOf90 = 45 / 4.3;
  const Case cases[] = {
      {"rect", 60, 17, {}, {90, 33, 0, 0, true}},
      {"rect", 60, 17, {5, 2, "TB"}, {70, 21, 0, 0, true}},
      {"rect", 60.2, 17, {}, {91, 33, 0, 0, true}},
      {"stadium", 60, 17, {}, {108, 33, 0, 0, true}},
      // diameter max(H0, diagonal + 16): 62.36 + 16
      {"circle", 60, 17, {}, {79, 79, 0, 0, true}},
      {"circle", 2, 40, {}, {57, 57, 0, 0, true}},
      {"dbl-circ", 60, 17, {}, {89, 89, 0, 0, true}},
      {"ellipse", 60, 17, {}, {114, 42, 0, 0, true}},
      // p = 38, q = 14.5: flat, so 2(p + 2q) × (p + 2q)
      {"diam", 60, 17, {}, {134, 67, 0, 0, true}},
      {"diam", 10, 40, {}, {52, 104, 0, 0, true}},
      {"cyl", 60, 17, {}, {90, 65, 0, capOf90 / 2, true}},
      {"odd", 60, 17, {}, {107, 33, 8.25, 0, true}},
      {"doc", 60, 17, {}, {90, 42, 0, -33.0 / 16, true}},
      {"docs", 60, 17, {}, {98, 50, -4, 4 - 33.0 / 16, true}},
      {"text", 60, 17, {}, {68, 25, 0, 0, true}},
      {"tri", 60, 17, {}, {180, 108, 0, 37.5, true}},
      {"flip-tri", 60, 17, {}, {180, 108, 0, -37.5, true}},
      {"icon", 60, 17, {}, {90, 73, 0, 24, true}},
      {"image", 10, 17, {}, {56, 73, 0, 24, true}},
      {"fork", 60, 17, {}, {70, 10, 0, 0, false}},
      {"fork", 60, 17, {15, 8, "LR"}, {10, 70, 0, 0, false}},
      {"fork", 60, 17, {15, 8, "RL"}, {10, 70, 0, 0, false}},
      {"fork", 60, 17, {15, 8, "BT"}, {70, 10, 0, 0, false}},
      {"bolt", 60, 17, {}, {32, 48, 0, 0, false}},
      {"sm-circ", 60, 17, {}, {14, 14, 0, 0, false}},
      // aliases resolve; anything else is a rect
      {"Database", 60, 17, {}, {90, 65, 0, capOf90 / 2, true}},
      {"no-such-shape", 60, 17, {}, {90, 33, 0, 0, true}},
  };
  // Whole-number sizes compare exactly; offsets can be fractions such as 33/16, so they compare
  // within 1e-9. The fork cases show the bar standing upright for LR and RL and lying flat for TB
  // and BT.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shape) + " " + std::string(c.options.dir));
    const shapes::Size s = shapes::size(c.shape, c.tw, c.th, c.options);
    EXPECT_EQ(s.w, c.want.w);
    EXPECT_EQ(s.h, c.want.h);
    EXPECT_NEAR(s.dx, c.want.dx, 1e-9);
    EXPECT_NEAR(s.dy, c.want.dy, 1e-9);
    EXPECT_EQ(s.label, c.want.label);
  }
}

// With kStyles each element ends in the letter of the set it takes: M main, L line, S solid, F
// fill. Unknown names draw a rect, text draws nothing, the cross-circ diagonals reach 15/√2 ≈
// 10.61 from the centre, and the brace tips reach x ±52, 2 beyond the half width.
TEST(Shapes, ExactDrawings) {
  struct Case {
    std::string_view shape;
    double w, h;
    std::string want;
  };
  const Case cases[] = {
      {"rect", 90, 33, R"(<rect x="-45" y="-16.5" width="90" height="33" M/>)"},
      {"unknown", 90, 33, R"(<rect x="-45" y="-16.5" width="90" height="33" M/>)"},
      {"rounded", 90, 33, R"(<rect x="-45" y="-16.5" width="90" height="33" rx="5" ry="5" M/>)"},
      {"stadium", 108, 33,
       R"(<rect x="-54" y="-16.5" width="108" height="33" rx="16.5" ry="16.5" M/>)"},
      {"diam", 134, 67, R"(<path d="M0,-33.5L67,0L0,33.5L-67,0Z" M/>)"},
      {"fr-circ", 16, 16, R"(<circle cx="0" cy="0" r="8" M/><circle cx="0" cy="0" r="4.5" S/>)"},
      {"f-circ", 14, 14, R"(<circle cx="0" cy="0" r="7" S/>)"},
      {"fork", 70, 10, R"(<rect x="-35" y="-5" width="70" height="10" S/>)"},
      {"ellipse", 114, 42, R"(<ellipse cx="0" cy="0" rx="57" ry="21" M/>)"},
      {"fr-rect", 106, 33,
       R"(<rect x="-53" y="-16.5" width="106" height="33" M/>)"
       R"(<path d="M-45,-16.5L-45,16.5" L/><path d="M45,-16.5L45,16.5" L/>)"},
      {"cross-circ", 30, 30,
       R"(<circle cx="0" cy="0" r="15" M/>)"
       R"(<path d="M-10.61,-10.61L10.61,10.61" L/><path d="M-10.61,10.61L10.61,-10.61" L/>)"},
      {"datastore", 90, 33,
       R"(<rect x="-45" y="-16.5" width="90" height="33" F/>)"
       R"(<path d="M-45,-16.5L45,-16.5" L/><path d="M-45,16.5L45,16.5" L/>)"},
      {"tag-rect", 90, 33,
       R"(<rect x="-45" y="-16.5" width="90" height="33" M/>)"
       R"(<path d="M45,4.5L45,16.5L33,16.5Z" S/>)"},
      {"brace", 100, 33,
       R"(<path d="M-40,-16.5Q-48,-16.5 -48,-8.5L-48,-4Q-48,0 -52,0Q-48,0 -48,4L-48,8.5)"
       R"(Q-48,16.5 -40,16.5" L/>)"},
      {"brace-r", 100, 33,
       R"(<path d="M40,-16.5Q48,-16.5 48,-8.5L48,-4Q48,0 52,0Q48,0 48,4L48,8.5)"
       R"(Q48,16.5 40,16.5" L/>)"},
      {"icon", 90, 73,
       R"(<rect x="-45" y="-36.5" width="90" height="73" M/>)"
       R"(<path d="M-16,-30.5L16,-30.5L16,1.5L-16,1.5Z" L/>)"
       R"(<path d="M-16,-30.5L16,1.5" L/><path d="M16,-30.5L-16,1.5" L/>)"},
      {"text", 68, 25, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shapes::draw(c.shape, c.w, c.h, kStyles), c.want) << c.shape;
  }
  // Without a fill set the datastore's rectangle takes the main one.
  const std::string bare = R"(<rect x="-45" y="-16.5" width="90" height="33" M/>)";
  // With an empty fill set the datastore's first element falls back to M; only the prefix is
  // compared because the two rim paths follow it.
  EXPECT_EQ(shapes::draw("datastore", 90, 33, {"M", "L", "S", ""}).substr(0, bare.size()), bare);
}

TEST(Shapes, CurvedDrawingsFollowTheirOutline) {
  // The cylinder: its outline as one closed path (two 13-point arcs), then the front rim.
  const std::string cyl = shapes::draw("cyl", 90, 65, kPainted);
  const auto xml = test_support::parseXml("<g>" + cyl + "</g>");
  ASSERT_TRUE(xml.root) << xml.error;
  const auto paths = xml.root->all("path");
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(pathPoints(*paths[0]->attr("d")).size(), 26u);
  EXPECT_EQ(paths[0]->attr("d")->back(), 'Z');
  const auto rim = pathPoints(*paths[1]->attr("d"));
  ASSERT_EQ(rim.size(), 13u);
  // The rim runs from x 45 to x −45; its middle point, index 6 of 13, lies 2c below the top edge
  // at −32.5, with 0.005 allowed for hundredths rounding.
  const double c = 45 / 4.3;  // cap(90)
  EXPECT_NEAR(rim[0].x, 45, 0.005);
  EXPECT_NEAR(rim[6].y, -32.5 + 2 * c, 0.005);
  EXPECT_NEAR(rim[12].x, -45, 0.005);

  // The stacked documents are drawn back to front.
  const std::string docs = shapes::draw("docs", 98, 50, kPainted);
  const auto stacked = test_support::parseXml("<g>" + docs + "</g>");
  ASSERT_TRUE(stacked.root) << stacked.error;
  // The first x values of the back page and the front page differ by 8, the total offset of the
  // stack.
  const auto pages = stacked.root->all("path");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pathPoints(*pages[0]->attr("d"))[0].x, -41);  // -(98 - 8)/2 + 4
  EXPECT_EQ(pathPoints(*pages[2]->attr("d"))[0].x, -49);
  EXPECT_EQ(pathPoints(*pages[2]->attr("d"))[0].y, -17);  // -(50 - 8)/2 + 4
}

// A Placed node is shape name, centre x, y, width and height; clip returns, in absolute
// coordinates, where the line from the centre toward the target meets the outline. Unknown names
// such as __box clip as rects, and a target at the centre gives the centre back.
TEST(Shapes, Clipping) {
  struct Case {
    shapes::Placed node;
    Point toward;
    Point want;
  };
  const Case cases[] = {
      // straight up from a diamond ends at its top corner
      {{"diam", 100, 200, 134, 67}, {100, 0}, {100, 166.5}},
      {{"diam", 0, 0, 134, 67}, {10, 0}, {67, 0}},
      {{"circle", 0, 0, 40, 40}, {30, 40}, {12, 16}},
      {{"ellipse", 0, 0, 100, 40}, {0, -7}, {0, -20}},
      {{"rect", 0, 0, 90, 33}, {100, 10}, {45, 4.5}},
      {{"__box", 10, 10, 90, 33}, {10, -100}, {10, -6.5}},
      {{"unknown", 0, 0, 90, 33}, {-100, -10}, {-45, -4.5}},
      // through the corner arc of radius 5 around (5, 5)
      {{"rounded", 0, 0, 20, 20}, {1, 1}, {5 + 5 / M_SQRT2, 5 + 5 / M_SQRT2}},
      // a side, clear of the corner
      {{"rounded", 0, 0, 20, 20}, {100, 10}, {10, 1}},
      {{"stadium", 0, 0, 100, 20}, {0, -100}, {0, -10}},
      // the radius is capped by the half height
      {{"stadium", 0, 0, 100, 20}, {100, 0}, {50, 0}},
      {{"tri", 0, 0, 180, 108}, {0, -500}, {0, -54}},
      {{"hex", 0, 0, 107, 33}, {500, 0}, {53.5, 0}},
      {{"lean-r", 0, 0, 107, 33}, {0, 99}, {0, 16.5}},
      // toward the centre itself
      {{"diam", 5, 5, 134, 67}, {5, 5}, {5, 5}},
      {{"circle", 5, 5, 40, 40}, {5, 5}, {5, 5}},
  };
  // E.g. the 90 × 33 rect at the origin toward (100, 10): the ray meets the side x = 45 first, at
  // y = 10 · 45/100 = 4.5.
  for (const Case& c : cases) {
    const Point p = shapes::clip(c.node, c.toward);
    EXPECT_NEAR(p.x, c.want.x, 1e-9) << c.node.shape << " → " << c.toward.x << "," << c.toward.y;
    EXPECT_NEAR(p.y, c.want.y, 1e-9) << c.node.shape << " → " << c.toward.x << "," << c.toward.y;
  }
}

TEST(Shapes, ClippingTakesTheFarthestCrossing) {
  // An arrowhead with a deep notch: the ray along +x crosses the inner edge at x = 10/3 and
  // leaves through the outer one at x = 5.
  Outline v;
  v.points = {{-10, -10}, {0, 5}, {10, -10}, {0, 10}};
  // Along +x the ray meets edge (0, 5)–(10, −10) at x = 10/3, then edge (10, −10)–(0, 10) at its
  // midpoint x = 5, the one expected.
  const Point p = shapes::clip(v, {1, 0});
  EXPECT_NEAR(p.x, 5, 1e-9);
  EXPECT_NEAR(p.y, 0, 1e-9);
  // A ray that never meets the polygon gives the centre.
  Outline away;
  away.points = {{10, 10}, {20, 10}, {20, 20}};
  // The polygon lies wholly at positive x and y, so a ray toward −x never reaches it.
  const Point none = shapes::clip(away, {-1, 0});
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

// styleSets builds four attribute strings from user paint and the theme fill and stroke. main
// takes all seven paint attributes; line and solid keep only stroke, stroke-width and opacity from
// the paint, solid filling with the stroke colour; fill keeps fill, opacity and fill-opacity and
// draws no stroke.
TEST(Shapes, StyleSets) {
  const shapes::StyleSets plain = shapes::styleSets({}, "#ECECFF", "#9370DB");
  EXPECT_EQ(plain.main, R"(fill="#ECECFF" stroke="#9370DB" stroke-width="1")");
  EXPECT_EQ(plain.line, R"(fill="none" stroke="#9370DB" stroke-width="1")");
  EXPECT_EQ(plain.solid, R"(fill="#9370DB" stroke="#9370DB" stroke-width="1")");
  EXPECT_EQ(plain.fill, R"(fill="#ECECFF" stroke="none")");

  const StyleMap paint = {{"fill", "#f9f"},   {"stroke-width", "4px"}, {"stroke-dasharray", "5 5"},
                          {"opacity", "0.5"}, {"fill-opacity", "0.3"}, {"stroke-opacity", "0.7"}};
  const shapes::StyleSets styled = shapes::styleSets(paint, "#ECECFF", "#9370DB");
  EXPECT_EQ(styled.main,
            R"(fill="#f9f" stroke="#9370DB" stroke-width="4px" stroke-dasharray="5 5" )"
            R"(opacity="0.5" fill-opacity="0.3" stroke-opacity="0.7")");
  EXPECT_EQ(styled.line, R"(fill="none" stroke="#9370DB" stroke-width="4px" opacity="0.5")");
  EXPECT_EQ(styled.solid, R"(fill="#9370DB" stroke="#9370DB" stroke-width="4px" opacity="0.5")");
  EXPECT_EQ(styled.fill, R"(fill="#f9f" stroke="none" opacity="0.5" fill-opacity="0.3")");

  // Values are escaped once, in the sets.
  const shapes::StyleSets quoted = shapes::styleSets({{"stroke", "a\"b"}}, "x", "y");
  // A second escape would have turned the entity into &amp;quot;.
  EXPECT_EQ(quoted.line, R"(fill="none" stroke="a&quot;b" stroke-width="1")");
}

}  // namespace
