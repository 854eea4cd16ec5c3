// Shared-session files: the export of a stored 20-lap session of 90 s laps (samples at
// 60 Hz and the live trace of each lap) and the import of that file into an empty
// database (parse, blob checks, fresh analyses, the store); the import of 64 MiB files, one of
// tiny values under an ignored key and one real session just under the cap, with the peak
// resident memory the import raised (the target: at most 4 × the file + 64 MiB).
#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "../storage/lap_samples_fixture.h"
#include "analysis/analyse_lap.h"
#include "resident_memory.h"
#include "share/session_export.h"
#include "share/session_import.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/laps/stored_laps.h"

namespace {

using namespace varnell_core;
using model::LapSample;
using varnell_bench::BenchDir;

constexpr int kLaps = 20;

using varnell_bench::reset_peak;
using varnell_bench::status_kib;

storage::db::SessionDatabase lap_session(const std::filesystem::path& dir, int laps) {
  auto db = storage::db::open_database_in(dir);
  if (!db) throw std::runtime_error(db.error().message);
  if (!storage::db::start_session(*db, "s1", 24, "Car", std::nullopt, "Track", "live"))
    throw std::runtime_error("start_session");
  const auto samples = varnell_bench::lap_samples();
  const auto trace = varnell_bench::live_trace();
  const std::optional<storage::laps::LapDetail> detail{
      std::pair{trace, analysis::analyse_lap(trace, 1, 90'000, true, 2.5)}};
  for (int i = 1; i <= laps; ++i) {
    session::records::LapSummary lap;
    lap.lapId = "lap-" + std::to_string(i);
    lap.number = i;
    lap.timeMs = 90'000 + i;
    lap.valid = true;
    if (!storage::laps::store_lap(*db, "s1", lap, 1'000, std::span<const LapSample>(samples),
                                  detail))
      throw std::runtime_error("store_lap");
  }
  if (!storage::db::close_session(*db, "s1")) throw std::runtime_error("close_session");
  return std::move(db).value();
}

void BM_ExportSession20Laps(benchmark::State& state) {
  BenchDir dir;
  auto db = lap_session(dir.path, kLaps);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = share::export_session_file(db, "s1", "Ann");
    if (!text) state.SkipWithError(text.error().c_str());
    bytes = text ? text->size() : 0;
    benchmark::DoNotOptimize(text);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportSession20Laps)->Unit(benchmark::kMillisecond);

// The floor under the export: copying the bytes of the same file.
void BM_ExportSession20LapsAnchor(benchmark::State& state) {
  BenchDir dir;
  auto db = lap_session(dir.path, kLaps);
  auto text = share::export_session_file(db, "s1", "Ann");
  if (!text) {
    state.SkipWithError(text.error().c_str());
    return;
  }
  std::string copy(text->size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), text->data(), text->size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.counters["file_bytes"] = static_cast<double>(text->size());
}
BENCHMARK(BM_ExportSession20LapsAnchor)->Unit(benchmark::kMillisecond);

void BM_ImportSession20Laps(benchmark::State& state) {
  BenchDir from, to;
  std::string text;
  {
    auto db = lap_session(from.path, kLaps);
    text = share::export_session_file(db, "s1", "Ann").value();
  }
  auto db = storage::db::open_database_in(to.path);
  if (!db) throw std::runtime_error(db.error().message);
  for (auto _ : state) {
    auto summary = share::import_session_file(*db, text);
    if (!summary || summary->laps != kLaps) state.SkipWithError("import_session_file");
    state.PauseTiming();
    if (!db->execute("DELETE FROM sessions")) state.SkipWithError("DELETE");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportSession20Laps)->Unit(benchmark::kMillisecond);

// One import of `text` per iteration into an empty database, with the peak it raised.
void import_once(benchmark::State& state, const std::string& text, std::int64_t laps) {
  BenchDir to;
  auto db = storage::db::open_database_in(to.path);
  if (!db) throw std::runtime_error(db.error().message);
  long rise_kib = 0;
  for (auto _ : state) {
    reset_peak();
    const long before = status_kib("VmRSS");
    auto summary = share::import_session_file(*db, text);
    rise_kib = std::max(rise_kib, status_kib("VmHWM") - before);
    if (!summary || summary->laps != laps) state.SkipWithError("import_session_file");
    state.PauseTiming();
    if (!db->execute("DELETE FROM sessions")) state.SkipWithError("DELETE");
    state.ResumeTiming();
  }
  state.counters["file_mib"] = static_cast<double>(text.size()) / (1 << 20);
  state.counters["peak_rise_mib"] = static_cast<double>(rise_kib) / 1024;
  state.counters["bound_mib"] = 4.0 * static_cast<double>(text.size()) / (1 << 20) + 64;
}

void BM_ImportTinyValues64MiB(benchmark::State& state) {
  BenchDir from;
  std::string file;
  {
    auto db = lap_session(from.path, 2);
    file = share::export_session_file(db, "s1", "Ann").value();
  }
  std::string text = "{\"pad\":[0";
  const std::size_t zeros = ((64u << 20) - file.size()) / 2 - 8;
  text.reserve(64u << 20);
  for (std::size_t i = 0; i < zeros; ++i) text += ",0";
  text += "],";
  text.append(file, 1);
  import_once(state, text, 2);
}
BENCHMARK(BM_ImportTinyValues64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

// A real session file just under the 64 MiB cap: as many of the fixture's 90 s laps as fit
// (their traces are richer than a GT7 lap's, so fewer than the 208 laps of such a file).
void BM_ImportSessionFileOf64MiB(benchmark::State& state) {
  BenchDir probe, from;
  std::size_t per_lap = 0;
  {
    auto db = lap_session(probe.path, 2);
    per_lap = share::export_session_file(db, "s1", "Ann").value().size() / 2;
  }
  const int laps = static_cast<int>((63u << 20) / per_lap);
  std::string text;
  {
    auto db = lap_session(from.path, laps);
    auto exported = share::export_session_file(db, "s1", "Ann");
    if (!exported) {
      state.SkipWithError(exported.error().c_str());
      return;
    }
    text = std::move(exported).value();
  }
  state.counters["laps"] = laps;
  import_once(state, text, laps);
}
BENCHMARK(BM_ImportSessionFileOf64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
