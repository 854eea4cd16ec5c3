#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "analysis/lap_trace.h"

// Reductions over trace channel values. Non-finite values never pass a threshold and are
// skipped by every maximum, minimum and mean. Thresholds are 32-bit floats (a stored 0.08
// passes the 0.08 test); everything derived is computed in doubles.
namespace varnell_core::analysis {

using ChannelValues = std::span<const float>;

// A trace holds one point per 50 ms of lap time (0.05 s); after a gap the next point is due
// 25 ms after the sample that ends it. Times closer than the tolerance are the same time.
inline constexpr double kPointS = 0.05;
inline constexpr double kSpacingMs = 50;
inline constexpr double kMinSpacingMs = 25;
inline constexpr double kToleranceMs = 1e-6;

// A flag channel (limiter, ABS, TCS) is on from half of its range; full throttle is 90 %.
inline constexpr float kFlagOn = 0.5f;
inline constexpr float kFullThrottle = 90;

// A channel looked up in a trace: present or absent. (A plain struct rather than an optional
// span, which trips g++ 12's maybe-uninitialized analysis.)
struct Channel {
  ChannelValues values;
  bool present = false;

  explicit operator bool() const { return present; }
  ChannelValues operator*() const { return values; }
  const ChannelValues* operator->() const { return &values; }
};

// The first channel of that id, treated as absent when it breaks the trace's invariant of one
// value per point (so a malformed trace can never be read out of bounds).
inline Channel point_channel(const LapTrace& trace, std::string_view id) {
  auto values = trace_channel(trace, id);
  if (!values || values->size() != trace.time.size()) return {};
  return {*values, true};
}

inline bool at_least(float v, float threshold) { return std::isfinite(v) && v >= threshold; }

inline bool any_finite(ChannelValues values) {
  for (float v : values)
    if (std::isfinite(v)) return true;
  return false;
}

// The largest (or, with `lowest`, the smallest) finite value, of the magnitudes when `magnitude`.
inline std::optional<double> finite_extreme(ChannelValues values, bool lowest = false,
                                            bool magnitude = false) {
  std::optional<double> best;
  for (float f : values) {
    if (!std::isfinite(f)) continue;
    const double v = magnitude ? std::fabs(static_cast<double>(f)) : static_cast<double>(f);
    if (!best || (lowest ? v < *best : v > *best)) best = v;
  }
  return best;
}

inline std::optional<double> finite_max(ChannelValues values) { return finite_extreme(values); }
inline std::optional<double> finite_min(ChannelValues values) {
  return finite_extreme(values, true);
}
inline std::optional<double> finite_max_abs(ChannelValues values) {
  return finite_extreme(values, false, true);
}

inline std::optional<double> finite_mean(ChannelValues values) {
  double sum = 0;
  std::size_t count = 0;
  for (float v : values) {
    if (!std::isfinite(v)) continue;
    sum += v;
    ++count;
  }
  if (count == 0) return std::nullopt;
  return sum / static_cast<double>(count);
}

inline std::optional<double> first_finite(ChannelValues values) {
  for (float v : values)
    if (std::isfinite(v)) return v;
  return std::nullopt;
}

inline std::optional<double> last_finite(ChannelValues values) {
  for (std::size_t i = values.size(); i-- > 0;)
    if (std::isfinite(values[i])) return values[i];
  return std::nullopt;
}

// Points at which the channel is at least `threshold`.
inline std::size_t count_at_least(ChannelValues values, float threshold) {
  std::size_t count = 0;
  for (float v : values) count += at_least(v, threshold) ? 1 : 0;
  return count;
}

}  // namespace varnell_core::analysis
