/*
 * Measures a child process from outside. runChild forks, points the child's standard input at
 * /dev/null and its output and errors at two files, execs `argv` and reaps it with wait4 to read
 * its CPU time and peak resident set. measureProcess repeats that up to `runs` times, keeps the
 * first run's error line and output size, stops at the first nonzero exit and reports medians.
 * Every run reuses and truncates the same two temporary files, which are removed only after all
 * runs succeed.
 */
#include "diagram_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

namespace pw::bench {

namespace {

// One run's figures; exitCode stays -1 when fork fails or the child does not exit normally.
struct ChildRun {
  double cpu = 0;   // user + system seconds
  double wall = 0;  // seconds
  long maxRssKiB = 0;
  int exitCode = -1;
};

// Runs `argv` with no standard input, its output and errors into the given files.
ChildRun runChild(const std::vector<std::string>& argv, const std::string& outPath,
                  const std::string& errPath) {
  ChildRun result;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit code 127 means a file could not be opened or argv[0] could not be executed;
    // measureProcess treats it like any other nonzero exit.
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    // execv wants non-const pointers and takes argv[0] as a path, not a name searched on PATH.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) return result;
  int status = 0;
  rusage usage{};
  // wait4 blocks until this child ends and fills `usage` with that child's resources alone.
  wait4(pid, &status, 0, &usage);
  result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Seconds and microseconds are summed separately, e.g. user 1 s 600000 µs plus system 0 s 500000
  // µs gives 1 + 1.1 = 2.1 s.
  result.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.maxRssKiB = usage.ru_maxrss;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Sorts a copy; for an even count it returns the upper middle value, e.g. 3 for {1, 2, 3, 4}. The
// vector must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Empty when the file is missing or empty.
std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

Figures measureProcess(const std::vector<std::string>& argv, int runs, double patience) {
  const std::string out = "/tmp/pw-bench-diagram.out";
  const std::string err = "/tmp/pw-bench-diagram.err";
  Figures f;
  std::vector<double> cpu, wall, peak;
  for (int i = 0; i < runs; ++i) {
    const ChildRun run = runChild(argv, out, err);
    // Only the first run's error line and output size are kept, since later runs of the same argv
    // rewrite the same files.
    if (i == 0) {
      f.firstError = firstLine(err);
      struct stat st {};
      if (stat(out.c_str(), &st) == 0) f.outputKB = static_cast<double>(st.st_size) / 1e3;
    }
    if (run.exitCode != 0) {
      // With no error line the exit code stands in, e.g. "exit 127", or "exit -1" after a signal.
      if (f.firstError.empty()) f.firstError = "exit " + std::to_string(run.exitCode);
      return f;
    }
    cpu.push_back(run.cpu);
    wall.push_back(run.wall);
    // KiB to MB: 51200 KiB × 1024 / 1e6 = 52.4288 MB.
    peak.push_back(static_cast<double>(run.maxRssKiB) * 1024 / 1e6);
    // With patience 30, a 31 s first run is the only one and a 10 s first run caps the total at 3
    // runs.
    if (i == 0 && run.wall > patience) break;
    if (i == 0 && run.wall > patience / 4) runs = std::min(runs, 3);
  }
  f.ok = true;
  // The runs actually counted, which print compares with the number requested.
  f.runs = static_cast<int>(cpu.size());
  f.cpu = median(cpu);
  f.wall = median(wall);
  f.peakMB = median(peak);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return f;
}

}  // namespace pw::bench
