// One `LmuRecord` to a game frame: channel values, the session snapshot, texts, standings.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "games/bytes.h"
#include "games/lmu/lmu_memory.h"
#include "games/packet_fields.h"
#include "normalized/channel_ids.h"
#include "util/nan.h"

namespace varnell_core::games::lmu {
namespace {

using Bytes = std::span<const std::uint8_t>;
using normalized::channel_index;

using util::kNaN;
constexpr double kGravity = 9.80665;  // m/s² per G
// Brake and tread temperatures arrive in kelvin and need this offset; the water, oil, air and
// track temperatures below are passed on without it.
constexpr double kZeroCelsius = 273.15;

// The channels of one wheel, in the order FL, FR, RL, RR.
struct WheelChannels {
  // Indices into the channel values, not the values themselves; the member order must match the
  // order in which `wheel_channels_at` lists its results.
  std::size_t brake_temp, rotation, pressure, inner, middle, outer, temperature, wear, radius;
};
// Evaluated while compiling, so an id that the catalogue lacks fails the build instead of writing
// to a wrong channel.
consteval WheelChannels wheel_channels_at(std::size_t w) {
  return {wheel_channel("brakes", w, "temperature"), wheel_channel("wheels", w, "angularVelocity"),
          wheel_channel("tyres", w, "pressure"),     wheel_channel("tyres", w, "tempInner"),
          wheel_channel("tyres", w, "tempMiddle"),   wheel_channel("tyres", w, "tempOuter"),
          wheel_channel("tyres", w, "temperature"),  wheel_channel("tyres", w, "wear"),
          wheel_channel("tyres", w, "radius")};
}
constexpr std::array<WheelChannels, 4> kWheelChannels = {
    wheel_channels_at(0), wheel_channels_at(1), wheel_channels_at(2), wheel_channels_at(3)};

// NaN fails the comparison as well and stays NaN; `ValueWriter` then leaves the channel absent.
double positive_or_nan(double v) { return v > 0 ? v : kNaN; }
double flag(bool on) { return on ? 1 : 0; }
double byte_flag(Bytes b, std::size_t offset) {
  return flag(field_or<std::uint8_t>(b, offset, 0) != 0);
}
// Zero or less counts as no reading: 363.15 gives 90, while 0 gives NaN and not -273.15.
double kelvin_to_c(double k) { return k > 0 ? k - kZeroCelsius : kNaN; }
// Values outside the range are dropped, not clamped: 0.25 gives 25, but 1.5 gives NaN.
double within_unit_pct(double v) { return v >= 0 && v <= 1 ? v * 100 : kNaN; }
double as_single(double v) { return static_cast<double>(static_cast<float>(v)); }
// Turns the NaN that marks an absent channel into an empty optional, the form the session input
// uses.
std::optional<double> present(double v) {
  if (std::isnan(v)) return std::nullopt;
  return v;
}

// Extended fields: versions 0 and 13,000 on (older versions wrote other data there).
bool extended(std::int32_t version) { return version == 0 || version >= 13'000; }

// The forward gear, 0 for reverse and neutral, at most 15.
int gear_of(std::int32_t raw) { return raw <= 0 ? 0 : std::min<std::int32_t>(raw, 15); }

// Catalogue `session.flag`: 8 SAFETY_CAR, 7 RED, 6 CHECKERED, 2 YELLOW, 4 BLUE, 1 GREEN.
double session_flag(Bytes h, const std::optional<Bytes>& p) {
  const std::uint8_t phase = field_or<std::uint8_t>(h, hdr::kPhase, 0);
  // The first match decides, so the order is the priority: phase 5 with a yellow state above 0
  // gives 2, not 1, and phase 6 wins over both.
  if (phase == 6) return 8;
  if (phase == 7) return 7;
  if (phase == 8) return 6;
  if (field_or<std::int8_t>(h, hdr::kYellow, 0) > 0) return 2;
  // Blue comes from the player's own scoring record, so it cannot show without one, and any yellow
  // state hides it.
  if (p && field_or<std::uint8_t>(*p, veh::kFlag, 0) == 6) return 4;
  if (phase == 5) return 1;
  return 0;
}

// value × 255 of a 0..1 value, truncated, within 0..255; NaN gives 0.
std::uint8_t pedal_byte(double fraction) {
  const double scaled = fraction * 255;
  // Written as a negated comparison so that NaN also ends here; converting NaN to an integer would
  // be undefined. A fraction of 0.5 scales to 127.5 and gives 127.
  if (!(scaled > 0)) return 0;
  return static_cast<std::uint8_t>(std::min(scaled, 255.0));
}

// Clamps before the cast, because converting a double outside the integer's range is undefined.
// `std::clamp` lets NaN through, so callers must pass a number: the lap count is written on both
// branches of `fill_values`, and the last lap is tested for > 0 first.
std::int32_t saturated_i32(double v) {
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// For session fields that have no way to say "absent": a NaN channel, such as a tyre temperature
// without all three tread readings, arrives as 0.
float finite_single_or_zero(double v) {
  const auto f = static_cast<float>(v);
  return std::isfinite(f) ? f : 0.0F;
}

void fill_wheels(Bytes t, ValueWriter& out) {
  for (std::size_t w = 0; w < 4; ++w) {
    // The four wheel records lie one after another in the order of `kWheelChannels`; RL, w = 2,
    // starts two wheel sizes after `kWheels`. The telemetry array has its full fixed size, so the
    // slice needs no length test here.
    const Bytes wheel = t.subspan(tel::kWheels + kWheelSize * w, kWheelSize);
    const WheelChannels& ch = kWheelChannels[w];
    out.set(ch.brake_temp, kelvin_to_c(f64_at(wheel, wheel::kBrakeTemp)));
    // The channel counts rotation with the opposite sign to the game's field.
    out.set(ch.rotation, -f64_at(wheel, wheel::kRotation));
    out.set(ch.pressure, positive_or_nan(f64_at(wheel, wheel::kPressure)));
    const double left = f64_at(wheel, wheel::kTreadLeft);
    const double centre = f64_at(wheel, wheel::kTreadCentre);
    const double right = f64_at(wheel, wheel::kTreadRight);
    const bool left_wheel = w == 0 || w == 2;  // the inner edge of a left wheel is its right
    // The game names tread edges left and right as seen on the car, so they swap roles between
    // sides: for FL the right edge is the inner one, for FR the left edge is.
    out.set(ch.inner, kelvin_to_c(left_wheel ? right : left));
    out.set(ch.middle, kelvin_to_c(centre));
    out.set(ch.outer, kelvin_to_c(left_wheel ? left : right));
    // The mean is written only when all three readings are usable, since a zero would drag it
    // down. Readings of 360, 363 and 366 K average 363 K and give 89.85 °C.
    if (left > 0 && centre > 0 && right > 0)
      out.set(ch.temperature, (left + centre + right) / 3 - kZeroCelsius);
    const double wear = f64_at(wheel, wheel::kWear);
    // The field tells how much of the tyre is left and the channel how much is gone: 1 gives 0 and
    // 0.75 gives 25.
    out.set(ch.wear, wear >= 0 && wear <= 1 ? (1 - wear) * 100 : kNaN);
    const std::uint8_t radius_cm = field_or<std::uint8_t>(wheel, wheel::kRadius, 0);
    // The field holds whole centimetres, so 33 gives 0.33 m; 0 means no radius and leaves the
    // channel alone.
    if (radius_cm != 0) out.set(ch.radius, radius_cm / 100.0);
  }
}

// Call this only for records whose version passes `extended`; in others these offsets hold
// different data.
void fill_extended(Bytes t, ValueWriter& out) {
  const double delta = f64_at(t, tel::kDelta);
  // Seconds become milliseconds, so -0.25 gives -250. An exact 0 counts as no delta, and NaN fails
  // the bound of 600 s.
  if (delta != 0 && std::fabs(delta) < 600) out.set(channel_index("delta.game"), delta * 1000);
  out.set(channel_index("flags.absActive"), byte_flag(t, tel::kAbsActive));
  out.set(channel_index("flags.tcsActive"), byte_flag(t, tel::kTcActive));
  // Each setting is a pair of bytes, and the value in the first counts only when the second is not
  // 0. The pair 3, 10 writes 3; the pair 3, 0 writes nothing.
  const auto setting = [&](std::size_t index, std::size_t offset) {
    if (field_or<std::uint8_t>(t, offset + 1, 0) != 0)
      out.set(index, field_or<std::uint8_t>(t, offset, 0));
  };
  setting(channel_index("car.tcLevel"), tel::kTcSetting);
  setting(channel_index("car.absLevel"), tel::kAbsSetting);
  setting(channel_index("car.engineMap"), tel::kEngineMap);
  const double fraction = f32_at(t, tel::kBatteryFraction);
  const double percent = f32_at(t, tel::kBatteryPercent);
  // The fraction takes precedence and is scaled, 0.5 giving 50; the percent field steps in when it
  // is not above 0. With neither above 0 the channel is absent.
  out.set(channel_index("hybrid.battery"),
          fraction > 0 ? fraction * 100 : positive_or_nan(percent));
  // Rounding comes before the test, so a gap under half a millisecond becomes 0 and is left
  // absent. For the gap ahead, `fill_values` then tries the scoring record.
  out.set(channel_index("race.gapAhead"),
          positive_or_nan(std::round(f32_at(t, tel::kGapAhead) * 1000)));
  out.set(channel_index("race.gapBehind"),
          positive_or_nan(std::round(f32_at(t, tel::kGapBehind) * 1000)));
}

// Must run before `session_input`, which reads several of these channels back. `p` is the player's
// scoring record, or none when the reader found no match. Values need no finiteness test of their
// own here, because `ValueWriter` turns NaN and infinity into absent.
void fill_values(const LmuRecord& r, bool ext, const std::optional<Bytes>& p,
                 normalized::Values& values) {
  const Bytes t = r.telemetry;
  const Bytes h = r.scoring_info;
  ValueWriter out(values);

  // Narrowed to single precision so that the channels agree with the float position in the session
  // input.
  out.set(channel_index("motion.position.x"), as_single(f64_at(t, tel::kPosition)));
  out.set(channel_index("motion.position.y"), as_single(f64_at(t, tel::kPosition + 8)));
  out.set(channel_index("motion.position.z"), as_single(f64_at(t, tel::kPosition + 16)));
  const double vx = f64_at(t, tel::kLocalVelocity);
  const double vy = f64_at(t, tel::kLocalVelocity + 8);
  const double vz = f64_at(t, tel::kLocalVelocity + 16);
  // The length of the velocity vector, so it is not negative when reversing either: components 3,
  // 0 and 4 give 5.
  out.set(channel_index("vehicle.speed"), std::sqrt(vx * vx + vy * vy + vz * vz));
  out.set(channel_index("motion.gLateral"), f64_at(t, tel::kAccelLateral) / kGravity);
  out.set(channel_index("motion.gVertical"), f64_at(t, tel::kAccelVertical) / kGravity);
  // Divided by minus G because the channel's sign is opposite to the game's: -9.80665 m/s² gives
  // +1 G.
  out.set(channel_index("motion.gLongitudinal"), f64_at(t, tel::kAccelLongitudinal) / -kGravity);
  out.set(channel_index("motion.angularVelocity.x"), f64_at(t, tel::kRotationRate));
  out.set(channel_index("motion.angularVelocity.y"), f64_at(t, tel::kRotationRate + 8));
  out.set(channel_index("motion.angularVelocity.z"), f64_at(t, tel::kRotationRate + 16));
  const std::int32_t gear = field_or<std::int32_t>(t, tel::kGear, 0);
  // Reverse and neutral both show as gear 0 and only `flags.inGear` tells them apart: a raw -1
  // gives gear 0 with the flag at 1, a raw 0 gives 0 for both.
  out.set(channel_index("transmission.gear"), gear_of(gear));
  out.set(channel_index("flags.inGear"), flag(gear != 0));
  out.set(channel_index("engine.rpm"), f64_at(t, tel::kEngineRpm));
  out.set(channel_index("engine.waterTemp"), f64_at(t, tel::kWaterTemp));
  out.set(channel_index("engine.oilTemp"), f64_at(t, tel::kOilTemp));
  out.set(channel_index("inputs.throttle"), 100 * std::clamp(f64_at(t, tel::kThrottle), 0.0, 1.0));
  out.set(channel_index("inputs.brake"), 100 * std::clamp(f64_at(t, tel::kBrake), 0.0, 1.0));
  out.set(channel_index("inputs.clutch"), 100 * std::clamp(f64_at(t, tel::kClutch), 0.0, 1.0));
  out.set(channel_index("inputs.steering"), std::clamp(f64_at(t, tel::kSteering), -1.0, 1.0));
  out.set(channel_index("fuel.level"), f64_at(t, tel::kFuel));
  out.set(channel_index("fuel.capacity"), positive_or_nan(f64_at(t, tel::kFuelCapacity)));
  out.set(channel_index("engine.alertRpmMax"), positive_or_nan(f64_at(t, tel::kMaxRpm)));
  out.set(channel_index("flags.pitLimiter"), byte_flag(t, tel::kPitLimiter));
  const double rear_bias = f64_at(t, tel::kRearBrakeBias);
  // The game stores the rear share and the channel shows the front share in percent with one
  // decimal: 0.4375 gives 56.25, rounded to 56.3. Shares of exactly 0 or 1 are not taken as a
  // bias.
  if (rear_bias > 0 && rear_bias < 1)
    out.set(channel_index("car.brakeBias"), std::round((1 - rear_bias) * 1000) / 10);
  if (ext) fill_extended(t, out);
  // Stands after `fill_extended` so that its gap has precedence. The position must be 2 or more,
  // because the leader has no car ahead.
  if (std::isnan(out.get(channel_index("race.gapAhead"))) && p &&
      field_or<std::uint8_t>(*p, veh::kPosition, 0) >= 2) {
    // Not rounded: the scoring record's gap is kept as the game gives it.
    out.set(channel_index("race.gapAhead"),
            positive_or_nan(f64_at(*p, veh::kTimeBehindNext) * 1000));
  }
  fill_wheels(t, out);

  out.set(channel_index("session.airTemperature"), f64_at(h, hdr::kAirTemp));
  out.set(channel_index("session.trackTemperature"), f64_at(h, hdr::kTrackTemp));
  out.set(channel_index("weather.rain"), within_unit_pct(f64_at(h, hdr::kRain)));
  out.set(channel_index("weather.trackWetness"), within_unit_pct(f64_at(h, hdr::kWetness)));
  const std::int32_t cars = field_or<std::int32_t>(h, hdr::kVehicleCount, 0);
  if (cars > 0) out.set(channel_index("race.carCount"), cars);
  const std::int32_t laps = field_or<std::int32_t>(h, hdr::kRaceLaps, 0);
  // `session_input` applies the same bounds to its own total; change both together.
  if (laps >= 1 && laps <= 9'999) out.set(channel_index("timing.totalLaps"), laps);
  const double remaining_field = f32_at(h, hdr::kTimeRemaining);
  // The extended field is used when it is positive; otherwise the rest is end time minus current
  // time, so 3,600 and 600 leave 3,000 s, written as 3,000,000 ms.
  const double remaining = ext && std::isfinite(remaining_field) && remaining_field > 0
                               ? remaining_field
                               : f64_at(h, hdr::kEndTime) - f64_at(h, hdr::kCurrentTime);
  // Drops a session that has run out, a NaN from either source and very large end times.
  if (remaining > 0 && remaining < 1'000'000)
    out.set(channel_index("session.timeRemaining"), remaining * 1000);
  const double now = f64_at(t, tel::kElapsedTime);
  const double lap_start = f64_at(t, tel::kLapStartTime);
  // Both times come from the telemetry record and share its clock: 130.5 and 100 give 30,500 ms. A
  // lap start later than now would give a negative time and is skipped.
  if (std::isfinite(now) && std::isfinite(lap_start) && now >= lap_start)
    out.set(channel_index("timing.currentLapTimeGame"), (now - lap_start) * 1000);

  if (p) {
    const auto completed = field<std::int16_t>(*p, veh::kLapsCompleted);
    // The lap under way is one more than the laps completed, so 4 completed gives 5. The telemetry
    // lap number in the other branch is used without adding 1.
    out.set(channel_index("timing.lapCount"), completed ? *completed + 1 : 1);
    const std::uint8_t position = field_or<std::uint8_t>(*p, veh::kPosition, 0);
    if (position != 0) out.set(channel_index("race.position"), position);
    // Rounded to whole milliseconds; a time of zero or less means no lap and leaves the channel
    // absent.
    out.set(channel_index("timing.bestLap"),
            positive_or_nan(std::round(f64_at(*p, veh::kBestLap) * 1000)));
    out.set(channel_index("timing.lastLap"),
            positive_or_nan(std::round(f64_at(*p, veh::kLastLap) * 1000)));
    const double lap_length = f64_at(h, hdr::kLapLength);
    const double distance = f64_at(*p, veh::kLapDistance);
    // A negative distance leaves the progress absent, while one beyond the lap length is held at
    // 1.
    if (lap_length > 0 && distance >= 0)
      out.set(channel_index("timing.lapProgress"), std::clamp(distance / lap_length, 0.0, 1.0));
  } else {
    out.set(channel_index("timing.lapCount"), field_or<std::int32_t>(t, tel::kLapNumber, 0));
  }
  const bool in_pits = p && field_or<std::uint8_t>(*p, veh::kInPits, 0) != 0;
  // A negative sector number marks the pit lane; either source alone sets the flag, so it works
  // without a scoring record too.
  const bool pit_lane_sector = field_or<std::int32_t>(t, tel::kSector, 0) < 0;
  out.set(channel_index("flags.inPitLane"), flag(in_pits || pit_lane_sector));
  out.set(channel_index("session.flag"), session_flag(h, p));
}

// `v` must be what `fill_values` wrote for the same record; lap count, lap time, speed, gear, tyre
// temperatures, progress and delta come from there, the rest from the raw bytes.
model::SessionInput session_input(const LmuRecord& r, bool ext, const std::optional<Bytes>& p,
                                  const normalized::Values& v) {
  const Bytes t = r.telemetry;
  const Bytes h = r.scoring_info;
  const auto value = [&v](std::size_t index) { return v[index]; };
  model::SessionInput in;
  in.on_track = field_or<std::uint8_t>(h, hdr::kDriving, 0) != 0;
  in.paused = field_or<std::uint8_t>(h, hdr::kPhase, 0) == 9;
  // Read only with the extended fields, so for older versions a lap is not reported as invalid.
  in.lap_invalid = ext && field_or<std::uint8_t>(t, tel::kLapInvalid, 0) != 0;
  in.lap_count = saturated_i32(value(channel_index("timing.lapCount")));
  const std::int32_t laps = field_or<std::int32_t>(h, hdr::kRaceLaps, 0);
  in.total_laps = laps >= 1 && laps <= 9'999 ? laps : 0;
  const double last_lap = p ? std::round(f64_at(*p, veh::kLastLap) * 1000) : kNaN;
  // NaN fails the comparison, so a missing scoring record and a time not above 0 both give -1.
  in.last_lap_ms = last_lap > 0 ? saturated_i32(last_lap) : -1;
  in.current_lap_ms = present(value(channel_index("timing.currentLapTimeGame")));
  in.car_code = field_or<std::int32_t>(t, tel::kId, 0);
  in.fuel_level = finite_single_or_zero(f64_at(t, tel::kFuel));
  in.fuel_capacity = finite_single_or_zero(positive_or_nan(f64_at(t, tel::kFuelCapacity)));
  in.speed = finite_single_or_zero(value(channel_index("vehicle.speed")));
  in.rpm = finite_single_or_zero(f64_at(t, tel::kEngineRpm));
  // `gear_of` has already limited the channel to 0..15, so the cast loses nothing.
  in.gear = static_cast<std::uint8_t>(value(channel_index("transmission.gear")));
  // Taken from the raw 0..1 field, not from the percent channel, because `pedal_byte` expects a
  // fraction.
  in.throttle = pedal_byte(std::clamp(f64_at(t, tel::kThrottle), 0.0, 1.0));
  in.brake = pedal_byte(std::clamp(f64_at(t, tel::kBrake), 0.0, 1.0));
  const std::array<float, 3> position = {static_cast<float>(f64_at(t, tel::kPosition)),
                                         static_cast<float>(f64_at(t, tel::kPosition + 8)),
                                         static_cast<float>(f64_at(t, tel::kPosition + 16))};
  // The position is set whole or not at all; one unusable axis discards the other two.
  if (std::all_of(position.begin(), position.end(), [](float c) { return std::isfinite(c); }))
    in.position = position;
  for (std::size_t w = 0; w < 4; ++w)
    in.tyre_temp[w] = finite_single_or_zero(v[kWheelChannels[w].temperature]);
  in.lap_fraction = present(value(channel_index("timing.lapProgress")));
  in.game_delta_ms = present(value(channel_index("delta.game")));
  return in;
}

// Skipping empty texts means a channel without text has no entry at all.
void append_text(std::vector<TextChannel>& meta, std::string_view id, std::string text) {
  if (!text.empty()) meta.emplace_back(std::string(id), std::move(text));
}

void append_meta(const LmuRecord& r, const std::optional<Bytes>& p,
                 std::vector<TextChannel>& meta) {
  const Bytes t = r.telemetry;
  append_text(meta, "tyres.compound", read_utf8z(t, tel::kCompound, 18));
  std::string car = read_utf8z(t, tel::kCarName, 30);
  // The longer vehicle name stands in only when the short car name is empty.
  if (car.empty()) car = read_utf8z(t, tel::kVehicleName, 64);
  append_text(meta, "vehicle.carName", std::move(car));
  if (p) append_text(meta, "vehicle.class", read_utf8z(*p, veh::kClassName, 32));
  std::string track = read_utf8z(r.scoring_info, hdr::kTrackName, 64);
  // The scoring header's track name has precedence, with the telemetry record's as the fallback.
  if (track.empty()) track = read_utf8z(t, tel::kTrackName, 64);
  append_text(meta, "session.trackName", std::move(track));
}

}  // namespace

GameFrame parse_lmu_memory(LmuRecord record) {
  GameFrame frame;
  const bool ext = extended(record.game_version);
  std::optional<Bytes> p;
  // A view into `record`, which this function owns, so it holds until the return.
  if (record.player_scoring) p = Bytes(*record.player_scoring);
  const double game_time_ms = f64_at(record.telemetry, tel::kElapsedTime) * 1000;
  if (std::isfinite(game_time_ms)) frame.game_time_ms = game_time_ms;
  // The order matters: the session input is built from the channel values filled here.
  fill_values(record, ext, p, frame.values);
  frame.input = session_input(record, ext, p, frame.values);
  append_meta(record, p, frame.meta);
  frame.standings = std::move(record.standings);
  return frame;
}

}  // namespace varnell_core::games::lmu
