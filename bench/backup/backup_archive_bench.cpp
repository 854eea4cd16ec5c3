// The backup export of a 1 GiB data directory (data_dir_fixture.h) with recordings, timed
// once, beside what the same bytes cost with the system's tools in the same run: `zip -6 -q
// -r` of the data directory plus one `sha256sum` pass over its files (the bound: the export
// at most 1.3 times that), and a plain `cp -r` (no bound: Deflate at level 6 is fixed).
// Also reports the export's MB/s over the bytes archived and how far its peak resident
// memory rose (bound: 64 MiB).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "backup/data_dir_fixture.h"
#include "backup/exporter/write_archive.h"
#include "bench_time.h"
#include "resident_memory.h"

namespace {

using Clock = std::chrono::steady_clock;

using varnell_bench::quoted;
using varnell_bench::seconds_of;

varnell_bench::DataDirFixture& large_data_dir() {
  static varnell_bench::DataDirFixture data;
  return data;
}

void BM_BackupExportWithRecordings(benchmark::State& state) {
  auto& data = large_data_dir();
  const auto out = data.scratch() / "export.gt7backup";
  double export_s = 0;
  std::uint64_t expanded = 0;
  long growth_kib = 0;
  for (auto _ : state) {
    std::filesystem::remove(out);
    const long before = varnell_bench::status_kib("VmRSS");
    varnell_bench::reset_peak();
    const auto start = Clock::now();
    auto preview = varnell_core::backup::exporter::write_backup_archive(data.data_dir(), out, true);
    export_s = std::chrono::duration<double>(Clock::now() - start).count();
    growth_kib = varnell_bench::status_kib("VmHWM") - before;
    if (!preview) {
      state.SkipWithError(preview.error().c_str());
      return;
    }
    expanded = 0;
    for (const auto& file : preview->manifest.files) expanded += file.size;
  }
  // Outside the timed loop: the system's tools over the same files.
  const auto zip_out = data.scratch() / "tools.zip";
  const auto copy = data.scratch() / "copy";
  const double zip_s =
      seconds_of("cd " + quoted(data.data_dir()) + " && zip -6 -q -r " + quoted(zip_out) + " .");
  const double sha_s = seconds_of("cd " + quoted(data.data_dir()) +
                                  " && find . -type f -print0 | xargs -0 sha256sum > /dev/null");
  const double cp_s = seconds_of("cp -r " + quoted(data.data_dir()) + " " + quoted(copy));
  std::filesystem::remove_all(copy);
  std::filesystem::remove(zip_out);
  state.counters["export_s"] = export_s;
  state.counters["zip_plus_sha_s"] = zip_s + sha_s;
  state.counters["ratio"] = export_s / (zip_s + sha_s);
  state.counters["cp_s"] = cp_s;
  state.counters["MB_per_s"] = static_cast<double>(expanded) / 1e6 / export_s;
  state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
  state.counters["peak_growth_MiB"] = static_cast<double>(growth_kib) / 1024;
}
BENCHMARK(BM_BackupExportWithRecordings)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
