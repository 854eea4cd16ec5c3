// The restore of a backup: restore_backup_archive over the export (with recordings) of the
// 1 GiB data directory of data_dir_fixture.h (documents made valid, valid_documents.h), timed
// once each: into an empty profile (bound: the preview's time + 1.5 x `unzip -q` of the archive
// + the merge of the same database into an empty one); into that full profile again, where
// every file is kept and every recording hashed again (bound: the preview's time + 10 s); and
// again with settings and dashboards replaced (bound: the second bound + the safety archive's
// own time). Reports how far each restore's peak resident memory rose (bound: 128 MiB).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "backup/data_dir_fixture.h"
#include "backup/database/backup_merge.h"
#include "backup/exporter/write_archive.h"
#include "backup/restore/restore_archive.h"
#include "backup/valid_documents.h"
#include "backup/validation/open_archive.h"
#include "backup/validation/preview.h"
#include "backup/validation/stage_database.h"
#include "bench_time.h"
#include "resident_memory.h"
#include "storage/db/session_database.h"
#include "storage/library/recording_path.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
namespace restore = varnell_core::backup::restore;

using varnell_bench::quoted;
using varnell_bench::seconds_of;
using varnell_bench::seconds_since;

struct Timed {
  double seconds = 0;
  double growth_mib = 0;
  std::string error;
};

template <class F>
Timed timed(F&& run) {
  Timed result;
  const long before = varnell_bench::status_kib("VmRSS");
  varnell_bench::reset_peak();
  const auto start = Clock::now();
  result.error = run();
  result.seconds = seconds_since(start);
  result.growth_mib = static_cast<double>(varnell_bench::status_kib("VmHWM") - before) / 1024;
  return result;
}

// The merge of the archive's database into an empty profile, alone.
double merge_alone(const fs::path& archive, const fs::path& profile) {
  auto opened = varnell_core::backup::validation::open_backup_archive(archive);
  if (!opened) return -1;
  auto staged = varnell_core::backup::validation::stage_backup_database(*opened);
  if (!staged) return -1;
  fs::create_directories(profile);
  auto local = varnell_core::storage::db::open_database_in(profile);
  if (!local) return -1;
  const auto start = Clock::now();
  auto merged = varnell_core::backup::database::merge_backup_database(
      *local, staged->path(), opened->manifest.id, {},
      varnell_core::storage::library::recordings_folder(profile));
  return merged ? seconds_since(start) : -1;
}

void BM_RestoreBackupOfLargeProfile(benchmark::State& state) {
  varnell_bench::DataDirFixture data;
  const fs::path archive = data.scratch() / "export.gt7backup";
  if (!varnell_bench::export_valid_profile(data.data_dir(), archive, state)) return;
  const fs::path profile = data.scratch() / "restored";
  Timed empty, full, replacing;
  for (auto _ : state) {
    fs::remove_all(profile);
    fs::create_directories(profile);
    auto run = [&](restore::BackupOptions options) {
      return [&, options]() -> std::string {
        auto report = restore::restore_backup_archive(profile, archive, options);
        return report ? "" : report.error();
      };
    };
    empty = timed(run({}));
    full = timed(run({}));
    replacing = timed(run({.settings = true, .dashboards = true}));
    for (const Timed* t : {&empty, &full, &replacing})
      if (!t->error.empty()) {
        state.SkipWithError(t->error.c_str());
        return;
      }
  }
  // Outside the timed loop: the preview, the tool, the merge and the safety archive alone.
  const fs::path empty_profile = data.scratch() / "empty";
  fs::create_directories(empty_profile);
  const auto preview_start = Clock::now();
  auto preview = varnell_core::backup::validation::preview_backup_archive(empty_profile, archive);
  const double preview_s = seconds_since(preview_start);
  if (!preview) {
    state.SkipWithError(preview.error().c_str());
    return;
  }
  const fs::path unzipped = data.scratch() / "unzipped";
  const double unzip_s =
      seconds_of("unzip -q " + quoted(archive) + " -d " + quoted(unzipped) + " > /dev/null");
  fs::remove_all(unzipped);
  const double merge_s = merge_alone(archive, data.scratch() / "merged");
  std::vector<std::string> replaced{"settings.json"};
  for (int copy = 1; copy <= 5; ++copy) replaced.push_back("settings.bak" + std::to_string(copy));
  for (const auto& entry : fs::directory_iterator(profile)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("dashboard")) replaced.push_back(name);
  }
  const auto safety_start = Clock::now();
  auto safety = varnell_core::backup::exporter::write_safety_archive(
      profile, data.scratch() / "safety.gt7backup", replaced);
  const double safety_s = seconds_since(safety_start);
  if (!safety) state.SkipWithError(safety.error().c_str());

  const double empty_bound = preview_s + 1.5 * unzip_s + merge_s;
  const double full_bound = preview_s + 10;
  state.counters["empty_s"] = empty.seconds;
  state.counters["empty_bound_s"] = empty_bound;
  state.counters["full_s"] = full.seconds;
  state.counters["full_bound_s"] = full_bound;
  state.counters["settings_s"] = replacing.seconds;
  state.counters["settings_bound_s"] = full_bound + safety_s;
  state.counters["preview_s"] = preview_s;
  state.counters["unzip_q_s"] = unzip_s;
  state.counters["merge_s"] = merge_s;
  state.counters["safety_s"] = safety_s;
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / 1e6;
  state.counters["peak_growth_MiB"] =
      std::max({empty.growth_mib, full.growth_mib, replacing.growth_mib});
  state.counters["rss_bound_MiB"] = 128;
}
BENCHMARK(BM_RestoreBackupOfLargeProfile)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
