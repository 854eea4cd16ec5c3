#pragma once

#include <cstdint>
#include <optional>

#include "analysis/lap_analysis.h"
#include "analysis/lap_trace.h"

namespace varnell_core::analysis {

// Turns one lap's trace and four values of its summary into its analysis: braking zones,
// wheel, engine, aid and dynamics figures, pedal shares and splits. `lapId` is left empty
// for the caller. Pure: never fails, never changes its inputs; a trace without the channels a
// section needs gives that section empty or absent. Any thread.
LapAnalysis analyse_lap(const LapTrace& trace, std::int32_t lap, double time_ms, bool valid,
                        std::optional<double> fuel_used);

}  // namespace varnell_core::analysis
