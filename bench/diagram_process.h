// The `pagewright diagram` process (or any other) measured from outside: CPU, wall time and
// peak memory of a child process, medians of several runs.
#pragma once

#include <string>
#include <vector>

namespace pw::bench {

struct Figures {
  bool ok = false;
  double cpu = 0;     // median seconds
  double wall = 0;    // median seconds
  double peakMB = 0;  // median
  double outputKB = 0;
  int runs = 0;
  std::string firstError;  // the first line the process wrote to standard error
};

// Medians of `runs` runs of `argv` (no standard input); fewer when one run is slow, a single
// one past `patience` seconds. Not ok when a run exits other than 0.
Figures measureProcess(const std::vector<std::string>& argv, int runs, double patience);

}  // namespace pw::bench
