/*
 * Decodes the packet kinds by fixed byte offsets and writes the values into the shared F1State.
 * Motion, lap-data, participants and car-status handlers walk the car slots first and then fill
 * the player's own fields; setups, telemetry and damage read just the player's block, and session
 * history updates one car per packet. Session and motion-ex use absolute offsets. Handlers index
 * the car slots by the player's index, so parse_f1_packet must have sized the slots and clamped
 * that index beforehand. Missing fields end up as an empty optional, NaN or a fixed default,
 * depending on the field.
 */
#include "games/f1/f1_handlers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "games/bytes.h"
#include "games/f1/f1_setup.h"
#include "games/f1/f1_tables.h"
#include "util/nan.h"

namespace varnell_core::games::f1 {
namespace {

using util::kNaN;

// The start of car `index`'s block in a packet with per-car blocks at `offset`, `stride`
// bytes apart.
std::size_t block(std::size_t offset, std::size_t stride, std::size_t index) {
  // With offset 29 and stride 60, car 3 starts at 29 + 60 × 3 = 209.
  return offset + stride * index;
}

// Relies on player_car_index naming one of the 22 slots; nothing is checked here, because
// parse_f1_packet limits it to 21 before a handler runs.
std::size_t player_block(const F1State& state, std::size_t offset, std::size_t stride) {
  return block(offset, stride, static_cast<std::size_t>(state.player_car_index));
}

// Four wire values RL RR FL FR, `step` bytes apart from `at`, stored FL FR RL RR.
template <class Read>
std::array<double, 4> wheels(std::size_t at, std::size_t step, Read&& read) {
  // With at = 51 and step 2 the reads are RL 51, RR 53, FL 55 and FR 57; the step must equal the
  // width of the wire type.
  const double rl = read(at), rr = read(at + step), fl = read(at + 2 * step),
               fr = read(at + 3 * step);
  return {fl, fr, rl, rr};
}

std::array<double, 4> wheel_floats(const F1Reader& p, std::size_t at) {
  return wheels(at, 4, [&](std::size_t o) { return p.f32(o); });
}

// A whole number widened to double; NaN when outside.
template <class T>
double number(const F1Reader& p, std::size_t at) {
  const auto v = p.get<T>(at);
  // NaN rather than 0 keeps a missing field apart from a real reading of zero.
  return v ? static_cast<double>(*v) : kNaN;
}

// Gap: the milliseconds part (u16) and the whole minutes (byte after it).
std::optional<double> gap_ms(const F1Reader& p, std::size_t at) {
  const auto ms = p.get<std::uint16_t>(at);
  const auto minutes = p.get<std::uint8_t>(at + 2);
  // Half a gap would mislead: without the minutes, 1:02.345 would read as 2.345 s, so both parts
  // must be present.
  if (!ms || !minutes) return std::nullopt;
  // 2,345 ms and 1 minute give 2,345 + 60,000 = 62,345 ms.
  return static_cast<double>(*ms) + static_cast<double>(*minutes) * 60'000.0;
}

// The name field as `read_utf8z` reads it. The game repeats the same names every few
// seconds: bytes equal to the stored name (which `read_utf8z` made valid and trimmed) read
// as that name, without decoding again.
void update_name(std::string& name, std::span<const std::uint8_t> bytes, std::size_t offset,
                 std::size_t max_bytes) {
  // subspan needs an offset within the data, so a field starting at or past the end skips the
  // comparison and goes straight to read_utf8z.
  if (offset < bytes.size()) {
    const auto field = bytes.subspan(offset, std::min(max_bytes, bytes.size() - offset));
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    // The text ends at the first zero byte, or at the end of the field when there is none, so a
    // name filling the whole field is compared in full.
    const std::string_view raw(reinterpret_cast<const char*>(field.data()),
                               static_cast<std::size_t>(end - field.begin()));
    // A name that decoding alters, for instance by trimming, does not match its raw bytes and is
    // decoded again on each packet.
    if (raw == name) return;
  }
  name = read_utf8z(bytes, offset, max_bytes);
}

}  // namespace

void handle_motion(F1State& state, const F1Reader& p) {
  constexpr std::size_t kOffset = 29, kStride = 60;
  for (std::size_t i = 0; i < state.cars.size(); ++i) {
    const std::size_t at = block(kOffset, kStride, i);
    const auto x = p.get<float>(at), z = p.get<float>(at + 8);
    F1Car& car = state.cars[i];
    // Exactly (0, 0) counts as no position, while x = 0 with z = 12.5 is kept. Resetting in the
    // other branch stops a car from staying at its last known place.
    if (x && z && std::isfinite(*x) && std::isfinite(*z) && !(*x == 0 && *z == 0))
      car.position_xz = std::pair{*x, *z};
    else
      car.position_xz.reset();
  }
  const std::size_t at = player_block(state, kOffset, kStride);
  // Unlike the per-car pair, the player's coordinates fail one by one: a bad y becomes NaN while x
  // and z stay, and (0, 0) is not filtered out.
  const auto coordinate = [&](std::size_t o) {
    const auto v = p.get<float>(o);
    return v && std::isfinite(*v) ? *v : std::numeric_limits<float>::quiet_NaN();
  };
  state.player_position = std::array{coordinate(at), coordinate(at + 4), coordinate(at + 8)};
  state.velocity_x = p.f32(at + 12);
  state.velocity_y = p.f32(at + 16);
  state.velocity_z = p.f32(at + 20);
  state.g_lateral = p.f32(at + 36);
  state.g_longitudinal = p.f32(at + 40);
  state.g_vertical = p.f32(at + 44);
}

namespace {

// The rain % of the earliest forecast sample at least `minutes` ahead (of the session's
// type when known), at most 100.
std::optional<double> forecast_rain(const F1Reader& p, std::optional<std::uint8_t> session_type,
                                    int minutes) {
  constexpr std::size_t kCount = 155, kSamples = 156, kSampleSize = 8, kMaxSamples = 64;
  // The count comes from the packet, so it is capped: the loop reads no further than 156 + 8 × 64
  // = 668. A missing count means no samples.
  const std::size_t count = std::min<std::size_t>(p.get_or<std::uint8_t>(kCount, 0), kMaxSamples);
  std::optional<int> best_offset;
  std::optional<double> rain;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = kSamples + kSampleSize * k;
    const auto type = p.get<std::uint8_t>(at);
    const auto offset = p.get<std::uint8_t>(at + 1);
    const auto percent = p.get<std::uint8_t>(at + 7);
    // Samples lie in ascending order in the packet, so stopping here still returns the best one
    // found so far.
    if (!type || !offset || !percent) break;  // the rest lies outside too
    if (session_type && *type != *session_type) continue;
    if (*offset < minutes) continue;
    // Samples need not be sorted by time. For minutes = 10 and offsets 5, 15, 10, the 5 is
    // skipped, 15 is taken and 10 then replaces it; on equal offsets the first one stays.
    if (best_offset && *offset >= *best_offset) continue;
    best_offset = *offset;
    rain = std::min<double>(*percent, 100);
  }
  return rain;
}

}  // namespace

void handle_session(F1State& state, const F1Reader& p) {
  const auto weather = p.get<std::uint8_t>(29);
  state.weather = weather && *weather < 6 ? weather : std::nullopt;
  const auto track_temp = p.get<std::int8_t>(30);
  const auto air_temp = p.get<std::int8_t>(31);
  state.track_temperature_c = track_temp ? std::optional<double>(*track_temp) : std::nullopt;
  state.air_temperature_c = air_temp ? std::optional<double>(*air_temp) : std::nullopt;
  state.total_laps = p.get_or<std::uint8_t>(32, 0);
  state.track_length_m = p.get_or<std::uint16_t>(33, 0);
  state.session_type = p.get<std::uint8_t>(35);
  const auto track_id = p.get<std::int8_t>(36);
  state.track_id = track_id && *track_id >= 0 ? track_id : std::nullopt;
  const auto time_left = p.get<std::uint16_t>(38);
  state.session_time_left_s = time_left ? std::optional<double>(*time_left) : std::nullopt;
  // parse_f1_packet reads this flag right after the handler, so the packet that reports the pause
  // can already produce a frame.
  state.paused = p.get_or<std::uint8_t>(43, 0) == 1;
  state.safety_car_status = p.get_or<std::uint8_t>(153, 0);
  // Filters by the session type stored a few lines above, so that assignment must come first;
  // otherwise the forecast would be matched against the previous packet's type.
  state.rain_in_10_pct = forecast_rain(p, state.session_type, 10);
  state.rain_in_30_pct = forecast_rain(p, state.session_type, 30);
}

void handle_lap_data(F1State& state, const F1Reader& p) {
  constexpr std::size_t kOffset = 29, kStride = 57;
  for (std::size_t i = 0; i < state.cars.size(); ++i) {
    const std::size_t at = block(kOffset, kStride, i);
    F1Car& car = state.cars[i];
    // Set for each slot whether or not a car occupies it; consumers must also look at
    // result_status and position.
    car.seen = true;
    car.last_lap_ms = p.get_or<std::uint32_t>(at, 0);
    car.gap_ahead_ms = gap_ms(p, at + 14);
    car.gap_to_leader_ms = gap_ms(p, at + 17);
    const auto distance = p.get<float>(at + 20);
    car.lap_distance_m =
        distance && std::isfinite(*distance) ? *distance : std::numeric_limits<float>::quiet_NaN();
    car.position = p.get_or<std::uint8_t>(at + 32, 0);
    car.lap_number = p.get_or<std::uint8_t>(at + 33, 0);
    car.pit_status = p.get_or<std::uint8_t>(at + 34, 0);
    car.pit_stops = p.get_or<std::uint8_t>(at + 35, 0);
    car.result_status = p.get_or<std::uint8_t>(at + 45, 0);
  }

  const std::size_t at = player_block(state, kOffset, kStride);
  state.last_lap_ms = p.get_or<std::uint32_t>(at, 0);
  state.current_lap_ms = p.get_or<std::uint32_t>(at + 4, 0);
  state.gap_ahead_ms = gap_ms(p, at + 14);
  state.gap_leader_ms = gap_ms(p, at + 17);
  state.lap_distance_m = p.f32(at + 20);
  state.position = p.get_or<std::uint8_t>(at + 32, 0);
  state.lap_number = p.get_or<std::uint8_t>(at + 33, 0);
  state.pit_status = p.get_or<std::uint8_t>(at + 34, 0);
  state.lap_invalid = p.get_or<std::uint8_t>(at + 37, 0) == 1;
  state.driver_status = p.get_or<std::uint8_t>(at + 44, 0);
  state.result_status = p.get_or<std::uint8_t>(at + 45, 0);
  state.lap_data_seen = true;
  // The leader has nobody ahead, so whatever the packet holds in the two gap fields is dropped.
  if (state.position == 1) {
    state.gap_ahead_ms.reset();
    state.gap_leader_ms.reset();
  }
  // Cleared first so that an old gap does not survive when the player has no position or no car
  // holds the next one.
  state.gap_behind_ms.reset();
  if (state.position != 0) {
    // The sum is made in unsigned, so position 255 gives 256 and matches no car instead of
    // wrapping to 0.
    const unsigned behind = state.position + 1u;
    // The gap behind is the following car's own gap ahead: with the player in position 4, the car
    // in position 5 supplies it. That car may sit in any slot, so the loop over the cars above
    // must have finished.
    for (const F1Car& car : state.cars) {
      if (car.result_status >= 2 && car.position == behind) {
        state.gap_behind_ms = car.gap_ahead_ms;
        break;
      }
    }
  }
}

void handle_participants(F1State& state, const F1Reader& p) {
  constexpr std::size_t kOffset = 30, kStride = 57, kNameBytes = 32;
  state.active_cars = p.get_or<std::uint8_t>(29, 0);
  for (std::size_t i = 0; i < state.cars.size(); ++i) {
    const std::size_t at = block(kOffset, kStride, i);
    F1Car& car = state.cars[i];
    const auto team = p.get<std::uint8_t>(at + 3);
    car.team = team && *team != 255 ? team : std::nullopt;
    const auto number = p.get<std::uint8_t>(at + 5);
    car.race_number = number && *number != 0 ? number : std::nullopt;
    update_name(car.driver_name, p.bytes(), at + 7, kNameBytes);
  }
  // Taken after the loop so the player's name and team are those of this packet, with the same
  // filtering as the slot.
  const F1Car& player = state.cars[static_cast<std::size_t>(state.player_car_index)];
  state.player_team = player.team;
  state.player_name = player.driver_name;
}

void handle_car_setups(F1State& state, const F1Reader& p) {
  const std::size_t at = player_block(state, 29, 50);
  // The byte values decide whether the game sent a setup at all.
  constexpr std::array<std::size_t, 13> kChecked = {0, 1, 2, 3, 20, 21, 22, 23, 24, 25, 26, 27, 28};
  // A missing byte reads as 0 here, so a packet that ends before the player's block also clears
  // the setup. One non-zero byte among the checked ones is enough to keep it; the floats and the
  // ballast have no say.
  if (std::all_of(kChecked.begin(), kChecked.end(),
                  [&](std::size_t o) { return p.get_or<std::uint8_t>(at + o, 0) == 0; })) {
    state.setup.reset();
    return;
  }
  const auto byte = [&](std::size_t o) { return number<std::uint8_t>(p, at + o); };
  const auto real = [&](std::size_t o) { return p.f32(at + o); };
  // The order here is the order of the items and of the JSON. Tyre pressures lie on the wire as RL
  // 29, RR 33, FL 37, FR 41, which is why the front ones have the higher offsets.
  const std::array<std::pair<std::string_view, double>, 23> values = {{
      {"frontWing", byte(0)},        {"rearWing", byte(1)},          {"diffOnThrottle", byte(2)},
      {"diffOffThrottle", byte(3)},  {"frontCamber", real(4)},       {"rearCamber", real(8)},
      {"frontToe", real(12)},        {"rearToe", real(16)},          {"frontSuspension", byte(20)},
      {"rearSuspension", byte(21)},  {"frontAntiRollBar", byte(22)}, {"rearAntiRollBar", byte(23)},
      {"frontRideHeight", byte(24)}, {"rearRideHeight", byte(25)},   {"brakePressure", byte(26)},
      {"brakeBias", byte(27)},       {"engineBraking", byte(28)},    {"tyrePressureFL", real(37)},
      {"tyrePressureFR", real(41)},  {"tyrePressureRL", real(29)},   {"tyrePressureRR", real(33)},
      {"ballast", byte(45)},         {"fuelLoad", real(46)},
  }};
  auto items = build_setup_items(values);
  // Compares values already rounded and free of NaN, so an unchanged setup compares equal and its
  // JSON is kept; a NaN would make the lists differ each time.
  if (state.setup && state.setup->items == items) return;
  // The text must be written before the items are moved into the state.
  std::string json = setup_items_json(items);
  state.setup = F1Setup{std::move(items), std::move(json)};
}

void handle_car_telemetry(F1State& state, const F1Reader& p) {
  const std::size_t at = player_block(state, 29, 60);
  state.speed_kmh = number<std::uint16_t>(p, at);
  state.throttle = p.f32(at + 2);
  state.steering = p.f32(at + 6);
  state.brake = p.f32(at + 10);
  state.clutch = number<std::uint8_t>(p, at + 14);
  state.gear = p.get_or<std::int8_t>(at + 15, 0);
  state.rpm = number<std::uint16_t>(p, at + 16);
  // Assigning even false makes the optional present, and parse_f1_packet takes that as the sign
  // that telemetry has arrived.
  state.drs_open = p.get_or<std::uint8_t>(at + 18, 0) == 1;
  state.rev_lights_pct = number<std::uint8_t>(p, at + 19);
  // The step follows the wire type: two bytes for brake temperatures, one for tyre surface
  // temperatures and surface types.
  state.brake_temp_c =
      wheels(at + 22, 2, [&](std::size_t o) { return number<std::uint16_t>(p, o); });
  state.tyre_surface_c =
      wheels(at + 30, 1, [&](std::size_t o) { return number<std::uint8_t>(p, o); });
  state.tyre_pressure_psi = wheel_floats(p, at + 40);
  state.surface = wheels(at + 56, 1, [&](std::size_t o) {
    const auto wire = p.get<std::uint8_t>(o);
    return wire ? f1_surface_code(*wire) : kNaN;
  });
  // A single value behind the per-car blocks, which end at 29 + 60 × 22 = 1349, so its offset does
  // not depend on the player's index.
  state.suggested_gear = p.get_or<std::int8_t>(1351, 0);
}

void handle_car_status(F1State& state, const F1Reader& p) {
  constexpr std::size_t kOffset = 29, kStride = 55;
  for (std::size_t i = 0; i < state.cars.size(); ++i) {
    const std::size_t at = block(kOffset, kStride, i);
    F1Car& car = state.cars[i];
    std::string compound =
        f1_compound_text(p.get_or<std::uint8_t>(at + 25, 0), p.get_or<std::uint8_t>(at + 26, 0));
    car.compound = compound.empty() ? std::nullopt : std::optional(std::move(compound));
    car.tyre_age_laps = p.get<std::uint8_t>(at + 27);
  }

  const std::size_t at = player_block(state, kOffset, kStride);
  state.traction_control = p.get_or<std::uint8_t>(at, 0);
  state.abs = p.get_or<std::uint8_t>(at + 1, 0);
  state.fuel_mix = p.get_or<std::uint8_t>(at + 2, 0);
  state.brake_bias = p.get_or<std::uint8_t>(at + 3, 0);
  state.pit_limiter = p.get_or<std::uint8_t>(at + 4, 0) == 1;
  state.fuel_in_tank = p.f32(at + 5);
  state.fuel_capacity = p.f32(at + 9);
  state.fuel_remaining_laps = p.f32(at + 13);
  state.max_rpm = number<std::uint16_t>(p, at + 17);
  state.drs_allowed = p.get_or<std::uint8_t>(at + 22, 0) == 1;
  // Stored even when the text is empty, unlike the per-car compound, because its presence marks
  // that car status has been seen.
  state.player_compound =
      f1_compound_text(p.get_or<std::uint8_t>(at + 25, 0), p.get_or<std::uint8_t>(at + 26, 0));
  // The default is -1 because 0 already means that no flag is shown.
  state.fia_flag = p.get_or<std::int8_t>(at + 28, -1);
  state.ers_store_j = p.f32(at + 37);
  state.ers_deploy_mode = p.get_or<std::uint8_t>(at + 41, 0);
}

void handle_car_damage(F1State& state, const F1Reader& p) {
  const std::size_t at = player_block(state, 29, 46);
  const auto byte = [&](std::size_t o) { return number<std::uint8_t>(p, at + o); };
  F1Damage damage;
  damage.tyre_wear = wheel_floats(p, at);
  damage.front_wing_left = byte(28);
  damage.front_wing_right = byte(29);
  damage.rear_wing = byte(30);
  damage.floor = byte(31);
  damage.diffuser = byte(32);
  damage.sidepod = byte(33);
  damage.gearbox = byte(36);
  // Engine damage and the six power-unit wears: the worst of the seven.
  double engine = kNaN;
  for (std::size_t o = 37; o <= 43; ++o) {
    const double v = byte(o);
    // A comparison with NaN is false, so the isnan test lets the first value in, and later missing
    // bytes cannot displace it. Values 5, 40, 17 give 40; the result is NaN only when all seven
    // are missing.
    if (std::isnan(engine) || v > engine) engine = v;
  }
  damage.engine = engine;
  state.damage = damage;
}

void handle_session_history(F1State& state, const F1Reader& p) {
  const auto car_index = p.get<std::uint8_t>(29);
  if (!car_index) return;
  const std::uint8_t best_lap_number = p.get_or<std::uint8_t>(32, 0);
  std::optional<std::uint32_t> best;
  // Lap numbers start at 1. Zero means no best lap and must not reach the subtraction below, which
  // would wrap around.
  if (best_lap_number != 0) {
    // Lap entries are 14 bytes each from offset 36, so lap 5 is read at 36 + 14 × 4 = 92.
    const auto time = p.get<std::uint32_t>(36 + 14 * (std::size_t{best_lap_number} - 1));
    if (time && *time != 0) best = time;
  }
  // The index comes from the packet and is checked before use. A missing best also overwrites the
  // stored one.
  if (*car_index < state.cars.size()) state.cars[*car_index].best_lap_ms = best;
  if (*car_index == state.player_car_index) state.player_best_lap_ms = best;
}

// Reads from absolute offsets with no player index involved, and replaces the stored values as a
// whole.
void handle_motion_ex(F1State& state, const F1Reader& p) {
  F1MotionEx ex;
  ex.wheel_speed = wheel_floats(p, 77);
  ex.slip_ratio = wheel_floats(p, 93);
  ex.angular_velocity = {p.f32(173), p.f32(177), p.f32(181)};
  state.motion_ex = ex;
}

}  // namespace varnell_core::games::f1
