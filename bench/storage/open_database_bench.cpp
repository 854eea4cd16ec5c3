// Opening an existing, current "gt7.db" (configuration and schema check; no upgrade runs)
// and closing it again, as every request does; beside it the floor under that figure, the
// bare library opening the same file and reading its user version, and the bare library's
// least request: the same open with one statement that names a table, which reads the schema
// as every request's first statement must.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "bench_dir.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"

namespace {

namespace db = varnell_core::storage::db;

// A current database of 200 sessions, closed.
bool make_database(benchmark::State& state, const std::filesystem::path& dir) {
  auto database = db::open_database_in(dir);
  if (!database) {
    state.SkipWithError(database.error().message.c_str());
    return false;
  }
  for (int i = 0; i < 200; ++i)
    db::start_session(*database, "session-" + std::to_string(i), 24, "Car", std::nullopt, "Track",
                      "live");
  return true;
}

void BM_OpenRequestDatabase(benchmark::State& state) {
  varnell_bench::BenchDir dir;
  if (!make_database(state, dir.path)) return;
  for (auto _ : state) {
    auto database = db::open_database_in(dir.path);
    if (!database) {
      state.SkipWithError(database.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(database);
  }
}
BENCHMARK(BM_OpenRequestDatabase)->Unit(benchmark::kMicrosecond);

// The bare library: opens the file, steps one statement, closes it again.
void bare_open_and_step(benchmark::State& state, const char* sql) {
  varnell_bench::BenchDir dir;
  if (!make_database(state, dir.path)) return;
  const std::string file = (dir.path / db::kDatabaseFileName).string();
  for (auto _ : state) {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      state.SkipWithError("open");
      sqlite3_close_v2(handle);
      return;
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
    benchmark::DoNotOptimize(sqlite3_step(statement));
    benchmark::DoNotOptimize(sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close_v2(handle);
  }
}

void BM_OpenRequestDatabaseAnchor(benchmark::State& state) {
  bare_open_and_step(state, "PRAGMA user_version");
}
BENCHMARK(BM_OpenRequestDatabaseAnchor)->Unit(benchmark::kMicrosecond);

void BM_OpenRequestDatabaseSchemaRead(benchmark::State& state) {
  bare_open_and_step(state, "SELECT COALESCE(MAX(version),0) FROM schema_version");
}
BENCHMARK(BM_OpenRequestDatabaseSchemaRead)->Unit(benchmark::kMicrosecond);

}  // namespace
