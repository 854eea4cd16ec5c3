// training_goal_create on a 30-lap session of 90 s laps with full traces while 199 goals are
// stored (the report is rebuilt under the training lock), and training_goals of a full store
// of 200 goals.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "stored_lap_fixture.h"
#include "support/training_goals.h"
#include "training/training_file.h"
#include "training/training_goal.h"

namespace {

using namespace varnell_core;
using namespace varnell_bench;

// The first zone finding of the session's report that names an exercise, as create params.
json::Value first_zone_finding(const std::filesystem::path& dir) {
  auto report = bridge::bridge_call("session_report", {{"sessionId", "s1"}}, dir, {});
  if (report.kind != bridge::BridgeOutcome::Kind::Value) return nullptr;
  for (const auto& finding : report.value["findings"])
    if (finding["zone"].is_number() &&
        training::is_exercise_name(finding["kind"].get<std::string>()))
      return {{"sessionId", "s1"}, {"zone", finding["zone"]}, {"exercise", finding["kind"]}};
  return nullptr;
}

void BM_TrainingGoalCreate30Laps(benchmark::State& state) {
  ScratchDir dir;
  if (!thirty_lap_session(dir.path)) {
    state.SkipWithError("no database");
    return;
  }
  const json::Value params = first_zone_finding(dir.path);
  if (params.is_null()) {
    state.SkipWithError("no zone finding");
    return;
  }
  const auto stored = varnell_test::training::goals(199, 0, "elsewhere");
  for (auto _ : state) {
    state.PauseTiming();
    if (!training::save_training_goals(dir.path, stored)) state.SkipWithError("no store");
    state.ResumeTiming();
    auto outcome = bridge::bridge_call("training_goal_create", params, dir.path, {});
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value) state.SkipWithError("no goal");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_TrainingGoalCreate30Laps)->Unit(benchmark::kMillisecond);

void BM_TrainingGoals200(benchmark::State& state) {
  ScratchDir dir;
  if (!training::save_training_goals(dir.path, varnell_test::training::goals(200))) {
    state.SkipWithError("no store");
    return;
  }
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("training_goals", nullptr, dir.path, {});
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value || outcome.value.size() != 200)
      state.SkipWithError("no goals");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_TrainingGoals200)->Unit(benchmark::kMillisecond);

}  // namespace
