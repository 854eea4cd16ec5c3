// session_race_history through the request entry: the Sessions page asks for 500 events of
// a session with its last observation (30 cars).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bridge/bridge.h"
#include "scratch_dir.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/race/race_events.h"

namespace {

using namespace varnell_core;
namespace records = session::records;
using varnell_bench::ScratchDir;

// Stores everything in one update. 600 events are more than the 500 that the request asks for, so
// its limit takes effect.
bool fill(const std::filesystem::path& dir) {
  auto db = storage::db::open_database_in(dir);
  if (!db || !storage::db::ensure_live_session(*db, "s1")) return false;
  records::RaceUpdate update;
  // Every seventh event, starting with the first, is a pit exit and carries a duration; the others
  // are completed laps without one. The times are 90 s apart, and i / 2 gives two neighbouring
  // events the same number.
  for (int i = 0; i < 600; ++i)
    update.events.push_back(records::new_race_event(
        i % 7 == 0 ? records::SessionEventKind::PitExit : records::SessionEventKind::LapCompleted,
        1'767'225'600'000 + i * 90'000, i / 2, "0b6c2f0e-5a43-4d4e-9a51-1f1d0c2b7e11", 8,
        i % 7 == 0 ? std::optional<double>(23'456.5) : std::nullopt, std::nullopt, true));
  records::RaceObservation o;
  // One step of 90 s after the last event, i = 599, so the observation is the newest entry.
  o.observedAtMs = 1'767'225'600'000 + 600 * 90'000;
  o.position = 8;
  // Positions start at 1 and the gaps grow by 1,500 ms per car, from 0 for the leader to 43,500
  // for the last of the 30.
  for (int i = 0; i < 30; ++i) {
    model::CarStanding c;
    c.position = static_cast<std::uint32_t>(i + 1);
    c.name = "Driver Number " + std::to_string(i + 1);
    c.team = "Team";
    c.bestLapMs = 90'123.25 + i;
    c.gapMs = 1'500.0 * i;
    c.lapFraction = 0.25f;
    o.standings.push_back(c);
  }
  update.observation = o;
  return static_cast<bool>(storage::race::record_race_events(*db, "s1", update));
}

void BM_SessionRaceHistory500(benchmark::State& state) {
  ScratchDir dir;
  if (dir.path.empty() || !fill(dir.path)) {
    state.SkipWithError("no database");
    return;
  }
  const json::Value params = {{"sessionId", "s1"}, {"limit", 500}};
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("session_race_history", params, dir.path, {});
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value) state.SkipWithError("failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_SessionRaceHistory500)->Unit(benchmark::kMillisecond);

}  // namespace
