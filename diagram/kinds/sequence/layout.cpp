// The vertical flow: a cursor walks down through the events; each message, note and frame is
// placed once, below the previous one.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kinds/sequence/layout_parts.h"

namespace pw::diagram::sequence {

namespace {

using detail::Settings;
using detail::Size;
using detail::Texts;

// Serves both as the empty sentinel for Span and as the `towards` argument to attach, where
// positive infinity picks the right side of a bar and negative infinity the left.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Scales by 100, rounds with roundHalfUp and scales back, so 3.14159 becomes 314.159, then 314,
// then 3.14.
double round2(double v) {
  return roundHalfUp(v * 100) / 100;
}

// A horizontal extent that starts inverted (left at +infinity, right at -infinity), so the first
// add sets both ends and empty() stays true until something is added.
struct Span {
  double left = kInfinity;
  double right = -kInfinity;
  void add(double a, double b) {
    left = std::min(left, std::min(a, b));
    right = std::max(right, std::max(a, b));
  }
  bool empty() const { return left > right; }
};

// Walks the events top to bottom, appending activations, messages, notes and frames to out_ and
// recording per participant the y where it is created or destroyed; run must be called once before
// createdAt or destroyedAt are read.
class Flow {
 public:
  Flow(const Ir& ir, const Texts& texts, const std::vector<Size>& sizes,
       const std::vector<double>& centres, const Settings& s, Layout& out)
      : ir_(ir),
        texts_(texts),
        sizes_(sizes),
        x_(centres),
        s_(s),
        out_(out),
        bars_(ir.participants.size()),
        createdAt_(ir.participants.size()),
        destroyedAt_(ir.participants.size()) {}

  // Lays out the events below `top`; returns where the cursor ends.
  double run(double top) {
    // lastMessage_ starts at the cursor so an activation before any message begins its bar there.
    cursor_ = top + s_.gap;
    lastMessage_ = cursor_;
    // The outermost span keeps spans_.back() valid outside any frame; each frame pushes and pops
    // its own.
    spans_.emplace_back();
    events(ir_.events);
    // Bars left open are closed at the cursor; each close moves the cursor to at least end + 4, so
    // a stack of several bars closes with ends staggered downwards.
    for (std::size_t p = 0; p < bars_.size(); ++p) {
      while (!bars_[p].empty()) closeBar(int(p), cursor_);
    }
    return cursor_ + 4;
  }

  // nullopt unless some message created (or destroyed) participant p.
  std::optional<double> createdAt(int p) const { return createdAt_[std::size_t(p)]; }
  std::optional<double> destroyedAt(int p) const { return destroyedAt_[std::size_t(p)]; }

 private:
  void events(const std::vector<Event>& list) {
    for (const Event& e : list) {
      if (const Message* m = std::get_if<Message>(&e.item)) {
        // Messages to oneself are drawn as a loop, all others as a line between two participants.
        m->from == m->to ? self(*m) : message(*m);
      } else if (const Activation* a = std::get_if<Activation>(&e.item)) {
        // Activations use the y of the last message rather than the cursor, so a bar starts level
        // with the arrow that caused it; a deactivate with no open bar is ignored.
        if (a->on)
          openBar(a->participant, lastMessage_);
        else if (!bars_[std::size_t(a->participant)].empty())
          closeBar(a->participant, lastMessage_);
      } else if (const Note* n = std::get_if<Note>(&e.item)) {
        note(*n);
      } else if (const Block* b = std::get_if<Block>(&e.item)) {
        block(*b);
      }
    }
  }

  double centre(int p) const { return x_[std::size_t(p)]; }

  // Where a line towards `towards` meets participant p: its centre, or the facing side of its
  // topmost activation bar.
  double attach(int p, double towards) const {
    const std::vector<double>& open = bars_[std::size_t(p)];
    if (open.empty()) return centre(p);
    // Nested bars are shifted 5 right per level, e.g. centre 100, barWidth 10 and two open bars
    // give left = 100 - 5 + 5 = 100, so a line from the right meets 110 and one from the left
    // meets 100.
    const double left = centre(p) - s_.barWidth / 2 + 5 * double(open.size() - 1);
    return towards > centre(p) ? left + s_.barWidth : left;
  }

  // bars_[p] is a stack of start y values; the innermost bar is the last one.
  void openBar(int p, double y) { bars_[std::size_t(p)].push_back(y); }

  void closeBar(int p, double y) {
    std::vector<double>& open = bars_[std::size_t(p)];
    const double start = open.back();
    const double left = centre(p) - s_.barWidth / 2 + 5 * double(open.size() - 1);
    open.pop_back();
    // A bar is at least 10 tall, e.g. start 50 and y 55 give end 60; the cursor is then kept 4
    // below its end.
    const double end = std::max(y, start + 10);
    out_.activations.push_back({left, start, s_.barWidth, end - start});
    spans_.back().add(left, left + s_.barWidth);
    cursor_ = std::max(cursor_, end + 4);
  }

  // A label with no lines produces no text and does not widen the span; otherwise its box sits
  // with its bottom edge at `bottom`.
  std::optional<PlacedText> labelAt(const TextBlock& block, double x, double bottom) {
    if (block.lines.empty()) return std::nullopt;
    spans_.back().add(x, x + block.width);
    return PlacedText{block, {x, bottom - block.height, block.width, block.height}};
  }

  void self(const Message& m) {
    const TextBlock& label = texts_.messages[std::size_t(m.index)];
    // With the cursor at 100, a label 18 tall and gap 12, the loop starts at y 130 and the cursor
    // moves to 130 + loopHeight 20 + 12 = 162.
    const double y = cursor_ + label.height + s_.gap;
    const int p = m.from;
    MessageLayout at;
    at.index = m.index;
    at.self = true;
    at.y = y;
    // x1 is taken before and x2 after an activation opens, so an activating self message leaves
    // the old bar and returns onto the new one.
    at.x1 = attach(p, kInfinity);
    if (m.activate) openBar(p, y);
    at.x2 = attach(p, kInfinity);
    at.label = labelAt(label, at.x1 + 8, y - 4);
    if (m.number) at.badgeX = at.x1;
    spans_.back().add(centre(p) - 12, std::max(at.x1, at.x2) + s_.loopWidth + 12);
    // A deactivating self message closes the bar at the bottom of the loop, not at its top.
    if (m.deactivate && !bars_[std::size_t(p)].empty()) closeBar(p, y + s_.loopHeight);
    lastMessage_ = y;
    cursor_ = std::max(cursor_, y + s_.loopHeight + s_.gap);
    out_.messages.push_back(std::move(at));
  }

  void message(const Message& m) {
    const TextBlock& label = texts_.messages[std::size_t(m.index)];
    const Size& receiver = sizes_[std::size_t(m.to)];
    double y = cursor_ + label.height + s_.gap;
    // A created receiver has its head box centred on y, so y must clear half that head: cursor
    // 100, label 18, gap 12 and height 65 give max(30, 36.5), so y is 136.5.
    if (m.create) y = cursor_ + std::max(label.height + s_.gap, receiver.height / 2 + 4);
    MessageLayout at;
    at.index = m.index;
    at.y = y;
    at.x1 = attach(m.from, centre(m.to));
    // The receiver's bar opens before x2 is computed, so the arrow ends on the new bar.
    if (m.activate) openBar(m.to, y);
    if (m.create) {
      createdAt_[std::size_t(m.to)] = y;
      spans_.back().add(centre(m.to) - receiver.width / 2, centre(m.to) + receiver.width / 2);
      // A created head has no bar yet, so the arrow stops receiver.attach short of its centre on
      // the side facing the sender.
      at.x2 = centre(m.to) + (centre(m.from) < centre(m.to) ? -receiver.attach : receiver.attach);
    } else {
      at.x2 = attach(m.to, centre(m.from));
    }
    at.label = labelAt(label, (at.x1 + at.x2) / 2 - label.width / 2, y - 4);
    if (m.number) at.badgeX = at.x1;
    spans_.back().add(std::min(centre(m.from), centre(m.to)) - 12,
                      std::max(centre(m.from), centre(m.to)) + 12);
    // Deactivation closes the sender's bar, after both arrow ends are fixed.
    if (m.deactivate && !bars_[std::size_t(m.from)].empty()) closeBar(m.from, y);
    // A destroyed participant loses every open bar at the message's y.
    if (m.destroy != Destroy::None) {
      const int gone = m.destroy == Destroy::To ? m.to : m.from;
      destroyedAt_[std::size_t(gone)] = y;
      while (!bars_[std::size_t(gone)].empty()) closeBar(gone, y);
    }
    lastMessage_ = y;
    // After a creation the cursor also clears the lower half of the new head: 136.5 + 32.5 + 12 =
    // 181.
    cursor_ = std::max(cursor_, y + (m.create ? receiver.height / 2 : 0) + s_.gap);
    out_.messages.push_back(std::move(at));
  }

  void note(const Note& n) {
    const TextBlock& label = texts_.notes[std::size_t(n.index)];
    const double width = detail::noteWidth(n, label);
    // The height includes 16 of padding and is rounded up to a whole unit; left and right notes
    // use only the first participant.
    const double height = std::ceil(label.height + 16);
    const double y = cursor_ + 4;
    const int p = n.participants.front();
    Rect rect{0, y, width, height};
    if (n.placement == Placement::Left) {
      rect.x = attach(p, -kInfinity) - s_.noteMargin - width;
    } else if (n.placement == Placement::Right) {
      rect.x = attach(p, kInfinity) + s_.noteMargin;
    } else {
      // A note over several participants spans their centres plus 50 when they differ, e.g.
      // centres 100 and 300 with width 80 give width 250 and x 200 - 125 = 75.
      double left = centre(p), right = centre(p);
      for (const int q : n.participants) {
        left = std::min(left, centre(q));
        right = std::max(right, centre(q));
      }
      if (left < right) rect.width = std::max(width, right - left + 50);
      rect.x = (left + right) / 2 - rect.width / 2;
    }
    NoteLayout at;
    at.index = n.index;
    at.rect = rect;
    const double lx = rect.x + (rect.width - label.width) / 2;
    at.label = {label, {lx, rect.y + (rect.height - label.height) / 2, label.width, label.height}};
    spans_.back().add(rect.x, rect.x + rect.width);
    cursor_ = std::max(cursor_, rect.y + rect.height + s_.gap);
    out_.notes.push_back(std::move(at));
  }

  void block(const Block& b) {
    // The slot is reserved before the sections are laid out, so an outer frame precedes the frames
    // nested inside it in out_.frames.
    const std::size_t slot = out_.frames.size();
    out_.frames.emplace_back();
    const bool rect = b.type == BlockType::Rect;
    // A Rect frame has no title band and starts 6 lower; other types get a band 8 taller than the
    // taller of the tag and the first label.
    const double top = cursor_ + (rect ? 6 : 0);
    const std::vector<TextBlock>& labels = texts_.sections[std::size_t(b.index)];
    const TextBlock& tag = texts_.tags[std::size_t(b.type)];
    double bottom = top;  // of the lowest content so far
    double band = 0;
    if (!rect) band = std::max(tag.height, labels[0].height) + 8;
    cursor_ = top + band;
    bottom = cursor_;
    spans_.emplace_back();
    struct SectionHead {
      double separator;
      std::size_t label;
    };
    std::vector<SectionHead> heads;
    for (std::size_t i = 0; i < b.sections.size(); ++i) {
      // Every section after the first starts with a separator 4 below the cursor, followed by its
      // label height plus 6, or 6 alone for an unlabelled section.
      if (i > 0) {
        const double separator = cursor_ + 4;
        heads.push_back({separator, i});
        const double h = labels[i].lines.empty() ? 6 : labels[i].height + 6;
        cursor_ = separator + h;
        bottom = std::max(bottom, cursor_);
      }
      const double before = cursor_;
      events(b.sections[i].events);
      // bottom ignores the trailing gap of the section's last item, and does not move for a
      // section with no events.
      if (cursor_ > before) bottom = std::max(bottom, cursor_ - s_.gap);
    }
    Span span = spans_.back();
    spans_.pop_back();
    // A frame with nothing inside spans from the first to the last participant centre, or
    // collapses to 0 when there are no participants.
    if (span.empty()) x_.empty() ? span.add(0, 0) : span.add(x_.front(), x_.back());
    double left = span.left - 10, right = span.right + 10;
    double least = std::max(tag.width + 16 + labels[0].width + 16, 40.0);
    for (std::size_t i = 1; i < labels.size(); ++i) least = std::max(least, labels[i].width + 20);
    if (rect) least = 40;
    // The content span is padded 10 each side, then grown evenly to the least width: 100..150
    // becomes 90..160, and a least width of 120 gives 65..185.
    if (right - left < least) {
      const double grow = (least - (right - left)) / 2;
      left -= grow;
      right += grow;
    }
    const double frameBottom = bottom + 8;
    FrameLayout frame;
    frame.type = b.type;
    frame.fill = b.fill;
    frame.rect = {left, top, right - left, frameBottom - top};
    frame.band = band;
    if (!rect) {
      frame.tag = PlacedText{tag, {left + 6, top + (band - tag.height) / 2, tag.width, tag.height}};
      if (!labels[0].lines.empty()) {
        frame.title = PlacedText{labels[0],
                                 {left + tag.width + 20, top + (band - labels[0].height) / 2,
                                  labels[0].width, labels[0].height}};
      }
    }
    for (const SectionHead& h : heads) {
      frame.separators.push_back(h.separator);
      const TextBlock& l = labels[h.label];
      if (!l.lines.empty())
        frame.labels.push_back(
            {l, {(left + right) / 2 - l.width / 2, h.separator + 3, l.width, l.height}});
    }
    out_.frames[slot] = std::move(frame);
    // The frame widens whatever frame encloses it, and the cursor resumes one gap below its
    // bottom.
    spans_.back().add(left, right);
    cursor_ = frameBottom + s_.gap;
  }

  const Ir& ir_;
  const Texts& texts_;
  const std::vector<Size>& sizes_;
  const std::vector<double>& x_;
  const Settings& s_;
  Layout& out_;
  // bars_, createdAt_ and destroyedAt_ are indexed by participant.
  std::vector<std::vector<double>> bars_;  // open activation starts, per participant
  std::vector<std::optional<double>> createdAt_, destroyedAt_;
  std::vector<Span> spans_;  // what each open frame holds, innermost last
  double cursor_ = 0;
  double lastMessage_ = 0;
};

void roundRect(Rect& r) {
  r = {round2(r.x), round2(r.y), round2(r.width), round2(r.height)};
}

// Everything moved right by dx, then rounded to hundredths.
void shiftAndRound(Layout& l, double dx) {
  // Only x values receive dx; lifeline ends, message y, band heights and separators are only
  // rounded.
  auto move = [&](Rect& r) {
    r.x += dx;
    roundRect(r);
  };
  auto moveText = [&](std::optional<PlacedText>& t) {
    if (t) move(t->box);
  };
  for (ParticipantLayout& p : l.participants) {
    p.centre = round2(p.centre + dx);
    move(p.head);
    if (p.foot) move(*p.foot);
    p.lifeTop = round2(p.lifeTop);
    p.lifeBottom = round2(p.lifeBottom);
  }
  for (BoxLayout& b : l.boxes) {
    move(b.rect);
    moveText(b.label);
  }
  for (Rect& a : l.activations) move(a);
  for (MessageLayout& m : l.messages) {
    m.x1 = round2(m.x1 + dx);
    m.x2 = round2(m.x2 + dx);
    m.y = round2(m.y);
    moveText(m.label);
    if (m.badgeX) m.badgeX = round2(*m.badgeX + dx);
  }
  for (NoteLayout& n : l.notes) {
    move(n.rect);
    move(n.label.box);
  }
  for (FrameLayout& f : l.frames) {
    move(f.rect);
    moveText(f.tag);
    moveText(f.title);
    f.band = round2(f.band);
    for (double& y : f.separators) y = round2(y);
    for (PlacedText& t : f.labels) move(t.box);
  }
}

}  // namespace

// Measures every text, sizes the participants and fixes their centres, lays out the events below
// the head band, builds heads, feet, lifelines and boxes, then shifts everything so the leftmost
// drawn extent sits at the margin.
Layout layout(const Ir& ir, const LayoutOptions& options) {
  const Settings s = detail::settingsOf(options.config, options.fontSize);
  const Texts texts = detail::measureAll(ir, options.measure, s);
  std::vector<Size> sizes;
  double band = 0;  // the tallest participant
  for (std::size_t i = 0; i < ir.participants.size(); ++i) {
    sizes.push_back(detail::sizeOf(ir.participants[i], texts.participants[i], s));
    band = std::max(band, sizes.back().height);
  }
  const std::vector<double> x = detail::centres(ir, sizes, texts, s);
  const std::vector<std::vector<int>> members = detail::boxMembers(ir);

  double labelBand = 0;
  // The label band is sized for the tallest box label even if that box has no members.
  for (const TextBlock& t : texts.boxes) {
    if (!t.lines.empty()) labelBand = std::max(labelBand, t.height + 8);
  }
  const bool anyBox =
      std::any_of(members.begin(), members.end(), [](const auto& m) { return !m.empty(); });
  // With margin 10, boxMargin 10 and a label band of 26, heads start their band at 46; without
  // populated boxes they start at the margin.
  const double bandTop = s.margin + (anyBox ? s.boxMargin + labelBand : 0);
  const double bandBottom = bandTop + band;

  Layout out;
  out.fontSize = s.fontSize;
  Flow flow(ir, texts, sizes, x, s, out);
  const double end = flow.run(bandBottom);

  double bottom = end;
  Span extent;
  for (std::size_t i = 0; i < ir.participants.size(); ++i) {
    const Size& size = sizes[i];
    ParticipantLayout p;
    p.centre = x[i];
    p.label = texts.participants[i];
    const int index = static_cast<int>(i);
    const std::optional<double> created = flow.createdAt(index);
    // Heads are aligned to the band's bottom edge, except a created head, which is centred on its
    // creating message's y.
    const double headTop = created ? *created - size.height / 2 : bandBottom - size.height;
    p.head = {x[i] - size.width / 2, headTop, size.width, size.height};
    p.lifeTop = headTop + size.height;
    const std::optional<double> destroyed = flow.destroyedAt(index);
    p.lifeBottom = destroyed ? *destroyed : end;
    p.cross = destroyed.has_value();
    // A foot is drawn only when mirroring is on and the participant was never destroyed, and it
    // raises the diagram's bottom by its height.
    if (!ir.participants[i].destroyed && s.mirror) {
      p.foot = Rect{p.head.x, end, size.width, size.height};
      bottom = std::max(bottom, end + size.height);
    }
    extent.add(p.head.x, p.head.x + size.width);
    out.participants.push_back(std::move(p));
  }
  for (std::size_t b = 0; b < ir.boxes.size(); ++b) {
    const auto span = detail::boxSpan(members[b], texts.boxes[b], x, sizes, s);
    if (!span) continue;
    BoxLayout box;
    box.box = static_cast<int>(b);
    box.rect = {span->first, s.margin, span->second - span->first, 0};
    const TextBlock& label = texts.boxes[b];
    if (!label.lines.empty()) {
      box.label = PlacedText{label,
                             {(span->first + span->second) / 2 - label.width / 2, s.margin + 4,
                              label.width, label.height}};
    }
    extent.add(span->first, span->second);
    out.boxes.push_back(std::move(box));
  }
  if (!out.boxes.empty()) {
    // Every box gets the same height, reaching boxMargin below the lowest content.
    for (BoxLayout& b : out.boxes) b.rect.height = bottom + s.boxMargin - s.margin;
    bottom += s.boxMargin;
  }
  for (const Rect& r : out.activations) extent.add(r.x, r.x + r.width);
  for (const MessageLayout& m : out.messages) {
    extent.add(m.x1, m.x2);
    if (m.self) extent.add(m.x1, std::max(m.x1, m.x2) + s.loopWidth);
    if (m.label) extent.add(m.label->box.x, m.label->box.x + m.label->box.width);
    // A number badge is taken to reach 9 either side of badgeX.
    if (m.badgeX) extent.add(*m.badgeX - 9, *m.badgeX + 9);
  }
  for (const NoteLayout& n : out.notes) extent.add(n.rect.x, n.rect.x + n.rect.width);
  for (const FrameLayout& f : out.frames) extent.add(f.rect.x, f.rect.x + f.rect.width);
  // An empty extent is treated as 0..0, so the width becomes twice the margin.
  if (extent.empty()) extent.add(0, 0);
  // For example, an extent starting at -30 with margin 10 moves everything right by 40.
  shiftAndRound(out, s.margin - extent.left);
  out.width = round2(extent.right - extent.left + 2 * s.margin);
  out.height = round2(bottom + s.margin);
  return out;
}

}  // namespace pw::diagram::sequence
