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

// An input named on the command line that cannot be read; main exits 4.
class UnreadableInput : public IoError {
 public:
  using IoError::IoError;
};

// The whole content of a file or of standard input. Bytes are kept as they
// are; decoding is the engine's business.
class Input {
 public:
  // Reads `path`, or standard input for "-". A regular file is mapped rather
  // than copied: its pages come from the file cache and need no fresh memory.
  explicit Input(std::string_view path);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  std::string_view text() const { return mapped_ ? std::string_view(mapped_, mappedSize_) : owned_; }

 private:
  std::string owned_;
  const char* mapped_ = nullptr;
  std::size_t mappedSize_ = 0;
};

// `text` without a leading UTF-8 byte order mark.
std::string_view dropByteOrderMark(std::string_view text);

// Replaces `path` with `text` through a temporary file in the same folder and a
// rename, so a failure leaves any earlier file untouched and never half a file.
// A path naming a device or pipe is written in place.
void writeFileAtomically(const std::string& path, std::string_view text);

// Writes `text` to standard output and flushes it.
void writeOutput(std::string_view text);
// Writes `text` to standard output without flushing (for output in pieces).
void writePiece(std::string_view text);

}  // namespace pw::cli
