// sin, cos, atan2 and hypot that give the same doubles in every build. The C libraries of
// the native and the WebAssembly builds may differ in the last bit of these functions, and a
// drawing prints its numbers in full: each result here is computed in double-double
// arithmetic and rounded once, so it is the correctly rounded value but for ties closer than
// 1e-30, whatever the platform.
#pragma once

namespace pw::diagram::math {

double sin(double x);
double cos(double x);
double atan2(double y, double x);
double hypot(double x, double y);

}  // namespace pw::diagram::math
