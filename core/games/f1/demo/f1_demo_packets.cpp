/*
 * Encodes one demo step as F1 datagrams. Each writer makes a zero-filled datagram whose
 * constructor has already written the common header, puts the step's car values and some fixed
 * ones at byte offsets, and moves the bytes out with take(), after which the datagram is spent.
 * The writers keep nothing between calls, so the same step gives the same bytes. The function at
 * the end groups the writers into those sent on each step and those sent now and then.
 */
#include "games/f1/demo/f1_demo_packets.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "games/demo_car/demo_datagram.h"
#include "games/f1/f1_wire.h"

namespace varnell_core::games::f1::demo {
namespace {

// A zero-filled datagram of the packet's size with its header written.
class Datagram : public demo_car::DemoDatagram {
 public:
  // The base needs the size before this object exists, which is why size_of is static. The header
  // fills bytes 0 to 28, so packet data starts at 29.
  Datagram(F1PacketId id, const demo_car::DemoStep& step) : DemoDatagram(size_of(id)) {
    put<std::uint16_t>(0, kF1PacketFormat);
    put<std::uint8_t>(2, 25);  // game year
    put<std::uint8_t>(3, 1);   // major version
    put<std::uint8_t>(4, 18);  // minor version
    put<std::uint8_t>(5, 1);   // packet version
    put<std::uint8_t>(6, static_cast<std::uint8_t>(id));
    put<std::uint64_t>(7, kDemoF1SessionUid);
    put<float>(15, static_cast<float>(step.elapsed_ms / 1000));
    put<std::uint32_t>(19, step.step);  // frame identifier
    put<std::uint32_t>(23, step.step);  // overall frame identifier
    put<std::uint8_t>(27, 0);           // player car index
    put<std::uint8_t>(28, 255);         // no secondary player
  }

 private:
  static std::size_t size_of(F1PacketId id) {
    for (const F1PacketKind& kind : kF1PacketKinds)
      if (kind.id == id) return kind.size;
    // An id missing from the table gives an empty datagram, into which every put writes nothing.
    return 0;
  }
};

// `value` clamped to [0, max] and truncated; NaN gives 0.
template <class T>
T clamped(double value, double max) {
  if (!(value > 0)) return 0;
  // The upper bound must fit T: converting a floating-point value outside the target's range is
  // undefined in C++.
  return static_cast<T>(std::min(value, max));
}

std::uint8_t lap_number(const gt7::protocol::raw::Gt7Packet& car) {
  // Counts below 2, including those before the first lap, are sent as lap 1; a count of 300 is
  // sent as 255.
  return car.lap_count >= 2 ? clamped<std::uint8_t>(car.lap_count, 255) : 1;
}

std::vector<std::uint8_t> motion(const demo_car::DemoStep& step) {
  const auto& car = step.car;
  Datagram d(F1PacketId::Motion, step);
  // Three floats each: the position lies at 29, 33 and 37, the velocity at 41, 45 and 49.
  for (std::size_t i = 0; i < 3; ++i) {
    d.put<float>(29 + 4 * i, car.position[i]);
    d.put<float>(41 + 4 * i, car.velocity[i]);
  }
  d.put<float>(65, 0.4F).put<float>(69, -0.1F).put<float>(73, 1.0F);
  return d.take();
}

std::vector<std::uint8_t> lap_data(const demo_car::DemoStep& step) {
  const auto& car = step.car;
  const std::uint8_t n = lap_number(car);
  const auto current = demo_car::demo_current_lap_ms(car);
  Datagram d(F1PacketId::LapData, step);
  // The source is signed and not positive without a finished lap; the test keeps such a value from
  // wrapping into a huge unsigned time.
  d.put<std::uint32_t>(29, car.last_lap_ms > 0 ? static_cast<std::uint32_t>(car.last_lap_ms) : 0);
  // Without a running lap 0 is sent; the bound is the largest 32-bit value.
  d.put<std::uint32_t>(33, current ? clamped<std::uint32_t>(*current, 4294967295.0) : 0);
  d.put<std::uint16_t>(43, 1200).put<std::uint8_t>(45, 0);  // to the car in front
  d.put<std::uint16_t>(46, 1200).put<std::uint8_t>(48, 0);  // to the leader
  d.put<float>(49, static_cast<float>(step.lap_distance_m));
  d.put<float>(53, static_cast<float>(step.lap_distance_m));
  // Car 0 (the player) second, car 1 leading, car 2 third.
  d.put<std::uint8_t>(61, 2).put<std::uint8_t>(62, n);
  d.put<std::uint8_t>(73, 4).put<std::uint8_t>(74, 2);
  // Car blocks are 57 bytes apart, so 61, 118 and 175 are the same field of cars 0, 1 and 2, and
  // so are 73, 130 and 187.
  d.put<std::uint8_t>(118, 1).put<std::uint8_t>(119, n);
  d.put<std::uint8_t>(130, 4).put<std::uint8_t>(131, 2);
  // The field of offset 43 two blocks on (43 + 2 × 57): car 2 gets a gap of 800 to the car in
  // front.
  d.put<std::uint16_t>(157, 800);
  d.put<std::uint8_t>(175, 3).put<std::uint8_t>(176, n);
  d.put<std::uint8_t>(187, 4).put<std::uint8_t>(188, 2);
  // The first byte after the car blocks: 29 + 22 × 57 = 1283.
  d.put<std::uint8_t>(1283, 255).put<std::uint8_t>(1284, 255);  // no time-trial cars
  return d.take();
}

std::vector<std::uint8_t> car_telemetry(const demo_car::DemoStep& step) {
  const auto& car = step.car;
  const double rpm = car.engine_rpm;
  const double max_rpm = car.rpm_alert_max;
  // Only the low four bits hold the gear that is sent.
  const std::uint8_t gear = car.gear & 15;
  Datagram d(F1PacketId::CarTelemetry, step);
  // From m/s to whole km/h: 50 m/s gives 180. Rounded first, because clamped truncates.
  d.put<std::uint16_t>(29, clamped<std::uint16_t>(std::round(3.6 * car.speed), 65535));
  d.put<float>(31, static_cast<float>(car.throttle / 255.0));
  d.put<float>(35, 0.0F);
  d.put<float>(39, static_cast<float>(car.brake / 255.0));
  d.put<std::uint8_t>(43, 0).put<std::uint8_t>(44, gear);
  d.put<std::uint16_t>(45, clamped<std::uint16_t>(rpm, 65535));
  d.put<std::uint8_t>(47, 0);
  // Percent of the alert speed: 6000 of 8000 rpm gives 75. The lower bound of 1 keeps a zero alert
  // speed from dividing by zero.
  d.put<std::uint8_t>(48, clamped<std::uint8_t>(rpm / std::max(max_rpm, 1.0) * 100, 100));
  // Wire order RL RR FL FR; the packet's tyres are FL FR RL RR.
  constexpr std::array<std::size_t, 4> kWire = {2, 3, 0, 1};
  // For w = 0 (RL) this reads tyre_temp[2]. At 80 degrees it writes 480 as a 16-bit value, then 80
  // and 88 as single bytes, hence the offset steps of 2 and 1.
  for (std::size_t w = 0; w < 4; ++w) {
    const double temp = car.tyre_temp[kWire[w]];
    d.put<std::uint16_t>(51 + 2 * w, clamped<std::uint16_t>(6 * temp, 65535));
    d.put<std::uint8_t>(59 + w, clamped<std::uint8_t>(temp, 255));
    d.put<std::uint8_t>(63 + w, clamped<std::uint8_t>(temp + 8, 255));
  }
  d.put<std::uint16_t>(67, 110);  // engine temperature
  d.put<float>(69, 22.0F).put<float>(73, 22.0F).put<float>(77, 24.5F).put<float>(81, 24.5F);
  d.put<std::uint8_t>(1349, 255).put<std::uint8_t>(1350, 255);
  // A higher gear is suggested only above 95 percent of the alert speed: with 8000 that is above
  // 7600 rpm, where third gear suggests 4. Otherwise 0 is sent, which the frame shows as no
  // suggestion.
  d.put<std::uint8_t>(1351, rpm > 0.95 * max_rpm ? static_cast<std::uint8_t>(gear + 1) : 0);
  return d.take();
}

std::vector<std::uint8_t> car_status(const demo_car::DemoStep& step) {
  const auto& car = step.car;
  Datagram d(F1PacketId::CarStatus, step);
  d.put<std::uint8_t>(29, 1).put<std::uint8_t>(30, 0).put<std::uint8_t>(31, 1);
  d.put<std::uint8_t>(32, 56).put<std::uint8_t>(33, 0);
  d.put<float>(34, car.fuel_level).put<float>(38, car.fuel_capacity).put<float>(42, 0.4F);
  d.put<std::uint16_t>(46, car.rpm_alert_max);
  d.put<std::uint16_t>(48, 1100).put<std::uint8_t>(50, 8).put<std::uint8_t>(51, 0);
  d.put<std::uint8_t>(54, 17).put<std::uint8_t>(55, 17);  // Medium (C4)
  d.put<std::uint8_t>(56, 4).put<std::uint8_t>(57, 1);    // tyre age, green flag
  d.put<float>(66, 3'100'000.0F).put<std::uint8_t>(70, 1);
  return d.take();
}

std::vector<std::uint8_t> car_damage(const demo_car::DemoStep& step) {
  // Wear follows the distance within the lap, so it starts low again on each lap; 5000 m adds 0.5
  // to the base values below.
  const double wear = step.lap_distance_m / 10'000;
  Datagram d(F1PacketId::CarDamage, step);
  d.put<float>(29, static_cast<float>(1.0 + wear)).put<float>(33, static_cast<float>(1.25 + wear));
  d.put<float>(37, static_cast<float>(0.5 + wear)).put<float>(41, static_cast<float>(0.75 + wear));
  d.put<std::uint8_t>(57, 2).put<std::uint8_t>(65, 3).put<std::uint8_t>(70, 5);
  return d.take();
}

std::vector<std::uint8_t> motion_ex(const demo_car::DemoStep& step) {
  const auto& car = step.car;
  Datagram d(F1PacketId::MotionEx, step);
  for (std::size_t w = 0; w < 4; ++w) {
    // All four wheels get the car's own speed.
    d.put<float>(77 + 4 * w, car.speed);
    d.put<float>(93 + 4 * w, 0.01F);
  }
  for (std::size_t i = 0; i < 3; ++i) d.put<float>(173 + 4 * i, car.angular_velocity[i]);
  return d.take();
}

std::vector<std::uint8_t> session(const demo_car::DemoStep& step) {
  Datagram d(F1PacketId::Session, step);
  d.put<std::uint8_t>(29, 0).put<std::int8_t>(30, 34).put<std::int8_t>(31, 24);
  // The lower bound comes before the mask, since masking -1 would send 255 laps.
  d.put<std::uint8_t>(32, static_cast<std::uint8_t>(std::max<int>(step.car.total_laps, 0) & 0xFF));
  // Sent in whole metres, so the distance in the lap data can slightly exceed it at the end of a
  // lap.
  d.put<std::uint16_t>(33, clamped<std::uint16_t>(std::round(step.lap_length_m), 65535));
  d.put<std::uint8_t>(35, 15).put<std::int8_t>(36, 11);  // race at Monza
  d.put<std::uint16_t>(38, 3600).put<std::uint16_t>(40, 5400);
  d.put<std::uint8_t>(42, 80).put<std::uint8_t>(153, 0).put<std::uint8_t>(155, 2);
  // Two entries of the same layout follow, eight bytes apart: 156 pairs with 164, and 163 with
  // 171.
  d.put<std::uint8_t>(156, 15).put<std::uint8_t>(157, 10).put<std::uint8_t>(158, 3);
  d.put<std::uint8_t>(163, 40);
  d.put<std::uint8_t>(164, 15).put<std::uint8_t>(165, 30).put<std::uint8_t>(166, 3);
  d.put<std::uint8_t>(171, 70);
  return d.take();
}

std::vector<std::uint8_t> participants(const demo_car::DemoStep& step) {
  Datagram d(F1PacketId::Participants, step);
  d.put<std::uint8_t>(29, 3);
  // The player's block; the second car's lies 57 bytes on, so the names are at 37 and 94. The zero
  // fill after each text ends it.
  d.put<std::uint8_t>(33, 1).put<std::uint8_t>(35, 16).text(37, "DEMO DRIVER");
  d.put<std::uint8_t>(69, 1);
  d.put<std::uint8_t>(87, 1).put<std::uint8_t>(90, 0).put<std::uint8_t>(92, 63).text(94, "AI");
  d.put<std::uint8_t>(126, 1);
  return d.take();
}

std::vector<std::uint8_t> car_setups(const demo_car::DemoStep& step) {
  // Offsets below are relative to this block, which starts right after the header and is 50 bytes
  // long.
  constexpr std::size_t b = 29;  // the player's block
  Datagram d(F1PacketId::CarSetups, step);
  d.put<std::uint8_t>(b + 0, 28).put<std::uint8_t>(b + 1, 24);
  d.put<std::uint8_t>(b + 2, 60).put<std::uint8_t>(b + 3, 55);
  d.put<float>(b + 4, -3.2F).put<float>(b + 8, -1.6F);
  d.put<float>(b + 12, 0.05F).put<float>(b + 16, 0.2F);
  d.put<std::uint8_t>(b + 20, 22).put<std::uint8_t>(b + 21, 12);
  d.put<std::uint8_t>(b + 22, 14).put<std::uint8_t>(b + 23, 9);
  d.put<std::uint8_t>(b + 24, 30).put<std::uint8_t>(b + 25, 52);
  d.put<std::uint8_t>(b + 26, 100).put<std::uint8_t>(b + 27, 57).put<std::uint8_t>(b + 28, 80);
  d.put<float>(b + 29, 21.5F).put<float>(b + 33, 21.5F);  // RL, RR
  d.put<float>(b + 37, 25.0F).put<float>(b + 41, 25.0F);  // FL, FR
  d.put<std::uint8_t>(b + 45, 6).put<float>(b + 46, 20.0F);
  // Lies behind all car blocks (29 + 22 × 50 = 1129), so it is an absolute offset, not one from b.
  d.put<float>(1129, 28.0F);  // the next front-wing value
  return d.take();
}

std::vector<std::uint8_t> session_history(const demo_car::DemoStep& step) {
  const auto& car = step.car;
  Datagram d(F1PacketId::SessionHistory, step);
  d.put<std::uint8_t>(29, 0).put<std::uint8_t>(30, lap_number(car));
  // The best lap is reported as that of lap 1, whose entry starts at 36. Without a best lap both
  // fields stay zero.
  if (car.best_lap_ms > 0) {
    d.put<std::uint8_t>(32, 1);
    d.put<std::uint32_t>(36, static_cast<std::uint32_t>(car.best_lap_ms));
  }
  return d.take();
}

}  // namespace

// Step 1 gives ten datagrams, steps 2 to 30 give six each, and step 31 gives ten again.
std::vector<std::vector<std::uint8_t>> encode_demo_f1_packets(const demo_car::DemoStep& step) {
  static constexpr demo_car::DemoPacket kEveryStep[] = {motion,     lap_data,   car_telemetry,
                                                        car_status, car_damage, motion_ex};
  static constexpr demo_car::DemoPacket kNowAndThen[] = {session, participants, car_setups,
                                                         session_history};
  return demo_car::demo_datagrams(step, kEveryStep, kNowAndThen);
}

}  // namespace varnell_core::games::f1::demo
