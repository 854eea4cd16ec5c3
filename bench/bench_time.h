#pragma once

// Wall time for the benchmarks that time a step once, beside the tools they compare with.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace varnell_bench {

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How long a shell command ran, or -1 when it failed.
inline double seconds_of(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return seconds_since(start);
}

// A path as one word of such a command.
inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace varnell_bench
