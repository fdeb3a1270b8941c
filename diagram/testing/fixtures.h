// Test support: small fixtures the kinds' layout tests share.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "source/value.h"
#include "text/measure.h"

namespace pw::diagram::test_support {

// Ten units per byte: geometry that is easy to follow.
inline const MeasureFn& tenPerByte() {
  static const MeasureFn measure = [](std::string_view text, const Font&) {
    return 10.0 * double(text.size());
  };
  return measure;
}

// A configuration whose section `name` holds `entries`.
inline Value sectionConfig(std::string_view name,
                           std::vector<std::pair<std::string, Value>> entries) {
  Value section = Value::object();
  for (auto& [key, value] : entries) section.set(key, std::move(value));
  Value config = Value::object();
  config.set(std::string(name), std::move(section));
  return config;
}

}  // namespace pw::diagram::test_support
