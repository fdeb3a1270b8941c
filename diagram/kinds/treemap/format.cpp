// Value texts: a subset of the common number-format mini-language.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kinds/treemap/treemap.h"
#include "text/number_text.h"

namespace pw::diagram::treemap {

namespace {

// A parsed format. sign '-' marks only negative values; type 0 means no type letter was given and
// selects the general case in format.
struct Spec {
  char sign = '-';
  bool currency = false;
  bool comma = false;
  std::optional<int> precision;
  bool trim = false;
  char type = 0;
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::optional<Spec> read(std::string_view p) {
  // Patterns longer than 24 characters are rejected outright.
  if (p.size() > 24) return std::nullopt;
  Spec s;
  std::size_t i = 0;
  // Fields are read in a fixed order: sign, `$`, `0`, width, `,`, `.precision`, `~`, type. Any
  // characters left over at 513 reject the whole pattern.
  if (i < p.size() && (p[i] == '+' || p[i] == '-' || p[i] == '(' || p[i] == ' ')) s.sign = p[i++];
  if (i < p.size() && p[i] == '$') s.currency = (++i, true);
  if (i < p.size() && p[i] == '0') ++i;
  while (i < p.size() && isDigit(p[i])) ++i;  // a width: nothing is padded
  if (i < p.size() && p[i] == ',') s.comma = (++i, true);
  if (i < p.size() && p[i] == '.') {
    const std::size_t start = ++i;
    while (i < p.size() && isDigit(p[i])) ++i;
    // A `.` with no digits after it is invalid.
    if (i == start) return std::nullopt;
    s.precision = std::stoi(std::string(p.substr(start, i - start)));
  }
  if (i < p.size() && p[i] == '~') s.trim = (++i, true);
  if (i < p.size() && std::string_view("fdegrs%").find(p[i]) != std::string_view::npos)
    s.type = p[i++];
  if (i != p.size()) return std::nullopt;
  return s;
}

std::string printed(const char* format, int precision, double v) {
  char buffer[512];  // the largest double in full, a point and 100 decimals
  std::snprintf(buffer, sizeof buffer, format, precision, v);
  return buffer;
}

// `1.5e+03` → `1.5e+3`, as scripts write exponents.
std::string scriptExponent(std::string text) {
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  // digits skips the 'e' and the exponent's sign. Zeros are removed while another digit follows,
  // so "1e+00" becomes "1e+0".
  std::size_t digits = e + 2;
  while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
  return text;
}

std::string exponential(double v, int precision) {
  return scriptExponent(printed("%.*e", std::clamp(precision, 0, 100), v));
}

// Significant digits, fixed unless the exponent is below -6 or at least the digit count.
std::string significant(double v, int digits) {
  // For v = 0.01234 with 3 digits, the exponent is -2, so the fixed form uses 3 − 1 + 2 = 4
  // decimals and gives "0.0123". For 1234.5 with 3 digits, the exponent 3 is not below 3, so the
  // result is "1.23e+3".
  digits = std::clamp(digits, 1, 21);
  if (v == 0) return printed("%.*f", digits - 1, 0.0);
  const std::string e = exponential(v, digits - 1);
  const int exponent = std::stoi(e.substr(e.find('e') + 1));
  if (exponent < -6 || exponent >= digits) return e;
  return printed("%.*f", std::max(0, digits - 1 - exponent), v);
}

// Trailing zeros are removed only from the run of digits after the point, and the point goes too
// if nothing is left: "2.500" becomes "2.5" and "2.00" becomes "2". Anything after those digits is
// kept. Exponent forms are returned unchanged.
std::string trimZeros(std::string text) {
  if (text.find('e') != std::string::npos) return text;
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return text;
  std::size_t end = text.size();
  std::size_t stop = end;
  for (std::size_t i = point + 1; i < end && isDigit(text[i]); ++i) stop = i + 1;
  std::size_t cut = stop;
  while (cut > point + 1 && text[cut - 1] == '0') --cut;
  if (cut == point + 1) cut = point;
  return text.substr(0, cut) + text.substr(stop);
}

std::string grouped(std::string text) {
  if (text.find('e') != std::string::npos) return text;
  std::size_t end = 0;
  while (end < text.size() && isDigit(text[end])) ++end;
  // Commas go into the leading run of digits only, inserted from the right: "1234567.5" has end 7,
  // so commas go in at 4 and then 1, giving "1,234,567.5".
  for (std::size_t i = end; i > 3; i -= 3) text.insert(i - 3, ",");
  return text;
}

std::string format(const Spec& s, double value) {
  // Infinities and NaN ignore the spec entirely.
  if (!std::isfinite(value)) return decimalText(value);
  const bool negative = value < 0;
  // Digits are built from the magnitude; the sign is attached at the end.
  const double v = std::fabs(value);
  std::string body;
  std::string suffix;
  switch (s.type) {
    case 'f':
      body = printed("%.*f", std::clamp(s.precision.value_or(6), 0, 100), v);
      break;
    case '%':
      body = printed("%.*f", std::clamp(s.precision.value_or(6), 0, 100), v * 100);
      suffix = "%";
      break;
    case 'd':
      body = printed("%.*f", 0, roundHalfUp(v));
      break;
    case 'e':
      body = exponential(v, s.precision.value_or(6));
      break;
    case 'g':
    case 'r':
      body = significant(v, s.precision.value_or(6));
      break;
    case 's': {
      // Values are scaled by powers of 1000 to a prefix; the group is bounded to ±8 so it always
      // indexes this 17-entry table. For 1500 with 6 digits, group 1 gives "1.50000" followed by
      // "k".
      static constexpr const char* kPrefixes[] = {"y", "z", "a", "f", "p", "n", "\xC2\xB5", "m", "",
                                                  "k", "M", "G", "T", "P", "E", "Z", "Y"};
      const int digits = std::clamp(s.precision.value_or(6), 1, 21);
      // Powers of 1000 by multiplication, so that every build scales alike.
      int group = 0;
      double scale = 1;
      while (v != 0 && group < 8 && v >= scale * 1000) scale *= 1000, ++group;
      while (v != 0 && group > -8 && v < scale) scale /= 1000, --group;
      std::string scaled = significant(v / scale, digits);
      // Rounding may carry into the next group: 999.95 → 1000.
      if (group < 8 && std::stod(scaled) >= 1000) {
        // std::stod also reads the exponent form that significant can return, such as "1.00e+3".
        scale *= 1000;
        ++group;
        scaled = significant(v / scale, digits);
      }
      body = scaled;
      suffix = kPrefixes[group + 8];
      break;
    }
    default:
      // With no type, 12 significant digits are printed and trailing zeros trimmed, so 2.5 becomes
      // "2.5".
      body = significant(v, s.precision ? std::min(*s.precision, 21) : 12);
      body = trimZeros(body);
      break;
  }
  if (s.trim) body = trimZeros(body);
  if (s.comma) body = grouped(body);
  body += suffix;
  // A minus is shown only if a nonzero digit survives rounding, so −0.001 with ".2f" prints
  // "0.00".
  const bool shownNegative = negative && body.find_first_of("123456789") != std::string::npos;
  if (s.currency) body = "$" + body;
  // The sign goes outside the currency symbol, as in "-$5" or "($5)".
  if (shownNegative) return s.sign == '(' ? "(" + body + ")" : "-" + body;
  if (s.sign == '+') return "+" + body;
  if (s.sign == ' ') return " " + body;
  return body;
}

}  // namespace

std::function<std::string(double)> formatter(std::optional<std::string_view> pattern) {
  std::optional<Spec> spec;
  if (!pattern) {
    // With no pattern, the default is comma grouping with the general type.
    spec = read(",");
  } else if (*pattern == "$0,0") {
    // "$0,0" is read as currency, grouping and whole numbers.
    spec = read("$,d");
  } else {
    spec = read(*pattern);
  }
  // A pattern that fails to parse falls back to the default, so the returned function always
  // formats.
  if (!spec) spec = read(",");
  return [s = *spec](double v) { return format(s, v); };
}

}  // namespace pw::diagram::treemap
