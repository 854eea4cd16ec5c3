#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace varnell_bench {

// A path under the system's temporary directory that no other run of the benchmarks uses.
inline std::filesystem::path scratch_path(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("varnell-bench-" + std::to_string(::getpid()) + "-" + name);
}

}  // namespace varnell_bench
