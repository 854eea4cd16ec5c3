// The manifest of a full archive, 10,000 entries (about 1.5 MB of text): reading it as the
// validation does, writing it as the export does, and the name check every entry passes.
// The read's peak is how far the resident set rose above what the process held before it,
// after handing freed heap back to the system.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backup/archive/archive_names.h"
#include "backup/archive/manifest.h"
#include "resident_memory.h"

namespace {

namespace archive = varnell_core::backup::archive;

using varnell_bench::reset_peak;
using varnell_bench::status_kib;

// Recordings in dated folders, tracks, versions and documents, as a long-used profile has.
archive::BackupManifest full_manifest() {
  archive::BackupManifest m;
  m.format = std::string(archive::kFormatTag);
  m.version = archive::kFormatVersion;
  m.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  m.createdMs = 1767225600000;
  m.appVersion = "0.7.0";
  m.schemaVersion = archive::kWrittenSchemaVersion;
  const std::string digest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  for (int i = 0; m.files.size() < archive::kMaxEntries - 1; ++i) {
    std::string path;
    switch (i % 4) {
      case 0: path = "recordings/2025/session-" + std::to_string(100000 + i) + ".gt7rec"; break;
      case 1: path = "tracks-acc/learned_track_" + std::to_string(i) + ".json"; break;
      case 2: path = "versions/" + std::to_string(1767225600000 + i) + ".json"; break;
      default: path = "versions-iracing/" + std::to_string(1767225600000 + i) + ".meta"; break;
    }
    m.files.push_back({path, 1'000'000'000ull + static_cast<std::uint64_t>(i) * 7919, digest});
  }
  return m;
}

void BM_ReadFullManifest(benchmark::State& state) {
  const std::string text = archive::write_manifest_json(full_manifest());
  long growth_kib = 0;
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    const long before = status_kib("VmRSS");
    reset_peak();
    state.ResumeTiming();
    auto read = archive::read_backup_manifest(text);
    state.PauseTiming();
    growth_kib = std::max(growth_kib, status_kib("VmHWM") - before);
    if (!read) state.SkipWithError("the manifest did not read");
    benchmark::DoNotOptimize(read);
    state.ResumeTiming();
  }
  state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["peak_growth_MiB"] = static_cast<double>(growth_kib) / 1024;
}
BENCHMARK(BM_ReadFullManifest)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_WriteFullManifest(benchmark::State& state) {
  const archive::BackupManifest manifest = full_manifest();
  for (auto _ : state) benchmark::DoNotOptimize(archive::write_manifest_json(manifest));
}
BENCHMARK(BM_WriteFullManifest)->Unit(benchmark::kMillisecond);

void BM_CheckBackupPath(benchmark::State& state) {
  std::vector<std::string> names;
  for (const auto& entry : full_manifest().files) names.push_back(entry.path);
  for (std::string name : {"gt7.db", "settings.json", "dashboard-iracing.bak5",
                           "track-packs/world.json.gz", "gt7.db-wal", "../gt7.db"})
    names.push_back(name);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(archive::check_backup_path(names[i]));
    if (++i == names.size()) i = 0;
  }
}
BENCHMARK(BM_CheckBackupPath);

}  // namespace
