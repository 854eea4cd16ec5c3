/*
 * Copies each field of a decoded packet into its channel as a double, converting units and marking
 * unusable values absent. Small helpers decide what counts as usable for each kind of field.
 * Arrays and optional blocks are written as runs starting at one named channel, so the code
 * depends on those channels staying next to each other in the channel list. A block the packet
 * lacks is overwritten with absent values, so nothing from an earlier packet stays in a reused
 * frame.
 */
#include "gt7/pipeline/gt7_fill.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "normalized/channel_ids.h"
#include "normalized/frame.h"

namespace varnell_core::gt7::pipeline {

namespace {

using normalized::channel_index;
using normalized::kAbsent;
using protocol::raw::Gt7Packet;

// Index of the first channel past the last one written here, which makes it the smallest length
// the caller's span may have.
constexpr std::size_t kFilledCount = channel_index("vehicle.category");

constexpr double kFloatMax = std::numeric_limits<float>::max();

// F: a float field as a double, absent when not finite. Written as one comparison that NaN
// fails, so that the compiler turns the runs of fields into vector selects, not branches.
double f(float value) {
  const double d = value;
  return std::abs(d) <= kFloatMax ? d : kAbsent;
}

// 255 becomes 100 and 128 about 50.2.
double percent_of_byte(std::uint8_t value) { return value / 255.0 * 100.0; }

// Positive ratios and lengths; 0 or less (an empty slot) is absent.
double positive(float value) {
  // NaN fails the first comparison and infinity the second, so both end up absent.
  const double d = value;
  return d > 0 && d <= kFloatMax ? d : kAbsent;
}

// Zero counts as a real value; the -1 the demo sends for grid position becomes absent.
double non_negative(std::int32_t value) { return value >= 0 ? value : kAbsent; }

// Enumeration index of a surface character code (0 UNKNOWN).
double surface_index(std::uint8_t code) {
  // Upper and lower case differ: 'S' is sand and 's' is snow. An unlisted code gives 0, a real
  // value and not an absent one.
  switch (code) {
    case 'T': return 1;  // TARMAC
    case 'C': return 2;  // KERB
    case 'D': return 3;  // DIRT
    case 'G': return 4;  // GRASS
    case 'S': return 5;  // SAND
    case 's': return 6;  // SNOW
    default: return 0;
  }
}

// The array's size sets how many channels are written: a three-part vector fills three and a
// per-wheel array four, in FL FR RL RR order for wheels.
template <std::size_t N>
void put_f(double* v, std::size_t first, const std::array<float, N>& values) {
  for (std::size_t i = 0; i < N; ++i) v[first + i] = f(values[i]);
}

void put_absent(double* v, std::size_t first, std::size_t count) {
  std::fill_n(v + first, count, kAbsent);
}

}  // namespace

void fill_frame_from_gt7(const Gt7Packet& p, std::span<double> values) {
  // The assert disappears in builds with NDEBUG, so the test after it is what prevents writes past
  // a short span there; the frame is then left as it was.
  assert(values.size() >= kFilledCount);
  if (values.size() < kFilledCount) return;
  double* v = values.data();

  put_f(v, channel_index("motion.position.x"), p.position);
  put_f(v, channel_index("motion.velocity.x"), p.velocity);
  put_f(v, channel_index("motion.pitch"), p.rotation);
  v[channel_index("motion.orientationNorth")] = f(p.orientation_north);
  put_f(v, channel_index("motion.angularVelocity.x"), p.angular_velocity);
  v[channel_index("vehicle.bodyHeight")] = f(p.body_height);
  v[channel_index("vehicle.speed")] = f(p.speed);
  v[channel_index("engine.rpm")] = f(p.engine_rpm);
  // The game sends boost offset by +1 bar.
  const double boost = static_cast<double>(p.boost) - 1.0;
  // 2.35 in the packet becomes 1.35 bar, and readings below 1 come out negative and are kept.
  // Infinity and NaN survive the subtraction, so testing the result is enough.
  v[channel_index("engine.boost")] = std::isfinite(boost) ? boost : kAbsent;
  v[channel_index("engine.oilPressure")] = f(p.oil_pressure);
  v[channel_index("engine.waterTemp")] = f(p.water_temp);
  v[channel_index("engine.oilTemp")] = f(p.oil_temp);
  v[channel_index("engine.alertRpmMin")] = p.rpm_alert_min;
  v[channel_index("engine.alertRpmMax")] = p.rpm_alert_max;

  v[channel_index("fuel.level")] = f(p.fuel_level);
  v[channel_index("fuel.capacity")] = f(p.fuel_capacity);
  put_f(v, channel_index("tyres.fl.temperature"), p.tyre_temp);
  put_f(v, channel_index("wheels.fl.angularVelocity"), p.wheel_angular_velocity);
  put_f(v, channel_index("tyres.fl.radius"), p.tyre_radius);
  put_f(v, channel_index("suspension.fl.height"), p.suspension_height);

  v[channel_index("session.packetId")] = p.packet_id;
  // Negative counts become 0 rather than absent, unlike the session numbers below.
  v[channel_index("timing.lapCount")] = std::max<std::int16_t>(p.lap_count, 0);
  v[channel_index("timing.totalLaps")] = std::max<std::int16_t>(p.total_laps, 0);
  // -1 means no lap yet; 0 is no lap time either.
  v[channel_index("timing.bestLap")] = p.best_lap_ms > 0 ? p.best_lap_ms : kAbsent;
  v[channel_index("timing.lastLap")] = p.last_lap_ms > 0 ? p.last_lap_ms : kAbsent;
  v[channel_index("session.dayProgression")] = non_negative(p.time_of_day_ms);
  v[channel_index("session.startingGridPosition")] = non_negative(p.grid_position);
  v[channel_index("session.preRaceCarCount")] = non_negative(p.pre_race_car_count);
  v[channel_index("transmission.calcMaxSpeed")] = p.calc_max_speed_kmh / 3.6;  // km/h -> m/s

  // One byte holds two gears: 0x23 means gear 3 with 2 suggested, and 0xF3 means gear 3 with no
  // suggestion.
  v[channel_index("transmission.gear")] = p.gear & 0x0F;
  const int suggested = p.gear >> 4;  // 0 and 15 mean none
  v[channel_index("transmission.suggestedGear")] =
      suggested >= 1 && suggested <= 14 ? suggested : kAbsent;
  v[channel_index("transmission.topSpeedRaw")] = f(p.top_speed);
  // Unused slots are sent as 0, as in the demo's eighth gear, and become absent through
  // positive().
  for (std::size_t i = 0; i < p.gear_ratios.size(); ++i)
    v[channel_index("transmission.gearRatio1") + i] = positive(p.gear_ratios[i]);
  v[channel_index("transmission.clutchGearboxRpm")] = f(p.clutch_gearbox_rpm);
  // The product is formed in double, so no finite float can overflow it, and only a bad input
  // fails the check below.
  const double engagement = static_cast<double>(p.clutch_engagement) * 100.0;
  v[channel_index("transmission.clutchEngagement")] =
      std::isfinite(engagement) ? engagement : kAbsent;

  v[channel_index("inputs.throttle")] = percent_of_byte(p.throttle);
  v[channel_index("inputs.brake")] = percent_of_byte(p.brake);
  // The raw channels keep the 0-255 byte beside the percentage.
  v[channel_index("inputs.throttleRaw")] = p.throttle;
  v[channel_index("inputs.brakeRaw")] = p.brake;
  // NaN stays NaN; anything else, infinities included, is clamped to 0-1.
  const double clutch = p.clutch_pedal;
  v[channel_index("inputs.clutch")] =
      std::isnan(clutch) ? kAbsent : std::clamp(clutch, 0.0, 1.0) * 100.0;

  put_f(v, channel_index("road.planeX"), p.road_plane);
  v[channel_index("road.planeDistance")] = f(p.road_plane_distance);
  v[channel_index("vehicle.carCode")] = p.car_code;

  // Bit n goes to the nth channel after onTrack as 0 or 1: flags of 0x19 set offsets 0, 3 and 4.
  // Bits from 12 up are ignored.
  for (std::size_t bit = 0; bit < 12; ++bit)
    v[channel_index("flags.onTrack") + bit] = (p.flags >> bit) & 1u;

  // Five channels in a row, in the order of the offsets below; the absent branch clears the same
  // five.
  constexpr std::size_t kB = channel_index("steering.wheelRotation");
  if (p.b) {
    v[kB + 0] = f(p.b->wheel_rotation);
    v[kB + 1] = f(p.b->wheel_angular_velocity);
    v[kB + 2] = f(p.b->sway);
    v[kB + 3] = f(p.b->heave);
    v[kB + 4] = f(p.b->surge);
  } else {
    put_absent(v, kB, 5);
  }

  constexpr std::size_t kTilde = channel_index("inputs.throttleFiltered");
  if (p.tilde) {
    v[kTilde + 0] = percent_of_byte(p.tilde->throttle_filtered);
    v[kTilde + 1] = percent_of_byte(p.tilde->brake_filtered);
    put_f(v, channel_index("extended.torqueVector.fl"), p.tilde->torque_vector);
    v[channel_index("extended.energyRecovery")] = f(p.tilde->energy_recovery);
  } else {
    // Seven covers the two filtered pedals, four torque values and energy recovery, so these
    // channels must stay together.
    put_absent(v, kTilde, 7);
  }

  constexpr std::size_t kC = channel_index("surface.fl");
  if (p.c) {
    for (std::size_t i = 0; i < 4; ++i) v[kC + i] = surface_index(p.c->surface[i]);
    v[channel_index("timing.currentLapTimeGame")] = non_negative(p.c->lap_time_ms);
    v[channel_index("steering.wheelAngle.fl")] = f(p.c->wheel_angle_fl);
    v[channel_index("steering.wheelAngle.fr")] = f(p.c->wheel_angle_fr);
    v[channel_index("vehicle.wheelbase")] = positive(p.c->wheelbase);
  } else {
    // Eight covers four surfaces, the lap time, two wheel angles and the wheelbase.
    put_absent(v, kC, 8);
  }
}

}  // namespace varnell_core::gt7::pipeline
