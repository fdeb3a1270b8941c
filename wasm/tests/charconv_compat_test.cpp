// The WebAssembly build's floating-point conversions against the native library's.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "../compat/charconv_float.h"

namespace {

// The reference writer is std::to_chars. Form 0 calls the overload with no format, form 1 uses
// fixed and form 2 scientific, and a precision is passed only when one is given.
std::string native(double v, int form, int precision = -1) {
  char buf[400];
  std::to_chars_result r;
  if (form == 0) r = std::to_chars(buf, buf + sizeof buf, v);
  else if (precision < 0) r = std::to_chars(buf, buf + sizeof buf, v, form == 1 ? std::chars_format::fixed : std::chars_format::scientific);
  else r = std::to_chars(buf, buf + sizeof buf, v, form == 1 ? std::chars_format::fixed : std::chars_format::scientific, precision);
  return std::string(buf, r.ptr);
}

std::string compat(double v, int form, int precision = -1) {
  char buf[400];
  std::to_chars_result r;
  // Form 0 becomes chars_format::general here, and is checked against the native overload that
  // takes no format.
  const auto fmt = form == 0 ? std::chars_format::general : form == 1 ? std::chars_format::fixed : std::chars_format::scientific;
  r = precision < 0 ? pw::compat::toCharsShortest(buf, buf + sizeof buf, v, fmt)
                    : pw::compat::toCharsPrecision(buf, buf + sizeof buf, v, fmt, precision);
  return std::string(buf, r.ptr);
}

TEST(CharconvCompat, WritesWhatTheNativeLibraryWrites) {
  const double fixed[] = {0.0, -0.0, 1, -1, 0.1, 0.3, 1.5, 100, 1e21, 1e22, 123456789012345678.0, 1e-7,
                          2.5e-5, 5e-324, 1.7976931348623157e308, 174.00000000000003, 0.1 + 0.2,
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  // A fixed seed keeps the 9000 random values the same on every run.
  std::mt19937_64 random(7);
  std::vector<double> values(std::begin(fixed), std::end(fixed));
  std::uniform_real_distribution<double> coordinate(-2000, 2000);
  for (int i = 0; i < 3000; ++i) {
    values.push_back(coordinate(random));
    values.push_back(std::round(coordinate(random) * 100) / 100);
    double any;
    // Random bit patterns reach every exponent; NaN and infinity are drawn again.
    do any = std::bit_cast<double>(random()); while (!std::isfinite(any));
    values.push_back(any);
  }
  int differences = 0;
  for (double v : values) {
    for (int form = 0; form < 3; ++form) {
      const std::string want = native(v, form);
      const std::string got = compat(v, form);
      if (got == want) continue;
      // Only the documented case: a power of two, where one more digit still reads back alike.
      double back = 0;
      // Any text that differs must still read back to the same double.
      pw::compat::fromChars(got.data(), got.data() + got.size(), back, std::chars_format::general);
      EXPECT_EQ(back, v) << got;
      int exponent = 0;
      // frexp gives exactly 0.5 only for a power of two, the one case where different text is
      // allowed.
      EXPECT_EQ(std::frexp(v, &exponent), 0.5) << "value " << want << " written " << got;
      ++differences;
    }
    EXPECT_EQ(compat(v, 1, 0), native(v, 1, 0));
    EXPECT_EQ(compat(v, 2, 3), native(v, 2, 3));
  }
  // Such differences must stay rare: fewer than 10 across all values and forms.
  EXPECT_LT(differences, 10);
}

TEST(CharconvCompat, ReadsWhatTheNativeLibraryReads) {
  // Partial numbers, signs, a leading space, infinities, NaN, out-of-range exponents, hex and
  // trailing units check that both readers stop at the same place with the same error.
  const char* texts[] = {"0", "-0", "12", "12.5e3", "1e", "1e+", ".5", "5.", "-.5x", "+1", " 1", "x",
                         "inf", "-Infinity", "nan", "1e400", "1e-400", "0x10", "3.25px", "."};
  for (std::string text : texts) {
    double want = -1, got = -1;
    const auto a = std::from_chars(text.data(), text.data() + text.size(), want);
    const auto b = pw::compat::fromChars(text.data(), text.data() + text.size(), got, std::chars_format::general);
    EXPECT_EQ(b.ec, a.ec) << text;
    EXPECT_EQ(b.ptr - text.data(), a.ptr - text.data()) << text;
    // Values are compared only when reading succeeded and did not give NaN, since NaN equals
    // nothing.
    if (a.ec == std::errc() && !std::isnan(want)) {
      EXPECT_EQ(got, want) << text;
    }
  }
}

}  // namespace
