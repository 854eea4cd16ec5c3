// Backups of a large "gt7.db": 1,000 sessions and 30,000 laps whose samples and traces make
// about 1 GB (VARNELL_BENCH_BACKUP_MB sets another size). The snapshot, the validation of
// the copy and its merge into an empty data directory, each timed once; the merge also
// reports how far its peak memory rose above what the process held before it. Then the
// validation of 1 MB files whose schema is a program (target: 1 s whatever the schema).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "backup/database/backup_merge.h"
#include "backup/database/backup_snapshot.h"
#include "backup/database/backup_validation.h"
#include "resident_memory.h"
#include "storage/db/session_database.h"
#include "storage/library/recording_path.h"
#include "storage/random_laps.h"

namespace {

namespace backup = varnell_core::backup::database;
namespace sdb = varnell_core::storage::db;
namespace library = varnell_core::storage::library;

constexpr int kSessions = 1000;
constexpr int kLapsPerSession = 30;

// The size is given in MiB and shifted to bytes, so the default 1024 becomes 1,073,741,824. It is
// read from the environment at each call, and text that is not a number counts as 0.
std::size_t total_bytes() {
  const char* mb = std::getenv("VARNELL_BENCH_BACKUP_MB");
  return static_cast<std::size_t>(mb ? std::atol(mb) : 1024) << 20;
}

using varnell_bench::reset_peak;
using varnell_bench::status_kib;

// Owns the source data directory and the path of the snapshot taken from it. `snapshot` stays
// empty until BM_BackupSnapshot succeeds, and the later benchmarks take that emptiness as the sign
// that they have no input.
struct LargeBackup {
  std::filesystem::path dir;
  std::filesystem::path snapshot;

  LargeBackup() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("varnell-bench-backup-" + std::to_string(rd()));
    std::filesystem::create_directories(dir / "data");
    auto db = sdb::open_database(dir / "data" / "gt7.db");
    if (!db) throw std::runtime_error(db.error().message);
    // Each lap is counted as two blobs of equal size: 1 GiB / (1000 * 30 * 2) gives 17,895 bytes
    // per blob.
    const std::size_t blob_bytes = total_bytes() / (kSessions * kLapsPerSession * 2);
    std::mt19937 random(7);
    varnell_bench::fill_random_laps(*db, kSessions, kLapsPerSession, blob_bytes, random);
  }
  ~LargeBackup() {
    // The error_code overloads keep a failed removal from throwing out of the destructor, which
    // would end the process. The snapshot is removed by its own path because
    // create_backup_snapshot chooses where it lies.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (!snapshot.empty()) std::filesystem::remove(snapshot, ignored);
  }
};

// Built on the first call and kept until the process exits, so the three benchmarks share one
// database. Callers fetch it before their timed loop, which keeps the long fill out of the
// results.
LargeBackup& large_backup() {
  static LargeBackup backup;
  return backup;
}

void BM_BackupSnapshot(benchmark::State& state) {
  auto& fixture = large_backup();
  for (auto _ : state) {
    // A repeated run would overwrite the stored path and lose track of the earlier snapshot, so
    // that file goes first.
    if (!fixture.snapshot.empty()) std::filesystem::remove(fixture.snapshot);
    auto made = backup::create_backup_snapshot(fixture.dir / "data", {});
    if (!made) {
      state.SkipWithError(made.error().message.c_str());
      return;
    }
    fixture.snapshot = made->path;
    state.counters["laps"] = static_cast<double>(made->counts.laps);
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(fixture.snapshot)) / 1e6;
}
BENCHMARK(BM_BackupSnapshot)->Unit(benchmark::kSecond)->Iterations(1);

// Depends on the snapshot left by BM_BackupSnapshot, which is registered earlier and so runs
// earlier. A filter that leaves that benchmark out ends here with "no snapshot".
void BM_ValidateBackup(benchmark::State& state) {
  auto& fixture = large_backup();
  if (fixture.snapshot.empty()) {
    state.SkipWithError("no snapshot");
    return;
  }
  for (auto _ : state) {
    auto valid = backup::validate_backup_database(fixture.snapshot, sdb::kSchemaVersion);
    if (!valid) state.SkipWithError(valid.error().message.c_str());
  }
}
BENCHMARK(BM_ValidateBackup)->Unit(benchmark::kSecond)->Iterations(1);

void BM_MergeBackupIntoEmptyDatabase(benchmark::State& state) {
  auto& fixture = large_backup();
  if (fixture.snapshot.empty()) {
    state.SkipWithError("no snapshot");
    return;
  }
  long growth_kib = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto target = fixture.dir / "merged";
    // A target left by an earlier repetition would already hold the laps, and the merge would no
    // longer start from an empty database.
    std::filesystem::remove_all(target);
    std::filesystem::create_directories(target);
    auto local = sdb::open_database(target / "gt7.db");
    if (!local) {
      state.SkipWithError(local.error().message.c_str());
      return;
    }
    // Taken after the local database is open, so the cost of opening it is not counted as growth.
    // Resetting the peak next drops the high-water mark left by the fixture and the earlier
    // benchmarks.
    const long before = status_kib("VmRSS");
    reset_peak();
    state.ResumeTiming();
    auto report = backup::merge_backup_database(*local, fixture.snapshot, "bench", {},
                                                library::recordings_folder(target));
    state.PauseTiming();
    growth_kib = status_kib("VmHWM") - before;
    if (!report)
      state.SkipWithError(report.error().message.c_str());
    else
      state.counters["laps"] = static_cast<double>(report->lapsAdded);
    // The library stops the timer itself when the loop ends, so it has to be running again by
    // then.
    state.ResumeTiming();
  }
  state.counters["peak_growth_MiB"] = static_cast<double>(growth_kib) / 1024;
}
BENCHMARK(BM_MergeBackupIntoEmptyDatabase)->Unit(benchmark::kSecond)->Iterations(1);

// A 1 MB backup of plain rows, then reshaped by `sql`: a view over an endless query in place
// of `sessions`, or a generated column over every lap's analysis.
void BM_ValidateHostileBackup1MB(benchmark::State& state) {
  // Indexed by the benchmark's argument. In the first shape the recursive query has no end
  // condition, so a full scan of `sessions` would not finish by itself. In the second the column
  // is VIRTUAL: it takes no room in the file, but reading `g` builds 1,000,000 characters for each
  // row.
  const char* shapes[] = {
      "ALTER TABLE sessions RENAME TO s0; CREATE VIEW sessions AS WITH RECURSIVE r(i) AS "
      "(SELECT 1 UNION ALL SELECT i+1 FROM r) SELECT 'S'||i AS id, i AS started_ms, 1 AS "
      "car_code, 'c' AS car_name, 't' AS track_name, 'live' AS source FROM r;",
      "ALTER TABLE stored_laps ADD COLUMN g TEXT GENERATED ALWAYS AS "
      "(printf('%.*c', 1000000, 'x')) VIRTUAL;",
      "",
  };
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("varnell-bench-hostile-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "b.db";
  {
    auto db = sdb::open_database(file);
    if (!db) throw std::runtime_error(db.error().message);
    auto transaction = sdb::Transaction::begin_immediate(*db);
    // The lap data is 700 spaces and then {}, 702 bytes that still parse as JSON, so 1,000 rows
    // bring about 0.7 MB.
    for (int i = 0; i < 1000; ++i) {
      const std::string id = "S" + std::to_string(i);
      (void)db->execute(
          "INSERT INTO sessions(id,started_ms,car_code,car_name,track_name,source,"
          "status) VALUES(?1,?2,1,'c','t','live','closed')",
          id, std::int64_t{i});
      (void)db->execute(
          "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data) "
          "VALUES(?1,'L',1,1,1,?2)",
          id, std::string(700, ' ') + "{}");
    }
    (void)transaction->commit();
    (void)db->execute_batch("PRAGMA foreign_keys=OFF; PRAGMA journal_mode=DELETE;");
    (void)db->execute_batch(shapes[state.range(0)]);
  }
  // The block above has closed the database, so validation opens a finished file. A refusal is as
  // good a result as an acceptance here: only the time matters, and `valid` is kept just so the
  // call is not optimized away.
  for (auto _ : state) {
    auto valid = backup::validate_backup_database(file, sdb::kSchemaVersion);
    benchmark::DoNotOptimize(valid);
  }
  state.counters["file_mib"] = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_ValidateHostileBackup1MB)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
