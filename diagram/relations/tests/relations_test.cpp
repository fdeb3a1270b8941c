// The relation pieces: marker ids and definitions, lines pulled back for their markers, and
// ends made square on their boxes.
#include "relations/relations.h"

#include <gtest/gtest.h>

#include "layout/adapter.h"

namespace {

using namespace pw::diagram;

TEST(RelationMarkers, OneMarkerPerKindAndColourInOrderOfUse) {
  relations::MarkerSet set("p", "#fff");
  EXPECT_EQ(set.use("inheritance", "#000"), "p-inheritance-0");
  EXPECT_EQ(set.use("zero-or-more", "#000"), "p-zero-or-more-1");
  EXPECT_EQ(set.use("inheritance", "#000"), "p-inheritance-0");
  EXPECT_EQ(set.use("inheritance", "red"), "p-inheritance-2");
  EXPECT_FALSE(set.use("nonsense", "#000"));
  EXPECT_FALSE(set.use("", "#000"));
  const std::string defs = set.defs();
  EXPECT_NE(defs.find(R"(<marker id="p-inheritance-0" viewBox="0 0 16 14" refX="0" refY="7")"),
            std::string::npos);
  EXPECT_NE(defs.find(R"(<path d="M16,9L28,1M16,9L28,17" fill="none")"), std::string::npos);
  EXPECT_NE(defs.find(R"(<circle cx="8" cy="9" r="4.5" fill="#fff")"), std::string::npos);
  EXPECT_EQ(relations::MarkerSet("q", "#fff").defs(), "");
}

// The line ends where the marker's base goes, however short the last segment is.
TEST(RelationLines, PulledBackAlongTheRouteForTheirMarkers) {
  struct Case {
    std::vector<Point> route;
    const char* start;
    const char* end;
    const char* d;
  };
  const Case cases[] = {
      {{{0, 0}, {0, 100}}, "", "inheritance", "M0,0L0,84"},
      {{{0, 0}, {0, 100}}, "composition", "arrow", "M0,18L0,96"},
      // A short end segment: the marker keeps its direction and the line turns onto it just
      // past the longest marker's base, where the tip lands on the end.
      {{{0, 0}, {0, 10}, {40, 40}}, "composition", "", "M0,18L0,19L40,40"},
      // A flat run above a rank into a box shorter than its neighbour (top at 15, x 20–100):
      // the line stays above that top instead of cutting across to the end.
      {{{300, 0}, {300, 6}, {0, 12}, {0, 15}, {0, 24}}, "", "inheritance", "M300,0L300,6L0,5L0,8"},
      {{{0, 0}, {0, 100}}, "one", "zero-or-more", "M0,0L0,100"},
      // Too short a route keeps its ends.
      {{{0, 0}, {0, 20}}, "aggregation", "", "M0,0L0,20"},
  };
  for (const Case& c : cases) {
    relations::LinkOptions o;
    o.start = c.start;
    o.end = c.end;
    o.colour = "#000";
    o.cls = "relation";
    o.curve = "linear";
    const std::string path = relations::link(c.route, o);
    EXPECT_NE(path.find(std::string("d=\"") + c.d + "\""), std::string::npos) << path;
  }
}

TEST(RelationEnds, SquareOnTheSideTheyMeet) {
  const layout::Box box{0, 0, 100, 50};
  std::vector<Point> slanted = {{50, 50}, {150, 100}};
  layout::adapter::squareEnd(slanted, true, box);
  ASSERT_EQ(slanted.size(), 3u);
  EXPECT_EQ(slanted[1].x, 50);
  EXPECT_EQ(slanted[1].y, 80);  // min(30, half of 111.8) below the bottom side
  std::vector<Point> straight = {{200, -100}, {60, -60}, {60, 0}};
  layout::adapter::squareEnd(straight, false, box);
  EXPECT_EQ(straight.size(), 3u);
}

}  // namespace
