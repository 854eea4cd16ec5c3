#pragma once

#include <filesystem>
#include <string>

// Paths and scratch folders for tests.
namespace varnell_test {

// The repository's root folder.
std::filesystem::path source_dir();
// A file of tests/fixtures.
std::filesystem::path fixture(const std::string& relative);
// The varnell-devtools program built beside the tests.
std::filesystem::path devtools_path();
// The build folder that holds this program: the nearest folder above it with a CMakeCache.txt
// (VARNELL_BINARY_DIR overrides it). What the build makes (programs, fixtures, assets) is found
// under it at run time rather than compiled in, so an object is the same in every clone.
std::filesystem::path binary_dir();

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Whether `folder` holds a file whose name starts with `prefix` (a temporary file of the safe
// writer, "<name>.tmp-<hex>"); false for a missing folder.
bool has_temporary_file(const std::filesystem::path& folder, const std::string& prefix);

// A fresh folder under the system's temporary directory, removed with everything in it
// when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace varnell_test
