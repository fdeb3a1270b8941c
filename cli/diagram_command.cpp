// `pagewright diagram`: one diagram source in, its SVG out.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "args.h"
#include "commands.h"
#include "diagram.h"
#include "io.h"

namespace pw::cli {

namespace {

// The whole string must be a finite decimal: from_chars rejects a leading '+' or space, trailing
// text such as the 'px' of '12px' leaves ptr short of the end, and 'inf' or 'nan' parse but fail
// isfinite.
double parseNumber(std::string_view option, std::string_view value) {
  double number = 0;
  const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || ec != std::errc() || ptr != value.data() + value.size() ||
      !std::isfinite(number)) {
    throw UsageError(std::string(option) + " takes a number, got '" + std::string(value) + "'");
  }
  return number;
}

// LINE:COLUMN: CODE: DETAIL, one line whatever the detail holds.
std::string diagnosticLines(const diagram::Diagnostics& warnings) {
  std::string out;
  for (const diagram::Diagnostic& d : warnings) {
    out += std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.code + ": ";
    // CR and LF in the detail become spaces, so each diagnostic stays on one line for tools
    // reading standard error.
    for (char c : d.detail) out += (c == '\n' || c == '\r') ? ' ' : c;
    out += '\n';
  }
  return out;
}

// A number within [low, high], else a usage error that says so.
double numberWithin(std::string_view option, std::string_view value, double low, double high) {
  const double number = parseNumber(option, value);
  // Both bounds are inclusive: 4 and 96 pass and 3.5 fails; the message prints the bounds cut to
  // integers.
  if (number < low || number > high) {
    throw UsageError(std::string(option) + " takes a number from " + std::to_string(int(low)) +
                     " to " + std::to_string(int(high)) + ", got '" + std::string(value) + "'");
  }
  return number;
}

// A limit: a number of at least 1.
double limitOf(std::string_view option, std::string_view value) {
  const double number = parseNumber(option, value);
  // Fractions at or above 1, such as 2.5, are accepted as they are.
  if (number < 1) {
    throw UsageError(std::string(option) + " takes a number of at least 1, got '" +
                     std::string(value) + "'");
  }
  return number;
}

constexpr std::string_view kThemes[] = {"default", "neutral", "dark", "forest", "base"};

}  // namespace

int runDiagram(std::span<const std::string_view> args) {
  diagram::RenderOptions renderOptions;
  const OptionSpec options[] = {
      {"--theme",
       "NAME",
       "default, neutral, dark, forest or base, unless the diagram names its own",
       [&](std::string_view v) {
         std::string lower(v);
         // Only ASCII letters are lowercased, and only for the comparison; the value is stored as
         // typed, so 'Dark' passes and is kept as 'Dark'.
         for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
         if (std::find(std::begin(kThemes), std::end(kThemes), lower) == std::end(kThemes)) {
           throw UsageError("--theme takes default, neutral, dark, forest or base, got '" +
                            std::string(v) + "'");
         }
         renderOptions.theme = std::string(v);
       }},
      {"--font-size",
       "N",
       "base font size, 4 to 96 (default 14)",
       [&](std::string_view v) { renderOptions.fontSize = numberWithin("--font-size", v, 4, 96); }},
      {"--id-prefix",
       "P",
       "prefix of the ids the drawing defines (default: from the source's hash)",
       [&](std::string_view v) {
         if (!diagram::isIdPrefix(v)) {
           throw UsageError("--id-prefix takes a letter then up to 63 letters, digits, _ or -, "
                            "got '" + std::string(v) + "'");
         }
         renderOptions.idPrefix = std::string(v);
       }},
      {"--title",
       "T",
       "text of the SVG <title>",
       [&](std::string_view v) { renderOptions.title = std::string(v); }},
      {"--max-bytes",
       "N",
       "largest source in UTF-8 bytes (default 50000)",
       [&](std::string_view v) {
         renderOptions.limits.maxSourceBytes = limitOf("--max-bytes", v);
       }},
      {"--max-nodes",
       "N",
       "most nodes a diagram may have (default 1000)",
       [&](std::string_view v) { renderOptions.limits.maxNodes = limitOf("--max-nodes", v); }},
      {"--max-edges",
       "N",
       "most edges a diagram may have (default 500)",
       [&](std::string_view v) { renderOptions.limits.maxEdges = limitOf("--max-edges", v); }},
  };
  constexpr std::string_view kUsage =
      "Usage: pagewright diagram [options] [FILE|-]\n"
      "\n"
      "Reads one diagram source (UTF-8) from FILE, or from standard input when FILE is\n"
      "'-' or absent, and writes its SVG to standard output. Each diagnostic goes to\n"
      "standard error as LINE:COLUMN: CODE: DETAIL. Exit code 1 when nothing could be\n"
      "drawn.\n"
      "\n";
  // Options are applied into renderOptions as they are parsed; help or version returns before any
  // input is read.
  ParsedArgs parsed = parseArguments(args, options);
  if (answeredHelpOrVersion(parsed, kUsage, options)) return 0;

  Input input(singleInput(parsed, "diagram"));
  const diagram::RenderResult result = diagram::render(input.text(), renderOptions);
  const std::string diagnostics = diagnosticLines(result.warnings);
  // Diagnostics are written before the outcome is checked, so they reach standard error both when
  // drawing succeeds and when it fails.
  std::fwrite(diagnostics.data(), 1, diagnostics.size(), stderr);
  // An absent svg means nothing could be drawn: exit 1 with nothing on standard output.
  if (!result.svg) return 1;
  // The SVG is followed by a newline.
  writeOutput(*result.svg + "\n");
  return 0;
}

}  // namespace pw::cli
