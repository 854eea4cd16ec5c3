#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "session/live/reference.h"
#include "track/geometry/track_line.h"

// The live delta against the reference lap: pure steps over the delta state and the
// reference (engine thread; the live session owns both).
namespace varnell_core::session::live {

inline constexpr double kDeltaSmoothing = 0.35;  // weight of the new raw delta

// The per-lap state of the live delta; every lap start clears it.
struct LiveDelta {
  std::optional<double> path_anchor;  // m along the reference path, last accepted projection
  track::geometry::ProjectionHint path_hint;      // where the last projection's searches ended
  std::optional<double> smoothed;                 // ms, the last delta after smoothing
  std::deque<std::pair<double, double>> history;  // (engine ms, delta ms), at most 1 s apart
};

// The delta step's result for one frame: delta (ms, negative while gaining), lap progress
// (0..1), distance along the reference (m) and trend (ms per s); each absent when unknown.
struct DeltaReading {
  std::optional<double> delta_ms;
  std::optional<double> progress;
  std::optional<double> distance_m;
  std::optional<double> trend;
};

// The delta at the game's lap `fraction` on the reference's timing curve; none without a
// usable curve or with the fraction outside it. The path anchor is not touched.
std::optional<DeltaReading> delta_by_lap_fraction(LiveDelta& delta, const ReferenceLap& reference,
                                                  double fraction, double elapsed_ms,
                                                  double engine_ms, double alpha);

// The delta at the car's position projected on the reference path near the anchor; none
// when nothing projects within 35 m. A projection beyond the path's timed range gives the
// progress without a delta.
std::optional<DeltaReading> delta_by_position(LiveDelta& delta, const ReferenceLap& reference,
                                              track::geometry::Point position, double elapsed_ms,
                                              double engine_ms, double alpha);

// Smooths `raw_ms` into the delta, records it in the one-second history and gives the trend
// once the history spans more than 200 ms.
DeltaReading finish_delta_reading(LiveDelta& delta, double raw_ms, std::optional<double> progress,
                                  std::optional<double> distance_m, double engine_ms, double alpha);

// The value at `x` of the piecewise linear function through (xs, ys) (same length, at least
// 2, xs never decreasing); the segment holding x, extended at both ends.
double interpolate_at(const std::vector<double>& xs, const std::vector<double>& ys, double x);

// The same value, the segment searched for from index `guess` of xs (any value; a close one
// finds it sooner).
double interpolate_at(const std::vector<double>& xs, const std::vector<double>& ys, double x,
                      std::size_t guess);

}  // namespace varnell_core::session::live
