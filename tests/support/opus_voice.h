#pragma once

// A voice channel member's packets as its client sends them, for the receive side's tests and
// benchmarks: Opus frames of a tone (48 kHz stereo, 20 ms each) and the sealed RTP packet
// around one (payload type 120, an optional header extension). Header-only; the user links
// Opus and discord/voice/crypto.

#include <opus.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "discord/voice/crypto/rtp_crypto.h"

namespace varnell_test {

// `frames` 20 ms Opus frames of a sine of `hz` at `amplitude` (0..1), one after another.
inline std::vector<std::vector<std::uint8_t>> opus_tone_frames(double hz, int frames,
                                                               double amplitude) {
  int error = OPUS_OK;
  OpusEncoder* encoder = opus_encoder_create(48'000, 2, OPUS_APPLICATION_VOIP, &error);
  if (!encoder) throw std::runtime_error("opus encoder");
  std::vector<std::vector<std::uint8_t>> out;
  std::vector<float> pcm(960 * 2);
  long long at = 0;
  for (int f = 0; f < frames; ++f) {
    for (int i = 0; i < 960; ++i, ++at) {
      const float s = static_cast<float>(
          amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(at) / 48'000.0));
      pcm[2 * i] = s;
      pcm[2 * i + 1] = s;
    }
    std::vector<std::uint8_t> packet(1275);
    const int size = opus_encode_float(encoder, pcm.data(), 960, packet.data(), 1275);
    if (size < 0) throw std::runtime_error("opus encode");
    packet.resize(static_cast<std::size_t>(size));
    out.push_back(std::move(packet));
  }
  opus_encoder_destroy(encoder);
  return out;
}

// The plain RTP packet of one frame; with `extension` (a multiple of 4 bytes) the X bit is set
// and the extension (profile 0xBEDE) comes before the payload.
inline std::vector<std::uint8_t> rtp_packet(std::uint32_t ssrc, std::uint16_t sequence,
                                            std::uint32_t timestamp,
                                            const std::vector<std::uint8_t>& opus,
                                            const std::vector<std::uint8_t>& extension = {}) {
  std::vector<std::uint8_t> p = {static_cast<std::uint8_t>(extension.empty() ? 0x80 : 0x90),
                                 0x78,
                                 static_cast<std::uint8_t>(sequence >> 8),
                                 static_cast<std::uint8_t>(sequence),
                                 static_cast<std::uint8_t>(timestamp >> 24),
                                 static_cast<std::uint8_t>(timestamp >> 16),
                                 static_cast<std::uint8_t>(timestamp >> 8),
                                 static_cast<std::uint8_t>(timestamp),
                                 static_cast<std::uint8_t>(ssrc >> 24),
                                 static_cast<std::uint8_t>(ssrc >> 16),
                                 static_cast<std::uint8_t>(ssrc >> 8),
                                 static_cast<std::uint8_t>(ssrc)};
  if (!extension.empty()) {
    const std::size_t words = extension.size() / 4;
    p.insert(p.end(),
             {0xBE, 0xDE, static_cast<std::uint8_t>(words >> 8), static_cast<std::uint8_t>(words)});
    p.insert(p.end(), extension.begin(), extension.end());
  }
  p.insert(p.end(), opus.begin(), opus.end());
  return p;
}

inline std::vector<std::uint8_t> sealed_voice_packet(
    const varnell_discord::voice::crypto::VoiceKey& key, std::uint32_t counter,
    const std::vector<std::uint8_t>& plain) {
  auto sealed = varnell_discord::voice::crypto::seal_rtp(
      varnell_discord::voice::crypto::VoiceMode::Aes256Gcm, key, plain, counter);
  if (!sealed) throw std::runtime_error(sealed.error());
  return std::move(sealed).value();
}

}  // namespace varnell_test
