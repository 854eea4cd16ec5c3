#pragma once

// The resident memory of this process from /proc, for benchmarks that report how far their
// peak rose above what the process held before them, and the peak of the whole run.

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace varnell_bench {

// A field of /proc/self/status in KiB: "VmRSS" (now) or "VmHWM" (the peak).
inline long status_kib(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return 0;
}

// Resets the peak the kernel keeps, so that the next reading is the measured step's own.
inline void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The highest resident set of the process so far (ru_maxrss), in MiB.
inline double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

}  // namespace varnell_bench
