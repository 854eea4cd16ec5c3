#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/lap_trace.h"
#include "storage/multilap/multilap_query.h"

// The in-memory side of a multi-lap comparison: the checks of a decoded trace, the common
// axis, each lap's mapping onto it and the resampled channels. Pure functions over values
// that may come from any stored blob: nothing here reads past a span or divides by zero.
namespace varnell_core::storage::multilap {

inline constexpr std::size_t kGridPoints = 501;
// Sum over the loaded laps of points × (stored channels + 1).
inline constexpr std::uint64_t kMaxTraceValues = 8'000'000;
inline constexpr float kMaxRecordedMs = 3'600'000;
// Largest recorded time between two trace points that may be interpolated; also the
// latest first point of a trace that is not partial.
inline constexpr float kGapMs = 1'000;

// points × (channels + 1), saturating.
std::uint64_t trace_value_count(const analysis::LapTrace& trace);

// At least 2 points, every time finite and not negative (-0 passes), strictly increasing,
// the last at most 3,600,000 ms.
bool trace_times_usable(const analysis::LapTrace& trace);

// The "lap.distance" values when there are as many as time points, all finite and not
// negative, never decreasing, the last above 0; none otherwise.
std::optional<std::span<const float>> ordered_lap_distance(const analysis::LapTrace& trace);

// The trace does not cover the lap of `time_ms` cleanly: a late first point, a hole of
// more than 1 s, a lap time that is not finite and above 0, a last point further from the
// lap time than max(5 %, 100 ms), or a distance that starts beyond 1 % of its last value.
bool trace_is_partial(const analysis::LapTrace& trace, double time_ms,
                      std::optional<std::span<const float>> distance);

// 501 points from 0 to `span`, point i = i × span / 500.
std::vector<double> grid_axis(double span);

// Where one axis point falls in a lap's trace.
struct GridPoint {
  bool valid = false;
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;
  float fraction = 0;  // between lo and hi, single precision
};

// The mapping of every axis point (times `scale`, then f32) onto `alignment` (ordered
// values, one per time point). A point outside the values is invalid, and so is one whose
// neighbours lie more than 1 s of recorded time apart, unless it hits a value exactly.
// Spans of different lengths map every point invalid.
std::vector<GridPoint> map_grid(std::span<const double> axis, double scale,
                                std::span<const float> alignment, std::span<const float> time);

// Channels that keep the earlier sample between two points: catalogue kinds bool and
// enum, the gear, the TC and ABS levels, the engine map, the ERS mode, and every id under
// "flags.", "alerts." or "surface.".
bool is_held_channel(std::string_view id);

// One lap on the grid. NaN stands for null in `elapsedMs` and `values`.
struct ResampledLap {
  std::optional<double> lengthM;  // m; none without an ordered distance
  bool partial = false;
  std::vector<float> elapsedMs;            // kGridPoints, ms
  std::vector<std::vector<float>> values;  // per requested channel, kGridPoints each
};

// The lap of `time_ms` on `axis` (fractions of its length for distance, ms for time).
// A distance alignment without an ordered distance leaves every point null.
ResampledLap resample_lap(const analysis::LapTrace& trace, double time_ms, Alignment alignment,
                          std::span<const double> axis, std::span<const std::string> channels);

}  // namespace varnell_core::storage::multilap
