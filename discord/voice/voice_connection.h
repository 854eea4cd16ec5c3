#pragma once

// Where the voice connection plugs into the voice library: `VoiceConnector` makes a call's
// connection to Discord's voice server once the gateway has answered a join, and
// `VoiceConnection` is what stands then (`Call::current_connection`). Without a connector a
// join completes as soon as both gateway answers have arrived, and no connection stands.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "discord/voice/join_error.h"
#include "discord/voice/voice_settings.h"

namespace varnell_discord::voice {

class Call;

// What the gateway told about one join: enough to reach the voice server.
struct VoiceServerInfo {
  std::uint64_t guild_id = 0;
  std::uint64_t channel_id = 0;
  std::uint64_t user_id = 0;  // the bot's own
  std::string session_id;     // from the bot's voice state
  std::string endpoint;       // from the voice server update: host[:port], no scheme
  std::string token;          // the voice server's token; never logged
};

// A standing voice connection of one call. Owned by its call (shared with the connection's
// own tasks); any thread.
class VoiceConnection {
 public:
  virtual ~VoiceConnection() = default;
  // Ends the connection (a leave, the call dropped); idempotent, never waits.
  virtual void disconnect() = 0;
};

// Called once per connect: none when the connection stands (and is the call's
// `current_connection`), else why it failed.
using ConnectDone = std::function<void(std::optional<JoinError>)>;

class VoiceConnector {
 public:
  virtual ~VoiceConnector() = default;
  // Connects `call` (or moves its connection) with `info` under `settings`; `done` runs once,
  // on any thread.
  virtual void connect(std::shared_ptr<Call> call, VoiceServerInfo info,
                       const VoiceSettings& settings, ConnectDone done) = 0;

  // A connection that stood and then ended for good (the bot removed from the channel, its
  // session gone, its resumes spent) is told here with its call's guild and the channel it was
  // in, after the call has lost it. The bot's set-up sets it before its first join; any thread.
  // A connector whose connections never end by themselves keeps none.
  using LostConnection = std::function<void(std::uint64_t guild, std::uint64_t channel)>;
  virtual void on_lost(LostConnection lost) { (void)lost; }
};

}  // namespace varnell_discord::voice
