/*
 * Writes one demo step as Forza datagrams by putting little-endian values at fixed byte offsets.
 * forza_datagram fills the Motorsport layout and both public encoders start from it: one sends it
 * as it is, the other copies its sled and its shifted dash into a Horizon buffer. The offsets have
 * to agree with those parse_forza_packet reads, or the demo would show wrong values.
 */
#include "games/forza/demo/forza_demo_packets.h"

#include <algorithm>
#include <array>

#include "games/forza/forza_packet.h"
#include "gt7/protocol/raw/byte_order.h"

namespace varnell_core::games::forza::demo {
namespace {

using gt7::protocol::raw::store_le;

// `value` within [0, max], truncated; NaN and negatives give 0.
template <class T>
T clamped(double value, double max) {
  // The negated test also catches NaN, which a plain value <= 0 would let through to a cast that
  // is undefined for it.
  if (!(value > 0)) return 0;
  return static_cast<T>(std::min(value, max));
}

// ms as s when positive, else 0.
float seconds_or_zero(double ms) { return ms > 0 ? static_cast<float>(ms / 1000) : 0.0F; }

std::vector<std::uint8_t> forza_datagram(const demo_car::DemoStep& step) {
  const auto& car = step.car;
  std::vector<std::uint8_t> d(kForzaTrackDashSize, 0);
  const auto put = [&d](std::size_t offset, auto value) { store_le(d.data() + offset, value); };
  const double t = step.elapsed_ms;
  put(0, std::int32_t{1});  // race on
  put(4, clamped<std::uint32_t>(t, 4294967295.0));
  put(8, static_cast<float>(car.rpm_alert_max + 500));
  put(12, 900.0F);  // idle rpm
  put(16, car.engine_rpm);
  put(20, 3.0F);
  put(24, 0.2F);
  put(28, -4.0F);
  for (std::size_t i = 0; i < 3; ++i) put(44 + 4 * i, car.angular_velocity[i]);
  for (std::size_t w = 0; w < 4; ++w) put(100 + 4 * w, car.wheel_angular_velocity[w]);
  put(212, kDemoForzaCar);
  put(216, std::int32_t{5});    // car class
  put(220, std::int32_t{800});  // performance index
  put(224, std::int32_t{1});    // drivetrain
  put(228, std::int32_t{6});    // cylinders
  for (std::size_t i = 0; i < 3; ++i) put(232 + 4 * i, car.position[i]);
  put(244, car.speed);
  // The parser reads tyre temperatures as Fahrenheit: 80 °C goes out as 80 * 9 / 5 + 32 = 176.
  for (std::size_t w = 0; w < 4; ++w) put(256 + 4 * w, car.tyre_temp[w] * 9.0F / 5.0F + 32.0F);
  put(272, 7.25F);  // boost, psi
  put(276, car.fuel_capacity > 0 ? car.fuel_level / car.fuel_capacity : 0.0F);
  put(284, seconds_or_zero(car.best_lap_ms));
  put(288, seconds_or_zero(car.last_lap_ms));
  const auto current = demo_car::demo_current_lap_ms(car);
  put(292, current ? static_cast<float>(std::max(*current, 0.0) / 1000) : 0.0F);
  put(296, static_cast<float>(t / 1000));
  // The wire counts laps from 0 and the parser adds 1 again: lap 3 is sent as 2. Lap counts of 0
  // and below are sent as 0, like lap 1.
  put(300, static_cast<std::uint16_t>(
               clamped<std::uint16_t>(std::max<int>(car.lap_count, 1) - 1, 65535)));
  put(302, std::uint8_t{3});  // race position
  put(303, car.throttle);
  put(304, car.brake);
  // The mask keeps the byte within 0-15, where the parser takes 0 as reverse and 11 and above as
  // neutral.
  put(307, static_cast<std::uint8_t>(car.gear & 15));
  put(308, std::int8_t{10});  // steering
  constexpr std::array<float, 4> kWear = {0.05F, 0.06F, 0.07F, 0.08F};
  for (std::size_t w = 0; w < 4; ++w) put(311 + 4 * w, kWear[w]);
  put(327, kDemoForzaTrack);
  return d;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> encode_demo_forza_packet(const demo_car::DemoStep& step) {
  std::vector<std::vector<std::uint8_t>> out;
  out.push_back(forza_datagram(step));
  return out;
}

std::vector<std::vector<std::uint8_t>> encode_demo_fh_packet(const demo_car::DemoStep& step) {
  const auto forza = forza_datagram(step);
  std::vector<std::uint8_t> d(kForzaHorizonSize, 0);
  std::copy_n(forza.begin(), kForzaSledSize, d.begin());
  // Bytes 232-243 lie between sled and dash in this layout only; the eight after this value stay
  // 0.
  store_le(d.data() + 232, std::uint32_t{3});
  // The dash part moves 12 bytes on: 232-310 of the Motorsport layout land at 244-322.
  std::copy(forza.begin() + 232, forza.begin() + 311, d.begin() + 244);
  std::vector<std::vector<std::uint8_t>> out;
  out.push_back(std::move(d));
  return out;
}

}  // namespace varnell_core::games::forza::demo
