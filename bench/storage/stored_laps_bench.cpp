// Stored laps: the session writer's store of one 90 s lap at 60 Hz (samples, trace of 48
// channels at 20 Hz, analysis, outbox), and the lap requests that read them back through the
// request entry: the lap list of a 200-lap session and the trace of one 90 s lap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/analyse_lap.h"
#include "bench_dir.h"
#include "bridge/bridge.h"
#include "lap_samples_fixture.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/laps/stored_laps.h"

namespace {

using namespace varnell_core;
using model::LapSample;
using varnell_bench::BenchDir;
using varnell_bench::lap_samples;
using varnell_bench::live_trace;

// The number goes into the id as well as the lap field, so different numbers give different laps:
// 7 becomes "lap-7" with 90,007 ms.
session::records::LapSummary numbered_summary(int number) {
  session::records::LapSummary lap;
  lap.lapId = "lap-" + std::to_string(number);
  lap.number = number;
  lap.timeMs = 90'000 + number;
  lap.valid = true;
  lap.sectorTimes = {30'000.0, 30'000.0, 30'000.0};
  return lap;
}

// Creates session "s1", under which the laps below are stored and requested, and moves the open
// connection out to the caller. The directory must outlive it, so callers declare their BenchDir
// first.
storage::db::SessionDatabase session_database(const std::filesystem::path& dir) {
  auto db = storage::db::open_database_in(dir);
  if (!db) throw std::runtime_error(db.error().message);
  if (!storage::db::start_session(*db, "s1", 24, "Car", std::nullopt, "Track", "live"))
    throw std::runtime_error("start_session");
  return std::move(db).value();
}

void BM_StoreLap90s60Hz(benchmark::State& state) {
  BenchDir dir;
  auto db = session_database(dir.path);
  const auto samples = lap_samples();
  const auto trace = live_trace();
  // Analysed once before the loop, so the figure covers storing a finished analysis and not
  // computing it.
  const auto analysis = analysis::analyse_lap(trace, 1, 90'000, true, 2.5);
  const std::optional<storage::laps::LapDetail> detail{std::pair{trace, analysis}};
  int number = 0;
  for (auto _ : state) {
    // The number rises with each pass, so a pass stores a new lap instead of meeting an earlier
    // one again; the session therefore grows while the benchmark runs.
    auto stored = storage::laps::store_lap(db, "s1", numbered_summary(++number), 1'000,
                                           std::span<const LapSample>(samples), detail);
    if (!stored) state.SkipWithError(stored.error().message.c_str());
  }
}
BENCHMARK(BM_StoreLap90s60Hz)->Unit(benchmark::kMillisecond);

void BM_ListLaps200(benchmark::State& state) {
  BenchDir dir;
  {
    // The block ends the writing connection before the timed requests, which open their own. These
    // laps carry neither samples nor detail, only their summaries.
    auto db = session_database(dir.path);
    for (int i = 1; i <= 200; ++i)
      if (!storage::laps::store_lap(db, "s1", numbered_summary(i), 1'000, std::nullopt,
                                    std::nullopt))
        throw std::runtime_error("store_lap");
  }
  const json::Value params{{"sessionId", "s1"}};
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("list_laps", params, dir.path, {});
    // One entry is expected for each lap stored above; another size marks the run as failed.
    if (outcome.value.size() != 200) state.SkipWithError("list_laps");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_ListLaps200)->Unit(benchmark::kMillisecond);

void BM_LapTrace90s(benchmark::State& state) {
  BenchDir dir;
  {
    auto db = session_database(dir.path);
    const auto samples = lap_samples();
    const auto trace = live_trace();
    // One full lap with samples, trace and analysis; the request below asks for it by its number,
    // 1.
    if (!storage::laps::store_lap(
            db, "s1", numbered_summary(1), 1'000, std::span<const LapSample>(samples),
            std::pair{trace, analysis::analyse_lap(trace, 1, 90'000, true, 2.5)}))
      throw std::runtime_error("store_lap");
  }
  const json::Value params{{"sessionId", "s1"}, {"lap", 1}};
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("lap_trace", params, dir.path, {});
    // 90 s at 20 Hz gives 1,800 time points, so the check fails if the trace comes back thinned or
    // cut short.
    if (outcome.value["t"].size() != 1800) state.SkipWithError("lap_trace");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_LapTrace90s)->Unit(benchmark::kMillisecond);

}  // namespace
