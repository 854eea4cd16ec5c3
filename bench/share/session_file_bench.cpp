// Shared-session files: the export of a stored 20-lap session of 90 s laps (samples at
// 60 Hz and the live trace of each lap) and the import of that file into an empty
// database (parse, blob checks, fresh analyses, the store).
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "../storage/lap_samples_fixture.h"
#include "analysis/analyse_lap.h"
#include "share/session_export.h"
#include "share/session_import.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/laps/stored_laps.h"

namespace {

using namespace varnell_core;
using storage::samples::LapSample;
using varnell_bench::BenchDir;

constexpr int kLaps = 20;

storage::db::SessionDatabase twenty_lap_session(const std::filesystem::path& dir) {
  auto db = storage::db::open_database_in(dir);
  if (!db) throw std::runtime_error(db.error());
  if (!storage::db::start_session(*db, "s1", 24, "Car", std::nullopt, "Track", "live"))
    throw std::runtime_error("start_session");
  const auto samples = varnell_bench::lap_samples();
  const auto trace = varnell_bench::live_trace();
  const std::optional<storage::laps::LapDetail> detail{
      std::pair{trace, analysis::analyse_lap(trace, 1, 90'000, true, 2.5)}};
  for (int i = 1; i <= kLaps; ++i) {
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
  auto db = twenty_lap_session(dir.path);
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

void BM_ImportSession20Laps(benchmark::State& state) {
  BenchDir from, to;
  std::string text;
  {
    auto db = twenty_lap_session(from.path);
    text = share::export_session_file(db, "s1", "Ann").value();
  }
  auto db = storage::db::open_database_in(to.path);
  if (!db) throw std::runtime_error(db.error());
  for (auto _ : state) {
    auto summary = share::import_session_file(*db, text);
    if (!summary || summary->laps != kLaps) state.SkipWithError("import_session_file");
    state.PauseTiming();
    if (!db->execute("DELETE FROM sessions")) state.SkipWithError("DELETE");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportSession20Laps)->Unit(benchmark::kMillisecond);

}  // namespace
