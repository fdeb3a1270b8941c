// Every code the diagram engine reports, with its meaning: the one table of them.
// Write `Diagnostic{codes::syntax, line, column, detail}`; the code converts to its text.
#pragma once

#include <string>
#include <string_view>

namespace pw::diagram::codes {

// A Code pairs a stable id with a sentence for authors; the two conversions let it stand wherever
// a string or string_view is wanted, such as Diagnostic's code field.
struct Code {
  std::string_view id;       // "diagram/<word>"
  std::string_view meaning;  // what it tells the author
  // Only the id is copied; the meaning never travels with a diagnostic.
  operator std::string() const { return std::string(id); }
  operator std::string_view() const { return id; }
};

// ---- the source and the front door ----
inline constexpr Code limit{"diagram/limit",
                            "the source's bytes, nodes or edges are over a limit; nothing is drawn"};
// With limit and unsupported-family, one of the codes for which the diagram command drew nothing
// and exited 1 in its tests; an empty source reports it at 0:0 with detail "empty source".
inline constexpr Code unknownType{"diagram/unknown-type",
                                  "the header word names no known kind, or the source is empty"};
// info is such a kind in the command-line tests.
inline constexpr Code unsupportedFamily{
    "diagram/unsupported-family", "a known kind that this build does not draw; nothing is drawn"};
inline constexpr Code frontMatter{"diagram/front-matter",
                                  "a front-matter line that cannot be read, or no closing ---"};
inline constexpr Code directive{"diagram/directive",
                                "a %%{…}%% directive that is unknown or cannot be read"};
inline constexpr Code idPrefix{"diagram/id-prefix",
                               "the id prefix asked for is not a valid one; the default is used"};
inline constexpr Code measure{"diagram/measure",
                              "the measure callback failed; the built-in width table is used"};
inline constexpr Code theme{"diagram/theme",
                            "an unknown theme or an invalid theme colour; the default is used"};

// ---- statements ----
inline constexpr Code syntax{"diagram/syntax",
                             "a statement the kind's grammar cannot read; it is skipped"};
// Statement codes carry the statement's place; a stray third line in a pie was reported as syntax
// at 3:1 with its text as detail.
inline constexpr Code unknownReference{
    "diagram/unknown-reference", "a statement names an element that does not exist; it is skipped"};
inline constexpr Code unknownShape{"diagram/unknown-shape",
                                   "an unknown shape name; the node is drawn as a rectangle"};
inline constexpr Code attributeIgnored{"diagram/attribute-ignored",
                                       "an attribute that has no effect on this element"};
inline constexpr Code iconPlaceholder{"diagram/icon-placeholder",
                                      "icons are not loaded; a placeholder is drawn"};
inline constexpr Code imagePlaceholder{"diagram/image-placeholder",
                                       "images are not loaded; a placeholder is drawn"};
inline constexpr Code ignoredClick{"diagram/ignored-click",
                                   "click handlers and links on elements are not drawn"};
inline constexpr Code staticAnimation{"diagram/static-animation",
                                      "an animated edge is drawn still"};
inline constexpr Code unclosedSubgraph{"diagram/unclosed-subgraph",
                                       "a group opened and never closed; it ends with the source"};
inline constexpr Code unclosedBlock{"diagram/unclosed-block",
                                    "a block or box opened and never closed; it ends with the source"};
inline constexpr Code ignoredLink{"diagram/ignored-link",
                                  "a link address given for an element; it is drawn as text"};
inline constexpr Code styleDropped{"diagram/style-dropped",
                                   "a style declaration that is refused as unsafe or invalid"};

// ---- drawing ----
inline constexpr Code curve{"diagram/curve", "an unknown curve name; the line is drawn as basis"};
// Unlike most codes here, which name a fallback the drawing uses, this one leaves the edge out
// entirely.
inline constexpr Code edgeDropped{"diagram/edge-dropped",
                                  "an edge the layout cannot place (its ends lie apart); not drawn"};

// Each of the 22 codes above appears exactly once, not in declaration order; code that must go
// over every code can iterate this array.
inline constexpr Code all[] = {limit,           unknownType,     unsupportedFamily, frontMatter,
                               directive,       idPrefix,        measure,           theme,
                               syntax,          unknownReference, unknownShape,     attributeIgnored,
                               iconPlaceholder, imagePlaceholder, ignoredClick,     staticAnimation,
                               unclosedSubgraph, styleDropped,   curve,             edgeDropped,
                               ignoredLink,     unclosedBlock};

}  // namespace pw::diagram::codes
