/*
 * Maps the GT7 record to its byte offsets, with one set of field tables for reading and writing.
 * The decoders go through `decode_as`, which drops the bounds checks when the bytes cover the
 * whole layout and otherwise reads field by field until one does not fit. `decode_whole_into`
 * accepts full-size input only and fills an existing record. Layouts are cumulative, so comparing
 * the layout's index with a block's index decides whether that block is read or written.
 */
#include "gt7/protocol/raw/packet_layout.h"

#include <array>

#include "gt7/protocol/raw/byte_order.h"

namespace varnell_core::gt7::protocol::raw {

namespace {

// The field tables below serve both directions: `Reader` fills a record from bytes,
// `Writer` writes a record into bytes. Offsets are the wire format's, in increasing order.

// `Whole` is true when the bytes are known to hold every field read (the layout's full size):
// then no field is checked, as the datagram of the right size is the common case.
template <bool Whole>
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  template <class T>
  void field(std::size_t offset, T& out) {
    if constexpr (Whole) {
      out = load_le<T>(bytes_.data() + offset);
      return;
    }
    if (needed_ != 0) return;  // the first field past the end decides the error
    // 300 bytes read as B: `wheel_rotation` ends at 300 and fits, the next field ends at 304, so
    // the error is needed 304, got 300. Reporting the first missing field relies on the tables
    // being in increasing offset order.
    if (offset + sizeof(T) > bytes_.size()) {
      needed_ = offset + sizeof(T);
      return;
    }
    out = load_le<T>(bytes_.data() + offset);
  }
  template <class T, std::size_t N>
  void fields(std::size_t offset, std::array<T, N>& out) {
    // Elements are checked one by one, so an array cut in the middle reports the end of its first
    // missing element: with 10 bytes, `position` fails with needed 12.
    for (std::size_t i = 0; i < N; ++i) field(offset + i * sizeof(T), out[i]);
  }

  // Zero can stand for "no error" because a field's end offset is at least 1.
  bool failed() const { return needed_ != 0; }
  DecodeError error() const { return {needed_, bytes_.size()}; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t needed_ = 0;
};

// Does no bounds checks: the buffer must have the full size of the layout whose tables are run on
// it.
class Writer {
 public:
  explicit Writer(std::span<std::uint8_t> bytes) : bytes_(bytes) {}

  template <class T>
  void field(std::size_t offset, const T& value) {
    store_le<T>(bytes_.data() + offset, value);
  }
  template <class T, std::size_t N>
  void fields(std::size_t offset, const std::array<T, N>& values) {
    for (std::size_t i = 0; i < N; ++i) field(offset + i * sizeof(T), values[i]);
  }

 private:
  std::span<std::uint8_t> bytes_;
};

// P is Gt7Packet for reading and const Gt7Packet for writing.
template <class Io, class P>
void base_fields(Io& io, P& p) {
  // Offset 0 holds the magic, which is not part of the record: reading skips it and
  // `encode_demo_packet` writes it separately.
  io.fields(0x04, p.position);
  io.fields(0x10, p.velocity);
  io.fields(0x1C, p.rotation);
  io.field(0x28, p.orientation_north);
  io.fields(0x2C, p.angular_velocity);
  io.field(0x38, p.body_height);
  io.field(0x3C, p.engine_rpm);
  // 0x40: nonce seed
  io.field(0x44, p.fuel_level);
  io.field(0x48, p.fuel_capacity);
  io.field(0x4C, p.speed);
  io.field(0x50, p.boost);
  io.field(0x54, p.oil_pressure);
  io.field(0x58, p.water_temp);
  io.field(0x5C, p.oil_temp);
  io.fields(0x60, p.tyre_temp);
  io.field(0x70, p.packet_id);
  io.field(0x74, p.lap_count);
  io.field(0x76, p.total_laps);
  io.field(0x78, p.best_lap_ms);
  io.field(0x7C, p.last_lap_ms);
  io.field(0x80, p.time_of_day_ms);
  io.field(0x84, p.grid_position);
  io.field(0x86, p.pre_race_car_count);
  io.field(0x88, p.rpm_alert_min);
  io.field(0x8A, p.rpm_alert_max);
  io.field(0x8C, p.calc_max_speed_kmh);
  io.field(0x8E, p.flags);
  io.field(0x90, p.gear);
  io.field(0x91, p.throttle);
  io.field(0x92, p.brake);
  // 0x93: not read
  io.fields(0x94, p.road_plane);
  io.field(0xA0, p.road_plane_distance);
  io.fields(0xA4, p.wheel_angular_velocity);
  io.fields(0xB4, p.tyre_radius);
  io.fields(0xC4, p.suspension_height);
  // 0xD4-0xF3: not read
  io.field(0xF4, p.clutch_pedal);
  io.field(0xF8, p.clutch_engagement);
  io.field(0xFC, p.clutch_gearbox_rpm);
  io.field(0x100, p.top_speed);
  io.fields(0x104, p.gear_ratios);
  // Ends at 0x128 = 296, the size of layout A and the start of the B block.
  io.field(0x124, p.car_code);
}

template <class Io, class B>
void b_fields(Io& io, B& b) {
  io.field(0x128, b.wheel_rotation);
  io.field(0x12C, b.wheel_angular_velocity);
  io.field(0x130, b.sway);
  io.field(0x134, b.heave);
  io.field(0x138, b.surge);
}

template <class Io, class T>
void tilde_fields(Io& io, T& t) {
  io.field(0x13C, t.throttle_filtered);
  io.field(0x13D, t.brake_filtered);
  // 0x13E-0x13F: not read
  io.fields(0x140, t.torque_vector);
  // Ends at 0x154 = 340, four bytes before the layout's datagram size of 344.
  io.field(0x150, t.energy_recovery);
  // 0x154-0x157: not read
}

template <class Io, class C>
void c_fields(Io& io, C& c) {
  io.fields(0x158, c.surface);
  io.field(0x15C, c.lap_time_ms);
  io.field(0x160, c.wheel_angle_fl);
  io.field(0x164, c.wheel_angle_fr);
  io.field(0x168, c.wheelbase);
  io.fields(0x16C, c.category);
}

// Reads the base and the blocks up to `type`, in offset order, into every field of
// `packet` (the blocks the layout lacks are cleared).
template <bool Whole>
void read_fields(Reader<Whole>& reader, PacketType type, Gt7Packet& packet) {
  base_fields(reader, packet);
  const std::size_t index = packet_type_index(type);
  // `emplace` starts from a default block and `reset` drops an old one. Both matter when `packet`
  // is reused: after a C datagram, an A datagram must not keep the earlier B, ~ and C blocks.
  if (index >= packet_type_index(PacketType::B))
    b_fields(reader, packet.b.emplace());
  else
    packet.b.reset();
  if (index >= packet_type_index(PacketType::Tilde))
    tilde_fields(reader, packet.tilde.emplace());
  else
    packet.tilde.reset();
  if (index >= packet_type_index(PacketType::C))
    c_fields(reader, packet.c.emplace());
  else
    packet.c.reset();
  packet.type = type;
}

template <bool Whole>
DecodeResult decode_with(std::span<const std::uint8_t> bytes, PacketType type) {
  Reader<Whole> reader(bytes);
  Gt7Packet packet;
  read_fields(reader, type, packet);
  // The partly filled record is dropped; the caller gets only the error.
  if (reader.failed()) return fail(reader.error());
  return packet;
}

DecodeResult decode_as(std::span<const std::uint8_t> bytes, PacketType type) {
  // The checked path can still succeed for ~: 342 bytes are below 344 but hold every field, which
  // end at 340. `decode_whole_into` returns false for the same bytes.
  if (bytes.size() >= packet_size(type)) return decode_with<true>(bytes, type);
  return decode_with<false>(bytes, type);
}

// `packet_layout` indexes this table by `PacketType`, so the rows must stay in enum order.
constexpr std::array<PacketLayout, kPacketTypeCount> kLayouts = {{
    {PacketType::A, decode_packet_a},
    {PacketType::B, decode_packet_b},
    {PacketType::Tilde, decode_packet_tilde},
    {PacketType::C, decode_packet_c},
}};

}  // namespace

std::string decode_error_text(const DecodeError& error) {
  return "packet too short: needed " + std::to_string(error.needed) + " bytes, got " +
         std::to_string(error.got);
}

DecodeResult decode_packet_base(std::span<const std::uint8_t> bytes) {
  return decode_as(bytes, PacketType::A);
}
DecodeResult decode_packet_a(std::span<const std::uint8_t> bytes) {
  return decode_as(bytes, PacketType::A);
}
DecodeResult decode_packet_b(std::span<const std::uint8_t> bytes) {
  return decode_as(bytes, PacketType::B);
}
DecodeResult decode_packet_tilde(std::span<const std::uint8_t> bytes) {
  return decode_as(bytes, PacketType::Tilde);
}
DecodeResult decode_packet_c(std::span<const std::uint8_t> bytes) {
  return decode_as(bytes, PacketType::C);
}

// The index is not checked: `type` must be one of the four enumerators.
const PacketLayout& packet_layout(PacketType type) { return kLayouts[packet_type_index(type)]; }

bool decode_whole_into(std::span<const std::uint8_t> bytes, PacketType type, Gt7Packet& out) {
  // Must come before the reader, which is the unchecked one here, and before the first write to
  // `out`.
  if (bytes.size() < packet_size(type)) return false;
  Reader<true> reader(bytes);
  read_fields(reader, type, out);
  return true;
}

std::vector<std::uint8_t> encode_demo_packet(const Gt7Packet& packet) {
  // The zero fill supplies the value of all bytes that no table writes, the nonce seed at 0x40
  // among them.
  std::vector<std::uint8_t> bytes(packet_size(packet.type), 0);
  Writer writer(bytes);
  writer.field(0, kGt7Magic);
  base_fields(writer, packet);
  // The record's `type` decides what is written, not the blocks it holds: a record of type A with
  // a C block gives 296 bytes and the block is left out.
  const std::size_t index = packet_type_index(packet.type);
  if (index >= packet_type_index(PacketType::B)) {
    // A missing block is written as zeros, so decoding the bytes gives a present block of zeros
    // and the record no longer compares equal to the one encoded.
    const Gt7BlockB b = packet.b.value_or(Gt7BlockB{});
    b_fields(writer, b);
  }
  if (index >= packet_type_index(PacketType::Tilde)) {
    const Gt7BlockTilde tilde = packet.tilde.value_or(Gt7BlockTilde{});
    tilde_fields(writer, tilde);
  }
  if (index >= packet_type_index(PacketType::C)) {
    const Gt7BlockC c = packet.c.value_or(Gt7BlockC{});
    c_fields(writer, c);
  }
  return bytes;
}

std::optional<std::string> packet_text(const Gt7Packet& packet) {
  if (!packet.c || packet.c->category[0] == 0) return std::nullopt;
  std::string text;
  // A dropped code does not end the text, a zero byte does: ' ', 'X', 128, '1' gives "X1", while
  // 'X', 0, '1', 0 gives "X".
  for (std::uint8_t byte : packet.c->category) {
    if (byte == 0) break;
    if (byte >= 33 && byte <= 126) text.push_back(static_cast<char>(byte));
  }
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace varnell_core::gt7::protocol::raw
