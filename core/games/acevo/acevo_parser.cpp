// The three AC EVO pages to one game frame.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "games/acc/acc_physics.h"
#include "games/acc/acc_values.h"
#include "games/acevo/acevo_memory.h"
#include "games/bytes.h"
#include "games/display_names.h"
#include "games/packet_fields.h"
#include "normalized/channel_ids.h"

namespace varnell_core::games::acevo {
namespace {

using acc::flag;
using acc::kNaN;
using normalized::channel_index;

// Size of one text field: the track name at 136 ends where the layout begins, 136 + 33 = 169.
constexpr std::size_t kTextBytes = 33;
// Slots in both car arrays: the positions run from 3124 to 3124 + 12 × 60 = 3844, the ids from
// 3940 to 3940 + 16 × 60 = 4900, the full page size.
constexpr std::size_t kCarSlots = 60;
constexpr std::size_t kWheelBlock = 256;  // per-wheel stride of the graphics page

// Only the exact value 1 counts as set; a field past the page's end reads as 0, so not set.
bool byte_is_one(const PacketFields& in, std::size_t offset) {
  return in.get_or<std::uint8_t>(offset, 0) == 1;
}

// The game's flag value as the catalogue's session.flag; 7 and unknown values are absent.
double session_flag(std::int32_t game) {
  // Indexed by the game's value: 1 gives 5, 2 gives 1 and 8 gives 6.
  constexpr std::array<double, 9> kFlags = {0, 5, 1, 7, 4, 2, 9, kNaN, 6};
  return game >= 0 && game < static_cast<std::int32_t>(kFlags.size()) ? kFlags[game] : kNaN;
}

// Shares the ACC readers for the fields both games keep in the same place; only the g-forces and
// wheel spin are read here by offset.
void read_physics(const PacketFields& p, ValueWriter& out, model::SessionInput& in) {
  acc::read_driving(p, out, in);
  // 48 and 52 the other way round from ACC's page.
  out.set(channel_index("motion.gLateral"), p.f32(44));
  out.set(channel_index("motion.gLongitudinal"), p.f32(48));
  out.set(channel_index("motion.gVertical"), p.f32(52));
  for (std::size_t w = 0; w < 4; ++w) out.set(kWheelSpin + w, p.f32(104 + 4 * w));
  acc::read_air_road_clutch(p, out);
  acc::read_rpm_limit_water(p, out);
}

// The position of the first car slot whose two id words equal the player's (0, 0: none).
void read_player_slot(const PacketFields& g, ValueWriter& out, model::SessionInput& in) {
  // The player's id is two 64-bit words, and both must match a slot. Without the zero check below,
  // an id of 0, 0 would match the first zero-filled slot.
  const std::uint64_t hi = g.get_or<std::uint64_t>(24, 0);
  const std::uint64_t lo = g.get_or<std::uint64_t>(32, 0);
  if (hi == 0 && lo == 0) return;
  for (std::size_t i = 0; i < kCarSlots; ++i) {
    const auto a = g.get<std::uint64_t>(3940 + 16 * i);
    const auto b = g.get<std::uint64_t>(3948 + 16 * i);
    if (!a || !b) break;  // this slot and every later one lie past the page's end
    if (*a != hi || *b != lo) continue;
    // Ids and positions are separate arrays with the same slot index: slot 2 has its id at 3972
    // and 3980 and its position at 3148.
    const std::size_t at = 3124 + 12 * i;
    acc::set_position({g.f32(at), g.f32(at + 4), g.f32(at + 8)}, out, in);
    return;
  }
}

void read_graphics(const PacketFields& g, ValueWriter& out, model::SessionInput& in) {
  const std::int32_t status = g.get_or<std::int32_t>(4, 0);
  // Status 3 is paused but still on track; status 2 is on track and running.
  in.on_track = status == 2 || status == 3;
  in.paused = status == 3;
  out.set(channel_index("flags.tcsActive"), flag(byte_is_one(g, 45)));
  out.set(channel_index("flags.absActive"), flag(byte_is_one(g, 46)));
  out.set(channel_index("engine.oilTemp"), g.f32(120));
  out.set(channel_index("engine.oilPressure"), g.f32(124));

  // A negative or missing time becomes 0, so this channel is set on every call.
  const std::int32_t current = std::max(g.get_or<std::int32_t>(188, 0), 0);
  out.set(channel_index("timing.currentLapTimeGame"), current);
  in.current_lap_ms = current;
  const std::int32_t marker = g.get_or<std::int32_t>(2764, 0);
  // The delta counts only once the lap clock has started and the marker is 1 or -1; otherwise both
  // the channel and the input stay untouched. The sign is kept, so -250 passes through as -250.
  if (current >= 1 && (marker == 1 || marker == -1)) {
    const double delta = g.get_or<std::int32_t>(184, 0);
    out.set(channel_index("delta.game"), delta);
    in.game_delta_ms = delta;
  }
  if (const auto estimated = acc::valid_time(g.get<std::int32_t>(192)))
    out.set(channel_index("timing.estimatedLapGame"), *estimated);
  // The channel gets the value as read, while the session input gets it through finite_or_zero.
  const double fuel = g.f32(196);
  out.set(channel_index("fuel.level"), fuel);
  in.fuel_level = acc::finite_or_zero(fuel);
  for (std::size_t w = 0; w < 4; ++w) {
    const std::size_t at = kWheelBlock * w;
    // The page holds psi and the channel kPa: 27.5 psi becomes about 190 kPa.
    out.set(kTyrePressure + w, g.f32(228 + at) * acc::kKpaPerPsi);
    const double tyre = g.f32(232 + at);
    out.set(kTyreTemp + w, tyre);
    in.tyre_temp[w] = acc::finite_or_zero(tyre);
    out.set(kBrakeTemp + w, g.f32(236 + at));
  }
  const double progress = g.f32(1244);
  // std::clamp passes NaN through, so without this check the lap fraction would hold a NaN instead
  // of staying empty. A progress of 1.02 is held at 1.
  if (!std::isnan(progress)) {
    in.lap_fraction = std::clamp(progress, 0.0, 1.0);
    out.set(channel_index("timing.lapProgress"), *in.lap_fraction);
  }
  out.set(channel_index("fuel.perLapGame"), acc::positive_or_nan(g.f32(1460)));
  out.set(channel_index("fuel.lapsRemainingGame"), acc::positive_or_nan(g.f32(1464)));
  out.set(channel_index("car.tcLevel"), g.get_or<std::int8_t>(1872, 0));
  out.set(channel_index("car.absLevel"), g.get_or<std::int8_t>(1874, 0));
  out.set(channel_index("car.brakeBias"), acc::brake_bias_percent(g.f32(1880)));
  // The page counts engine maps from 0 and the channel from 1, so a raw 0 shows as map 1. The TC
  // and ABS levels are not shifted.
  out.set(channel_index("car.engineMap"), g.get_or<std::int8_t>(1884, 0) + 1);
  out.set(channel_index("flags.pitLimiter"), flag(byte_is_one(g, 1910)));

  // The page holds one less than the current lap: 4 gives lap 5. Negative and missing counts are
  // raised to 0 first, giving lap 1.
  in.lap_count = acc::plus_one(std::max(g.get_or<std::int32_t>(2384, 0), 0));
  out.set(channel_index("timing.lapCount"), in.lap_count);
  // Position 0 and car count 0 stand for no value and leave their channels unset.
  const std::uint32_t position = g.get_or<std::uint32_t>(2388, 0);
  if (position != 0) out.set(channel_index("race.position"), position);
  const std::uint32_t cars = g.get_or<std::uint32_t>(2392, 0);
  if (cars != 0) out.set(channel_index("race.carCount"), cars);
  const auto last = acc::valid_time(g.get<std::int32_t>(2396));
  if (last) out.set(channel_index("timing.lastLap"), *last);
  // The input uses -1 for no last lap, while the channel is simply left unset.
  in.last_lap_ms = last.value_or(-1);
  if (const auto best = acc::valid_time(g.get<std::int32_t>(2400)))
    out.set(channel_index("timing.bestLap"), *best);
  // The fallback of -1 lies outside the flag table, so a missing field makes the flag absent; 0
  // would be a real table entry.
  out.set(channel_index("session.flag"), session_flag(g.get_or<std::int32_t>(2404, -1)));
  if (const auto left = acc::valid_time(g.get<std::int32_t>(2524)))
    out.set(channel_index("session.timeRemaining"), *left);
  const std::int32_t total = g.get_or<std::int32_t>(2544, 0);
  if (total >= 1) out.set(channel_index("timing.totalLaps"), total);
  in.total_laps = std::max(total, 0);
  out.set(channel_index("flags.inPitLane"), flag(byte_is_one(g, 3119) || byte_is_one(g, 3120)));
  // The byte is 1 for a valid lap, so the fallback of 1 keeps a missing field from marking the lap
  // invalid.
  in.lap_invalid = g.get_or<std::uint8_t>(3121, 1) == 0;
  read_player_slot(g, out, in);
  // Seconds to milliseconds: 1.5 becomes 1500.
  out.set(channel_index("race.gapAhead"), acc::positive_or_nan(g.f32(3844) * 1000));
  out.set(channel_index("race.gapBehind"), acc::positive_or_nan(g.f32(3848) * 1000));
  const double capacity = acc::positive_or_nan(g.f32(3928));
  out.set(channel_index("fuel.capacity"), capacity);
  in.fuel_capacity = acc::finite_or_zero(capacity);  // 0 when not positive
}

// An empty text adds no entry, so a reader of the list finds the id missing, not blank.
void add_text(std::vector<TextChannel>& texts, std::string_view id, std::string text) {
  if (!text.empty()) texts.emplace_back(std::string(id), std::move(text));
}

// In this order: car name and id, tyre compound, track name and id.
std::vector<TextChannel> texts(std::span<const std::uint8_t> graphics,
                               std::span<const std::uint8_t> static_page) {
  std::vector<TextChannel> out;
  std::string car = read_utf8z(graphics, 3086, kTextBytes);
  if (!car.empty()) {
    // The name must be made before the next line moves the id out of car.
    add_text(out, "vehicle.carName", display_name_from_id(car));
    add_text(out, "vehicle.carId", std::move(car));
  }
  add_text(out, "tyres.compound", read_utf8z(graphics, 256, kTextBytes));
  const std::string track = read_utf8z(static_page, 136, kTextBytes);
  if (!track.empty()) {
    // The layout matters only with a track, as it refines both the display name and the id.
    const std::string layout = read_utf8z(static_page, 169, kTextBytes);
    add_text(out, "session.trackName", track_display_name(track, layout));
    add_text(out, "session.trackId", track_id_with_layout(track, layout));
  }
  return out;
}

}  // namespace

GameFrame parse_acevo_memory(std::span<const std::uint8_t> physics,
                             std::span<const std::uint8_t> graphics,
                             std::span<const std::uint8_t> static_page) {
  GameFrame frame;
  // The graphics minimum of 3,940 bytes ends just before the slot ids. All fields at fixed offsets
  // fit in it, and a page of that length only lacks the player's position.
  if (physics.size() < kAcevoPhysicsSize || graphics.size() < kAcevoGraphicsMinSize ||
      static_page.size() < kAcevoStaticSize)
    return frame;
  // Both page readers write through this one writer into the frame's values and fill the same
  // session input.
  ValueWriter out(frame.values);
  read_physics(PacketFields(physics), out, frame.input);
  read_graphics(PacketFields(graphics), out, frame.input);
  frame.meta = texts(graphics, static_page);
  return frame;
}

}  // namespace varnell_core::games::acevo
