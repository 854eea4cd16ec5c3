#pragma once

// A fresh temporary data directory per fuzz input, removed after it, so that what one input
// leaves behind never changes how the next one runs.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace varnell_fuzz {

class FreshDataDir {
 public:
  FreshDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnell-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~FreshDataDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  FreshDataDir(const FreshDataDir&) = delete;
  FreshDataDir& operator=(const FreshDataDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to `relative` below the directory, creating its folders.
  void write(const std::filesystem::path& relative, std::string_view bytes) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path path_;
};

}  // namespace varnell_fuzz
