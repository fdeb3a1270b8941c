/*
 * Measures every text of a sequence IR and places the participants along the x axis. `settingsOf`
 * reads the `sequence` config into Settings, and `measureAll` lays out labels into Texts, indexed
 * by the same message, note and block indices that the IR counts. `sizeOf` gives each
 * participant's drawn size. `centres` then collects minimum centre distances from neighbours,
 * messages and notes, turns them into x centres, and finally separates boxes from participants
 * outside boxes using `boxMembers` and `boxSpan`.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "kinds/sequence/layout_parts.h"

namespace pw::diagram::sequence::detail {

namespace {

TextBlock textOf(const Label& label, const MeasureFn& measure, const Settings& s, bool bold) {
  TextOptions options;
  options.size = s.fontSize;
  options.lineHeight = s.lineHeight;
  options.bold = bold;
  return layoutText(label, measure, options);
}

// The right participant's centre must lie at least `distance` past the left one's; `left` is
// always below `right`.
struct Constraint {
  int left = 0;
  int right = 0;
  double distance = 0;
};

}  // namespace

Settings settingsOf(const Value& config, double fontSize) {
  Settings s;
  s.actorMargin = numberSetting(config, "sequence", "actorMargin", 50, 0, 400);
  s.width = numberSetting(config, "sequence", "width", 150, 20, 600);
  s.height = numberSetting(config, "sequence", "height", 65, 20, 400);
  s.boxMargin = numberSetting(config, "sequence", "boxMargin", 10, 0, 100);
  s.mirror = switchSetting(config, "sequence", "mirrorActors");
  s.fontSize = fontSize;
  // With a font size of 14, this gives 18.2, which rounds to 18.
  s.lineHeight = roundHalfUp(fontSize * 1.3);
  return s;
}

Texts measureAll(const Ir& ir, const MeasureFn& measure, const Settings& s) {
  Texts t;
  for (const Participant& p : ir.participants)
    t.participants.push_back(textOf(p.label, measure, s, false));
  for (const Box& b : ir.boxes)
    t.boxes.push_back(b.label ? textOf(*b.label, measure, s, true) : TextBlock{});
  // These are sized from the IR counts so that the indexed writes below fit; each index must be
  // below its count.
  t.messages.resize(std::size_t(ir.counts.messages));
  t.notes.resize(std::size_t(ir.counts.notes));
  t.sections.resize(std::size_t(ir.counts.blocks));
  // One bold tag is made per block type, in `kBlockTypes` order.
  for (std::string_view type : kBlockTypes)
    t.tags.push_back(textOf(Label{std::string(type), false}, measure, s, true));
  walk(ir.events, [&](const Event& e, int) {
    if (const Message* m = std::get_if<Message>(&e.item)) {
      t.messages[std::size_t(m->index)] = textOf(m->label, measure, s, false);
    } else if (const Note* n = std::get_if<Note>(&e.item)) {
      t.notes[std::size_t(n->index)] = textOf(n->label, measure, s, false);
    } else if (const Block* b = std::get_if<Block>(&e.item)) {
      std::vector<TextBlock>& labels = t.sections[std::size_t(b->index)];
      for (std::size_t i = 0; i < b->sections.size(); ++i) {
        Label label = b->sections[i].label;
        // Only the first section's label is bracketed, so `every minute` becomes `[every minute]`.
        if (i == 0 && !label.text.empty()) label.text = "[" + label.text + "]";
        labels.push_back(textOf(label, measure, s, false));
      }
    }
  });
  return t;
}

bool isFigure(int kind) {
  return kind == kActor || kind == kBoundary || kind == kControl || kind == kEntity;
}

Size sizeOf(const Participant& p, const TextBlock& label, const Settings& s) {
  if (isFigure(p.kind)) {
    // Figures get a width of max(width, label + 20). Their height is 44 + max(label height, line
    // height) + 6, which is 68 with a font size of 14 and a one-line label.
    return {std::ceil(std::max(s.width, label.width + 20)),
            std::ceil(44 + std::max(label.height, s.lineHeight) + 6), 22};
  }
  // A queue is 24 wider; collections are 6 wider and 6 taller; a database is 22 taller. For
  // example, a 130-wide queue label gives 130 + 30 + 24 = 184.
  const double extraWidth = p.kind == kQueue ? 24 : p.kind == kCollections ? 6 : 0;
  const double extraHeight = p.kind == kDatabase ? 22 : p.kind == kCollections ? 6 : 0;
  const double w = std::ceil(std::max(s.width, label.width + 30 + extraWidth));
  return {w, std::ceil(std::max(s.height, label.height + 20 + extraHeight)), w / 2};
}

double noteWidth(const Note& note, const TextBlock& label) {
  // The minimum width is 100 for `over` notes and 80 for the others.
  return std::ceil(std::max(label.width + 20, note.placement == Placement::Over ? 100.0 : 80.0));
}

std::vector<double> centres(const Ir& ir, const std::vector<Size>& sizes, const Texts& texts,
                            const Settings& s) {
  const int n = static_cast<int>(ir.participants.size());
  std::vector<Constraint> wanted;
  for (int i = 0; i + 1 < n; ++i) {
    const Participant &a = ir.participants[std::size_t(i)],
                      &b = ir.participants[std::size_t(i + 1)];
    // With the defaults, this is 75 + 75 + 50 = 200. Neighbours in different boxes (or one in a
    // box and one outside) get 2 × 10 + 10 = 30 more.
    double d = (sizes[std::size_t(i)].width + sizes[std::size_t(i + 1)].width) / 2 + s.actorMargin;
    if (a.box != b.box) d += 2 * s.boxMargin + 10;
    wanted.push_back({i, i + 1, d});
  }
  walk(ir.events, [&](const Event& e, int) {
    if (const Message* m = std::get_if<Message>(&e.item)) {
      const double label = texts.messages[std::size_t(m->index)].width;
      const double numbered = m->number ? 24 : 0;
      // A self message only widens the gap to its right neighbour; on the last participant, it
      // asks for nothing.
      if (m->from == m->to) {
        if (m->from + 1 < n)
          wanted.push_back({m->from, m->from + 1, std::max(40.0, label + 8) + 16 + numbered});
        return;
      }
      // A 300-wide label asks for 332, so the second centre lands at 85 + 332 = 417. Numbering
      // adds 24, and a creating message adds half of the receiver's width.
      double d = label + 32 + numbered;
      if (m->create) d += sizes[std::size_t(m->to)].width / 2;
      wanted.push_back({std::min(m->from, m->to), std::max(m->from, m->to), d});
    } else if (const Note* note = std::get_if<Note>(&e.item)) {
      const double w = noteWidth(*note, texts.notes[std::size_t(note->index)]);
      const int p = note->participants.front();
      if (note->placement == Placement::Left && p > 0) wanted.push_back({p - 1, p, w + 20});
      if (note->placement == Placement::Right && p + 1 < n) wanted.push_back({p, p + 1, w + 20});
      if (note->placement == Placement::Over && note->participants.size() == 2) {
        const int a = note->participants[0], b = note->participants[1];
        // A 400-wide note over two participants asks for 350 between their centres.
        if (a != b) wanted.push_back({std::min(a, b), std::max(a, b), w - 50});
      }
    }
  });

  // Every centre starts at half of the first participant's width; with no participants, the vector
  // is empty.
  std::vector<double> x(std::size_t(n), n ? sizes[0].width / 2 : 0);
  // Each constraint is applied once, in collection order. Shifting the right participant and
  // everyone after it only widens gaps that straddle it, so every earlier constraint stays met.
  for (const Constraint& c : wanted) {
    const double shortfall = x[std::size_t(c.left)] + c.distance - x[std::size_t(c.right)];
    if (shortfall <= 0) continue;
    for (int i = c.right; i < n; ++i) x[std::size_t(i)] += shortfall;
  }

  // Boxes (at their first member) and participants outside boxes keep 10 apart.
  double previousRight = -std::numeric_limits<double>::infinity();
  std::vector<bool> boxSeen(ir.boxes.size(), false);
  const std::vector<std::vector<int>> members = boxMembers(ir);
  for (int i = 0; i < n; ++i) {
    const std::optional<int> box = ir.participants[std::size_t(i)].box;
    // A box is handled once, at its first member, and its later members are skipped.
    if (box && boxSeen[std::size_t(*box)]) continue;
    double left = 0, right = 0;
    if (box) {
      boxSeen[std::size_t(*box)] = true;
      // This dereference cannot be empty, since the box has at least member i.
      std::tie(left, right) =
          *boxSpan(members[std::size_t(*box)], texts.boxes[std::size_t(*box)], x, sizes, s);
    } else {
      left = x[std::size_t(i)] - sizes[std::size_t(i)].width / 2;
      right = x[std::size_t(i)] + sizes[std::size_t(i)].width / 2;
    }
    // previousRight starts at minus infinity, so the first item is never pushed. A push moves this
    // item and everything after it.
    const double push = previousRight + 10 - left;
    if (push > 0) {
      for (int j = i; j < n; ++j) x[std::size_t(j)] += push;
      right += push;
    }
    previousRight = right;
  }
  return x;
}

// Members are listed per box in participant order; a box with no participants gets an empty list.
std::vector<std::vector<int>> boxMembers(const Ir& ir) {
  std::vector<std::vector<int>> members(ir.boxes.size());
  for (std::size_t i = 0; i < ir.participants.size(); ++i) {
    if (const std::optional<int> b = ir.participants[i].box)
      members[std::size_t(*b)].push_back(int(i));
  }
  return members;
}

std::optional<std::pair<double, double>> boxSpan(const std::vector<int>& members,
                                                 const TextBlock& label,
                                                 const std::vector<double>& centres,
                                                 const std::vector<Size>& sizes,
                                                 const Settings& s) {
  if (members.empty()) return std::nullopt;
  double left = std::numeric_limits<double>::infinity(), right = -left;
  for (const int i : members) {
    left = std::min(left, centres[std::size_t(i)] - sizes[std::size_t(i)].width / 2);
    right = std::max(right, centres[std::size_t(i)] + sizes[std::size_t(i)].width / 2);
  }
  left -= s.boxMargin;
  right += s.boxMargin;
  const double wanted = label.width + 20;
  // A box narrower than its label + 20 grows equally on both sides. For one 150-wide member and a
  // 600-wide label, the span is 170, so it grows by 225 on each side to 620.
  if (label.width > 0 && right - left < wanted) {
    const double grow = (wanted - (right - left)) / 2;
    left -= grow;
    right += grow;
  }
  return std::pair{left, right};
}

}  // namespace pw::diagram::sequence::detail
