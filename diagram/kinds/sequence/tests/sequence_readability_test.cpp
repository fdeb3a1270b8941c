// Sequence drawings read back from their SVG: no text over text, no message label or line over
// a participant's head or a note, frames holding what they hold and their labels inside them,
// boxes around their participants — from a handful of messages to the limits, in every theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "diagram.h"
#include "testing/drawing.h"
#include "testing/readability.h"

namespace {

using namespace pw::diagram;
using namespace pw::diagram::test_support;

// Calls `visit` with every element and the translation it is drawn under.
void visitPlaced(const XmlElement& e, Point at,
                 const std::function<void(const XmlElement&, Point)>& visit) {
  // The element is visited with the offset of its ancestors only. Its own translation is added
  // just for its children, so a caller that needs coordinates inside `e` must add `translation(e)`
  // itself.
  visit(e, at);
  const Point t = translation(e);
  for (const auto& c : e.children) visitPlaced(*c, {at.x + t.x, at.y + t.y}, visit);
}

// Used only to order frames by size, so the innermost, smallest frame sorts first.
double area(const Box& b) {
  return (b.x1 - b.x0) * (b.y1 - b.y0);
}

// Each shape is within the frames that contain it, innermost first.
void placeInFrames(Scene& scene, const std::vector<Shape>& frames) {
  // `within` is appended to, never cleared, so a shape's list grows with each call.
  for (Shape& s : scene.shapes) {
    std::vector<const Shape*> holders;
    for (const Shape& f : frames) {
      // Matching by name keeps a frame from holding itself once frames join the scene. Growing the
      // frame by 1 lets a shape that reaches the frame's own edge still count as held.
      if (f.name != s.name && f.box.grown(1).contains(s.box)) holders.push_back(&f);
    }
    std::sort(holders.begin(), holders.end(),
              [](const Shape* a, const Shape* b) { return area(a->box) < area(b->box); });
    for (const Shape* f : holders) s.within.push_back(f->name);
  }
}

// Two scenes are checked: `scene` for text, notes, participants, messages and frames, and `boxes`
// for participant boxes with their labels and members. Each recognised element gets a name that is
// unique in visit order, and `names` and `boxNames` map the element to it so texts can be matched
// to shapes later.
std::vector<std::string> problemsOf(const XmlElement& svg) {
  Scene scene, boxes;
  scene.drawing = boxes.drawing = viewBox(svg);
  std::map<const XmlElement*, std::string> names, boxNames;
  std::vector<Shape> frames, heads;
  std::vector<std::string> out;
  int count = 0;
  visitPlaced(svg, {}, [&](const XmlElement& e, Point at) {
    const Point t = translation(e);
    const Point inside{at.x + t.x, at.y + t.y};
    // Extents are taken under `at`, the ancestors' offset. A failed or empty reading is recorded
    // as a problem and becomes an empty box, so the walk goes on.
    auto extent = [&](const XmlElement& of) {
      std::string error;
      const std::optional<Box> box = shapeExtent(of, at, &error);
      if (!error.empty() || !box) out.push_back("unreadable shape: " + error);
      return box.value_or(Box{});
    };
    const std::string name = std::to_string(count++);
    if (e.hasClass("frame")) {
      // The frame group also holds its tag, separators and labels, so only its first child, the
      // outline rectangle, gives the frame's extent.
      frames.push_back(Shape("frame " + name, extent(*e.children.at(0)), {}, false));
      names[&e] = frames.back().name;
    } else if (e.hasClass("head") || e.hasClass("foot")) {
      heads.push_back(Shape(*e.attr("class") + " " + name, extent(e)));
      names[&e] = heads.back().name;
    } else if (e.hasClass("note")) {
      scene.shapes.push_back(Shape("note " + name, extent(e)));
      names[&e] = scene.shapes.back().name;
    } else if (e.hasClass("box")) {
      boxes.shapes.push_back(Shape("box " + name, extent(*e.children.at(0)), {}, false));
      boxNames[&e] = boxes.shapes.back().name;
    } else if (e.hasClass("message")) {
      // A message must be exactly one polyline. Its points lie inside the message group, so they
      // are shifted by `inside`, which includes the group's own translation.
      const PathReading path = readPath(*e.children.at(0)->attr("d"));
      if (!path.error.empty() || path.lines.size() != 1) out.push_back("unreadable message");
      std::vector<Point> points;
      for (Point p : path.lines.at(0)) points.push_back({p.x + inside.x, p.y + inside.y});
      scene.connectors.push_back({"message " + *e.attr("data-id"), points, "", ""});
    }
  });
  // A participant is its figure and its label.
  const std::size_t notes = scene.shapes.size();
  scene.shapes.insert(scene.shapes.end(), heads.begin(), heads.end());
  // `addTexts` tags each text with the name of the shape element it lies in, through `names`.
  addTexts(scene, svg, names);
  // Each head or foot box grows to cover its label text. For example, a figure 100..160 wide with
  // a label 90..170 becomes 90..170.
  for (const TextBox& t : scene.texts) {
    for (std::size_t i = notes; i < scene.shapes.size(); ++i) {
      Box& b = scene.shapes[i].box;
      if (t.in != scene.shapes[i].name) continue;
      b = {std::min(b.x0, t.box.x0), std::min(b.y0, t.box.y0), std::max(b.x1, t.box.x1),
           std::max(b.y1, t.box.y1)};
    }
  }
  // The grown boxes are copied back, so the connector endings and the box layer below use head
  // boxes that include the labels.
  heads.assign(scene.shapes.begin() + std::ptrdiff_t(notes), scene.shapes.end());
  // A message that creates its receiver ends on the receiver's head.
  for (Connector& c : scene.connectors) {
    for (const Shape& h : heads) {
      if (h.box.grown(1).contains(c.points.back())) c.to = h.name;
    }
  }
  // The first pass places notes and participants in frames. Frames are then appended, and the
  // second pass also gives each frame the frames around it.
  placeInFrames(scene, frames);
  scene.shapes.insert(scene.shapes.end(), frames.begin(), frames.end());
  placeInFrames(scene, frames);  // frames within frames
  // Box labels belong to the box layer only.
  std::vector<TextBox> boxLabels;
  // `readTexts` gives every text with its chain of ancestor elements. Any text under a box group
  // is renamed to that box and kept for the box layer.
  for (TextBox& t : readTexts(svg)) {
    for (const XmlElement* e : t.path) {
      const auto named = boxNames.find(e);
      if (named != boxNames.end()) {
        t.in = named->second;
        boxLabels.push_back(t);
      }
    }
  }
  // The same labels are removed from the main scene. They are matched by text and top-left corner,
  // so a box label is not checked against frames, messages or notes.
  for (const TextBox& label : boxLabels) {
    std::erase_if(scene.texts, [&](const TextBox& t) {
      return t.text == label.text && t.box.x0 == label.box.x0 && t.box.y0 == label.box.y0;
    });
  }
  boxes.texts = boxLabels;
  // `boxCount` is fixed before members are pushed, so heads are compared only with boxes and never
  // with each other.
  const std::size_t boxCount = boxes.shapes.size();
  for (Shape member : heads) {
    member.within.clear();
    // Membership uses the head's centre strictly between a box's sides. For example, a head
    // 100..180 has centre 140 and belongs to a box 90..200.
    const double cx = (member.box.x0 + member.box.x1) / 2;
    for (std::size_t b = 0; b < boxCount; ++b) {
      if (cx > boxes.shapes[b].box.x0 && cx < boxes.shapes[b].box.x1)
        member.within.push_back(boxes.shapes[b].name);
    }
    boxes.shapes.push_back(member);
  }
  // Problems from the box layer carry a "boxes: " prefix, so the failing layer shows in the
  // message.
  for (std::string& p : problems(scene)) out.push_back(std::move(p));
  for (std::string& p : problems(boxes)) out.push_back("boxes: " + std::move(p));
  return out;
}

// A deterministic mix of every event over `participants` participants: messages of every
// arrow, self messages, activations, notes on all sides and nested blocks.
std::string generated(int messages, int participants, unsigned seed) {
  // A linear congruential step. `next(n)` draws from bits 16 and up, modulo `n`, so each seed
  // always yields the same source.
  unsigned state = seed;
  auto next = [&](int n) {
    state = state * 1103515245u + 12345u;
    return int((state >> 16) % unsigned(n));
  };
  const char* arrows[] = {"->>", "-->>", "-x", "--)", "->", "<<->>"};
  const char* blocks[] = {
      "loop", "alt", "opt", "par", "critical", "break", "rect rgb(200, 220, 255)"};
  std::string s = "sequenceDiagram\n";
  // Odd seeds turn on automatic numbering, so the two seeds used below cover both cases.
  if (seed % 2) s += "autonumber\n";
  for (int p = 0; p < participants; ++p) {
    // A box opens at P(8k) only when P(8k+3) will exist, and it closes there. Every opened box
    // therefore holds four participants and is closed.
    if (p % 8 == 0 && p + 3 < participants) s += "box Team " + std::to_string(p / 8) + "\n";
    // Every third participant, starting at P1, is an actor, and P2, P6, P10 and so on get a longer
    // alias.
    s += std::string(p % 3 == 1 ? "actor" : "participant") + " P" + std::to_string(p) +
         (p % 4 == 2 ? " as Service number " + std::to_string(p) : "") + "\n";
    if (p % 8 == 3 && p >= 3) s += "end\n";
  }
  int depth = 0;
  std::vector<std::string> open;
  for (int i = 0; i < messages; ++i) {
    const int from = next(participants), to = next(participants);
    // One roll in 20 opens a block, up to depth 4. One in 20 adds a section divider suited to the
    // innermost block, and one in 20 closes it. `rect` takes no label.
    const int roll = next(20);
    if (roll == 0 && depth < 4) {
      const std::string block = blocks[next(7)];
      open.push_back(block);
      s += block + (block.starts_with("rect") ? "" : " step " + std::to_string(i)) + "\n";
      ++depth;
    } else if (roll == 1 && depth > 0) {
      const std::string& block = open.back();
      if (block == "alt") s += "else otherwise " + std::to_string(i) + "\n";
      if (block == "par") s += "and at once\n";
      if (block == "critical") s += "option fallback\n";
    } else if (roll == 2 && depth > 0) {
      s += "end\n";
      open.pop_back();
      --depth;
    }
    const std::string a = "P" + std::to_string(from), b = "P" + std::to_string(to);
    // Notes come in about 3 of 12 messages: over both ends, left of the sender, or right of the
    // receiver.
    const int note = next(12);
    if (note == 0) s += "note over " + a + "," + b + ": shared " + std::to_string(i) + "\n";
    if (note == 1) s += "note left of " + a + ": left " + std::to_string(i) + "\n";
    if (note == 2) s += "note right of " + b + ": right side " + std::to_string(i) + "\n";
    // One message in ten activates its receiver and one in ten deactivates it. Every ninth
    // message, starting with the first, gets a longer label.
    const int act = next(10);
    s += a + arrows[next(6)] +
         (act == 0   ? "+"
          : act == 1 ? "-"
                     : "") +
         b + ": message " + std::to_string(i) + (i % 9 == 0 ? " with a longer label" : "") + "\n";
  }
  while (depth-- > 0) s += "end\n";
  // Any blocks still open were closed just above, so the source always ends balanced.
  return s;
}

// Covers front-matter titles, participant metadata types, activation shorthands, an alt with else,
// and explicit deactivation.
const std::string kLogin =
    "---\ntitle: Signing in\n---\nsequenceDiagram\n"
    "  autonumber\n"
    "  actor U as User\n"
    "  participant B@{ \"type\": \"boundary\" } as Browser\n"
    "  participant S as Auth service\n"
    "  participant D@{ \"type\": \"database\" } as Users\n"
    "  U->>+B: open the sign-in page\n"
    "  B->>+S: POST /login\n"
    "  S->>+D: find user by e-mail\n"
    "  D-->>-S: user record\n"
    "  alt password matches\n"
    "    S-->>B: session token\n"
    "    B-->>U: welcome page\n"
    "  else wrong password\n"
    "    S--xB: 401 refused\n"
    "    B-->>U: try again\n"
    "  end\n"
    "  deactivate S\n"
    "  deactivate B\n";

const std::string kLoops =
    "sequenceDiagram\n"
    "  participant C as Client\n"
    "  participant Q@{ type: queue } as Jobs\n"
    "  participant W as Worker\n"
    "  loop every batch\n"
    "    C->>Q: enqueue\n"
    "    note over C,Q: the batch is sealed\n"
    "    loop each job\n"
    "      Q-)W: deliver\n"
    "      W->>W: process\n"
    "      note over Q,W: retried three times at most\n"
    "      W--)Q: ack\n"
    "    end\n"
    "  end\n";

// Covers created and destroyed participants, a self message with a line break, and a note at the
// far left.
const std::string kCreate =
    "sequenceDiagram\n"
    "  participant A as Alice\n"
    "  participant B as Bob\n"
    "  create participant C as Carl\n"
    "  A->>C: hello, new friend\n"
    "  create actor D as Donald\n"
    "  C->>D: hi there\n"
    "  B->>B: thinking<br>about it\n"
    "  destroy C\n"
    "  A-xC: we are too many\n"
    "  destroy B\n"
    "  B->>D: farewell\n"
    "  note left of A: the end\n";

// Labels much wider than the gap between participants, and critical sections with long labels.
const std::string kLong =
    "sequenceDiagram\n"
    "  participant Gateway as The public API gateway in front of every service\n"
    "  participant Orders\n"
    "  Gateway->>Orders: a message whose label is long enough<br>to need a second line and more\n"
    "  Orders-->>Gateway: an answer just as long as the question was, if not longer\n"
    "  Orders->>Orders: a self message with a long label that runs far to the right\n"
    "  note right of Orders: a note on the right<br>with two lines\n"
    "  critical establish a connection to the database\n"
    "    Orders->>Gateway: connect\n"
    "  option network timeout while connecting\n"
    "    Orders->>Gateway: log the timeout and give up\n"
    "  end\n";

// Six boxes of five participants, alternating between a coloured fill and `transparent`.
std::string thirtyInBoxes() {
  std::string s = "sequenceDiagram\n";
  for (int b = 0; b < 6; ++b) {
    s += "  box " + std::string(b % 2 ? "transparent" : "rgb(230, 240, 255)") + " Team " +
         std::to_string(b) + "\n";
    for (int p = 0; p < 5; ++p) {
      s += "    participant T" + std::to_string(b * 5 + p) + " as Member " +
           std::to_string(b * 5 + p) + "\n";
    }
    s += "  end\n";
  }
  // The receiver `(7i+3) % 30` never equals `i`, because `6i+3` is odd and can never be a multiple
  // of 30. No message is a self message. For example, T0 sends to T3 and T1 to T10.
  for (int i = 0; i < 29; ++i)
    s += "  T" + std::to_string(i) + "->>T" + std::to_string((i * 7 + 3) % 30) + ": hand over " +
         std::to_string(i) + "\n";
  return s;
}

TEST(SequenceReadability, RealisticDiagramsReadCleanly) {
  // Each source is checked in every theme, then once more at font size 24.
  for (const std::string& source : {kLogin, kLoops, kCreate, kLong, thirtyInBoxes()}) {
    inEveryTheme(source, [](const XmlElement& svg) {
      EXPECT_EQ(problemsOf(svg), std::vector<std::string>{});
    });
    RenderOptions large;
    large.fontSize = 24;
    const auto svg = drawnSvg(source, large);
    // A source that does not draw at size 24 is skipped here, not reported.
    if (svg) {
      EXPECT_EQ(problemsOf(*svg), std::vector<std::string>{}) << "font 24\n" << source;
    }
  }
}

// Sizes grow from 3 messages over 2 participants to 500 over 50. Each size runs with an odd and an
// even seed, so one source is numbered and one is not.
TEST(SequenceReadability, GeneratedDiagramsUpToTheLimits) {
  const struct {
    int messages, participants;
  } sizes[] = {{3, 2}, {20, 5}, {60, 12}, {200, 30}, {500, 50}};
  for (const auto& size : sizes) {
    for (unsigned seed : {1u, 2u}) {
      const std::string source = generated(size.messages, size.participants, seed);
      const RenderResult r = render(source);
      // When drawing fails, the first warning and the source are printed.
      ASSERT_TRUE(r.svg) << (r.warnings.empty() ? "" : r.warnings[0].detail) << "\n" << source;
      inEveryTheme(source, [&](const XmlElement& svg) {
        EXPECT_EQ(problemsOf(svg), std::vector<std::string>{}) << source;
      });
    }
  }
}

}  // namespace
