// The reference lap on the engine thread: the per-frame update with a reference (delta by
// position, one GT7 frame every 16.7 ms), building a reference from a 90 s lap's 5,400
// samples, and the session snapshot's text of 30 laps with 1,700 reference trace points
// (sent up to every 150 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "drive_pace.h"
#include "model/session_input.h"
#include "normalized/frame.h"
#include "session/live/live_session.h"
#include "session/live/snapshot.h"

namespace {

using namespace varnell_core;
using session::live::LapSample;
using session::live::LiveSession;

using varnell_bench::kFrameMs;
using varnell_bench::kLapMs;

// A 5.1 km loop (radius 400-460 m) driven in 90 s.
std::array<float, 3> loop_position(double t_ms) {
  // One full turn per kLapMs, so a time beyond the lap's end simply carries on round the loop.
  const double a = 2 * std::numbers::pi * t_ms / kLapMs;
  const double r = 400 + 60 * std::sin(3 * a);
  return {static_cast<float>(r * std::cos(a)), 0, static_cast<float>(r * std::sin(a))};
}

std::vector<LapSample> loop_samples() {
  std::vector<LapSample> out;
  float dist = 0;
  for (double t = 0; t < kLapMs; t += kFrameMs) {
    const auto p = loop_position(t);
    LapSample x;
    // Distance is the sum of straight steps in the x-z plane. The first sample has no predecessor
    // and stays at 0.
    if (!out.empty()) dist += std::hypot(p[0] - out.back().x, p[2] - out.back().z);
    x.t = static_cast<float>(t);
    x.x = p[0];
    x.z = p[2];
    x.dist = dist;
    x.speed = 50;
    x.throttle = 200;
    x.gear = 4;
    out.push_back(x);
  }
  return out;
}

// Replays laps from lap 2 on against a reference built as lap 1 from the same loop, so every
// position lies on the path the reference recorded.
void BM_UpdateLiveSessionWithReference(benchmark::State& state) {
  const model::EngineSettings settings;
  LiveSession s = session::live::new_live_session({}, settings);
  const std::vector<LapSample> samples = loop_samples();
  if (!session::live::build_reference_lap(s, 1, kLapMs, samples))
    state.SkipWithError("no reference");
  model::SessionInput in;
  in.on_track = true;
  in.speed = 50;
  in.fuel_level = 50;
  in.fuel_capacity = 100;
  in.lap_count = 2;
  normalized::Values values = normalized::absent_values();
  double engine_ms = 0, t = 0;
  std::uint64_t sample = 0;
  for (auto _ : state) {
    engine_ms += kFrameMs;
    t += kFrameMs;
    // The lap clock and the lap counter change in the same frame, while engine_ms and the sample
    // number keep rising across the boundary.
    if (t >= kLapMs) {  // a new lap: the counter moves on
      t = 0;
      ++in.lap_count;
    }
    in.current_lap_ms = t;
    // The car is placed 150 ms further round than its lap clock says: at t = 1000 it stands where
    // the reference was at 1150, so it runs ahead of the reference.
    in.position = loop_position(t + 150);
    in.timing_sample = ++sample;
    auto notices =
        session::live::update_live_session(s, in, values, kFrameMs / 1000, engine_ms, settings);
    benchmark::DoNotOptimize(notices);
  }
  // Checks after the loop that the last update left a number in the delta channel; a NaN would
  // mean the run had timed frames without a delta.
  if (std::isnan(values[*normalized::find_channel("delta.live")])) state.SkipWithError("no delta");
}
BENCHMARK(BM_UpdateLiveSessionWithReference)->Repetitions(5)->ReportAggregatesOnly(true);

// Rebuilds the reference in the same session on each iteration, so later rounds replace an
// existing reference instead of filling an empty session.
void BM_BuildReferenceLap(benchmark::State& state) {
  const model::EngineSettings settings;
  LiveSession s = session::live::new_live_session({}, settings);
  std::vector<LapSample> samples = loop_samples();
  // loop_samples leaves the lap fraction unset, so it is filled in here: 0 for the first sample,
  // 0.5 for number 2700 of 5400, and just under 1 for the last. The cast to double avoids an
  // integer division that would give 0 throughout.
  for (std::size_t k = 0; k < samples.size(); ++k)
    samples[k].lap_fraction = static_cast<float>(k / static_cast<double>(samples.size()));
  state.counters["samples"] = static_cast<double>(samples.size());
  for (auto _ : state) {
    auto notice = session::live::build_reference_lap(s, 1, kLapMs, samples);
    benchmark::DoNotOptimize(notice);
  }
}
BENCHMARK(BM_BuildReferenceLap)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Times taking the snapshot and turning it into text together. The laps are pushed straight into
// the session instead of being driven, so their count and contents are exact.
void BM_SnapshotTextThirtyLaps(benchmark::State& state) {
  const model::EngineSettings settings;
  LiveSession s = session::live::new_live_session({}, settings);
  std::vector<LapSample> samples = loop_samples();
  if (!session::live::build_reference_lap(s, 1, kLapMs, samples))
    state.SkipWithError("no reference");
  // Brings the trace to exactly 1,700 points, padding with copies of its first point or cutting
  // the end. front() needs a trace with at least one point, so the reference has to be built
  // first.
  s.reference.trace.resize(1'700, s.reference.trace.front());
  for (int n = 1; n <= 30; ++n) {
    session::live::LapRecord lap;
    lap.summary.lapId = "0b3c9a4e-1f2d-4c5b-8a6e-7d9f0e1a2b3c";
    lap.summary.number = n;
    // Gives each lap its own time with a fractional part: 90017.25 ms for lap 1, 90517.5 ms for
    // lap 30.
    lap.summary.timeMs = 90'000 + 17.25 * n;
    lap.summary.valid = true;
    lap.summary.fuelUsed = 2.53;
    lap.summary.avgSpeed = 57.1234;
    lap.summary.maxSpeed = 81.5;
    lap.summary.sectorTimes = {30'001.5, 29'999.25, 30'016.0};
    s.laps.push_back(std::move(lap));
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text =
        session::records::session_snapshot_json(session::live::live_session_snapshot(s));
    // The session does not change inside the loop, so the size from the last iteration can stand
    // for the run.
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SnapshotTextThirtyLaps)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
