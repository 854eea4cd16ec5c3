#pragma once

// The messages of the voice gateway (version 8, JSON text frames): the readers of what the
// voice server sends and the writers of what the client sends. Every server message is
// outside input: at most 64 KiB, read strictly, refused with one of the fixed texts below
// (which hold none of its bytes). Pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "discord/voice/crypto/aead.h"

namespace varnell_discord::voice::connection {

inline constexpr std::size_t kMaxVoiceMessageBytes = 64 * 1024;

// The opcodes of the voice gateway that this client sends or reads.
enum VoiceOp : int {
  kOpIdentify = 0,
  kOpSelectProtocol = 1,
  kOpReady = 2,
  kOpHeartbeat = 3,
  kOpSessionDescription = 4,
  kOpSpeaking = 5,
  kOpHeartbeatAck = 6,
  kOpResume = 7,
  kOpHello = 8,
  kOpResumed = 9,
};

inline constexpr std::string_view kVoiceMessageTooLarge = "voice message is too large";
inline constexpr std::string_view kVoiceMessageNotJson = "voice message is not a JSON object";
inline constexpr std::string_view kVoiceHelloMalformed = "voice Hello is malformed";
inline constexpr std::string_view kVoiceReadyMalformed = "voice Ready is malformed";
inline constexpr std::string_view kVoiceSessionMalformed = "voice Session Description is malformed";

struct VoiceHello {
  std::uint32_t heartbeat_interval_ms = 0;  // 1 ms to 10 min
};

struct VoiceReady {
  std::uint32_t ssrc = 0;
  std::string ip;          // an IPv4 or IPv6 literal: where the voice packets go
  std::uint16_t port = 0;  // never 0
  std::vector<std::string> modes;
};

struct VoiceSessionDescription {
  std::string mode;
  crypto::VoiceKey secret_key{};
};

struct VoiceHeartbeatAck {
  std::optional<std::uint64_t> nonce;
};

struct VoiceResumed {};

// Op 5 from the server: the audio source `ssrc` belongs to `user_id` (when named). An op 5
// without a usable SSRC reads as another message and is ignored.
struct VoiceSpeaking {
  std::uint32_t ssrc = 0;
  std::optional<std::uint64_t> user_id;
};

// Any other opcode (speaking, clients joining, ...): read no further.
struct VoiceOtherMessage {
  int op = 0;
};

struct VoiceMessage {
  std::optional<std::uint64_t> seq;  // the server's sequence number, acknowledged in heartbeats
  std::variant<VoiceHello, VoiceReady, VoiceSessionDescription, VoiceHeartbeatAck, VoiceResumed,
               VoiceOtherMessage, VoiceSpeaking>
      body;
};

varnell_core::Result<VoiceMessage> read_voice_message(std::string_view text);

// The client's identity on a voice server, from the bot's voice state and the voice server
// event (the session id and token are secrets: they are written into Identify and Resume
// only, never logged).
struct VoiceIdentity {
  std::uint64_t server_id = 0;  // the guild
  std::uint64_t user_id = 0;    // the bot's own user
  std::string session_id;
  std::string token;
};

// Identify, declaring no end-to-end encryption (max_dave_protocol_version 0).
std::string identify_message(const VoiceIdentity& identity);
std::string resume_message(const VoiceIdentity& identity, std::optional<std::uint64_t> seq_ack);
// seq_ack is the last sequence number received, -1 before any.
std::string heartbeat_message(std::uint64_t nonce, std::optional<std::uint64_t> seq_ack);
std::string select_protocol_message(std::string_view address, std::uint16_t port,
                                    std::string_view mode);
// Speaking (op 5) with the microphone flag, before the first audio of a stretch of sound.
std::string speaking_message(std::uint32_t ssrc);

}  // namespace varnell_discord::voice::connection
