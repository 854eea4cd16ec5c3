/*
 * Turns Assetto Corsa's UDP datagrams into game frames, telling them apart by their exact length.
 * A handshake answer stores the names and the text channels made from them in the caller's state
 * and gives no frame. A car-information datagram gives a frame with channel values, the session
 * input and a copy of those stored texts. Frames that arrive before a handshake answer are still
 * produced, only with whatever texts the state holds, none at first.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "games/ac/ac_udp.h"
#include "games/bytes.h"
#include "games/display_names.h"
#include "games/packet_fields.h"
#include "normalized/channel_ids.h"
#include "util/nan.h"

namespace varnell_core::games::ac {
namespace {

using normalized::channel_index;

using util::kNaN;
constexpr std::uint8_t kMaxGear = 15;

// The index of the first wheel's channel; the readers add 0 to 3 to it, so the four wheel channels
// must follow one another in the catalogue.
constexpr std::size_t kTyreRadius = wheel_channels("tyres.fl.radius", "tyres.rr.radius");
constexpr std::size_t kRideHeight = wheel_channels("suspension.fl.height", "suspension.rr.height");

// 1 when the byte is not 0, else 0; NaN when absent.
double flag(const PacketFields& in, std::size_t offset) {
  const auto v = in.get<std::uint8_t>(offset);
  return v ? (*v != 0 ? 1 : 0) : kNaN;
}

// A pedal fraction clamped to 0..1; NaN stays NaN.
double pedal(double fraction) {
  return std::isnan(fraction) ? kNaN : std::clamp(fraction, 0.0, 1.0);
}

// Expects a value already clamped by pedal(). 0.5 gives 127.5 and so 127; NaN becomes 0 because
// converting it to an integer is undefined.
std::uint8_t pedal_byte(double clamped) {
  return std::isnan(clamped) ? 0 : static_cast<std::uint8_t>(std::trunc(clamped * 255));
}

// AC's gear 0 reverse, 1 neutral, 2 first: the catalogue's 0 for reverse and neutral.
std::uint8_t mapped_gear(std::int32_t g) {
  if (g <= 1) return 0;
  return static_cast<std::uint8_t>(std::min<std::int64_t>(std::int64_t{g} - 1, kMaxGear));
}

// An empty text is left out altogether, so its channel is absent and not blank.
void add_text(std::vector<TextChannel>& texts, std::string_view key, std::string text) {
  if (!text.empty()) texts.emplace_back(std::string(key), std::move(text));
}

// In this order: the car's display name and id, the track's display name and id.
std::vector<TextChannel> name_texts(const AcUdpState& s) {
  std::vector<TextChannel> texts;
  if (!s.car_name.empty()) {
    add_text(texts, "vehicle.carName", display_name_from_id(s.car_name));
    add_text(texts, "vehicle.carId", s.car_name);
  }
  if (!s.track_name.empty()) {
    add_text(texts, "session.trackName", track_display_name(s.track_name, s.track_config));
    add_text(texts, "session.trackId", track_id_with_layout(s.track_name, s.track_config));
  }
  return texts;
}

// Each name field is 50 UTF-16 units, or 100 bytes; eight other bytes lie between the driver and
// the track, and the last field ends at 308 + 100 = 408. The texts are built last because they are
// made from the names just stored.
void read_handshake(std::span<const std::uint8_t> datagram, AcUdpState& state) {
  const auto name = [&](std::size_t offset) {
    return read_utf16z(datagram, offset, kAcNameUnits, true, u'%');
  };
  state.car_name = name(0);
  state.driver_name = name(100);
  state.track_name = name(208);
  state.track_config = name(308);
  state.handshake_seen = true;
  state.texts = name_texts(state);
}

GameFrame car_information(const PacketFields& in, const AcUdpState& state) {
  GameFrame frame;
  ValueWriter out(frame.values);
  const double speed = in.f32(16);
  const double rpm = in.f32(68);
  out.set(channel_index("vehicle.speed"), speed);
  out.set(channel_index("flags.absActive"), flag(in, 21));
  out.set(channel_index("flags.tcsActive"), flag(in, 22));
  out.set(channel_index("flags.inPitLane"), flag(in, 24));
  out.set(channel_index("flags.pitLimiter"), flag(in, 25));
  out.set(channel_index("motion.gVertical"), in.f32(28));
  out.set(channel_index("motion.gLateral"), in.f32(32));
  out.set(channel_index("motion.gLongitudinal"), in.f32(36));
  out.set(channel_index("engine.rpm"), rpm);
  for (std::size_t w = 0; w < 4; ++w) {
    out.set(kWheelSpin + w, in.f32(84 + 4 * w));
    out.set(kTyreRadius + w, in.f32(260 + 4 * w));
    out.set(kRideHeight + w, in.f32(292 + 4 * w));
  }
  const std::array<double, 3> position = {in.f32(316), in.f32(320), in.f32(324)};
  out.set(channel_index("motion.position.x"), position[0]);
  out.set(channel_index("motion.position.y"), position[1]);
  out.set(channel_index("motion.position.z"), position[2]);

  model::SessionInput& input = frame.input;
  // Receiving car information counts as being on track; no field of the datagram is consulted for
  // it.
  input.on_track = true;
  if (const auto lap_ms = in.get<std::int32_t>(40)) {
    out.set(channel_index("timing.currentLapTimeGame"), *lap_ms);
    input.current_lap_ms = *lap_ms;
  }
  const std::int32_t last = in.get<std::int32_t>(44).value_or(0);
  const std::int32_t best = in.get<std::int32_t>(48).value_or(0);
  if (last > 0) out.set(channel_index("timing.lastLap"), last);
  if (best > 0) out.set(channel_index("timing.bestLap"), best);
  // A time of 0 or less means no lap yet: the channels stay unset and the session input gets -1.
  input.last_lap_ms = last > 0 ? last : -1;
  if (const auto laps = in.get<std::int32_t>(52)) {
    // The game counts completed laps, the frame the running one, so 0 gives lap 1. The sum is made
    // in 64 bits because the largest 32-bit count plus one would overflow.
    const std::int64_t count = std::int64_t{std::max(*laps, 0)} + 1;
    input.lap_count = static_cast<std::int32_t>(
        std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
    out.set(channel_index("timing.lapCount"), input.lap_count);
  }

  // Clamped once, then used on two scales: 0.5 becomes 50 percent in the channel and 127 in the
  // session input.
  const double gas = pedal(in.f32(56));
  const double brake = pedal(in.f32(60));
  out.set(channel_index("inputs.throttle"), gas * 100);
  out.set(channel_index("inputs.brake"), brake * 100);
  out.set(channel_index("inputs.clutch"), pedal(in.f32(64)) * 100);
  input.throttle = pedal_byte(gas);
  input.brake = pedal_byte(brake);

  if (const auto g = in.get<std::int32_t>(76)) {
    input.gear = mapped_gear(*g);
    out.set(channel_index("transmission.gear"), input.gear);
    // Reverse and neutral share gear 0, and this flag separates them: only the raw value 1,
    // neutral, clears it.
    out.set(channel_index("flags.inGear"), *g == 1 ? 0 : 1);
  }
  const double progress = in.f32(308);
  // With NaN the lap fraction stays unset, so a missing progress is not mistaken for the start
  // line.
  if (!std::isnan(progress)) {
    input.lap_fraction = std::clamp(progress, 0.0, 1.0);
    out.set(channel_index("timing.lapProgress"), *input.lap_fraction);
  }
  input.speed = static_cast<float>(speed);
  input.rpm = static_cast<float>(rpm);
  input.position =
      std::array<float, 3>{static_cast<float>(position[0]), static_cast<float>(position[1]),
                           static_cast<float>(position[2])};

  frame.meta = state.texts;
  return frame;
}

}  // namespace

std::optional<GameFrame> parse_ac_packet(AcUdpState& state,
                                         std::span<const std::uint8_t> datagram) {
  if (datagram.size() == kAcHandshakeAnswerSize) {
    read_handshake(datagram, state);
    return std::nullopt;
  }
  if (datagram.size() != kAcCarInfoSize) return std::nullopt;
  const PacketFields in(datagram);
  // An empty optional never equals a value, so a field that could not be read is rejected here
  // too.
  if (in.get<std::uint8_t>(0) != 'a' || in.get<std::uint32_t>(4) != kAcCarInfoSize)
    return std::nullopt;
  return car_information(in, state);
}

}  // namespace varnell_core::games::ac
