#include "io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

Input::Input(std::string_view path) {
  if (path == "-") {
    errno = 0;
    if (int err = readAll(stdin, owned_)) throw IoError(readError(path, err));
    return;
  }
  std::string name(path);
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) throw IoError(readError(path, errno));
  struct stat st {};
  if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                   fileno(file), 0);
    if (p != MAP_FAILED) {
      mapped_ = static_cast<const char*>(p);
      mappedSize_ = static_cast<std::size_t>(st.st_size);
      std::fclose(file);
      return;
    }
  }
  errno = 0;
  int err = readAll(file, owned_);
  std::fclose(file);
  if (err) throw IoError(readError(path, err));
}

Input::~Input() {
  if (mapped_) munmap(const_cast<char*>(mapped_), mappedSize_);
}

std::string_view dropByteOrderMark(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

namespace {

[[noreturn]] void writeFailed() {
  int err = errno != 0 ? errno : EIO;
  throw IoError(std::string("cannot write standard output: ") + std::strerror(err));
}

}  // namespace

namespace {

int writeAll(int fd, std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno != EINTR) return errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

void writeFileAtomically(const std::string& path, std::string_view text) {
  const auto failed = [&](int err) {
    return IoError("cannot write '" + path + "': " + std::strerror(err));
  };
  struct stat existing {};
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or pipe (/dev/null, a named pipe) is written in place, never replaced.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw failed(errno);
    int err = writeAll(fd, text);
    if (::close(fd) != 0 && !err) err = errno;
    if (err) throw failed(err);
    return;
  }
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string temp = path.substr(0, nameStart) + "." + path.substr(nameStart) + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw failed(errno);
  // mkstemp makes the file private; give it the mode a plain new file would have.
  const mode_t mask = umask(0);
  umask(mask);
  const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~mask);
  int err = writeAll(fd, text);
  if (!err && fchmod(fd, mode) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && std::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    std::remove(temp.c_str());
    throw failed(err);
  }
}

void writePiece(std::string_view text) {
  if (text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) writeFailed();
}

void writeOutput(std::string_view text) {
  writePiece(text);
  if (std::fflush(stdout) != 0) writeFailed();
}

}  // namespace pw::cli
