// The documents `convert` is given: files, folders and standard input, read as text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"

namespace pw::cli {

struct GatheredInputs {
  std::vector<app::Document> documents;
  std::filesystem::path root;  // the deepest folder holding every file (the current one for stdin)
  std::vector<page::Warning> notes;  // about the inputs themselves
};

// Files and folders (every .md and .markdown file below, hidden folders and node_modules
// passed over, a top README.md or index.md first, then by path) and "-" for standard input.
// A file named twice is read once. Throws UnreadableInput for what cannot be read or is
// no text, UsageError for "-" given twice.
GatheredInputs gatherInputs(const std::vector<std::string_view>& inputs);

// A file's bytes as document text: UTF-16 with a byte order mark decoded, a UTF-8 byte
// order mark dropped, malformed UTF-8 replaced by U+FFFD. `firstBadLine` receives the
// first line that held malformed bytes (0: none). Throws UnreadableInput for bytes that
// hold NUL, which no text does.
std::string documentText(std::string_view bytes, std::string_view name, int& firstBadLine);

// A whole file read as document text (style sheets too).
std::string readText(std::string_view path);

}  // namespace pw::cli
