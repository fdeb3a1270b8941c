/*
 * Turns the INPUT operands of convert into documents. Folders are expanded to their Markdown files
 * in a fixed order, every file gets an absolute path, and the deepest folder they share becomes
 * the root that document names are relative to. documentText decodes each file's bytes: UTF-16
 * with a byte order mark is converted, NUL bytes are refused, and malformed UTF-8 is replaced,
 * with its first line recorded. A file reached twice is kept once, and such events become notes
 * returned beside the documents.
 */
#include "inputs.h"

#include <algorithm>
#include <optional>
#include <set>

#include "args.h"
#include "io.h"
#include "unicode.h"

namespace pw::cli {
namespace {

namespace fs = std::filesystem;

std::string lowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// Case-insensitive, so 'README.MD' counts.
bool isMarkdownName(const fs::path& file) {
  const std::string ext = lowerAscii(file.extension().string());
  return ext == ".md" || ext == ".markdown";
}

// 0 for a top README, 1 for a top index, 2 for the rest: the page opens on the first.
int openingRank(const fs::path& file, const fs::path& dir) {
  // Only files directly in dir can rank below 2: dir/README.md gets 0 while dir/sub/README.md gets
  // 2.
  if (file.parent_path() != dir) return 2;
  const std::string stem = lowerAscii(file.stem().string());
  return stem == "readme" ? 0 : stem == "index" ? 1 : 2;
}

std::vector<fs::path> markdownFilesBelow(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  // The error_code overloads turn directory errors into UnreadableInput instead of filesystem
  // exceptions.
  fs::recursive_directory_iterator it(dir, ec), end;
  if (ec) throw UnreadableInput("cannot read '" + dir.string() + "': " + ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) throw UnreadableInput("cannot read '" + dir.string() + "': " + ec.message());
    const std::string name = it->path().filename().string();
    if (name.starts_with('.') || name == "node_modules") {
      // A hidden or node_modules folder is not descended into; a hidden file is simply passed
      // over.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec) && isMarkdownName(it->path())) found.push_back(it->path());
  }
  if (found.empty()) throw UnreadableInput("no Markdown files in '" + dir.string() + "'");
  std::sort(found.begin(), found.end(), [&](const fs::path& a, const fs::path& b) {
    const int ra = openingRank(a, dir), rb = openingRank(b, dir);
    // Ties on rank fall back to path order, compared element by element: README.md, a/x.md, then
    // b.md.
    return ra != rb ? ra < rb : a < b;
  });
  return found;
}

// Absolute, lexically normal: names stay as the user sees them (no symlink resolution).
fs::path absoluteOf(const fs::path& p) { return fs::absolute(p).lexically_normal(); }

// Keeps the leading elements shared by every file's folder: /w/docs/a.md and /w/notes/b.md share
// /w. Needs at least one file.
fs::path deepestCommonFolder(const std::vector<fs::path>& files) {
  fs::path common = files.front().parent_path();
  for (const fs::path& file : files) {
    const fs::path dir = file.parent_path();
    fs::path shared;
    auto a = common.begin(), b = dir.begin();
    for (; a != common.end() && b != dir.end() && *a == *b; ++a, ++b) shared /= *a;
    common = shared;
  }
  return common;
}

std::string fromUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t i) -> char16_t {
    const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
    const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
    return static_cast<char16_t>(hi << 8 | lo);
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    char32_t cp = u;
    // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) <= 0xDFFF) {
      cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      cp = 0xFFFD;
    }
    md::unicode::appendUtf8(out, cp);
  }
  // An odd trailing byte cannot form a unit and becomes one U+FFFD.
  if (bytes.size() % 2) md::unicode::appendUtf8(out, 0xFFFD);
  return out;
}

int firstMalformedLine(std::string_view text) {
  int line = 1;
  // Lines are 1-based and checked one at a time; the condition start <= size also checks the text
  // after the last newline.
  for (std::size_t start = 0; start <= text.size(); ++line) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (!md::unicode::isValidUtf8(text.substr(start, end - start))) return line;
    start = end + 1;
  }
  return 0;
}

}  // namespace

std::string documentText(std::string_view bytes, std::string_view name, int& firstBadLine) {
  firstBadLine = 0;
  // The byte order marks are tested before the NUL check, because UTF-16 text of Latin letters is
  // full of zero bytes; firstBadLine stays 0 on this path.
  if (bytes.starts_with("\xFF\xFE")) return fromUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return fromUtf16(bytes.substr(2), true);
  if (bytes.find('\0') != std::string_view::npos) {
    throw UnreadableInput("'" + std::string(name) + "' is not a text file (it holds NUL bytes)");
  }
  bytes = dropByteOrderMark(bytes);
  if (md::unicode::isValidUtf8(bytes)) return std::string(bytes);
  firstBadLine = firstMalformedLine(bytes);
  return md::unicode::toValidUtf8(bytes);
}

std::string readText(std::string_view path) {
  int badLine = 0;
  try {
    Input input(path);
    return documentText(input.text(), path == "-" ? "standard input" : path, badLine);
  } catch (const UnreadableInput&) {
    throw;
  } catch (const IoError& e) {
    throw UnreadableInput(e.what());
  }
}

GatheredInputs gatherInputs(const std::vector<std::string_view>& inputs) {
  struct Source {
    std::optional<fs::path> file;  // nothing for standard input
    std::string named;             // as given, for notes
  };
  std::vector<Source> sources;
  bool stdinSeen = false;
  for (std::string_view input : inputs) {
    if (input == "-") {
      if (stdinSeen) throw UsageError("standard input ('-') can be given only once");
      stdinSeen = true;
      sources.push_back({std::nullopt, "-"});
      continue;
    }
    const fs::path path{std::string(input)};
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A failed status and a missing path give the same message.
    if (ec || !fs::exists(status)) {
      throw UnreadableInput("cannot read '" + std::string(input) + "': No such file or directory");
    }
    if (fs::is_directory(status)) {
      for (fs::path& file : markdownFilesBelow(path)) sources.push_back({absoluteOf(file), file.string()});
    } else {
      sources.push_back({absoluteOf(path), std::string(input)});
    }
  }

  GatheredInputs gathered;
  std::vector<fs::path> files;
  for (const Source& s : sources) {
    if (s.file) files.push_back(*s.file);
  }
  // With standard input alone, the current folder is the root.
  gathered.root = files.empty() ? fs::current_path() : deepestCommonFolder(files);

  std::set<fs::path> seen;
  gathered.documents.reserve(sources.size());
  for (const Source& s : sources) {
    const std::string name =
        s.file ? s.file->lexically_relative(gathered.root).generic_string() : "stdin.md";
    if (s.file) {
      std::error_code ec;
      // weakly_canonical resolves links, so two spellings of one file collide; when it fails, the
      // absolute path itself is the key. The first occurrence is kept.
      const fs::path identity = fs::weakly_canonical(*s.file, ec);
      if (!seen.insert(ec ? *s.file : identity).second) {
        gathered.notes.push_back({"input/duplicate", name, "given more than once; included once"});
        continue;
      }
    }
    std::string text;
    int badLine = 0;
    try {
      Input input(s.file ? s.file->string() : "-");
      text = documentText(input.text(), s.named, badLine);
    } catch (const UnreadableInput&) {
      throw;
    } catch (const IoError& e) {
      throw UnreadableInput(e.what());
    }
    if (badLine) {
      // The note carries the first malformed line so the reader can find it.
      gathered.notes.push_back({"input/not-utf8", name,
                                "bytes that are not UTF-8 replaced by U+FFFD, the first on this line",
                                badLine});
    }
    gathered.documents.push_back({name, std::move(text)});
  }
  return gathered;
}

}  // namespace pw::cli
