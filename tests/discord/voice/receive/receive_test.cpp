/*
 * Takes sealed voice datagrams through the receive path and checks each stage: read_voice_packet
 * decrypts one and strips it to its Opus bytes, JitterBuffer puts packets in order, and
 * VoiceReceiver keeps state per speaker and hands out one tick of audio at a time. The tests build
 * their datagrams with kKey, so what they send is authentic unless a case spoils it. Time is an
 * argument of on_datagram and next_tick, which lets a minute pass without sleeping; only the
 * TickClock test waits on the real clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "discord/voice/receive/jitter_buffer.h"
#include "discord/voice/receive/rtp_reader.h"
#include "discord/voice/receive/speaker_decoder.h"
#include "discord/voice/receive/tick_clock.h"
#include "discord/voice/receive/voice_receiver.h"
#include "support/opus_voice.h"

namespace receive = varnell_discord::voice::receive;
namespace crypto = varnell_discord::voice::crypto;
namespace voice = varnell_discord::voice;
using Clock = receive::VoiceReceiver::Clock;

namespace {

const crypto::VoiceKey kKey = {9, 8, 7, 6,  5,  4,  3,  2,  1,  0,  1,  2,  3,  4,  5,  6,
                               7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
constexpr std::uint32_t kSpeaker = 111;

// Packs one Opus frame as an RTP packet and seals it with kKey. The timestamp follows from the
// sequence at 960 per packet, which is 20 ms on the 48 kHz RTP clock of Opus: sequence 1 gives
// 960, sequence 50 gives 48000.
std::vector<std::uint8_t> sealed(std::uint32_t ssrc, std::uint16_t sequence,
                                 const std::vector<std::uint8_t>& opus,
                                 const std::vector<std::uint8_t>& extension = {}) {
  return varnell_test::sealed_voice_packet(
      kKey, sequence, varnell_test::rtp_packet(ssrc, sequence, sequence * 960u, opus, extension));
}

// The energy of `hz` in the samples (Goertzel), per sample.
double energy_at(const std::vector<std::int16_t>& samples, double hz) {
  // Phase step per sample, valid only for samples at 16 kHz, the rate the receiver puts out. 1000
  // Hz gives about 0.39 radians.
  const double w = 2.0 * M_PI * hz / 16'000.0;
  double s1 = 0;
  double s2 = 0;
  for (const std::int16_t x : samples) {
    // Each new state needs the two before it, so s1 moves to s2 before it is overwritten.
    const double s0 = x / 32768.0 + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // Without samples this is zero over zero, and the NaN fails a greater-than check instead of
  // passing it.
  return (s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2) / static_cast<double>(samples.size());
}

TEST(ReadVoicePacket, SkipsWhatIsNoVoicePacketOfTheSession) {
  const auto frame = varnell_test::opus_tone_frames(300, 1, 0.3)[0];
  const auto good = sealed(kSpeaker, 1, frame);
  auto bad_tag = good;
  // In the rtpsize layout a 4-byte nonce follows the 16-byte tag, so the sixth byte from the end
  // lies in the tag. Flipping one of the last four would change the nonce instead.
  bad_tag[bad_tag.size() - 6] ^= 0x40;
  crypto::VoiceKey other_key = kKey;
  other_key[0] ^= 1;
  // A receiver report (second byte 201) as a voice server sends it beside the audio.
  const std::vector<std::uint8_t> rtcp = {0x81, 201, 0x00, 0x07, 0,  0,  0,  111, 1,  2,  3,
                                          4,    5,   6,    7,    8,  9,  10, 11,  12, 13, 14,
                                          15,   16,  17,   18,   19, 20, 21, 22,  23, 24};
  // The key is held by reference, so kKey and other_key have to outlive the table. The RTCP entry
  // is not sealed at all and still has to answer kRtcp, not kNotAuthentic: its type must be told
  // before decryption is judged. The entry of 40 equal bytes is long enough to pass as a packet,
  // and fails because the top two bits of 0x11 give version 0 where RTP has 2.
  struct Case {
    const char* why;
    std::vector<std::uint8_t> datagram;
    const crypto::VoiceKey& key;
    std::string_view error;
  } cases[] = {
      {"a bad tag", bad_tag, kKey, crypto::kNotAuthentic},
      {"another session's key", good, other_key, crypto::kNotAuthentic},
      {"RTCP", rtcp, kKey, receive::kRtcp},
      {"too short", {0x80, 0x78, 0, 1}, kKey, crypto::kTooShort},
      {"not RTP", std::vector<std::uint8_t>(40, 0x11), kKey, crypto::kNotRtp},
  };
  for (const Case& c : cases) {
    const auto read = receive::read_voice_packet(crypto::VoiceMode::Aes256Gcm, c.key, c.datagram);
    ASSERT_FALSE(read.ok()) << c.why;
    EXPECT_EQ(read.error(), c.error) << c.why;
    // The same datagram goes through a whole receiver as well: a refused one must not create a
    // speaker, or foreign packets could fill the speaker table.
    receive::VoiceReceiver receiver(crypto::VoiceMode::Aes256Gcm, c.key, voice::kBotVoiceSettings);
    EXPECT_FALSE(receiver.on_datagram(c.datagram, Clock::now()).ok()) << c.why;
    EXPECT_EQ(receiver.speaker_count(), 0u) << c.why;
    EXPECT_TRUE(receiver.next_tick(Clock::now()).speaking.empty()) << c.why;
  }
  const auto read = receive::read_voice_packet(crypto::VoiceMode::Aes256Gcm, kKey, good);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->ssrc, kSpeaker);
  EXPECT_EQ(read->sequence, 1);
  EXPECT_EQ(read->timestamp, 960u);
  EXPECT_EQ(read->opus, frame);
}

TEST(ReadVoicePacket, StripsTheExtensionAndPadding) {
  const std::vector<std::uint8_t> opus = {0xF8, 0xFF, 0xFE};
  // RTP counts an extension in 32-bit words, so the test data has to be a multiple of four bytes;
  // these eight are two words.
  const std::vector<std::uint8_t> extension = {0x10, 0xAA, 0, 0, 0x21, 1, 2, 0};
  const auto read = receive::read_voice_packet(crypto::VoiceMode::Aes256Gcm, kKey,
                                               sealed(kSpeaker, 7, opus, extension));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->opus, opus);
  // An extension longer than what was sealed behind it.
  auto plain = varnell_test::rtp_packet(kSpeaker, 8, 0, {}, {1, 2, 3, 4});
  // The fixed header takes 12 bytes and the extension header the next four, with the word count in
  // the last two, high byte first. Byte 15 is its low byte: it now claims 36 bytes where only four
  // follow.
  plain[15] = 9;  // nine words
  const auto too_long = receive::read_voice_packet(
      crypto::VoiceMode::Aes256Gcm, kKey, varnell_test::sealed_voice_packet(kKey, 8, plain));
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error(), receive::kBadExtension);
  // Padding: the last byte counts the bytes to cut, itself included.
  auto padded = varnell_test::rtp_packet(kSpeaker, 9, 0, {0xF8, 0xFF, 0xFE, 0, 0, 3});
  // 0x20 is the padding bit of the first RTP byte. Without it the trailing 0, 0, 3 would count as
  // Opus data; with it the last byte cuts three of the six payload bytes and leaves F8 FF FE.
  padded[0] |= 0x20;
  const auto unpadded = receive::read_voice_packet(
      crypto::VoiceMode::Aes256Gcm, kKey, varnell_test::sealed_voice_packet(kKey, 9, padded));
  ASSERT_TRUE(unpadded.ok()) << unpadded.error();
  EXPECT_EQ(unpadded->opus, opus);
  // Forty bytes to cut from a payload of six: this has to be an error, not a length below zero.
  padded.back() = 40;
  const auto overlong = receive::read_voice_packet(
      crypto::VoiceMode::Aes256Gcm, kKey, varnell_test::sealed_voice_packet(kKey, 10, padded));
  ASSERT_FALSE(overlong.ok());
  EXPECT_EQ(overlong.error(), receive::kBadPadding);
}

// What the buffer plays, turn by turn: a packet's sequence, -1 for a lost one, -2 for none.
std::vector<int> play_out(receive::JitterBuffer& buffer, int turns) {
  std::vector<int> played;
  for (int i = 0; i < turns; ++i) {
    const auto slot = buffer.pop();
    if (!slot)
      played.push_back(-2);
    else if (const auto* opus = std::get_if<std::vector<std::uint8_t>>(&*slot))
      played.push_back(opus->at(0) << 8 | opus->at(1));
    else
      played.push_back(-1);
  }
  return played;
}

TEST(JitterBuffer, PlaysInSequenceOrderOnceFivePacketsHaveGathered) {
  // The length of the expected list is also the number of turns taken. A closing -2 shows that a
  // drained buffer goes quiet and does not report losses without end. In the burst case the buffer
  // holds at most 5 + 3 = 8 packets, so of ten pushed the sequences 1 and 2 are gone and play
  // starts at 3. In the gap case five packets start the play although their sequences span six.
  struct Case {
    const char* why;
    std::vector<std::uint16_t> pushed;
    std::vector<int> played;
  } cases[] = {
      {"out of order within the buffer", {3, 1, 2, 5, 4}, {1, 2, 3, 4, 5, -2}},
      {"four packets are still gathering", {1, 2, 3, 4}, {-2, -2}},
      {"a repeat is played once", {1, 2, 2, 3, 4, 5}, {1, 2, 3, 4, 5, -2}},
      {"a gap is one lost packet", {1, 2, 4, 5, 6}, {1, 2, -1, 4, 5, 6, -2}},
      {"across the wrap", {65534, 0, 65535, 1, 2}, {65534, 65535, 0, 1, 2, -2}},
      {"a burst past five plus three loses the oldest",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       {3, 4, 5, 6, 7, 8, 9, 10, -2}},
  };
  for (const Case& c : cases) {
    receive::JitterBuffer buffer(5, 3);
    for (const std::uint16_t s : c.pushed)
      buffer.push(s, {static_cast<std::uint8_t>(s >> 8), static_cast<std::uint8_t>(s)});
    EXPECT_EQ(play_out(buffer, static_cast<int>(c.played.size())), c.played) << c.why;
  }
  // While playing, a late packet is dropped and a jump far ahead is not played as 500 losses.
  receive::JitterBuffer buffer(5, 3);
  // Exactly five packets, so that play starts and the two turns below move the buffer past 11.
  for (std::uint16_t s = 10; s < 15; ++s) buffer.push(s, {0, static_cast<std::uint8_t>(s)});
  EXPECT_EQ(play_out(buffer, 2), (std::vector<int>{10, 11}));
  buffer.push(9, {0, 9});
  // Sequences 15 to 599 never came. The turn after 14 must play 600 at once instead of answering
  // -1 for each of them.
  buffer.push(600, {600 >> 8, 600 & 0xFF});
  EXPECT_EQ(play_out(buffer, 4), (std::vector<int>{12, 13, 14, 600}));
}

TEST(VoiceReceiver, DecodesEachSpeakerToTicksOf16kHzMono) {
  const auto low = varnell_test::opus_tone_frames(300, 50, 0.3);
  const auto high = varnell_test::opus_tone_frames(1000, 50, 0.3);
  receive::VoiceReceiver receiver(crypto::VoiceMode::Aes256Gcm, kKey, voice::kBotVoiceSettings);
  const Clock::time_point t0 = Clock::now();
  std::vector<std::int16_t> heard_low;
  std::vector<std::int16_t> heard_high;
  int low_ticks = 0;
  // The first audio comes with the fifth packet, at i = 4, so fifty frames last until i = 53. The
  // turns up to 69 leave room for late audio and would show any surplus tick.
  for (int i = 0; i < 70; ++i) {
    const auto now = t0 + i * receive::kTickPeriod;
    if (i < 50) {
      ASSERT_TRUE(
          receiver.on_datagram(sealed(kSpeaker, static_cast<std::uint16_t>(i), low[i]), now).ok());
      // The second speaker starts at sequence 1000 and its packets alternate with the first one's.
      // One buffer shared by both would see jumps in every turn.
      ASSERT_TRUE(
          receiver.on_datagram(sealed(222, static_cast<std::uint16_t>(i + 1000), high[i]), now)
              .ok());
    }
    const voice::VoiceTick tick = receiver.next_tick(now);
    // Both speakers are listed on every turn, also while they gather and after they have run dry;
    // then the entry holds no audio.
    ASSERT_EQ(tick.speaking.size(), 2u);
    const auto& mine = tick.speaking.at(kSpeaker);
    if (mine) {
      ASSERT_EQ(mine->size(), receive::kTickSamples);
      heard_low.insert(heard_low.end(), mine->begin(), mine->end());
      ++low_ticks;
      EXPECT_GE(i, 4) << "five packets gather first";
    }
    if (const auto& other = tick.speaking.at(222))
      heard_high.insert(heard_high.end(), other->begin(), other->end());
  }
  // One tick for each frame sent: none lost at the start and none made up at the end.
  EXPECT_EQ(low_ticks, 50);
  // Each tone is compared with the other speaker's frequency in the same samples, so swapped or
  // mixed streams fail, and the level of the decoded audio does not matter.
  EXPECT_GT(energy_at(heard_low, 300), 100 * energy_at(heard_low, 1000));
  EXPECT_GT(energy_at(heard_high, 1000), 100 * energy_at(heard_high, 300));
}

// The five silence frames a client sends after speaking were decoded as 100 ms of zeros, which
// lengthened every utterance of the owner by five ticks.
TEST(VoiceReceiver, SilenceFramesAfterSpeechGiveNoAudio) {
  auto frames = varnell_test::opus_tone_frames(300, 20, 0.3);
  for (int i = 0; i < 5; ++i) frames.push_back({0xF8, 0xFF, 0xFE});
  receive::VoiceReceiver receiver(crypto::VoiceMode::Aes256Gcm, kKey, voice::kBotVoiceSettings);
  const Clock::time_point t0 = Clock::now();
  int with_audio = 0;
  // With five packets gathered first, the 25 frames are used up at turn 28; forty turns reach well
  // past them.
  for (int i = 0; i < 40; ++i) {
    const auto now = t0 + i * receive::kTickPeriod;
    if (i < static_cast<int>(frames.size())) {
      ASSERT_TRUE(
          receiver.on_datagram(sealed(kSpeaker, static_cast<std::uint16_t>(i), frames[i]), now)
              .ok());
    }
    const auto tick = receiver.next_tick(now);
    // A speaker missing from the map and one listed without audio both count as silent here.
    if (const auto found = tick.speaking.find(kSpeaker);
        found != tick.speaking.end() && found->second)
      ++with_audio;
  }
  EXPECT_EQ(with_audio, 20) << "the tone's frames only";
}

TEST(VoiceReceiver, FreesASpeakerAfterSixtySecondsWithoutPackets) {
  const auto frames = varnell_test::opus_tone_frames(300, 2, 0.3);
  receive::VoiceReceiver receiver(crypto::VoiceMode::Aes256Gcm, kKey, voice::kBotVoiceSettings);
  // An invented time serves as the start, since the receiver measures age only by the times it is
  // given.
  const Clock::time_point t0{};
  ASSERT_TRUE(receiver.on_datagram(sealed(kSpeaker, 1, frames[0]), t0).ok());
  ASSERT_TRUE(receiver.on_datagram(sealed(333, 1, frames[0]), t0 + std::chrono::seconds(30)).ok());
  EXPECT_EQ(receiver.next_tick(t0 + std::chrono::milliseconds(59'999)).speaking.size(), 2u);
  // The limit is inclusive: at 59.999 s the first speaker still stands, at exactly 60 s it is
  // gone. Speaker 333, last heard at 30 s, is 30 s old here and stays.
  const auto at_limit = receiver.next_tick(t0 + std::chrono::seconds(60));
  EXPECT_EQ(at_limit.speaking.count(kSpeaker), 0u);
  EXPECT_EQ(receiver.speaker_count(), 1u);
  // A packet afterwards makes a fresh decoder.
  ASSERT_TRUE(
      receiver.on_datagram(sealed(kSpeaker, 2, frames[1]), t0 + std::chrono::seconds(61)).ok());
  EXPECT_EQ(receiver.speaker_count(), 2u);
  // At 91 s speaker 333 has been silent for 61 s and is freed; kSpeaker, heard again at 61 s, is
  // the one left.
  EXPECT_EQ(receiver.next_tick(t0 + std::chrono::seconds(91)).speaking.size(), 1u);
}

TEST(VoiceReceiver, KeepsAtMostSixtyFourSpeakers) {
  const auto frame = varnell_test::opus_tone_frames(300, 1, 0.3)[0];
  receive::VoiceReceiver receiver(crypto::VoiceMode::Aes256Gcm, kKey, voice::kBotVoiceSettings);
  // Fills the table to its limit with distinct speakers. The ssrc 1000 below must lie outside this
  // range, or it would count as one already kept.
  for (std::uint32_t ssrc = 1; ssrc <= receive::kMaxSpeakers; ++ssrc)
    ASSERT_TRUE(receiver.on_datagram(sealed(ssrc, 1, frame), Clock::now()).ok());
  const auto one_more = receiver.on_datagram(sealed(1000, 1, frame), Clock::now());
  ASSERT_FALSE(one_more.ok());
  EXPECT_EQ(one_more.error(), receive::kTooManySpeakers);
  // The limit holds for new speakers only; a full table must not cut off those already in it.
  EXPECT_TRUE(receiver.on_datagram(sealed(1, 2, frame), Clock::now()).ok())
      << "a kept speaker goes on";
}

TEST(TickClock, TicksEveryTwentyMillisecondsAlsoInSilence) {
  std::mutex mutex;
  std::vector<Clock::time_point> ticks;
  {
    // The callback runs while this thread sleeps, so the vector needs the mutex. Both are declared
    // outside the block because the callback refers to them and the clock must end first.
    receive::TickClock clock([&] {
      std::lock_guard lock(mutex);
      ticks.push_back(Clock::now());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1'000));
  }
  std::lock_guard lock(mutex);
  // 50 on time; a loaded machine may lose a few to a late grid, never add any.
  EXPECT_GE(ticks.size(), 35u);
  // 1000 ms at 20 ms are 50 ticks; one more fits when a tick falls on both ends of the second.
  EXPECT_LE(ticks.size(), 51u);
  // n ticks have n - 1 gaps between them, so the span from first to last is divided by one less
  // than the count.
  const double mean_gap_ms =
      std::chrono::duration<double, std::milli>(ticks.back() - ticks.front()).count() /
      static_cast<double>(ticks.size() - 1);
  EXPECT_NEAR(mean_gap_ms, 20.0, 8.0);
}

}  // namespace
