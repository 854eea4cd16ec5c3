/*
 * Synthesises a simulated member's speech: a sine tone is cut into 20 ms stereo frames, each is
 * encoded with Opus and put behind the next RTP header, and the silence frames follow on the same
 * stream. The packets come back unsealed; encryption and timing are left to the caller.
 */
#include <cmath>
#include <numbers>

#include "discord/testing/fake_voice/fake_voice.h"
#include "discord/voice/playback/call_tracks.h"
#include "discord/voice/playback/frame_encoder.h"
#include "discord/voice/playback/resample.h"
#include "discord/voice/playback/rtp_stream.h"

namespace varnell_discord::testing::fake_voice {

namespace playback = varnell_discord::voice::playback;

varnell_core::Result<std::vector<std::vector<std::uint8_t>>> member_packets(
    const FakeVoiceMember& member) {
  VARNELL_ASSIGN_OR_RETURN(playback::FrameEncoder encoder, playback::FrameEncoder::create());
  // The counters start where a client's might; the bot must not rely on them starting at 0.
  playback::RtpStream rtp(member.ssrc, static_cast<std::uint16_t>(member.ssrc * 7u),
                          member.ssrc * 13u);
  // Whole frames only, the rest is dropped: 1010 ms gives 50 packets.
  const auto frames = static_cast<std::size_t>(member.duration.count() / 20);
  // Radians per sample: 440 Hz at 48 kHz is about 0.0576.
  const double step = 2.0 * std::numbers::pi * member.tone_hz / playback::kPlaybackRate;
  std::vector<std::vector<std::uint8_t>> packets;
  packets.reserve(frames + playback::kSilenceFramesAfterSpeech);
  // Each call takes the next header from the shared `rtp`, so packets must be built in sending
  // order.
  const auto packet_of = [&rtp](std::span<const std::uint8_t> opus) {
    const playback::RtpHeader header = rtp.next();
    std::vector<std::uint8_t> packet(header.begin(), header.end());
    packet.insert(packet.end(), opus.begin(), opus.end());
    return packet;
  };
  std::vector<float> frame(playback::kFrameSamples);
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::size_t i = 0; i < playback::kFrameFrames; ++i) {
      // The phase from the frame's start in whole samples, so that the tone runs on unbroken.
      const double n = static_cast<double>(f * playback::kFrameFrames + i);
      const auto value = static_cast<float>(member.level * std::sin(step * n));
      frame[2 * i] = value;
      frame[2 * i + 1] = value;
    }
    VARNELL_ASSIGN_OR_RETURN(std::vector<std::uint8_t> opus, encoder.encode(frame));
    packets.push_back(packet_of(opus));
  }
  // The silence frames are already Opus, so they skip the encoder.
  for (int i = 0; i < playback::kSilenceFramesAfterSpeech; ++i)
    packets.push_back(packet_of(playback::kSilenceFrame));
  return packets;
}

}  // namespace varnell_discord::testing::fake_voice
