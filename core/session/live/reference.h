#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "track/geometry/track_line.h"

namespace varnell_core::session::live {

// The lap the live delta compares against.
struct ReferenceLap {
  std::int32_t lap = 0;
  double time_ms = 0;
};

// What the session keeps about its reference lap. Reference selection fills it; until it
// exists nothing is chosen, so every field stays empty.
struct ReferenceState {
  bool stored = false;  // a stored lap of an earlier session is the reference
  // The lap the user picked (number, optional time) and its lap id.
  std::optional<std::pair<std::int32_t, std::optional<double>>> selected_lap;
  std::optional<std::string> selected_lap_id;
  std::optional<std::string> lap_id;  // the reference lap's id
  std::optional<ReferenceLap> lap;
  std::vector<track::geometry::Point> path;  // for display
};

// The delta step's result for one frame: lap progress (0..1), delta (ms, negative while
// gaining) and trend (ms per s); each absent when unknown.
struct DeltaReading {
  std::optional<double> progress;
  std::optional<double> delta_ms;
  std::optional<double> trend;
};

}  // namespace varnell_core::session::live
