/*
 * Holds the canonical shape names and the alias table; canonical maps a written name onto an entry
 * of the first. The name is trimmed and ASCII-lowercased, then compared with the canonical names
 * before the aliases, so a canonical name always resolves to itself. Both tables are plain arrays
 * searched in order.
 */
#include "svg/shape_names.h"

#include <string>

#include "text/codepoints.h"

namespace pw::diagram::shapes {

// Each name here must also head a row of kCatalogue in shapes.cpp. entry looks up the name
// canonical returns there, and a name missing from the catalogue would be drawn as the rect row.
const std::array<std::string_view, 49> kNames = {
    "rect",       "rounded",   "stadium",    "fr-rect",   "cyl",      "circle",   "dbl-circ",
    "ellipse",    "odd",       "diam",       "hex",       "lean-r",   "lean-l",   "trap-b",
    "trap-t",     "text",      "notch-rect", "lin-rect",  "sm-circ",  "f-circ",   "fr-circ",
    "cross-circ", "fork",      "hourglass",  "brace",     "brace-r",  "braces",   "bolt",
    "doc",        "lin-doc",   "tag-doc",    "docs",      "st-rect",  "delay",    "h-cyl",
    "lin-cyl",    "curv-trap", "div-rect",   "tri",       "flip-tri", "win-pane", "notch-pent",
    "sl-rect",    "flag",      "bow-rect",   "datastore", "tag-rect", "icon",     "image",
};

// Aliases are written in lower case because canonical compares them against an already-lowercased
// name; an upper-case letter here would make that alias unreachable.
const std::array<Alias, 85> kAliases = {{
    {"proc", "rect"},
    {"process", "rect"},
    {"rectangle", "rect"},
    {"event", "rounded"},
    {"pill", "stadium"},
    {"terminal", "stadium"},
    {"framed-rectangle", "fr-rect"},
    {"subproc", "fr-rect"},
    {"subprocess", "fr-rect"},
    {"subroutine", "fr-rect"},
    {"cylinder", "cyl"},
    {"database", "cyl"},
    {"db", "cyl"},
    {"circ", "circle"},
    {"decision", "diam"},
    {"diamond", "diam"},
    {"question", "diam"},
    {"hexagon", "hex"},
    {"prepare", "hex"},
    {"in-out", "lean-r"},
    {"lean-right", "lean-r"},
    {"lean-left", "lean-l"},
    {"out-in", "lean-l"},
    {"priority", "trap-b"},
    {"trapezoid", "trap-b"},
    {"trapezoid-bottom", "trap-b"},
    {"inv-trapezoid", "trap-t"},
    {"manual", "trap-t"},
    {"trapezoid-top", "trap-t"},
    {"double-circle", "dbl-circ"},
    {"card", "notch-rect"},
    {"notched-rectangle", "notch-rect"},
    {"lin-proc", "lin-rect"},
    {"lined-process", "lin-rect"},
    {"lined-rectangle", "lin-rect"},
    {"shaded-process", "lin-rect"},
    {"small-circle", "sm-circ"},
    {"start", "sm-circ"},
    {"framed-circle", "fr-circ"},
    {"stop", "fr-circ"},
    {"join", "fork"},
    {"collate", "hourglass"},
    {"brace-l", "brace"},
    {"comment", "brace"},
    {"com-link", "bolt"},
    {"lightning-bolt", "bolt"},
    {"document", "doc"},
    {"half-rounded-rectangle", "delay"},
    {"das", "h-cyl"},
    {"horizontal-cylinder", "h-cyl"},
    {"disk", "lin-cyl"},
    {"lined-cylinder", "lin-cyl"},
    {"curved-trapezoid", "curv-trap"},
    {"display", "curv-trap"},
    {"div-proc", "div-rect"},
    {"divided-process", "div-rect"},
    {"divided-rectangle", "div-rect"},
    {"extract", "tri"},
    {"triangle", "tri"},
    {"internal-storage", "win-pane"},
    {"window-pane", "win-pane"},
    {"filled-circle", "f-circ"},
    {"junction", "f-circ"},
    {"lined-document", "lin-doc"},
    {"loop-limit", "notch-pent"},
    {"notched-pentagon", "notch-pent"},
    {"flipped-triangle", "flip-tri"},
    {"manual-file", "flip-tri"},
    {"manual-input", "sl-rect"},
    {"sloped-rectangle", "sl-rect"},
    {"documents", "docs"},
    {"st-doc", "docs"},
    {"stacked-document", "docs"},
    {"processes", "st-rect"},
    {"procs", "st-rect"},
    {"stacked-rectangle", "st-rect"},
    {"paper-tape", "flag"},
    {"bow-tie-rectangle", "bow-rect"},
    {"stored-data", "bow-rect"},
    {"crossed-circle", "cross-circ"},
    {"summary", "cross-circ"},
    {"tagged-document", "tag-doc"},
    {"tag-proc", "tag-rect"},
    {"tagged-process", "tag-rect"},
    {"tagged-rectangle", "tag-rect"},
}};

std::optional<std::string_view> canonical(std::string_view name) {
  name = trimSpace(name);
  // Every known name is short ASCII; anything else can only match through the Kelvin sign,
  // whose lower case is "k".
  std::string lower;
  lower.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // compare takes at most three bytes from i, so near the end it compares a shorter tail and
    // fails. On a match the three bytes become one 'k' and i skips the two after the first.
    if (name.compare(i, 3, "\xE2\x84\xAA") == 0) {
      lower += 'k';
      i += 2;
    } else {
      // Only A to Z are folded. Other bytes, including those of any other multi-byte UTF-8
      // character, are copied unchanged, so such a name matches no table entry.
      lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  for (std::string_view known : kNames) {
    // The returned view points into kNames or kAliases, not into the caller's string or the local
    // copy, so it stays valid after the call.
    if (known == lower) return known;
  }
  for (const Alias& a : kAliases) {
    if (a.alias == lower) return a.canonical;
  }
  return std::nullopt;
}

}  // namespace pw::diagram::shapes
