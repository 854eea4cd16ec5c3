/*
 * Rebuilds the game snapshot of a recorded frame from its JSON object, as one step of decoding a
 * sample. The object's fields are looked up by key and written over a default-constructed
 * snapshot, each through a converter chosen for the member it fills. That converter also settles
 * what null means there: NaN for the plain floats, none for the optional members. A value of the
 * wrong form throws out of the middle of the sequence, so a half-filled snapshot is never
 * returned. Nothing is kept between calls.
 */
#include "recorder/frame/session_input_reader.h"

#include <array>
#include <limits>
#include <string_view>

#include "json/reader_helpers.h"
#include "model/track_hint_json.h"
#include "session/live/vec4_json.h"

namespace varnell_core::recorder::frame {

namespace {

// The keys in the written order.
constexpr std::array<std::string_view, 29> kInputKeys = {"on_track",
                                                         "paused",
                                                         "loading",
                                                         "lap_count",
                                                         "total_laps",
                                                         "last_lap_ms",
                                                         "current_lap_ms",
                                                         "car_code",
                                                         "fuel_level",
                                                         "fuel_capacity",
                                                         "speed",
                                                         "rpm",
                                                         "gear",
                                                         "throttle",
                                                         "brake",
                                                         "position",
                                                         "tyre_temp",
                                                         "lap_fraction",
                                                         "game_delta_ms",
                                                         "lap_invalid",
                                                         "session_key",
                                                         "timing_sample",
                                                         "timing_age_ms",
                                                         "prefer_lap_fraction",
                                                         "official_last_lap",
                                                         "official_lap_identity_required",
                                                         "wheel_frame",
                                                         "body_slip_deg",
                                                         "track_hint"};

// A single-precision value that the writer writes as null when it is not finite.
float nan_or_f32(const json::Node& node) {
  // Null becomes NaN rather than zero, so a recorded 0.0 stays distinct from a value that was not
  // finite when written. NaN compares unequal even to itself, so test for it with std::isnan.
  return node.is_null() ? std::numeric_limits<float>::quiet_NaN() : json::as_finite_f32(node);
}

// The elements go through the finite converter and not nan_or_f32, so a null coordinate is not
// turned into NaN: a position is whole or absent. For example, [1.5, 0.0, -3.0] gives those three
// floats in the same order.
std::array<float, 3> read_position(const json::Node& node) {
  const auto& xyz = json::as_tuple(node, 3, "an array of length 3");
  return {json::as_finite_f32(xyz[0]), json::as_finite_f32(xyz[1]), json::as_finite_f32(xyz[2])};
}

// The pair has no keys, so order alone tells its halves apart: [7, 83456.5] gives the integer 7
// and the double 83456.5.
model::OfficialLap read_official_lap(const json::Node& node) {
  const auto& lap = json::as_tuple(node, 2, "a tuple of size 2");
  return {json::as_i32(lap[0]), json::as_f64(lap[1])};
}

}  // namespace

model::SessionInput read_session_input(const json::Node& node) {
  // A new member needs its key in kInputKeys, whose size of 29 is spelled out and must grow with
  // it, and a read line below.
  const json::Fields f(node, kInputKeys, "struct SessionInput");
  // A missing key keeps the default already in place.
  const auto read = [&f](std::string_view key, auto& out, auto read_value) {
    // Only an absent key skips the assignment. A key present with null still reaches the
    // converter, which may replace the default with NaN or none.
    if (const json::Node* n = f.get(key)) out = read_value(*n);
  };
  model::SessionInput in;
  read("on_track", in.on_track, json::as_bool);
  read("paused", in.paused, json::as_bool);
  read("loading", in.loading, json::as_bool);
  read("lap_count", in.lap_count, json::as_i32);
  read("total_laps", in.total_laps, json::as_i32);
  read("last_lap_ms", in.last_lap_ms, json::as_i32);
  // Wrapping a converter in optional_of makes null a legal value that reads as none; the bare
  // converters around it have no such case.
  read("current_lap_ms", in.current_lap_ms, json::optional_of(json::as_f64));
  read("car_code", in.car_code, json::as_i32);
  read("fuel_level", in.fuel_level, nan_or_f32);
  read("fuel_capacity", in.fuel_capacity, nan_or_f32);
  read("speed", in.speed, nan_or_f32);
  read("rpm", in.rpm, nan_or_f32);
  // These three members share one byte-wide range, so 255 loads and 256 is refused instead of
  // wrapping to 0.
  read("gear", in.gear, json::as_u8);
  read("throttle", in.throttle, json::as_u8);
  read("brake", in.brake, json::as_u8);
  read("position", in.position, json::optional_of(read_position));
  read("tyre_temp", in.tyre_temp, session::live::read_vec4);
  read("lap_fraction", in.lap_fraction, json::optional_of(json::as_f64));
  read("game_delta_ms", in.game_delta_ms, json::optional_of(json::as_f64));
  read("lap_invalid", in.lap_invalid, json::as_bool);
  read("session_key", in.session_key, json::optional_of(json::as_string));
  // Read as an integer all the way, since a double cannot hold each 64-bit value: 9007199254740993
  // (2^53 + 1) would come back as 9007199254740992.
  read("timing_sample", in.timing_sample, json::optional_of(json::as_u64));
  read("timing_age_ms", in.timing_age_ms, json::optional_of(json::as_f64));
  read("prefer_lap_fraction", in.prefer_lap_fraction, json::as_bool);
  read("official_last_lap", in.official_last_lap, json::optional_of(read_official_lap));
  read("official_lap_identity_required", in.official_lap_identity_required, json::as_bool);
  read("wheel_frame", in.wheel_frame, json::as_bool);
  // Null gives none here, not NaN as for "speed", because the member is optional.
  read("body_slip_deg", in.body_slip_deg, json::optional_of(json::as_finite_f32));
  read("track_hint", in.track_hint, json::optional_of(model::read_track_hint));
  return in;
}

}  // namespace varnell_core::recorder::frame
