// The frame of a telemetry packet: channel values from the packet and the state, the
// session snapshot, text channels and standings.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "games/ams2/ams2_lookup.h"
#include "games/ams2/ams2_parser.h"
#include "games/ams2/ams2_wire.h"
#include "games/bytes.h"
#include "games/finish_standings.h"
#include "games/packet_fields.h"
#include "normalized/channel_ids.h"
#include "util/nan.h"

namespace varnell_core::games::ams2 {
namespace {

using Bytes = std::span<const std::uint8_t>;
using model::CarStanding;
using normalized::channel_index;

using util::kNaN;
// Tread readings are whole kelvins; tyre_temps subtracts this, so a raw 363 becomes 89.85 °C.
constexpr double kKelvinOffset = 273.15;

// fill_packet_values writes the axes as base + 0, 1 and 2, so the x, y and z channels must keep
// consecutive indexes in that order.
constexpr std::size_t kPosition = axis_channels("motion.position.x", "motion.position.z");
constexpr std::size_t kVelocity = axis_channels("motion.velocity.x", "motion.velocity.z");
constexpr std::size_t kAngular =
    axis_channels("motion.angularVelocity.x", "motion.angularVelocity.z");

// A byte field as a percentage of 255, absent when outside.
double byte_pct(Bytes p, std::size_t offset) {
  const auto v = ams2_read<std::uint8_t>(p, offset);
  return v ? *v / 255.0 * 100 : kNaN;
}

// Reads an integer field of type T. NaN marks a field past the datagram's end, so it can't be
// mistaken for a real 0, which is what ams2_number gives there.
template <class T>
double number_or_nan(Bytes p, std::size_t offset) {
  const auto v = ams2_read<T>(p, offset);
  return v ? static_cast<double>(*v) : kNaN;
}

double flag(bool on) { return on ? 1 : 0; }

// Neutral and reverse both carry number 0; only in_gear tells them apart.
struct Gear {
  std::uint8_t number = 0;
  bool in_gear = false;
};

// The gear is in the low four bits of byte 45, so the high bits must be masked off: 0x63 gives
// gear 3. A missing byte counts as neutral.
Gear gear_of(Bytes p) {
  const auto byte = ams2_read<std::uint8_t>(p, 45);
  if (!byte) return {};
  const auto n = static_cast<std::uint8_t>(*byte & 15);
  if (n == 0) return {};
  if (n == 15) return {0, true};  // reverse
  return {n, true};
}

// One result for the tyre channels, the session input and the source label, so the three can't
// disagree. all_tread holds only if all four wheels had a tread reading.
struct TyreTemps {
  std::array<double, 4> celsius{};
  bool all_tread = true;
};

TyreTemps tyre_temps(Bytes p) {
  TyreTemps out;
  for (std::size_t w = 0; w < 4; ++w) {
    const auto tread = ams2_read<std::uint16_t>(p, 216 + 2 * w);
    // Zero means no reading here, since converting it would give -273.15. That wheel then takes
    // the one-byte value at 176 + w, already in Celsius, and a single such wheel changes the label
    // append_meta writes.
    if (tread && *tread != 0) {
      out.celsius[w] = *tread - kKelvinOffset;
    } else {
      out.all_tread = false;
      out.celsius[w] = number_or_nan<std::uint8_t>(p, 176 + w);
    }
  }
  return out;
}

bool pit_lane(const Ams2Participant& p) { return p.pit_mode >= 1 && p.pit_mode <= 5; }

// Fills the channels that come from the telemetry packet alone. The numeric arguments are byte
// offsets in the datagram.
void fill_packet_values(Bytes p, ValueWriter& out, const TyreTemps& tyres) {
  if (const auto flags = ams2_read<std::uint8_t>(p, 17)) {
    out.set(channel_index("flags.pitLimiter"), flag(*flags & 8));
    out.set(channel_index("flags.handbrake"), flag(*flags & 32));
  }
  out.set(channel_index("engine.oilTemp"), number_or_nan<std::int16_t>(p, 18));
  out.set(channel_index("engine.oilPressure"), number_or_nan<std::uint16_t>(p, 20) / 100);
  out.set(channel_index("engine.waterTemp"), number_or_nan<std::int16_t>(p, 22));
  const auto capacity = ams2_number<std::uint8_t>(p, 28);
  // The fuel level arrives as a fraction of the capacity, so without a capacity neither channel is
  // written. A fraction of 0.5 with a capacity of 110 gives 55; a fraction that isn't finite gives
  // NaN.
  if (capacity > 0) {
    out.set(channel_index("fuel.capacity"), capacity);
    out.set(channel_index("fuel.level"), ams2_finite_f32(p, 32).value_or(kNaN) * capacity);
  }
  out.set(channel_index("inputs.brake"), byte_pct(p, 29));
  out.set(channel_index("inputs.throttle"), byte_pct(p, 30));
  out.set(channel_index("inputs.clutch"), byte_pct(p, 31));
  out.set(channel_index("vehicle.speed"), ams2_finite_f32(p, 36));
  out.set(channel_index("engine.rpm"), number_or_nan<std::uint16_t>(p, 40));
  if (const auto max_rpm = ams2_number<std::uint16_t>(p, 42); max_rpm > 0)
    out.set(channel_index("engine.alertRpmMax"), max_rpm);
  // The signed byte is scaled by 127, so 127 gives 1 and -64 gives about -0.504.
  out.set(channel_index("inputs.steering"), number_or_nan<std::int8_t>(p, 44) / 127);
  const Gear gear = gear_of(p);
  out.set(channel_index("transmission.gear"), gear.number);
  out.set(channel_index("flags.inGear"), flag(gear.in_gear));
  for (std::size_t i = 0; i < 3; ++i) {
    out.set(kVelocity + i, ams2_finite_f32(p, 76 + 4 * i));
    out.set(kAngular + i, ams2_finite_f32(p, 88 + 4 * i));
    out.set(kPosition + i, ams2_finite_f32(p, 542 + 4 * i));
  }
  for (std::size_t w = 0; w < 4; ++w) {
    out.set(kTyreTemp + w, tyres.celsius[w]);
    out.set(kTyreWear + w, byte_pct(p, 196 + w));
    out.set(kBrakeTemp + w, number_or_nan<std::int16_t>(p, 208 + 2 * w));
  }
  // Rounds to one decimal of a percent: a byte of 143 is 560.78 per mille, rounded to 561 and
  // written as 56.1.
  if (const auto bias = ams2_read<std::uint8_t>(p, 554))
    out.set(channel_index("car.brakeBias"), std::round(*bias / 255.0 * 1000) / 10);
}

// The lap time follows the viewed car, not necessarily the local player's. The lookup goes by
// participant index, whereas the telemetry packet names the viewed car by list position.
std::optional<double> player_last_lap_s(const Ams2ParserState& s, const Ams2Participant* viewed) {
  if (!viewed) return std::nullopt;
  const double* last = s.last_lap_s.find(viewed->participant_index);
  return last ? std::optional<double>(*last) : std::nullopt;
}

// Fills the channels that earlier packets left in the state. Times pass through positive_ms, so a
// zero or missing lap or gap comes out as no value.
void fill_state_values(const Ams2ParserState& s, const Ams2Participant* viewed, ValueWriter& out) {
  out.set(channel_index("timing.lastLap"), positive_ms(player_last_lap_s(s, viewed)));
  // The race definition's fastest lap is only the fallback; a positive best lap recorded for the
  // viewed car replaces it.
  std::optional<double> best = s.player_fastest_lap_s;
  if (viewed) {
    const double* own = s.best_lap_s.find(viewed->participant_index);
    if (own && *own > 0) best = *own;
  }
  out.set(channel_index("timing.bestLap"), positive_ms(best));
  if (s.laps_in_event > 0) out.set(channel_index("timing.totalLaps"), s.laps_in_event);
  if (s.participant_count > 0) out.set(channel_index("race.carCount"), s.participant_count);
  out.set(channel_index("session.timeRemaining"), positive_ms(s.event_time_remaining_s));
  out.set(channel_index("race.gapAhead"), positive_ms(s.split_ahead_s));
  out.set(channel_index("race.gapBehind"), positive_ms(s.split_behind_s));
  out.set(channel_index("session.airTemperature"), s.ambient_temperature_c);
  out.set(channel_index("session.trackTemperature"), s.track_temperature_c);
  out.set(channel_index("weather.rain"), s.rain_pct);
  // What follows reads the viewed participant, so the return guards those dereferences.
  if (!viewed) return;
  if (viewed->race_position != 0) out.set(channel_index("race.position"), viewed->race_position);
  out.set(channel_index("timing.lapCount"), viewed->current_lap);
  // Zero is accepted here, unlike for finished laps, because a lap that has just begun has a time
  // of 0.
  if (viewed->current_lap_time_s && *viewed->current_lap_time_s >= 0)
    out.set(channel_index("timing.currentLapTimeGame"), *viewed->current_lap_time_s * 1000);
  out.set(channel_index("flags.inPitLane"), flag(pit_lane(*viewed)));
}

// Passes on whatever float the packet holds, even one that isn't finite; NaN only fills in for
// missing bytes.
float f32_or_nan(Bytes p, std::size_t offset) {
  return ams2_read<float>(p, offset).value_or(std::numeric_limits<float>::quiet_NaN());
}

// The limit is applied while the value is still a double, since converting an out-of-range double
// to int32 is undefined. 3,000,000 s would be 3,000,000,000 ms and is held at 2,147,483,647. There
// is no lower limit: the caller passes positive times only.
std::int32_t saturated_ms(double seconds) {
  const double ms = std::round(seconds * 1000);
  return static_cast<std::int32_t>(std::min<double>(ms, std::numeric_limits<std::int32_t>::max()));
}

// Pairs a lap time with a lap number only when the time is known to belong to that lap. The lap
// counter and the lap times arrive in different packets, so just after the line the stored time
// may still be the lap before.
std::optional<model::OfficialLap> official_last_lap(const Ams2ParserState& s,
                                                    const Ams2Participant* viewed) {
  if (!viewed || viewed->current_lap < 2) return std::nullopt;
  const Ams2LapChange* change = s.lap_change.find(viewed->participant_index);
  const std::uint32_t* stats = s.statistics.find(viewed->participant_index);
  const auto last = player_last_lap_s(s, viewed);
  if (!change || !stats || !positive_ms(last)) return std::nullopt;
  // The time statistics must not be older than the timings packet that first showed the current
  // lap. If lap 6 appeared in packet 500, statistics from packet 498 are refused, while those from
  // packet 503 give lap 5 its time.
  if (ams2_serial_diff(*stats, change->packet_number) < 0) return std::nullopt;
  return model::OfficialLap{viewed->current_lap - 1, *last * 1000};
}

// True only for an active viewed car in game states 2 to 4. Until a game state arrives, 2 is
// assumed. Once the local participant is known, viewing another car gives false.
bool on_track(const Ams2ParserState& s, const Ams2Participant* viewed) {
  if (!viewed || !viewed->active) return false;
  const std::uint8_t game = s.game_state.value_or(2);
  if (game < 2 || game > 4) return false;
  return !s.local_participant || viewed->participant_index == *s.local_participant;
}

// Builds the session snapshot from the packet and the state. Most packet numbers use ams2_number
// here, so missing fields read as 0 instead of NaN.
model::SessionInput session_input(const Ams2ParserState& s, Bytes p, const Ams2Participant* viewed,
                                  const TyreTemps& tyres) {
  model::SessionInput in;
  in.on_track = on_track(s, viewed);
  in.paused = s.game_state == 3;
  in.loading = s.game_state == 5;
  in.lap_count = viewed ? viewed->current_lap : 0;
  in.total_laps = s.laps_in_event;
  const auto last = player_last_lap_s(s, viewed);
  // -1 stands for no last lap; the check also keeps saturated_ms to positive input.
  in.last_lap_ms = last && *last > 0 ? saturated_ms(*last) : -1;
  if (viewed && viewed->current_lap_time_s && *viewed->current_lap_time_s >= 0)
    in.current_lap_ms = *viewed->current_lap_time_s * 1000;
  const auto capacity = ams2_number<std::uint8_t>(p, 28);
  in.fuel_capacity = capacity;
  if (capacity > 0) in.fuel_level = ams2_number<float>(p, 32) * capacity;
  in.speed = ams2_number<float>(p, 36);
  in.rpm = ams2_number<std::uint16_t>(p, 40);
  in.gear = gear_of(p).number;
  in.throttle = ams2_number<std::uint8_t>(p, 30);
  in.brake = ams2_number<std::uint8_t>(p, 29);
  in.position = std::array<float, 3>{f32_or_nan(p, 542), f32_or_nan(p, 546), f32_or_nan(p, 550)};
  for (std::size_t w = 0; w < 4; ++w) in.tyre_temp[w] = static_cast<float>(tyres.celsius[w]);
  if (viewed) in.lap_fraction = ams2_lap_fraction(s, *viewed);
  in.lap_invalid = viewed && viewed->lap_invalidated;
  // The counter rises with each reset_ams2_session, so the key changes exactly when a new session
  // starts.
  in.session_key = "ams2:" + std::to_string(s.session_counter);
  in.timing_sample = s.timings_count;
  // The age is infinite until a timings packet has been stored since the last reset, so old
  // timings never look fresh. The lower limit of 0 covers a clock value below the stored one.
  in.timing_age_ms = s.timing_data ? std::max(s.current_datagram_ms - s.last_timings_ms, 0.0)
                                   : std::numeric_limits<double>::infinity();
  in.prefer_lap_fraction = true;
  in.official_last_lap = official_last_lap(s, viewed);
  in.official_lap_identity_required = true;
  return in;
}

// Text channels are added only when there is text, except the temperature source, which is written
// for every frame.
void append_meta(const Ams2ParserState& s, Bytes p, const Ams2Participant* viewed,
                 const TyreTemps& tyres, std::vector<TextChannel>& meta) {
  meta.emplace_back("tyres.temperatureSource", tyres.all_tread ? "ams2UdpTread" : "ams2UdpGeneral");
  if (std::string compound = read_utf8z(p, 378, 40); !compound.empty())
    meta.emplace_back("tyres.compound", std::move(compound));
  if (viewed && viewed->vehicle_index) {
    if (const std::string* car = s.vehicle_name.find(*viewed->vehicle_index))
      meta.emplace_back("vehicle.carName", *car);
  }
  if (!s.track_name.empty()) meta.emplace_back("session.trackName", s.track_name);
}

// handle_game_state has already turned session value 4 into 5, so both count as a race here.
RaceFlag race_flag(const Ams2ParserState& s) {
  if (!s.session_state) return RaceFlag::Unknown;
  return *s.session_state == 5 ? RaceFlag::Race : RaceFlag::NotRace;
}

}  // namespace

// Combines one telemetry packet with the state, which it only reads. The viewed pointer refers
// into state.participants and stays valid because nothing changes that list during the call.
GameFrame build_ams2_frame(const Ams2ParserState& state, std::span<const std::uint8_t> datagram) {
  // Read as signed, so a byte of 255 is -1, which means no viewed car, as does a missing byte.
  const int viewed_byte = ams2_read<std::int8_t>(datagram, 12).value_or(-1);
  const Ams2Participant* viewed = ams2_viewed_participant(state, viewed_byte);
  GameFrame frame;
  std::vector<CarStanding> cars;
  cars.reserve(state.participants.size());
  std::size_t position = 0;
  // Each call moves position past the participant it returns, so the loop ends when the list is
  // used up.
  while (auto standing = next_ams2_standing(state, viewed_byte, position))
    cars.push_back(std::move(*standing));
  if (!cars.empty()) frame.standings = finish_standings(std::move(cars), race_flag(state));

  const TyreTemps tyres = tyre_temps(datagram);
  ValueWriter out(frame.values);
  fill_packet_values(datagram, out, tyres);
  fill_state_values(state, viewed, out);
  append_meta(state, datagram, viewed, tyres, frame.meta);
  frame.input = session_input(state, datagram, viewed, tyres);
  return frame;
}

}  // namespace varnell_core::games::ams2
