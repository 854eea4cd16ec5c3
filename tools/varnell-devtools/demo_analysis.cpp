/*
 * Builds up one lap at a time as a trace over travelled distance and turns it into analysis text.
 * push integrates speed into distance and passes each frame to the recorder; close_lap takes the
 * trace, clears the per-lap state for the next lap and analyses what was taken.
 */
#include "demo_analysis.h"

#include <cmath>

#include "analysis/analyse_lap.h"
#include "analysis/lap_analysis_json.h"

namespace varnell_devtools {

using namespace varnell_core;

void DemoLapAnalyser::push(const normalized::Frame& frame, double lap_elapsed_ms) {
  const double speed = frame.v[normalized::channel_index("vehicle.speed")];
  const double fuel = frame.v[normalized::channel_index("fuel.level")];
  // The lap's first frame has no predecessor and adds no distance. After that, 50 m/s over a 20 ms
  // step adds 50 × 0.02 = 1 m.
  if (last_t_ && std::isfinite(speed)) {
    const double step_s = (frame.t - *last_t_) / 1000;
    if (step_s > 0) distance_m_ += speed * step_s;
  }
  last_t_ = frame.t;
  if (!fuel_start_ && std::isfinite(fuel)) fuel_start_ = fuel;
  if (std::isfinite(fuel)) fuel_now_ = fuel;
  recorder_.push_trace_point(lap_elapsed_ms, distance_m_, frame.v);
}

std::optional<std::string> DemoLapAnalyser::close_lap(std::int32_t lap, double lap_time_ms) {
  auto trace = recorder_.take_lap_trace();
  std::optional<double> fuel_used;
  if (fuel_start_) fuel_used = *fuel_start_ - fuel_now_;
  // The next lap starts at distance 0 from its own first frame.
  distance_m_ = 0;
  last_t_.reset();
  fuel_start_.reset();
  if (!trace) return std::nullopt;
  // No validity rules yet: every demo lap counts.
  return analysis::write_lap_analysis_json(
      analysis::analyse_lap(*trace, lap, lap_time_ms, true, fuel_used));
}

}  // namespace varnell_devtools
