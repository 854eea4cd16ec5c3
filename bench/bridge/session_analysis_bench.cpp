// The session analysis requests through the request entry: the Progress view of one car and
// track over 1,000 sessions of 30 laps, and the stints of a 500-lap session whose traces
// fill the whole trace budget (8,388,608 bytes, 8,000,000 decoded values).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/trace_blob.h"
#include "bridge/bridge.h"
#include "scratch_dir.h"
#include "session/records/lap_summary.h"
#include "stint_fill.h"
#include "storage/db/session_database.h"
#include "storage/stints/session_stints.h"

namespace {

using namespace varnell_core;

using varnell_bench::budget_trace;
using varnell_bench::kSpaPracticeContext;
using varnell_bench::lap;
using varnell_bench::lap_inserter;
using varnell_bench::ScratchDir;

bool insert_session(storage::db::Connection& db, const std::string& id, std::int64_t started) {
  return static_cast<bool>(
      db.execute("INSERT INTO sessions(id,started_ms,title,context) VALUES (?1,?2,?3,?4)", id,
                 started, "Practice", kSpaPracticeContext));
}

// Fills all 30,000 laps in one transaction. Any failure returns before the COMMIT, and the caller
// then skips the benchmark.
bool fill_progress(const std::filesystem::path& dir) {
  auto db = storage::db::open_database_in(dir);
  if (!db || !db->execute_batch("BEGIN IMMEDIATE")) return false;
  auto laps = lap_inserter(*db);
  if (!laps) return false;
  for (int s = 0; s < 1000; ++s) {
    const std::string id = "session-" + std::to_string(s);
    // The sessions start one hour (3,600,000 ms) apart, so their order in time is definite.
    if (!insert_session(*db, id, 1'767'225'600'000 + s * 3'600'000)) return false;
    // n * 37 % 11 scatters the times without a random generator: lap 1 gives 4 and so 100,454 ms,
    // lap 2 gives 8 and 100,908 ms. The largest value, 10, gives 101,135 ms.
    for (int n = 1; n <= 30; ++n)
      if (!laps->insert(id, lap(n, 100'000 + (n * 37 % 11) * 113.5), nullptr)) return false;
  }
  return static_cast<bool>(db->execute_batch("COMMIT"));
}

// Stores the same trace for all 500 laps and reports its size through blob_bytes. The budget is
// shared by the laps, so one blob may take at most 8,388,608 / 500, or 16,777 bytes.
bool fill_stints(const std::filesystem::path& dir, std::size_t& blob_bytes) {
  auto db = storage::db::open_database_in(dir);
  if (!db || !db->execute_batch("BEGIN IMMEDIATE")) return false;
  if (!insert_session(*db, "S", 1'767'225'600'000)) return false;
  auto laps = lap_inserter(*db);
  if (!laps) return false;
  const std::vector<std::uint8_t> trace = budget_trace();
  blob_bytes = trace.size();
  for (int n = 1; n <= 500; ++n)
    if (!laps->insert("S", lap(n, 22'000), &trace)) return false;
  return static_cast<bool>(db->execute_batch("COMMIT"));
}

void BM_SessionProgress1000x30(benchmark::State& state) {
  // Filled once: the benchmark function runs several times.
  static ScratchDir dir;
  // A static is initialised once per process, so the later calls of this function reuse the stored
  // sessions. A failed fill is remembered too, and every call then skips.
  static const bool filled = !dir.path.empty() && fill_progress(dir.path);
  if (!filled) {
    state.SkipWithError("no database");
    return;
  }
  const json::Value params = {
      {"gameId", "gt7"}, {"carKey", "gt7:car:24"}, {"trackKey", "gt7:track:spa"}};
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("session_progress", params, dir.path, {});
    // The session count is checked so that a request which drops sessions is not timed as a fast
    // one.
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value ||
        outcome.value["sessions"].size() != 1000)
      state.SkipWithError("failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_SessionProgress1000x30)->Unit(benchmark::kMillisecond);

void BM_SessionStints500FullBudget(benchmark::State& state) {
  static ScratchDir dir;
  // Must be declared before filled, whose initialiser writes the size into it. It keeps the value
  // for later calls, in which the fill does not run again.
  static std::size_t blob_bytes = 0;
  static const bool filled = !dir.path.empty() && fill_stints(dir.path, blob_bytes);
  if (!filled) {
    state.SkipWithError("no database");
    return;
  }
  const json::Value params = {{"sessionId", "S"}};
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("session_stints", params, dir.path, {});
    // The run only counts when the traces stayed within the budget and the pit state of all 500
    // laps is known. If the trace grew past its share, this check would show it.
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value ||
        outcome.value["traceLimited"] != false || outcome.value["stints"][0]["pitKnownLaps"] != 500)
      state.SkipWithError("failed");
    benchmark::DoNotOptimize(outcome);
  }
  // The total over all 500 laps, to be compared with the budget.
  state.counters["traceBytes"] = static_cast<double>(blob_bytes * 500);
}
BENCHMARK(BM_SessionStints500FullBudget)->Unit(benchmark::kMillisecond);

}  // namespace
