// Interface texts: lookups in the catalog file compiled into the program.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app.h"

namespace pw::app {

namespace generated {
// catalog_data.cpp, written at build time from catalog.json.
extern const unsigned char kCatalogBytes[];
extern const std::size_t kCatalogSize;
}  // namespace generated

namespace {

const nlohmann::json& catalog() {
  // The build checked the file is valid JSON, so this cannot throw in practice.
  static const nlohmann::json parsed = nlohmann::json::parse(catalogJson());
  return parsed;
}

// The value at a dotted path, or null when a step is missing or not a record.
const nlohmann::json* find(const nlohmann::json& root, std::string_view lang,
                           std::string_view key) {
  const nlohmann::json* node = nullptr;
  if (auto it = root.find(lang); it != root.end()) node = &*it;
  while (node) {
    if (!node->is_object()) return nullptr;
    const auto dot = key.find('.');
    auto it = node->find(key.substr(0, dot));
    if (it == node->end()) return nullptr;
    node = &*it;
    if (dot == std::string_view::npos) break;
    key.remove_prefix(dot + 1);
  }
  return node;
}

}  // namespace

std::string_view catalogJson() {
  return {reinterpret_cast<const char*>(generated::kCatalogBytes), generated::kCatalogSize};
}

std::string text(std::string_view lang, std::string_view key) {
  const auto& root = catalog();
  const nlohmann::json* found = find(root, lang, key);
  if (!found) found = find(root, "en", key);
  if (found && found->is_string()) return found->get<std::string>();
  return std::string(key);
}

}  // namespace pw::app
