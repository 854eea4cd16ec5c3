// compare_laps of two stored 90 s laps (the lap comparison page waits for it) and
// reference_laps over 200 saved references (the reference list of a session).
#include <benchmark/benchmark.h>

#include <string>

#include "bridge/bridge.h"
#include "stored_lap_fixture.h"

namespace {

using namespace varnell_core;
using namespace varnell_bench;

// Stores two laps once per call and times only the requests. The second lap is 1% slower (90,900
// ms against 90,000) and its trace is built with 1.01 in place of 1.0.
void BM_CompareLaps90s(benchmark::State& state) {
  ScratchDir dir;
  {
    // The connection lives only in this block and is gone before the loop; the request is given
    // the directory, not the connection.
    auto db = storage::db::open_database_in(dir.path);
    const auto a = lap_trace(1.0f);
    const auto b = lap_trace(1.01f);
    if (!db || !demo_session(*db) || !store_demo_lap(*db, "a", 1, 90'000, &a) ||
        !store_demo_lap(*db, "b", 2, 90'900, &b)) {
      state.SkipWithError("no database");
      return;
    }
  }
  const json::Value params = {{"a", {{"sessionId", "s1"}, {"lapId", "a"}}},
                              {"b", {{"sessionId", "s1"}, {"lapId", "b"}}}};
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("compare_laps", params, dir.path, {});
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value) state.SkipWithError("failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_CompareLaps90s)->Unit(benchmark::kMillisecond);

// Every reference points at a lap of its own in one session. The laps are stored without a trace.
void BM_ReferenceLaps200(benchmark::State& state) {
  ScratchDir dir;
  {
    auto db = storage::db::open_database_in(dir.path);
    if (!db || !demo_session(*db)) {
      state.SkipWithError("no database");
      return;
    }
    for (int i = 0; i < 200; ++i) {
      const std::string id = "lap-" + std::to_string(i);
      // ?1 is bound once and used twice, so the reference and its lap share one id. The creation
      // times lie 1 ms apart, which gives the 200 rows a definite order in time.
      if (!store_demo_lap(*db, id, i + 1, 90'000 + i, nullptr) ||
          !db->execute("INSERT INTO saved_reference_laps(id,name,created_ms,session_id,lap_id) "
                       "VALUES (?1,?2,?3,'s1',?1)",
                       id, "Reference " + std::to_string(i), std::int64_t{1'767'225'600'000} + i)) {
        state.SkipWithError("no references");
        return;
      }
    }
  }
  const json::Value params = {
      {"filter", {{"gameId", "gt7"}, {"carKey", "gt7:car:210"}, {"trackKey", "gt7:track:demo"}}}};
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("reference_laps", params, dir.path, {});
    // The count is checked too: a filter that no longer matches the demo session would otherwise
    // time a shorter or empty list.
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value || outcome.value.size() != 200)
      state.SkipWithError("failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_ReferenceLaps200)->Unit(benchmark::kMillisecond);

}  // namespace
