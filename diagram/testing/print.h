// Test support: how GoogleTest prints a diagnostic ("CODE LINE:COLUMN DETAIL").
#pragma once

#include <ostream>

#include "diagnostics/diagnostic.h"

namespace pw::diagram {

inline void PrintTo(const Diagnostic& d, std::ostream* os) {
  *os << d.code << " " << d.line << ":" << d.column << " " << d.detail;
}

}  // namespace pw::diagram
