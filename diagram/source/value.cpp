#include "source/value.h"

namespace pw::diagram {

const Value* Value::find(std::string_view key) const {
  if (!isObject()) return nullptr;
  for (const auto& [k, v] : asObject()) {
    if (k == key) return &v;
  }
  return nullptr;
}

Value* Value::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Value&>(*this).find(key));
}

Value& Value::set(std::string key, Value value) {
  if (Value* existing = find(key)) return *existing = std::move(value);
  Object& entries = asObject();
  entries.emplace_back(std::move(key), std::move(value));
  return entries.back().second;
}

}  // namespace pw::diagram
