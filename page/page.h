// The page component: turns rendered documents into self-contained pages.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pw::page {

// ---------------------------------------------------------------------------
// Sanitiser
//
// A text-to-text HTML filter: tags and attributes from an allowlist, addresses
// checked by scheme. It never builds a tree and runs in linear time.

struct Allowlist {
  std::set<std::string, std::less<>> tags;
  // Tag name (or "*" for every tag) to the attribute names allowed on it.
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> attributes;
  std::vector<std::string> urlSchemes;
};

const Allowlist& defaultAllowlist();

struct SanitizeOptions {
  std::optional<std::set<std::string, std::less<>>> allowedTags;
  std::optional<std::map<std::string, std::set<std::string, std::less<>>, std::less<>>>
      allowedAttributes;
  std::optional<std::vector<std::string>> urlSchemes;
  bool allowDataImage = false;       // img src may be a data: picture
  bool dropDangerousContent = true;  // remove script, style, svg ... with their content
};

// Whether an address may stay in an href or src. `schemes` null means the default safe
// schemes. `allowDataImage` absent lets data: pictures through; false refuses every data:.
bool isSafeUrl(std::string_view url, const std::vector<std::string>* schemes = nullptr,
               std::optional<bool> allowDataImage = std::nullopt);

std::string sanitizeHtml(std::string_view html, const SanitizeOptions& options = {});

}  // namespace pw::page
