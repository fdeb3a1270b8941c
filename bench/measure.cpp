/*
 * Timing helpers for the benchmarks: medianSeconds calls a function in process and times each
 * call, while runProcess forks and execs a program with a file on standard input and its output
 * discarded, and reports its wall time, peak memory and exit code.
 */
#include "measure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace pw::bench {

double medianSeconds(int runs, const std::function<void()>& fn) {
  fn();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    auto t1 = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double>(t1 - t0).count());
  }
  std::sort(times.begin(), times.end());
  // For an even count this is the upper middle value: with 4 runs the sorted index 2, the third
  // fastest time, is returned.
  return times[times.size() / 2];
}

ProcessRun runProcess(const std::vector<std::string>& argv, const std::string& inputPath) {
  ProcessRun result;
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(inputPath.c_str(), O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    // Exit status 127 marks a child that could not open its input file or /dev/null, or could not
    // start the program.
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // Reaps the child and fills usage with that child's own resource use, so the timer spans fork,
  // exec and the whole run.
  wait4(pid, &status, 0, &usage);
  auto t1 = std::chrono::steady_clock::now();
  result.seconds = std::chrono::duration<double>(t1 - t0).count();
  result.maxRssKiB = usage.ru_maxrss;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace pw::bench
