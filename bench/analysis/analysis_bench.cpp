// Lap analysis and the trace blob on a 90 s lap recorded at the recorder's full rate
// (20 points per second: 1,800 points, lap.distance plus 72 channels).
#include <benchmark/benchmark.h>

#include <cmath>

#include "analysis/analyse_lap.h"
#include "analysis/trace_blob.h"
#include "analysis/trace_recorder.h"
#include "normalized/frame.h"

namespace {

using namespace varnell_core;

// Frames at 60 Hz of a lap with ten braking zones, steady flags and settings, noisy sensors.
analysis::LapTrace ninety_second_lap() {
  analysis::LapTraceRecorder recorder;
  normalized::Values v = normalized::absent_values();
  double distance = 0;
  // 5,400 frames, so t runs in milliseconds from 0 to just under 90,000.
  for (int frame = 0; frame < 90 * 60; ++frame) {
    const double t = frame * (1000.0 / 60.0);
    const double phase = std::fmod(t / 9000.0, 1.0);  // one corner every 9 s
    const bool braking = phase > 0.7 && phase < 0.82;
    // Speed climbs from 45 to 75 by phase 0.7, then braking takes it back towards 45 at phase
    // 0.82; at phase 0.76 it is 75 - 250 * 0.06 = 60.
    const double speed = braking ? 75 - 250 * (phase - 0.7) : 45 + 30 * phase / 0.7;
    distance += speed / 60.0;
    // Gives each channel a sine of its own frequency. This must come before the named channels are
    // set, or it would overwrite them.
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i] = std::sin(t * 0.001 * static_cast<double>(i + 1));
    v[normalized::channel_index("vehicle.speed")] = speed;
    v[normalized::channel_index("inputs.brake")] = braking ? 90 : 0;
    v[normalized::channel_index("inputs.throttle")] = braking ? 0 : 100;
    v[normalized::channel_index("transmission.gear")] = braking ? 3 : 5;
    v[normalized::channel_index("flags.inPitLane")] = 0;
    v[normalized::channel_index("car.brakeBias")] = 54;
    v[normalized::channel_index("car.tcLevel")] = 2;
    v[normalized::channel_index("car.absLevel")] = 3;
    v[normalized::channel_index("car.engineMap")] = 1;
    recorder.push_trace_point(t, distance, v);
  }
  return *recorder.take_lap_trace();
}

void BM_AnalyseLap(benchmark::State& state) {
  // Built before the loop, so recording the lap is not part of the measured time.
  const analysis::LapTrace trace = ninety_second_lap();
  for (auto _ : state) {
    auto a = analysis::analyse_lap(trace, 4, 90'000, true, 2.1);
    benchmark::DoNotOptimize(a);
  }
  // Counts the points the recorder kept, not the 5,400 frames pushed to it.
  state.counters["points"] = static_cast<double>(trace.time.size());
}
BENCHMARK(BM_AnalyseLap)->Unit(benchmark::kMicrosecond);

void BM_EncodeLapTrace(benchmark::State& state) {
  const analysis::LapTrace trace = ninety_second_lap();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto blob = analysis::encode_lap_trace(trace);
    // The blob ends with its iteration, so its size is saved for the counter set after the loop.
    bytes = blob.size();
    benchmark::DoNotOptimize(blob);
  }
  state.counters["blob_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeLapTrace)->Unit(benchmark::kMillisecond);

void BM_DecodeLapTrace(benchmark::State& state) {
  // Encoding happens once, outside the loop, so only decoding is timed; every iteration reads the
  // same blob.
  const auto blob = analysis::encode_lap_trace(ninety_second_lap());
  for (auto _ : state) {
    auto trace = analysis::decode_lap_trace(blob);
    benchmark::DoNotOptimize(trace);
  }
}
BENCHMARK(BM_DecodeLapTrace)->Unit(benchmark::kMillisecond);

}  // namespace
