#pragma once

// The voice library's connector: what turns a join's gateway answers into the bot's own voice
// connection (a `VoiceSession` under the settings' time-out and retries) and makes it the
// call's `current_connection` once its Session Description has come. A move within the
// guild that names the same voice server and session keeps the standing connection. A
// connection that ends for good later (closes 4014, 4006 or 4017, or its resumes spent) leaves
// the call without a connection and is told through `lost`, so that the bot can count it as a
// failed join of that guild and channel.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "discord/voice/connection/voice_session.h"
#include "discord/voice/playback/send_clock.h"
#include "discord/voice/voice_connection.h"

namespace varnell_core::async {
class Runtime;
}

namespace varnell_discord::voice::connection {

struct VoiceConnectorOptions {
  std::string extra_ca;            // PEM of a CA trusted besides the system's; empty: none
  bool loopback_only = false;      // as rest::non_loopback_forbidden() says for the process
  std::function<double()> random;  // [0, 1) for the retry jitter; uniform when unset
  // A standing connection of `guild`'s call in `channel` ended for good; `cause` is for the
  // debug log. On the connection's strand; must not block. `on_lost` sets the bot's handler
  // beside it.
  std::function<void(std::uint64_t guild, std::uint64_t channel, const std::string& cause)> lost;
};

// The call's connection as the connector made it: the session and what it stands on.
class SessionConnection : public VoiceConnection {
 public:
  explicit SessionConnection(VoiceServerInfo info)
      : info_(std::move(info)), channel_(info_.channel_id) {}
  // Stops the send clock, then ends the session.
  void disconnect() override;
  ~SessionConnection() override;

  // Whether a join answered with `info` may keep this connection: the same voice server,
  // token and session.
  bool serves(const VoiceServerInfo& info) const;
  const VoiceEstablished& established() const { return established_; }
  VoiceSessionCounts counts() const;

 private:
  friend class SessionConnector;
  // Once the Session Description has come: the call's tracks go out on a send clock of their
  // own, sealed under the session's key and sent on its UDP socket.
  void start_sending(playback::CallTracks& tracks);

  const VoiceServerInfo info_;
  std::atomic<std::uint64_t> channel_;  // moves within the guild change it
  std::shared_ptr<VoiceSession> session_;
  VoiceEstablished established_;
  std::mutex clock_mutex_;
  std::unique_ptr<playback::SendClock> clock_;  // from start_sending to disconnect
  // The receive side once the connection stands (shared with the session's callbacks).
  struct ReceiveSide;
  std::shared_ptr<ReceiveSide> receive_;
};

// Owned by the voice manager (shared); connects on the runtime it was made with.
std::shared_ptr<VoiceConnector> make_voice_connector(varnell_core::async::Runtime& runtime,
                                                     VoiceConnectorOptions options);

// The policy of the bot's settings: each attempt's limit and the back-off.
VoiceRetryPolicy retry_policy_of(const VoiceSettings& settings);

}  // namespace varnell_discord::voice::connection
