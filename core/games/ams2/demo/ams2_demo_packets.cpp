/*
 * Builds the datagrams of one demo step by writing made-up race values at fixed byte offsets of
 * zero-filled buffers. Each builder makes a Datagram, whose constructor writes the header, then
 * puts its own fields from byte 12 on and gives the bytes away with take. encode_demo_ams2_packets
 * lists the builders and leaves the choice for a step to demo_datagrams. The builders keep nothing
 * between calls, but must agree on the same three participants, whose indexes 0, 1 and 2 recur in
 * several packets.
 */
#include "games/ams2/demo/ams2_demo_packets.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "games/ams2/ams2_wire.h"
#include "games/demo_car/demo_datagram.h"

namespace varnell_core::games::ams2::demo {
namespace {

// Timings, time statistics and participants packets all carry this one value, so they stay in
// agreement.
constexpr std::uint32_t kDemoTimestamp = 7;  // participants-changed timestamp, never changes

// A zero-filled datagram with the header written.
class Datagram : public demo_car::DemoDatagram {
 public:
  // The size has to be one that size_accepted lists for this type, or ams2_packet_header drops the
  // datagram.
  Datagram(Ams2PacketType type, std::size_t size, std::uint32_t n) : DemoDatagram(size) {
    put<std::uint32_t>(0, n);
    put<std::uint32_t>(4, n);
    put<std::uint8_t>(8, 1);  // partial packet index
    put<std::uint8_t>(9, 1);  // partial packet count
    put<std::uint8_t>(10, static_cast<std::uint8_t>(type));
    put<std::uint8_t>(11, 2);  // protocol version
  }
};

// `value` limited to [min, max] and truncated; NaN gives 0.
template <class T>
T limited(double value, double min, double max) {
  // std::clamp lets NaN through, and casting NaN to an integer is undefined, so it is caught
  // first.
  if (std::isnan(value)) return 0;
  return static_cast<T>(std::clamp(value, min, max));
}

// A lap time in ms as seconds, negative (none) as 0.
float seconds_of(std::int32_t ms) { return static_cast<float>(std::max(ms, 0) / 1000.0); }

std::vector<std::uint8_t> telemetry(const demo_car::DemoStep& step) {
  const auto& car = step.car;
  Datagram d(Ams2PacketType::Telemetry, kAms2TelemetrySize, step.step);
  d.put<std::uint8_t>(12, 0);  // viewed participant
  d.put<std::uint8_t>(13, car.throttle).put<std::uint8_t>(14, car.brake);
  d.put<std::uint8_t>(15, 244).put<std::uint8_t>(16, 0);
  d.put<std::uint8_t>(17, 2);
  d.put<std::int16_t>(18, limited<std::int16_t>(car.oil_temp, -32768, 32767));
  d.put<std::uint16_t>(20, 350);
  d.put<std::int16_t>(22, limited<std::int16_t>(car.water_temp, -32768, 32767));
  // The capacity travels as whole units and the level as a share of it. Dividing by the truncated
  // value keeps the product right: 100.5 becomes 100, a level of 50 is sent as 0.5, and 100 * 0.5
  // gives 50 again. A capacity of 0 sends 0 instead of dividing by it.
  const auto capacity = limited<std::uint8_t>(car.fuel_capacity, 0, 255);
  d.put<std::uint8_t>(28, capacity);
  d.put<std::uint8_t>(29, car.brake).put<std::uint8_t>(30, car.throttle).put<std::uint8_t>(31, 0);
  d.put<float>(32, capacity == 0 ? 0.0F : car.fuel_level / capacity);
  d.put<float>(36, car.speed);
  d.put<std::uint16_t>(40, limited<std::uint16_t>(car.engine_rpm, 0, 65535));
  d.put<std::uint16_t>(42, car.rpm_alert_max);
  d.put<std::uint8_t>(44, 244);
  // The gear takes the low four bits and 6 the high four: gear 3 gives 3 + 96 = 99.
  d.put<std::uint8_t>(45, static_cast<std::uint8_t>((car.gear & 15) | (6 << 4)));
  for (std::size_t i = 0; i < 3; ++i) {
    d.put<float>(76 + 4 * i, car.velocity[i]);
    d.put<float>(88 + 4 * i, car.angular_velocity[i]);
    d.put<float>(542 + 4 * i, car.position[i]);
  }
  // Each tyre temperature is sent twice, truncated in °C and rounded in kelvin: 80.6 °C becomes 80
  // and, from 353.75, 354. The values at 196 and 208 differ per wheel, so the wheels can be told
  // apart.
  for (std::size_t w = 0; w < 4; ++w) {
    const double temp = car.tyre_temp[w];
    d.put<std::uint8_t>(176 + w, limited<std::uint8_t>(temp, 0, 255));
    d.put<std::uint8_t>(196 + w, static_cast<std::uint8_t>(20 + w));
    d.put<std::int16_t>(208 + 2 * w, static_cast<std::int16_t>(400 + 10 * w));
    d.put<std::uint16_t>(216 + 2 * w, limited<std::uint16_t>(std::round(temp + 273.15), 0, 65535));
  }
  d.text(378, "Slick Medium");
  d.put<std::uint8_t>(554, 143);
  // These four bytes end at 559, the full telemetry size; the 556-byte form has no room for them.
  d.put<std::uint32_t>(555, step.step * 10U);
  return d.take();
}

std::vector<std::uint8_t> timings(const demo_car::DemoStep& step) {
  const auto& car = step.car;
  Datagram d(Ams2PacketType::Timings, kAms2TimingsSize, step.step);
  d.put<std::int8_t>(12, 3);
  d.put<std::uint32_t>(13, kDemoTimestamp);
  d.put<float>(17, 1800.0F).put<float>(21, 0.9F).put<float>(25, 0.6F);
  d.put<std::int16_t>(1057, 0);
  const auto current = demo_car::demo_current_lap_ms(car);
  // Record 0 is the player in second place; record 1 leads, record 2 is third.
  constexpr std::size_t kRecord0 = 33, kRecord1 = 65, kRecord2 = 97;
  d.put<std::uint16_t>(kRecord0 + 12, limited<std::uint16_t>(step.lap_distance_m, 0, 65535));
  // The byte at +14 is 128 plus the race position: 130 for second, 129 for the leader and 131 for
  // third.
  d.put<std::uint8_t>(kRecord0 + 14, 130).put<std::uint8_t>(kRecord0 + 16, 1);
  d.put<std::uint8_t>(kRecord0 + 20, 2);
  // The lap number is kept at 1 or more, so a count of 0 before the first lap is still sent as lap
  // 1.
  d.put<std::uint8_t>(kRecord0 + 21, limited<std::uint8_t>(car.lap_count, 1, 255));
  // A lap time that is absent or not above 0 goes out as 0.
  d.put<float>(kRecord0 + 22, current && *current > 0 ? static_cast<float>(*current / 1000) : 0.0F);
  d.put<std::int16_t>(kRecord0 + 30, 0);
  d.put<std::uint8_t>(kRecord1 + 14, 129).put<std::int16_t>(kRecord1 + 30, 1);
  d.put<std::uint8_t>(kRecord2 + 14, 131).put<std::int16_t>(kRecord2 + 30, 2);
  return d.take();
}

std::vector<std::uint8_t> race_definition(const demo_car::DemoStep& step) {
  Datagram d(Ams2PacketType::RaceDefinition, kAms2RaceDefinitionSize, step.step);
  d.put<float>(16, seconds_of(step.car.best_lap_ms));
  d.put<float>(44, static_cast<float>(step.lap_length_m));
  d.text(48, "demo").text(176, "Demo Circuit").text(240, "GP");
  // A negative lap total becomes 0, which the parser state reads as unknown.
  d.put<std::int16_t>(304, std::max<std::int16_t>(step.car.total_laps, 0));
  return d.take();
}

std::vector<std::uint8_t> game_state(const demo_car::DemoStep& step) {
  Datagram d(Ams2PacketType::GameState, kAms2GameStateSize, step.step);
  d.put<std::uint16_t>(12, 1500);
  // The two states share a byte, session in the high four bits: 5 * 16 + 2 = 82.
  d.put<std::uint8_t>(14, 82);  // playing (2), race (5)
  d.put<std::int8_t>(15, 22).put<std::int8_t>(16, 31).put<std::uint8_t>(17, 0);
  return d.take();
}

std::vector<std::uint8_t> time_stats(const demo_car::DemoStep& step) {
  Datagram d(Ams2PacketType::TimeStats, kAms2TimeStatsSize, step.step);
  d.put<std::uint32_t>(12, kDemoTimestamp);
  d.put<float>(16, seconds_of(step.car.best_lap_ms));
  d.put<float>(20, seconds_of(step.car.last_lap_ms));
  // Records of 32 bytes again, each ending in its participant index, in the same order as in the
  // timings.
  d.put<std::int16_t>(44, 0).put<std::int16_t>(76, 1).put<std::int16_t>(108, 2);
  return d.take();
}

std::vector<std::uint8_t> participants(const demo_car::DemoStep& step) {
  Datagram d(Ams2PacketType::Participants, kAms2ParticipantsSize, step.step);
  d.put<std::uint32_t>(12, kDemoTimestamp);
  d.text(16, "Demo Driver").text(80, "A. Costa").text(144, "C. Moreau");
  // Name k belongs to the index in slot k. The 13 slots without a name get -1, because a zero left
  // there would point at participant 0.
  for (std::size_t k = 0; k < 16; ++k)
    d.put<std::int16_t>(1104 + 2 * k, k < 3 ? static_cast<std::int16_t>(k) : std::int16_t{-1});
  return d.take();
}

std::vector<std::uint8_t> vehicle_names(const demo_car::DemoStep& step) {
  Datagram d(Ams2PacketType::VehicleNames, kAms2VehicleNamesSize, step.step);
  d.put<std::int16_t>(12, 0).text(20, "Demo GT3");
  return d.take();
}

}  // namespace

std::vector<std::vector<std::uint8_t>> encode_demo_ams2_packets(const demo_car::DemoStep& step) {
  // A new packet type needs a builder function and a place in one of these two lists.
  static constexpr demo_car::DemoPacket kEveryStep[] = {telemetry, timings};
  static constexpr demo_car::DemoPacket kNowAndThen[] = {race_definition, game_state, time_stats,
                                                         participants, vehicle_names};
  return demo_car::demo_datagrams(step, kEveryStep, kNowAndThen);
}

}  // namespace varnell_core::games::ams2::demo
