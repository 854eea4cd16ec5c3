#pragma once

// A fake of Discord's voice server on 127.0.0.1 for tests and the developer tools: the voice
// gateway over TLS (a WebSocket, the certificate for IP 127.0.0.1 from the fake's authority)
// and its UDP socket, both on ports the system picks. It shares our reading of the protocol,
// so it proves the client against that reading, not against Discord. It answers Identify
// with Ready, IP discovery with the address and port the request came from, checks Select
// Protocol against that reply and the modes it offered, and sends a known key; the scenario
// can withhold Ready, close each attempt, close with a code at once or in the call, or drop
// the call's TCP connection once, and its simulated members speak in the call. Every step is told
// as one JSON line (session id and token only as "ok" or "wrong"). Stops, closing everything, when
// destroyed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_discord::testing::fake_voice {

// A simulated member of the channel: once the first call's Session Description has gone, at
// `at` it says it speaks (op 5 with its SSRC and user) and sends `duration` of a sine tone
// (48 kHz, both channels, Opus, 20 ms a packet on a steady clock), then the five silence
// frames that end a stretch of speech, each packet sealed under the call's mode and key and
// sent to the address the discovery reply named.
struct FakeVoiceMember {
  std::uint32_t ssrc = 0;
  std::uint64_t user_id = 0;
  std::chrono::milliseconds at{0};
  std::chrono::milliseconds duration{1000};
  double tone_hz = 440.0;
  double level = 0.3;  // the tone's amplitude, 0-1 of full scale
};

struct FakeVoiceScenario {
  std::vector<std::string> modes{"aead_aes256_gcm_rtpsize", "aead_xchacha20_poly1305_rtpsize"};
  bool withhold_ready = false;              // Identify is never answered
  bool close_every_attempt = false;         // each connection closed with 4015 after its Identify
  std::optional<std::uint16_t> close_code;  // closes with this code ...
  // ... this long after the first call's Session Description (once: a later call stays);
  // none: at every Identify, at once
  std::optional<std::chrono::milliseconds> close_after;
  // The call's TCP connection dropped this long after the Session Description, once.
  std::optional<std::chrono::milliseconds> drop_after;
  std::uint32_t heartbeat_interval_ms = 1000;
  std::uint32_t ssrc = 4242;
  std::vector<FakeVoiceMember> members;
};

// The scenario's "voice" object: {"modes":[...],"withholdReady":B,"closeEveryAttempt":B,
// "closeCode":C,"closeAfterMs":N,"dropAfterMs":N,"heartbeatMs":N,"members":[{"ssrc":N,
// "userId":ID,"atMs":N,"durationMs":N,"toneHz":F,"level":F}]}, every key optional but a
// member's "ssrc" and "userId".
varnell_core::Result<FakeVoiceScenario> read_fake_voice_scenario(
    const varnell_core::json::Value& voice);

// A member's plain RTP packets, in the order they are sent: its tone, then the five silence
// frames.
varnell_core::Result<std::vector<std::vector<std::uint8_t>>> member_packets(
    const FakeVoiceMember& member);

// The key every Session Description carries: bytes 1 to 32.
std::vector<std::uint8_t> fake_voice_key();

class FakeVoiceServer {
 public:
  using Observer = std::function<void(const std::string& line)>;

  // `session_id` and `token` are the ones the client must present. `observe` gets each line on
  // the fake's thread.
  static varnell_core::Result<std::unique_ptr<FakeVoiceServer>> start(FakeVoiceScenario scenario,
                                                                      std::string session_id,
                                                                      std::string token,
                                                                      Observer observe = {});
  ~FakeVoiceServer();
  FakeVoiceServer(const FakeVoiceServer&) = delete;
  FakeVoiceServer& operator=(const FakeVoiceServer&) = delete;

  // "127.0.0.1:PORT", as a voice server update names it.
  std::string endpoint() const;
  std::uint16_t udp_port() const;
  const std::string& ca_pem() const;
  // Counts so far.
  unsigned heartbeats() const;
  unsigned connections() const;
  std::vector<std::string> lines() const;
  // The bot's sound as decoded so far: 48 kHz, two channels interleaved.
  std::vector<std::int16_t> heard() const;
  // When each of the bot's audio packets came (silence frames not counted), in order; for
  // benchmarks of the send clock and of a clip's first packet.
  std::vector<std::chrono::steady_clock::time_point> audio_times() const;

  struct State;

 private:
  explicit FakeVoiceServer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace varnell_discord::testing::fake_voice
