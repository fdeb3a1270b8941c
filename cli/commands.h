// The subcommands of `pagewright <command> [options]`. Each takes the arguments
// after its name and returns the exit code; usage mistakes are thrown as
// UsageError, unreadable inputs as IoError, engine failures as MdError.
#pragma once

#include <span>
#include <string_view>

namespace pw::cli {

struct Command {
  std::string_view name;
  std::string_view summary;  // one line for the general usage text
  int (*run)(std::span<const std::string_view> args);
};

// "pagewright " + version.
std::string_view versionLine();

struct ParsedArgs;
struct OptionSpec;
// Writes the usage (`usageHead` then the options) for --help, or the version line for
// --version; true when it did, and the command is done.
bool answeredHelpOrVersion(const ParsedArgs& parsed, std::string_view usageHead,
                           std::span<const OptionSpec> options);
// The one FILE operand of `command`, "-" (standard input) when absent.
std::string_view singleInput(const ParsedArgs& parsed, std::string_view command);

int runConvert(std::span<const std::string_view> args);
int runRender(std::span<const std::string_view> args);
int runDiagram(std::span<const std::string_view> args);

}  // namespace pw::cli
