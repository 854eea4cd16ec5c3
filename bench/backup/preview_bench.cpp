// The preview of a backup: preview_backup_archive over the export (with recordings) of the
// 1 GiB data directory of data_dir_fixture.h, whose learned tracks, version metadata and
// track pack are first rewritten as documents the content checks accept (the fixture's own
// are JSON-looking noise). Timed once, beside what the same bytes cost in the same run:
// `unzip -tq` plus `sha256sum` of the archive and the database validation alone on a staged
// copy (the bound: the preview at most twice the tools plus the validation). Reports how far
// its peak resident memory rose (bound: 64 MiB + 3 x the largest checked entry). Also the
// content check of a worst-case track pack: gzip that expands to 32 MiB of pack JSON.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "backup/data_dir_fixture.h"
#include "backup/database/backup_validation.h"
#include "backup/valid_documents.h"
#include "backup/validation/entry_content.h"
#include "backup/validation/open_archive.h"
#include "backup/validation/preview.h"
#include "backup/validation/stage_database.h"
#include "bench_time.h"
#include "codec/gzip.h"
#include "resident_memory.h"
#include "track/geometry/track_record.h"
#include "track/pack/pack_document.h"
#include "util/atomic_file.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
namespace validation = varnell_core::backup::validation;
using varnell_bench::gzip;
using varnell_bench::pack_json;

using varnell_bench::quoted;
using varnell_bench::seconds_of;

void BM_InspectBackupOfLargeProfile(benchmark::State& state) {
  varnell_bench::DataDirFixture data;
  const fs::path archive = data.scratch() / "export.gt7backup";
  if (!varnell_bench::export_valid_profile(data.data_dir(), archive, state)) return;
  std::uint64_t conflicts = 0;
  double preview_s = 0;
  long growth_kib = 0;
  for (auto _ : state) {
    const long before = varnell_bench::status_kib("VmRSS");
    varnell_bench::reset_peak();
    const auto start = Clock::now();
    auto preview = validation::preview_backup_archive(data.data_dir(), archive);
    preview_s = std::chrono::duration<double>(Clock::now() - start).count();
    growth_kib = varnell_bench::status_kib("VmHWM") - before;
    if (!preview) {
      state.SkipWithError(preview.error().c_str());
      return;
    }
    conflicts = preview->conflictingSessions;
  }
  // Outside the timed loop: the tools over the same archive, and the database check alone.
  const double unzip_s = seconds_of("unzip -tq " + quoted(archive) + " > /dev/null");
  const double sha_s = seconds_of("sha256sum " + quoted(archive) + " > /dev/null");
  double validate_s = 0;
  std::uint64_t largest_checked = 0;
  {
    auto opened = validation::open_backup_archive(archive);
    if (!opened) {
      state.SkipWithError(opened.error().c_str());
      return;
    }
    for (const auto& file : opened->manifest.files)
      if (validation::is_checked_entry(file.path))
        largest_checked = std::max(largest_checked, file.size);
    auto staged = validation::stage_backup_database(*opened);
    if (!staged) {
      state.SkipWithError(staged.error().c_str());
      return;
    }
    const auto start = Clock::now();
    auto valid = varnell_core::backup::database::validate_backup_database(
        staged->path(), opened->manifest.schemaVersion);
    validate_s = std::chrono::duration<double>(Clock::now() - start).count();
    if (!valid) state.SkipWithError(valid.error().message.c_str());
  }
  const double bound_s = 2 * (unzip_s + sha_s) + validate_s;
  state.counters["preview_s"] = preview_s;
  state.counters["unzip_t_plus_sha_s"] = unzip_s + sha_s;
  state.counters["validate_db_s"] = validate_s;
  state.counters["bound_s"] = bound_s;
  state.counters["ratio_to_bound"] = preview_s / bound_s;
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / 1e6;
  state.counters["peak_growth_MiB"] = static_cast<double>(growth_kib) / 1024;
  state.counters["rss_bound_MiB"] = 64 + 3 * static_cast<double>(largest_checked) / (1 << 20);
  state.counters["conflicts"] = static_cast<double>(conflicts);
}
BENCHMARK(BM_InspectBackupOfLargeProfile)->Unit(benchmark::kSecond)->Iterations(1);

// The worst a checked entry can cost: a compressed pack that expands to 32 MiB of JSON that
// decodes, inflated, checked and decoded whole.
void BM_CheckWorstCaseTrackPack(benchmark::State& state) {
  std::mt19937_64 random(3);
  // Layouts of random points filling about 31 MiB, then padding to exactly 32 MiB.
  const double per_point = static_cast<double>(pack_json(20, 1000, random).size()) / 20'000;
  const auto points = static_cast<std::size_t>(31.0 * (1 << 20) / per_point / 20);
  std::string json = pack_json(20, points, random);
  if (json.size() > validation::kMaxCheckedEntryBytes) {
    state.SkipWithError("the pack came out too large");
    return;
  }
  json.append(validation::kMaxCheckedEntryBytes - json.size(), ' ');
  const auto packed = gzip(json);
  const std::string stored(packed.begin(), packed.end());
  long growth_kib = 0;
  for (auto _ : state) {
    const long before = varnell_bench::status_kib("VmRSS");
    varnell_bench::reset_peak();
    auto checked = validation::check_entry_content(
        "track-packs/gt7.json.gz",
        [&](std::uint64_t) -> varnell_core::Result<std::string> { return stored; });
    growth_kib = std::max(growth_kib, varnell_bench::status_kib("VmHWM") - before);
    if (!checked) {
      state.SkipWithError(checked.error().c_str());
      return;
    }
  }
  state.counters["stored_MiB"] = static_cast<double>(stored.size()) / (1 << 20);
  state.counters["expanded_MiB"] = static_cast<double>(json.size()) / (1 << 20);
  state.counters["peak_growth_MiB"] = static_cast<double>(growth_kib) / 1024;
}
BENCHMARK(BM_CheckWorstCaseTrackPack)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
