// The three pages of ACC or Assetto Corsa to one game frame.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "games/acc/acc_memory.h"
#include "games/acc/acc_physics.h"
#include "games/acc/acc_values.h"
#include "games/bytes.h"
#include "games/display_names.h"
#include "games/packet_fields.h"
#include "normalized/channel_ids.h"

namespace varnell_core::games::acc {
namespace {

using normalized::channel_index;

// 33 units are 66 bytes, which is why the car name at 68 is followed by the track name at 134.
constexpr std::size_t kTextUnits = 33;
// The slot count fits the offsets used below: 60 positions of 12 bytes from 256 end at 976, where
// the car ids begin, and 60 ids of 4 bytes end at 1216, where the player's id is.
constexpr std::size_t kCarSlots = 60;

// A field past the end of the page counts as 0 and so as false.
bool nonzero_i32(const PacketFields& in, std::size_t offset) {
  return in.get_or<std::int32_t>(offset, 0) != 0;
}

// The catalogue's session.flag of the game's flag value.
double session_flag(AcLayout layout, std::int32_t game) {
  switch (game) {
    case 1: return 4;                                // blue
    case 2: return 2;                                // yellow
    case 3: return 9;                                // black
    case 4: return 5;                                // white
    case 5: return 6;                                // checkered
    case 7: return layout == AcLayout::Acc ? 1 : 0;  // green: only ACC reports it
    default: return 0;                               // none, penalty, orange and unknown values
  }
}

// Track grip status 0..6 as a wetness percentage.
double wetness_pct(std::int32_t grip) {
  // An unknown status gives NaN and not 0, which would claim a dry track.
  switch (grip) {
    case 0:
    case 1:
    case 2: return 0;
    case 3: return 10;
    case 4: return 35;
    case 5: return 70;
    case 6: return 100;
    default: return kNaN;
  }
}

// Steps 0 to 5 map to 0 to 100 percent, so 3 gives 60. Anything else, or an absent field, is NaN,
// which keeps "unknown" apart from "no rain".
double rain_pct(std::optional<std::int32_t> intensity) {
  return intensity && *intensity >= 0 && *intensity <= 5 ? *intensity * 20.0 : kNaN;
}

// Reads what both games share first, then the fields that differ by layout. Channels may carry NaN
// for a missing value, while the session input gets such values through finite_or_zero.
void read_physics(AcLayout layout, const PacketFields& p, ValueWriter& out,
                  model::SessionInput& in) {
  read_driving(p, out, in);
  const double fuel = p.f32(12);
  out.set(channel_index("fuel.level"), fuel);
  in.fuel_level = finite_or_zero(fuel);
  out.set(channel_index("motion.gLateral"), p.f32(44));
  out.set(channel_index("motion.gVertical"), p.f32(48));
  out.set(channel_index("motion.gLongitudinal"), p.f32(52));
  for (std::size_t w = 0; w < 4; ++w) {
    // The page holds psi and the channel kPa, hence the factor.
    out.set(kTyrePressure + w, p.f32(88 + 4 * w) * kKpaPerPsi);
    out.set(kWheelSpin + w, p.f32(104 + 4 * w));
    const double tyre = p.f32(152 + 4 * w);
    out.set(kTyreTemp + w, tyre);
    in.tyre_temp[w] = finite_or_zero(tyre);
    out.set(kBrakeTemp + w, p.f32(348 + 4 * w));
  }
  out.set(channel_index("flags.pitLimiter"), flag(nonzero_i32(p, 248)));
  read_air_road_clutch(p, out);
  // The same two aids are floats at 204 and 252 in Assetto Corsa, active when above 0 (NaN
  // compares false), but integers at 672 and 676 in ACC. The layout must therefore be right, as
  // nothing here can detect a wrong one.
  if (layout == AcLayout::Ac) {
    out.set(channel_index("flags.tcsActive"), flag(p.f32(204) > 0));
    out.set(channel_index("flags.absActive"), flag(p.f32(252) > 0));
    out.set(channel_index("car.brakeBias"), brake_bias_percent(p.f32(564)));
  } else {
    read_rpm_limit_water(p, out);
    out.set(channel_index("flags.tcsActive"), flag(nonzero_i32(p, 672)));
    out.set(channel_index("flags.absActive"), flag(nonzero_i32(p, 676)));
  }
}

// ACC: the position of the car slot that holds the player's car id.
void read_player_slot(const PacketFields& g, ValueWriter& out, model::SessionInput& in) {
  const std::int32_t player = g.get_or<std::int32_t>(1216, -1);
  for (std::size_t i = 0; i < kCarSlots; ++i) {
    const auto id = g.get<std::int32_t>(976 + 4 * i);
    if (!id) break;  // this slot and every later one lie past the page's end
    if (*id != player) continue;
    // Ids and positions are parallel arrays: slot 2 has its id at 984 and its coordinates at 280,
    // 284 and 288. The first matching slot ends the search; without a match no position is set.
    const std::size_t at = 256 + 12 * i;
    set_position({g.f32(at), g.f32(at + 4), g.f32(at + 8)}, out, in);
    return;
  }
}

void read_acc_graphics(const PacketFields& g, ValueWriter& out, model::SessionInput& in) {
  out.set(channel_index("race.carCount"), positive_or_nan(g.get_or<std::int32_t>(252, 0)));
  read_player_slot(g, out, in);
  out.set(channel_index("session.flag"),
          session_flag(AcLayout::Acc, g.get_or<std::int32_t>(1224, 0)));
  out.set(channel_index("car.tcLevel"), g.get_or<std::int32_t>(1268, 0));
  out.set(channel_index("car.engineMap"), plus_one(g.get_or<std::int32_t>(1276, 0)));
  out.set(channel_index("car.absLevel"), g.get_or<std::int32_t>(1280, 0));
  out.set(channel_index("fuel.perLapGame"), positive_or_nan(g.f32(1284)));

  // Widened to 64 bits first, because the absolute value of the smallest 32-bit integer does not
  // fit in 32 bits.
  const std::int64_t magnitude = std::llabs(std::int64_t{g.get_or<std::int32_t>(1360, 0)});
  // The sign comes from this separate field, whatever sign the stored number has: 350 with a 0
  // here gives a delta of -350.
  const bool positive = nonzero_i32(g, 1400);
  // Before the lap clock reaches 1 ms the delta is left unset, in the channel and in the session
  // input alike.
  if (g.get_or<std::int32_t>(140, 0) >= 1) {
    const double delta = static_cast<double>(positive ? magnitude : -magnitude);
    out.set(channel_index("delta.game"), delta);
    in.game_delta_ms = delta;
  }
  if (const auto estimated = valid_time(g.get<std::int32_t>(1396)))
    out.set(channel_index("timing.estimatedLapGame"), *estimated);
  // The page tells validity and the session input invalidity, so the value is inverted; an absent
  // field leaves the input as it was.
  if (const auto valid = g.get<std::int32_t>(1408)) in.lap_invalid = *valid == 0;
  out.set(channel_index("fuel.lapsRemainingGame"), positive_or_nan(g.f32(1412)));
  if (const auto grip = g.get<std::int32_t>(1556))
    out.set(channel_index("weather.trackWetness"), wetness_pct(*grip));
  out.set(channel_index("weather.rain"), rain_pct(g.get<std::int32_t>(1560)));
  out.set(channel_index("weather.rainIn10"), rain_pct(g.get<std::int32_t>(1564)));
  out.set(channel_index("weather.rainIn30"), rain_pct(g.get<std::int32_t>(1568)));
  out.set(channel_index("race.gapAhead"), positive_or_nan(g.get_or<std::int32_t>(1580, 0)));
  out.set(channel_index("race.gapBehind"), positive_or_nan(g.get_or<std::int32_t>(1584, 0)));
}

void read_graphics(AcLayout layout, const PacketFields& g, ValueWriter& out,
                   model::SessionInput& in) {
  const std::int32_t status = g.get_or<std::int32_t>(4, 0);
  // Status 3 counts as on track as well as paused, so pausing does not look like leaving the
  // track.
  in.on_track = status == 2 || status == 3;
  in.paused = status == 3;
  const std::int32_t completed = g.get_or<std::int32_t>(132, 0);
  // Completed laps become the running lap: 0 gives 1, and a negative count is lifted to 1 too.
  in.lap_count = std::max(plus_one(completed), 1);
  out.set(channel_index("timing.lapCount"), in.lap_count);
  out.set(channel_index("race.position"), positive_or_nan(g.get_or<std::int32_t>(136, 0)));
  const std::int32_t current = std::max(g.get_or<std::int32_t>(140, 0), 0);
  out.set(channel_index("timing.currentLapTimeGame"), current);
  in.current_lap_ms = current;
  const auto last = valid_time(g.get<std::int32_t>(144));
  if (last) out.set(channel_index("timing.lastLap"), *last);
  // Without a valid last lap the channel stays unset and the session input gets -1, as in the UDP
  // parser.
  in.last_lap_ms = last.value_or(-1);
  if (const auto best = valid_time(g.get<std::int32_t>(148)))
    out.set(channel_index("timing.bestLap"), *best);
  out.set(channel_index("session.timeRemaining"), positive_or_nan(g.f32(152)));
  // The second pit field sits at a different offset in each game; either field being nonzero sets
  // the flag.
  const std::size_t pit_lane = layout == AcLayout::Ac ? 276 : 1236;
  out.set(channel_index("flags.inPitLane"), flag(nonzero_i32(g, 160) || nonzero_i32(g, pit_lane)));
  const std::int32_t total = g.get_or<std::int32_t>(172, 0);
  // A total of 0 or less is NaN in the channel but 0 in the session input.
  out.set(channel_index("timing.totalLaps"), positive_or_nan(total));
  in.total_laps = std::max(total, 0);
  const double progress = g.f32(248);
  if (!std::isnan(progress)) {
    in.lap_fraction = std::clamp(progress, 0.0, 1.0);
    out.set(channel_index("timing.lapProgress"), *in.lap_fraction);
  }
  // The layouts part here: offset 252 is the player's x coordinate in Assetto Corsa but the car
  // count in ACC, whose position has to be found through the car slots.
  if (layout == AcLayout::Ac) {
    set_position({g.f32(252), g.f32(256), g.f32(260)}, out, in);
    out.set(channel_index("session.flag"), session_flag(layout, g.get_or<std::int32_t>(268, 0)));
  } else {
    read_acc_graphics(g, out, in);
  }
}

void read_static(const PacketFields& s, ValueWriter& out, model::SessionInput& in) {
  const std::size_t max_rpm = channel_index("engine.alertRpmMax");
  const std::int32_t static_max = s.get_or<std::int32_t>(412, 0);
  // Only a fallback: a limit that the physics page has already supplied is kept, so this must run
  // after read_physics.
  if (std::isnan(out.get(max_rpm)) && static_max >= 1) out.set(max_rpm, static_max);
  const double capacity = positive_or_nan(s.f32(416));
  out.set(channel_index("fuel.capacity"), capacity);
  in.fuel_capacity = finite_or_zero(capacity);  // 0 when not positive
}

// Skips empty texts, so a name the game has not filled in gives no channel.
void add_text(std::vector<TextChannel>& texts, std::string_view id, std::string text) {
  if (!text.empty()) texts.emplace_back(std::string(id), std::move(text));
}

// In this order: tyre compound, car name and id, track name and id.
std::vector<TextChannel> texts(AcLayout layout, std::span<const std::uint8_t> graphics,
                               std::span<const std::uint8_t> static_page) {
  std::vector<TextChannel> out;
  add_text(out, "tyres.compound", read_utf16z(graphics, 176, kTextUnits));
  std::string car = read_utf16z(static_page, 68, kTextUnits);
  if (!car.empty()) {
    // The display name is made before the id is moved away on the next line; swapping the two
    // would read a moved-from string.
    add_text(out, "vehicle.carName", display_name_from_id(car));
    add_text(out, "vehicle.carId", std::move(car));
  }
  const std::string track = read_utf16z(static_page, 134, kTextUnits);
  if (!track.empty()) {
    // The track layout is read for Assetto Corsa alone; for ACC it stays empty and the track's
    // name and id are made without one.
    const std::string track_layout =
        layout == AcLayout::Ac ? read_utf16z(static_page, 524, kTextUnits) : std::string();
    add_text(out, "session.trackName", track_display_name(track, track_layout));
    add_text(out, "session.trackId", track_id_with_layout(track, track_layout));
  }
  return out;
}

}  // namespace

// Gear and flag together tell three cases apart: neutral is 0 and not in gear, reverse is 0 and in
// gear, and a forward gear is one less than the raw value, so 4 gives 3 and anything above 16
// stays at 15.
AccGear acc_gear(std::optional<std::int32_t> raw) {
  if (!raw || *raw == 1) return {0, false};
  if (*raw <= 0) return {0, true};  // reverse, or a value the game never writes
  return {static_cast<std::uint8_t>(std::min<std::int32_t>(*raw - 1, 15)), true};
}

// The three readers fill one frame through the same writer, and their order matters: read_static
// looks at the RPM limit that read_physics may have left. The texts come straight from the page
// bytes and do not depend on the readers.
GameFrame parse_acc_memory(AcLayout layout, std::span<const std::uint8_t> physics,
                           std::span<const std::uint8_t> graphics,
                           std::span<const std::uint8_t> static_page) {
  GameFrame frame;
  ValueWriter out(frame.values);
  read_physics(layout, PacketFields(physics), out, frame.input);
  read_graphics(layout, PacketFields(graphics), out, frame.input);
  read_static(PacketFields(static_page), out, frame.input);
  frame.meta = texts(layout, graphics, static_page);
  return frame;
}

}  // namespace varnell_core::games::acc
