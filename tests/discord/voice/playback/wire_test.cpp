/*
 * Checks the last steps before the network: numbering RTP headers, encoding mixed frames to Opus,
 * and the clock that does both on its own thread. The clock takes frames from the call's tracks
 * and hands headers and packets to callbacks, which here record or count them in place of sending.
 * The header and encoder tests run on the test's thread alone. The clock tests run in real time
 * and share their records with the clock's thread, so those are guarded by a mutex or are atomic.
 */
#include <gtest/gtest.h>
#include <opus.h>

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "discord/voice/playback/frame_encoder.h"
#include "discord/voice/playback/rtp_stream.h"
#include "discord/voice/playback/send_clock.h"
#include "support/tone_mp3.h"

namespace playback = varnell_discord::voice::playback;

namespace {

TEST(RtpStream, VersionTwoOpusTypeAndCountersThatStepAndWrap) {
  // The arguments are the SSRC, the sequence number and the timestamp. The last two start just
  // below their limits, so a single step wraps both.
  playback::RtpStream stream(0x01020304, 0xFFFF, 0xFFFFFF00);
  const auto first = stream.next();
  const auto second = stream.next();
  EXPECT_EQ(first,
            (playback::RtpHeader{0x80, 0x78, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 1, 2, 3, 4}));
  // The sequence wraps to 0; the timestamp moves 960 on and wraps too.
  EXPECT_EQ(second,
            (playback::RtpHeader{0x80, 0x78, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0, 1, 2, 3, 4}));
}

TEST(FrameEncoder, SoftClipsALoudFrameAndEncodesItDecodably) {
  auto encoder = playback::FrameEncoder::create();
  ASSERT_TRUE(encoder) << encoder.error();
  int error = 0;
  OpusDecoder* decoder = opus_decoder_create(48000, 2, &error);
  ASSERT_EQ(error, OPUS_OK);
  std::array<float, playback::kFrameSamples> frame{};
  std::array<float, playback::kFrameSamples> decoded{};
  float peak = 0;
  for (int at = 0; at < 10; ++at) {
    // The tone is three times louder than full scale. Its phase counts on from frame to frame by
    // at * 960, so no click at a frame's edge adds to the peak.
    for (std::size_t s = 0; s < playback::kFrameFrames; ++s)
      frame[2 * s] = frame[2 * s + 1] =
          3.0f *
          static_cast<float>(std::sin(2 * std::numbers::pi * 440 * (at * 960 + s) / 48000.0));
    const auto packet = encoder->encode(frame);
    ASSERT_TRUE(packet) << packet.error();
    ASSERT_LE(packet->size(), playback::kMaxOpusFrameBytes);
    // The encoder clips in the caller's buffer: after the call the frame itself is within full
    // scale.
    for (const float sample : frame) ASSERT_LE(std::abs(sample), 1.0f);
    const int got = opus_decode_float(
        decoder, packet->data(), static_cast<opus_int32>(packet->size()), decoded.data(), 960, 0);
    ASSERT_EQ(got, 960);
    for (const float sample : decoded) peak = std::max(peak, std::abs(sample));
  }
  opus_decoder_destroy(decoder);
  // A peak above 0.5 shows that the sound came through. Opus is lossy and may overshoot the
  // clipped input a little, hence 1.2 and not 1.0.
  EXPECT_GT(peak, 0.5f);
  EXPECT_LT(peak, 1.2f);
}

// One record for both kinds of callback, kept in one list, so their order can be checked. A
// speaking record leaves the header and payload empty.
struct Sent {
  bool speaking = false;
  playback::RtpHeader header{};
  std::vector<std::uint8_t> payload;
};

TEST(SendClock, SpeaksThenSendsEveryFrameAndFiveSilenceFramesOnOneCounter) {
  playback::CallTracks tracks;
  std::mutex mutex;
  std::vector<Sent> sent;
  std::condition_variable done;
  playback::VoiceOutput output;
  // The callbacks run on the clock's thread. This one wakes nobody, because the test waits for a
  // count that only a sent frame can complete.
  output.speaking = [&] {
    const std::lock_guard lock(mutex);
    sent.push_back({true, {}, {}});
  };
  output.send = [&](const playback::RtpHeader& header, std::span<const std::uint8_t> opus) {
    const std::lock_guard lock(mutex);
    sent.push_back({false, header, {opus.begin(), opus.end()}});
    done.notify_all();
  };
  const auto clip = varnell_test::tone_mp3(16000, 0.2);
  // A last partial frame is sent too, so the division rounds up.
  const std::size_t frames = (playback::prepare_clip_pcm(clip)->size() / 2 + 959) / 960;
  {
    playback::SendClock clock(tracks, output, playback::RtpStream(7, 100, 5000));
    tracks.play(clip);
    // Declared after the clock, the lock is released before the clock is destroyed. The other
    // order could leave the clock's thread stuck in a callback while its owner waits for it.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30),
                              [&] { return sent.size() == 1 + frames + 5; }));
  }
  // Counted again once the clock is gone: nothing more may have been sent after the fifth silence
  // frame.
  ASSERT_EQ(sent.size(), 1 + frames + 5);
  EXPECT_TRUE(sent.front().speaking);
  for (std::size_t at = 1; at < sent.size(); ++at) {
    const auto& header = sent[at].header;
    EXPECT_FALSE(sent[at].speaking);
    EXPECT_EQ(header[0], 0x80);
    EXPECT_EQ(header[1], 0x78);
    // Record 0 is the speaking call, so record 1 has sequence 100 and timestamp 5000, and record 2
    // has 101 and 5960. The silence frames go on in the same count.
    EXPECT_EQ((header[2] << 8 | header[3]), 100 + static_cast<int>(at) - 1);
    const std::uint32_t timestamp =
        std::uint32_t{header[4]} << 24 | header[5] << 16 | header[6] << 8 | header[7];
    EXPECT_EQ(timestamp, 5000u + 960u * (at - 1));
    const bool silence = at > frames;
    // Compared both ways: the last five must be silence frames, and no earlier one may be.
    EXPECT_EQ(sent[at].payload == std::vector<std::uint8_t>(playback::kSilenceFrame.begin(),
                                                            playback::kSilenceFrame.end()),
              silence)
        << at;
  }
}

// The clock's thread ended only between clips: a stop in mid-clip found sound waiting and
// went round again, and the owner's destructor never returned.
TEST(SendClock, StopsInTheMiddleOfAClip) {
  playback::CallTracks tracks;
  // Five seconds are some 250 frames, so a stop after about three falls far from the end.
  tracks.play(varnell_test::tone_mp3(16000, 5.0));
  std::atomic<int> sent{0};
  {
    playback::VoiceOutput output;
    output.send = [&](const playback::RtpHeader&, std::span<const std::uint8_t>) { ++sent; };
    playback::SendClock clock(tracks, output, playback::RtpStream(1, 0, 0));
    while (sent < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Sound is left over, which proves that the clock stopped in mid-clip and did not first play to
  // the end.
  EXPECT_TRUE(tracks.has_audio());
}

}  // namespace
