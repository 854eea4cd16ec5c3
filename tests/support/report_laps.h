#pragma once

// Hand-built lap analyses for the session report: a small session whose figures are known
// in closed form. Header-only: include it from programs that link the analysis module.

#include <string>
#include <string_view>
#include <vector>

#include "analysis/lap_analysis.h"

namespace varnell_test::report {

using varnell_core::analysis::BrakeZone;
using varnell_core::analysis::LapAnalysis;

// The eight trace channels whose absence the report names.
inline const std::vector<std::string> kReportChannels = {
    "inputs.brake",         "inputs.throttle",   "inputs.steering", "alerts.lockup",
    "tyres.fl.temperature", "tyres.fl.pressure", "tyres.fl.wear",   "brakes.fl.temperature"};

// Elapsed ms at each whole percent of a lap of `time_ms` driven at one pace.
inline std::vector<double> even_splits(double time_ms) {
  std::vector<double> out;
  for (int k = 0; k <= 100; ++k) out.push_back(time_ms * k / 100);
  return out;
}

// Splits of a lap whose first 49 % take `opening_ms` and the rest `zone_ms`, each at one
// pace: the two sections of a lap braking once at half distance.
inline std::vector<double> section_splits(double opening_ms, double zone_ms) {
  std::vector<double> out;
  for (int k = 0; k <= 100; ++k)
    out.push_back(k <= 49 ? opening_ms * k / 49 : opening_ms + zone_ms * (k - 49) / 51);
  return out;
}

// Braking at 2,500 m of 5,000 (fraction 0.5) from 80 to 25 m/s, full throttle at 2,700 m.
inline BrakeZone half_way_zone() {
  BrakeZone zone;
  zone.startM = 2500;
  zone.startFrac = 0.5;
  zone.endM = 2600;
  zone.minSpeedM = 2650;
  zone.entrySpeed = 80;
  zone.minSpeed = 25;
  zone.peakBrake = 90;
  zone.timeToPeakS = 0.3;
  zone.coastS = 0.1;
  zone.fullThrottleM = 2700;
  return zone;
}

// A valid lap of 5,000 m with even splits, every channel and the half-way braking zone.
inline LapAnalysis report_lap(std::string id, int number, double time_ms) {
  LapAnalysis lap;
  lap.lapId = std::move(id);
  lap.lap = number;
  lap.timeMs = time_ms;
  lap.valid = true;
  lap.lengthM = 5000;
  lap.splits = even_splits(time_ms);
  lap.channels = kReportChannels;
  lap.braking = {half_way_zone()};
  return lap;
}

// Laps 1-3 of 90, 91 and 92 s.
inline std::vector<LapAnalysis> three_lap_session() {
  return {report_lap("lap-1", 1, 90'000), report_lap("lap-2", 2, 91'000),
          report_lap("lap-3", 3, 92'000)};
}

}  // namespace varnell_test::report
