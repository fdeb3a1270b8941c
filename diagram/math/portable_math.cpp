#include "math/portable_math.h"

#include <algorithm>
#include <cmath>

namespace pw::diagram::math {

namespace {

// A value as the unevaluated sum hi + lo, |lo| at most half an ulp of hi.
struct DD {
  double hi = 0;
  double lo = 0;
};

DD twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// Dekker's split and product: exact without a fused multiply-add.
void split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

DD twoProd(double a, double b) {
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  const double p = a * b;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD add(DD a, DD b) {
  DD s = twoSum(a.hi, b.hi);
  const DD t = twoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = twoSum(s.hi, s.lo);
  s.lo += t.lo;
  return twoSum(s.hi, s.lo);
}

DD neg(DD a) { return {-a.hi, -a.lo}; }

DD mul(DD a, DD b) {
  DD p = twoProd(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return twoSum(p.hi, p.lo);
}

DD mul(DD a, double b) {
  DD p = twoProd(a.hi, b);
  p.lo += a.lo * b;
  return twoSum(p.hi, p.lo);
}

DD div(DD a, DD b) {
  const double q1 = a.hi / b.hi;
  DD r = add(a, neg(mul(b, q1)));
  const double q2 = r.hi / b.hi;
  r = add(r, neg(mul(b, q2)));
  const double q3 = r.hi / b.hi;
  return add(twoSum(q1, q2), DD{q3, 0});
}

double rounded(DD a) { return a.hi + a.lo; }

constexpr DD kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
constexpr DD kHalfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
// π/2 in three parts, the first two with 20 trailing zero bits, so that k times them is exact.
constexpr double kP1 = 0x1.921fb54400000p+0;
constexpr double kP2 = 0x1.0b4611a600000p-34;
constexpr double kP3 = 0x1.3198a2e037073p-69;

// x − k·π/2 for the nearest whole k, and k mod 4. Exact enough for |x| below 2^20.
DD reduce(DD x, int& quadrant) {
  const double k = std::nearbyint(x.hi / kHalfPi.hi);
  DD r = add(x, neg(twoProd(k, kP1)));
  r = add(r, neg(twoProd(k, kP2)));
  r = add(r, neg(twoProd(k, kP3)));
  quadrant = static_cast<int>(std::fmod(k, 4.0));
  if (quadrant < 0) quadrant += 4;
  return r;
}

// The Taylor series of sin and cos around 0, for |r| up to π/4, to 34 terms' worth.
DD sinSeries(DD r) {
  const DD r2 = mul(r, r);
  DD sum{1, 0};
  for (int n = 27; n >= 3; n -= 2) sum = add(DD{1, 0}, neg(div(mul(r2, sum), DD{double(n) * (n - 1), 0})));
  return mul(r, sum);
}

DD cosSeries(DD r) {
  const DD r2 = mul(r, r);
  DD sum{1, 0};
  for (int n = 28; n >= 2; n -= 2) sum = add(DD{1, 0}, neg(div(mul(r2, sum), DD{double(n) * (n - 1), 0})));
  return sum;
}

// sin (cosine = false) or cos of x in double-double.
DD sinCos(DD x, bool cosine) {
  int quadrant = 0;
  const DD r = reduce(x, quadrant);
  if (cosine) quadrant = (quadrant + 1) % 4;
  switch (quadrant) {
    case 0: return sinSeries(r);
    case 1: return cosSeries(r);
    case 2: return neg(sinSeries(r));
    default: return neg(cosSeries(r));
  }
}

bool usable(double x) { return std::isfinite(x) && std::abs(x) < 0x1p20; }

}  // namespace

double sin(double x) {
  if (!usable(x)) return std::sin(x);
  return rounded(sinCos({x, 0}, false));
}

double cos(double x) {
  if (!usable(x)) return std::cos(x);
  return rounded(sinCos({x, 0}, true));
}

double atan2(double y, double x) {
  if (!std::isfinite(x) || !std::isfinite(y) || (x == 0 && y == 0)) return std::atan2(y, x);
  const double ax = std::abs(x), ay = std::abs(y);
  const bool steep = ay > ax;
  // t = small / large in [0, 1]; a = atan(t), refined from the library's guess by one Newton
  // step on sin(a) − t·cos(a) = 0, which doubles its correct digits.
  const DD t = div(DD{steep ? ax : ay, 0}, DD{steep ? ay : ax, 0});
  const DD a0{std::atan(t.hi), 0};
  const DD s = sinCos(a0, false), c = sinCos(a0, true);
  const DD g = add(s, neg(mul(t, c)));
  const DD slope = add(c, mul(t, s));
  DD a = add(a0, neg(div(g, slope)));
  if (steep) a = add(kHalfPi, neg(a));
  if (x < 0) a = add(kPi, neg(a));
  const double out = rounded(a);
  return y < 0 ? -out : out;
}

double hypot(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return std::hypot(x, y);
  const double ax = std::abs(x), ay = std::abs(y);
  const double big = std::max(ax, ay);
  if (big == 0) return 0;
  // Scaled by a power of two so that the squares neither overflow nor underflow.
  const int e = std::ilogb(big);
  const double sx = std::scalbn(ax, -e), sy = std::scalbn(ay, -e);
  const DD v = add(twoProd(sx, sx), twoProd(sy, sy));
  const double s0 = std::sqrt(v.hi);
  // One Newton step: s = s0 + (v − s0²) / (2·s0).
  const DD s = add(DD{s0, 0}, div(add(v, neg(twoProd(s0, s0))), DD{2 * s0, 0}));
  return std::scalbn(rounded(s), e);
}

}  // namespace pw::diagram::math
