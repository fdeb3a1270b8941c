/*
 * Writes the SVG for a sequence diagram whose positions a layout has already computed. `Writer`
 * holds the parsed diagram, its layout and the draw options, and writes layer after layer into one
 * string. Later layers paint over earlier ones, so the order in `write` matters: marker
 * definitions, box and `rect` backgrounds, lifelines, activations, frames, message lines, notes,
 * and participants on top. `messagesByIndex` lets each message layout find its `Message` by index.
 * `draw` runs the layout and this writer together.
 */
#include <algorithm>

#include "kinds/sequence/figures.h"
#include "kinds/sequence/sequence.h"
#include "svg/heading.h"
#include "svg/palette.h"
#include "svg/svg.h"
#include "text/codepoints.h"

namespace pw::diagram::sequence {

namespace {

// `body` ends inside its paint attribute. The writer appends the palette's edge colour and then
// `paint` closes the attribute and the element.
struct MarkerLook {
  std::string_view name;
  // The x in the 10-by-10 marker box that is placed on the line's end point.
  std::string_view refX;
  std::string_view body;  // the drawing, its paint attribute left open
  std::string_view paint;
};

// In the order they are written; each only when some message uses it.
constexpr MarkerLook kMarkers[] = {
    {"arrow", "9", R"(<path d="M0,0L10,5L0,10z" fill=")", "\"/>"},
    {"open", "9", R"(<path d="M1,1L9,5L1,9" fill="none" stroke=")", R"(" stroke-width="1.5"/>)"},
    {"cross", "8", R"(<path d="M1,1L9,9M1,9L9,1" fill="none" stroke=")", R"(" stroke-width="2"/>)"},
    {"central", "5", R"(<circle cx="5" cy="5" r="4" fill=")", "\"/>"},
};

// An empty name means no head and no marker, and callers test for it.
std::string_view headName(Head head) {
  switch (head) {
    case Head::Arrow:
      return "arrow";
    case Head::Open:
      return "open";
    case Head::Cross:
      return "cross";
    case Head::None:
      break;
  }
  return {};
}

// The leading space lets the attribute follow others directly.
std::string fillAttr(std::string_view colour) {
  return R"( fill=")" + esc(colour) + '"';
}

// Ids that are plain words (letters, digits, `_`, `.`, `-`, space; 1 to 120 of them) name
// their group; others are numbered.
bool isPlainId(std::string_view id) {
  // Counts code points, not bytes, decoding each with `decodeAt`. "web-app" is 7 and plain. "E<b>"
  // fails on `<`. An empty id counts 0, so it fails too.
  std::size_t count = 0;
  for (std::size_t i = 0; i < id.size(); ++count) {
    std::size_t length = 0;
    const char32_t cp = decodeAt(id, i, &length);
    i += length;
    if (!(isLetterOrDigit(cp) || cp == '_' || cp == '.' || cp == ' ' || cp == '-')) return false;
  }
  return count >= 1 && count <= 120;
}

bool isTransparent(std::string_view colour) {
  // Only the input is folded with `| 0x20`, so "Transparent" and "TRANSPARENT" match the lowercase
  // word.
  return colour.size() == 11 && std::equal(colour.begin(), colour.end(), "transparent",
                                           [](char a, char b) { return (a | 0x20) == b; });
}

std::vector<const Message*> messagesByIndex(const Ir& ir) {
  // Slot `i` holds the message whose `index` is `i`. Slots with no such message stay null, and
  // `messageLines` reads them by layout index.
  std::vector<const Message*> out(std::size_t(ir.counts.messages), nullptr);
  walk(ir.events, [&](const Event& e, int) {
    if (const Message* m = std::get_if<Message>(&e.item)) out[std::size_t(m->index)] = m;
  });
  return out;
}

class Writer {
 public:
  // Only references are kept, so the diagram, layout and options must outlive the writer, as they
  // do in `render`.
  Writer(const Ir& ir, const Layout& layout, const DrawOptions& options)
      : ir_(ir), l_(layout), o_(options), p_(options.palette), messages_(messagesByIndex(ir)) {}

  std::string write() {
    // The heading band adds its height on top of the diagram and may widen the drawing.
    const HeadingBand band = headingBand(o_.heading);
    const double width = widthWithHeading(band, l_.width);
    out_ = open(SvgFrame{width, l_.height + band.height, o_.roleDescription, "sequence", o_.theme,
                         o_.fontSize, o_.title.value_or(""), o_.desc.value_or("")});
    appendHeadingOpen(out_, band, width, p_.title);
    markers();
    boxes();
    lifelines();
    activations();
    frames();
    messageLines();
    notes();
    participants();
    appendHeadingClose(out_, band);
    out_ += "</svg>";
    return std::move(out_);
  }

 private:
  // For example, prefix "s" gives "s-arrow", the same id `messageLines` refers to.
  std::string markerId(std::string_view name) const {
    return std::string(o_.idPrefix) + "-" + std::string(name);
  }

  void markers() {
    // The indexes follow the order of `kMarkers`: arrow, open, cross, central. Reordering one
    // means reordering the other.
    bool used[4] = {false, false, false, false};
    for (const Message* m : messages_) {
      for (Head h : {m->start, m->end}) {
        if (h == Head::Arrow) used[0] = true;
        if (h == Head::Open) used[1] = true;
        if (h == Head::Cross) used[2] = true;
      }
      if (m->centralStart || m->centralEnd) used[3] = true;
    }
    // When no message uses a head or circle, no `<defs>` is written.
    if (std::none_of(std::begin(used), std::end(used), [](bool u) { return u; })) return;
    out_ += "<defs>";
    for (std::size_t i = 0; i < 4; ++i) {
      if (!used[i]) continue;
      const MarkerLook& m = kMarkers[i];
      // `refY` 5 is the vertical middle of the 10-by-10 box. `auto-start-reverse` turns a start
      // marker to point back along the line.
      out_ += R"(<marker id=")" + esc(markerId(m.name)) +
              R"(" viewBox="0 0 10 10" refY="5" markerUnits="userSpaceOnUse" markerWidth="10" )"
              R"(markerHeight="10" orient="auto-start-reverse" refX=")";
      out_ += m.refX;
      out_ += R"(">)";
      out_ += m.body;
      appendEsc(out_, p_.edge);
      out_ += m.paint;
      out_ += "</marker>";
    }
    out_ += "</defs>";
  }

  void text(const PlacedText& t, std::string_view colour, std::string_view anchor = "middle") {
    // A "start" anchor puts the text at the box's left edge; any other anchor uses the centre. For
    // example, a box at x 10 with width 40 centres at 30. Text is always centred vertically.
    const double x = anchor == "start" ? t.box.x : t.box.x + t.box.width / 2;
    out_ += textAt(t.block, x, t.box.y + t.box.height / 2, fillAttr(colour), anchor);
  }

  void boxes() {
    out_ += R"(<g class="boxes">)";
    for (const BoxLayout& at : l_.boxes) {
      const std::optional<std::string>& written = ir_.boxes[std::size_t(at.box)].fill;
      // A colour that is not accepted is treated like no fill, and so is `transparent`. Both are
      // written as "none".
      const std::optional<std::string> fill = written ? acceptColour(*written) : std::nullopt;
      const bool none = !fill || isTransparent(*fill);
      out_ += R"(<g class="box">)";
      appendRectOpen(out_, at.rect.x, at.rect.y, at.rect.width, at.rect.height);
      out_ += fillAttr(none ? "none" : *fill) + R"( stroke=")" + esc(p_.clusterStroke) + R"("/>)";
      if (at.label) text(*at.label, p_.clusterText);
      out_ += "</g>";
    }
    // `rect` blocks are drawn here as plain fills under everything else, not with the outlined
    // frames. Without an accepted colour they take the palette's alternate fill.
    for (const FrameLayout& f : l_.frames) {
      if (f.type != BlockType::Rect) continue;
      const std::optional<std::string> fill = f.fill ? acceptColour(*f.fill) : std::nullopt;
      out_ += R"(<g class="frame frame-rect">)";
      appendRectOpen(out_, f.rect.x, f.rect.y, f.rect.width, f.rect.height);
      out_ += fillAttr(fill ? *fill : p_.altFill) + R"( stroke="none"/></g>)";
    }
    out_ += "</g>";
  }

  void lifelines() {
    out_ += R"(<g class="lifelines">)";
    for (const ParticipantLayout& p : l_.participants) {
      const std::string c = num(p.centre);
      out_ += R"(<path class="lifeline" d="M)" + c + "," + num(p.lifeTop) + " V" +
              num(p.lifeBottom) + R"(" stroke=")" + esc(p_.nodeStroke) + R"(" stroke-width="1"/>)";
      if (p.cross) {
        // The destroy cross is 18 by 18, centred on the lifeline's bottom.
        const double x = p.centre, y = p.lifeBottom;
        out_ += R"(<path class="destroy" d="M)" + num(x - 9) + "," + num(y - 9) + " L" +
                num(x + 9) + "," + num(y + 9) + " M" + num(x - 9) + "," + num(y + 9) + " L" +
                num(x + 9) + "," + num(y - 9) + R"(" stroke=")" + esc(p_.edge) +
                R"(" stroke-width="2"/>)";
      }
    }
    out_ += "</g>";
  }

  void activations() {
    out_ += R"(<g class="activations">)";
    for (const Rect& r : l_.activations) {
      out_ += R"(<rect class="activation")";
      out_ += R"( x=")" + num(r.x) + R"(" y=")" + num(r.y) + R"(" width=")" + num(r.width) +
              R"(" height=")" + num(r.height) + '"';
      out_ += fillAttr(p_.altFill) + R"( stroke=")" + esc(p_.nodeStroke) + R"("/>)";
    }
    out_ += "</g>";
  }

  void frames() {
    out_ += R"(<g class="frames">)";
    for (const FrameLayout& f : l_.frames) {
      if (f.type == BlockType::Rect) continue;
      out_ += R"(<g class="frame frame-)";
      out_ += kBlockTypes[std::size_t(f.type)];
      out_ += R"(">)";
      const Rect& r = f.rect;
      appendRectOpen(out_, r.x, r.y, r.width, r.height);
      out_ += R"( fill="none" stroke=")" + esc(p_.nodeStroke) + R"("/>)";
      if (f.tag) {
        // The tag is the text's width plus 12 across and the frame's band high, with its lower
        // right corner cut by 6. For example, at 0,0 with width 30 and band 20 it reads M0,0 H42
        // V14 L36,20 H0 Z.
        const double right = r.x + f.tag->box.width + 12, bottom = r.y + f.band;
        out_ += R"(<path class="frame-tag" d="M)" + num(r.x) + "," + num(r.y) + " H" + num(right) +
                " V" + num(bottom - 6) + " L" + num(right - 6) + "," + num(bottom) + " H" +
                num(r.x) + R"( Z")" + fillAttr(p_.nodeFill) + R"( stroke=")" + esc(p_.nodeStroke) +
                R"("/>)";
        text(*f.tag, p_.nodeText, "start");
      }
      for (const double y : f.separators) {
        out_ += R"(<path class="separator" d="M)" + num(r.x) + "," + num(y) + " H" +
                num(r.x + r.width) + R"(" stroke=")" + esc(p_.nodeStroke) +
                R"(" stroke-dasharray="3 3"/>)";
      }
      if (f.title) text(*f.title, p_.edgeText, "start");
      for (const PlacedText& label : f.labels) text(label, p_.edgeText);
      out_ += "</g>";
    }
    out_ += "</g>";
  }

  void messageLines() {
    out_ += R"(<g class="messages">)";
    for (const MessageLayout& at : l_.messages) {
      // Assumes every layout index has its message in `messages_`.
      const Message& m = *messages_[std::size_t(at.index)];
      out_ += R"(<g class="message message-)";
      out_ += m.stroke == Stroke::Dotted ? "dotted" : "solid";
      out_ += R"(" data-id=")" + std::to_string(at.index) + R"(">)";
      std::string d = "M" + num(at.x1) + "," + num(at.y);
      if (at.self) {
        // A self message goes 40 past the further end, down 20, then back. From x 100 at y 50 this
        // gives M100,50 H140 V70 H100.
        const double far = std::max(at.x1, at.x2) + 40;
        d += " H" + num(far) + " V" + num(at.y + 20) + " H" + num(at.x2);
      } else {
        d += " L" + num(at.x2) + "," + num(at.y);
      }
      out_ += R"(<path d=")" + d + R"(" fill="none" stroke=")" + esc(p_.edge) +
              R"(" stroke-width="1.5")";
      if (m.stroke == Stroke::Dotted) out_ += R"( stroke-dasharray="3 3")";
      // At the start a circle takes the place of any head. At the end a head wins, and the circle
      // is drawn separately below.
      const std::string_view start = m.centralStart ? "central" : headName(m.start);
      const std::string_view end = !headName(m.end).empty() ? headName(m.end)
                                   : m.centralEnd           ? "central"
                                                            : std::string_view();
      if (!start.empty()) out_ += " marker-start=\"url(#" + esc(markerId(start)) + ")\"";
      if (!end.empty()) out_ += " marker-end=\"url(#" + esc(markerId(end)) + ")\"";
      out_ += "/>";
      if (m.centralEnd && !headName(m.end).empty()) {
        // The end of a self message lies 20 lower than its start.
        const double y = at.self ? at.y + 20 : at.y;
        out_ += R"(<circle cx=")" + num(at.x2) + R"(" cy=")" + num(y) + R"(" r="4")" +
                fillAttr(p_.edge) + "/>";
      }
      // Self message labels start at their left edge and run to the right; other labels are
      // centred.
      if (at.label) text(*at.label, p_.edgeText, at.self ? "start" : "middle");
      // A badge needs both a position from the layout and a number on the message.
      if (at.badgeX && m.number) {
        out_ += R"(<circle class="sequence-number" cx=")" + num(*at.badgeX) + R"(" cy=")" +
                num(at.y) + R"(" r="9")" + fillAttr(p_.edge) + "/>";
        out_ += R"(<text x=")" + num(*at.badgeX) + R"(" y=")" + num(at.y) +
                R"(" text-anchor="middle" dominant-baseline="central" font-size="10")" +
                fillAttr(p_.nodeFill) + ">" + std::to_string(*m.number) + "</text>";
      }
      out_ += "</g>";
    }
    out_ += "</g>";
  }

  void notes() {
    out_ += R"(<g class="notes">)";
    for (const NoteLayout& n : l_.notes) {
      out_ += R"(<g class="note" data-id=")" + std::to_string(n.index) + R"(">)";
      appendRectOpen(out_, n.rect.x, n.rect.y, n.rect.width, n.rect.height);
      out_ += fillAttr(p_.noteFill) + R"( stroke=")" + esc(p_.noteStroke) + R"("/>)";
      text(n.label, p_.noteText);
      out_ += "</g>";
    }
    out_ += "</g>";
  }

  void participants() {
    out_ += R"(<g class="participants">)";
    // Stops at the shorter of the two lists, so participants beyond the layout are not drawn.
    for (std::size_t i = 0; i < ir_.participants.size() && i < l_.participants.size(); ++i) {
      const Participant& p = ir_.participants[i];
      const ParticipantLayout& at = l_.participants[i];
      out_ += R"(<g class="participant participant-)";
      out_ += KINDS[std::size_t(p.kind)];
      // An id that is not plain is replaced by its position, for example "participant-4".
      out_ += R"(" data-id=")" + esc(isPlainId(p.id) ? p.id : "participant-" + std::to_string(i)) +
              R"(">)";
      out_ += R"(<g class="head">)";
      appendFigure(out_, p.kind, at.head, at.label, p_);
      out_ += "</g>";
      // A foot is drawn only when the layout gives one. A destroyed participant gets none.
      if (at.foot) {
        out_ += R"(<g class="foot">)";
        appendFigure(out_, p.kind, *at.foot, at.label, p_);
        out_ += "</g>";
      }
      out_ += "</g>";
    }
    out_ += "</g>";
  }

  const Ir& ir_;
  const Layout& l_;
  const DrawOptions& o_;
  const Palette& p_;
  std::vector<const Message*> messages_;
  std::string out_;
};

}  // namespace

std::string render(const Ir& ir, const Layout& layout, const DrawOptions& options) {
  // Each call writes a whole document; the writer is not reused.
  return Writer(ir, layout, options).write();
}

std::string draw(const Ir& ir, const DrawOptions& options) {
  // The layout is measured with the same measure and font size used for drawing.
  return render(ir, layout(ir, LayoutOptions{options.measure, options.fontSize, ir.config}),
                options);
}

}  // namespace pw::diagram::sequence
