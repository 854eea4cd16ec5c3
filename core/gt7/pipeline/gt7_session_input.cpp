/*
 * Fills a new session input from one decoded packet, turning flag bits into booleans and copying
 * the other values without unit conversion or validation.
 */
#include "gt7/pipeline/gt7_session_input.h"

namespace varnell_core::gt7::pipeline {

model::SessionInput gt7_session_input(const gt7::protocol::raw::Gt7Packet& p) {
  namespace flag = gt7::protocol::raw::gt7_flag;
  model::SessionInput in;
  in.on_track = (p.flags & flag::kOnTrack) != 0;
  in.paused = (p.flags & flag::kPaused) != 0;
  in.loading = (p.flags & flag::kLoading) != 0;
  in.lap_count = p.lap_count;
  in.total_laps = p.total_laps;
  in.last_lap_ms = p.last_lap_ms;
  // Other layouts carry no running lap time, so the field then keeps its default.
  if (p.c) in.current_lap_ms = static_cast<double>(p.c->lap_time_ms);
  in.car_code = p.car_code;
  in.fuel_level = p.fuel_level;
  in.fuel_capacity = p.fuel_capacity;
  in.speed = p.speed;
  in.rpm = p.engine_rpm;
  // The high nibble is the suggested gear: 0x43 gives gear 3.
  in.gear = static_cast<std::uint8_t>(p.gear & 0x0F);
  in.throttle = p.throttle;
  in.brake = p.brake;
  in.position = p.position;
  in.tyre_temp = p.tyre_temp;
  in.wheel_frame = true;
  return in;
}

}  // namespace varnell_core::gt7::pipeline
