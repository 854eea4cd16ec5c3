#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/records/session_snapshot.h"
#include "track/geometry/track_line.h"

// The reference lap and the live delta state the live session holds (engine thread only).
namespace varnell_core::session::live {

// Lap times closer than this are the same lap.
inline constexpr double kSameLapTimeMs = 0.5;
inline bool same_lap_time(double a, double b) { return std::abs(a - b) < kSameLapTimeMs; }

// The reference lap's timing by the game's lap fraction: equal lengths, starting at (0, 0)
// and ending at (1, lap time); fractions strictly increase, times never decrease; at least
// 21 points.
struct ReferenceCurve {
  std::vector<double> fractions;  // 0..1
  std::vector<double> times;      // elapsed ms
};

// The lap the live delta compares against.
struct ReferenceLap {
  track::geometry::TrackLine path;  // filtered (x, z) positions, m, and their running lengths
  std::vector<double> times;        // elapsed ms at each path point
  std::optional<ReferenceCurve> curve;
  double time_ms = 0;  // the lap's timeMs
  std::int32_t lap = 0;
};

using records::ReferenceTracePoint;

// The lap the user picked with the setReference command. The number is the command's
// unsigned lap number; it matches a lap only when the lap's signed number equals it.
struct SelectedLap {
  std::uint32_t number = 0;
  std::optional<double> time_ms;
};

// What the session keeps about its reference lap.
struct ReferenceState {
  bool stored = false;  // a stored lap of an earlier session is the reference
  std::optional<SelectedLap> selected_lap;
  std::optional<std::string> selected_lap_id;
  std::optional<std::string> lap_id;  // the lap id the reference was built from
  std::optional<ReferenceLap> lap;
  std::vector<ReferenceTracePoint> trace;
  // The lap id whose samples made no path when last chosen: selection does not try it again
  // until a setReference, a stored reference or a reset clears this.
  std::optional<std::string> failed_lap_id;
};

}  // namespace varnell_core::session::live
