/*
 * Fills in the channels that can be worked out from values already in the frame.
 * compute_derived_channels does the ratios itself, then runs one helper per group; no helper reads
 * a channel that another one writes. Slip, suspension, road and surface need the current frame
 * alone, while G-forces and pedals also use DerivedState, so the same state object has to be
 * passed from frame to frame. A missing input is a non-finite number that spreads through the
 * arithmetic and becomes kAbsent when written.
 */
#include "derived/derived_channels.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "normalized/channel_ids.h"
#include "normalized/frame.h"

namespace varnell_core::derived {

namespace {

using model::EngineSettings;
using model::GSmoothing;
using normalized::channel_index;
using normalized::kAbsent;

// Every result goes through here: nothing non-finite reaches the frame.
void put(std::span<double> v, std::size_t i, double value) {
  v[i] = std::isfinite(value) ? value : kAbsent;
}

// Moves the output by `factor` of its distance to the new value. The first value is taken whole,
// so nothing ramps up from zero. With factor 0.25 and an output of 0, a raw value of 1 gives 0.25,
// then 0.4375. A non-finite raw value leaves the filter unchanged and repeats its last output.
double filter(GFilter& f, double raw, double factor) {
  if (!std::isfinite(raw)) return f.has_value ? f.value : kAbsent;
  f.value = f.has_value ? f.value + factor * (raw - f.value) : raw;
  f.has_value = true;
  return f.value;
}

void slip_channels(std::span<double> v, const EngineSettings& settings) {
  // The wheels of a group lie side by side as fl, fr, rl, rr, so index + w picks the wheel.
  constexpr std::size_t kOmega = channel_index("wheels.fl.angularVelocity");
  constexpr std::size_t kRadius = channel_index("tyres.fl.radius");
  constexpr std::size_t kWheelSpeed = channel_index("wheels.fl.linearSpeed");
  constexpr std::size_t kSlip = channel_index("tyres.fl.slip");

  const double speed = v[channel_index("vehicle.speed")];
  const double car = std::abs(speed);
  // Dead zone, never below 0.1 m/s (and 0.1 when the setting is NaN).
  const double dead =
      std::isnan(settings.slipDeadZoneMs) ? 0.1 : std::max(settings.slipDeadZoneMs, 0.1);
  std::array<double, 4> slip{};
  bool all_finite = true;
  for (std::size_t w = 0; w < 4; ++w) {
    const double wheel = std::abs(v[kOmega + w]) * v[kRadius + w];
    put(v, kWheelSpeed + w, wheel);
    if (!std::isfinite(car) || !std::isfinite(wheel)) {
      slip[w] = kAbsent;
    } else if (car < dead && wheel < dead) {
      slip[w] = 0;  // car and wheel both nearly stand still
    } else {
      // The divisor is at least `dead`, which avoids dividing by a speed near zero. Car 50 and
      // wheel 55 give 0.1, and a stopped wheel gives -1. Car 0 and wheel 3 with a dead zone of 0.1
      // would give 30 and are cut to 5.
      slip[w] = std::clamp((wheel - car) / std::max(car, dead), -1.0, 5.0);
    }
    put(v, kSlip + w, slip[w]);
    all_finite = all_finite && std::isfinite(slip[w]);
  }

  constexpr std::size_t kFrontAvg = channel_index("tyres.slipFrontAvg");
  constexpr std::size_t kLockup = channel_index("alerts.lockup");
  if (!all_finite) {
    // One wheel without slip blanks the averages, the difference and both alerts. The fill relies
    // on these channels lying in one run from kFrontAvg to kLockup.
    std::fill(v.begin() + kFrontAvg, v.begin() + kLockup + 1, kAbsent);
    return;
  }
  const auto [fl, fr, rl, rr] = slip;
  put(v, kFrontAvg, (fl + fr) / 2);
  put(v, channel_index("tyres.slipRearAvg"), (rl + rr) / 2);
  put(v, channel_index("tyres.slipLeftRightDiff"), (fl + rl) / 2 - (fr + rr) / 2);
  // Magnitudes are averaged so that spinning and locking wheels do not cancel out: 0.2, 0.2, -0.2,
  // -0.2 gives 0.2, not 0.
  put(v, channel_index("tyres.slipAvg"),
      (std::abs(fl) + std::abs(fr) + std::abs(rl) + std::abs(rr)) / 4);
  const bool spin = std::any_of(slip.begin(), slip.end(),
                                [&](double s) { return s > settings.wheelspinThreshold; });
  v[channel_index("alerts.wheelspin")] = spin ? 1 : 0;
  const bool braking = v[channel_index("inputs.brake")] / 100 > 0.1;
  const bool locked =
      std::any_of(slip.begin(), slip.end(), [&](double s) { return s < settings.lockupThreshold; });
  v[kLockup] = speed > settings.slipDeadZoneMs && braking && locked ? 1 : 0;
}

void g_channels(DerivedState& state, std::span<double> v, double dt,
                const EngineSettings& settings) {
  constexpr std::size_t kLateral = channel_index("motion.gLateral");
  constexpr std::size_t kLongitudinal = channel_index("motion.gLongitudinal");
  constexpr std::size_t kVertical = channel_index("motion.gVertical");
  const double speed = v[channel_index("vehicle.speed")];
  const double vertical_velocity = v[channel_index("motion.velocity.y")];

  // Two of the channels divide by dt, so zero and negative steps must stay out; a step of 0.25 s
  // or more counts as a gap.
  if (dt > 0 && dt < 0.25) {
    const double a = g_smoothing_factor(settings.gSmoothing);
    const double yaw_rate = v[channel_index("motion.angularVelocity.y")];
    // Lateral G comes from turning, not from a measured force: yaw rate 0.5 at 30 m/s is 15 m/s²,
    // about 1.53 G.
    put(v, kLateral, filter(state.lateral, yaw_rate * speed / kGravity, a));
    // Going from 50 to 49 m/s in 0.1 s is -10 m/s², about -1.02 G. Without a valid previous speed
    // the channel is absent, but the filter keeps its value.
    put(v, kLongitudinal,
        state.previous_speed_valid
            ? filter(state.longitudinal, (speed - state.previous_speed) / dt / kGravity, a)
            : kAbsent);
    put(v, kVertical,
        state.previous_vertical_velocity_valid
            ? filter(state.vertical,
                     (vertical_velocity - state.previous_vertical_velocity) / dt / kGravity, a)
            : kAbsent);
  } else {
    // A gap or a reset: smoothing starts again.
    state.lateral = {};
    state.longitudinal = {};
    state.vertical = {};
    v[kLateral] = v[kLongitudinal] = v[kVertical] = kAbsent;
  }
  // Stored after either branch, so the frame that ends a gap is already the base for the next
  // frame's difference.
  state.previous_speed_valid = std::isfinite(speed);
  state.previous_speed = speed;
  state.previous_vertical_velocity_valid = std::isfinite(vertical_velocity);
  state.previous_vertical_velocity = vertical_velocity;
}

// A missing corner blanks the averages that contain it and both differences, since each difference
// draws on all four corners.
void suspension_channels(std::span<double> v) {
  constexpr std::size_t kHeight = channel_index("suspension.fl.height");
  const double fl = v[kHeight], fr = v[kHeight + 1], rl = v[kHeight + 2], rr = v[kHeight + 3];
  const double front = (fl + fr) / 2, rear = (rl + rr) / 2;
  const double left = (fl + rl) / 2, right = (fr + rr) / 2;
  put(v, channel_index("suspension.frontAvg"), front);
  put(v, channel_index("suspension.rearAvg"), rear);
  put(v, channel_index("suspension.leftAvg"), left);
  put(v, channel_index("suspension.rightAvg"), right);
  put(v, channel_index("suspension.frontRearDiff"), front - rear);
  put(v, channel_index("suspension.leftRightDiff"), left - right);
}

void road_channels(std::span<double> v) {
  constexpr std::size_t kBanking = channel_index("road.banking");
  constexpr std::size_t kInclination = channel_index("road.inclination");
  const double nx = v[channel_index("road.planeX")];
  const double ny = v[channel_index("road.planeY")];
  const double nz = v[channel_index("road.planeZ")];
  const double vx = v[channel_index("motion.velocity.x")];
  const double vz = v[channel_index("motion.velocity.z")];
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  const double horizontal = std::sqrt(vx * vx + vz * vz);
  // Negated comparisons so that NaN counts as too small.
  if (!(length >= 1e-6) || !std::isfinite(length) || !(horizontal >= 2.0) ||
      !std::isfinite(horizontal)) {
    v[kBanking] = v[kInclination] = kAbsent;
    return;
  }
  const double ux = nx / length, uy = ny / length, uz = nz / length;
  const double fx = vx / horizontal, fz = vz / horizontal;  // heading
  put(v, kBanking, std::atan2(uz * fx - ux * fz, uy));
  put(v, kInclination, std::atan2(-(ux * fx + uz * fz), uy));
}

void off_track_channel(std::span<double> v) {
  constexpr std::size_t kSurface = channel_index("surface.fl");
  constexpr std::size_t kAlert = channel_index("alerts.offTrackSurface");
  bool off = false;
  for (std::size_t w = 0; w < 4; ++w) {
    const double value = v[kSurface + w];
    if (!std::isfinite(value)) {
      // One unknown wheel makes the alert absent, even when an earlier wheel was already found off
      // the track.
      v[kAlert] = kAbsent;
      return;
    }
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    // The fraction is dropped, so 6.9 counts as 6.
    const int surface = static_cast<int>(std::clamp(value, 0.0, 255.0));
    off = off || (surface >= 3 && surface <= 6);  // DIRT, GRASS, SAND, SNOW
  }
  v[kAlert] = off ? 1 : 0;
}

void pedal_channels(DerivedState& state, std::span<double> v, double t, bool driving) {
  const double throttle = v[channel_index("inputs.throttle")] / 100;
  const double brake = v[channel_index("inputs.brake")] / 100;
  const bool finite = std::isfinite(throttle) && std::isfinite(brake);

  // Samples enter the window only while driving, so a pause neither dilutes the shares nor pushes
  // old samples out; the last shares are simply written again.
  if (driving && finite) {
    std::uint8_t flags = 0;
    if (throttle >= 0.98) flags |= PedalWindow::kFullThrottle;
    if (brake > 0.02) flags |= PedalWindow::kBraking;
    // With the brake at 0.02 or less, a throttle from 0.02 up to 0.98 sets no flag, yet the sample
    // still counts in the size. The three shares therefore need not add up to 100.
    if (throttle < 0.02 && brake <= 0.02) flags |= PedalWindow::kCoasting;
    state.pedals.push(flags);
  }
  const PedalWindow& window = state.pedals;
  const double n = static_cast<double>(window.size());
  const bool empty = window.size() == 0;
  // An empty window would divide 0 by 0. With 150 flagged samples of 600 the share is 25.
  v[channel_index("inputs.fullThrottlePctRolling")] =
      empty ? kAbsent : window.full_throttle() / n * 100;
  v[channel_index("inputs.brakingPctRolling")] = empty ? kAbsent : window.braking() / n * 100;
  v[channel_index("inputs.coastingPctRolling")] = empty ? kAbsent : window.coasting() / n * 100;

  constexpr std::size_t kThrottleDuration = channel_index("inputs.throttleDuration");
  if (!std::isfinite(throttle)) {
    state.throttle_active = false;
    v[kThrottleDuration] = kAbsent;
  } else if (throttle > 0.02) {
    // The start is taken on the first frame above 2 %, so that frame reads 0 and one 500 ms later
    // reads 500. Unlike the shares, the durations do not depend on `driving`.
    if (!state.throttle_active) state.throttle_start = t;
    state.throttle_active = true;
    put(v, kThrottleDuration, t - state.throttle_start);
  } else {
    state.throttle_active = false;
    v[kThrottleDuration] = 0;
  }

  constexpr std::size_t kBrakeDuration = channel_index("inputs.brakeDuration");
  if (!std::isfinite(brake)) {
    state.brake_active = false;
    v[kBrakeDuration] = kAbsent;
  } else if (brake <= 0.02) {
    state.brake_active = false;
    v[kBrakeDuration] = 0;
  } else {
    if (!state.brake_active) state.brake_start = t;
    state.brake_active = true;
    put(v, kBrakeDuration, t - state.brake_start);
  }
}

}  // namespace

// A delta of -1 becomes the largest size_t, and unsigned addition wraps around, so adding it
// lowers the count by one.
void PedalWindow::count(std::uint8_t flags, int delta) {
  for (std::size_t bit = 0; bit < 3; ++bit)
    if (flags & (1u << bit)) counts_[bit] += static_cast<std::size_t>(delta);
}

void PedalWindow::push(std::uint8_t flags) {
  if (size_ == kCapacity) {
    // The oldest sample's bits must leave the counts before its slot is overwritten. The slot then
    // holds the newest sample, and head_ moves on to the next oldest.
    count(ring_[head_], -1);
    ring_[head_] = flags;
    head_ = (head_ + 1) % kCapacity;
  } else {
    ring_[(head_ + size_) % kCapacity] = flags;
    ++size_;
  }
  count(flags, 1);
}

double g_smoothing_factor(GSmoothing smoothing) {
  switch (smoothing) {
    case GSmoothing::Off: return 1.0;
    case GSmoothing::Low: return 0.5;
    case GSmoothing::Medium: return 0.25;
    case GSmoothing::High: return 0.1;
  }
  // Reached only by a value outside the enumerators, which is treated as medium.
  return 0.25;
}

void compute_derived_channels(DerivedState& state, std::span<double> v, double dt, double t,
                              const EngineSettings& settings, bool driving) {
  assert(v.size() == normalized::kChannelCount);
  // Where the assert is compiled out, a span that is too short leaves both frame and state
  // untouched.
  if (v.size() < normalized::kChannelCount) return;

  const double rpm_max = v[channel_index("engine.alertRpmMax")];
  // A maximum of zero, below zero or NaN fails the comparison, so the ratio is absent instead of a
  // division by zero.
  put(v, channel_index("engine.rpmRatio"),
      rpm_max > 0 ? v[channel_index("engine.rpm")] / rpm_max : kAbsent);

  const double capacity = v[channel_index("fuel.capacity")];
  put(v, channel_index("fuel.percent"),
      capacity > 0 ? v[channel_index("fuel.level")] / capacity * 100 : kAbsent);
  // 1 FUEL_TANK, 2 NO_FUEL_TANK (either sign of zero); UNKNOWN (0) is never written.
  v[channel_index("vehicle.powertrainHint")] = !std::isfinite(capacity) ? kAbsent
                                               : capacity > 0           ? 1
                                               : capacity == 0          ? 2
                                                                        : kAbsent;

  slip_channels(v, settings);
  g_channels(state, v, dt, settings);
  suspension_channels(v);
  road_channels(v);
  off_track_channel(v);
  pedal_channels(state, v, t, driving);
}

}  // namespace varnell_core::derived
