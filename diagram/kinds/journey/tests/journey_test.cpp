// User journeys: tasks, scores and actors read, the boxes, dots and faces laid out, the colours
// and faces drawn, and journeys read back.
#include "kinds/journey/journey.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "diagnostics/codes.h"
#include "testing/drawing.h"
#include "testing/fixtures.h"
#include "testing/print.h"
#include "testing/readability.h"

namespace {

using namespace pw::diagram;
using test_support::elementsWithClass;

// The source has a task before any section, repeated and empty actor entries, an unnamed section
// and four bad scores: 7 and -.5 are clamped and kept, while `high` and `3.` are refused and their
// tasks dropped, so eight task lines give five tasks.
TEST(JourneyParse, TasksScoresAndActors) {
  const ParseResult<journey::Ir> r = journey::parse(
      "journey\ntitle  My #amp; day \nEarly: 2\nsection Morning\n  Make tea: 5: Me, Cat\n"
      "  Walk :4.5 : Cat, Dog,, Cat\nsection\n  Work: 7: Me\n  Rest: high: Me\n  Sleep: -.5\n"
      "  Dream: 3.\n  what is this\n");
  ASSERT_TRUE(r.ir);
  const journey::Ir& ir = *r.ir;
  // Surrounding spaces are trimmed and the entity is decoded.
  EXPECT_EQ(ir.title, "My & day");
  EXPECT_EQ(ir.actors, (std::vector<std::string>{"Me", "Cat", "Dog"}));
  ASSERT_EQ(ir.sections.size(), 2u);
  EXPECT_EQ(ir.sections[1].label.text, "");
  ASSERT_EQ(ir.tasks.size(), 5u);
  EXPECT_FALSE(ir.tasks[0].section);
  // This is "Make tea": Me is actor 0 and Cat is actor 1.
  EXPECT_EQ(ir.tasks[1].actors, (std::vector<int>{0, 1}));
  EXPECT_EQ(ir.tasks[2].score, 4.5);
  // "Walk" names Cat, Dog, an empty entry and Cat again, leaving {1, 2}.
  EXPECT_EQ(ir.tasks[2].actors, (std::vector<int>{1, 2}));
  // "Work", score 7 clamped to 5, belongs to the unnamed second section.
  EXPECT_EQ(ir.tasks[3].score, 5);
  EXPECT_EQ(ir.tasks[3].section, 1);
  // "Sleep" at -.5 is clamped to 1.
  EXPECT_EQ(ir.tasks[4].score, 1);
  EXPECT_EQ(journey::size(ir).nodes, 8u);
  EXPECT_EQ(r.warnings, (Diagnostics{{codes::syntax, 8, 3, "task \"Work\": score 7 outside 1–5"},
                                     {codes::syntax, 9, 3, "task \"Rest\": score high"},
                                     {codes::syntax, 10, 3, "task \"Sleep\": score -.5 outside 1–5"},
                                     {codes::syntax, 11, 3, "task \"Dream\": score 3."},
                                     {codes::syntax, 12, 3, "what is this"}}));
  EXPECT_EQ(journey::moodOf(3), journey::Mood::Neutral);
  EXPECT_EQ(journey::moodOf(3.1), journey::Mood::Smile);
  EXPECT_EQ(journey::moodOf(2.9), journey::Mood::Sad);
  // A body without the header yields no Ir, only a warning.
  const ParseResult<journey::Ir> none = journey::parse("trip\nA: 1");
  EXPECT_FALSE(none.ir);
  EXPECT_EQ(none.warnings, (Diagnostics{{codes::syntax, 1, 1, "missing journey header"}}));
}

// Lays out a body with the tenPerByte measure, at font size 14 and with empty config.
journey::Layout layoutOf(std::string_view body) {
  const ParseResult<journey::Ir> r = journey::parse(body);
  EXPECT_TRUE(r.ir);
  return journey::layout(*r.ir, journey::LayoutOptions{test_support::tenPerByte(), 14, Value::object()});
}

// Ten actors A0–A9 all take part in "Crowd"; "Loose" comes before any section, and the 34-letter
// task widens every box.
TEST(JourneyLayout, LegendBoxesDotsAndFaces) {
  std::string ten = "journey\nLoose: 3\nsection S\nCrowd: 1:";
  for (int i = 0; i < 10; ++i) ten += std::string(i ? "," : "") + " A" + std::to_string(i);
  const journey::Layout l = layoutOf(ten + "\nSupercalifragilisticexpialidocious: 5: A0");
  ASSERT_EQ(l.actors.size(), 10u);
  EXPECT_EQ(l.actors[0].dot.cx, 27);
  EXPECT_EQ(l.actors[0].text.box.x, 40);
  EXPECT_EQ(l.actors[1].row.y, l.actors[0].row.y + 18 + 8);
  // Legend text starts at 40, the names are 20 wide, and the gap before the tasks is 30.
  const double x0 = 40 + 20 + 30;
  ASSERT_EQ(l.tasks.size(), 3u);
  EXPECT_EQ(l.tasks[0].box.x, x0);
  // One width for all: the widest label (one word of 340, wider than the wrap at 134) + 16.
  EXPECT_EQ(l.tasks[0].box.w, 340 + 16);
  EXPECT_EQ(l.tasks[1].box.x, x0 + 356 + 20);
  // A task before any section leaves the band reserved; 24 dots a row in 356.
  EXPECT_EQ(l.tasks[0].box.y, 20 + 36 + 10);
  ASSERT_EQ(l.sections.size(), 1u);
  // Section S covers tasks 1 and 2, so its width is two boxes plus one gap of 20.
  EXPECT_EQ(l.sections[0].box.x, l.tasks[1].box.x);
  EXPECT_EQ(l.sections[0].box.w, 2 * 356 + 20);
  ASSERT_EQ(l.tasks[1].dots.size(), 10u);
  // At 24 dots a row, all ten sit in one row and the tenth is in column 9.
  EXPECT_EQ(l.tasks[1].dots[9].circle.cx, l.tasks[1].box.x + 13 + 9 * 14);
  // One dot row, an 18-high label and the gaps give exactly the minimum of 50.
  EXPECT_EQ(l.tasks[0].box.h, 50);
  // 66 is the task top below the band, then the box height, then 45.
  EXPECT_EQ(l.scaleTop, 66 + 50 + 45);
  // Score 5 is on scaleTop, score 3 is 60 below it and score 1 is 120 below it.
  EXPECT_EQ(l.tasks[2].face.cy, l.scaleTop);
  EXPECT_EQ(l.tasks[0].face.cy, l.scaleTop + 60);
  EXPECT_EQ(l.tasks[1].face.cy, l.scaleTop + 120);
  EXPECT_EQ(l.tasks[0].lineY2, l.tasks[0].face.cy - 15);
  EXPECT_EQ(l.arrowY, l.scaleTop + 155);
  // Ten dots wrap at the default width: 9 a row.
  const journey::Layout narrow = layoutOf(ten);
  EXPECT_EQ(narrow.tasks[1].dots[9].circle.cy, narrow.tasks[1].dots[0].circle.cy + 14);
  EXPECT_EQ(narrow.tasks[0].box.h, 2 * 14 + 8 + 18 + 10);
}

// The second actorColours entry is refused, and sectionFills replaces fill slot 0.
TEST(JourneySvg, ColoursAndFaces) {
  const auto svg = test_support::drawnSvg(
      "---\nconfig:\n  journey:\n    actorColours: ['#000001', 'bad colour!']\n"
      "    sectionFills: ['#ABCDEF']\n---\njourney\nsection Morning\nMake tea: 5: Me, Cat, Dog\n"
      "Meh: 3: Dog\nUgh: 1");
  ASSERT_TRUE(svg);
  const auto dots = elementsWithClass(*svg, "actor-dot");
  // "Make tea" has three dots, "Meh" has one and "Ugh" has none.
  ASSERT_EQ(dots.size(), 4u);
  EXPECT_EQ(*dots[0]->attr("fill"), "#000001");
  EXPECT_EQ(*dots[1]->attr("fill"), "#F59F00");  // the default where the entry is refused
  // The third actor has no override and keeps the third default colour.
  EXPECT_EQ(*dots[2]->attr("fill"), "#2F9E44");
  EXPECT_EQ(*elementsWithClass(*svg, "section")[0]->all("rect")[0]->attr("fill"), "#ABCDEF");
  ASSERT_EQ(elementsWithClass(*svg, "face").size(), 3u);
  // Faces follow task order: score 5 smiles, 3 is neutral and 1 is sad.
  EXPECT_TRUE(elementsWithClass(*svg, "face")[0]->hasClass("face-smile"));
  EXPECT_TRUE(elementsWithClass(*svg, "face")[1]->hasClass("face-neutral"));
  EXPECT_TRUE(elementsWithClass(*svg, "face")[2]->hasClass("face-sad"));
  EXPECT_EQ(elementsWithClass(*svg, "journey-arrow").size(), 1u);
}

// Journeys read back: texts inside their boxes, boxes apart, faces below their tasks, in every
// theme.
TEST(JourneyReadability, DrawingsReadCleanly) {
  using namespace test_support;
  // Builds a journey with a section every tasks / sections tasks, a longer name on every third
  // task, scores cycling 1–5, and i % actors + 1 actors on task i; names past the fifth get their
  // number appended.
  auto trip = [](int sections, int tasks, int actors) {
    std::string s = "journey\ntitle A day at the office\n";
    const char* names[] = {"Alice", "Bob the builder", "Carol", "Dan", "Eve"};
    for (int i = 0; i < tasks; ++i) {
      if (i % std::max(1, tasks / sections) == 0) s += "section Part " + std::to_string(i) + " of the day\n";
      s += "Task " + std::to_string(i) + (i % 3 == 0 ? " takes longer to describe" : "") + ": " +
           std::to_string(1 + i % 5) + ":";
      for (int a = 0; a <= i % actors; ++a) s += std::string(a ? "," : "") + " " + names[a % 5] + (a >= 5 ? std::to_string(a) : "");
      s += "\n";
    }
    return s;
  };
  // The sources run from an empty journey and a title alone up to 200 tasks in 10 sections;
  // trip(1, 3, 12) gives one section and up to three actors.
  const std::string sources[] = {"journey", "journey\ntitle Only a title of some length here",
                                 trip(4, 12, 5), trip(1, 3, 12), trip(10, 200, 5)};
  for (const std::string& source : sources) {
    // In each theme, each section's first child, each task's first rect and each task's face
    // become named shapes with the texts, and no problems may be found among them.
    inEveryTheme(source, [](const XmlElement& svg) {
      Scene scene;
      scene.drawing = viewBox(svg);
      std::map<const XmlElement*, std::string> names;
      std::string error;
      for (const XmlElement* s : elementsWithClass(svg, "section")) {
        const std::string name = "section " + *s->attr("data-id");
        names[s] = name;
        scene.shapes.push_back({name, *shapeExtent(*s->children[0], {}, &error)});
      }
      for (const XmlElement* t : elementsWithClass(svg, "task")) {
        const std::string name = "task " + *t->attr("data-id");
        names[t] = name;
        scene.shapes.push_back({name, *shapeExtent(*t->all("rect")[0], {}, &error)});
        scene.shapes.push_back({"face of " + name, *shapeExtent(*elementsWithClass(*t, "face")[0], {}, &error)});
      }
      addTexts(scene, svg, names);
      EXPECT_EQ(problems(scene), std::vector<std::string>{});
    });
  }
}

}  // namespace
