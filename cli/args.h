// Command-line arguments of a subcommand: long options, `--help`, `--version`
// and operands.
#pragma once

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pw::cli {

// A usage mistake; main prints "pagewright: " + what() on one line and exits 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OptionSpec {
  std::string_view name;       // "--unsafe"
  std::string_view valueName;  // empty for a flag; "FORMAT" for `--to FORMAT` / `--to=FORMAT`
  std::string_view help;       // one line for the usage text
  std::function<void(std::string_view value)> apply;
};

struct ParsedArgs {
  std::vector<std::string_view> operands;  // "-" stays an operand; "--" ends the options
  bool help = false;                       // -h or --help seen
  bool version = false;                    // --version seen
};

// Applies each option as it is met; a command that defines its own `--version`
// option takes it over from the built-in flag; throws UsageError for an unknown option, a
// missing value, or a value given to a flag.
ParsedArgs parseArguments(std::span<const std::string_view> args,
                          std::span<const OptionSpec> options);

// The "Options:" block of a usage text, help and version included.
std::string describeOptions(std::span<const OptionSpec> options);

}  // namespace pw::cli
