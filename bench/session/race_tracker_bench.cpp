// The race tracker runs on every live frame: one observation folded at 60 Hz, without
// standings (most games) and with a 30-car list (the games that report every car).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "session/race/race_tracker.h"

namespace {

using namespace varnell_core;

// Measures folding one observation into a race tracker that lives through the whole run, so its
// state carries over from one iteration to the next. The standings list is built once before the
// loop, and afterwards only the two clocks in the observation move. The registered benchmarks
// differ just in the car count they pass on.
std::vector<model::CarStanding> grid(int cars) {
  std::vector<model::CarStanding> out;
  for (int i = 0; i < cars; ++i) {
    model::CarStanding c;
    c.position = static_cast<std::uint32_t>(i + 1);
    c.name = "Driver Number " + std::to_string(i + 1);
    c.team = "Team " + std::to_string(i / 2);
    c.number = std::to_string(10 + i);
    c.laps = 12;
    c.lastLapMs = 91'234.0 + i;
    c.bestLapMs = 90'123.0 + i;
    c.gapMs = 1'500.0 * i;
    // The leader has no car ahead, so its interval is 0; the fourth car (i = 3) has a gap of 4500
    // ms and an interval of 1500 ms.
    c.intervalMs = i ? 1'500.0 : 0.0;
    c.pitStops = 1;
    c.tyre = "Medium";
    c.tyreAgeLaps = 8;
    // Index 7 is position 8, matching the position that fold_frames reports for the player.
    c.player = i == 7;
    c.lapFraction = 0.25f;
    c.x = 100.0f + static_cast<float>(i);
    c.z = -50.0f;
    out.push_back(std::move(c));
  }
  return out;
}

void fold_frames(benchmark::State& state, int cars) {
  session::race::RaceTracker tracker(1'767'225'600'000);
  session::race::RaceObservationInput in;
  in.speed_present = true;
  in.speed = 55.0;
  in.lap = 12;
  in.position = 8;
  in.pit_signal = session::race::PitSignal::Out;
  if (cars > 0) in.standings = grid(cars);
  double clock = 0;
  for (auto _ : state) {
    clock += 1000.0 / 60.0;
    in.clock_ms = clock;
    // Whole milliseconds on the tracker's starting time: the first frame adds 16, the third 50.
    in.observed_at_ms = 1'767'225'600'000 + static_cast<std::int64_t>(clock);
    auto update = session::race::fold_race_observation(tracker, in);
    benchmark::DoNotOptimize(update);
  }
}

void BM_FoldRaceObservation(benchmark::State& state) { fold_frames(state, 0); }
BENCHMARK(BM_FoldRaceObservation);

void BM_FoldRaceObservation30Cars(benchmark::State& state) { fold_frames(state, 30); }
BENCHMARK(BM_FoldRaceObservation30Cars);

}  // namespace
