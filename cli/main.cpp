// pagewright <command> [options]
//
// Exit codes: 0 done, 1 conversion failed (or, for render, input unreadable; for
// diagram, nothing drawn), 2 usage error, 3 warnings under --strict, 4 a named input
// unreadable; the message goes on one line of standard error.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "args.h"
#include "commands.h"
#include "io.h"
#include "md.h"

namespace pw::cli {
namespace {

constexpr Command kCommands[] = {
    {"convert", "Markdown files to one self-contained HTML page", runConvert},
    {"render", "Markdown to an HTML fragment", runRender},
    {"diagram", "one diagram source to SVG", runDiagram},
};

std::string generalUsage() {
  std::string out =
      "Usage: pagewright <command> [options]\n"
      "\n"
      "Commands:\n";
  for (const Command& c : kCommands) {
    out += "  " + std::string(c.name) + "  " + std::string(c.summary) + "\n";
  }
  out +=
      "  help     this text, or 'help COMMAND' for the options of a command\n"
      "\n"
      "Run 'pagewright help <command>' or 'pagewright <command> --help' for the options\n"
      "of a command; '--version' prints the program's version.\n";
  return out;
}

// One line on standard error, whatever the message holds.
int fail(int code, std::string_view message) {
  std::string line = "pagewright: ";
  for (char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  return code;
}

int dispatch(std::span<const std::string_view> args) {
  if (args.empty()) throw UsageError("missing command (try 'pagewright --help')");
  std::string_view first = args[0];
  if (first == "-h" || first == "--help") {
    writeOutput(generalUsage());
    return 0;
  }
  if (first == "--version") {
    writeOutput(std::string(versionLine()) + "\n");
    return 0;
  }
  if (first == "help") {
    if (args.size() == 1) {
      writeOutput(generalUsage());
      return 0;
    }
    if (args.size() > 2) throw UsageError("help takes one COMMAND");
    for (const Command& c : kCommands) {
      static constexpr std::string_view kHelp[] = {"--help"};
      if (c.name == args[1]) return c.run(std::span<const std::string_view>(kHelp));
    }
    throw UsageError("unknown command '" + std::string(args[1]) + "'");
  }
  for (const Command& c : kCommands) {
    if (c.name == first) return c.run(args.subspan(1));
  }
  if (first.starts_with('-')) throw UsageError("unknown option '" + std::string(first) + "'");
  throw UsageError("unknown command '" + std::string(first) + "'");
}

}  // namespace

std::string_view versionLine() {
  return "pagewright " PW_VERSION;
}

bool answeredHelpOrVersion(const ParsedArgs& parsed, std::string_view usageHead,
                           std::span<const OptionSpec> options) {
  if (parsed.help) {
    writeOutput(std::string(usageHead) + describeOptions(options));
    return true;
  }
  if (parsed.version) {
    writeOutput(std::string(versionLine()) + "\n");
    return true;
  }
  return false;
}

std::string_view singleInput(const ParsedArgs& parsed, std::string_view command) {
  if (parsed.operands.size() > 1) {
    throw UsageError(std::string(command) + " takes one FILE, got '" +
                     std::string(parsed.operands[1]) + "' too");
  }
  return parsed.operands.empty() ? "-" : parsed.operands[0];
}

}  // namespace pw::cli

int main(int argc, char** argv) {
  using namespace pw::cli;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  try {
    return dispatch(args);
  } catch (const UsageError& e) {
    return fail(2, e.what());
  } catch (const UnreadableInput& e) {
    return fail(4, e.what());
  } catch (const IoError& e) {
    return fail(1, e.what());
  } catch (const pw::md::MdError& e) {
    return fail(1, e.code() + ": " + e.message());
  } catch (const std::exception& e) {
    return fail(1, e.what());
  }
}
