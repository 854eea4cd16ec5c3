#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/lap_trace.h"
#include "analysis/trace_blob.h"

// Traces for the stints tests: a distance channel and the pit-lane flag.
namespace varnell_test::stints {

using varnell_core::analysis::LapTrace;

// `points` points 50 ms apart from 0, "lap.distance" and "flags.inPitLane" all `pit`.
inline LapTrace pit_trace(int points, float pit) {
  LapTrace trace;
  trace.channels = {{"lap.distance", {}}, {"flags.inPitLane", {}}};
  for (int i = 0; i < points; ++i) {
    trace.time.push_back(static_cast<float>(i * 50));
    trace.channels[0].values.push_back(static_cast<float>(i) * 2);
    trace.channels[1].values.push_back(pit);
  }
  return trace;
}

inline std::vector<std::uint8_t> pit_blob(float pit, int points = 2'000) {
  return varnell_core::analysis::encode_lap_trace(pit_trace(points, pit));
}

}  // namespace varnell_test::stints
