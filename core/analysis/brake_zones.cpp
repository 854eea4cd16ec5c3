/*
 * Cuts the brake channel of a lap into zones and measures each one. A single forward pass finds
 * candidates with two thresholds, a higher one to open and a lower one to hold, so a wavering
 * pedal does not split a zone. Each candidate then goes to make_zone, which drops the short or
 * weak ones and reads the figures from the other channels. All channels share one point index, and
 * a zone is the inclusive range u..e.
 */
#include "analysis/brake_zones.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "analysis/channel_math.h"

namespace varnell_core::analysis {

namespace {

constexpr float kZoneStart = 10;                  // brake % that opens a zone
constexpr float kZoneHold = 5;                    // brake % that keeps it going
constexpr std::size_t kMaxGap = 2;                // points below kZoneHold bridged inside a zone
constexpr std::size_t kMinSearch = 80;            // points past the zone searched for the minimum
constexpr float kThrottleExit = 50;               // throttle % that ends the minimum search
constexpr float kPedalActive = 10;                // throttle or brake % that ends coasting
constexpr std::size_t kFullThrottleSearch = 200;  // points after the zone, exclusive
constexpr double kMinDurationS = 0.2;
constexpr double kMinPeak = 20;
constexpr double kFirmPeak = 40;
constexpr double kMinSpeedDrop = 2;  // m/s, for zones below kFirmPeak
constexpr double kPeakShare = 0.9;   // share of the peak that ends timeToPeakS
constexpr float kTrailSteering = 0.08f;

// Views into the trace, each with one value per time point, so an index valid for `time` is valid
// for every channel present. Brake and speed are required; the others must be tested before use.
struct Inputs {
  ChannelValues time, brake, speed;
  Channel throttle, steering, gear, distance, lockup, abs;
};

// A missing or non-finite distance becomes 0, so a 0 in a zone's distances can also mean unknown.
double distance_at(const Inputs& in, std::size_t i) {
  if (!in.distance) return 0;
  const float d = (*in.distance)[i];
  return std::isfinite(d) ? d : 0;
}

// None means the channel was not recorded, as distinct from recorded but not on in the zone.
std::optional<bool> any_on(const Channel& flag, std::size_t u, std::size_t e) {
  if (!flag) return std::nullopt;
  for (std::size_t i = u; i <= e; ++i)
    if (at_least((*flag)[i], kFlagOn)) return true;
  return false;
}

std::optional<double> gear_at(const Inputs& in, std::size_t i) {
  if (!in.gear || !std::isfinite((*in.gear)[i])) return std::nullopt;
  return (*in.gear)[i];
}

// The zone over points u..e, or nothing when the candidate does not qualify.
std::optional<BrakeZone> make_zone(const Inputs& in, std::size_t u, std::size_t e,
                                   double length_m) {
  const std::size_t d = in.time.size();
  double peak = -std::numeric_limits<double>::infinity();
  for (std::size_t i = u; i <= e; ++i)
    if (std::isfinite(in.brake[i])) peak = std::max(peak, static_cast<double>(in.brake[i]));
  const double entry =
      std::isfinite(in.speed[u]) ? in.speed[u] : std::numeric_limits<double>::quiet_NaN();

  // Minimum speed up to 80 points past the zone, stopping where the driver is back on throttle.
  double min_speed = std::numeric_limits<double>::infinity();
  std::size_t m = u;
  const std::size_t last = std::min(d - 1, e + kMinSearch);
  for (std::size_t k = u; k <= last; ++k) {
    // Throttle inside the zone does not end the search, so overlapping the pedals while braking
    // cannot hide the minimum. Without a throttle channel the full search range is used.
    if (in.throttle && k > e && at_least((*in.throttle)[k], kThrottleExit)) break;
    const float v = in.speed[k];
    if (std::isfinite(v) && v < min_speed) {
      min_speed = v;
      m = k;
    }
  }

  // Both end points count: u..u+3 is 4 points, 0.2 s, and just qualifies, while 3 points do not.
  // The negated comparisons below also reject NaN. A peak of 30 % needs the 2 m/s speed drop; one
  // of 40 % does not.
  const double duration = static_cast<double>(e - u + 1) * kPointS;
  if (!(duration >= kMinDurationS) || !(peak >= kMinPeak) || !std::isfinite(entry) ||
      !std::isfinite(min_speed) || !(peak >= kFirmPeak || entry - min_speed >= kMinSpeedDrop))
    return std::nullopt;

  BrakeZone z;
  // Stops at e at the latest. With a peak of 80 % it finds the first point at 72 % or more.
  std::size_t k = u;
  while (k < e && !(std::isfinite(in.brake[k]) && in.brake[k] >= kPeakShare * peak)) ++k;
  z.timeToPeakS = static_cast<double>(k - u) * kPointS;

  // If the throttle returns at e + 5, the 4 points between give 0.2 s. Non-finite pedal values
  // count as coasting.
  if (in.throttle && e + 1 < d) {
    std::size_t i = e + 1;
    while (i < d && !at_least((*in.throttle)[i], kPedalActive) &&
           !at_least(in.brake[i], kPedalActive))
      ++i;
    z.coastS = static_cast<double>(i - e - 1) * kPointS;
  }

  if (in.throttle) {
    const std::size_t end = std::min(d, e + kFullThrottleSearch);
    for (std::size_t i = e + 1; i < end; ++i) {
      // Braking again ends the search, so full throttle reached after a later zone is not credited
      // to this one.
      if (at_least(in.brake[i], kPedalActive)) break;
      if (at_least((*in.throttle)[i], kFullThrottle)) {
        z.fullThrottleM = distance_at(in, i);
        break;
      }
    }
  }

  z.startM = distance_at(in, u);
  z.endM = distance_at(in, e);
  z.minSpeedM = distance_at(in, m);
  z.startFrac = length_m > 0 ? z.startM / length_m : 0;
  z.startMs = in.time[u];
  z.entrySpeed = entry;
  z.minSpeed = min_speed;
  z.peakBrake = peak;
  z.durationS = duration;
  if (in.steering) {
    std::size_t trail = 0;
    // Counts points steered to either side; they need not be consecutive.
    for (std::size_t i = u; i <= e; ++i)
      trail += at_least(std::fabs((*in.steering)[i]), kTrailSteering) ? 1 : 0;
    z.trailS = static_cast<double>(trail) * kPointS;
  }
  z.gearEntry = gear_at(in, u);
  z.gearMin = gear_at(in, m);
  z.lockup = any_on(in.lockup, u, e);
  z.abs = any_on(in.abs, u, e);
  return z;
}

}  // namespace

std::vector<BrakeZone> find_brake_zones(const LapTrace& trace, double length_m) {
  std::vector<BrakeZone> zones;
  const auto brake = point_channel(trace, "inputs.brake");
  const auto speed = point_channel(trace, "vehicle.speed");
  if (!brake || !speed) return zones;
  const Inputs in{trace.time,
                  brake.values,
                  speed.values,
                  point_channel(trace, "inputs.throttle"),
                  point_channel(trace, "inputs.steering"),
                  point_channel(trace, "transmission.gear"),
                  point_channel(trace, kLapDistance),
                  point_channel(trace, "alerts.lockup"),
                  point_channel(trace, "flags.absActive")};
  const std::size_t d = trace.time.size();
  std::size_t u = 0;
  while (u < d) {
    if (!at_least(in.brake[u], kZoneStart)) {
      ++u;
      continue;
    }
    // Extend over points with the brake held, bridging up to two points below it.
    std::size_t e = u;
    std::size_t gap = 0;
    // e moves only on held points, so a dip at the end is not part of the zone. Brake 60, 3, 3, 20
    // is one zone; with a third 3 it ends at the 60.
    for (std::size_t v = u; v < d; ++v) {
      if (at_least(in.brake[v], kZoneHold)) {
        e = v;
        gap = 0;
      } else if (++gap > kMaxGap) {
        break;
      }
    }
    if (auto zone = make_zone(in, u, e, length_m)) zones.push_back(*zone);
    // Resumes after the zone even when it was rejected. The opening point also passes the hold
    // threshold, so e is at least u and the loop advances.
    u = e + 1;
  }
  return zones;
}

}  // namespace varnell_core::analysis
