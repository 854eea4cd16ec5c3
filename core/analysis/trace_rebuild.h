#pragma once

#include <optional>
#include <span>

#include "analysis/lap_trace.h"
#include "model/lap_sample.h"

namespace varnell_core::analysis {

// Rebuilds a coarser trace from a lap's stored samples, thinned like the live recorder (one
// point per 50 ms, none closer than 25 ms), with the channels "lap.distance", "vehicle.speed",
// "inputs.throttle", "inputs.brake" (percent), "transmission.gear", "engine.rpm",
// "motion.position.x/y/z" and "fuel.level", each kept only when it holds a finite value.
// Nothing for fewer than 20 samples. A lap timer still running from the previous lap at the
// start (a drop of more than a second within the first 600 samples) is treated as 0.
std::optional<LapTrace> build_lap_trace(std::span<const model::LapSample> samples);

}  // namespace varnell_core::analysis
