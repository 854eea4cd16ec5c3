/*
 * Builds the datagrams that parse_ac_packet reads, from a demo car's state and given names. The
 * handshake answer must be parsed first if the frames are to carry names; each step then gives one
 * car-information datagram. The offsets and the conversions of gear, lap count and pedals mirror
 * the parser's, so a change on one side needs the same change on the other.
 */
#include "games/ac/demo/ac_demo_packets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "games/ac/ac_udp.h"
#include "games/bytes.h"
#include "gt7/protocol/raw/byte_order.h"
#include "util/unicode.h"

namespace varnell_core::games::ac::demo {
namespace {

using gt7::protocol::raw::store_le;

// UTF-16 units of `text` (a code point beyond the basic plane takes two).
std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (char32_t c : util::decode_utf8(text)) units += c >= 0x10000 ? 2 : 1;
  return units;
}

// Fills the whole field with '%' first, then writes the name, then sets the NUL unit itself. A
// six-unit name has its NUL at unit 6, byte 12 of the field; a name of 49 units or more has it at
// unit 49, the last one.
void put_name(std::vector<std::uint8_t>& d, std::size_t offset, std::string_view name) {
  for (std::size_t u = 0; u < kAcNameUnits; ++u) store_le(d.data() + offset + 2 * u, u'%');
  write_utf16z(d, offset, kAcNameUnits, name);
  const std::size_t end = std::min(utf16_length(name), kAcNameUnits - 1);
  store_le(d.data() + offset + 2 * end, char16_t{0});
}

}  // namespace

std::vector<std::uint8_t> encode_demo_ac_handshake(std::string_view car, std::string_view driver,
                                                   std::string_view track,
                                                   std::string_view config) {
  std::vector<std::uint8_t> d(kAcHandshakeAnswerSize, 0);
  put_name(d, 0, car);
  put_name(d, 100, driver);
  store_le(d.data() + 200, std::uint32_t{4242});  // identifier
  store_le(d.data() + 204, std::uint32_t{1});     // version
  put_name(d, 208, track);
  put_name(d, 308, config);
  return d;
}

std::vector<std::vector<std::uint8_t>> encode_demo_ac_packet(const demo_car::DemoStep& step) {
  const auto& car = step.car;
  std::vector<std::uint8_t> d(kAcCarInfoSize, 0);
  // The type of the value decides how many bytes are stored, hence the explicit casts at the
  // calls.
  const auto put = [&d](std::size_t offset, auto value) { store_le(d.data() + offset, value); };
  put(0, std::uint8_t{'a'});
  put(4, static_cast<std::uint32_t>(kAcCarInfoSize));
  // One speed in three units: km/h, mph and m/s. The parser takes the one at offset 16.
  put(8, car.speed * 3.6F);
  put(12, car.speed * 2.236936F);
  put(16, car.speed);
  put(20, std::uint8_t{1});  // ABS enabled
  put(23, std::uint8_t{1});  // traction control enabled
  put(28, 0.02F);
  put(32, 0.8F);
  put(36, -0.3F);
  std::int32_t lap_ms = 0;
  if (const auto running = demo_car::demo_current_lap_ms(car)) {
    // Limited before the cast, since converting a double beyond the 32-bit range is undefined. No
    // running lap, a negative time and NaN all end as 0.
    const double whole = std::trunc(*running);
    lap_ms = whole > 0 ? static_cast<std::int32_t>(
                             std::min<double>(whole, std::numeric_limits<std::int32_t>::max()))
                       : 0;
  }
  put(40, lap_ms);
  put(44, car.last_lap_ms);
  put(48, car.best_lap_ms);
  // Back to completed laps: the demo's lap 3 is sent as 2, and the parser adds the 1 again.
  put(52, static_cast<std::int32_t>(std::max<int>(car.lap_count, 1) - 1));
  put(56, static_cast<float>(car.throttle / 255.0));
  put(60, static_cast<float>(car.brake / 255.0));
  put(64, 0.0F);  // clutch
  put(68, car.engine_rpm);
  put(72, 15.0F);  // steering
  // The game's numbering is one higher, so gear 3 is sent as 4. Gear 0 goes out as 1, neutral;
  // reverse is never sent.
  put(76, static_cast<std::int32_t>((car.gear & 15) + 1));
  put(80, 0.3F);  // centre-of-gravity height
  for (std::size_t w = 0; w < 4; ++w) {
    put(84 + 4 * w, car.wheel_angular_velocity[w]);
    put(260 + 4 * w, car.tyre_radius[w]);
    put(292 + 4 * w, car.suspension_height[w]);
  }
  // A track without a length gives progress 0 and avoids a division by zero.
  put(308,
      step.lap_length_m > 0 ? static_cast<float>(step.lap_distance_m / step.lap_length_m) : 0.0F);
  for (std::size_t i = 0; i < 3; ++i) put(316 + 4 * i, car.position[i]);
  std::vector<std::vector<std::uint8_t>> out;
  out.push_back(std::move(d));
  return out;
}

}  // namespace varnell_core::games::ac::demo
