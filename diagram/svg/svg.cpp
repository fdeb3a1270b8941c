/*
 * Escapes text for SVG attributes and content, prints numbers rounded to two decimals, and builds
 * the SVG pieces a diagram is assembled from. These pieces include the open root element,
 * multi-line labels, edge paths for each curve style, end markers, attribute lists, class lists
 * and an id check. Every coordinate goes through appendNum, so all output shares its rounding and
 * number format. Every user-supplied text goes through appendEsc.
 */
#include "svg/svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "text/codepoints.h"

namespace pw::diagram {

namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Tab, newline and carriage return are kept. The other C0 controls are not allowed in XML 1.0 and
// are dropped.
bool isRemovedControl(unsigned char b) {
  return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
}

}  // namespace

// ASCII is handled byte by byte. Longer sequences are decoded with decodeAt, and input it reports
// as kReplacementChar becomes kReplacementUtf8. The XML noncharacters U+FFFE and U+FFFF are
// dropped, and anything else is copied unchanged.
void appendEsc(std::string& out, std::string_view value) {
  std::size_t i = 0;
  while (i < value.size()) {
    const auto b = static_cast<unsigned char>(value[i]);
    if (b < 0x80) {
      switch (b) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&#39;";
          break;
        default:
          if (!isRemovedControl(b)) out += char(b);
      }
      ++i;
      continue;
    }
    std::size_t length = 0;
    const char32_t cp = decodeAt(value, i, &length);
    if (cp == kReplacementChar) {
      out += kReplacementUtf8;
    } else if (cp != 0xFFFE && cp != 0xFFFF) {
      out.append(value, i, length);
    }
    i += length;
  }
}

std::string esc(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  appendEsc(out, value);
  return out;
}

// The value is rounded half up to two decimals first. Example: 12.125 becomes 1212.5, then 1213,
// then "12.13". Anything that rounds to zero, -0 included, prints as "0". NaN and the infinities
// use script spellings.
void appendNum(std::string& out, double value) {
  const double rounded = roundHalfUp(value * 100) / 100;
  if (rounded == 0) {
    out += '0';
    return;
  }
  if (std::isnan(rounded)) {
    out += "NaN";
    return;
  }
  if (std::isinf(rounded)) {
    out += rounded > 0 ? "Infinity" : "-Infinity";
    return;
  }
  // Shortest digits, then placed as a script prints numbers: plain decimals from 1e-6 up to
  // 1e21, an exponent outside.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::scientific);
  const std::string_view text(buffer, std::size_t(result.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  const bool negative = mantissa[0] == '-';
  if (negative) mantissa.remove_prefix(1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  // The plus sign is skipped because from_chars does not accept a leading '+'.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  const int k = int(digits.size());
  const int n = exponent + 1;  // position of the decimal point after the first digit
  if (negative) out += '-';
  // Example: 1500 gives "1.5e+03", so digits = "15", k = 2 and n = 4, which prints "1500". For
  // 12.13, n = 2 takes the next branch to give "12.13". For 0.05, n = -1 prints "0.05". After
  // rounding, no nonzero value is below 0.01, so the exponent branch only serves values of 1e21
  // and up.
  if (k <= n && n <= 21) {
    out += digits;
    out.append(std::size_t(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, std::size_t(n));
    out += '.';
    out.append(digits, std::size_t(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(std::size_t(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    out += std::to_string(n - 1 >= 0 ? n - 1 : 1 - n);
  }
}

// The tag is left open so the caller can add attributes before closing it.
void appendRectOpen(std::string& out, double x, double y, double width, double height) {
  out += R"(<rect x=")";
  appendNum(out, x);
  out += R"(" y=")";
  appendNum(out, y);
  out += R"(" width=")";
  appendNum(out, width);
  out += R"(" height=")";
  appendNum(out, height);
  out += '"';
}

std::string num(double value) {
  std::string out;
  appendNum(out, value);
  return out;
}

// Sizes are clamped to at least 1. The root element is returned unclosed, so the caller appends
// the content and the closing tag.
std::string open(const SvgFrame& frame) {
  const double width = std::max(1.0, frame.width);
  const double height = std::max(1.0, frame.height);
  std::string out = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )";
  appendNum(out, width);
  out += ' ';
  appendNum(out, height);
  out += R"(" width=")";
  appendNum(out, width);
  out += R"(" height=")";
  appendNum(out, height);
  out += R"(" role="img" aria-roledescription=")";
  appendEsc(out, frame.roledescription);
  // A picture needs a name; without a title to give one, a screen reader would say nothing.
  if (frame.title.empty()) out += R"(" aria-label="Diagram)";
  out += R"(" class="zel-diagram zel-diagram-)";
  appendEsc(out, frame.family);
  out += " zel-theme-";
  appendEsc(out, frame.theme);
  out += R"(" font-family="Arial, Liberation Sans, Helvetica, sans-serif" font-size=")";
  appendNum(out, frame.fontSize);
  out += R"(">)";
  if (!frame.title.empty()) {
    out += "<title>";
    appendEsc(out, frame.title);
    out += "</title>";
  }
  if (!frame.desc.empty()) {
    out += "<desc>";
    appendEsc(out, frame.desc);
    out += "</desc>";
  }
  return out;
}

namespace {

void appendRunStyle(std::string& out, const Run& run) {
  if (run.bold) out += R"( font-weight="bold")";
  if (run.italic) out += R"( font-style="italic")";
}

}  // namespace

// An empty block gives an empty string. The lines are centred on y: three lines of height 20 at y
// = 100 sit at 80, 100 and 120. Each line's tspan repeats x so the line starts again at the
// anchor. The first run's attributes and text close that line's tspan, and later runs follow as
// sibling tspans.
std::string textAt(const TextBlock& block, double x, double y, std::string_view extra,
                   std::string_view anchor) {
  if (block.lines.empty()) return {};
  const double h = block.lineHeight;
  const double y0 = y - double(block.lines.size() - 1) * h / 2;
  std::string xText = num(x);
  std::string out = R"(<text x=")";
  out += xText;
  out += R"(" y=")";
  appendNum(out, y0);
  out += R"(" text-anchor=")";
  appendEsc(out, anchor);
  out += R"(" dominant-baseline="central")";
  out += extra;
  out += '>';
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    const TextLine& line = block.lines[i];
    out += R"(<tspan x=")";
    out += xText;
    out += R"(" y=")";
    appendNum(out, y0 + double(i) * h);
    out += '"';
    if (line.runs.empty()) {
      out += "></tspan>";
      continue;
    }
    for (std::size_t r = 0; r < line.runs.size(); ++r) {
      if (r > 0) out += "<tspan";
      appendRunStyle(out, line.runs[r]);
      out += '>';
      appendEsc(out, line.runs[r].text);
      out += "</tspan>";
    }
  }
  out += "</text>";
  return out;
}

namespace {

void appendPoint(std::string& out, double x, double y) {
  appendNum(out, x);
  out += ',';
  appendNum(out, y);
}

}  // namespace

// Fewer than two points give an empty path. Exactly two points are always joined straight,
// whatever the curve.
std::string curvePath(std::span<const Point> points, std::string_view curve) {
  std::string out;
  if (points.size() < 2) return out;
  out += 'M';
  appendPoint(out, points[0].x, points[0].y);
  if (curve == "linear" || points.size() == 2) {
    for (std::size_t i = 1; i < points.size(); ++i) {
      out += 'L';
      appendPoint(out, points[i].x, points[i].y);
    }
    return out;
  }
  if (curve == "step" || curve == "stepBefore" || curve == "stepAfter") {
    for (std::size_t i = 1; i < points.size(); ++i) {
      const Point& a = points[i - 1];
      const Point& b = points[i];
      // "step" turns at the midpoint x. "stepBefore" moves vertically first, and "stepAfter" moves
      // horizontally first.
      if (curve == "step") {
        const double m = (a.x + b.x) / 2;
        out += 'L';
        appendPoint(out, m, a.y);
        out += 'L';
        appendPoint(out, m, b.y);
      } else if (curve == "stepBefore") {
        out += 'L';
        appendPoint(out, a.x, b.y);
      } else {
        out += 'L';
        appendPoint(out, b.x, a.y);
      }
      out += 'L';
      appendPoint(out, b.x, b.y);
    }
    return out;
  }
  // Uniform cubic B-spline clamped to the first and last point.
  double x0 = points[0].x, y0 = points[0].y, x1 = points[1].x, y1 = points[1].y;
  out += 'L';
  appendPoint(out, (5 * x0 + x1) / 6, (5 * y0 + y1) / 6);
  auto segment = [&](double x, double y) {
    out += 'C';
    appendPoint(out, (2 * x0 + x1) / 3, (2 * y0 + y1) / 3);
    out += ' ';
    appendPoint(out, (x0 + 2 * x1) / 3, (y0 + 2 * y1) / 3);
    out += ' ';
    appendPoint(out, (x0 + 4 * x1 + x) / 6, (y0 + 4 * y1 + y) / 6);
    x0 = x1;
    y0 = y1;
    x1 = x;
    y1 = y;
  };
  for (std::size_t i = 2; i < points.size(); ++i) segment(points[i].x, points[i].y);
  segment(x1, y1);
  out += 'L';
  appendPoint(out, points.back().x, points.back().y);
  return out;
}

// Kinds other than "arrow" and "circle" get two crossing strokes. refX places the point of the
// drawing that sits on the path end. auto-start-reverse lets one marker serve both ends of an
// edge.
std::string headMarker(std::string_view id, std::string_view kind, std::string_view colour) {
  std::string_view refX = "9";
  std::string_view before = R"(<path d="M1,1L9,9M1,9L9,1" fill="none" stroke=")";
  std::string_view after = R"(" stroke-width="2"/>)";
  if (kind == "arrow") {
    refX = "6";
    before = R"(<path d="M0,0L10,5L0,10z" fill=")";
    after = R"("/>)";
  } else if (kind == "circle") {
    refX = "9.5";
    before = R"(<circle cx="5" cy="5" r="4.5" fill=")";
    after = R"("/>)";
  }
  std::string out = R"(<marker id=")";
  appendEsc(out, id);
  out += R"(" viewBox="0 0 10 10" refY="5" markerUnits="userSpaceOnUse" markerWidth="10" )";
  out += R"(markerHeight="10" orient="auto-start-reverse" refX=")";
  out += refX;
  out += R"(">)";
  out += before;
  appendEsc(out, colour);
  out += after;
  out += "</marker>";
  return out;
}

// Attributes are written in the order given, and absent names are skipped. Each is prefixed by a
// space so the result follows an element name directly. Values are escaped, but names are written
// as given.
std::string attrs(const StyleMap& map, std::span<const std::string_view> order) {
  std::string out;
  for (std::string_view name : order) {
    const auto it = map.find(name);
    if (it == map.end()) continue;
    out += ' ';
    out += name;
    out += R"(=")";
    appendEsc(out, it->second);
    out += '"';
  }
  return out;
}

namespace {

// The name must be at most 64 ASCII characters. It starts with a letter or underscore and
// continues with letters, digits, underscore or hyphen.
bool isClassName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  const char first = name[0];
  if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_')) {
    return false;
  }
  return std::all_of(name.begin() + 1, name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

}  // namespace

// The own names come first and are always kept. A user name is added only when it is well formed,
// not reserved and not already listed. The result is space-separated in that order.
std::string classList(std::span<const std::string_view> own, std::span<const std::string> user,
                      std::span<const std::string_view> reserved) {
  std::vector<std::string_view> names(own.begin(), own.end());
  for (const std::string& name : user) {
    if (!isClassName(name)) continue;
    if (std::find(reserved.begin(), reserved.end(), name) != reserved.end()) continue;
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
  }
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += ' ';
    out += name;
  }
  return out;
}

// 1 to 120 letters, digits, `_`, `.` and `-`.
bool isPlainId(std::string_view id) {
  // n counts code points rather than bytes, so the 120 limit applies to characters. An empty id
  // leaves n = 0 and fails.
  std::size_t n = 0;
  for (std::size_t i = 0; i < id.size(); ++n) {
    std::size_t length = 0;
    const char32_t cp = decodeAt(id, i, &length);
    if (!(isLetterOrDigit(cp) || cp == '_' || cp == '.' || cp == '-')) return false;
    i += length;
  }
  return n >= 1 && n <= 120;
}

}  // namespace pw::diagram
