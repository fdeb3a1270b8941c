// User journeys: the tasks of a journey as a row of boxes under their sections, each with dots
// for the actors taking part and a face on a satisfaction scale by its score (1 to 5), an actor
// legend at the left and an arrow along the bottom.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/kind.h"
#include "source/value.h"
#include "svg/svg.h"
#include "text/text.h"

namespace pw::diagram::journey {

struct Section {
  int index = 0;
  Label label;  // may be empty
};

struct Task {
  int index = 0;
  Label label;
  double score = 3;         // clamped to 1–5
  std::vector<int> actors;  // indices into Ir::actors, each once, in order of mention
  std::optional<int> section;
  int line = 0;
  int column = 0;
};

struct Ir {
  std::optional<std::string> title;
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  std::vector<Section> sections;
  std::vector<Task> tasks;
  std::vector<std::string> actors;  // in order of first mention
};

// `journey`, then `title …`, `section …`, accessibility statements and tasks
// `NAME: SCORE[: ACTOR, ACTOR…]`.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});
Counts size(const Ir& ir);  // tasks + actors / 0

enum class Mood { Sad, Neutral, Smile };
Mood moodOf(double score);  // above 3 smiles, below 3 is sad

// ---- Layout ----

struct Box {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

struct TextBox {
  Box box;
  TextBlock tb;
};

struct Circle {
  double cx = 0;
  double cy = 0;
  double r = 0;
};

struct ActorRow {
  int index = 0;
  Circle dot;
  TextBox text;
  Box row;
};

struct SectionLayout {
  int index = 0;
  Box box;
  TextBox label;
};

struct Dot {
  int actor = 0;
  Circle circle;
};

struct TaskLayout {
  int index = 0;
  Box box;
  std::optional<TextBox> label;
  std::vector<Dot> dots;
  double lineX = 0, lineY1 = 0, lineY2 = 0;  // from the box down to the face
  Circle face;
  Mood mood = Mood::Neutral;
};

struct Layout {
  double width = 0;
  double height = 0;
  double fontSize = 14;
  double scaleTop = 0;  // the y of score 5; each step is 30
  std::optional<TextBox> title;
  std::vector<ActorRow> actors;
  std::vector<SectionLayout> sections;  // those that hold tasks
  std::vector<TaskLayout> tasks;
  double arrowX1 = 0, arrowX2 = 0, arrowY = 0;
};

struct LayoutOptions {
  const MeasureFn& measure;
  double fontSize = 14;
  const Value& config;  // section `journey`: width
};

Layout layout(const Ir& ir, const LayoutOptions& options);

// ---- SVG ----

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options);
std::string draw(const Ir& ir, const DrawOptions& options);  // layout + render

}  // namespace pw::diagram::journey
