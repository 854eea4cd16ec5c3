/*
 * Turns mixed stereo frames into Opus packets, one packet per call. The encoder is built and given
 * its bitrate once, then every frame passes through the soft clipper and straight into the
 * encoder. Both carry state from one frame to the next, so frames must arrive in playing order and
 * belong to one stream.
 */
#include "discord/voice/playback/frame_encoder.h"

#include <opus.h>

#include <string>

#include "discord/voice/playback/call_tracks.h"
#include "discord/voice/playback/resample.h"

namespace varnell_discord::voice::playback {

void FrameEncoder::Close::operator()(OpusEncoder* encoder) const { opus_encoder_destroy(encoder); }

varnell_core::Result<FrameEncoder> FrameEncoder::create() {
  int error = OPUS_OK;
  OpusEncoder* encoder =
      opus_encoder_create(kPlaybackRate, kPlaybackChannels, OPUS_APPLICATION_AUDIO, &error);
  if (!encoder || error != OPUS_OK)
    return varnell_core::fail(std::string("opus: ") + opus_strerror(error));
  // Ownership passes to `made` before the bitrate is set, so the early return below still destroys
  // the encoder.
  FrameEncoder made(encoder);
  if (const int set = opus_encoder_ctl(encoder, OPUS_SET_BITRATE(kOpusBitrate)); set != OPUS_OK)
    return varnell_core::fail(std::string("opus: ") + opus_strerror(set));
  return made;
}

varnell_core::Result<std::vector<std::uint8_t>> FrameEncoder::encode(std::span<float> frame) {
  // The size counts both channels, while Opus is told frames per channel: 20 ms at 48 kHz is 960
  // frames, or 1,920 floats.
  if (frame.size() != kFrameSamples) return varnell_core::fail("opus: a frame is 20 ms");
  opus_pcm_soft_clip(frame.data(), static_cast<int>(kFrameFrames), kPlaybackChannels,
                     soft_clip_memory_);
  std::vector<std::uint8_t> packet(kMaxOpusFrameBytes);
  const opus_int32 size =
      opus_encode_float(encoder_.get(), frame.data(), static_cast<int>(kFrameFrames), packet.data(),
                        static_cast<opus_int32>(packet.size()));
  // A negative size is an Opus error code and must be caught before the cast to an unsigned size.
  if (size < 0) return varnell_core::fail(std::string("opus: ") + opus_strerror(size));
  packet.resize(static_cast<std::size_t>(size));
  return packet;
}

}  // namespace varnell_discord::voice::playback
