/*
 * Reads the pit lane channel of a decoded lap trace and answers Yes, No or Unknown. A single
 * sample of exactly 1 settles Yes before the time axis is looked at, since even a partial trace
 * can prove a visit. No needs covers_lap to accept the trace first, because a hole could hide one.
 */
#include "storage/stints/pit_status.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

namespace varnell_core::storage::stints {

namespace {

constexpr std::string_view kPitLaneChannel = "flags.inPitLane";
constexpr double kPointsPerSecond = 20;  // one point per 50 ms
constexpr double kCoveredShare = 0.9;
constexpr double kMaxFirstMs = 1000;
constexpr double kMaxStepMs = 1000;

bool covers_lap(const analysis::LapTrace& trace, std::span<const float> pit, double time_ms) {
  const std::vector<float>& t = trace.time;
  if (!std::isfinite(time_ms) || time_ms <= 0) return false;
  if (t.empty()) return false;
  // A lap of 90000 ms needs 0.9 * 20 * 90 = 1620 points.
  if (static_cast<double>(t.size()) < kCoveredShare * kPointsPerSecond * time_ms / 1000)
    return false;
  const double first = t.front();
  if (!std::isfinite(first) || first < 0 || first > kMaxFirstMs) return false;
  const double last = t.back();
  if (!std::isfinite(last) || last < kCoveredShare * time_ms) return false;
  for (std::size_t i = 1; i < t.size(); ++i) {
    const double previous = t[i - 1], next = t[i];
    // The first time was tested above, so `previous` is finite in each round; a step of exactly
    // 1000 ms still passes.
    if (!std::isfinite(next) || next <= previous || next - previous > kMaxStepMs) return false;
  }
  return pit.size() == t.size();
}

}  // namespace

PitLaneStatus trace_pit_status(const analysis::LapTrace& trace, double time_ms,
                               std::uint64_t& decoded_values) {
  // Charged before the channel lookup, so a trace without the channel also counts: 2000 points
  // with 9 channels add 20000.
  decoded_values += static_cast<std::uint64_t>(trace.time.size()) *
                    (static_cast<std::uint64_t>(trace.channels.size()) + 1);
  const auto pit = analysis::trace_channel(trace, kPitLaneChannel);
  if (!pit) return PitLaneStatus::Unknown;
  if (std::find(pit->begin(), pit->end(), 1.0f) != pit->end()) return PitLaneStatus::Yes;
  if (!covers_lap(trace, *pit, time_ms)) return PitLaneStatus::Unknown;
  // A NaN compares unequal to 0 and leaves the status unknown.
  const bool all_zero = std::all_of(pit->begin(), pit->end(), [](float v) { return v == 0.0f; });
  return all_zero ? PitLaneStatus::No : PitLaneStatus::Unknown;
}

}  // namespace varnell_core::storage::stints
