#include "io.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pw::cli {

namespace {

std::string readError(std::string_view path, int err) {
  std::string message = "cannot read ";
  if (path == "-") {
    message += "standard input";
  } else {
    message += '\'';
    message += path;
    message += '\'';
  }
  message += ": ";
  message += std::strerror(err);
  return message;
}

// Reads `file` to its end into `out`; returns 0 or the errno of the failure.
int readAll(std::FILE* file, std::string& out) {
  struct stat st {};
  std::size_t chunk = 1 << 16;
  if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    // One extra byte lets the final read see end of file without growing.
    out.reserve(static_cast<std::size_t>(st.st_size) + 1);
  }
  for (;;) {
    if (out.capacity() - out.size() < chunk / 4) out.reserve(out.capacity() * 2 + chunk);
    std::size_t used = out.size();
    std::size_t room = out.capacity() - used;
    // resize_and_overwrite is C++23; resize once to capacity, then trim.
    out.resize(out.capacity());
    std::size_t got = std::fread(out.data() + used, 1, room, file);
    out.resize(used + got);
    if (got < room) {
      if (std::ferror(file)) return errno != 0 ? errno : EIO;
      return 0;
    }
  }
}

}  // namespace

std::string readInput(std::string_view path) {
  std::string out;
  if (path == "-") {
    errno = 0;
    if (int err = readAll(stdin, out)) throw IoError(readError(path, err));
    return out;
  }
  std::string name(path);
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) throw IoError(readError(path, errno));
  errno = 0;
  int err = readAll(file, out);
  std::fclose(file);
  if (err) throw IoError(readError(path, err));
  return out;
}

std::string_view dropByteOrderMark(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

void writeOutput(std::string_view text) {
  errno = 0;
  std::size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
  if (written != text.size() || std::fflush(stdout) != 0) {
    int err = errno != 0 ? errno : EIO;
    throw IoError(std::string("cannot write standard output: ") + std::strerror(err));
  }
}

}  // namespace pw::cli
