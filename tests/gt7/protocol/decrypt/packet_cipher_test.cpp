/*
 * Checks the packet cipher from the key up to whole datagrams. Sample packets are encoded, padded
 * or cut to a length, enciphered with a chosen layout's nonce constant and handed to the
 * decryptor, which has to find the layout again from the length and the magic. The length decides
 * which layouts are tried and in which order, and the first whose constant brings back the magic
 * wins. Because the constant is chosen apart from the layout, the tests can also build datagrams
 * that no attempt may accept.
 */
#include "gt7/protocol/decrypt/packet_cipher.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>

#include "gt7/protocol/decrypt/cipher_constants.h"
#include "gt7/protocol/raw/byte_order.h"
#include "gt7/protocol/raw/packet_layout.h"
#include "support/gt7_sample_packet.h"

namespace varnell_core::gt7::protocol::decrypt {
namespace {

using raw::PacketType;
using varnell_test::gt7_sample_packet;

// The written bytes of a `layout` packet padded (with a fill byte) to `size`, enciphered
// with the nonce constant of `cipher_as`.
std::vector<std::uint8_t> datagram(PacketType layout, std::size_t size, PacketType cipher_as,
                                   std::uint32_t seed = 0x1234ABCD) {
  std::vector<std::uint8_t> bytes = raw::encode_demo_packet(gt7_sample_packet(layout));
  // The resize works both ways: an A packet of 296 bytes asked for at 295 loses its last byte,
  // while one asked for at 330 gains 34 fill bytes.
  bytes.resize(size, 0x5A);
  return encrypt_packet(bytes, cipher_as, seed);
}

TEST(CipherConstants, KeyIsTheProtocolTextAndConstantsFollowTheLayouts) {
  const CipherKey& key = cipher_key();
  // The text is exactly 32 characters, the key length Salsa20 takes, so it is used without a
  // terminator or padding.
  EXPECT_EQ(std::string(key.begin(), key.end()), "Simulator Interface Packet GT7 v");
  EXPECT_EQ(nonce_constant(PacketType::A), 0xDEADBEAFu);
  EXPECT_EQ(nonce_constant(PacketType::B), 0xDEADBEEFu);
  EXPECT_EQ(nonce_constant(PacketType::Tilde), 0x55FABB4Fu);
  // B and C share a constant, so deciphering alone cannot tell them apart; the order of attempts
  // decides between them.
  EXPECT_EQ(nonce_constant(PacketType::C), nonce_constant(PacketType::B));
}

TEST(EncryptPacket, KeystreamUsesTheSeedNonceFromByteZeroAndStoresTheSeedInClear) {
  // Enciphering zeros gives the keystream itself, since the cipher XORs it with the data. The
  // output can then be compared directly with libsodium's stream.
  const std::vector<std::uint8_t> plain(368, 0);
  const std::uint32_t seed = 0x01020304;
  const std::vector<std::uint8_t> out = encrypt_packet(plain, PacketType::Tilde, seed);
  // Nonce bytes 0-3: seed XOR constant, 4-7: seed, little-endian; counter from block 0.
  const std::uint32_t mixed = seed ^ 0x55FABB4Fu;
  // With this seed, mixed is 0x54F8B84B, so the nonce starts 4B B8 F8 54 and goes on with the
  // seed's own bytes 04 03 02 01.
  const std::uint8_t nonce[8] = {static_cast<std::uint8_t>(mixed),
                                 static_cast<std::uint8_t>(mixed >> 8),
                                 static_cast<std::uint8_t>(mixed >> 16),
                                 static_cast<std::uint8_t>(mixed >> 24),
                                 0x04,
                                 0x03,
                                 0x02,
                                 0x01};
  std::vector<std::uint8_t> keystream(368);
  // sodium_init returns 0 the first time and 1 when the library is already initialised, so both
  // count as success; only a negative value is a failure.
  ASSERT_EQ(sodium_init() >= 0, true);
  crypto_stream_salsa20(keystream.data(), keystream.size(), nonce, cipher_key().data());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // These four bytes hold the seed in clear instead of keystream, because the receiver needs it
    // to build the nonce before it can decipher anything.
    if (i >= 64 && i < 68) continue;
    ASSERT_EQ(out[i], keystream[i]) << "byte " << i;
  }
  EXPECT_EQ(raw::load_le<std::uint32_t>(&out[64]), seed);
}

// An exact layout size yields that layout alone. Any other length yields each layout that fits,
// largest first: 330 is at least 316 but below 344, so B is tried and then A. Below 296 nothing
// fits and the list is empty.
TEST(DecryptCandidates, OrderOfAttempts) {
  struct Case {
    std::size_t length;
    std::vector<PacketType> tried;
    bool exact;
  };
  const Case cases[] = {
      {0, {}, false},
      {295, {}, false},
      {296, {PacketType::A}, true},
      {316, {PacketType::B}, true},
      {344, {PacketType::Tilde}, true},
      {368, {PacketType::C}, true},
      {330, {PacketType::B, PacketType::A}, false},
      {300, {PacketType::A}, false},
      {370, {PacketType::C, PacketType::Tilde, PacketType::B, PacketType::A}, false},
      {350, {PacketType::Tilde, PacketType::B, PacketType::A}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const LayoutCandidates got = decrypt_candidates(c.length);
    // Comparing the lists as vectors checks the order as well as the members, and the order
    // matters where two layouts share a constant.
    EXPECT_EQ(std::vector<PacketType>(got.list().begin(), got.list().end()), c.tried);
    EXPECT_EQ(got.exact_size, c.exact);
  }
}

TEST(DecryptPacket, Identification) {
  // The layout gives the plain bytes and cipher_as the constant they are enciphered with; they
  // differ in the cases that test a mismatch. When a failure is set, found and exact are not
  // compared.
  struct Case {
    const char* name;
    PacketType layout;
    std::size_t size;
    PacketType cipher_as;
    std::optional<DecryptFailure> failure;
    PacketType found;
    bool exact;
  };
  // The mismatch cases show the limits of the search. A 296-byte datagram under B's constant fails
  // because that length allows A alone, and 330 bytes under the tilde constant fail because tilde
  // needs 344. At 370 bytes, B's constant already brings back the magic in the first attempt,
  // which is C, so B is never reached.
  const Case cases[] = {
      {"295 bytes", PacketType::A, 295, PacketType::A, DecryptFailure::TooShort, {}, false},
      {"296 as A", PacketType::A, 296, PacketType::A, {}, PacketType::A, true},
      {"296 with a wrong magic tries nothing else",
       PacketType::A,
       296,
       PacketType::Tilde,
       DecryptFailure::NoLayout,
       {},
       false},
      {"296 under B's constant is not tried as B",
       PacketType::A,
       296,
       PacketType::B,
       DecryptFailure::NoLayout,
       {},
       false},
      {"316 as B", PacketType::B, 316, PacketType::B, {}, PacketType::B, true},
      {"344 as tilde", PacketType::Tilde, 344, PacketType::Tilde, {}, PacketType::Tilde, true},
      {"368 as C", PacketType::C, 368, PacketType::C, {}, PacketType::C, true},
      {"370 as tilde after C fails",
       PacketType::Tilde,
       370,
       PacketType::Tilde,
       {},
       PacketType::Tilde,
       false},
      {"370 as A after C, tilde and B",
       PacketType::A,
       370,
       PacketType::A,
       {},
       PacketType::A,
       false},
      {"370 under B's constant is taken as C, tried first",
       PacketType::C,
       370,
       PacketType::B,
       {},
       PacketType::C,
       false},
      {"330 tries B first", PacketType::B, 330, PacketType::B, {}, PacketType::B, false},
      {"330 then A", PacketType::A, 330, PacketType::A, {}, PacketType::A, false},
      {"330 never tries tilde",
       PacketType::A,
       330,
       PacketType::Tilde,
       DecryptFailure::NoLayout,
       {},
       false},
      {"above the receive buffer", PacketType::C, 5000, PacketType::C, {}, PacketType::C, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> input = datagram(c.layout, c.size, c.cipher_as);
    const std::vector<std::uint8_t> before = input;
    auto result = decrypt_packet(input);
    EXPECT_EQ(input, before);  // the input is never modified
    if (c.failure) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *c.failure);
      // A failed result holds no packet, so the checks on type and bytes below must not run.
      continue;
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result->type, c.found);
    EXPECT_EQ(result->exact_size, c.exact);
    // Every received byte is deciphered: the written bytes come back except the seed.
    std::vector<std::uint8_t> expected = raw::encode_demo_packet(gt7_sample_packet(c.layout));
    // Repeats the padding done by datagram(), so the fill bytes after the layout are compared too
    // and must also come back deciphered.
    expected.resize(c.size, 0x5A);
    std::vector<std::uint8_t> got(result->bytes().begin(), result->bytes().end());
    ASSERT_EQ(got.size(), c.size);
    // The seed was stored over these bytes after enciphering, so deciphering them gives
    // meaningless values. The encoder writes zeros there, and clearing them makes the rest
    // comparable.
    std::memset(&got[64], 0, 4);
    EXPECT_EQ(got, expected);
  }
}

TEST(DecryptPacket, RoundTripDecodesTheSameFieldsForEveryLayout) {
  // Covers the whole path for an exact-size packet: encode, encipher, identify, decipher, then
  // decode with the layout that was found. The seed has all bits set, so its XOR with the constant
  // flips every bit of it.
  for (PacketType type : raw::kPacketTypes) {
    SCOPED_TRACE(raw::packet_type_text(type));
    const raw::Gt7Packet packet = gt7_sample_packet(type);
    const auto bytes = encrypt_packet(raw::encode_demo_packet(packet), type, 0xFFFFFFFF);
    auto deciphered = decrypt_packet(bytes);
    ASSERT_TRUE(deciphered);
    EXPECT_EQ(deciphered->type, type);
    EXPECT_TRUE(deciphered->exact_size);
    auto decoded = raw::packet_layout(deciphered->type).decode(deciphered->bytes());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, packet);
  }
}

TEST(DecryptPacket, NoiseHasNoLayoutAndAReusedResultTakesTheNewSize) {
  std::vector<std::uint8_t> noise(368);
  // A fixed pattern, 11, 48, 85 and so on modulo 256, keeps the test repeatable. At 368 bytes only
  // C is attempted, so one failed magic check ends the search.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
  EXPECT_EQ(decrypt_packet(noise).error(), DecryptFailure::NoLayout);

  // The second form of decrypt_packet writes into a result the caller keeps. Going from 4000 bytes
  // to 296 shows that the reported size follows the latest datagram and no old bytes remain
  // visible.
  DecryptedPacket out;
  ASSERT_TRUE(decrypt_packet(datagram(PacketType::C, 4000, PacketType::C), out));
  EXPECT_EQ(out.bytes().size(), 4000u);
  // The copy has to report the same bytes as its source, so a copied result must carry its size
  // along with its contents.
  const DecryptedPacket copy = out;
  EXPECT_TRUE(
      std::equal(copy.bytes().begin(), copy.bytes().end(), out.bytes().begin(), out.bytes().end()));
  ASSERT_TRUE(decrypt_packet(datagram(PacketType::A, 296, PacketType::A), out));
  EXPECT_EQ(out.bytes().size(), 296u);
  // The magic has to sit at the start of the reused result, which shows that the new bytes
  // replaced the old ones there.
  EXPECT_EQ(raw::load_le<std::uint32_t>(out.bytes().data()), raw::kGt7Magic);
  EXPECT_EQ(decrypt_failure_text(DecryptFailure::TooShort), "TooShort");
}

}  // namespace
}  // namespace varnell_core::gt7::protocol::decrypt
