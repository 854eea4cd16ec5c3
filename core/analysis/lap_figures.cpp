/*
 * Condenses the channels of one lap's trace into figures for wheels, engine, driving aids,
 * dynamics and pedals. Each function finds its channels by id through point_channel and reduces
 * their values, leaving a figure empty when its channel is missing. They share nothing but the
 * trace they read, so they can be called in any order. Where two channels are combined, one index
 * addresses both, which relies on every channel having one value per trace point.
 */
#include "analysis/lap_figures.h"

#include <cmath>
#include <string>
#include <string_view>

#include "analysis/channel_math.h"

namespace varnell_core::analysis {

namespace {

constexpr float kLimiterRatio = 0.98f;
constexpr float kCoastThrottle = 10;  // throttle below this, with brake not above kCoastBrake
constexpr float kCoastBrake = 5;
constexpr double kDegreesPerRadian = 57.29577951308232;

std::optional<double> reduce(const LapTrace& trace, std::string_view id,
                             std::optional<double> (*op)(ChannelValues)) {
  // The result is empty in two cases: the channel is missing, or op itself finds nothing to
  // return.
  const auto values = point_channel(trace, id);
  return values ? op(*values) : std::nullopt;
}

std::optional<double> scaled(std::optional<double> v, double factor) {
  if (v) *v *= factor;
  return v;
}

// Episodes: points that are on while the point before is not (the first point counts when on).
std::optional<std::uint32_t> episodes(const LapTrace& trace, std::string_view id) {
  const auto values = point_channel(trace, id);
  // A missing channel gives no count, which is distinct from a count of 0 episodes.
  if (!values) return std::nullopt;
  std::uint32_t count = 0;
  bool was_on = false;
  for (float v : *values) {
    const bool on = at_least(v, kFlagOn);
    // Only the step from off to on counts, so a run of points is one episode: off, on, on, off, on
    // gives 2.
    if (on && !was_on) ++count;
    was_on = on;
  }
  return count;
}

std::optional<double> time_on(const LapTrace& trace, std::string_view id) {
  const auto values = point_channel(trace, id);
  if (!values) return std::nullopt;
  // Uses the nominal point spacing and not the trace's own times: 12 points at 0.05 s give 0.6 s.
  return static_cast<double>(count_at_least(*values, kFlagOn)) * kPointS;
}

}  // namespace

std::optional<std::array<Wheel, 4>> wheel_figures(const LapTrace& trace) {
  static constexpr std::string_view kCodes[] = {"fl", "fr", "rl", "rr"};
  std::array<Wheel, 4> wheels;
  bool any = false;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string code(kCodes[i]);
    const std::string tyre = "tyres." + code + ".";
    Wheel& w = wheels[i];
    w.tempAvg = reduce(trace, tyre + "temperature", finite_mean);
    w.tempMax = reduce(trace, tyre + "temperature", finite_max);
    w.pressureAvg = reduce(trace, tyre + "pressure", finite_mean);
    w.wearStart = reduce(trace, tyre + "wear", first_finite);
    w.wearEnd = reduce(trace, tyre + "wear", last_finite);
    w.brakeTempMax = reduce(trace, "brakes." + code + ".temperature", finite_max);
    // Wheel{} has every member empty, so a single figure on one wheel keeps the whole array, and
    // wheels without data stay in it as empty records.
    any = any || w != Wheel{};
  }
  if (!any) return std::nullopt;
  return wheels;
}

EngineSummary engine_figures(const LapTrace& trace) {
  EngineSummary e;
  e.maxRpm = reduce(trace, "engine.rpm", finite_max);
  e.waterMax = reduce(trace, "engine.waterTemp", finite_max);
  e.oilMax = reduce(trace, "engine.oilTemp", finite_max);
  e.oilPressureMin = reduce(trace, "engine.oilPressure", finite_min);
  const auto throttle = point_channel(trace, "inputs.throttle");
  const auto ratio = point_channel(trace, "engine.rpmRatio");
  if (throttle && ratio) {
    std::size_t full = 0;
    std::size_t limited = 0;
    for (std::size_t k = 0; k < throttle->size(); ++k) {
      // A point without a finite ratio enters neither count, so gaps in that channel do not dilute
      // the share. With 200 usable full-throttle points, 30 of them at 0.98 or more, the result is
      // 15 %.
      if (!at_least((*throttle)[k], kFullThrottle) || !std::isfinite((*ratio)[k])) continue;
      ++full;
      limited += (*ratio)[k] >= kLimiterRatio ? 1 : 0;
    }
    // Without a usable full-throttle point the figure stays empty, which avoids dividing 0 by 0.
    if (full > 0) e.limiterPct = static_cast<double>(limited) / static_cast<double>(full) * 100;
  }
  return e;
}

Aids aid_figures(const LapTrace& trace) {
  Aids a;
  a.lockups = episodes(trace, "alerts.lockup");
  a.wheelspins = episodes(trace, "alerts.wheelspin");
  a.offTracks = episodes(trace, "alerts.offTrackSurface");
  a.absS = time_on(trace, "flags.absActive");
  a.tcS = time_on(trace, "flags.tcsActive");
  return a;
}

Dynamics dynamics_figures(const LapTrace& trace) {
  Dynamics d;
  d.maxLateralG = reduce(trace, "motion.gLateral", finite_max_abs);
  // Deceleration is negative here, so the strongest braking is the minimum: -1.4 gives 1.4, while
  // a minimum of 0.2 gives 0 and not -0.2.
  if (auto lowest = reduce(trace, "motion.gLongitudinal", finite_min))
    d.maxBrakingG = std::max(-*lowest, 0.0);
  d.maxSteeringDeg =
      scaled(reduce(trace, "steering.wheelRotation", finite_max_abs), kDegreesPerRadian);
  d.maxSteeringPct = scaled(reduce(trace, "inputs.steering", finite_max_abs), 100);
  return d;
}

PedalShares pedal_shares(const LapTrace& trace) {
  PedalShares shares;
  const auto throttle = point_channel(trace, "inputs.throttle");
  const std::size_t d = trace.time.size();
  // d is the divisor of both shares, so an empty trace has to leave before them.
  if (!throttle || d == 0) return shares;
  const double points = static_cast<double>(d);
  shares.fullThrottlePct =
      static_cast<double>(count_at_least(*throttle, kFullThrottle)) / points * 100;
  // Without a brake channel only coastingPct stays empty; the full-throttle share is kept.
  if (const auto brake = point_channel(trace, "inputs.brake")) {
    std::size_t coasting = 0;
    for (std::size_t k = 0; k < d; ++k) {
      const float t = (*throttle)[k];
      const float b = (*brake)[k];
      // A brake value that is not finite counts as not braking, whereas such a throttle value
      // rules the point out as coasting. Throttle 4 with brake 5 is coasting; throttle 10, or
      // brake 5.1, is not.
      const bool braking = std::isfinite(b) && b > kCoastBrake;
      coasting += std::isfinite(t) && t < kCoastThrottle && !braking ? 1 : 0;
    }
    shares.coastingPct = static_cast<double>(coasting) / points * 100;
  }
  return shares;
}

}  // namespace varnell_core::analysis
