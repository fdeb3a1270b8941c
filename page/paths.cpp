/*
 * Pure string helpers for document paths: percent-decoding of link text, collapsing of `.`, `..`
 * and repeated slashes, and splitting a path into folder, stem and base name. documentId chains
 * withoutExtension and slugify to turn a file path into an element id. None of the functions keep
 * state. The string_view results of directoryOf and withoutExtension point into their argument, so
 * they are valid only while it is.
 */
#include "paths.h"

#include <vector>

#include "extensions.h"
#include "page.h"
#include "unicode.h"

namespace pw::page {
namespace {

// Value of one hexadecimal digit of either case, or -1 for any other character, which the caller
// treats as a malformed escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string decodeUriComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A `%` needs two more characters; with fewer, as in "a%4" (i is 1, size is 3), the whole
    // input is returned undecoded.
    if (i + 2 >= text.size()) return std::string(text);
    const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::string(text);
    // Two digits give one byte: "%2F" is 2*16+15 = 47, a slash.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // Single escapes may decode to bytes that form no character, such as "%FF", so validity is
  // checked once over the whole result.
  return md::unicode::isValidUtf8(out) ? out : std::string(text);
}


std::string normalizePath(std::string_view path) {
  std::vector<std::string_view> segments;
  // Backslashes become slashes first, so Windows-style paths split the same way.
  std::string slashed(path);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  std::string_view rest = slashed;
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    // `..` cancels the previous segment, but one with nothing to cancel is kept, so "../a/../../b"
    // gives "../../b"; empty segments vanish, so "/a" gives "a".
    if (segment == "..") {
      if (segments.empty() || segments.back() == "..") {
        segments.push_back(segment);
      } else {
        segments.pop_back();
      }
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    // npos marks the last segment, which substr(0, npos) above already took whole.
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::string out;
  out.reserve(slashed.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i) out += '/';
    out += segments[i];
  }
  return out;
}

std::string_view directoryOf(std::string_view path) {
  // Only forward slashes count here, unlike withoutExtension.
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view withoutExtension(std::string_view path) {
  // The last dot or separator is found, so a dot in a folder name, as in "v1.2/readme", is not
  // taken for an extension; a trailing dot, as in "a.", is kept.
  const std::size_t dot = path.find_last_of("./\\");
  if (dot == std::string_view::npos || path[dot] != '.' || dot + 1 == path.size()) return path;
  return path.substr(0, dot);
}

std::string baseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view part = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A dot at the start alone, as in ".env", is part of the name; "a.tar.gz" loses only ".gz".
  const std::size_t dot = part.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(part);
  return std::string(part.substr(0, dot));
}

std::string documentId(std::string_view path) {
  const std::string_view stem = withoutExtension(path);
  std::string dashed;
  dashed.reserve(stem.size());
  for (std::size_t i = 0; i < stem.size(); ++i) {
    // A run of separators becomes one dash: "guide//intro.md" gives "guide-intro" before slugify.
    if (stem[i] == '/' || stem[i] == '\\') {
      while (i + 1 < stem.size() && (stem[i + 1] == '/' || stem[i + 1] == '\\')) ++i;
      dashed += '-';
    } else {
      dashed += stem[i];
    }
  }
  std::string id = md::ext::slugify(dashed);
  // When slugify leaves nothing, the fallback keeps the id non-empty.
  return id.empty() ? "doc" : id;
}

}  // namespace pw::page
