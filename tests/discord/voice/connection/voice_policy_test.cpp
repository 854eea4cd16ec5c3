/*
 * Pins three decisions a voice connection takes: which encryption mode to pick from an offer,
 * which close codes end the connection for good, and how long to wait before a retry. The
 * functions are called directly, with no socket and no waiting. The random part of a delay is an
 * argument, so the expected delays can be written as exact numbers.
 */
#include "discord/voice/connection/voice_policy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace connection = varnell_discord::voice::connection;
namespace crypto = varnell_discord::voice::crypto;
using std::chrono::milliseconds;

TEST(VoiceModeChoice, PrefersAesThenXChaChaThenNone) {
  struct Case {
    std::vector<std::string> offered;
    std::optional<crypto::VoiceMode> chosen;
    const char* why;
  };
  const Case cases[] = {
      {{"aead_xchacha20_poly1305_rtpsize", "aead_aes256_gcm_rtpsize", "xsalsa20_poly1305"},
       crypto::VoiceMode::Aes256Gcm,
       "AES wherever it stands in the list"},
      {{"xsalsa20_poly1305_lite", "aead_xchacha20_poly1305_rtpsize"},
       crypto::VoiceMode::XChaCha20Poly1305,
       "no AES offered"},
      {{"xsalsa20_poly1305", "aead_aes256_gcm"},
       std::nullopt,
       "neither: the older modes are not spoken"},
      {{}, std::nullopt, "nothing offered"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(connection::choose_voice_mode(c.offered), c.chosen) << c.why;
}

TEST(VoiceCloses, OnlyDisconnectSessionAndEncryptionClosesAreFinal) {
  for (const std::uint16_t code : {4014, 4006, 4017})
    EXPECT_TRUE(connection::is_final_voice_close(code)) << code;
  // Codes on both sides of the final ones are listed too, so a range check such as "4014 and
  // above" would fail on 4015 and 4016.
  for (const std::uint16_t code : {1000, 1001, 1006, 4004, 4009, 4015, 4016})
    EXPECT_FALSE(connection::is_final_voice_close(code)) << code;
}

TEST(VoiceRetryPolicy, DoublesFromAQuarterSecondWithinTheJitter) {
  const connection::VoiceRetryPolicy policy;
  const long expected_ms[] = {250, 500, 1000, 2000, 4000};
  for (unsigned retry = 1; retry <= 5; ++retry) {
    const long base = expected_ms[retry - 1];
    EXPECT_EQ(connection::retry_delay(policy, retry, 0.5), milliseconds(base)) << retry;
    // The random number 0.5 stands in the middle of the jitter and leaves the base as it is; 0.0
    // takes a tenth off, so 250 ms becomes 225 ms.
    EXPECT_EQ(connection::retry_delay(policy, retry, 0.0), milliseconds(std::lround(base * 0.9)))
        << retry;
    const auto high = connection::retry_delay(policy, retry, 0.999999);
    ASSERT_TRUE(high);
    EXPECT_LE(high->count(), std::lround(base * 1.1)) << retry;
  }
  EXPECT_FALSE(connection::retry_delay(policy, 6, 0.5)) << "five retries at most";
  // Retries count from 1, so 0 has no delay either.
  EXPECT_FALSE(connection::retry_delay(policy, 0, 0.5));
}

TEST(VoiceRetryPolicy, CapsAtTenSecondsAndToleratesAnyRandom) {
  connection::VoiceRetryPolicy policy;
  // The higher limit lets the cap decide instead of the retry count: retry 7 would wait 250 ms
  // times 2^6, which is 16,000 ms.
  policy.max_retries = 100;
  EXPECT_EQ(connection::retry_delay(policy, 7, 0.5), milliseconds(10'000)) << "16 s capped";
  EXPECT_EQ(connection::retry_delay(policy, 100, 0.5), milliseconds(10'000)) << "2^99 capped";
  // NaN counts as the middle, 0.5. The 7.0 below becomes 1 and gives the longest first delay, 250
  // ms and a tenth.
  EXPECT_EQ(connection::retry_delay(policy, 1, std::nan("")), milliseconds(250));
  EXPECT_EQ(connection::retry_delay(policy, 1, 7.0), milliseconds(275)) << "clamped to 1";
}
