// Runs a program with given standard input and collects its output and exit
// code. Test helper; header-only so that other test targets can include it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Declared here so the child can be given the parent's environment.
extern char** environ;

namespace pw::testing {

// Outcome of one run; exitCode stays -1 when the status shows neither a normal exit nor a signal,
// and a child killed by signal 9 gives 137.
struct ProcessResult {
  int exitCode = -1;  // 128 + signal number when killed by a signal
  std::string out;
  std::string err;
};

// `cwd`, when given, is the child's working folder.
inline ProcessResult runProcess(const std::vector<std::string>& argv, std::string_view input,
                                const std::string& cwd = {}) {
  // A child that exits without reading must not kill us through SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  // Close-on-exec keeps the child from inheriting every pipe end; the dup2 actions hand it fresh
  // copies as 0, 1 and 2, which lack the flag.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The change of folder happens before exec, so relative paths in argv resolve there.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // SIGPIPE is ignored in the parent and an ignored signal stays ignored across exec; resetting it
  // to the default lets the child behave as from a shell.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // args[0] is taken as a path; PATH is not searched.
  int spawned = ::posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The parent's copies of the child's ends are already closed, so reads see end of file once the
  // child exits.
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }

  ProcessResult result;
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  // Input is written without blocking and interleaved through poll with reading both outputs, so a
  // child that fills an output pipe before reading all its input cannot deadlock with the parent.
  std::size_t sent = 0;
  int inFd = in[1];
  // Empty input is closed at once so the child sees end of file straight away.
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  int outFd = out[0], errFd = err[0];
  char buffer[65536];
  while (inFd >= 0 || outFd >= 0 || errFd >= 0) {
    // A closed descriptor stays in the array as -1, which poll ignores.
    pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (inFd >= 0 && fds[0].revents != 0) {
      ssize_t n = ::write(inFd, input.data() + sent, input.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
      // Input ends once all is sent or the write fails for good, as when the child has closed its
      // end.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || sent == input.size()) {
        ::close(inFd);
        inFd = -1;
      }
    }
    for (int i = 1; i < 3; ++i) {
      int& fd = i == 1 ? outFd : errFd;
      if (fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 1 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        ::close(fd);
        fd = -1;
      }
    }
  }
  int status = 0;
  // Retries when a signal interrupts the wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitCode = 128 + WTERMSIG(status);
  }
  return result;
}

}  // namespace pw::testing
