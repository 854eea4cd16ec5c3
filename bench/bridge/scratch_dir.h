#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace varnell_bench {

// A scratch data directory, removed when the benchmark ends; an empty path when it could
// not be made.
struct ScratchDir {
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "varnell-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::filesystem::path path;
};

}  // namespace varnell_bench
