#pragma once

// The samples of a 90 s lap at 60 Hz (5,400 samples) on an oval and the live trace of such
// a lap, with a scratch folder, shared by the storage and sharing benchmarks.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "analysis/lap_trace.h"
#include "bench_dir.h"
#include "model/lap_sample.h"

namespace model = varnell_core::model;

namespace varnell_bench {

inline std::vector<varnell_core::model::LapSample> lap_samples() {
  constexpr int kCount = 90 * 60;
  std::vector<varnell_core::model::LapSample> out(kCount);
  float dist = 0;
  for (int i = 0; i < kCount; ++i) {
    const float a = static_cast<float>(i) / kCount * 6.2831853f;
    varnell_core::model::LapSample& s = out[i];
    s.t = static_cast<float>(i) * 1000.0f / 60.0f;
    s.x = 800.0f * std::cos(a);
    s.y = 12.0f + std::sin(3 * a);
    s.z = 500.0f * std::sin(a);
    s.speed = 45.0f + 20.0f * std::sin(7 * a);
    s.rpm = 5000.0f + 2500.0f * std::sin(11 * a);
    s.gear = static_cast<std::uint8_t>(3 + (i / 400) % 4);
    s.throttle = static_cast<std::uint8_t>(i % 300 < 200 ? 255 : 0);
    s.brake = static_cast<std::uint8_t>(i % 300 < 200 ? 0 : 180);
    s.fuel = 40.0f - static_cast<float>(i) * 0.0005f;
    s.tyre_temp = {80.0f + std::sin(a), 81.0f, 78.5f, 79.0f + std::cos(a)};
    dist += s.speed / 60.0f;
    s.dist = dist;
    s.lap_fraction = static_cast<float>(i) / kCount;
    s.off_track = i % 1000 == 0;
  }
  return out;
}

// A fresh folder under the temporary directory, removed with its content.
// 1,800 points of 48 channels: the size of a live trace of a 90 s lap.
inline varnell_core::analysis::LapTrace live_trace() {
  varnell_core::analysis::LapTrace trace;
  constexpr int kPoints = 1800;
  for (int i = 0; i < kPoints; ++i) trace.time.push_back(static_cast<float>(i) * 50.0f);
  trace.channels.push_back({"lap.distance", {}});
  for (int i = 0; i < kPoints; ++i)
    trace.channels[0].values.push_back(static_cast<float>(i) * 2.5f);
  const char* ids[] = {"vehicle.speed", "inputs.throttle",   "inputs.brake",
                       "engine.rpm",    "transmission.gear", "fuel.level"};
  for (int c = 1; c < 48; ++c) {
    varnell_core::analysis::TraceChannel channel{
        c <= 6 ? ids[c - 1] : "channel." + std::to_string(c), {}};
    for (int i = 0; i < kPoints; ++i)
      channel.values.push_back(std::sin(static_cast<float>(i * c) * 0.01f) * 50.0f + 50.0f);
    trace.channels.push_back(std::move(channel));
  }
  return trace;
}

}  // namespace varnell_bench
