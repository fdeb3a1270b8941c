// Floating-point std::to_chars and std::from_chars for the WebAssembly build only: the C++
// library of Debian's Emscripten declares them but ships no implementation, and the core
// writes and reads every number with them. Force-included (-include) into each file of that
// build; the native builds use their library's own.
//
// Shortest round trip: the fewest significant digits that read back as the same double,
// correctly rounded. Libraries that search exactly (Ryu) can, right at a power of two, find a
// 16-digit representation that is not the correctly rounded one; this search then gives 17
// digits. Both read back as the same double.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#ifdef __EMSCRIPTEN__
// The host's own number formatting and reading (compat/charconv_float_js.cpp): JavaScript
// writes the shortest round trip and reads correctly rounded, and, unlike this C library's
// printf and strtod (which compute in software 128-bit floating point here), quickly.
extern "C" int pw_compat_shortest(double magnitude, char* out);  // "d.ddde+X", its length
extern "C" double pw_compat_read(const char* text, int length);
#endif

namespace pw::compat {

struct Decimal {
  char digits[24];  // significant digits, no point
  int count = 0;
  int exponent = 0;  // of the first digit: value = d.ddd × 10^exponent
};

// Whole numbers below 2^53 are their own digits. Otherwise (in C): 15 significant digits read back
// as the same double exactly when some shorter form does, and then they are that form padded
// with zeros (15-digit steps are wider than the double's own), so one try settles most
// numbers; 16 and 17 digits cover the rest.
inline Decimal shortestDecimal(double magnitude) {
  Decimal d;
  char text[40];
  if (magnitude < 9007199254740992.0 && magnitude == std::floor(magnitude)) {
    const auto end = std::to_chars(text, text + sizeof text, static_cast<unsigned long long>(magnitude)).ptr;
    for (const char* p = text; p != end; ++p) d.digits[d.count++] = *p;
    d.exponent = static_cast<int>(end - text) - 1;
  } else {
#ifdef __EMSCRIPTEN__
    text[pw_compat_shortest(magnitude, text)] = '\0';
#else
    for (int precision = 15; precision <= 17; ++precision) {
      std::snprintf(text, sizeof text, "%.*e", precision - 1, magnitude);
      if (precision == 17 || std::strtod(text, nullptr) == magnitude) break;
    }
#endif
    const char* p = text;
    for (; *p != 'e'; ++p)
      if (*p != '.') d.digits[d.count++] = *p;
    d.exponent = std::atoi(p + 1);
  }
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  return d;
}

inline std::string scientificText(const Decimal& d) {
  std::string out(1, d.digits[0]);
  if (d.count > 1) {
    out += '.';
    out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
  }
  const int e = d.exponent < 0 ? -d.exponent : d.exponent;
  out += d.exponent < 0 ? "e-" : "e+";
  if (e >= 100) out += static_cast<char>('0' + e / 100);
  out += static_cast<char>('0' + e / 10 % 10);
  out += static_cast<char>('0' + e % 10);
  return out;
}

// An integer part longer than the shortest digits is written exactly, not padded with
// zeros: as long either way, and the exact digits are the closest.
inline std::string fixedText(const Decimal& d, double magnitude) {
  const std::string digits(d.digits, static_cast<std::size_t>(d.count));
  if (d.exponent < 0) return "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + digits;
  const auto whole = static_cast<std::size_t>(d.exponent + 1);
  if (whole > digits.size()) {
    std::string exact(whole + 1, '\0');
    std::snprintf(exact.data(), exact.size(), "%.0f", magnitude);
    exact.pop_back();
    return exact;
  }
  if (whole == digits.size()) return digits;
  return digits.substr(0, whole) + "." + digits.substr(whole);
}

inline std::to_chars_result put(char* first, char* last, const std::string& text) {
  if (text.size() > static_cast<std::size_t>(last - first)) return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc()};
}

// Shortest form; `fmt` general picks the shorter of fixed and scientific, fixed on a tie.
inline std::to_chars_result toCharsShortest(char* first, char* last, double value,
                                            std::chars_format fmt) {
  std::string sign = std::signbit(value) ? "-" : "";
  if (std::isnan(value)) return put(first, last, sign + "nan");
  if (std::isinf(value)) return put(first, last, sign + "inf");
  if (value == 0) {
    return put(first, last, sign + (fmt == std::chars_format::scientific ? "0e+00" : "0"));
  }
  const double magnitude = std::fabs(value);
  const Decimal d = shortestDecimal(magnitude);
  if (fmt == std::chars_format::scientific) return put(first, last, sign + scientificText(d));
  if (fmt == std::chars_format::fixed) return put(first, last, sign + fixedText(d, magnitude));
  const std::string fixed = fixedText(d, magnitude);
  const std::string scientific = scientificText(d);
  return put(first, last, sign + (scientific.size() < fixed.size() ? scientific : fixed));
}

inline std::to_chars_result toCharsPrecision(char* first, char* last, double value,
                                             std::chars_format fmt, int precision) {
  const char* conversion = fmt == std::chars_format::fixed        ? "%.*f"
                           : fmt == std::chars_format::scientific ? "%.*e"
                                                                  : "%.*g";
  const int size = std::snprintf(nullptr, 0, conversion, precision, value);
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), conversion, precision, value);
  text.pop_back();
  return put(first, last, text);
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline bool startsNoCase(const char* p, const char* last, const char* word) {
  for (; *word; ++word, ++p)
    if (p == last || (*p | 0x20) != *word) return false;
  return true;
}

// The general and fixed forms: an optional minus, digits with an optional point, and (not
// for fixed) an exponent; or inf, infinity, nan. No leading space or plus, as from_chars.
inline std::from_chars_result fromChars(const char* first, const char* last, double& value,
                                        std::chars_format fmt) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  if (startsNoCase(p, last, "inf")) {
    const char* end = startsNoCase(p, last, "infinity") ? p + 8 : p + 3;
    value = negative ? -HUGE_VAL : HUGE_VAL;
    return {end, std::errc()};
  }
  if (startsNoCase(p, last, "nan")) {
    value = negative ? -std::nan("") : std::nan("");
    return {p + 3, std::errc()};
  }
  bool digits = false;
  while (p != last && isDigit(*p)) ++p, digits = true;
  if (p != last && *p == '.') {
    ++p;
    while (p != last && isDigit(*p)) ++p, digits = true;
  }
  if (!digits) return {first, std::errc::invalid_argument};
  if (fmt != std::chars_format::fixed && p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && isDigit(*q)) {
      while (q != last && isDigit(*q)) ++q;
      p = q;
    }
  }
#ifdef __EMSCRIPTEN__
  const double parsed = pw_compat_read(first, static_cast<int>(p - first));
  bool nonzero = false;
  for (const char* c = first; c != p && *c != 'e' && *c != 'E'; ++c) nonzero |= *c >= '1' && *c <= '9';
  if (std::isinf(parsed) || (parsed == 0 && nonzero)) return {p, std::errc::result_out_of_range};
#else
  const std::string text(first, p);
  errno = 0;
  const double parsed = std::strtod(text.c_str(), nullptr);
  if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) return {p, std::errc::result_out_of_range};
#endif
  value = parsed;
  return {p, std::errc()};
}

}  // namespace pw::compat

#ifdef __EMSCRIPTEN__
namespace std {

inline to_chars_result to_chars(char* first, char* last, double value) {
  return pw::compat::toCharsShortest(first, last, value, chars_format::general);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt) {
  return pw::compat::toCharsShortest(first, last, value, fmt);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt,
                                int precision) {
  return pw::compat::toCharsPrecision(first, last, value, fmt, precision);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
  return pw::compat::fromChars(first, last, value, fmt);
}

}  // namespace std
#endif
