/*
 * Puts a lap's trace on an axis shared with other laps. For each axis point map_grid finds the two
 * samples around it and the fraction between them, once per lap; elapsed time and the requested
 * channels are then read through that same grid, so they agree on position. The search needs
 * ascending values: ordered_lap_distance checks this for distance, while for time the caller must
 * have passed the trace through trace_times_usable first. A point without usable samples becomes
 * NaN instead of an estimate.
 */
#include "storage/multilap/multilap_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "normalized/channel_catalogue.h"

namespace varnell_core::storage::multilap {

namespace {

// The larger of the two applies: a 90,000 ms lap may be off by 4,500 ms, while below 2,000 ms the
// floor of 100 ms takes over.
constexpr double kPartialShare = 0.05;
constexpr double kPartialFloorMs = 100;
constexpr float kDistanceStartShare = 0.01f;

constexpr std::string_view kHeldIds[] = {"transmission.gear", "car.tcLevel", "car.absLevel",
                                         "car.engineMap", "hybrid.ersMode"};
constexpr std::string_view kHeldPrefixes[] = {"flags.", "alerts.", "surface."};

// The number of leading values that are <= x. Only ever reads inside `values`, whatever
// their order.
std::size_t count_not_above(std::span<const float> values, float x) {
  // Halving search for ascending values. Equal values are all passed: for 0, 10, 10, 20 and x = 10
  // the result is 3, so the sample before it is the last of the equals.
  std::size_t low = 0;
  std::size_t high = values.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (values[mid] <= x)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

float resampled_value(std::span<const float> values, const GridPoint& p, bool held) {
  constexpr float kNull = std::numeric_limits<float>::quiet_NaN();
  // A channel may hold fewer values than the trace has times, so both indices are checked against
  // its own size.
  if (!p.valid || p.lo >= values.size()) return kNull;
  const float v = values[p.lo];
  if (!std::isfinite(v)) return kNull;
  // A held channel keeps the earlier sample until the next one: halfway between 3 and 4 it reads
  // 3, not 3.5. The later sample is not looked at, so it may be missing.
  if (p.lo == p.hi || held) return v;
  if (p.hi >= values.size()) return kNull;
  const float w = values[p.hi];
  if (!std::isfinite(w)) return kNull;
  // From 10 to 20 at fraction 0.25 this gives 12.5. The difference of two huge floats can
  // overflow, which ends as NaN.
  const float out = v + p.fraction * (w - v);
  return std::isfinite(out) ? out : kNull;
}

}  // namespace

std::uint64_t trace_value_count(const analysis::LapTrace& trace) {
  const std::uint64_t points = trace.time.size();
  // The extra one is the time column; 200 points with 3 channels count as 800.
  const std::uint64_t per_point = std::uint64_t{trace.channels.size()} + 1;
  if (points != 0 && per_point > std::numeric_limits<std::uint64_t>::max() / points)
    return std::numeric_limits<std::uint64_t>::max();
  return points * per_point;
}

bool trace_times_usable(const analysis::LapTrace& trace) {
  const auto& t = trace.time;
  if (t.size() < 2) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!std::isfinite(t[i]) || t[i] < 0) return false;
    // Equal times are refused too, so neighbouring samples have a positive distance to divide by
    // in map_grid.
    if (i > 0 && !(t[i] > t[i - 1])) return false;
  }
  return t.back() <= kMaxRecordedMs;
}

std::optional<std::span<const float>> ordered_lap_distance(const analysis::LapTrace& trace) {
  auto distance = analysis::trace_channel(trace, analysis::kLapDistance);
  if (!distance || distance->size() != trace.time.size() || distance->empty()) return std::nullopt;
  float previous = 0;
  for (const float d : *distance) {
    // Equal neighbours are allowed, as for a car standing still; only a step back makes the
    // distance unusable.
    if (!std::isfinite(d) || d < 0 || d < previous) return std::nullopt;
    previous = d;
  }
  if (!(distance->back() > 0)) return std::nullopt;
  return distance;
}

bool trace_is_partial(const analysis::LapTrace& trace, double time_ms,
                      std::optional<std::span<const float>> distance) {
  const auto& t = trace.time;
  if (t.empty() || t.front() > kGapMs) return true;
  for (std::size_t i = 1; i < t.size(); ++i)
    if (t[i] - t[i - 1] > kGapMs) return true;
  // Without a usable lap time the end of the trace cannot be checked, so the lap counts as
  // partial.
  if (!(std::isfinite(time_ms) && time_ms > 0)) return true;
  const double tolerance = std::max(kPartialShare * time_ms, kPartialFloorMs);
  // Works both ways: a trace running well past the lap time is as partial as one that stops early.
  if (std::abs(static_cast<double>(t.back()) - time_ms) > tolerance) return true;
  if (distance && !distance->empty())
    return distance->front() > kDistanceStartShare * distance->back();
  return false;
}

std::vector<double> grid_axis(double span) {
  std::vector<double> axis(kGridPoints);
  const double steps = static_cast<double>(kGridPoints - 1);
  // Multiplying before dividing makes the last point exactly `span` for the spans used here, 1 or
  // a widened float. A last point even slightly above it could fall behind the final sample, where
  // map_grid gives no value.
  for (std::size_t i = 0; i < kGridPoints; ++i) axis[i] = static_cast<double>(i) * span / steps;
  return axis;
}

std::vector<GridPoint> map_grid(std::span<const double> axis, double scale,
                                std::span<const float> alignment, std::span<const float> time) {
  std::vector<GridPoint> grid(axis.size());
  if (alignment.empty() || alignment.size() != time.size()) return grid;
  for (std::size_t i = 0; i < axis.size(); ++i) {
    const double target = axis[i] * scale;
    // Beyond the f32 range no value of the alignment can match (and the cast is undefined).
    if (!(std::abs(target) <= std::numeric_limits<float>::max())) continue;
    const auto x = static_cast<float>(target);
    // Nothing is extended beyond the first or last sample, and the negated form skips a NaN as
    // well.
    if (!(x >= alignment.front() && x <= alignment.back())) continue;
    const std::size_t hi = count_not_above(alignment, x);
    const std::size_t lo = hi == 0 ? 0 : hi - 1;
    GridPoint& p = grid[i];
    // A direct hit needs one sample only, so it keeps its value even at the edge of a hole. This
    // also catches hi past the end before time[hi] is read. For samples 0, 100, 200 a target of
    // 200 gives hi = 3 and uses sample 2 alone.
    if (hi == alignment.size() || alignment[lo] == x) {
      p = {true, static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(lo), 0.0f};
      continue;
    }
    // No value is bridged across a hole in the recording.
    if (!(time[hi] - time[lo] <= kGapMs)) continue;
    // x lies strictly between the two samples here, so the divisor is positive: 150 between 100
    // and 200 gives 0.5.
    const float fraction = (x - alignment[lo]) / (alignment[hi] - alignment[lo]);
    p = {true, static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi), fraction};
  }
  return grid;
}

// A channel is held if any one of three tests says so; an id the catalogue does not know can still
// match the lists.
bool is_held_channel(std::string_view id) {
  if (const auto* def = normalized::find_channel_def(id)) {
    if (def->kind == normalized::ChannelKind::Bool || def->kind == normalized::ChannelKind::Enum)
      return true;
  }
  if (std::find(std::begin(kHeldIds), std::end(kHeldIds), id) != std::end(kHeldIds)) return true;
  return std::any_of(std::begin(kHeldPrefixes), std::end(kHeldPrefixes),
                     [&](std::string_view prefix) { return id.starts_with(prefix); });
}

ResampledLap resample_lap(const analysis::LapTrace& trace, double time_ms, Alignment alignment,
                          std::span<const double> axis, std::span<const std::string> channels) {
  constexpr float kNull = std::numeric_limits<float>::quiet_NaN();
  ResampledLap out;
  const auto distance = ordered_lap_distance(trace);
  if (distance) out.lengthM = static_cast<double>(distance->back());
  out.partial = trace_is_partial(trace, time_ms, distance);

  std::vector<GridPoint> grid(axis.size());
  if (alignment == Alignment::Time)
    grid = map_grid(axis, 1.0, trace.time, trace.time);
  else if (distance)
    grid = map_grid(axis, *out.lengthM, *distance, trace.time);

  out.elapsedMs.assign(axis.size(), kNull);
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const GridPoint& p = grid[i];
    if (!p.valid || p.hi >= trace.time.size()) continue;
    const float lo = trace.time[p.lo];
    out.elapsedMs[i] = lo + (trace.time[p.hi] - lo) * p.fraction;
  }

  out.values.reserve(channels.size());
  for (const std::string& id : channels) {
    // The column is added before the channel is looked up, so a missing channel still fills its
    // place and later columns keep their index.
    auto& column = out.values.emplace_back(axis.size(), kNull);
    const auto values = analysis::trace_channel(trace, id);
    if (!values) continue;
    const bool held = is_held_channel(id);
    for (std::size_t i = 0; i < grid.size(); ++i)
      column[i] = resampled_value(*values, grid[i], held);
  }
  return out;
}

}  // namespace varnell_core::storage::multilap
