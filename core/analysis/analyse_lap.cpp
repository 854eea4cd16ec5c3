/*
 * Assembles one lap's analysis by handing the same trace to a separate calculation for each
 * section, with the lap length worked out first because the braking zones and the splits both take
 * it as input.
 */
#include "analysis/analyse_lap.h"

#include "analysis/brake_zones.h"
#include "analysis/channel_math.h"
#include "analysis/lap_figures.h"
#include "analysis/lap_splits.h"

namespace varnell_core::analysis {

namespace {

// The lap length: the last finite lap distance, 0 without one.
double lap_length(const LapTrace& trace) {
  const auto dist = point_channel(trace, kLapDistance);
  return dist ? last_finite(*dist).value_or(0.0) : 0.0;
}

// One point at exactly 1 marks the whole lap; a NaN or a fraction such as 0.5 does not count, and
// a lap without the channel reads as not in the pit.
bool in_pit(const LapTrace& trace) {
  const auto pit = point_channel(trace, "flags.inPitLane");
  if (!pit) return false;
  for (float v : *pit)
    if (v == 1.0f) return true;
  return false;
}

}  // namespace

LapAnalysis analyse_lap(const LapTrace& trace, std::int32_t lap, double time_ms, bool valid,
                        std::optional<double> fuel_used) {
  LapAnalysis a;
  a.lap = lap;
  a.timeMs = time_ms;
  a.valid = valid;
  a.lengthM = lap_length(trace);
  a.fuelUsed = fuel_used;
  a.braking = find_brake_zones(trace, a.lengthM);
  a.wheels = wheel_figures(trace);
  a.engine = engine_figures(trace);
  a.aids = aid_figures(trace);
  a.dynamics = dynamics_figures(trace);
  const PedalShares shares = pedal_shares(trace);
  a.fullThrottlePct = shares.fullThrottlePct;
  a.coastingPct = shares.coastingPct;
  a.splits = lap_splits(trace, a.lengthM, time_ms);
  // Ids keep the order of the trace; the distance channel is left out.
  for (const TraceChannel& channel : trace.channels)
    if (channel.id != kLapDistance) a.channels.push_back(channel.id);
  a.inPit = in_pit(trace);
  return a;
}

}  // namespace varnell_core::analysis
