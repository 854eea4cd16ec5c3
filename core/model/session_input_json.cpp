/*
 * Writes the per-frame game snapshot as one JSON object. A constant table pairs each key with a
 * SessionInput member; position, official lap and track hint bring their own writer functions
 * because their form differs from a plain value. The text version runs the same
 * write_session_input, so both routes follow one table.
 */
#include "model/session_input_json.h"

#include <algorithm>
#include <cmath>

#include "json/record_form.h"
#include "model/track_hint_json.h"

namespace varnell_core::model {

namespace {

// Null as a whole when a coordinate is not finite: the reader takes only numbers there.
void write_position(json::Writer& out, const std::optional<std::array<float, 3>>& position) {
  // Presence is tested first, so the coordinates of an empty optional are not touched. One bad
  // axis drops the whole point: (1, NaN, 3) gives null, not an array with a hole.
  if (position &&
      std::all_of(position->begin(), position->end(), [](float c) { return std::isfinite(c); }))
    out.array(*position, &json::Writer::f32);
  else
    out.null();
}

// [number, time], or null when the time is not finite.
void write_official_lap(json::Writer& out, const std::optional<OfficialLap>& lap) {
  // Lap 5 with time 83250.5 gives [5,83250.5]. With an infinite time the lap number is dropped
  // too, so a reader gets either a full pair or nothing.
  if (lap && std::isfinite(lap->second))
    out.begin_array().integer(lap->first).f64(lap->second).end_array();
  else
    out.null();
}

// Recordings store these keys, so renaming one changes the stored format. Unlike position,
// tyre_temp uses a plain entry and loses only the bad element: {80.5, NaN, 82.5, 81.5} gives
// [80.5,null,82.5,81.5].
constexpr json::WriteForm kSessionInputForm{
    json::put("on_track", &SessionInput::on_track),
    json::put("paused", &SessionInput::paused),
    json::put("loading", &SessionInput::loading),
    json::put("lap_count", &SessionInput::lap_count),
    json::put("total_laps", &SessionInput::total_laps),
    json::put("last_lap_ms", &SessionInput::last_lap_ms),
    json::put("current_lap_ms", &SessionInput::current_lap_ms),  // null when absent or not finite
    json::put("car_code", &SessionInput::car_code),
    json::put("fuel_level", &SessionInput::fuel_level),  // f32 writes null when not finite
    json::put("fuel_capacity", &SessionInput::fuel_capacity),
    json::put("speed", &SessionInput::speed),
    json::put("rpm", &SessionInput::rpm),
    json::put("gear", &SessionInput::gear),
    json::put("throttle", &SessionInput::throttle),
    json::put("brake", &SessionInput::brake),
    json::put("position", &SessionInput::position, write_position),
    json::put("tyre_temp", &SessionInput::tyre_temp),
    json::put("lap_fraction", &SessionInput::lap_fraction),
    json::put("game_delta_ms", &SessionInput::game_delta_ms),
    json::put("lap_invalid", &SessionInput::lap_invalid),
    json::put("session_key", &SessionInput::session_key),
    json::put("timing_sample", &SessionInput::timing_sample),
    json::put("timing_age_ms", &SessionInput::timing_age_ms),
    json::put("prefer_lap_fraction", &SessionInput::prefer_lap_fraction),
    json::put("official_last_lap", &SessionInput::official_last_lap, write_official_lap),
    json::put("official_lap_identity_required", &SessionInput::official_lap_identity_required),
    json::put("wheel_frame", &SessionInput::wheel_frame),
    json::put("body_slip_deg", &SessionInput::body_slip_deg),
    json::put("track_hint", &SessionInput::track_hint, write_track_hint)};

}  // namespace

void write_session_input(json::Writer& out, const SessionInput& in) {
  kSessionInputForm.write(out, in);
}

std::string session_input_json(const SessionInput& input) {
  return json::written_text(input, write_session_input);
}

}  // namespace varnell_core::model
