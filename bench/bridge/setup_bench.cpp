// The setup requests through the request entry: the library of 500 setups of 20 parameters,
// and the comparison of two 500-lap sessions whose traces each fill the stints' whole trace
// budget.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "scratch_dir.h"
#include "stint_fill.h"
#include "storage/db/session_database.h"
#include "storage/setups/setup_records.h"

namespace {

using namespace varnell_core;

using varnell_bench::kSpaPracticeContext;
using varnell_bench::ScratchDir;

// Builds setup n from its number alone. Adding n to 100,000,000,000 keeps the last group of the id
// at 12 digits, so ids are equally long and differ per setup.
storage::setups::SavedSetup bench_setup(int n) {
  storage::setups::SavedSetup s;
  s.id = "5d0c9a8e-3f7b-4c21-9e6a-" + std::to_string(100'000'000'000 + n);
  s.name = "Setup " + std::to_string(n);
  s.notes = "Softer rear springs for the long right-handers; front wing one click up.";
  s.carKey = "gt7:car:24";
  s.carName = "Mazda RX-Vision GT3 Concept";
  s.trackKey = "gt7:track:spa";
  s.trackName = "Circuit de Spa-Francorchamps";
  // Values step by 1.25 per parameter and shift down by 0.5 per setup: parameter 2 is 2.5 in setup
  // 0 and 2.0 in setup 1.
  for (int p = 0; p < 20; ++p)
    s.parameters.push_back({"Parameter " + std::to_string(p), p * 1.25 - n * 0.5, "N/mm"});
  s.createdMs = 1'767'225'600'000 + n;
  return s;
}

bool fill_library(const std::filesystem::path& dir) {
  auto db = storage::db::open_database_in(dir);
  if (!db || !db->execute_batch("BEGIN IMMEDIATE")) return false;
  for (int n = 0; n < 500; ++n) {
    const auto s = bench_setup(n);
    if (!db->execute("INSERT INTO setup_library(id,data) VALUES (?1,?2)", s.id,
                     storage::setups::write_saved_setup_json(s)))
      return false;
  }
  return static_cast<bool>(db->execute_batch("COMMIT"));
}

// Stores sessions "A" and "B", each with a setup and 500 laps, in one transaction. A failure
// returns before the COMMIT.
bool fill_compare(const std::filesystem::path& dir) {
  auto db = storage::db::open_database_in(dir);
  if (!db || !db->execute_batch("BEGIN IMMEDIATE")) return false;
  auto laps = varnell_bench::lap_inserter(*db);
  if (!laps) return false;
  const std::vector<std::uint8_t> trace = varnell_bench::budget_trace();
  // Counts across both sessions: A gets setup 0 and B setup 1, so all 20 parameters differ between
  // the two sides.
  int n_setup = 0;
  for (const char* id : {"A", "B"}) {
    if (!db->execute("INSERT INTO sessions(id,started_ms,title,car_name,track_name,context)"
                     " VALUES (?1,?2,?3,?4,?5,?6)",
                     id, std::int64_t{1'767'225'600'000}, "Practice", "Mazda", "Spa",
                     kSpaPracticeContext))
      return false;
    if (!db->execute("INSERT INTO session_setups(session_id,data) VALUES (?1,?2)", id,
                     storage::setups::write_session_setup_json({bench_setup(n_setup++), 1})))
      return false;
    for (int n = 1; n <= 500; ++n) {
      // The times repeat every 11 laps and lie between 22,000 and 22,135 ms; lap 1 gives 37 % 11 =
      // 4 and so 22,054 ms.
      auto lap = varnell_bench::lap(n, 22'000 + (n * 37 % 11) * 13.5);
      // lap() is given only the number and the time, so the session's id is added to keep the lap
      // ids of A and B apart.
      lap.lapId += id;
      if (!laps->insert(id, lap, &trace)) return false;
    }
  }
  return static_cast<bool>(db->execute_batch("COMMIT"));
}

void BM_SetupLibrary500x20(benchmark::State& state) {
  // Filled once: the benchmark function runs several times.
  static ScratchDir dir;
  // If the fill fails, the false result is kept and every later call skips as well.
  static const bool filled = !dir.path.empty() && fill_library(dir.path);
  if (!filled) {
    state.SkipWithError("no database");
    return;
  }
  for (auto _ : state) {
    // This request takes no parameters, hence the null value.
    auto outcome = bridge::bridge_call("setup_library", nullptr, dir.path, {});
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value || outcome.value.size() != 500)
      state.SkipWithError("failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_SetupLibrary500x20)->Unit(benchmark::kMillisecond);

void BM_SetupCompare500LapsFullBudget(benchmark::State& state) {
  static ScratchDir dir;
  // Filled by the first call only: storing 1,000 laps with full traces on every call would take
  // far longer than the requests.
  static const bool filled = !dir.path.empty() && fill_compare(dir.path);
  if (!filled) {
    state.SkipWithError("no database");
    return;
  }
  const json::Value params = {{"sessionA", "A"}, {"sessionB", "B"}};
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("setup_compare", params, dir.path, {});
    // The kind is tested first, so the fields are read only from a real value. The checks prove
    // that the traces of B fitted the budget and that all 500 laps of A were counted with a known
    // pit state.
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value ||
        outcome.value["b"]["traceLimited"] != false || outcome.value["a"]["totalLaps"] != 500 ||
        outcome.value["a"]["unknownPitLaps"] != 0)
      state.SkipWithError(outcome.kind == bridge::BridgeOutcome::Kind::Error ? outcome.error.c_str()
                                                                             : "failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_SetupCompare500LapsFullBudget)->Unit(benchmark::kMillisecond);

}  // namespace
