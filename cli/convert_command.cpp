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
#include "inputs.h"
#include "io.h"
#include "local_files.h"

namespace pw::cli {
namespace {

namespace fs = std::filesystem;

// Command-line choices that are not BuildSettings fields; the option lambdas in runConvert fill
// these and the settings in place.
struct ConvertArgs {
  app::BuildSettings settings;
  std::string width = "wide";
  std::optional<std::string> cssFile;
  std::optional<std::string> output;
  bool strict = false;
  bool json = false;
  bool diagrams = true;
  bool quiet = false;
  bool embedImages = false;
};

// All notes are gathered into one string and written with a single fwrite; a note whose line is 0
// or less shows only the document name.
void printNotes(const std::vector<page::Warning>& warnings) {
  std::string lines;
  for (const page::Warning& w : warnings) {
    lines += "note: " + w.code + " \xC2\xB7 " + w.document;
    if (w.line > 0) lines += ":" + std::to_string(w.line);
    lines += " \xC2\xB7 " + w.detail + "\n";
  }
  std::fwrite(lines.data(), 1, lines.size(), stderr);
}

std::size_t countOf(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  // The search resumes one byte after each match, so overlapping matches count: 'aa' occurs twice
  // in 'aaa'.
  for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string plural(std::size_t n, std::string_view word) {
  // plural(1, "note") gives "1 note"; plural(0, "note") gives "0 notes".
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

// What the summary line and the JSON report about the written page; runConvert fills it step by
// step.
struct Written {
  std::string path;  // "-" for standard output
  std::size_t documents = 0;
  std::size_t diagrams = 0;
};

std::string outcomeJson(const app::BuildOutcome& outcome, const Written& written,
                        const std::optional<std::pair<std::string, std::string>>& failure) {
  // ordered_json keeps keys in insertion order, so ok comes first and error, when present, comes
  // last; on failure fileName, documents and diagrams are left out.
  nlohmann::ordered_json j;
  j["ok"] = !failure;
  if (!failure) {
    j["fileName"] = written.path;
    j["documents"] = written.documents;
    j["diagrams"] = written.diagrams;
  }
  j["warnings"] = nlohmann::ordered_json::array();
  for (const page::Warning& w : outcome.warnings) {
    j["warnings"].push_back(
        {{"code", w.code}, {"document", w.document}, {"line", w.line}, {"detail", w.detail}});
  }
  if (failure) j["error"] = {{"code", failure->first}, {"message", failure->second}};
  // Two-space indent; the replace handler turns bytes that are not UTF-8 into U+FFFD instead of
  // throwing.
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// A language tag as people write it: "en_US" is taken as "en-US".
std::string languageTag(std::string_view value) {
  std::string tag(value);
  std::replace(tag.begin(), tag.end(), '_', '-');
  // The check runs on the converted tag, so 'en_US' passes, while the error message quotes the
  // value as typed.
  if (!page::isLanguageTag(tag)) {
    throw UsageError("--lang takes a language tag such as en or fr-CA, got '" + std::string(value) +
                     "'");
  }
  return tag;
}

const char kUsage[] =
    "Usage: pagewright convert [options] INPUT... [-o OUT]\n"
    "\n"
    "Turns Markdown files into one self-contained HTML page. INPUT is a Markdown\n"
    "file, '-' for standard input, or a folder: every .md and .markdown file below\n"
    "it (hidden folders and node_modules passed over), a top README.md or index.md\n"
    "first, then by path. A file named twice is taken once. Links between the files\n"
    "become links inside the page; pictures and other local files are linked from\n"
    "where the page is written (or embedded, with --embed-images).\n"
    "\n"
    "Input is UTF-8 (malformed bytes become U+FFFD, with a note) or UTF-16 with a\n"
    "byte order mark; a file holding NUL bytes is refused. Each note goes to\n"
    "standard error as 'note: CODE \xC2\xB7 DOCUMENT:LINE \xC2\xB7 DETAIL', then one line\n"
    "says what was written.\n"
    "\n"
    "Exit codes: 0 done, 1 the page could not be built or written, 2 usage error,\n"
    "3 notes under --strict, 4 an input could not be read.\n"
    "\n";

}  // namespace

int runConvert(std::span<const std::string_view> args) {
  ConvertArgs a;
  app::BuildSettings& s = a.settings;
  // Each apply lambda captures a and s by reference, so parseArguments writes the choices straight
  // into them in command-line order, and a repeated option keeps its last value.
  const OptionSpec options[] = {
      {"-o", "OUT", "write the page to OUT ('-' for standard output); default: a name made "
                    "from the inputs, in the current folder",
       [&](std::string_view v) { a.output = std::string(v); }},
      {"--title", "TEXT", "page title", [&](std::string_view v) { s.title = v; }},
      {"--lang", "CODE", "page language tag, such as en, fr or en-US (default en)",
       [&](std::string_view v) { s.lang = languageTag(v); }},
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
      {"--doc-version", "TEXT", "document stamp version",
       [&](std::string_view v) { s.classification.version = v; }},
      {"--date", "TEXT", "document stamp date", [&](std::string_view v) {
         s.classification.date = v;
       }},
      {"--no-diagrams", "", "leave diagram blocks as code instead of drawing them",
       [&](std::string_view) { a.diagrams = false; }},
      {"--embed-images", "", "put local PNG, JPEG, GIF, WebP and SVG pictures (up to 4 MiB "
                             "each) into the page",
       [&](std::string_view) { a.embedImages = true; }},
      {"--css", "FILE", "style sheet appended to the page's own",
       [&](std::string_view v) { a.cssFile = std::string(v); }},
      {"--strict", "", "fail (exit 3) when the build has notes", [&](std::string_view) {
         a.strict = true;
       }},
      {"--json", "", "print the outcome as JSON on standard output instead of notes",
       [&](std::string_view) { a.json = true; }},
      {"--quiet", "", "no line saying what was written", [&](std::string_view) {
         a.quiet = true;
       }},
  };
  const ParsedArgs parsed = parseArguments(args, options);
  // Help and version are answered before the operand check, so 'convert --help' alone exits 0.
  if (answeredHelpOrVersion(parsed, kUsage, options)) return 0;
  if (parsed.operands.empty()) throw UsageError("convert needs at least one INPUT");
  // Rejected up front because both would write to standard output and mix the page with the JSON.
  if (a.json && a.output == "-") {
    throw UsageError("--json and '-o -' both need standard output; choose one");
  }

  // Under --json every failure is an answer too, never a bare exit status.
  const auto failWith = [&](const std::string& code, const std::string& message) {
    // Uses an empty outcome, so the JSON has an empty warnings array; the callers rethrow
    // afterwards so the exception still decides the exit status.
    if (a.json) writeOutput(outcomeJson({}, {}, std::pair(code, message)));
  };
  GatheredInputs inputs;
  try {
    inputs = gatherInputs(parsed.operands);
    // The --css file is read inside this try, so an unreadable style sheet is reported as
    // input/unreadable, like a Markdown input.
    if (a.cssFile) s.css = readText(*a.cssFile);
  } catch (const UnreadableInput& e) {
    failWith("input/unreadable", e.what());
    throw;
  }
  std::vector<app::Document>& documents = inputs.documents;
  // Set after parsing so that it follows the final --lang.
  s.tocLabel = app::tocLabel(s.lang, "en");
  // The user's sheet goes last, after the width rules and any diagram rules, so it can override
  // them; diagram rules are left out under --no-diagrams.
  s.css = app::widthCss(a.width) + (a.diagrams ? app::diagramCss(documents) : "") + s.css;
  s.unlimitedNodes = true;

  Written written;
  written.path = a.output ? *a.output : "";
  // Local links are resolved from where the page will land: for '-o docs/out.html' that is the
  // absolute docs folder; with no -o or with '-o -' it is the current folder.
  const fs::path outputFolder =
      written.path.empty() || written.path == "-"
          ? fs::current_path()
          : fs::absolute(fs::path(written.path)).lexically_normal().parent_path();
  s.localFiles = localFiles(inputs.root, outputFolder, a.embedImages);
  // Counted before documents is moved into build, after which its size cannot be relied on.
  written.documents = documents.size();

  app::BuildOutcome outcome =
      app::build(std::move(documents), s, a.diagrams ? app::drawDiagrams : app::DiagramEngine());
  // Input notes, such as duplicates and bad UTF-8, are placed ahead of the build's own warnings.
  outcome.warnings.insert(outcome.warnings.begin(), inputs.notes.begin(), inputs.notes.end());
  // A failed build exits 1 with nothing written; the JSON form still lists the warnings gathered
  // so far.
  if (!outcome.ok) {
    if (a.json) {
      writeOutput(outcomeJson(outcome, written, std::pair(outcome.error.code, outcome.error.message)));
    } else {
      const std::string lines = "pagewright: " + app::text("en", "result.error") + "\n" +
                                "pagewright: " + outcome.error.message + " (" +
                                outcome.error.code + ")\n";
      std::fwrite(lines.data(), 1, lines.size(), stderr);
    }
    return 1;
  }
  // Notes reach standard error even when --strict is about to refuse; under --json they appear
  // only inside the JSON.
  if (!a.json) printNotes(outcome.warnings);
  if (a.strict && !outcome.warnings.empty()) {
    // With 2 warnings the message reads '2 notes under --strict; no page written', and the exit
    // code is 3.
    const std::string message = plural(outcome.warnings.size(), "note") +
                                " under --strict; no page written";
    if (a.json) {
      writeOutput(outcomeJson(outcome, written, std::pair(std::string("strict"), message)));
    } else {
      const std::string line = "pagewright: " + message + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    return 3;
  }
  // The default name is known only after the build, from outcome.fileName, and as a relative path
  // it lands in the current folder.
  if (written.path.empty()) written.path = outcome.fileName;
  // Diagrams are counted by their host div in the finished HTML, not by source blocks.
  written.diagrams = countOf(outcome.html, "<div class=\"zel-diagram-host\">");
  try {
    if (written.path == "-") {
      writeOutput(outcome.html);
    } else {
      writeFileAtomically(written.path, outcome.html);
    }
  } catch (const IoError& e) {
    // A write failure is reported as output/unwritable in the JSON and then rethrown.
    failWith("output/unwritable", e.what());
    throw;
  }
  if (a.json) {
    writeOutput(outcomeJson(outcome, written, std::nullopt));
  } else if (!a.quiet) {
    // For example 'pagewright: wrote guide.html (3 documents, 1 diagram, 0 notes)'; --quiet drops
    // this line, and under --json the JSON report is written instead.
    const std::string line =
        "pagewright: wrote " + (written.path == "-" ? std::string("standard output") : written.path) +
        " (" + plural(written.documents, "document") + ", " + plural(written.diagrams, "diagram") +
        ", " + plural(outcome.warnings.size(), "note") + ")\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return 0;
}

}  // namespace pw::cli
