#include "support/paths.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace varnell_test {

namespace {

// The build folder that holds this test program: the nearest folder above the executable with
// a CMakeCache.txt. Found at run time rather than compiled in, so the object is the same in
// every clone and the compile cache serves it to all of them.
std::filesystem::path find_binary_dir() {
  if (const char* env = std::getenv("VARNELL_BINARY_DIR"); env && *env) return env;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot find the test program: " + ec.message());
  for (auto dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::exists(dir / "CMakeCache.txt")) return dir;
    if (dir == dir.root_path()) break;
  }
  throw std::runtime_error("no CMakeCache.txt above " + exe.string() + " (set VARNELL_BINARY_DIR)");
}

// The source folder the build was configured from, as CMake recorded it in its cache
// (VARNELL_SOURCE_DIR overrides it).
std::filesystem::path find_source_dir() {
  if (const char* env = std::getenv("VARNELL_SOURCE_DIR"); env && *env) return env;
  const auto cache = binary_dir() / "CMakeCache.txt";
  std::ifstream in(cache);
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key)) return line.substr(key.size());
  throw std::runtime_error("no source folder in " + cache.string() + " (set VARNELL_SOURCE_DIR)");
}

}  // namespace

std::filesystem::path binary_dir() {
  static const std::filesystem::path dir = find_binary_dir();
  return dir;
}

std::filesystem::path source_dir() {
  static const std::filesystem::path dir = find_source_dir();
  return dir;
}

std::filesystem::path fixture(const std::string& relative) {
  return source_dir() / "tests" / "fixtures" / relative;
}

std::filesystem::path devtools_path() {
  if (const char* env = std::getenv("VARNELL_DEVTOOLS")) return env;
  return binary_dir() / "tools" / "varnell-devtools";
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

bool has_temporary_file(const std::filesystem::path& folder, const std::string& prefix) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().filename().string().starts_with(prefix)) return true;
  return false;
}

TempDir::TempDir() {
  std::random_device rd;
  std::mt19937_64 gen(rd());
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() /
                     ("varnell-test-" + std::to_string(gen() % 1000000000000ULL));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace varnell_test
