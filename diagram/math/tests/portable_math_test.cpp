/*
 * Checks the portable math functions bit for bit against correctly rounded hexadecimal values, and
 * that non-finite, zero and out-of-range arguments give the standard library's result.
 */
#include "math/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace m = pw::diagram::math;

// Correctly rounded values (worked out at 200 bits), compared bit for bit.
TEST(PortableMath, CorrectlyRoundedValues) {
  // pi is the double nearest π, not π itself, so results for pi / 6 and pi are those of that
  // double.
  constexpr double pi = std::numbers::pi;
  const struct {
    const char* what;
    double got, want;
  } cases[] = {
      {"sin 0", m::sin(0), 0},
      {"sin 1", m::sin(1), 0x1.aed548f090ceep-1},
      {"sin pi/6", m::sin(pi / 6), 0x1.fffffffffffffp-2},
      {"sin -2.5", m::sin(-2.5), -0x1.326af0dcfcab1p-1},
      {"sin 100", m::sin(100), -0x1.03425b78c4db8p-1},
      {"cos 0", m::cos(0), 1},
      {"cos 1", m::cos(1), 0x1.14a280fb5068cp-1},
      {"cos pi", m::cos(pi), -1},
      {"cos 4", m::cos(4), -0x1.4eaa606db24c1p-1},
      {"atan2 1 1", m::atan2(1, 1), pi / 4},
      {"atan2 1 2", m::atan2(1, 2), 0x1.dac670561bb4fp-2},
      {"atan2 0 -1", m::atan2(0, -1), pi},
      {"atan2 -1 -1", m::atan2(-1, -1), -3 * pi / 4},
      {"atan2 3 -0.5", m::atan2(3, -0.5), 0x1.bc66e44cbc074p+0},
      {"hypot 3 4", m::hypot(3, 4), 5},
      {"hypot 1 1", m::hypot(1, 1), std::numbers::sqrt2},
      {"hypot -5 12", m::hypot(-5, 12), 13},
      {"hypot 1e300 1e300", m::hypot(1e300, 1e300), 0x1.0e4d50f99b211p+997},
      {"hypot 0 0", m::hypot(0, 0), 0},
  };
  // Printed as hexfloat so a difference in the last bit is visible.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what << " gave " << std::hexfloat << c.got;
}

TEST(PortableMath, OddArgumentsFollowTheLibrary) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(std::isnan(m::sin(inf)));
  EXPECT_TRUE(std::isnan(m::cos(std::nan(""))));
  EXPECT_EQ(m::hypot(inf, std::nan("")), inf);
  // Both zero arguments are passed straight to std::atan2.
  EXPECT_EQ(m::atan2(0, 0), 0);
  // 1e30 fails the |x| < 2^20 test, so std::sin is used and the two must agree.
  EXPECT_EQ(m::sin(1e30), std::sin(1e30));  // beyond the reduction's range
}
