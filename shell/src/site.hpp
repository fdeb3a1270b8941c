// The embedded web front end, generated at build time by shell/tools/embed_site.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pw::shell::site {

// A file of the site: its path ("/index.html") and its brotli bytes at blob()[offset, +size).
struct Entry {
  std::string_view path;
  std::uint32_t offset;
  std::uint32_t size;
  std::uint32_t raw_size;
};
struct Header {
  std::string_view name;
  std::string_view value;
};

std::span<const Entry> files();  // sorted by path
const char* blob();
std::span<const Header> page_headers();            // HTML pages only
std::span<const Header> every_response_headers();
std::span<const Header> content_types();           // extension -> type

}  // namespace pw::shell::site
