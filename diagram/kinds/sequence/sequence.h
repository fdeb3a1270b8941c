// Sequence diagrams: participants side by side with their lifelines, and from top to bottom
// the messages, notes, activations and nested frames in source order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kinds/kind.h"
#include "source/value.h"
#include "text/text.h"

namespace pw::diagram::sequence {

// The participant kinds, in the order `Participant::kind` indexes them.
inline constexpr std::array<std::string_view, 8> KINDS = {
    "participant", "actor", "boundary", "control", "entity", "database", "collections", "queue"};
enum Kind { kParticipant, kActor, kBoundary, kControl, kEntity, kDatabase, kCollections, kQueue };

struct Participant {
  std::string id;
  Label label;
  int kind = kParticipant;
  std::optional<int> box;  // index of the box it was created in
  bool created = false;
  bool destroyed = false;
  int line = 0;
  int column = 0;
};

struct Box {
  std::optional<Label> label;
  std::optional<std::string> fill;  // colour text as written
  std::vector<std::string> participants;
  int line = 0;
  int column = 0;
};

enum class Stroke { Solid, Dotted };
enum class Head { None, Arrow, Cross, Open };
enum class Destroy { None, To, From };

struct Message {
  int index = 0;  // 0-based count of messages
  int from = 0;   // participant indices
  int to = 0;
  Stroke stroke = Stroke::Solid;
  Head start = Head::None;
  Head end = Head::None;
  bool centralStart = false;
  bool centralEnd = false;
  bool activate = false;    // `+`: activates the receiver
  bool deactivate = false;  // `-`: deactivates the sender
  std::optional<std::int64_t> number;
  Label label;
  bool create = false;  // this message creates its receiver
  Destroy destroy = Destroy::None;
  int line = 0;
  int column = 0;
};

struct Activation {
  int participant = 0;
  bool on = true;  // false: deactivate
};

enum class Placement { Left, Right, Over };

struct Note {
  int index = 0;
  Placement placement = Placement::Over;
  std::vector<int> participants;  // one, or two for `over`
  Label label;
};

enum class BlockType { Loop, Alt, Opt, Par, Critical, Break, Rect };
inline constexpr std::array<std::string_view, 7> kBlockTypes = {"loop",     "alt",   "opt", "par",
                                                                "critical", "break", "rect"};

struct Event;

struct Section {
  Label label;
  std::vector<Event> events;
  int line = 0;
};

struct Block {
  int index = 0;
  BlockType type = BlockType::Loop;
  std::optional<std::string> fill;  // `rect` only
  std::vector<Section> sections;    // the first is the block's own
};

struct Event {
  std::variant<Message, Activation, Note, Block> item;
};

struct ElementCounts {
  int messages = 0;
  int notes = 0;
  int blocks = 0;
};

struct Ir {
  std::optional<std::string> title;
  std::optional<std::string> accTitle;
  std::optional<std::string> accDescr;
  Value config = Value::object();
  std::vector<Participant> participants;  // creation order
  std::vector<Box> boxes;
  std::vector<Event> events;
  ElementCounts counts;
};

// `sequenceDiagram`, then one statement per line or `;`-separated piece.
ParseResult<Ir> parse(std::string_view body, const ParseOptions& options = {});
// participants + notes + blocks / messages.
Counts size(const Ir& ir);
// Every event depth-first, with its nesting depth (0 at the top).
void walk(const std::vector<Event>& events, const std::function<void(const Event&, int)>& visit);

// ---- Layout ----

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct PlacedText {
  TextBlock block;
  Rect box;  // where its lines go
};

struct ParticipantLayout {
  double centre = 0;
  Rect head;
  std::optional<Rect> foot;  // the mirrored drawing below the lifeline
  double lifeTop = 0;
  double lifeBottom = 0;
  bool cross = false;  // the lifeline ends in a destruction cross
  TextBlock label;
};

struct BoxLayout {
  int box = 0;  // index in the IR's boxes (boxes without members are not drawn)
  Rect rect;
  std::optional<PlacedText> label;  // bold, centred 4 below the top
};

struct MessageLayout {
  int index = 0;
  bool self = false;
  double x1 = 0;  // the sender's attachment
  double x2 = 0;  // the receiver's (self: where the loop comes back)
  double y = 0;   // of the line (self: of its top)
  std::optional<PlacedText> label;
  std::optional<double> badgeX;  // the number's circle centre, at y
};

struct NoteLayout {
  int index = 0;
  Rect rect;
  PlacedText label;
};

struct FrameLayout {
  BlockType type = BlockType::Loop;
  std::optional<std::string> fill;
  Rect rect;
  double band = 0;                  // height of the header band (0 for `rect`)
  std::optional<PlacedText> tag;    // the bold type word (not for `rect`)
  std::optional<PlacedText> title;  // the first section's label, beside the tag
  std::vector<double> separators;   // y of the dashed lines between sections
  std::vector<PlacedText> labels;   // the further sections' labels, centred below them
};

struct Layout {
  double width = 0;
  double height = 0;
  double fontSize = 14;
  std::vector<ParticipantLayout> participants;
  std::vector<BoxLayout> boxes;
  std::vector<Rect> activations;
  std::vector<MessageLayout> messages;
  std::vector<NoteLayout> notes;
  std::vector<FrameLayout> frames;  // outer frames before the ones they hold
};

struct LayoutOptions {
  const MeasureFn& measure;
  double fontSize = 14;
  const Value& config;  // section `sequence`
};

Layout layout(const Ir& ir, const LayoutOptions& options);

// ---- SVG ----

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options);
std::string draw(const Ir& ir, const DrawOptions& options);  // layout + render

}  // namespace pw::diagram::sequence
