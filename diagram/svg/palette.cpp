/*
 * Builds the colours of a render and validates user colours. palette copies one row of the
 * built-in theme table into the Palette members through the member pointers in kFields, then
 * applies the top-level variables in kOverrides. Per-family objects of themeVariables are read
 * later through Palette::group, which caches one ThemeGroup per name. Each ThemeGroup caches the
 * check of each key, so a bad colour warns at most once per group and key. Every user colour here
 * passes through acceptColour.
 */
#include "svg/palette.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "diagnostics/codes.h"
#include "text/codepoints.h"

namespace pw::diagram {

namespace {

struct ThemeColours {
  std::string_view name;
  std::array<std::string_view, 14> fields;  // in kFields order
  std::array<std::string_view, 8> scale;
};

using Field = std::string Palette::*;
constexpr std::array<Field, 14> kFields = {
    &Palette::nodeFill,    &Palette::nodeStroke, &Palette::nodeText,    &Palette::edge,
    &Palette::edgeText,    &Palette::labelBg,    &Palette::clusterFill, &Palette::clusterStroke,
    &Palette::clusterText, &Palette::title,      &Palette::noteFill,    &Palette::noteStroke,
    &Palette::noteText,    &Palette::altFill};

// The first row is what palette falls back to for an unknown name. The row names are the same as
// kThemes in the header, which isThemeName searches instead of this table.
constexpr ThemeColours kThemeColours[] = {
    {"default",
     {"#ECECFF", "#9370DB", "#333333", "#333333", "#333333", "#E8E8E8", "#FFFFDE", "#AAAA33",
      "#333333", "#333333", "#FFF5AD", "#AAAA33", "#333333", "#F4F4F4"},
     {"#ECECFF", "#FFFFDE", "#E0F2E0", "#FFE4E1", "#E0F0FF", "#FFF0D0", "#F0E0FF", "#E0FFF8"}},
    {"neutral",
     {"#EEEEEE", "#999999", "#333333", "#666666", "#333333", "#FFFFFF", "#F7F7F7", "#BBBBBB",
      "#333333", "#333333", "#F4F4F4", "#999999", "#333333", "#FAFAFA"},
     {"#EEEEEE", "#E0E0E0", "#F5F5F5", "#D9D9D9", "#EBEBEB", "#E5E5E5", "#F0F0F0", "#DDDDDD"}},
    {"dark",
     {"#1F2020", "#CCCCCC", "#E6E6E6", "#D3D3D3", "#E6E6E6", "#585858", "#333333", "#666666",
      "#F9FFFE", "#F9FFFE", "#4A4A2E", "#AAAA66", "#E6E6E6", "#2A2A2A"},
     {"#1F2020", "#3A3A22", "#1E3A28", "#3A1E28", "#1E2E44", "#40321A", "#2E1E44", "#1A3A3A"}},
    {"forest",
     {"#CDE498", "#13540C", "#000000", "#008000", "#000000", "#E8E8E8", "#CDFFB2", "#6EAA49",
      "#000000", "#000000", "#FFF5AD", "#6EAA49", "#000000", "#F0FFE8"},
     {"#CDE498", "#CDFFB2", "#E8F5C8", "#D8F0B0", "#C0E8A0", "#E0F8D0", "#B8E0A0", "#F0FFD8"}},
    {"base",
     {"#FFF4DD", "#C9A14A", "#333333", "#333333", "#333333", "#E8E8E8", "#FFFFDE", "#AAAA33",
      "#333333", "#333333", "#FFF5AD", "#C9A14A", "#333333", "#FFFAF0"},
     {"#FFF4DD", "#FFFFDE", "#F4E8D0", "#FFEED8", "#F8F0E0", "#FFE8C8", "#F0E8D8", "#FFF8E8"}},
};

struct Override {
  std::string_view variable;
  Field field;
};
// Only these nine variables are applied at top level. title, the note colours, altFill and the
// scale always come from the theme row.
constexpr Override kOverrides[] = {
    {"primaryColor", &Palette::nodeFill},     {"primaryBorderColor", &Palette::nodeStroke},
    {"primaryTextColor", &Palette::nodeText}, {"lineColor", &Palette::edge},
    {"textColor", &Palette::edgeText},        {"edgeLabelBackground", &Palette::labelBg},
    {"clusterBkg", &Palette::clusterFill},    {"clusterBorder", &Palette::clusterStroke},
    {"titleColor", &Palette::clusterText},
};

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool endsWithNoCase(std::string_view s, std::string_view lowerSuffix) {
  if (s.size() < lowerSuffix.size()) return false;
  const std::string_view tail = s.substr(s.size() - lowerSuffix.size());
  // The suffix must already be lower case; only the characters of s are folded, so "!IMPORTANT"
  // matches "!important".
  return std::equal(tail.begin(), tail.end(), lowerSuffix.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
  });
}

// rgb(…)/rgba(…)/hsl(…)/hsla(…) with the runs of white space inside collapsed.
std::optional<std::string> acceptColourFunction(std::string_view s) {
  const std::size_t paren = s.find('(');
  // acceptColour returns early on an empty string, so s is never empty here and s.back() is in
  // range. The function name is compared in any case but copied as written.
  if (paren == std::string_view::npos || s.back() != ')') return std::nullopt;
  std::string name(s.substr(0, paren));
  for (char& c : name) c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  if (name != "rgb" && name != "rgba" && name != "hsl" && name != "hsla") return std::nullopt;
  const std::string_view inside = s.substr(paren + 1, s.size() - paren - 2);
  std::string out(s.substr(0, paren + 1));
  bool inSpace = false;
  for (std::size_t i = 0; i < inside.size();) {
    std::size_t length = 0;
    const char32_t cp = decodeAt(inside, i, &length);
    i += length;
    if (isSpace(cp)) {
      inSpace = true;
      continue;
    }
    const bool allowed = (cp >= '0' && cp <= '9') || cp == '+' || cp == '-' || cp == '.' ||
                         cp == '%' || cp == ',' || cp == '/';
    if (!allowed) return std::nullopt;
    // A pending space is emitted only before the next kept character, and once more before ')' for
    // trailing space. For example, "rgb( 1,  2 )" becomes "rgb( 1, 2 )".
    if (inSpace) out += ' ';
    inSpace = false;
    out += char(cp);
  }
  if (inSpace) out += ' ';
  out += ')';
  return out;
}

}  // namespace

bool isThemeName(std::string_view name) {
  return std::find(kThemes.begin(), kThemes.end(), name) != kThemes.end();
}

std::optional<std::string> acceptColour(std::string_view value) {
  std::string_view s = trimSpace(value);
  // 10 is the length of "!important". The remainder is trimmed again, so "red !important" yields
  // "red".
  if (endsWithNoCase(s, "!important")) s = trimSpace(s.substr(0, s.size() - 10));
  if (s.empty()) return std::nullopt;
  if (s[0] == '#') {
    const std::size_t digits = s.size() - 1;
    if ((digits == 3 || digits == 4 || digits == 6 || digits == 8) &&
        std::all_of(s.begin() + 1, s.end(), isHexDigit)) {
      return std::string(s);
    }
    return std::nullopt;
  }
  if (s.find('(') != std::string_view::npos) return acceptColourFunction(s);
  if (s.size() >= 3 && s.size() <= 30 && std::all_of(s.begin(), s.end(), isAsciiLetter)) {
    return std::string(s);
  }
  return std::nullopt;
}

std::optional<std::string> themeColour(const Value& value, std::string_view label,
                                       Diagnostics& warnings) {
  // A number is looked at like a string, but digits alone are never a colour.
  if (value.isString()) {
    if (auto colour = acceptColour(value.asString())) return colour;
  }
  warnings.push_back(Diagnostic{codes::theme, 0, 0, cutUnits(label, 60) + ": invalid colour"});
  return std::nullopt;
}

ThemeGroup::ThemeGroup(std::string name, Value entry)
    : name_(std::move(name)), entry_(std::move(entry)) {}

const Value* ThemeGroup::value(std::string_view key) const {
  return entry_.find(key);
}

std::string ThemeGroup::colour(std::string_view key, std::string_view fallback,
                               Diagnostics& warnings) const {
  const Value* raw = entry_.find(key);
  if (!raw || raw->isNull()) return std::string(fallback);
  auto it = checked_.find(key);
  if (it == checked_.end()) {
    std::string label = name_;
    label += '.';
    label += key;
    // The first lookup of a key checks it, warning with the label GROUP.KEY, and caches the result
    // in the mutable map, with a refused value cached as nullopt. Later calls on this const group
    // neither check nor warn again.
    it = checked_.emplace(std::string(key), themeColour(*raw, label, warnings)).first;
  }
  return it->second ? *it->second : std::string(fallback);
}

ThemeGroup themeGroup(const Value& themeVariables, std::string_view name) {
  const Value* entry = themeVariables.find(name);
  return ThemeGroup(std::string(name), entry && entry->isObject() ? *entry : Value::object());
}

const ThemeGroup& Palette::group(std::string_view name) const {
  auto it = groups_.find(name);
  if (it == groups_.end()) {
    // Groups are built lazily from this palette's own copy of themeVariables and then kept. Their
    // check caches, and with them the once-only warnings, last as long as the palette.
    it = groups_.emplace(std::string(name), themeGroup(themeVariables, name)).first;
  }
  return it->second;
}

Palette palette(std::string_view name, const Value& themeVariables, Diagnostics& warnings) {
  const ThemeColours* theme = &kThemeColours[0];
  for (const ThemeColours& candidate : kThemeColours) {
    // The loop keeps the last match. With no match, theme stays on the first row, and the name
    // comparison below detects that case and warns.
    if (candidate.name == name) theme = &candidate;
  }
  if (theme->name != name) {
    warnings.push_back(Diagnostic{codes::theme, 0, 0, "unknown theme " + cutUnits(name, 40)});
  }
  Palette result;
  for (std::size_t i = 0; i < kFields.size(); ++i) result.*kFields[i] = theme->fields[i];
  for (std::size_t i = 0; i < theme->scale.size(); ++i) result.scale[i] = theme->scale[i];
  for (const Override& mapping : kOverrides) {
    const Value* value = themeVariables.find(mapping.variable);
    // An absent variable is skipped silently. A present one that is not an accepted string,
    // including null or a number, warns.
    if (!value) continue;
    std::optional<std::string> colour;
    if (value->isString()) colour = acceptColour(value->asString());
    if (colour) {
      result.*mapping.field = std::move(*colour);
    } else {
      warnings.push_back(
          Diagnostic{codes::theme, 0, 0, std::string(mapping.variable) + ": invalid colour"});
    }
  }
  result.themeVariables = themeVariables.isObject() ? themeVariables : Value::object();
  return result;
}

double strokeWidthVariable(const Value* value, double fallback, double max) {
  if (!value) return fallback;
  // -1 stands for no usable width. It is kept for values that are neither number nor string, and
  // reset for text that does not convert fully; either way the fallback is returned.
  double width = -1;
  if (value->isNumber()) {
    width = value->asNumber();
  } else if (value->isString()) {
    std::string_view s = trimSpace(value->asString());
    // The unit is removed only in lower case: "3px" gives 3, but for "3PX" from_chars stops before
    // the unit and the fallback is returned.
    if (s.ends_with("px")) s.remove_suffix(2);
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), width);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) width = -1;
  }
  if (!std::isfinite(width) || width < 0) return fallback;
  // Negative and non-finite widths give the fallback, while large ones are capped: with max 10,
  // "25px" gives 10.
  return std::min(width, max);
}

std::array<std::string, 12> variableSlots(const Palette& palette, std::string_view key,
                                          const std::function<std::string(std::size_t)>& fallback,
                                          Diagnostics& warnings) {
  std::array<std::string, 12> out;
  for (std::size_t n = 0; n < out.size(); ++n) {
    const std::string name = std::string(key) + std::to_string(n);
    const Value* v = palette.themeVariables.find(name);
    std::optional<std::string> colour;
    // An absent or null slot takes fallback(n) silently. A present value that is refused warns
    // under its variable name, such as "k3" for key "k", and also takes the fallback.
    if (v && !v->isNull()) colour = themeColour(*v, name, warnings);
    out[n] = colour ? *colour : fallback(n);
  }
  return out;
}

}  // namespace pw::diagram
