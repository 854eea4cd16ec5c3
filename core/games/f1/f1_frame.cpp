// The frame of the F1 state: channel values, the session snapshot, texts and standings.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "games/f1/f1_parser.h"
#include "games/f1/f1_tables.h"
#include "games/finish_standings.h"
#include "games/packet_fields.h"
#include "normalized/channel_ids.h"
#include "util/nan.h"

namespace varnell_core::games::f1 {
namespace {

using model::CarStanding;
using normalized::channel_index;

using util::kNaN;
// 22 psi becomes about 151.7 kPa.
constexpr double kKpaPerPsi = 6.894757;
// The energy that counts as 100 percent: 3.1 MJ in the store shows as 77.5.
constexpr double kErsCapacityJ = 4'000'000;

constexpr std::size_t kSurface = wheel_channels("surface.fl", "surface.rr");
constexpr std::size_t kWheelSpeed =
    wheel_channels("wheels.fl.linearSpeed", "wheels.rr.linearSpeed");
constexpr std::size_t kSlip = wheel_channels("tyres.fl.slip", "tyres.rr.slip");

// NaN stands for "no value" in a channel. A missing, zero, negative or NaN input all end there, as
// none of them is greater than 0.
double positive_or_nan(const std::optional<double>& v) { return v && *v > 0 ? *v : kNaN; }
// For fields where 0 means "not known"; negative values pass through.
double nonzero_or_nan(double v) { return v != 0 ? v : kNaN; }
double flag(bool on) { return on ? 1 : 0; }

// Catalogue `session.flag`: 8 SAFETY_CAR, 1 GREEN, 4 BLUE, 2 YELLOW, 7 RED, 0 NONE.
double session_flag(const F1State& s) {
  // Tested before the flag, so a safety car status of 1 or 2 hides whatever flag the car is shown.
  // A flag code outside 1 to 4 gives 0.
  if (s.safety_car_status == 1 || s.safety_car_status == 2) return 8;
  switch (s.fia_flag) {
    case 1: return 1;
    case 2: return 4;
    case 3: return 2;
    case 4: return 7;
    default: return 0;
  }
}

double weather_rain(const std::optional<std::uint8_t>& weather) {
  if (!weather) return kNaN;
  // Codes 0 to 2 count as dry; 3, 4 and 5 give about 33.3, 66.7 and 100 percent.
  if (*weather <= 2) return 0;
  return (*weather - 2) * 100.0 / 3.0;
}

std::optional<double> lap_fraction(double distance_m, double length_m) {
  // The negated tests also reject NaN. A negative distance, as before the start line, gives no
  // fraction rather than 0.
  if (!(length_m > 0) || !(distance_m >= 0)) return std::nullopt;
  // 2500 m of 5000 m gives 0.5. The clamp matters when the distance runs past a track length given
  // in whole metres.
  return std::clamp(distance_m / length_m, 0.0, 1.0);
}

// value × 255, truncated, within 0..255; NaN gives 0.
std::uint8_t pedal_byte(double fraction) {
  const double scaled = fraction * 255;
  if (!(scaled > 0)) return 0;
  return static_cast<std::uint8_t>(std::min(scaled, 255.0));
}

// An f64 as f32 for the snapshot (its fields are single precision).
float single(double v) { return static_cast<float>(v); }

// Times above 2147483647 stay at that limit; a plain cast would make them negative.
std::int32_t saturated_i32(std::uint32_t v) {
  return static_cast<std::int32_t>(
      std::min<std::uint32_t>(v, std::numeric_limits<std::int32_t>::max()));
}

// Writes the channels from the collected state. Groups that depend on a packet not yet received
// are skipped as a whole, so that their default zeros are not shown as readings.
void fill_values(const F1State& s, normalized::Values& values) {
  ValueWriter out(values);
  // From km/h to m/s: 180 gives 50.
  out.set(channel_index("vehicle.speed"), s.speed_kmh / 3.6);
  out.set(channel_index("engine.rpm"), s.rpm);
  // A negative gear (reverse) is shown as 0 as well, so only flags.inGear tells it from neutral:
  // reverse gives 1, neutral 0.
  out.set(channel_index("transmission.gear"), std::max<int>(s.gear, 0));
  out.set(channel_index("flags.inGear"), flag(s.gear != 0));
  out.set(channel_index("transmission.suggestedGear"),
          s.suggested_gear > 0 ? static_cast<double>(s.suggested_gear) : kNaN);
  // The state holds rev lights in percent and pedals as fractions, so one is divided by 100 and
  // the others are multiplied. The clutch is passed on unscaled.
  out.set(channel_index("engine.revLights"), s.rev_lights_pct / 100);
  out.set(channel_index("inputs.throttle"), s.throttle * 100);
  out.set(channel_index("inputs.brake"), s.brake * 100);
  out.set(channel_index("inputs.clutch"), s.clutch);
  // An unknown DRS state counts as closed.
  out.set(channel_index("flags.drsActive"), flag(s.drs_open.value_or(false)));
  out.set(channel_index("inputs.steering"), s.steering);
  out.wheels(kTyrePressure, s.tyre_pressure_psi, kKpaPerPsi);
  out.wheels(kTyreTemp, s.tyre_surface_c);
  out.wheels(kBrakeTemp, s.brake_temp_c);
  out.wheels(kSurface, s.surface);

  // The position is set only once motion data has arrived, so it also guards the velocities and
  // g-forces.
  if (s.player_position) {
    out.set(channel_index("motion.position.x"), (*s.player_position)[0]);
    out.set(channel_index("motion.position.y"), (*s.player_position)[1]);
    out.set(channel_index("motion.position.z"), (*s.player_position)[2]);
    out.set(channel_index("motion.velocity.x"), s.velocity_x);
    out.set(channel_index("motion.velocity.y"), s.velocity_y);
    out.set(channel_index("motion.velocity.z"), s.velocity_z);
    out.set(channel_index("motion.gLateral"), s.g_lateral);
    out.set(channel_index("motion.gLongitudinal"), s.g_longitudinal);
    out.set(channel_index("motion.gVertical"), s.g_vertical);
  }
  if (s.motion_ex) {
    out.wheels(kWheelSpeed, s.motion_ex->wheel_speed);
    out.wheels(kSlip, s.motion_ex->slip_ratio);
    out.set(channel_index("motion.angularVelocity.x"), s.motion_ex->angular_velocity[0]);
    out.set(channel_index("motion.angularVelocity.y"), s.motion_ex->angular_velocity[1]);
    out.set(channel_index("motion.angularVelocity.z"), s.motion_ex->angular_velocity[2]);
  }
  if (s.player_compound) {  // car status seen
    out.set(channel_index("fuel.level"), s.fuel_in_tank);
    out.set(channel_index("fuel.capacity"), s.fuel_capacity);
    out.set(channel_index("fuel.surplusLaps"), s.fuel_remaining_laps);
    out.set(channel_index("engine.alertRpmMax"), s.max_rpm);
    out.set(channel_index("car.brakeBias"), s.brake_bias);
    out.set(channel_index("car.tcLevel"), s.traction_control);
    out.set(channel_index("car.absLevel"), s.abs);
    out.set(channel_index("car.engineMap"), s.fuel_mix);
    out.set(channel_index("flags.pitLimiter"), flag(s.pit_limiter));
    out.set(channel_index("flags.drsAllowed"), flag(s.drs_allowed));
    out.set(channel_index("hybrid.ersStore"), s.ers_store_j / kErsCapacityJ * 100);
    // Modes above 3 are shown as 3.
    out.set(channel_index("hybrid.ersMode"), std::min<int>(s.ers_deploy_mode, 3));
    out.set(channel_index("session.flag"), session_flag(s));
  }
  if (s.damage) {
    const F1Damage& d = *s.damage;
    out.wheels(kTyreWear, d.tyre_wear);
    out.set(channel_index("damage.frontWingLeft"), d.front_wing_left);
    out.set(channel_index("damage.frontWingRight"), d.front_wing_right);
    out.set(channel_index("damage.rearWing"), d.rear_wing);
    out.set(channel_index("damage.floor"), d.floor);
    out.set(channel_index("damage.diffuser"), d.diffuser);
    out.set(channel_index("damage.sidepod"), d.sidepod);
    out.set(channel_index("damage.gearboxWear"), d.gearbox);
    out.set(channel_index("damage.engineWear"), d.engine);
  }
  // Without lap data the zeros here would look like a real lap 0 outside the pits.
  if (s.lap_data_seen) {
    out.set(channel_index("timing.lapCount"), s.lap_number);
    out.set(channel_index("timing.lastLap"), nonzero_or_nan(s.last_lap_ms));
    // Unlike the last lap, 0 is kept here: it is a real time at the start of a lap.
    out.set(channel_index("timing.currentLapTimeGame"), s.current_lap_ms);
    out.set(channel_index("race.position"), nonzero_or_nan(s.position));
    out.set(channel_index("race.gapAhead"), positive_or_nan(s.gap_ahead_ms));
    out.set(channel_index("race.gapBehind"), positive_or_nan(s.gap_behind_ms));
    out.set(channel_index("race.gapLeader"), positive_or_nan(s.gap_leader_ms));
    // Any non-zero pit status sets this flag, whereas the standings test for 1 and 2.
    out.set(channel_index("flags.inPitLane"), flag(s.pit_status != 0));
  }
  if (s.player_best_lap_ms) out.set(channel_index("timing.bestLap"), *s.player_best_lap_ms);
  out.set(channel_index("timing.totalLaps"), nonzero_or_nan(s.total_laps));
  out.set(channel_index("race.carCount"), nonzero_or_nan(s.active_cars));
  // From seconds to ms; a missing time becomes NaN and stays NaN through the product.
  out.set(channel_index("session.timeRemaining"), s.session_time_left_s.value_or(kNaN) * 1000);
  out.set(channel_index("session.airTemperature"), s.air_temperature_c.value_or(kNaN));
  out.set(channel_index("session.trackTemperature"), s.track_temperature_c.value_or(kNaN));
  out.set(channel_index("weather.rain"), weather_rain(s.weather));
  out.set(channel_index("weather.rainIn10"), s.rain_in_10_pct.value_or(kNaN));
  out.set(channel_index("weather.rainIn30"), s.rain_in_30_pct.value_or(kNaN));
}

// The UID is padded to 16 hex digits, so the demo session gives "f1:000000005eedf125". That is 19
// characters and the end mark, which fit in the buffer.
std::string session_key(std::uint64_t uid) {
  char text[24];
  std::snprintf(text, sizeof text, "f1:%016llx", static_cast<unsigned long long>(uid));
  return text;
}

// Builds the single-precision snapshot of the player's car. Optional fields stay empty until their
// source has arrived, so a reader can tell "unknown" from zero.
model::SessionInput session_input(const F1State& s) {
  model::SessionInput in;
  // All three conditions must hold: lap data received, a driver status other than 0 (in the
  // garage) and a result status of exactly 2 (active). The demo sends 4 and 2 and so counts as on
  // track.
  in.on_track = s.lap_data_seen && s.driver_status != 0 && s.result_status == 2;
  in.paused = s.paused;
  in.lap_count = s.lap_number;
  in.total_laps = s.total_laps;
  in.last_lap_ms = saturated_i32(s.last_lap_ms);
  if (s.lap_data_seen) in.current_lap_ms = s.current_lap_ms;
  // Team ids start at 0, so they are shifted by one to keep 0 for "no team known".
  in.car_code = s.player_team ? *s.player_team + 1 : 0;
  if (s.player_compound) {
    in.fuel_level = single(s.fuel_in_tank);
    in.fuel_capacity = single(s.fuel_capacity);
  }
  in.speed = single(s.speed_kmh / 3.6);
  in.rpm = single(s.rpm);
  in.gear = static_cast<std::uint8_t>(std::max<int>(s.gear, 0));
  in.throttle = pedal_byte(s.throttle);
  in.brake = pedal_byte(s.brake);
  in.position = s.player_position;
  for (std::size_t w = 0; w < 4; ++w) in.tyre_temp[w] = single(s.tyre_surface_c[w]);
  in.lap_fraction = lap_fraction(s.lap_distance_m, s.track_length_m);
  in.lap_invalid = s.lap_invalid;
  // A UID of 0 means that no session is known; no key is set then.
  if (s.session_uid != 0) in.session_key = session_key(s.session_uid);
  return in;
}

void append_meta(const F1State& s, std::vector<TextChannel>& meta) {
  // The compound can be present but empty: presence shows that car status was seen, and only a
  // non-empty text is worth reporting.
  if (s.player_compound && !s.player_compound->empty())
    meta.emplace_back("tyres.compound", *s.player_compound);
  // The car name joins team and driver when both are known. An unknown team id falls back to the
  // driver alone, and with neither no entry is written.
  const auto team = s.player_team ? f1_team_name(*s.player_team) : std::nullopt;
  if (team) {
    std::string name(*team);
    if (!s.player_name.empty()) name += " \u2014 " + s.player_name;
    meta.emplace_back("vehicle.carName", std::move(name));
  } else if (!s.player_name.empty()) {
    meta.emplace_back("vehicle.carName", s.player_name);
  }
  if (s.setup && !s.setup->json.empty()) meta.emplace_back("car.setup", s.setup->json);
  if (s.session_type)
    meta.emplace_back("session.type", std::string(f1_session_type_text(*s.session_type)));
  if (s.track_id) {
    // An id without a known name gives no track entry, rather than an empty or numeric one.
    if (const auto track = f1_track_name(*s.track_id))
      meta.emplace_back("session.trackName", std::string(*track));
  }
}

RaceFlag race_flag(const std::optional<std::uint8_t>& session_type) {
  // A missing type and type 0 are both unknown, which is kept apart from "not a race". Types 15 to
  // 17 are races, so the demo's 15 gives Race.
  if (!session_type || *session_type == 0) return RaceFlag::Unknown;
  if (*session_type >= 15 && *session_type <= 17) return RaceFlag::Race;
  return RaceFlag::NotRace;
}

CarStanding standing_of(const F1State& s, std::size_t slot) {
  const F1Car& car = s.cars[slot];
  CarStanding out;
  out.position = car.position;
  out.name = car.driver_name;
  if (car.team) {
    if (const auto team = f1_team_name(*car.team)) out.team = std::string(*team);
  }
  if (car.race_number) out.number = std::to_string(*car.race_number);
  // Laps completed, not the lap being driven: lap 5 gives 4. The test for 0 keeps the unsigned
  // subtraction from wrapping to 4294967295.
  out.laps = car.lap_number == 0 ? 0u : car.lap_number - 1u;
  if (car.last_lap_ms != 0) out.lastLapMs = car.last_lap_ms;
  if (car.best_lap_ms) out.bestLapMs = *car.best_lap_ms;
  // The leader gets a gap of exactly 0 and no interval, as nobody is ahead. For the others a
  // missing or zero gap stays unset: second place 1200 ms back has 1200 for both, third place
  // another 800 back has 2000 and 800.
  if (car.position == 1) {
    if (car.gap_to_leader_ms) out.gapMs = 0.0;
  } else {
    if (car.gap_to_leader_ms > 0.0) out.gapMs = car.gap_to_leader_ms;
    if (car.gap_ahead_ms > 0.0) out.intervalMs = car.gap_ahead_ms;
  }
  out.inPit = car.pit_status == 1 || car.pit_status == 2;
  out.pitStops = car.pit_stops;
  out.tyre = car.compound;
  if (car.tyre_age_laps) out.tyreAgeLaps = *car.tyre_age_laps;
  // Result codes from 4 up are cars that left the race or were not classified; 3 (finished) still
  // counts as in.
  out.out = car.result_status >= 4;
  out.player = slot == s.player_car_index;
  // Stays unset until the session has given the track length.
  if (const auto fraction = lap_fraction(car.lap_distance_m, s.track_length_m))
    out.lapFraction = static_cast<float>(*fraction);
  if (car.position_xz) {
    out.x = car.position_xz->first;
    out.z = car.position_xz->second;
  }
  return out;
}

}  // namespace

// Walks the car slots with the caller's cursor, which must start at 0. Cars come out in slot
// order, not by position, and an empty result means that the slots are used up.
std::optional<CarStanding> next_f1_standing(const F1State& state, std::size_t& slot) {
  while (slot < state.cars.size()) {
    // The cursor moves on before the test, so skipped cars are not looked at again and the next
    // call resumes behind the returned one.
    const std::size_t i = slot++;
    const F1Car& car = state.cars[i];
    // Result codes below 2 are empty or inactive slots, and position 0 is no place in the order.
    if (car.seen && car.result_status >= 2 && car.position != 0) return standing_of(state, i);
  }
  return std::nullopt;
}

// Builds a whole frame from the collected state, which it only reads, so a packet that changed one
// part still yields the other known values too.
GameFrame build_f1_frame(const F1State& state, float session_time_s) {
  GameFrame frame;
  // A NaN or infinite session time leaves the frame without a game time.
  if (std::isfinite(session_time_s))
    frame.game_time_ms = static_cast<double>(session_time_s) * 1000;
  fill_values(state, frame.values);
  frame.input = session_input(state);
  append_meta(state, frame.meta);
  // Until a car has been seen the frame has no standings at all. Once one has, they are built even
  // if no car passes the filter.
  if (std::any_of(state.cars.begin(), state.cars.end(), [](const F1Car& c) { return c.seen; })) {
    std::vector<CarStanding> cars;
    cars.reserve(state.cars.size());
    std::size_t slot = 0;
    while (auto standing = next_f1_standing(state, slot)) cars.push_back(std::move(*standing));
    frame.standings = finish_standings(std::move(cars), race_flag(state.session_type));
  }
  return frame;
}

}  // namespace varnell_core::games::f1
