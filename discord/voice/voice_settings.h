#pragma once

// The bot's voice settings, handed to the voice library when it is made: the values below are
// the bot's whole set, fixed at build time.

#include <chrono>
#include <cstdint>
#include <string_view>

namespace varnell_discord::voice {

enum class ReceiveHandling : std::uint8_t { Decode };  // decrypted and decoded to PCM
enum class Channels : std::uint8_t { Mono, Stereo };

inline constexpr std::string_view kAes256GcmMode = "aead_aes256_gcm_rtpsize";

struct RetryPolicy {
  std::chrono::milliseconds first{250};    // exponential back-off from here …
  std::chrono::milliseconds most{10'000};  // … up to here
  double jitter = 0.1;                     // each wait stretched or shrunk by up to 10 %
  unsigned retries = 5;
};

struct VoiceSettings {
  ReceiveHandling receive = ReceiveHandling::Decode;
  Channels receive_channels = Channels::Mono;
  std::uint32_t receive_sample_rate_hz = 16'000;
  std::chrono::seconds decoder_timeout{60};  // a silent speaker's decoder state is kept this long
  std::uint32_t playout_buffer_packets = 5;
  std::uint32_t playout_spike_packets = 3;
  std::string_view encryption_mode = kAes256GcmMode;
  Channels mix = Channels::Stereo;
  bool soft_clip = true;
  std::uint32_t preallocated_tracks = 1;
  // The longest wait, when joining, for Discord's gateway to send the bot's voice state and
  // the voice server.
  std::chrono::milliseconds gateway_timeout{10'000};
  // The longest wait for one attempt at the voice connection.
  std::chrono::milliseconds connection_timeout{10'000};
  RetryPolicy retry;
};

// The bot's own set (every member at its value above).
inline constexpr VoiceSettings kBotVoiceSettings{};

}  // namespace varnell_discord::voice
