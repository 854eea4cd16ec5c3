/*
 * Reads a Forza datagram at fixed offsets into a GameFrame, which carries channel values, the
 * session input and text metadata. parse_forza_packet first refuses unsuitable lengths and header
 * values, then fills the sled part that the four layouts share, then the dash part where there is
 * one. The steps for a single layout come last because they build on the earlier ones: the Horizon
 * lap rule replaces lap values, and the car name lookup needs the car code from the sled. The
 * caller's lap state is touched for Horizon datagrams only.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "games/forza/forza_horizon_lap.h"
#include "games/forza/forza_lists.h"
#include "games/forza/forza_packet.h"
#include "games/packet_fields.h"
#include "normalized/channel_ids.h"
#include "util/nan.h"

namespace varnell_core::games::forza {
namespace {

using normalized::channel_index;

using util::kNaN;
constexpr double kStandardGravity = 9.80665;
constexpr double kBarPerPsi = 0.06894757;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kMaxRpmLimit = 30000;
constexpr double kBodySlipMinSpeed = 3;  // m/s

// 0, negatives and NaN all give NaN, so a lap time not yet set does not show up as a lap of 0.
double positive_or_nan(double v) { return v > 0 ? v : kNaN; }
double fahrenheit_to_celsius(double f) { return (f - 32) * 5 / 9; }

// The dash part of a layout: its offset, or none for the sled.
std::optional<std::size_t> dash_offset(std::size_t size) {
  switch (size) {
    case kForzaDashSize:
    case kForzaTrackDashSize: return 232;
    case kForzaHorizonSize: return 244;
    default: return std::nullopt;
  }
}

// The length is tested first, as the offsets hold only for the known layouts. A maximum rpm of 0
// passes here, and fill_sled then writes NaN for the alert channel; 30000 itself is refused.
bool accepted(const PacketFields& in, std::size_t size) {
  if (size != kForzaSledSize && !dash_offset(size)) return false;
  if (in.get_or<std::uint32_t>(0, 0) > 1) return false;
  const double max_rpm = in.f32(8);
  return max_rpm >= 0 && max_rpm < kMaxRpmLimit;  // false for NaN
}

// Gear byte 1-10: that gear, in gear; 0 (reverse): 0, in gear; 11 and above (neutral): 0.
std::pair<std::uint8_t, bool> mapped_gear(std::uint8_t byte) {
  if (byte == 0) return {0, true};
  if (byte <= 10) return {byte, true};
  return {0, false};
}

void fill_sled(const PacketFields& in, bool race_on, GameFrame& frame) {
  ValueWriter out(frame.values);
  const double rpm = in.f32(16);
  const double max_rpm = in.f32(8);
  out.set(channel_index("engine.rpm"), rpm);
  out.set(channel_index("engine.alertRpmMax"), positive_or_nan(max_rpm));
  // Accelerations are divided by standard gravity to give g: 19.6133 becomes 2.
  out.set(channel_index("motion.gLateral"), in.f32(20) / kStandardGravity);
  out.set(channel_index("motion.gVertical"), in.f32(24) / kStandardGravity);
  out.set(channel_index("motion.gLongitudinal"), in.f32(28) / kStandardGravity);
  out.set(channel_index("motion.angularVelocity.x"), in.f32(44));
  out.set(channel_index("motion.angularVelocity.y"), in.f32(48));
  out.set(channel_index("motion.angularVelocity.z"), in.f32(52));
  // The wheels take four channels in a row from kWheelSpin, read from four floats in a row at 100,
  // 104, 108 and 112.
  for (std::size_t w = 0; w < 4; ++w) out.set(kWheelSpin + w, in.f32(100 + 4 * w));
  const auto car = in.get_or<std::int32_t>(212, 0);
  out.set(channel_index("vehicle.carCode"), car);
  out.set(channel_index("flags.onTrack"), race_on ? 1 : 0);

  model::SessionInput& input = frame.input;
  input.on_track = race_on;
  input.car_code = car;
  input.rpm = static_cast<float>(rpm);
}

// The dash part at offset `d`: channels, the snapshot's lap, fuel, motion and input fields.
void fill_dash(const PacketFields& in, std::size_t d, bool race_on, GameFrame& frame) {
  ValueWriter out(frame.values);
  model::SessionInput& input = frame.input;
  // Dash offsets are relative to d, so one body serves both positions: the speed at d + 12 is byte
  // 244 for Motorsport and byte 256 for Horizon.
  const std::array<double, 3> position = {in.f32(d), in.f32(d + 4), in.f32(d + 8)};
  const double speed = in.f32(d + 12);
  out.set(channel_index("motion.position.x"), position[0]);
  out.set(channel_index("motion.position.y"), position[1]);
  out.set(channel_index("motion.position.z"), position[2]);
  out.set(channel_index("vehicle.speed"), speed);
  for (std::size_t w = 0; w < 4; ++w) {
    const double celsius = fahrenheit_to_celsius(in.f32(d + 24 + 4 * w));
    out.set(kTyreTemp + w, celsius);
    input.tyre_temp[w] = static_cast<float>(celsius);
  }
  out.set(channel_index("engine.boost"), in.f32(d + 40) * kBarPerPsi);
  const double fuel = in.f32(d + 44);
  out.set(channel_index("fuel.percent"), fuel * 100);
  // Forza's fuel unit is the percent of the tank: the level the session's fuel figures are
  // made from, in that unit.
  out.set(channel_index("fuel.level"), fuel * 100);
  const double best = in.f32(d + 52);
  const double last = in.f32(d + 56);
  const double current = in.f32(d + 60);
  // The test comes before the scaling: 83.5 s gives 83500 ms, and 0 gives NaN.
  out.set(channel_index("timing.bestLap"), positive_or_nan(best) * 1000);
  out.set(channel_index("timing.lastLap"), positive_or_nan(last) * 1000);
  // Unlike the best and last lap, a running time of 0 is a real value, so only race on decides
  // here.
  out.set(channel_index("timing.currentLapTimeGame"), race_on ? current * 1000 : kNaN);
  const auto lap_number = in.get_or<std::uint16_t>(d + 68, 0);
  const auto race_position = in.get_or<std::uint8_t>(d + 70, 0);
  out.set(channel_index("race.position"), race_position != 0 ? race_position : kNaN);
  const auto throttle = in.get_or<std::uint8_t>(d + 71, 0);
  const auto brake = in.get_or<std::uint8_t>(d + 72, 0);
  // Pedal bytes become percent; 255.0 keeps the division in floating point, so 128 gives about
  // 50.2 and not 0.
  out.set(channel_index("inputs.throttle"), throttle / 255.0 * 100);
  out.set(channel_index("inputs.brake"), brake / 255.0 * 100);
  out.set(channel_index("inputs.clutch"), in.get_or<std::uint8_t>(d + 73, 0) / 255.0 * 100);
  out.set(channel_index("flags.handbrake"), in.get_or<std::uint8_t>(d + 74, 0) != 0 ? 1 : 0);
  // Reverse and neutral both end as gear 0; flags.inGear is what tells them apart.
  const auto [gear, in_gear] = mapped_gear(in.get_or<std::uint8_t>(d + 75, 0));
  out.set(channel_index("transmission.gear"), gear);
  out.set(channel_index("flags.inGear"), in_gear ? 1 : 0);
  out.set(channel_index("inputs.steering"), in.get_or<std::int8_t>(d + 76, 0) / 127.0);

  // The wire number is 0 on the first lap. parse_forza_packet copies this sum into timing.lapCount
  // afterwards.
  input.lap_count = lap_number + 1;
  // -1 stands for no last lap; NaN fails the comparison and ends there too.
  input.last_lap_ms = last > 0 ? rounded_i32(last * 1000) : -1;
  if (race_on && std::isfinite(current)) input.current_lap_ms = current * 1000;
  input.fuel_level = static_cast<float>(fuel * 100);
  const auto fuel_f = static_cast<float>(fuel);
  // The level is in percent, so a full tank is 100. isnormal refuses zero, subnormal, infinite and
  // NaN readings and the second test negative ones; all of these give a capacity of 0.
  input.fuel_capacity = std::isnormal(fuel_f) && fuel_f > 0 ? 100.0F : 0.0F;
  input.speed = static_cast<float>(speed);
  input.gear = gear;
  input.throttle = throttle;
  input.brake = brake;
  if (race_on) {
    input.position =
        std::array<float, 3>{static_cast<float>(position[0]), static_cast<float>(position[1]),
                             static_cast<float>(position[2])};
  }
  // These two lie in the sled, so their offsets do not move with d. The angle is made from
  // magnitudes and stays within 0-90 degrees without a side: vx 5 and vz 50 give about 5.7.
  const double vx = in.f32(32);
  const double vz = in.f32(40);
  if (speed > kBodySlipMinSpeed && std::isfinite(vx) && std::isfinite(vz))
    input.body_slip_deg =
        static_cast<float>(std::atan2(std::fabs(vx), std::fabs(vz)) * kDegreesPerRadian);
}

// Has to run after fill_dash and the write of timing.lapCount, since it replaces values that both
// have set.
void apply_horizon(const PacketFields& in, ForzaLapState& state, bool race_on, GameFrame& frame) {
  constexpr std::size_t d = 244;
  HorizonSample sample;
  sample.race_on = race_on;
  sample.position = in.get_or<std::uint8_t>(d + 70, 0);
  sample.lap_number = in.get_or<std::uint16_t>(d + 68, 0);
  sample.best_lap_s = in.f32(d + 52);
  sample.last_lap_s = in.f32(d + 56);
  sample.current_lap_s = in.f32(d + 60);
  sample.race_time_s = in.f32(d + 64);
  sample.speed = in.f32(d + 12);
  sample.timestamp_ms = in.get_or<std::uint32_t>(4, 0);
  const HorizonLap lap = apply_horizon_lap_rule(state, sample);

  // Only the channel is cleared; input.on_track keeps the value from fill_sled.
  if (lap.free_roam) frame.values[channel_index("flags.onTrack")] = 0;
  // Set only while a finish is pending: wire lap number 2 normally counts as lap 3, and as 4 once
  // the clock has stood still long enough.
  if (lap.lap_count) {
    frame.input.lap_count = *lap.lap_count;
    frame.values[channel_index("timing.lapCount")] = *lap.lap_count;
  }
  if (lap.last_lap_ms) frame.input.last_lap_ms = *lap.last_lap_ms;
  // Assigned without a test on purpose: an empty result also removes the running time fill_dash
  // stored, as happens while a finish is pending.
  frame.input.current_lap_ms = lap.current_lap_ms;
}

void fill_track_dash(const PacketFields& in, bool race_on, GameFrame& frame) {
  ValueWriter out(frame.values);
  for (std::size_t w = 0; w < 4; ++w)
    out.set(kTyreWear + w, std::clamp(in.f32(311 + 4 * w), 0.0, 1.0) * 100);
  // The tyre wear above is written in any case; the track and car texts need race on.
  if (!race_on) return;
  const auto track = in.get_or<std::int32_t>(327, 0);
  // A negative ordinal adds nothing and an unlisted one adds the id alone; 1640 adds both the id
  // and "Hakone (Grand Prix Circuit)".
  if (track >= 0) {
    frame.meta.emplace_back("session.trackId", std::to_string(track));
    if (auto name = forza_track_name(track))
      frame.meta.emplace_back("session.trackName", std::move(*name));
  }
  if (auto car = forza_car_name(frame.input.car_code))
    frame.meta.emplace_back("vehicle.carName", std::move(*car));
}

}  // namespace

std::optional<GameFrame> parse_forza_packet(ForzaLapState& state,
                                            std::span<const std::uint8_t> datagram) {
  // A field past the end reads as 0 (integers) or NaN (floats); only the layouts' exact
  // lengths are accepted, so the checks guard rather than decide.
  const PacketFields in(datagram);
  const std::size_t size = datagram.size();
  if (!accepted(in, size)) return std::nullopt;
  const bool race_on = in.get_or<std::uint32_t>(0, 0) == 1;

  GameFrame frame;
  frame.game_time_ms = in.get_or<std::uint32_t>(4, 0);
  fill_sled(in, race_on, frame);
  if (const auto d = dash_offset(size)) {
    fill_dash(in, *d, race_on, frame);
    // Needs the lap count from fill_dash and comes before apply_horizon, which may replace it. A
    // sled has no lap number, so the channel is not written for it.
    frame.values[channel_index("timing.lapCount")] = frame.input.lap_count;
    if (size == kForzaHorizonSize) apply_horizon(in, state, race_on, frame);
    if (size == kForzaTrackDashSize) fill_track_dash(in, race_on, frame);
  }
  return frame;
}

}  // namespace varnell_core::games::forza
