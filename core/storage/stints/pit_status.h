#pragma once

#include <cstdint>

#include "analysis/lap_trace.h"

// Whether a lap was driven through the pit lane, as its stored trace tells. Pure; any
// thread.
namespace varnell_core::storage::stints {

enum class PitLaneStatus : std::uint8_t { Unknown, No, Yes };

// Adds the trace's points × (channels + 1) to `decoded_values`, then reads the channel
// "flags.inPitLane": any value exactly 1.0 is Yes, whatever the rest looks like; No only
// when the trace covers the whole lap of `time_ms` (at least 90 % of one point per 50 ms, a
// first time within 0 .. 1000 ms, a last time of at least 90 % of the lap, finite times
// rising strictly by at most 1000 ms, one channel value per point) and every value is
// exactly 0; Unknown otherwise (no channel, a NaN, a gap, a cut trace).
PitLaneStatus trace_pit_status(const analysis::LapTrace& trace, double time_ms,
                               std::uint64_t& decoded_values);

}  // namespace varnell_core::storage::stints
