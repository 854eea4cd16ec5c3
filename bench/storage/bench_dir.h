#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace varnell_bench {

// A fresh folder under the system's temporary directory, removed with everything in it.
struct BenchDir {
  std::filesystem::path path;
  explicit BenchDir(const std::string& prefix) {
    path =
        std::filesystem::temp_directory_path() / (prefix + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path);
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;
};

}  // namespace varnell_bench
