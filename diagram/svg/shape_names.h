// Names of the node shapes: the canonical names and the aliases that diagrams may write in
// `@{ shape: … }`. Sizes, outlines and drawings live beside this in the shape catalogue.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pw::diagram::shapes {

// The 49 canonical names, in catalogue order ("rect" first).
extern const std::array<std::string_view, 49> kNames;

struct Alias {
  std::string_view alias;
  std::string_view canonical;
};
// The 85 aliases, grouped by their canonical shape in catalogue order.
extern const std::array<Alias, 85> kAliases;

// The canonical name for a canonical name or an alias, trimmed, in any case:
// canonical(" Database ") == "cyl"; nullopt for an unknown name.
std::optional<std::string_view> canonical(std::string_view name);

}  // namespace pw::diagram::shapes
