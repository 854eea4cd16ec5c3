// The backup requests' jobs over the export (with recordings) of the 1 GiB data directory of
// data_dir_fixture.h. The preview job: its staging copy timed apart and compared with `cp` of
// the same archive (bound: 2 x cp; also beside `cp` + `sync`, since the staged copy is flushed
// to the disk), then the whole job (staging plus inspection). The export
// job (data operation, archive, delivery) beside write_backup_archive alone and `cp` of its
// archive (bound: the export + 2 x cp). Each reports how far its peak resident memory rose
// (bound: 64 MiB). And the preview store's add, take and discard (bound: 50 us each).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/native/backup/backup_jobs.h"
#include "app/native/backup/previews/preview_store.h"
#include "app/native/backup/staging.h"
#include "backup/data_dir_fixture.h"
#include "backup/exporter/write_archive.h"
#include "backup/valid_documents.h"
#include "bench_time.h"
#include "platform/monotonic_clock.h"
#include "resident_memory.h"
#include "support/maintenance_engine.h"
#include "support/shell_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
namespace native_backup = varnell_app::native::backup;

using varnell_bench::seconds_since;

// `cp` of the archive; with `then_sync`, also flushed to the disk as the staging copy is.
double cp_seconds(const fs::path& from, const fs::path& to, bool then_sync = false) {
  std::string command = "cp '" + from.string() + "' '" + to.string() + "'";
  if (then_sync) command += " && sync '" + to.string() + "'";
  const double s = varnell_bench::seconds_of(command);
  fs::remove(to);
  return s;
}

void BM_PreviewJobOfLargeExport(benchmark::State& state) {
  varnell_bench::DataDirFixture data;
  const fs::path archive = data.scratch() / "export.gt7backup";
  if (!varnell_bench::export_valid_profile(data.data_dir(), archive, state)) return;
  varnell_test::ShellFixture fixture(data.data_dir(), nullptr, nullptr,
                                     varnell_test::backup_parts(data.scratch() / "cache"));
  double stage_s = 0;
  double job_s = 0;
  long growth_kib = 0;
  for (auto _ : state) {
    const long before = varnell_bench::status_kib("VmRSS");
    varnell_bench::reset_peak();
    auto start = Clock::now();
    {
      auto staged = native_backup::stage_backup_archive(*fixture.shell, archive.string());
      stage_s = seconds_since(start);
      if (!staged) {
        state.SkipWithError(staged.error().c_str());
        return;
      }
    }
    start = Clock::now();
    auto answer = native_backup::backup_preview_job(*fixture.shell, archive.string());
    job_s = seconds_since(start);
    growth_kib = varnell_bench::status_kib("VmHWM") - before;
    if (!answer) {
      state.SkipWithError(answer.error().c_str());
      return;
    }
    varnell_app::native::backup::previews::clear_backup_previews(fixture.shell->backup_previews);
  }
  const double cp_s = cp_seconds(archive, data.scratch() / "cp-copy");
  const double cp_sync_s = cp_seconds(archive, data.scratch() / "cp-copy", true);
  state.counters["stage_s"] = stage_s;
  state.counters["cp_s"] = cp_s;
  state.counters["cp_sync_s"] = cp_sync_s;
  state.counters["stage_to_cp"] = stage_s / cp_s;
  state.counters["stage_to_cp_sync"] = stage_s / cp_sync_s;
  state.counters["job_s"] = job_s;
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / 1e6;
  state.counters["peak_growth_MiB"] = static_cast<double>(growth_kib) / 1024;
}
BENCHMARK(BM_PreviewJobOfLargeExport)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ExportJobOfLargeProfile(benchmark::State& state) {
  varnell_bench::DataDirFixture data;
  varnell_bench::make_documents_valid(data.data_dir());
  varnell_test::ShellFixture fixture(data.data_dir(), nullptr, nullptr,
                                     varnell_test::backup_parts(data.scratch() / "cache"));
  varnell_test::MaintenanceEngine engine(fixture);
  const fs::path destination = data.scratch() / "delivered.gt7backup";
  double job_s = 0;
  long growth_kib = 0;
  for (auto _ : state) {
    fs::remove(destination);
    const long before = varnell_bench::status_kib("VmRSS");
    varnell_bench::reset_peak();
    const auto start = Clock::now();
    auto answer = native_backup::backup_export_job(*fixture.shell, destination.string(), true);
    job_s = seconds_since(start);
    growth_kib = varnell_bench::status_kib("VmHWM") - before;
    if (!answer) {
      state.SkipWithError(answer.error().c_str());
      return;
    }
  }
  const fs::path alone = data.scratch() / "alone.gt7backup";
  const auto start = Clock::now();
  auto written = varnell_core::backup::exporter::write_backup_archive(data.data_dir(), alone, true);
  const double export_s = seconds_since(start);
  if (!written) state.SkipWithError(written.error().c_str());
  const double cp_s = cp_seconds(destination, data.scratch() / "cp-copy");
  state.counters["job_s"] = job_s;
  state.counters["export_alone_s"] = export_s;
  state.counters["cp_s"] = cp_s;
  state.counters["bound_s"] = export_s + 2 * cp_s;
  state.counters["ratio_to_bound"] = job_s / (export_s + 2 * cp_s);
  state.counters["peak_growth_MiB"] = static_cast<double>(growth_kib) / 1024;
}
BENCHMARK(BM_ExportJobOfLargeProfile)->Unit(benchmark::kSecond)->Iterations(1);

// One add, one take and one discard of an unknown token on a store holding three previews
// (folders that own nothing, so no removal is timed).
void BM_PreviewStoreAddTakeDiscard(benchmark::State& state) {
  native_backup::previews::PreviewStore store(varnell_core::platform::steady_clock());
  for (int i = 0; i < 3; ++i)
    (void)add_backup_preview(store, native_backup::previews::StagingFolder());
  for (auto _ : state) {
    auto token = add_backup_preview(store, native_backup::previews::StagingFolder());
    auto taken = take_backup_preview(store, *token);
    auto discarded = discard_backup_preview(store, "unknown");
    benchmark::DoNotOptimize(taken);
    benchmark::DoNotOptimize(discarded);
  }
  state.counters["per_op_us"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 3,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PreviewStoreAddTakeDiscard)->Unit(benchmark::kMicrosecond);

}  // namespace
