/*
 * Parses a subcommand's arguments against a table of OptionSpec entries, calling each entry's
 * apply as soon as its option is read, and builds the matching "Options:" help block. The built-in
 * -h/--help always wins, while --version is built in only when the table has no entry of that
 * name; describeOptions adds the same two lines under the same rule, so the help text and the
 * parsing agree.
 */
#include "args.h"

#include <algorithm>

namespace pw::cli {

namespace {

std::string quoted(std::string_view s) {
  std::string out = "'";
  out += s;
  out += '\'';
  return out;
}

}  // namespace

ParsedArgs parseArguments(std::span<const std::string_view> args,
                          std::span<const OptionSpec> options) {
  ParsedArgs parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // Checked before the '--' test, so once options have ended, a later '--' or '-h' is an operand
    // too.
    if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      parsed.help = true;
      continue;
    }
    const auto named = [&](std::string_view n) {
      return std::any_of(options.begin(), options.end(),
                         [&](const OptionSpec& o) { return o.name == n; });
    };
    if (arg == "--version" && !named(arg)) {
      parsed.version = true;
      continue;
    }
    std::string_view name = arg;
    std::string_view inlineValue;
    bool hasInlineValue = false;
    // Only long options split on '=': '--to=html' gives name '--to' and value 'html', while '-o=x'
    // stays whole and is reported as unknown.
    if (std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
      hasInlineValue = true;
    }
    auto spec = std::find_if(options.begin(), options.end(),
                             [&](const OptionSpec& o) { return o.name == name; });
    if (spec == options.end()) throw UsageError("unknown option " + quoted(name));
    if (spec->valueName.empty()) {
      if (hasInlineValue) throw UsageError("option " + quoted(name) + " takes no value");
      spec->apply({});
      continue;
    }
    if (!hasInlineValue) {
      if (i + 1 == args.size()) throw UsageError("option " + quoted(name) + " needs a value");
      // The next argument is taken as the value even when it starts with '-', so '-o --quiet'
      // writes to a file named '--quiet'.
      inlineValue = args[++i];
    }
    spec->apply(inlineValue);
  }
  return parsed;
}

std::string describeOptions(std::span<const OptionSpec> options) {
  struct Line {
    std::string left;
    std::string_view help;
  };
  std::vector<Line> lines;
  for (const OptionSpec& o : options) {
    std::string left(o.name);
    if (!o.valueName.empty()) {
      left += ' ';
      left += o.valueName;
    }
    lines.push_back({std::move(left), o.help});
  }
  lines.push_back({"-h, --help", "show this help and exit"});
  if (std::none_of(options.begin(), options.end(),
                   [](const OptionSpec& o) { return o.name == "--version"; })) {
    lines.push_back({"--version", "show the version and exit"});
  }
  std::size_t width = 0;
  for (const Line& l : lines) width = std::max(width, l.left.size());
  std::string out = "Options:\n";
  for (const Line& l : lines) {
    out += "  ";
    out += l.left;
    // Pads every help text to one column: with left sides '-o OUT' (6) and '-h, --help' (10),
    // width is 10 and '-o OUT' gets 6 spaces.
    out.append(width - l.left.size() + 2, ' ');
    out += l.help;
    out += '\n';
  }
  return out;
}

}  // namespace pw::cli
