#pragma once

// The rules of the voice connection as pure functions: which sealing mode to select from what
// Ready offers, which closes end the connection for good, and how long to wait before each
// retry of a connection that failed or dropped.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "discord/voice/crypto/rtp_crypto.h"

namespace varnell_discord::voice::connection {

// AES-256-GCM when offered, else XChaCha20-Poly1305, else none (the join fails at once).
std::optional<crypto::VoiceMode> choose_voice_mode(std::span<const std::string> offered);

// The voice server's closes after which neither a resume nor a new connection is tried: the
// bot was disconnected (4014, the channel removed or the bot moved out), its session is no
// longer valid (4006), or the channel demands end-to-end encryption, which this client does not
// speak (4017).
inline constexpr std::uint16_t kCloseDisconnected = 4014;
inline constexpr std::uint16_t kCloseSessionInvalid = 4006;
inline constexpr std::uint16_t kCloseEncryptionRequired = 4017;
bool is_final_voice_close(std::uint16_t code);

// Retries of a voice connection: exponential back-off from `first` doubling up to `longest`,
// each wait scaled by a random factor within 1 ± `jitter`, at most `max_retries` retries; each
// attempt is given at most `attempt_timeout` to reach its Session Description.
struct VoiceRetryPolicy {
  std::chrono::milliseconds attempt_timeout{10'000};
  std::chrono::milliseconds first{250};
  std::chrono::milliseconds longest{10'000};
  double jitter = 0.1;
  unsigned max_retries = 5;
};

// The wait before retry number `retry` (1 for the first retry), with `unit` a random number in
// [0, 1); none once the retries are spent (`retry` past max_retries, or 0).
std::optional<std::chrono::milliseconds> retry_delay(const VoiceRetryPolicy& policy, unsigned retry,
                                                     double unit);

}  // namespace varnell_discord::voice::connection
