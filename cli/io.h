// Whole-input reading and one-shot output for the commands.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pw::cli {

// An input that cannot be read or an output that cannot be written; main
// prints "pagewright: " + what() and exits 1.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole content of `path`, or of standard input for "-". Bytes are kept as
// they are; decoding is the engine's business.
std::string readInput(std::string_view path);

// `text` without a leading UTF-8 byte order mark.
std::string_view dropByteOrderMark(std::string_view text);

// Writes `text` to standard output in one call and flushes it.
void writeOutput(std::string_view text);

}  // namespace pw::cli
