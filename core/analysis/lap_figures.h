#pragma once

#include <array>
#include <optional>

#include "analysis/lap_analysis.h"
#include "analysis/lap_trace.h"

// The per-lap figures of an analysis besides its braking zones and splits. Each is absent (or
// its fields are) when the trace lacks the channels it needs.
namespace varnell_core::analysis {

// Tyre and brake statistics per wheel (fl, fr, rl, rr); absent when not one of the 24 values
// can be computed.
std::optional<std::array<Wheel, 4>> wheel_figures(const LapTrace& trace);
EngineSummary engine_figures(const LapTrace& trace);
Aids aid_figures(const LapTrace& trace);
Dynamics dynamics_figures(const LapTrace& trace);

struct PedalShares {
  std::optional<double> fullThrottlePct;
  std::optional<double> coastingPct;
};
PedalShares pedal_shares(const LapTrace& trace);

}  // namespace varnell_core::analysis
