/*
 * Looks up members by a linear scan of an object's ordered entries and reads optional numeric and
 * on/off settings from named configuration sections.
 */
#include "source/value.h"

#include <algorithm>
#include <cmath>

namespace pw::diagram {

const Value* Value::find(std::string_view key) const {
  if (!isObject()) return nullptr;
  for (const auto& [k, v] : asObject()) {
    if (k == key) return &v;
  }
  return nullptr;
}

Value* Value::find(std::string_view key) {
  // Reuses the const lookup; removing const is allowed because the entry found belongs to this
  // non-const Value.
  return const_cast<Value*>(static_cast<const Value&>(*this).find(key));
}

Value& Value::set(std::string key, Value value) {
  // Requires an object: on any other kind find gives null and asObject's std::get throws
  // std::bad_variant_access.
  if (Value* existing = find(key)) return *existing = std::move(value);
  Object& entries = asObject();
  entries.emplace_back(std::move(key), std::move(value));
  return entries.back().second;
}

double clampedNumber(const Value* section, std::string_view key, double fallback, double lo,
                     double hi, bool whole) {
  const Value* v = section ? section->find(key) : nullptr;
  if (!v || !v->isNumber() || !std::isfinite(v->asNumber())) return fallback;
  // Rounds half up: 2.5 gives 3, and -2.5 gives -2.
  const double n = whole ? std::floor(v->asNumber() + 0.5) : v->asNumber();
  return std::clamp(n, lo, hi);
}

double numberSetting(const Value& config, std::string_view section, std::string_view key,
                     double fallback, double lo, double hi, bool whole) {
  return clampedNumber(config.find(section), key, fallback, lo, hi, whole);
}

bool switchSetting(const Value& config, std::string_view section, std::string_view key) {
  const Value* group = config.find(section);
  const Value* v = group ? group->find(key) : nullptr;
  // Only an explicit boolean false switches off; missing sections, missing keys and other kinds
  // read as on.
  return !(v && v->isBool() && !v->asBool());
}

}  // namespace pw::diagram
