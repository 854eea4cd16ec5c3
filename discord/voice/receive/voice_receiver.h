#pragma once

// The receive side of one voice connection: each datagram from the voice server is read,
// opened and put in its speaker's jitter buffer; each 20 ms tick takes one tick of decoded
// audio (320 samples at 16 kHz mono) from every speaker that has some. A speaker's buffer and
// decoder are freed once it has sent nothing for the decoder time-out. Time comes from the
// caller, so tests drive it by hand.
//
// The socket's thread hands datagrams in while the tick clock's thread takes ticks: one
// internal mutex orders them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string_view>

#include "base/result.h"
#include "discord/voice/call.h"
#include "discord/voice/crypto/rtp_crypto.h"
#include "discord/voice/voice_settings.h"

namespace varnell_discord::voice::receive {

class JitterBuffer;
class SpeakerDecoder;

// Speakers kept at once; a packet of one more is dropped until one is freed.
inline constexpr std::size_t kMaxSpeakers = 64;
inline constexpr std::string_view kTooManySpeakers = "voice packet of one speaker too many";

class VoiceReceiver {
 public:
  using Clock = std::chrono::steady_clock;

  VoiceReceiver(crypto::VoiceMode mode, const crypto::VoiceKey& key, const VoiceSettings& settings);
  ~VoiceReceiver();
  VoiceReceiver(const VoiceReceiver&) = delete;
  VoiceReceiver& operator=(const VoiceReceiver&) = delete;

  // One datagram from the voice server's address; why it was dropped, when it was (RTCP, a
  // refused opening, a bad extension, one speaker too many or a decoder that could not be made).
  varnell_core::Status<> on_datagram(std::span<const std::uint8_t> datagram, Clock::time_point now);

  // The tick due at `now`: every kept speaker with its 320 samples, or none when it has no
  // audio this turn (gathering, drained, a packet Opus refused or a silence frame).
  VoiceTick next_tick(Clock::time_point now);

  std::size_t speaker_count() const;

 private:
  struct Speaker;

  const crypto::VoiceMode mode_;
  const crypto::VoiceKey key_;
  const VoiceSettings settings_;
  mutable std::mutex mutex_;  // guards speakers_
  std::map<std::uint32_t, Speaker> speakers_;
};

}  // namespace varnell_discord::voice::receive
