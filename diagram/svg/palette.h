// Themes: the colours of a drawing, from a named theme and the diagram's themeVariables.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/diagnostic.h"
#include "source/value.h"

namespace pw::diagram {

inline constexpr std::array<std::string_view, 5> kThemes = {"default", "neutral", "dark", "forest",
                                                            "base"};
bool isThemeName(std::string_view name);

// The accepted form of a colour, or none: `#` and 3, 4, 6 or 8 hex digits; rgb()/rgba()/
// hsl()/hsla() holding only digits, signs, points, %, commas, `/` and white space (each run
// of white space becomes one space); or one word of 3 to 30 ASCII letters. A trailing
// `!important` and surrounding white space are dropped first.
std::optional<std::string> acceptColour(std::string_view value);

// A theme variable as a colour: a string accepted by acceptColour; anything else warns
// diagram/theme "LABEL: invalid colour" and gives none.
std::optional<std::string> themeColour(const Value& value, std::string_view label,
                                       Diagnostics& warnings);

// One object of themeVariables (themeVariables[name]) that a family reads its own colours from.
class ThemeGroup {
 public:
  ThemeGroup() = default;
  ThemeGroup(std::string name, Value entry);

  // The colour under `key`, or `fallback` when the key is absent, null or refused. Each key
  // is checked (and warned about) once.
  std::string colour(std::string_view key, std::string_view fallback, Diagnostics& warnings) const;
  // The raw value under `key`, or null.
  const Value* value(std::string_view key) const;

 private:
  std::string name_;
  Value entry_;
  mutable std::map<std::string, std::optional<std::string>, std::less<>> checked_;
};

// `themeVariables[name]` when that is an object, else an empty group.
ThemeGroup themeGroup(const Value& themeVariables, std::string_view name);

struct Palette {
  std::string nodeFill, nodeStroke, nodeText;
  std::string edge, edgeText, labelBg;
  std::string clusterFill, clusterStroke, clusterText;
  std::string title;
  std::string noteFill, noteStroke, noteText;
  std::string altFill;
  std::array<std::string, 8> scale;  // cycled through for sections, columns, branches

  // themeGroup of the render's themeVariables, made once per name.
  const ThemeGroup& group(std::string_view name) const;

  Value themeVariables;  // as given to `palette`

 private:
  mutable std::map<std::string, ThemeGroup, std::less<>> groups_;
};

// The palette of theme `name` with the theme variables primaryColor, primaryBorderColor,
// primaryTextColor, lineColor, textColor, edgeLabelBackground, clusterBkg, clusterBorder and
// titleColor applied. An unknown name warns diagram/theme "unknown theme NAME" and starts
// from `default`; an invalid variable warns "KEY: invalid colour" and is skipped.
Palette palette(std::string_view name, const Value& themeVariables, Diagnostics& warnings);

// A stroke width theme variable: a non-negative number, or such a number as text with an
// optional `px`, at most `max`; the fallback for anything else (or no value).
double strokeWidthVariable(const Value* value, double fallback, double max);

// Twelve colour slots for the kinds that cycle through colours: the theme variable `KEYN`
// (N = 0…11) where it is a valid colour (an invalid one warns, as themeColour does), else
// `fallback(N)`.
std::array<std::string, 12> variableSlots(const Palette& palette, std::string_view key,
                                          const std::function<std::string(std::size_t)>& fallback,
                                          Diagnostics& warnings);

}  // namespace pw::diagram
