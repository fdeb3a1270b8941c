// The front half of every diagram: preparing the source text (line ends, front matter,
// %%{…}%% directives), its header word, and the small readers and text helpers that
// preparation and the parsers share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "source/value.h"

namespace pw::diagram {

struct PreparedSource {
  // The text with LF line ends, front matter and directives blanked with spaces: every
  // character but LF becomes as many spaces as its UTF-16 units, so lines and columns of
  // what remains are those of the source.
  std::string body;
  std::optional<std::string> title;  // from the front matter
  Value config = Value::object();    // front matter `config`, `displayMode`, directives
  Diagnostics warnings;
};

PreparedSource preprocess(std::string_view text);

// The first word of the diagram (what names its family); `offset` is its byte index in the body.
struct HeaderWord {
  std::string word;
  std::size_t offset = 0;
};
std::optional<HeaderWord> header(std::string_view body);
// Forgiving object-literal reader (init directives, flow values in front matter): quoted or
// bare keys and scalars, trailing commas. Absent when the text cannot be read or nests
// deeper than 32.
std::optional<Value> parseLoose(std::string_view text);
// The small YAML subset of front matter; always an object. Problems are appended to
// `warnings` (diagram/front-matter) with line numbers counted from `firstLine`.
Value parseYaml(std::string_view text, Diagnostics& warnings, int firstLine);
// Deep-merges the object `source` into `target` (made an object when it is not): objects merge,
// everything else replaces; keys __proto__, constructor and prototype are dropped; objects
// deeper than 32 levels are ignored. `source` must not be part of `target`.
Value& merge(Value& target, const Value& source);

// 32-bit FNV-1a over the UTF-16 code units of `text`, as 8 lower-case hex digits.
std::string hash(std::string_view text);

struct LineCol {
  int line = 1;
  int column = 1;  // in UTF-16 units
  bool operator==(const LineCol&) const = default;
};
LineCol lineCol(std::string_view text, std::size_t byteIndex);

// The text's length in UTF-8 bytes; a malformed byte counts as the 3 of U+FFFD.
std::size_t utf8ByteCount(std::string_view text);

}  // namespace pw::diagram
