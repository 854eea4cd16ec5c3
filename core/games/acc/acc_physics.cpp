/*
 * Decodes fixed byte offsets of a physics page into normalized channels, converting units and
 * clamping on the way. read_driving also fills the session snapshot from the same values; there a
 * NaN pedal or speed becomes 0, while the channels are handed the NaN. The functions keep no state
 * and can run in any order.
 */
#include "games/acc/acc_physics.h"

#include <algorithm>

#include "games/acc/acc_memory.h"
#include "games/acc/acc_values.h"
#include "normalized/channel_ids.h"

namespace varnell_core::games::acc {

using normalized::channel_index;

void read_driving(const PacketFields& p, ValueWriter& out, model::SessionInput& in) {
  // Clamped once for both uses: 0.5 gives 50 percent in the channel and 127 as the snapshot byte.
  const double throttle = unit_clamped(p.f32(4));
  const double brake = unit_clamped(p.f32(8));
  out.set(channel_index("inputs.throttle"), throttle * 100);
  out.set(channel_index("inputs.brake"), brake * 100);
  in.throttle = pedal_byte(throttle);
  in.brake = pedal_byte(brake);
  const AccGear gear = acc_gear(p.get<std::int32_t>(16));
  out.set(channel_index("transmission.gear"), gear.gear);
  out.set(channel_index("flags.inGear"), flag(gear.in_gear));
  in.gear = gear.gear;
  const std::int32_t rpm = std::max(p.get_or<std::int32_t>(20, 0), 0);
  out.set(channel_index("engine.rpm"), rpm);
  in.rpm = static_cast<float>(rpm);
  const double steering = p.f32(24);
  // NaN is passed on before the clamp, which is only meaningful for ordered values.
  out.set(channel_index("inputs.steering"),
          std::isnan(steering) ? kNaN : std::clamp(steering, -1.0, 1.0));
  // From km/h to m/s: 180 becomes 50.
  const double speed = p.f32(28) / 3.6;
  out.set(channel_index("vehicle.speed"), speed);
  in.speed = finite_or_zero(speed);
  out.set(channel_index("motion.velocity.x"), p.f32(32));
  out.set(channel_index("motion.velocity.y"), p.f32(36));
  out.set(channel_index("motion.velocity.z"), p.f32(40));
}

void read_air_road_clutch(const PacketFields& p, ValueWriter& out) {
  out.set(channel_index("session.airTemperature"), p.f32(288));
  out.set(channel_index("session.trackTemperature"), p.f32(292));
  out.set(channel_index("inputs.clutch"), unit_clamped(p.f32(364)) * 100);
}

void read_rpm_limit_water(const PacketFields& p, ValueWriter& out) {
  const std::int32_t max_rpm = p.get_or<std::int32_t>(588, 0);
  // The fallback 0 lies outside the range, so a missing field leaves the channel unset.
  if (max_rpm >= 1 && max_rpm <= 99'999) out.set(channel_index("engine.alertRpmMax"), max_rpm);
  out.set(channel_index("engine.waterTemp"), p.f32(712));
}

}  // namespace varnell_core::games::acc
