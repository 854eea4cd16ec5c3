/*
 * Feeds a voice meter Opus packets and checks the report it gives for each burst of sound. The
 * packets are encoded from a tone of known amplitude, so level, length and gaps can be worked out
 * beforehand. Arrival times are passed in with the packets, so no test has to wait. A burst begins
 * with audio and ends at the fifth silence frame in a row, and only that call returns a report.
 */
#include "discord/testing/voice_meter/voice_meter.h"

#include <gtest/gtest.h>
#include <opus.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "json/json.h"

namespace meter = varnell_discord::testing::voice_meter;

namespace {

const std::vector<std::uint8_t> kSilence{0xF8, 0xFF, 0xFE};

// Opus packets of a tone: 20 ms frames, 48 kHz stereo, as the bot sends them.
std::vector<std::vector<std::uint8_t>> tone_packets(int frames, double amplitude) {
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(48000, 2, OPUS_APPLICATION_AUDIO, &error);
  std::vector<std::vector<std::uint8_t>> packets;
  // 20 ms at 48 kHz are 960 samples per channel, so two interleaved channels take 1920 floats.
  std::vector<float> pcm(1920);
  for (int frame = 0; frame < frames; ++frame) {
    // The phase runs on from frame to frame, since a restart at each one would put a jump into the
    // tone and disturb the measured level.
    for (int at = 0; at < 960; ++at)
      pcm[2 * at] = pcm[2 * at + 1] = static_cast<float>(
          amplitude * std::sin(2 * std::numbers::pi * 440 * (frame * 960 + at) / 48000.0));
    std::vector<std::uint8_t> packet(1275);
    packet.resize(
        static_cast<std::size_t>(opus_encode_float(encoder, pcm.data(), 960, packet.data(), 1275)));
    packets.push_back(std::move(packet));
  }
  opus_encoder_destroy(encoder);
  return packets;
}

TEST(VoiceMeter, ABurstIsReportedAtItsFifthSilenceFrameWithItsSound) {
  meter::VoiceMeter voice;
  auto at = meter::VoiceMeter::Clock::now();
  const auto step = std::chrono::milliseconds(20);
  EXPECT_FALSE(voice.packet(at, kSilence)) << "silence before any audio is no burst";
  voice.speaking();
  std::optional<meter::BurstReport> report;
  for (const auto& packet : tone_packets(50, 0.5)) {
    at += step;
    ASSERT_FALSE(voice.packet(at, packet));
  }
  for (int silence = 1; silence <= 5; ++silence) {
    at += step;
    report = voice.packet(at, kSilence);
    EXPECT_EQ(report.has_value(), silence == 5) << silence;
  }
  ASSERT_TRUE(report);
  EXPECT_EQ(report->packets, 50);
  // 50 packets of 20 ms make 1000 ms; the five silence frames add nothing.
  EXPECT_DOUBLE_EQ(report->durationMs, 1000.0);
  EXPECT_NEAR(report->gapP99Ms, 20.0, 1e-6);
  // A sine's RMS is its amplitude divided by the square root of 2, here about 0.354. The tolerance
  // leaves room for lossy coding.
  EXPECT_NEAR(report->rms, 0.5 / std::numbers::sqrt2, 0.05);
  EXPECT_EQ(report->silenceFrames, 5);
  EXPECT_TRUE(report->speaking);
  EXPECT_EQ(voice.decoded().size(), 50u * 960 * 2);
  const auto text = varnell_core::json::dump(meter::burst_report_json(*report));
  // Searching backwards from position 0 can only match at the start, so this is a test of the
  // prefix.
  EXPECT_EQ(text.rfind(R"({"voice":{"received":{"durationMs":1000.0,"gapP99Ms":)", 0), 0u) << text;
}

TEST(VoiceMeter, FewerThanFiveSilenceFramesKeepTheBurstAndEachBurstHasItsOwnLevel) {
  meter::VoiceMeter voice;
  auto at = meter::VoiceMeter::Clock::now();
  auto feed = [&](const std::vector<std::uint8_t>& packet) {
    at += std::chrono::milliseconds(20);
    return voice.packet(at, packet);
  };
  for (const auto& packet : tone_packets(20, 0.4)) feed(packet);
  for (int silence = 0; silence < 4; ++silence) ASSERT_FALSE(feed(kSilence));
  for (const auto& packet : tone_packets(20, 0.4)) feed(packet);
  std::optional<meter::BurstReport> loud;
  // Each call overwrites the last result, so loud ends up with what the fifth frame returned.
  for (int silence = 0; silence < 5; ++silence) loud = feed(kSilence);
  ASSERT_TRUE(loud);
  // Both runs of 20 packets count as one burst, as four silence frames don't end it.
  EXPECT_EQ(loud->packets, 40);
  std::optional<meter::BurstReport> quiet;
  for (const auto& packet : tone_packets(40, 0.2)) feed(packet);
  for (int silence = 0; silence < 5; ++silence) quiet = feed(kSilence);
  ASSERT_TRUE(quiet);
  // Half the amplitude gives half the RMS. Had the loud burst's sound been carried over, the ratio
  // would be about 0.79.
  EXPECT_NEAR(quiet->rms / loud->rms, 0.5, 0.05);
  EXPECT_FALSE(quiet->speaking);
  EXPECT_FALSE(feed({0x01, 0x02})) << "bytes that are not Opus are not counted";
}

}  // namespace
