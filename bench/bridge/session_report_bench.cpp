// session_report of a 30-lap session of 90 s laps with full traces (the session page waits
// for it), and build_session_report alone on the same 30 analyses.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "analysis/report/session_report.h"
#include "bridge/bridge.h"
#include "storage/laps/stored_lap_reads.h"
#include "stored_lap_fixture.h"

namespace {

using namespace varnell_core;
using namespace varnell_bench;

// Times the whole request, reading the stored laps included. Each call of the function builds its
// own session, because the directory is not static.
void BM_SessionReport30Laps(benchmark::State& state) {
  ScratchDir dir;
  if (!thirty_lap_session(dir.path)) {
    state.SkipWithError("no database");
    return;
  }
  const json::Value params = {{"sessionId", "s1"}};
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("session_report", params, dir.path, {});
    // A report without zones, or one that says there are too few laps, would be quick to make and
    // would time the wrong path, so it counts as a failure.
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value || outcome.value["notEnoughLaps"] ||
        outcome.value["zones"].empty())
      state.SkipWithError("no report");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_SessionReport30Laps)->Unit(benchmark::kMillisecond);

void BM_BuildSessionReport30Laps(benchmark::State& state) {
  ScratchDir dir;
  std::vector<analysis::LapAnalysis> analyses;
  // Each step runs only if the one before succeeded. Any failure leaves the list empty, and the
  // single size check below catches them all.
  if (thirty_lap_session(dir.path))
    if (auto db = storage::db::open_database_in(dir.path))
      if (auto loaded = storage::laps::load_lap_analyses(*db, "s1"))
        analyses = std::move(loaded).value();
  if (analyses.size() != kThirtyLaps) {
    state.SkipWithError("no analyses");
    return;
  }
  for (auto _ : state) {
    auto report = analysis::report::build_session_report(analyses);
    benchmark::DoNotOptimize(report);
  }
  // Builds the report once more after the loop, outside the timing, to show how many zones the
  // input gives.
  state.counters["zones"] =
      static_cast<double>(analysis::report::build_session_report(analyses).zones.size());
}
BENCHMARK(BM_BuildSessionReport30Laps)->Unit(benchmark::kMicrosecond);

}  // namespace
