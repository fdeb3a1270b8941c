// Reading the attributes of the tags of an HTML text (internal to the page component).
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace pw::page {

struct TagAttribute {
  std::string_view tag;    // the tag's name as written
  std::string_view name;   // the attribute's name as written
  std::size_t valueStart;  // offsets of the value in the text, quotes excluded
  std::size_t valueEnd;
};

// Calls `visit` for each attribute that has a value, in text order. Attributes are read as
// the sanitiser reads them (any case, any quoting).
void forEachAttribute(std::string_view html, const std::function<void(const TagAttribute&)>& visit);

}  // namespace pw::page
