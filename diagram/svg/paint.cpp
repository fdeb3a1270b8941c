/*
 * Turns user style declarations into checked SVG attribute text. paintOf lowercases each property
 * and routes it to one validator (colour, pixel size, dash list, opacity, font weight or style).
 * It stores the accepted text in the shape or text map of a Paint and warns for anything refused.
 * Afterwards it derives the bold, italic and size fields from the text map. Every helper in the
 * anonymous namespace returns nullopt to mean refused.
 */
#include "svg/paint.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "diagnostics/codes.h"
#include "svg/palette.h"
#include "text/codepoints.h"

namespace pw::diagram {

namespace {

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  return out;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// `digits[.digits]` or `.digits`, the whole of `s`.
std::optional<double> plainDecimal(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isDigit(s[i])) ++i;
  const std::size_t whole = i;
  if (i < s.size() && s[i] == '.') {
    const std::size_t fractionStart = ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
    // A point with no digits after it is refused, so "5." and "." fail. ".5" passes because the
    // whole part may be empty when a fraction follows.
    if (i == fractionStart) return std::nullopt;
  } else if (whole == 0) {
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

// A decimal with an optional minus sign and an optional `px` unit.
std::optional<double> pixels(std::string_view s) {
  s = trimSpace(s);
  // The unit is matched in any case and removed before the sign is read, so "-2PX" gives -2. A
  // space left between number and unit makes plainDecimal refuse.
  if (s.size() >= 2 && lowerAscii(s.substr(s.size() - 2)) == "px") s.remove_suffix(2);
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  const auto value = plainDecimal(s);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

std::optional<std::string> clamped(std::optional<double> value, double low, double high) {
  if (!value) return std::nullopt;
  return num(std::clamp(*value, low, high));
}

std::optional<std::string> dashArray(std::string_view value) {
  std::string text;
  // Every `px`, in any case, is deleted wherever it occurs, so "4px,2px" is read as "4,2".
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (i + 1 < value.size() && (value[i] == 'p' || value[i] == 'P') &&
        (value[i + 1] == 'x' || value[i + 1] == 'X')) {
      ++i;
      continue;
    }
    text += value[i];
  }
  std::string out;
  int count = 0;
  std::size_t i = 0;
  // Commas, spaces and the ASCII controls from tab to carriage return all separate numbers, and a
  // run of them counts as one.
  auto separator = [](char c) { return c == ',' || c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < text.size()) {
    if (separator(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && !separator(text[i])) {
      if (!isDigit(text[i]) && text[i] != '.') return std::nullopt;
      ++i;
    }
    double number = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + i;
    const auto result = std::from_chars(first, last, number);
    // Each number must convert fully and be finite and at most 1000, and a 17th number refuses the
    // whole list. Accepted numbers are rejoined with single spaces, so "5, 3" becomes "5 3".
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(number) || number > 1000 ||
        ++count > 16) {
      return std::nullopt;
    }
    if (!out.empty()) out += ' ';
    out += num(number);
  }
  if (count == 0) return std::nullopt;
  return out;
}

std::optional<std::string> fontWeight(std::string_view value) {
  std::string weight = lowerAscii(trimSpace(value));
  if (weight == "normal" || weight == "bold" || weight == "bolder" || weight == "lighter") {
    return weight;
  }
  // A numeric weight must be exactly a digit 1 to 9 followed by "00". So "100" to "900" pass,
  // while "950" and "1000" are refused.
  if (weight.size() == 3 && weight[0] >= '1' && weight[0] <= '9' && weight[1] == '0' &&
      weight[2] == '0') {
    return weight;
  }
  return std::nullopt;
}

std::optional<std::string> fontStyle(std::string_view value) {
  std::string style = lowerAscii(trimSpace(value));
  if (style == "normal" || style == "italic" || style == "oblique") return style;
  return std::nullopt;
}

}  // namespace

Paint paintOf(std::span<const StyleDecl> declarations, Diagnostics& warnings,
              const PaintContext& context) {
  Paint paint;
  for (const StyleDecl& declaration : declarations) {
    const std::string prop = lowerAscii(declaration.prop);
    const std::string_view value = declaration.value;
    if (context.edge && prop == "fill") continue;
    StyleMap* target = &paint.shape;
    std::string_view attribute = prop;
    std::optional<std::string> accepted;
    if (prop == "fill" || prop == "stroke") {
      accepted = acceptColour(value);
    } else if (prop == "stroke-width") {
      accepted = clamped(pixels(value), 0, 50);
    } else if (prop == "stroke-dasharray") {
      accepted = dashArray(value);
    } else if (prop == "opacity" || prop == "fill-opacity" || prop == "stroke-opacity") {
      accepted = clamped(plainDecimal(trimSpace(value)), 0, 1);
    } else if (prop == "color") {
      target = &paint.text;
      attribute = "fill";
      accepted = acceptColour(value);
    } else if (prop == "font-weight") {
      target = &paint.text;
      accepted = fontWeight(value);
    } else if (prop == "font-style") {
      target = &paint.text;
      accepted = fontStyle(value);
    } else if (prop == "font-size") {
      target = &paint.text;
      accepted = clamped(pixels(value), 4, 96);
    }
    // An unknown property never sets accepted, so it gets the same warning as a refused value. The
    // message keeps the property as written, not lowercased, and cuts the value to 40 units.
    if (!accepted) {
      warnings.push_back(Diagnostic{codes::styleDropped, context.line, context.column,
                                    declaration.prop + ": " + cutUnits(value, 40)});
      continue;
    }
    (*target)[std::string(attribute)] = std::move(*accepted);
  }

  if (const auto it = paint.text.find("font-weight"); it != paint.text.end()) {
    const std::string& weight = it->second;
    // A stored weight has passed fontWeight, so a leading digit means three digits and the string
    // comparison orders them numerically: "600" to "900" are bold, "500" is not.
    paint.bold = weight == "bold" || weight == "bolder" || (isDigit(weight[0]) && weight >= "600");
  }
  if (const auto it = paint.text.find("font-style"); it != paint.text.end()) {
    paint.italic = it->second == "italic" || it->second == "oblique";
  }
  if (const auto it = paint.text.find("font-size"); it != paint.text.end()) {
    double size = 0;
    std::from_chars(it->second.data(), it->second.data() + it->second.size(), size);
    paint.size = size;
  }
  return paint;
}

}  // namespace pw::diagram
