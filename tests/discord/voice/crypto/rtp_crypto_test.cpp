/*
 * Checks the encryption of voice packets from the bottom up. The two ciphers are first held
 * against published vectors, then the packet layout built on them is held against fixed bytes, a
 * seal made by hand and a second library. After that come round trips through sealing and opening,
 * and the refusals with their error texts. A sealed packet is a clear header, the ciphertext, a
 * 16-byte tag and a 4-byte counter, and the counter in the packet is what the receiver rebuilds
 * the nonce from. The tests share only the small helpers for keys, packets and hex text.
 */
#include "discord/voice/crypto/rtp_crypto.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <string_view>
#include <vector>

#include "discord/voice/crypto/aead.h"

namespace crypto = varnell_discord::voice::crypto;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Reads two digits at a time. Empty text gives no bytes, which the vectors use for a missing
// plaintext or missing additional data; an odd last digit is dropped.
Bytes hex(std::string_view text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(
        static_cast<std::uint8_t>(std::stoul(std::string(text.substr(i, 2)), nullptr, 16)));
  return out;
}

template <std::size_t N>
std::array<std::uint8_t, N> fixed(std::string_view text) {
  // The text must hold at most N bytes, since the copy below goes by the length of the text; with
  // fewer, the rest of the array stays zero.
  const Bytes bytes = hex(text);
  std::array<std::uint8_t, N> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

// The key bytes 0, 1, 2 and so on all differ, so a key that is shifted, cut or reordered gives
// another result.
crypto::VoiceKey counting_key() {
  crypto::VoiceKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  return key;
}

// A 20 ms Opus frame's worth of payload behind a plain 12-byte header.
Bytes plain_packet(std::size_t payload = 160) {
  Bytes packet = hex("8078002a0000bb8000001234");
  // Steps of 7 modulo 256 repeat only after 256 bytes, so no two bytes of the default 160 are
  // equal and a misplaced byte shows.
  for (std::size_t i = 0; i < payload; ++i) packet.push_back(static_cast<std::uint8_t>(i * 7));
  return packet;
}

}  // namespace

// The AES-256-GCM test cases 13 to 16 that NIST published with the cipher (96-bit IVs).
TEST(VoiceAead, AesGcmMatchesThePublishedVectors) {
  struct Case {
    const char* key;
    const char* iv;
    const char* plain;
    const char* aad;
    const char* sealed;  // ciphertext ‖ tag
    const char* why;
  };
  // The cases keep plain pointers into this string, so it has to outlive them.
  const std::string k15 = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
  const Case cases[] = {
      {"0000000000000000000000000000000000000000000000000000000000000000",
       "000000000000000000000000", "", "", "530f8afbc74536b9a963b4f1c4cb738b",
       "13: nothing to seal, the tag alone"},
      {"0000000000000000000000000000000000000000000000000000000000000000",
       "000000000000000000000000", "00000000000000000000000000000000", "",
       "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919", "14: one block"},
      {k15.c_str(), "cafebabefacedbaddecaf888",
       "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
       "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
       "",
       "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
       "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad"
       "b094dac5d93471bdec1a502270e3cc6c",
       "15: four blocks, no additional data"},
      {k15.c_str(), "cafebabefacedbaddecaf888",
       "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
       "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
       "feedfacedeadbeeffeedfacedeadbeefabaddad2",
       "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
       "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662"
       "76fc6ece0f4e1768cddf8853bb2d551b",
       "16: a partial last block and additional data"},
  };
  // Each vector is used in both directions: sealing must give the published bytes, and opening
  // those same bytes must give the plaintext back.
  for (const Case& c : cases) {
    const auto key = fixed<crypto::kKeyBytes>(c.key);
    const auto iv = fixed<crypto::kAesNonceBytes>(c.iv);
    const Bytes plain = hex(c.plain), aad = hex(c.aad), sealed = hex(c.sealed);
    const auto out = crypto::aes256_gcm_seal(key, iv, aad, plain);
    ASSERT_TRUE(out) << c.why;
    EXPECT_EQ(*out, sealed) << c.why;
    const auto back = crypto::aes256_gcm_open(key, iv, aad, sealed);
    ASSERT_TRUE(back) << c.why;
    EXPECT_EQ(*back, plain) << c.why;
    Bytes bad = sealed;
    // The tag stands last, so this flips one bit of it. That also works for case 13, which has no
    // ciphertext to damage.
    bad.back() ^= 1;
    EXPECT_FALSE(crypto::aes256_gcm_open(key, iv, aad, bad)) << c.why;
  }
}

// The AEAD_XChaCha20_Poly1305 example of the construction's IETF draft (its section A.3.1).
TEST(VoiceAead, XChaChaMatchesTheDraftVector) {
  const std::string_view text =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
      "future, sunscreen would be it.";
  const Bytes plain(text.begin(), text.end());
  const Bytes aad = hex("50515253c0c1c2c3c4c5c6c7");
  const auto key =
      fixed<crypto::kKeyBytes>("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  const auto nonce =
      fixed<crypto::kXChaChaNonceBytes>("404142434445464748494a4b4c4d4e4f5051525354555657");
  // The first 114 bytes are ciphertext, as long as the text; the last row is the tag.
  const Bytes sealed =
      hex("bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb"
          "731c7f1b0b4aa6440bf3a82f4eda7e39ae64c6708c54c216cb96b72e1213b452"
          "2f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff9"
          "21f9664c97637da9768812f615c68b13b52e"
          "c0875924c1c7987947deafd8780acf49");
  const auto out = crypto::xchacha20_poly1305_seal(key, nonce, aad, plain);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, sealed);
  const auto back = crypto::xchacha20_poly1305_open(key, nonce, aad, sealed);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, plain);
  // The additional data is not part of the sealed bytes, yet the tag covers it: one changed bit
  // there must make an intact ciphertext fail to open.
  Bytes other_aad = aad;
  other_aad[0] ^= 1;
  EXPECT_FALSE(crypto::xchacha20_poly1305_open(key, nonce, other_aad, sealed));
}

// The layout of a sealed packet, pinned by a packet that another AES-GCM implementation sealed:
// the header with its extension preamble in the clear as additional data, the extension's body
// sealed with the payload, the nonce the counter 7 followed by zeros, the counter last.
TEST(RtpCrypto, AesPacketLayoutMatchesAnIndependentSeal) {
  // The first byte, 0x90, is RTP version 2 with the extension bit set. Twelve header bytes and the
  // four of the preamble stay clear, 16 in all. The preamble announces one 32-bit word, so
  // 1000aaaa is the extension's body and the eight bytes after it are the payload.
  const Bytes plain =
      hex("9078002a0000bb8000001234bede0001"
          "1000aaaa0001020304050607");
  // The rows are the 16 clear bytes, 12 bytes of ciphertext for the body and payload, the 16-byte
  // tag and the counter in big-endian order: 48 bytes.
  const Bytes expected =
      hex("9078002a0000bb8000001234bede0001"
          "4fe77e2b7a292188ebd792c2"
          "3284e819be702b69ce79f980feacb166"
          "00000007");
  const auto sealed = crypto::seal_rtp(crypto::VoiceMode::Aes256Gcm, counting_key(), plain, 7);
  ASSERT_TRUE(sealed) << sealed.error();
  EXPECT_EQ(*sealed, expected);
  // Opening starts from the fixed bytes and not from the result above, so an error made alike in
  // sealing and opening cannot cancel itself out.
  const auto opened = crypto::open_rtp(crypto::VoiceMode::Aes256Gcm, counting_key(), expected);
  ASSERT_TRUE(opened) << opened.error();
  // The opened packet has the extension's body decrypted in its place, and the tag and counter are
  // gone from its end.
  EXPECT_EQ(opened->packet, plain);
  EXPECT_EQ(opened->clear_header_size, 16u);
  EXPECT_EQ(opened->counter, 7u);
}

// The XChaCha20 nonce is the counter followed by 20 zero bytes.
TEST(RtpCrypto, XChaChaNonceIsTheCounterPaddedTo24Bytes) {
  const Bytes plain = plain_packet(40);
  // The four bytes of this counter all differ, so a swapped byte order would show both in the
  // nonce and at the end of the packet.
  const auto sealed =
      crypto::seal_rtp(crypto::VoiceMode::XChaCha20Poly1305, counting_key(), plain, 0x01020304);
  ASSERT_TRUE(sealed) << sealed.error();
  std::array<std::uint8_t, crypto::kXChaChaNonceBytes> nonce{};
  nonce[0] = 1, nonce[1] = 2, nonce[2] = 3, nonce[3] = 4;
  // The same seal made with the bare cipher: the 12 header bytes are the additional data and the
  // 40 after them are the plaintext.
  const auto by_hand = crypto::xchacha20_poly1305_seal(
      counting_key(), nonce, std::span(plain).first(12), std::span(plain).subspan(12));
  ASSERT_TRUE(by_hand);
  Bytes expected(plain.begin(), plain.begin() + 12);
  expected.insert(expected.end(), by_hand->begin(), by_hand->end());
  expected.insert(expected.end(), {1, 2, 3, 4});
  EXPECT_EQ(*sealed, expected);
}

TEST(RtpCrypto, BothModesRoundTripHeadersWithCsrcsAndExtensions) {
  struct Case {
    Bytes header;
    std::size_t clear;
    const char* why;
  };
  // The low four bits of the first byte count the CSRCs, four bytes each: 0x82 gives 12 + 2 * 4 =
  // 20 clear bytes. 0x91 has the extension bit and one CSRC, so 12 + 4 + 4 = 20, the last four
  // being the extension preamble.
  const Case cases[] = {
      {hex("8078002a0000bb8000001234"), 12, "plain header"},
      {hex("8278002a0000bb8000001234"
           "0000000100000002"),
       20, "two CSRCs"},
      {hex("9178002a0000bb8000001234"
           "00000001"
           "bede0002"),
       20, "a CSRC and an extension"},
  };
  for (const auto mode : {crypto::VoiceMode::Aes256Gcm, crypto::VoiceMode::XChaCha20Poly1305}) {
    for (const Case& c : cases) {
      Bytes plain = c.header;
      // In the third case the first 8 of these bytes are the two-word extension body that its
      // preamble announces, and 160 are left as payload. In the other two cases all 168 are
      // payload.
      for (int i = 0; i < 168; ++i) plain.push_back(static_cast<std::uint8_t>(i));
      const auto sealed = crypto::seal_rtp(mode, counting_key(), plain, 12345);
      ASSERT_TRUE(sealed) << c.why;
      // Sealing adds 20 bytes whatever the header is: the third case grows from 188 to 208.
      EXPECT_EQ(sealed->size(), plain.size() + crypto::kTagBytes + crypto::kCounterBytes) << c.why;
      // The header must stay readable in the sealed packet, since the receiver needs it to find
      // where the ciphertext begins.
      EXPECT_TRUE(std::equal(c.header.begin(), c.header.end(), sealed->begin())) << c.why;
      const auto opened = crypto::open_rtp(mode, counting_key(), *sealed);
      ASSERT_TRUE(opened) << c.why << ": " << opened.error();
      EXPECT_EQ(opened->packet, plain) << c.why;
      EXPECT_EQ(opened->clear_header_size, c.clear) << c.why;
      // The other mode's key schedule never opens it.
      const auto other = mode == crypto::VoiceMode::Aes256Gcm ? crypto::VoiceMode::XChaCha20Poly1305
                                                              : crypto::VoiceMode::Aes256Gcm;
      EXPECT_FALSE(crypto::open_rtp(other, counting_key(), *sealed)) << c.why;
    }
  }
}

// Packets sealed through OpenSSL open through libsodium's own AES-GCM, where the processor has
// the instructions libsodium needs for it.
TEST(RtpCrypto, OpenSslAesPacketsOpenWithLibsodium) {
  // The library has to be initialised before it is asked what the processor can do. A negative
  // result is a failure; 1 only means that it was initialised already.
  ASSERT_GE(sodium_init(), 0);
  if (!crypto_aead_aes256gcm_is_available()) GTEST_SKIP() << "no AES-NI or PCLMUL here";
  // The counters run from 0 to the last one that may be used, one below the spent value.
  // 0x00ABCDEF has differing bytes and so shows a wrong byte order.
  for (const std::uint32_t counter : {0u, 1u, 0x00ABCDEFu, 0xFFFFFFFEu}) {
    const Bytes plain = plain_packet();
    const auto sealed =
        crypto::seal_rtp(crypto::VoiceMode::Aes256Gcm, counting_key(), plain, counter);
    ASSERT_TRUE(sealed);
    std::array<std::uint8_t, crypto::kAesNonceBytes> nonce{};
    // The nonce is rebuilt as a receiver would do it: the packet's last four bytes, then the eight
    // zeros already in the array.
    std::copy(sealed->end() - 4, sealed->end(), nonce.begin());
    Bytes out(plain.size() - 12);
    unsigned long long written = 0;
    // Between the 12-byte header and the counter lie the ciphertext and its tag: 192 - 12 - 4 =
    // 176 bytes, which is 160 of payload and 16 of tag. The header itself goes in as additional
    // data.
    ASSERT_EQ(crypto_aead_aes256gcm_decrypt(out.data(), &written, nullptr, sealed->data() + 12,
                                            sealed->size() - 12 - 4, sealed->data(), 12,
                                            nonce.data(), counting_key().data()),
              0)
        << counter;
    out.resize(written);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin() + 12)) << counter;
  }
}

TEST(RtpCrypto, RefusesDamagedShortAndSpentPackets) {
  for (const auto mode : {crypto::VoiceMode::Aes256Gcm, crypto::VoiceMode::XChaCha20Poly1305}) {
    const auto sealed = crypto::seal_rtp(mode, counting_key(), plain_packet(), 9);
    ASSERT_TRUE(sealed);
    struct Case {
      Bytes packet;
      std::string_view error;
      const char* why;
    };
    Bytes wrong_tag = *sealed;
    // The last four bytes are the counter, so the fifth from the end is the last byte of the tag.
    wrong_tag[wrong_tag.size() - 5] ^= 0x40;
    Bytes wrong_header = *sealed;
    // This is the low byte of the sequence number. It travels in the clear, so only the tag can
    // reveal the change.
    wrong_header[3] ^= 1;
    Bytes wrong_counter = *sealed;
    // Another counter means another nonce, under which the tag no longer fits.
    wrong_counter.back() ^= 1;
    Bytes spent = *sealed;
    // This packet also has a tag that no longer fits, but the error expected is the spent counter,
    // which is the more exact reason.
    std::fill(spent.end() - 4, spent.end(), 0xFF);
    Bytes not_rtp = *sealed;
    // The top two bits of the first byte are the RTP version; 0x40 makes them 01 in place of 10.
    not_rtp[0] = 0x40;
    Bytes csrc_past_end = hex("8f78002a0000bb8000001234");  // fifteen CSRCs announced
    // Forty bytes pass the minimum of 32, but the header alone would need 12 + 15 * 4 = 72, so the
    // length has to be checked again once the CSRC count is known.
    csrc_past_end.resize(40);
    // The cuts at 31 and 32 bytes stand on both sides of the minimum, 12 + 16 + 4. An empty packet
    // is reported as not RTP and not as too short, because it has no version to read.
    const Case cases[] = {
        {wrong_tag, crypto::kNotAuthentic, "a wrong tag"},
        {wrong_header, crypto::kNotAuthentic, "the clear header changed"},
        {wrong_counter, crypto::kNotAuthentic, "another counter"},
        {spent, crypto::kCounterSpent, "the counter 2^32-1"},
        {Bytes(sealed->begin(), sealed->begin() + 31), crypto::kTooShort,
         "shorter than header, tag and counter"},
        {Bytes(sealed->begin(), sealed->begin() + 32), crypto::kNotAuthentic,
         "an empty payload whose tag is the payload's first bytes"},
        {csrc_past_end, crypto::kTooShort, "a CSRC list past the end"},
        {not_rtp, crypto::kNotRtp, "RTP version 1"},
        {Bytes{}, crypto::kNotRtp, "nothing"},
    };
    for (const Case& c : cases) {
      const auto opened = crypto::open_rtp(mode, counting_key(), c.packet);
      ASSERT_FALSE(opened) << c.why;
      EXPECT_EQ(opened.error(), c.error) << c.why;
    }
    // Sealing refuses the last counter as opening does. The count thus ends before it could wrap
    // to 0 and use a nonce twice under one key, which would break either cipher.
    const auto spent_seal =
        crypto::seal_rtp(mode, counting_key(), plain_packet(), crypto::kSpentCounter);
    ASSERT_FALSE(spent_seal);
    EXPECT_EQ(spent_seal.error(), crypto::kCounterSpent);
    // Four bytes are less than the fixed RTP header, so there is nothing to seal behind it.
    EXPECT_FALSE(crypto::seal_rtp(mode, counting_key(), hex("8078002a"), 1));
  }
}

TEST(RtpCrypto, ModeNamesReadBothWays) {
  EXPECT_EQ(crypto::mode_of_name("aead_aes256_gcm_rtpsize"), crypto::VoiceMode::Aes256Gcm);
  EXPECT_EQ(crypto::mode_of_name("aead_xchacha20_poly1305_rtpsize"),
            crypto::VoiceMode::XChaCha20Poly1305);
  // An older mode has no value here, which lets a caller skip it in an offer instead of failing.
  EXPECT_FALSE(crypto::mode_of_name("xsalsa20_poly1305"));
  EXPECT_EQ(crypto::mode_name(crypto::VoiceMode::Aes256Gcm), "aead_aes256_gcm_rtpsize");
}
