#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "analysis/lap_trace.h"

namespace varnell_core::analysis {

// The in-progress trace of the running lap: one point per 50 ms of lap time on a steady
// frame stream, never two points closer than 25 ms, at most 72,000 points (an hour).
// Owned by the live session on the engine thread; not shared.
class LapTraceRecorder {
 public:
  static constexpr std::size_t kMaxPoints = 72'000;

  LapTraceRecorder();

  // Drops everything held and starts an empty trace.
  void new_live_trace();

  // Offers one frame of the running lap. `time_ms` is the lap's elapsed time, `distance` the
  // metres travelled in the lap, `frame_values` the frame's values in catalogue order (a
  // shorter span gives NaN for the positions it lacks). Takes a point only when one is due.
  void push_trace_point(double time_ms, double distance, std::span<const double> frame_values);

  // Ends the trace and hands it over ("lap.distance" first, then every trace channel that
  // holds a finite value); nothing when no point was taken. Leaves the recorder empty.
  std::optional<LapTrace> take_lap_trace();

  // A rewind to `time_ms` of lap time: keeps the leading points at or before it (time,
  // distance and every channel alike); the next point is due 50 ms after the last kept one,
  // or at 0 when none is left.
  void cut_back(double time_ms);

  std::size_t point_count() const { return time_.size(); }

 private:
  std::vector<float> time_;
  std::vector<float> distance_;
  // One row per point, one value per trace channel index entry: a point is one contiguous
  // write; the columns are made when the lap is handed over.
  std::vector<float> rows_;
  double next_time_ = 0;  // lap time (ms) at which the next point is due
};

}  // namespace varnell_core::analysis
