// Sequence layout: participant spacing, the vertical flow of messages, notes and frames, as
// numbers. Texts measure ten units per byte; the font is 14 (lines 18 high).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kinds/sequence/sequence.h"
#include "testing/fixtures.h"

namespace {

using namespace pw::diagram;
using namespace pw::diagram::sequence;

Layout layoutOf(std::string_view body, const Value& config = Value::object()) {
  const ParseResult<Ir> r = parse(body);
  EXPECT_TRUE(r.ir) << body;
  if (!r.ir) return {};
  return layout(*r.ir, LayoutOptions{test_support::tenPerByte(), 14, config});
}

std::vector<double> centres(const Layout& l) {
  std::vector<double> out;
  for (const ParticipantLayout& p : l.participants) out.push_back(p.centre);
  return out;
}

std::vector<double> rectNumbers(const Rect& r) {
  return {r.x, r.y, r.width, r.height};
}

TEST(SequenceLayout, ParticipantSpacing) {
  struct Case {
    std::string body;
    std::vector<double> centres;
    double width;
  };
  const Case cases[] = {
      // Two defaults: 150 wide, 50 between them, so 200 apart; the drawing has 10 around.
      {"sequenceDiagram\nAlice->>Bob: Hi", {85, 285}, 370},
      // A label of 300 asks for 300 + 32 between the ends.
      {"sequenceDiagram\nA->>B: " + std::string(30, 'x'), {85, 417}, 502},
      // Numbered: 24 more.
      {"sequenceDiagram\nautonumber\nA->>B: " + std::string(30, 'x'), {85, 441}, 526},
      // A wide label widens the participant: 300 + 30.
      {"sequenceDiagram\nparticipant A as " + std::string(30, 'a') + "\nA->>B", {175, 465}, 550},
      // A self message asks for max(40, 308) + 16 to the right neighbour; not on the last.
      {"sequenceDiagram\nA->>A: " + std::string(30, 's') + "\nB->>B: " + std::string(30, 's') +
           "\nB->>C",
       {85, 409, 733},
       818},
      // Notes: left of B asks n + 20 between A and B (n = 200), right of A the same;
      // over two asks n − 50.
      {"sequenceDiagram\nparticipant A\nnote left of B: " + std::string(18, 'n'), {85, 305}, 390},
      {"sequenceDiagram\nnote right of A: " + std::string(18, 'n') + "\nB->>B", {85, 305}, 390},
      {"sequenceDiagram\nnote over A,B: " + std::string(38, 'n'), {85, 435}, 520},
      // Actors are 150 wide unless their label needs more (label + 20).
      {"sequenceDiagram\nactor A\nactor B as " + std::string(20, 'b'), {85, 320}, 440},
      // Queue 24 wider, collections 6: label 130 + 30 + 24 = 184; 130 + 36 = 166.
      {"sequenceDiagram\nparticipant Q@{type: queue} as " + std::string(13, 'q') +
           "\nparticipant C@{type: collections} as " + std::string(13, 'c'),
       {102, 327},
       420},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Layout l = layoutOf(c.body);
    EXPECT_EQ(centres(l), c.centres);
    EXPECT_EQ(l.width, c.width);
  }
}

TEST(SequenceLayout, BoxesPushParticipantsApart) {
  // Neighbours in different boxes are 2 × 10 + 10 further apart; a box reaches 10 beyond its
  // members and is at least its label + 20 wide; boxes and loose participants keep 10 apart.
  const Layout l = layoutOf(
      "sequenceDiagram\nbox Aqua Group\nparticipant A\nparticipant B\nend\nparticipant C\n"
      "box " +
      std::string(60, 'w') + "\nparticipant D\nend");
  EXPECT_EQ(centres(l), (std::vector<double>{95, 295, 525, 920}));
  ASSERT_EQ(l.boxes.size(), 2u);
  EXPECT_EQ(rectNumbers(l.boxes[0].rect), (std::vector<double>{10, 10, 370, 192}));
  EXPECT_EQ(rectNumbers(l.boxes[1].rect), (std::vector<double>{610, 10, 620, 192}));
  EXPECT_EQ(l.boxes[0].label->box.y, 14);
  // The heads stand below the box label band (18 + 8) and the box margin.
  EXPECT_EQ(l.participants[0].head.y, 46);
  EXPECT_EQ(l.participants[0].lifeTop, 111);
  EXPECT_EQ(l.height, 212);
}

TEST(SequenceLayout, VerticalFlow) {
  struct Case {
    std::string body;
    std::vector<double> messageYs;
    double end;  // where the lifelines end
  };
  const Case cases[] = {
      // Cursor 12 below the heads (75); a message sits a label height and 12 below it.
      {"sequenceDiagram\nAlice->>Bob: Hi", {117}, 133},
      {"sequenceDiagram\nA->>B\nA->>B: two<br>lines", {99, 159}, 175},
      // A self message takes 20 more.
      {"sequenceDiagram\nA->>A: self\nA->>B", {117, 161}, 177},
      // A note: 4 below the cursor, label + 16 high, then 12.
      {"sequenceDiagram\nnote over A: n\nA->>B", {149}, 165},
      // A created head is centred on its message: y = cursor + max(18 + 12, 65 / 2 + 4).
      {"sequenceDiagram\nparticipant A\ncreate participant C\nA->>C: new\nA->>C: next",
       {123.5, 198},
       214},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Layout l = layoutOf(c.body);
    std::vector<double> ys;
    for (const MessageLayout& m : l.messages) ys.push_back(m.y);
    EXPECT_EQ(ys, c.messageYs);
    for (const ParticipantLayout& p : l.participants) {
      if (!p.cross) {
        EXPECT_EQ(p.lifeBottom, c.end);
      }
    }
  }
}

TEST(SequenceLayout, MessagesNotesAndActivations) {
  const Layout hi = layoutOf("sequenceDiagram\nAlice->>Bob: Hi");
  ASSERT_EQ(hi.messages.size(), 1u);
  EXPECT_EQ(hi.messages[0].x1, 85);
  EXPECT_EQ(hi.messages[0].x2, 285);
  EXPECT_EQ(rectNumbers(hi.messages[0].label->box), (std::vector<double>{175, 95, 20, 18}));
  EXPECT_EQ(rectNumbers(hi.participants[1].head), (std::vector<double>{210, 10, 150, 65}));
  EXPECT_EQ(rectNumbers(*hi.participants[1].foot), (std::vector<double>{210, 133, 150, 65}));
  EXPECT_EQ(hi.height, 208);

  // One bar on B from the call to the answer; both lines meet its left side.
  const Layout bar = layoutOf("sequenceDiagram\nA->>+B: call\nB-->>-A: back");
  ASSERT_EQ(bar.activations.size(), 1u);
  EXPECT_EQ(rectNumbers(bar.activations[0]), (std::vector<double>{280, 117, 10, 42}));
  EXPECT_EQ(bar.messages[0].x2, 280);
  EXPECT_EQ(bar.messages[1].x1, 280);
  // Stacked bars step 5 right; a bar is at least 10 high and ends at the last message.
  const Layout stacked = layoutOf(
      "sequenceDiagram\nA->>B: x\nactivate B\nactivate B\nB->>A: y\n"
      "deactivate B\nB->>A: z");
  ASSERT_EQ(stacked.activations.size(), 2u);
  EXPECT_EQ(rectNumbers(stacked.activations[0]), (std::vector<double>{285, 117, 10, 42}));
  EXPECT_EQ(rectNumbers(stacked.activations[1]), (std::vector<double>{280, 117, 10, 96}));
  EXPECT_EQ(stacked.messages[1].x1, 285);
  EXPECT_EQ(stacked.messages[2].x1, 280);

  // Notes: over two spans both centres plus 25 each side; left of ends 10 before the
  // centre; right of starts 10 after it. The note over A reaches 10 left of A's head, so
  // everything is 10 further right.
  const Layout notes = layoutOf(
      "sequenceDiagram\nnote over A,B: x\nnote left of B: y\n"
      "note right of A: z\nnote over A: " +
      std::string(15, 'w'));
  ASSERT_EQ(notes.notes.size(), 4u);
  EXPECT_EQ(rectNumbers(notes.notes[0].rect), (std::vector<double>{70, 91, 250, 34}));
  EXPECT_EQ(rectNumbers(notes.notes[1].rect), (std::vector<double>{205, 141, 80, 34}));
  EXPECT_EQ(rectNumbers(notes.notes[2].rect), (std::vector<double>{105, 191, 80, 34}));
  EXPECT_EQ(rectNumbers(notes.notes[3].rect), (std::vector<double>{10, 241, 170, 34}));

  // Destroyed: the lifeline ends at the message with a cross, and no foot is drawn.
  const Layout gone = layoutOf("sequenceDiagram\nA->>B: hi\ndestroy B\nA->>B: bye");
  EXPECT_TRUE(gone.participants[1].cross);
  EXPECT_EQ(gone.participants[1].lifeBottom, 129 + 30);
  EXPECT_FALSE(gone.participants[1].foot);
  // A created participant's head is centred on its message, which ends at its side.
  const Layout made = layoutOf("sequenceDiagram\nparticipant A\ncreate participant C\nA->>C: new");
  EXPECT_EQ(made.participants[1].head.y, 91);
  EXPECT_EQ(made.participants[1].lifeTop, 156);
  EXPECT_EQ(made.messages[0].x2, 210);
  const Layout noFeet =
      layoutOf("sequenceDiagram\nA->>B",
               test_support::sectionConfig("sequence", {{"mirrorActors", Value::boolean(false)}}));
  EXPECT_FALSE(noFeet.participants[0].foot);
  EXPECT_EQ(noFeet.height, 115 + 10);
}

TEST(SequenceLayout, Frames) {
  // loop: the header band is 18 + 8; the frame reaches 10 beyond its content (the message's
  // ends ± 12) and ends 8 below it.
  const Layout loop = layoutOf("sequenceDiagram\nloop every minute\nA->>B: hi\nend");
  ASSERT_EQ(loop.frames.size(), 1u);
  EXPECT_EQ(rectNumbers(loop.frames[0].rect), (std::vector<double>{63, 87, 244, 64}));
  EXPECT_EQ(loop.frames[0].band, 26);
  EXPECT_EQ(loop.messages[0].y, 143);
  EXPECT_EQ(loop.frames[0].title->box.x, 63 + 40 + 20);
  EXPECT_EQ(loop.participants[0].lifeBottom, 167);

  // alt/else: a dashed separator 4 below the cursor, its label 3 below that.
  const Layout alt = layoutOf("sequenceDiagram\nalt ok\nA->>B\nelse no\nA->>B\nend");
  const FrameLayout& f = alt.frames[0];
  EXPECT_EQ(f.separators, (std::vector<double>{141}));
  ASSERT_EQ(f.labels.size(), 1u);
  EXPECT_EQ(f.labels[0].box.y, 144);
  EXPECT_EQ(alt.messages[1].y, 177);
  EXPECT_EQ(f.rect.y + f.rect.height, 185);

  // Nested frames: the outer holds the inner with 10 to spare; an empty frame spans the
  // participants; a frame is at least as wide as its tag and label ask.
  const Layout nested = layoutOf(
      "sequenceDiagram\nparticipant A\nparticipant B\nloop outer\n"
      "opt inner\nA->>B\nend\nend\nloop " +
      std::string(40, 'l') + "\nend");
  ASSERT_EQ(nested.frames.size(), 3u);
  const Rect &outer = nested.frames[0].rect, &inner = nested.frames[1].rect;
  EXPECT_EQ(inner.x - outer.x, 10);
  EXPECT_EQ(outer.x + outer.width - inner.x - inner.width, 10);
  EXPECT_EQ(inner.y + inner.height + 8, outer.y + outer.height);
  EXPECT_EQ(nested.frames[2].rect.width, 40 + 16 + 420 + 16);
  // Frames without any participant still have a place and a size.
  const Layout alone = layoutOf("sequenceDiagram\nloop x\nend");
  EXPECT_EQ(rectNumbers(alone.frames[0].rect), (std::vector<double>{10, 22, 102, 34}));
  EXPECT_EQ(alone.width, 122);
  // rect: 6 below the cursor, no header band.
  const Layout rect = layoutOf("sequenceDiagram\nrect rgb(1, 2, 3)\nA->>B\nend");
  EXPECT_EQ(rect.frames[0].rect.y, 93);
  EXPECT_EQ(rect.messages[0].y, 105);
}

}  // namespace
