#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The analysis of one completed lap. Plain values; whoever holds them owns them. Field
// names are also the keys of the JSON form (lap_analysis_json.h). Durations are counts of
// trace points times 0.05 s, the nominal point spacing.
namespace varnell_core::analysis {

// One run of trace points with the brake applied; "first" and "last" are the run's ends.
struct BrakeZone {
  double startM = 0;       // lap distance at the first point, m (0 when not finite)
  double startFrac = 0;    // startM / lengthM; 0 when lengthM is not above 0
  double endM = 0;         // lap distance at the last point, m
  double startMs = 0;      // trace time at the first point, ms
  double entrySpeed = 0;   // m/s at the first point
  double minSpeed = 0;     // lowest m/s from the first point to 80 points past the last
  double minSpeedM = 0;    // lap distance of the (earliest) minimum, m
  double peakBrake = 0;    // %
  double timeToPeakS = 0;  // first point to the first point at 90 % of the peak, s
  double durationS = 0;
  std::optional<double> trailS;         // braking with |steering| >= 0.08, s
  double coastS = 0;                    // after the zone, before throttle or brake >= 10, s
  std::optional<double> fullThrottleM;  // lap distance of the first full throttle after it
  std::optional<double> gearEntry;
  std::optional<double> gearMin;  // gear at the minimum-speed point
  std::optional<bool> lockup;
  std::optional<bool> abs;

  bool operator==(const BrakeZone&) const = default;
};

// One wheel's tyre and brake figures; each absent when its channel is missing or not finite.
struct Wheel {
  std::optional<double> tempAvg;       // °C
  std::optional<double> tempMax;       // °C
  std::optional<double> pressureAvg;   // kPa
  std::optional<double> wearStart;     // %, 0 new, 100 worn out
  std::optional<double> wearEnd;       // %
  std::optional<double> brakeTempMax;  // °C

  bool operator==(const Wheel&) const = default;
};

struct EngineSummary {
  std::optional<double> maxRpm;
  std::optional<double> limiterPct;  // % of full-throttle points at rpm ratio >= 0.98
  std::optional<double> waterMax;    // °C
  std::optional<double> oilMax;      // °C
  std::optional<double> oilPressureMin;

  bool operator==(const EngineSummary&) const = default;
};

struct Aids {
  std::optional<std::uint32_t> lockups;     // episodes
  std::optional<std::uint32_t> wheelspins;  // episodes
  std::optional<double> absS;
  std::optional<double> tcS;
  std::optional<std::uint32_t> offTracks;  // episodes

  bool operator==(const Aids&) const = default;
};

struct Dynamics {
  std::optional<double> maxLateralG;
  std::optional<double> maxBrakingG;  // strongest deceleration, G, at least 0
  std::optional<double> maxSteeringDeg;
  std::optional<double> maxSteeringPct;

  bool operator==(const Dynamics&) const = default;
};

struct LapAnalysis {
  std::string lapId;  // empty until lap completion fills it in (and for imported laps)
  std::int32_t lap = 0;
  double timeMs = 0;
  bool valid = false;
  double lengthM = 0;  // last finite "lap.distance"; 0 without one
  std::vector<BrakeZone> braking;
  std::optional<std::array<Wheel, 4>> wheels;  // fl, fr, rl, rr; absent when nothing is known
  EngineSummary engine;
  Aids aids;
  Dynamics dynamics;
  std::optional<double> fullThrottlePct;
  std::optional<double> coastingPct;
  std::optional<double> fuelUsed;     // in the session's fuel unit
  std::vector<double> splits;         // ms at 0 %, 1 %, ..., 100 % of lengthM; 101 or none
  std::vector<std::string> channels;  // the trace's channel ids without "lap.distance"
  bool inPit = false;

  bool operator==(const LapAnalysis&) const = default;
};

}  // namespace varnell_core::analysis
