// Live session tracking on the engine thread (one GT7 frame every 16.7 ms): the per-frame
// session update over a demo lap with the track identified, lap completion of a 90 s lap with an
// in-memory track library, and a frame that runs identification over 20 learned tracks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "gt7/demo/demo_state.h"
#include "gt7/pipeline/gt7_pipeline.h"
#include "gt7/pipeline/gt7_session_input.h"
#include "model/session_input.h"
#include "normalized/frame.h"
#include "session/live/live_session.h"
#include "track/learning/identification.h"

namespace {

using namespace varnell_core;
using session::live::LiveSession;

struct RecordedFrame {
  model::SessionInput input;
  normalized::Values values;
  double dt = 0;
  double t = 0;
};

// The demo driven through the live path until the session has learned its track after
// lap 1; the frames of laps 2 and 3 are kept for replay.
struct DemoRun {
  LiveSession session;
  std::vector<RecordedFrame> frames;
};

DemoRun demo_run() {
  const model::EngineSettings settings;
  gt7::demo::DemoState demo = gt7::demo::build_demo_track(gt7::protocol::raw::PacketType::C);
  gt7::pipeline::Gt7Pipeline pipeline;
  normalized::Frame frame;
  DemoRun run{session::live::new_live_session({}, settings), {}};
  while (run.session.laps.size() < 3) {
    if (!pipeline.receive(gt7::demo::next_demo_packet(demo))) continue;
    const auto step = pipeline.process(frame, settings);
    if (step.outcome != gt7::pipeline::StepOutcome::Processed) continue;
    const auto input = gt7::pipeline::gt7_session_input(pipeline.packet());
    if (!run.session.laps.empty()) run.frames.push_back({input, frame.v, step.dt, frame.t});
    session::live::update_live_session(run.session, input, frame.v, step.dt, frame.t, settings);
  }
  return run;
}

// The per-frame session update, sector crossings and their change of the counter included
// (laps 2 and 3 run on the learned track, so their progress crosses every boundary).
void BM_SessionUpdateDemoLap(benchmark::State& state) {
  const model::EngineSettings settings;
  DemoRun run = demo_run();
  if (!run.session.identified_track()) state.SkipWithError("track not identified");
  std::size_t i = 0;
  double t_offset = run.frames.back().t;
  normalized::Values values;
  for (auto _ : state) {
    const RecordedFrame& f = run.frames[i];
    values = f.values;
    auto notices = session::live::update_live_session(run.session, f.input, values, f.dt,
                                                      f.t + t_offset, settings);
    benchmark::DoNotOptimize(notices);
    if (++i == run.frames.size()) {
      i = 0;
      t_offset += run.frames.back().t;
    }
  }
}
BENCHMARK(BM_SessionUpdateDemoLap)->Repetitions(5)->ReportAggregatesOnly(true);

// A session in the middle of a 90 s lap around a 2.5 km loop, about to complete it.
void drive_lap(LiveSession& s, const model::EngineSettings& settings, int lap, double lap_ms,
               double& engine_ms) {
  model::SessionInput in;
  in.on_track = true;
  in.speed = 28;
  in.fuel_level = 50;
  in.fuel_capacity = 100;
  in.wheel_frame = true;
  in.lap_count = lap;
  normalized::Values values = normalized::absent_values();
  for (double t = 0; t < lap_ms; t += 1000.0 / 60) {
    const double a = 2 * std::numbers::pi * t / lap_ms;
    const double r = 400 + 60 * std::sin(3 * a);
    in.current_lap_ms = t;
    in.position = std::array<float, 3>{static_cast<float>(r * std::cos(a)), 0,
                                       static_cast<float>(r * std::sin(a))};
    in.fuel_level -= 0.0005f;
    engine_ms += 1000.0 / 60;
    session::live::update_live_session(s, in, values, 1.0 / 60, engine_ms, settings);
  }
  in.lap_count = lap + 1;
  in.current_lap_ms = 0;
  in.official_lap_identity_required = true;  // stays pending until completed by hand
  engine_ms += 1000.0 / 60;
  session::live::update_live_session(s, in, values, 1.0 / 60, engine_ms, settings);
}

void BM_CompleteNinetySecondLap(benchmark::State& state) {
  const model::EngineSettings settings;
  for (auto _ : state) {
    state.PauseTiming();
    LiveSession s = session::live::new_live_session({}, settings);
    double engine_ms = 0;
    drive_lap(s, settings, 1, 90'000, engine_ms);
    std::vector<session::records::SessionNotice> notices;
    state.ResumeTiming();
    session::live::complete_lap(s, true, 90'010, settings, notices);
    benchmark::DoNotOptimize(notices);
    state.PauseTiming();
    if (s.laps.size() != 1 || s.track_library->tracks().size() != 1)
      state.SkipWithError("the lap did not learn its track");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CompleteNinetySecondLap)->Unit(benchmark::kMillisecond)->Iterations(20);

// Two frames (identification runs on every second one) with 20 learned tracks and the car
// away from all of them.
void BM_FramePairIdentifyingOverTwentyTracks(benchmark::State& state) {
  const model::EngineSettings settings;
  std::vector<track::geometry::TrackRecord> tracks;
  for (int k = 0; k < 20; ++k) {
    std::vector<track::geometry::Point> pts;
    for (int i = 0; i < 3000; ++i) {
      const double a = 2 * std::numbers::pi * i / 3000;
      const double r = 430 + 40 * k + 120 * std::sin(2 * a + 0.5) + 70 * std::sin(3 * a);
      pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    tracks.push_back(track::learning::build_track_from_lap("t" + std::to_string(k), "Unknown Track",
                                                           std::move(pts), 3000, 0, {}));
  }
  LiveSession s = session::live::new_live_session(
      track::library::TrackLibrary(std::nullopt, std::move(tracks)), settings);
  model::SessionInput in;
  in.on_track = true;
  in.lap_count = 1;
  in.speed = 30;
  in.position = std::array<float, 3>{5000, 0, 5000};
  normalized::Values values = normalized::absent_values();
  double engine_ms = 0, t = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      t += 1000.0 / 60;
      engine_ms += 1000.0 / 60;
      in.current_lap_ms = t;
      auto notices =
          session::live::update_live_session(s, in, values, 1.0 / 60, engine_ms, settings);
      benchmark::DoNotOptimize(notices);
    }
  }
}
BENCHMARK(BM_FramePairIdentifyingOverTwentyTracks);

}  // namespace
