// Timing and process measurement for the benchmarks.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pw::bench {

// Median wall time in seconds of `runs` calls of `fn` (after one warm-up call).
double medianSeconds(int runs, const std::function<void()>& fn);

struct ProcessRun {
  double seconds = 0;          // wall time
  long maxRssKiB = 0;          // peak resident memory
  int exitCode = -1;
};
// Runs `argv` with standard input from `inputPath` and output discarded.
ProcessRun runProcess(const std::vector<std::string>& argv, const std::string& inputPath);

}  // namespace pw::bench
