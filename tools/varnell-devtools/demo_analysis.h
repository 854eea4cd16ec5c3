#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/trace_recorder.h"
#include "normalized/frame.h"

namespace varnell_devtools {

// `demo --analyse`: records the demo's running lap as a trace and analyses it when the lap
// counter moves on, standing in for live session tracking until that exists. One thread.
class DemoLapAnalyser {
 public:
  // One processed frame of the running lap; `lap_elapsed_ms` is the time since the lap began.
  void push(const varnell_core::normalized::Frame& frame, double lap_elapsed_ms);

  // Ends the running lap (before the first frame of the next one is pushed) and returns its
  // analysis as the stored JSON text; nothing when no trace point was taken.
  std::optional<std::string> close_lap(std::int32_t lap, double lap_time_ms);

 private:
  varnell_core::analysis::LapTraceRecorder recorder_;
  double distance_m_ = 0;             // travelled in the lap, from speed × frame step
  std::optional<double> last_t_;      // frame clock of the previous frame, ms
  std::optional<double> fuel_start_;  // fuel level at the lap's first frame
  double fuel_now_ = 0;
};

}  // namespace varnell_devtools
