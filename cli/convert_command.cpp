// `pagewright convert`: Markdown files in, one self-contained page out — the
// converter page's result, byte for byte, for the same files and options.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app.h"
#include "diagram_engine.h"
#include "args.h"
#include "commands.h"
#include "diagram.h"
#include "io.h"
#include "unicode.h"

namespace pw::cli {
namespace {

namespace fs = std::filesystem;

struct ConvertArgs {
  app::BuildSettings settings;
  std::string width = "wide";
  std::optional<std::string> cssFile;
  std::optional<std::string> output;
  bool strict = false;
  bool json = false;
  bool diagrams = true;
};

bool isMarkdownName(const fs::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext == ".md" || ext == ".markdown";
}

// The Markdown files below `dir`, sorted by path; hidden folders and files are passed over.
std::vector<fs::path> markdownFilesBelow(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, ec), end;
  if (ec) throw UnreadableInput("cannot read '" + dir.string() + "': " + ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) throw UnreadableInput("cannot read '" + dir.string() + "': " + ec.message());
    const std::string name = it->path().filename().string();
    if (name.starts_with('.')) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec) && isMarkdownName(it->path())) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  if (found.empty()) throw UnreadableInput("no Markdown files in '" + dir.string() + "'");
  return found;
}

// Absolute, lexically normal: names stay as the user sees them (no symlink resolution).
fs::path absoluteOf(const fs::path& p) { return fs::absolute(p).lexically_normal(); }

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

// A document's text as a browser would read the file: UTF-8 without byte order mark,
// malformed bytes replaced.
std::string documentText(std::string_view bytes) {
  bytes = dropByteOrderMark(bytes);
  return md::unicode::isValidUtf8(bytes) ? std::string(bytes) : md::unicode::toValidUtf8(bytes);
}

// The file's text as a document, read once.
std::string readDocument(std::string_view path) {
  try {
    Input input(path);
    return documentText(input.text());
  } catch (const IoError& e) {
    throw UnreadableInput(e.what());
  }
}

std::vector<app::Document> gatherDocuments(const std::vector<std::string_view>& inputs) {
  struct Source {
    std::optional<fs::path> file;  // nothing for standard input
  };
  std::vector<Source> sources;
  bool stdinSeen = false;
  for (std::string_view input : inputs) {
    if (input == "-") {
      if (stdinSeen) throw UsageError("standard input ('-') can be given only once");
      stdinSeen = true;
      sources.push_back({});
      continue;
    }
    const fs::path path{std::string(input)};
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
      throw UnreadableInput("cannot read '" + std::string(input) + "': No such file or directory");
    }
    if (fs::is_directory(status)) {
      for (fs::path& file : markdownFilesBelow(path)) sources.push_back({absoluteOf(file)});
    } else {
      sources.push_back({absoluteOf(path)});
    }
  }

  std::vector<fs::path> files;
  for (const Source& s : sources) {
    if (s.file) files.push_back(*s.file);
  }
  const fs::path common = files.empty() ? fs::path() : deepestCommonFolder(files);

  std::vector<app::Document> documents;
  documents.reserve(sources.size());
  for (const Source& s : sources) {
    if (!s.file) {
      documents.push_back({"stdin.md", readDocument("-")});
      continue;
    }
    documents.push_back({s.file->lexically_relative(common).generic_string(),
                         readDocument(s.file->string())});
  }
  return documents;
}

void printNotes(const std::vector<page::Warning>& warnings) {
  std::string lines;
  for (const page::Warning& w : warnings) {
    lines += "note: " + w.code + " \xC2\xB7 " + w.document + " \xC2\xB7 " + w.detail + "\n";
  }
  std::fwrite(lines.data(), 1, lines.size(), stderr);
}

std::string outcomeJson(const app::BuildOutcome& outcome) {
  nlohmann::ordered_json j;
  j["ok"] = outcome.ok;
  if (outcome.ok) {
    j["fileName"] = outcome.fileName;
    j["warnings"] = nlohmann::ordered_json::array();
    for (const page::Warning& w : outcome.warnings) {
      j["warnings"].push_back({{"code", w.code}, {"document", w.document}, {"detail", w.detail}});
    }
  } else {
    j["error"] = {{"code", outcome.error.code}, {"message", outcome.error.message}};
  }
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

const char kUsage[] =
    "Usage: pagewright convert [options] INPUT... [-o OUT]\n"
    "\n"
    "Turns Markdown files into one self-contained HTML page. INPUT is a Markdown\n"
    "file, '-' for standard input, or a folder (every .md and .markdown file below\n"
    "it, sorted by path). Links between the files become links inside the page.\n"
    "\n"
    "Exit codes: 0 done, 1 the page could not be built, 2 usage error,\n"
    "3 warnings under --strict, 4 an input could not be read.\n"
    "\n";

}  // namespace

int runConvert(std::span<const std::string_view> args) {
  ConvertArgs a;
  app::BuildSettings& s = a.settings;
  const OptionSpec options[] = {
      {"-o", "OUT", "write the page to OUT ('-' for standard output); default: a name made "
                    "from the inputs, in the current folder",
       [&](std::string_view v) { a.output = std::string(v); }},
      {"--title", "TEXT", "page title", [&](std::string_view v) { s.title = v; }},
      {"--lang", "CODE", "page language code (default en)", [&](std::string_view v) { s.lang = v; }},
      {"--theme", "THEME", "light, dark or auto (default: auto, follows the reader)",
       [&](std::string_view v) {
         if (std::find(page::THEMES.begin(), page::THEMES.end(), v) == page::THEMES.end()) {
           throw UsageError("--theme takes light, dark or auto, got '" + std::string(v) + "'");
         }
         s.theme = v;
       }},
      {"--width", "WIDTH", "wide (default, follows the window) or reading (72 characters)",
       [&](std::string_view v) {
         if (v != "wide" && v != "reading") {
           throw UsageError("--width takes wide or reading, got '" + std::string(v) + "'");
         }
         a.width = v;
       }},
      {"--no-toc", "", "no table of contents in the documents", [&](std::string_view) {
         s.toc = false;
       }},
      {"--label", "TEXT", "document stamp label, shown in the header and footer",
       [&](std::string_view v) { s.classification.label = v; }},
      {"--version", "TEXT", "document stamp version",
       [&](std::string_view v) { s.classification.version = v; }},
      {"--date", "TEXT", "document stamp date", [&](std::string_view v) {
         s.classification.date = v;
       }},
      {"--no-diagrams", "", "leave diagram blocks as code instead of drawing them",
       [&](std::string_view) { a.diagrams = false; }},
      {"--css", "FILE", "style sheet appended to the page's own",
       [&](std::string_view v) { a.cssFile = std::string(v); }},
      {"--strict", "", "fail (exit 3) when the build has notes", [&](std::string_view) {
         a.strict = true;
       }},
      {"--json", "", "print the build outcome as JSON on standard output instead of notes",
       [&](std::string_view) { a.json = true; }},
  };
  const ParsedArgs parsed = parseArguments(args, options);
  if (answeredHelpOrVersion(parsed, kUsage, options)) return 0;
  if (parsed.operands.empty()) throw UsageError("convert needs at least one INPUT");
  if (a.json && a.output == "-") {
    throw UsageError("--json and '-o -' both need standard output; choose one");
  }

  std::vector<app::Document> documents = gatherDocuments(parsed.operands);
  s.tocLabel = app::tocLabel(s.lang, "en");
  s.css = app::widthCss(a.width);
  if (a.diagrams) s.css += app::diagramCss(documents);
  if (a.cssFile) s.css += readDocument(*a.cssFile);

  const app::BuildOutcome outcome =
      app::build(std::move(documents), s, a.diagrams ? app::drawDiagrams : app::DiagramEngine());
  if (a.json) writeOutput(outcomeJson(outcome));
  if (!outcome.ok) {
    if (!a.json) {
      const std::string lines = "pagewright: " + app::text("en", "result.error") + "\n" +
                                "pagewright: " + outcome.error.message + " (" +
                                outcome.error.code + ")\n";
      std::fwrite(lines.data(), 1, lines.size(), stderr);
    }
    return 1;
  }
  if (!a.json) printNotes(outcome.warnings);
  if (a.strict && !outcome.warnings.empty()) {
    if (!a.json) {
      const std::string line = "pagewright: " + std::to_string(outcome.warnings.size()) +
                               " note(s) under --strict; no page written\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    return 3;
  }
  if (a.output == "-") {
    writeOutput(outcome.html);
  } else {
    writeFileAtomically(a.output ? *a.output : outcome.fileName, outcome.html);
  }
  return 0;
}

}  // namespace pw::cli
