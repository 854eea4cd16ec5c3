// The lap exports of a 90 s lap (1,800 points of the 73 channels of a live trace): the MoTeC
// log and the CSV text, and the request `export_laps` over a stored 100-lap session (CSV of
// every lap, the MoTeC log of the first), with the process's peak resident memory. The
// request's budget of decoded trace values, counted from the blobs' headers, beside the CSV
// request `export_laps` of 20 such laps that it guards (target: under 1 % of it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/lap_analysis.h"
#include "analysis/trace_channels.h"
#include "bench_time.h"
#include "bridge/bridge.h"
#include "exports/lap_csv.h"
#include "exports/motec_ld.h"
#include "resident_memory.h"
#include "storage/bench_dir.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/laps/stored_lap_reads.h"
#include "storage/laps/stored_laps.h"

namespace {

using namespace varnell_core;

analysis::LapTrace all_channels_trace() {
  constexpr int kPoints = 1'800;
  analysis::LapTrace trace;
  for (int i = 0; i < kPoints; ++i) trace.time.push_back(static_cast<float>(i) * 50.0f);
  trace.channels.push_back({std::string(analysis::kLapDistance), {}});
  for (std::string_view id : analysis::TRACE_CHANNELS)
    trace.channels.push_back({std::string(id), {}});
  for (std::size_t c = 0; c < trace.channels.size(); ++c)
    for (int i = 0; i < kPoints; ++i)
      trace.channels[c].values.push_back(
          std::sin(static_cast<float>(i) * 0.01f * static_cast<float>(c + 1)) * 50.0f + 50.0f);
  return trace;
}

exports::ExportedLap exported_lap() {
  exports::ExportedLap lap;
  lap.summary.number = 1;
  lap.summary.timeMs = 90'000;
  lap.trace = all_channels_trace();
  return lap;
}

const exports::ExportContext kExportContext{"GT7", "Mazda RX-7", "Autodrome Lago Maggiore - GP", "",
                                            1'700'000'000'000};

void BM_LapsToMotecLd90s73Channels(benchmark::State& state) {
  const auto lap = exported_lap();
  for (auto _ : state)
    benchmark::DoNotOptimize(exports::laps_to_motec_ld(kExportContext, lap.summary, lap.trace));
}
BENCHMARK(BM_LapsToMotecLd90s73Channels)->Unit(benchmark::kMillisecond);

void BM_LapsToCsv90s73Channels(benchmark::State& state) {
  const std::vector<exports::ExportedLap> laps{exported_lap()};
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string csv = exports::laps_to_csv(kExportContext, laps);
    bytes = csv.size();
    benchmark::DoNotOptimize(csv.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LapsToCsv90s73Channels)->Unit(benchmark::kMillisecond);

using varnell_bench::peak_rss_mib;

// Stores one session of `laps` laps in `dir`, every lap with the 90 s trace.
void store_laps(const std::filesystem::path& dir, int laps) {
  auto db = storage::db::open_database_in(dir);
  if (!db) throw std::runtime_error(db.error().message);
  if (!storage::db::start_session(*db, "s1", 24, "Car", std::nullopt, "Track", "live"))
    throw std::runtime_error("start_session");
  const auto trace = all_channels_trace();
  for (int number = 1; number <= laps; ++number) {
    session::records::LapSummary lap;
    lap.lapId = "lap-" + std::to_string(number);
    lap.number = number;
    lap.timeMs = 90'000;
    lap.hasTrace = true;
    if (!storage::laps::store_lap(*db, "s1", lap, 1, std::nullopt,
                                  std::pair{trace, analysis::LapAnalysis{}}))
      throw std::runtime_error("store_lap");
  }
}

// The data directory of that session, made once for every benchmark of this file.
const varnell_bench::BenchDir& hundred_lap_session() {
  static const varnell_bench::BenchDir dir{"varnell-bench-export-"};
  static const bool stored = (store_laps(dir.path, 100), true);
  (void)stored;
  return dir;
}

void export_request(benchmark::State& state, const char* format) {
  const auto& dir = hundred_lap_session();
  const json::Value params{{"sessionId", "s1"}, {"format", format}};
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto answer = bridge::bridge_call("export_laps", params, dir.path, bridge::CommandSink{});
    if (answer.kind != bridge::BridgeOutcome::Kind::Value)
      state.SkipWithError(answer.error.c_str());
    bytes = answer.value.contains("content")
                ? answer.value["content"].get_ref<const std::string&>().size()
                : answer.value["base64"].get_ref<const std::string&>().size();
  }
  state.counters["answer_MiB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}

void BM_ExportLapsRequest100LapsCsv(benchmark::State& state) { export_request(state, "csv"); }
BENCHMARK(BM_ExportLapsRequest100LapsCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportLapsRequest100LapsMotec(benchmark::State& state) { export_request(state, "motec"); }
BENCHMARK(BM_ExportLapsRequest100LapsMotec)->Unit(benchmark::kMillisecond);

// Each iteration runs the whole request, then the budget's count alone (the 20 header reads
// the request makes before it decodes anything), on a connection of its own.
void BM_ExportBudget20Laps(benchmark::State& state) {
  const varnell_bench::BenchDir dir{"varnell-bench-export-budget-"};
  store_laps(dir.path, 20);
  const json::Value params{{"sessionId", "s1"}, {"format", "csv"}};
  auto db = storage::db::open_database_in(dir.path);
  if (!db) state.SkipWithError("open_database_in");
  double export_s = 0, check_s = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto answer = bridge::bridge_call("export_laps", params, dir.path, bridge::CommandSink{});
    if (answer.kind != bridge::BridgeOutcome::Kind::Value)
      state.SkipWithError(answer.error.c_str());
    export_s += varnell_bench::seconds_since(start);
    const auto check = std::chrono::steady_clock::now();
    std::vector<storage::laps::LapSelection> laps;
    for (int number = 1; number <= 20; ++number)
      laps.push_back({number, 90'000.0, "lap-" + std::to_string(number)});
    benchmark::DoNotOptimize(storage::laps::lap_trace_values(*db, "s1", laps).value());
    check_s += varnell_bench::seconds_since(check);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["exportMs"] = export_s / n * 1000;
  state.counters["budgetCheckMs"] = check_s / n * 1000;
  state.counters["checkPercent"] = check_s / export_s * 100;
}
BENCHMARK(BM_ExportBudget20Laps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
