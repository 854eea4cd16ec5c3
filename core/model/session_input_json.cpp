#include "model/session_input_json.h"

#include <algorithm>
#include <cmath>

#include "json/json.h"
#include "model/track_hint_json.h"

namespace varnell_core::model {
void write_session_input(json::Writer& out, const SessionInput& in) {
  out.begin_object();
  out.key("on_track").boolean(in.on_track);
  out.key("paused").boolean(in.paused);
  out.key("loading").boolean(in.loading);
  out.key("lap_count").integer(in.lap_count);
  out.key("total_laps").integer(in.total_laps);
  out.key("last_lap_ms").integer(in.last_lap_ms);
  out.key("current_lap_ms").optional_f64(in.current_lap_ms);  // null when absent or not finite
  out.key("car_code").integer(in.car_code);
  out.key("fuel_level").f32(in.fuel_level);  // f32 writes null when not finite
  out.key("fuel_capacity").f32(in.fuel_capacity);
  out.key("speed").f32(in.speed);
  out.key("rpm").f32(in.rpm);
  out.key("gear").integer(in.gear);
  out.key("throttle").integer(in.throttle);
  out.key("brake").integer(in.brake);
  out.key("position");
  if (in.position && std::all_of(in.position->begin(), in.position->end(),
                                 [](float c) { return std::isfinite(c); })) {
    out.array(*in.position, &json::Writer::f32);
  } else {
    out.null();
  }
  out.key("tyre_temp").array(in.tyre_temp, &json::Writer::f32);
  out.key("lap_fraction").optional_f64(in.lap_fraction);
  out.key("game_delta_ms").optional_f64(in.game_delta_ms);
  out.key("lap_invalid").boolean(in.lap_invalid);
  out.key("session_key").optional(in.session_key, &json::Writer::string);
  out.key("timing_sample").optional(in.timing_sample, &json::Writer::uinteger);
  out.key("timing_age_ms").optional_f64(in.timing_age_ms);
  out.key("prefer_lap_fraction").boolean(in.prefer_lap_fraction);
  out.key("official_last_lap");
  if (in.official_last_lap && std::isfinite(in.official_last_lap->second)) {
    out.begin_array().integer(in.official_last_lap->first).f64(in.official_last_lap->second);
    out.end_array();
  } else {
    out.null();
  }
  out.key("official_lap_identity_required").boolean(in.official_lap_identity_required);
  out.key("wheel_frame").boolean(in.wheel_frame);
  out.key("body_slip_deg").optional(in.body_slip_deg, &json::Writer::f32);
  out.key("track_hint").optional(in.track_hint, write_track_hint);
  out.end_object();
}

std::string session_input_json(const SessionInput& input) {
  return json::written_text(input, write_session_input);
}

}  // namespace varnell_core::model
