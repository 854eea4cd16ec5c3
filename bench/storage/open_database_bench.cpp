// Opening an existing, current "gt7.db" (configuration and schema check; no upgrade runs),
// as every request does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"

namespace {

namespace db = varnell_core::storage::db;

class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("varnell-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void BM_OpenCurrentDatabase(benchmark::State& state) {
  ScratchDir dir;
  {
    auto database = db::open_database_in(dir.path());
    if (!database) {
      state.SkipWithError(database.error().c_str());
      return;
    }
    for (int i = 0; i < 200; ++i)
      db::start_session(*database, "session-" + std::to_string(i), 24, "Car", std::nullopt, "Track",
                        "live");
  }
  for (auto _ : state) {
    auto database = db::open_database_in(dir.path());
    if (!database) {
      state.SkipWithError(database.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(database);
  }
}
BENCHMARK(BM_OpenCurrentDatabase)->Unit(benchmark::kMicrosecond);

}  // namespace
