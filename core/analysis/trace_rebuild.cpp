/*
 * Rebuilds a lap trace from stored samples in two passes. The first copies the sample times and
 * repairs a late lap-timer reset; the second thins the samples by those repaired times and fills
 * one column per channel. The repair must come first, since leftover high times would push the due
 * time past the lap's real samples.
 */
#include "analysis/trace_rebuild.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "analysis/channel_math.h"

namespace varnell_core::analysis {

namespace {

using model::LapSample;

constexpr std::size_t kMinSamples = 20;
constexpr std::size_t kRepairWindow = 600;  // samples searched for a lap-timer reset
constexpr double kResetDropMs = 1000;

// Maps 0 to 255 onto 0 to 100 percent: 51 gives 20.
float pedal_percent(std::uint8_t raw) { return static_cast<float>(raw) / 255.0f * 100.0f; }

// Names pair by position with rebuilt_values; change both together.
constexpr std::array<std::string_view, 10> kRebuiltChannels = {
    kLapDistance,        "vehicle.speed", "inputs.throttle",   "inputs.brake",
    "transmission.gear", "engine.rpm",    "motion.position.x", "motion.position.y",
    "motion.position.z", "fuel.level",
};

std::array<float, 10> rebuilt_values(const LapSample& s) {
  return {s.dist,
          s.speed,
          pedal_percent(s.throttle),
          pedal_percent(s.brake),
          static_cast<float>(s.gear),
          s.rpm,
          s.x,
          s.y,
          s.z,
          s.fuel};
}

}  // namespace

std::optional<LapTrace> build_lap_trace(std::span<const LapSample> samples) {
  if (samples.size() < kMinSamples) return std::nullopt;
  std::vector<double> time(samples.size());
  std::transform(samples.begin(), samples.end(), time.begin(),
                 [](const LapSample& s) { return static_cast<double>(s.t); });

  // The previous lap's timer may still run for a few samples: zero everything before the
  // last big drop near the start. A drop later in the lap is left alone.
  for (std::size_t i = std::min(samples.size(), kRepairWindow) - 1; i >= 1; --i) {
    // The scan runs backwards, so the latest drop in the window wins. With times 95,000, 95,016,
    // 10 it stops at i = 2 and zeroes the first two.
    if (time[i - 1] > time[i] + kResetDropMs) {
      std::fill(time.begin(), time.begin() + static_cast<std::ptrdiff_t>(i), 0.0);
      break;
    }
  }

  LapTrace trace;
  std::array<std::vector<float>, kRebuiltChannels.size()> columns;
  double next = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = time[i];
    // NaN compares false and would pass the second test, so finiteness is tested first.
    if (!std::isfinite(t) || t < next - kToleranceMs) continue;
    trace.time.push_back(static_cast<float>(t));
    // A slightly late sample keeps the 50 ms grid: due at 100 and taken at 110, the next is due at
    // 150. Taken at 140, it is due at 165, keeping the 25 ms gap.
    next = std::max(next + kSpacingMs, t + kMinSpacingMs);
    const auto values = rebuilt_values(samples[i]);
    for (std::size_t k = 0; k < columns.size(); ++k) columns[k].push_back(values[k]);
  }
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (any_finite(columns[k]))
      trace.channels.push_back({std::string(kRebuiltChannels[k]), std::move(columns[k])});
  }
  return trace;
}

}  // namespace varnell_core::analysis
