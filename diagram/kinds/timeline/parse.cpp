/*
 * Turns the text of a timeline diagram into an Ir and collects warnings for statements it cannot
 * read. After the header check, each statement has its comment removed and is then tried in a
 * fixed order: a direction word on the header line, an accessibility statement, `title`,
 * `section`, a line starting with `:`, and otherwise a period. A `section` statement becomes the
 * open section that every later period records, and `:` lines extend whichever period came last,
 * so both depend on statement order. size counts what a parse produced.
 */
#include "diagnostics/codes.h"
#include "kinds/timeline/timeline.h"
#include "parse/parse_common.h"
#include "text/codepoints.h"

namespace pw::diagram::timeline {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Events split at each `:` followed by white space or ending the text.
void addEvents(std::vector<Event>& events, std::string_view text, int line) {
  std::size_t from = 0;
  // The loop runs one step past the last character so that the final piece is flushed. For
  // example, ": Launch : Beta" splits at index 0, which gives an empty piece, then at the second
  // colon, giving "Launch", then at the end, giving "Beta".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // A colon followed by a non-blank is kept as text: in "12:30 : lunch", the ":30" part survives
    // as the event ":30".
    const bool split = i == text.size() ||
                       (text[i] == ':' && (i + 1 == text.size() || isBlank(text[i + 1])));
    if (!split) continue;
    const std::string_view piece = trimSpace(text.substr(from, i - from));
    // Empty pieces are dropped, so a leading or trailing `:` adds nothing. Each event records its
    // statement's line but no column.
    if (!piece.empty()) events.push_back(Event{Label{common::decode(piece), false}, line});
    from = i + 1;
  }
}

}  // namespace

ParseResult<Ir> parse(std::string_view body, const ParseOptions& options) {
  ParseResult<Ir> out;
  const common::Split split = common::statements(body);
  // Without the header, out.ir stays empty and only the warning is returned.
  if (!common::expectHeader(split, {"timeline"}, "timeline", out.warnings)) return out;
  Ir& ir = out.ir.emplace();
  // A later `title` statement overrides the title passed in the options.
  ir.title = options.title;
  ir.config = options.config;
  const common::Locator where(body);
  // Periods written before the first `section` keep no section.
  std::optional<int> openSection;
  for (const common::Statement& s : split.statements) {
    const std::string_view text = common::withoutComment(s.text);
    if (text.empty()) continue;
    // This relies on text being a view into body, so the pointer difference is its byte offset;
    // Locator later maps that offset to a line and column.
    const std::size_t offset = std::size_t(text.data() - body.data());
    auto warn = [&](std::string_view detail) {
      common::report(out.warnings, where, codes::syntax, offset, detail);
    };
    if (s.inHeader) {
      // Only these three words are accepted after the header; anything else is reported verbatim,
      // as in "timeline sideways".
      if (text == "LR" || text == "TD" || text == "TB")
        ir.topDown = text != "LR";
      else
        warn(text);
    } else if (auto acc = common::accessibility(text)) {
      (acc->key == "accTitle" ? ir.accTitle : ir.accDescr) = std::move(acc->value);
    } else if (auto v = common::afterWord(text, "title")) {
      ir.title = std::string(*v);
    } else if (auto named = common::afterWord(text, "section")) {
      // A section's index is its position among all sections, empty ones included, so a period
      // after "section Empty" and then "section Two" gets section 2.
      openSection = int(ir.sections.size());
      ir.sections.push_back(Section{*openSection, Label{common::decode(*named), false}});
    } else if (text.front() == ':') {
      if (ir.periods.empty())
        warn("an event with no period");
      else
        addEvents(ir.periods.back().events, text, s.line);
    } else {
      // This takes the first colon, whether or not a blank follows it, so "12:30" yields the label
      // "12". With no colon, the whole text is the label.
      const std::size_t colon = text.find(':');
      const std::string_view label = trimSpace(text.substr(0, colon));
      if (label.empty()) {
        warn(text);
        continue;
      }
      const common::Place place = where.at(offset);
      Period period{int(ir.periods.size()), Label{common::decode(label), false}, openSection, {},
                    place.line, place.column};
      // The substring keeps its colon, so the first split in addEvents yields an empty piece that
      // is then discarded.
      if (colon != std::string_view::npos) addEvents(period.events, text.substr(colon), s.line);
      ir.periods.push_back(std::move(period));
    }
  }
  return out;
}

Counts size(const Ir& ir) {
  std::size_t events = 0;
  for (const Period& p : ir.periods) events += p.events.size();
  // The title is not counted: "title History" plus "1990 : x" gives 2.
  return {ir.sections.size() + ir.periods.size() + events, 0};
}

}  // namespace pw::diagram::timeline
