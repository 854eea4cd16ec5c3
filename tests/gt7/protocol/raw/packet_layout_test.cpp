/*
 * Checks the mapping between packet records and their plain bytes in both directions. The encoder
 * turns sample records into bytes, the decoders read them back, and fixed offsets are compared as
 * well, since a round trip alone would miss a mistake made equally on both sides. The layouts
 * build on each other: a 296-byte base, then blocks that end at 316, 344 and 368 bytes. Further
 * tests cover short, oversized and arbitrary input, and decoding over a record that already holds
 * other data.
 */
#include "gt7/protocol/raw/packet_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gt7/protocol/raw/byte_order.h"
#include "support/gt7_sample_packet.h"

namespace varnell_core::gt7::protocol::raw {
namespace {

using varnell_test::gt7_sample_packet;

// Has no state of its own; it exists so that the same round trip runs once for each packet type
// given to the suite below.
class PacketLayoutRoundTrip : public ::testing::TestWithParam<PacketType> {};

TEST_P(PacketLayoutRoundTrip, EncodeThenDecodeGivesTheSameRecord) {
  const Gt7Packet packet = gt7_sample_packet(GetParam());
  const std::vector<std::uint8_t> bytes = encode_demo_packet(packet);
  ASSERT_EQ(bytes.size(), packet_size(GetParam()));
  const PacketLayout& layout = packet_layout(GetParam());
  EXPECT_EQ(layout.index(), packet_type_index(GetParam()));
  EXPECT_EQ(layout.cap(), packet_cap(GetParam()));
  auto decoded = layout.decode(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, packet);
  // Presence is checked apart from the values: A must come back without a B block, and C alone may
  // carry a C block.
  EXPECT_EQ(decoded->b.has_value(), GetParam() != PacketType::A);
  EXPECT_EQ(decoded->c.has_value(), GetParam() == PacketType::C);
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, PacketLayoutRoundTrip,
                         ::testing::Values(PacketType::A, PacketType::B, PacketType::Tilde,
                                           PacketType::C));

// Pins the byte positions by number. The blocks begin at 0x128, 0x13C and 0x158, which are the
// sizes 296, 316 and 344 of the next smaller layouts. Moving a field breaks this test even if
// encoder and decoder are changed together.
TEST(PacketLayout, FieldsSitAtTheirWireOffsets) {
  const Gt7Packet packet = gt7_sample_packet(PacketType::C);
  const std::vector<std::uint8_t> b = encode_demo_packet(packet);
  EXPECT_EQ(std::memcmp(b.data(), "0S7G", 4), 0);
  EXPECT_EQ(load_le<float>(&b[0x04]), -120.5f);
  EXPECT_EQ(load_le<float>(&b[0x3C]), 6500.0f);
  // The fuel level starts at 68, straight after the four seed bytes at 64, which belong to no
  // field.
  EXPECT_EQ(load_le<float>(&b[0x44]), 42.5f);
  EXPECT_EQ(load_le<std::int32_t>(&b[0x70]), 123456);
  EXPECT_EQ(load_le<std::int16_t>(&b[0x74]), 3);
  EXPECT_EQ(load_le<std::int32_t>(&b[0x7C]), 92345);
  EXPECT_EQ(load_le<std::uint16_t>(&b[0x8E]), 0x0819);
  EXPECT_EQ(b[0x90], 0x34);
  EXPECT_EQ(b[0x91], 204);
  EXPECT_EQ(load_le<float>(&b[0xF4]), 0.25f);
  EXPECT_EQ(load_le<float>(&b[0x120]), 0.0f);  // eighth gear ratio
  EXPECT_EQ(load_le<std::int32_t>(&b[0x124]), 3291);
  EXPECT_EQ(load_le<float>(&b[0x128]), 0.5f);
  EXPECT_EQ(b[0x13C], 200);
  EXPECT_EQ(load_le<float>(&b[0x150]), 0.375f);
  EXPECT_EQ(b[0x158], 'T');
  EXPECT_EQ(load_le<std::int32_t>(&b[0x15C]), 45678);
  EXPECT_EQ(load_le<float>(&b[0x168]), 2.6f);
  EXPECT_EQ(std::memcmp(&b[0x16C], "GR3\0", 4), 0);
}

TEST(PacketLayout, UnreadBytesAndTheSeedStayZero) {
  const std::vector<std::uint8_t> b = encode_demo_packet(gt7_sample_packet(PacketType::C));
  // Tests a half-open range: the byte at `to` is not looked at, so the bounds can be read as the
  // offset of the gap and of the next field.
  auto all_zero = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (b[i] != 0) return false;
    return true;
  };
  // The encoder leaves the seed's place empty, because the seed is put there only when the packet
  // is enciphered.
  EXPECT_TRUE(all_zero(64, 68));
  EXPECT_TRUE(all_zero(147, 148));
  EXPECT_TRUE(all_zero(212, 244));
  EXPECT_TRUE(all_zero(318, 320));
  // The last four bytes of the tilde layout hold no field, which is why its decoder is content
  // with 340 bytes although the packet is 344 long.
  EXPECT_TRUE(all_zero(340, 344));
}

TEST(PacketLayout, MissingBlocksAreWrittenAsZeros) {
  Gt7Packet packet = gt7_sample_packet(PacketType::A);
  // Changing only the type leaves the record without the blocks that type calls for. The encoder
  // takes the length from the type and must not read the absent blocks.
  packet.type = PacketType::C;  // a C record without any block
  const std::vector<std::uint8_t> b = encode_demo_packet(packet);
  ASSERT_EQ(b.size(), 368u);
  for (std::size_t i = 296; i < 368; ++i) ASSERT_EQ(b[i], 0) << "byte " << i;
  auto decoded = decode_packet_c(b);
  ASSERT_TRUE(decoded);
  // After decoding, the block is present with default values. Absence does not survive the trip,
  // since the bytes cannot express it.
  EXPECT_EQ(decoded->b, Gt7BlockB{});
  // The category bytes are all zero here, and a zero in the first place means there is no text.
  EXPECT_EQ(packet_text(*decoded), std::nullopt);
}

TEST(PacketLayout, DecodersFailAtTheFirstFieldPastTheEnd) {
  const std::vector<std::uint8_t> full = encode_demo_packet(gt7_sample_packet(PacketType::C));
  struct Case {
    const char* name;
    DecodeResult (*decode)(std::span<const std::uint8_t>);
    std::size_t length;
    // A nonzero value is the end offset of the first field that does not fit, not the full packet
    // size.
    std::size_t needed;  // 0 = decodes
  };
  // With 66 bytes the last field that fits is rpm, which ends at 64. The next one read is the fuel
  // level at 68 to 72, so 72 is reported rather than 68. In the same way B at 300 bytes still
  // reads its first float and stops at the second, which ends at 304.
  const Case cases[] = {
      {"base 295", decode_packet_base, 295, 296},
      {"base 296", decode_packet_base, 296, 0},
      {"base stops after rpm, skipping the seed", decode_packet_base, 66, 72},
      {"B 300", decode_packet_b, 300, 304},
      {"B 316", decode_packet_b, 316, 0},
      {"tilde 339", decode_packet_tilde, 339, 340},
      {"tilde needs only 340", decode_packet_tilde, 340, 0},
      {"C 367", decode_packet_c, 367, 368},
      {"C 368", decode_packet_c, 368, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = c.decode(std::span(full).first(c.length));
    if (c.needed == 0) {
      EXPECT_TRUE(result);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().needed, c.needed);
      EXPECT_EQ(result.error().got, c.length);
    }
  }
}

TEST(PacketLayout, OversizedBytesAreIgnoredAndValuesAreNotValidated) {
  Gt7Packet packet = gt7_sample_packet(PacketType::A);
  packet.speed = INFINITY;
  packet.lap_count = -1;
  std::vector<std::uint8_t> bytes = encode_demo_packet(packet);
  // 400 bytes would be enough for a C packet, yet the A decoder must stop at 296 and leave the B
  // block absent. The layout comes from the caller, not from the length.
  bytes.resize(400, 0xAB);
  bytes[0] = 0;  // the decoder does not check the magic
  auto decoded = decode_packet_a(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(std::isinf(decoded->speed));
  EXPECT_EQ(decoded->lap_count, -1);
  EXPECT_FALSE(decoded->b);
}

// The length is only a lower bound: 400 bytes fit a layout of 344, and a single missing byte is
// enough to refuse.
TEST(PacketLayout, FitsByLength) {
  EXPECT_FALSE(packet_layout(PacketType::A).fits(295));
  EXPECT_TRUE(packet_layout(PacketType::A).fits(296));
  EXPECT_FALSE(packet_layout(PacketType::C).fits(367));
  EXPECT_TRUE(packet_layout(PacketType::Tilde).fits(400));
}

// The text ends at the first zero or after four bytes, whichever comes first, so a full category
// needs no terminator. A leading space and control characters do not appear in it, and if nothing
// is left the result is absent rather than an empty string.
TEST(PacketText, CategoryBytes) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> category;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"GR3 then zero", {'G', 'R', '3', 0}, "GR3"},
      {"space then one letter", {' ', 'N', 0, 0}, "N"},
      {"zero first byte", {0, 'G', 'R', '3'}, std::nullopt},
      {"four letters, no zero", {'G', 'R', '.', 'B'}, "GR.B"},
      {"only control characters", {0x01, 0x7F, 0, 0}, std::nullopt},
      {"stops at the first zero", {'A', 0, 'B', 0}, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gt7Packet packet = gt7_sample_packet(PacketType::C);
    packet.c->category = c.category;
    EXPECT_EQ(packet_text(packet), c.text);
  }
  // A tilde packet has no C block and therefore no category to read, which gives the same absent
  // result.
  EXPECT_EQ(packet_text(gt7_sample_packet(PacketType::Tilde)), std::nullopt);
}

// Decoding in place over a kept packet gives the decoder's record bit for bit (compared by
// its bytes, so that NaN fields count as equal), whatever the packet held before: every
// layout over random bytes of the full size and longer, into the previous record of every
// layout. Fewer bytes leave the kept packet as it was.
TEST(PacketLayout, DecodingInPlaceGivesTheDecodersRecord) {
  const PacketType types[] = {PacketType::A, PacketType::B, PacketType::Tilde, PacketType::C};
  std::uint32_t state = 12345;
  auto next_byte = [&state] {
    // A linear congruential generator with a fixed start gives the same bytes on each run. The
    // unsigned product wraps modulo 2^32 by design, and the top byte is taken because the low bits
    // of such a generator repeat after short periods.
    state = state * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(state >> 24);
  };
  for (const PacketType type : types)
    for (const std::size_t extra : {std::size_t{0}, std::size_t{7}})
      for (const PacketType before : types)
        for (int round = 0; round < 20; ++round) {
          std::vector<std::uint8_t> bytes(packet_size(type) + extra);
          for (auto& b : bytes) b = next_byte();
          const auto want = packet_layout(type).decode(bytes);
          ASSERT_TRUE(want);
          // The kept record starts with the blocks of another layout. Decoding an A packet over a
          // C record, for example, must remove the blocks that A does not have.
          Gt7Packet kept = gt7_sample_packet(before);
          ASSERT_TRUE(decode_whole_into(bytes, type, kept));
          EXPECT_EQ(kept.type, want->type);
          // The blocks' presence needs its own checks, because an absent block and a block of
          // zeros are encoded to the same bytes and the comparison below could not tell them
          // apart.
          EXPECT_EQ(kept.b.has_value(), want->b.has_value());
          EXPECT_EQ(kept.tilde.has_value(), want->tilde.has_value());
          EXPECT_EQ(kept.c.has_value(), want->c.has_value());
          EXPECT_EQ(encode_demo_packet(kept), encode_demo_packet(*want))
              << packet_type_index(type) << " over " << packet_type_index(before);
        }
  for (const PacketType type : types) {
    // One byte short of the full packet size is refused for each layout. This is stricter than the
    // tilde decoder, which accepts 340 bytes: here 343 are not enough.
    const std::vector<std::uint8_t> bytes(packet_size(type) - 1, 0x5A);
    Gt7Packet kept = gt7_sample_packet(PacketType::C);
    EXPECT_FALSE(decode_whole_into(bytes, type, kept));
    EXPECT_EQ(kept, gt7_sample_packet(PacketType::C));
  }
}

}  // namespace
}  // namespace varnell_core::gt7::protocol::raw
