#pragma once

// One voice connection of the bot, from its first attempt to its end: the voice gateway over
// a WebSocket on TLS ("wss://<endpoint>/?v=8", the certificate verified for that host), Hello
// and heartbeats with seq_ack, Identify, Ready, IP discovery over UDP (packets accepted only
// from Ready's address and port), Select Protocol and the Session Description with its key.
// An attempt has `attempt_timeout` to get there; a failed attempt is tried again after the
// policy's waits, and once the connection stands a drop resumes it (a new Hello, then
// Resume). Closes 4014, 4006 and 4017 end it at once. The voice server's messages are outside
// input (64 KiB at most each); no text of this class holds their bytes, the token or the
// session id.
//
// Owned by whoever started it (the call's connection); its work runs on one strand of the
// runtime it was given, its callbacks there too. `close` from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "discord/voice/connection/ip_discovery.h"
#include "discord/voice/connection/voice_messages.h"
#include "discord/voice/connection/voice_policy.h"
#include "discord/voice/crypto/rtp_crypto.h"

namespace varnell_core::async {
class Runtime;
}

namespace varnell_discord::voice::connection {

struct VoiceSessionTarget {
  std::string endpoint;  // from the voice server update: host[:port], no scheme
  VoiceIdentity identity;
};

struct VoiceSessionOptions {
  VoiceRetryPolicy policy;
  std::string extra_ca;        // PEM of a CA trusted besides the system's (the fake's); empty: none
  bool loopback_only = false;  // connect to 127.0.0.0/8 and ::1 only, look up no name
  std::function<double()> random;  // [0, 1) for the jitter; a fixed 0.5 when unset
};

// What stands once the Session Description has come.
struct VoiceEstablished {
  crypto::VoiceMode mode = crypto::VoiceMode::Aes256Gcm;
  crypto::VoiceKey key{};
  std::uint32_t ssrc = 0;
  DiscoveredAddress external;  // where the voice server saw our packets come from
};

// Why an attempt or the connection failed, for the debug log (never the join's text).
inline constexpr std::string_view kNoCommonMode = "the voice server offers no mode we speak";
inline constexpr std::string_view kAttemptTimedOut = "voice connection attempt timed out";
inline constexpr std::string_view kConnectionLost = "voice connection lost";
inline constexpr std::string_view kHeartbeatUnanswered = "voice heartbeat not acknowledged";
inline constexpr std::string_view kRetriesSpent = "voice connection retries spent";
inline constexpr std::string_view kBadEndpoint = "voice endpoint is not usable";
inline constexpr std::string_view kSessionMismatch = "voice Session Description names another mode";

struct VoiceSessionEvents {
  // Once: the first Session Description, or why the connection could not be made (a final
  // close, no common mode, the retries spent). Not called after `close`.
  std::function<void(varnell_core::Result<VoiceEstablished>)> established;
  // Once, after `established` succeeded: the connection ended for good (a final close, or the
  // retries of a resume spent). Not called after `close`.
  std::function<void(std::string cause)> ended;
};

// What the connection receives once it stands, on the session's strand: each datagram from
// the voice server's address and port (the socket is connected to them), and each speaking
// update (op 5). Either may be empty.
struct VoiceReceiveEvents {
  std::function<void(std::span<const std::uint8_t> datagram)> datagram;
  std::function<void(const VoiceSpeaking& speaking)> speaking;
};

// Counts for tests and the log.
struct VoiceSessionCounts {
  unsigned attempts = 0;    // connections opened, resumes included
  unsigned resumes = 0;     // Resumed received
  unsigned heartbeats = 0;  // heartbeats sent
};

class VoiceSession {
 public:
  static std::shared_ptr<VoiceSession> start(varnell_core::async::Runtime& runtime,
                                             VoiceSessionTarget target, VoiceSessionOptions options,
                                             VoiceSessionEvents events);
  ~VoiceSession();
  VoiceSession(const VoiceSession&) = delete;
  VoiceSession& operator=(const VoiceSession&) = delete;

  // Sets where received audio and speaking updates go (before the Session Description, to miss
  // none); from any thread.
  void set_receive(VoiceReceiveEvents events);
  // Ends the connection (close 1000) and its retries; no callback runs after it. Idempotent.
  void close();
  // Speaking (op 5) on the voice gateway, and one sealed voice packet on the UDP socket, from
  // any thread; dropped while no connection stands (before the Session Description, during a
  // resume, after the end).
  void send_speaking(std::uint32_t ssrc);
  void send_audio(std::vector<std::uint8_t> packet);
  VoiceSessionCounts counts() const;

  struct Impl;

 private:
  explicit VoiceSession(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

}  // namespace varnell_discord::voice::connection
