// Numbers written into diagnostics and labels the way a script prints them.
#pragma once

#include <string>

namespace pw::diagram {

// Shortest text that reads back to `value`: plain decimals from 1e-6 up to 1e21, an exponent
// (`1e+21`) outside; "0" for both zeros; NaN and Infinity by name.
std::string decimalText(double value);

}  // namespace pw::diagram
