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

int runConvert(std::span<const std::string_view> args);
int runRender(std::span<const std::string_view> args);
int runDiagram(std::span<const std::string_view> args);

}  // namespace pw::cli
