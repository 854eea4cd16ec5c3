#pragma once

// The bot's one gateway connection (shard 0 of 1): a WebSocket over TLS to Discord's gateway
// (v10, JSON, no compression, messages of at most 8 MiB). It says Hello back with heartbeats
// on its own timer, identifies, resumes after a drop, a reconnect request or a heartbeat that
// was not acknowledged, identifies anew after an invalid session, and hands the dispatch
// events the bot wants to one receiver, in order. The events wait in the connection's queue,
// so a wait for the next one can be given up without losing any.
//
// Owned by the bot task; the connection's own work runs on the runtime, on a strand of its
// own, and outlives this object just long enough to send a close that was asked for.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "async/queue.h"
#include "async/runtime.h"
#include "base/result.h"
#include "discord/gateway/command_sender.h"
#include "discord/gateway/gateway_events.h"

namespace varnell_discord::gateway {

inline constexpr std::uint32_t kBotIntents = 129;  // GUILDS | GUILD_VOICE_STATES
inline constexpr std::size_t kMaxMessageBytes = std::size_t{8} << 20;
inline constexpr std::string_view kAuthenticationFailed = "Authentication failed (4004)";

struct GatewayTimings {
  std::chrono::milliseconds connect{10'000};         // the connect and both handshakes
  std::chrono::milliseconds hello{10'000};           // from the handshake to Hello
  std::chrono::milliseconds reconnect_first{1'000};  // back-off after a drop, doubling …
  std::chrono::milliseconds reconnect_most{60'000};  // … up to this
  std::chrono::milliseconds close{5'000};            // our close frame and Discord's answer
};

struct GatewayConfig {
  std::string url;       // "wss://host[:port]/?v=10&encoding=json"
  std::string extra_ca;  // PEM of a CA trusted besides the system's; empty: none
  std::string token;     // as given: Identify carries it bare
  std::uint32_t intents = kBotIntents;
  EventKinds wanted = kAllEventKinds;
  GatewayTimings timings;
};

// A failure the connection reports and, unless it ended the stream, recovers from.
struct GatewayError {
  std::string text;
};
// The connection closed (any close, ours too); the code is 1006 for a drop without one.
struct GatewayClosed {
  std::uint16_t code = 1006;
};
using GatewayItem = std::variant<GatewayEvent, GatewayError, GatewayClosed>;

class GatewayConnection {
 public:
  GatewayConnection(varnell_core::async::Runtime& runtime, GatewayConfig config);
  // Drops the connection at once, unless a close was queued: that is still sent.
  ~GatewayConnection();
  GatewayConnection(const GatewayConnection&) = delete;
  GatewayConnection& operator=(const GatewayConnection&) = delete;

  // Connects (once; later calls do nothing).
  void start();

  // The events of the wanted kinds, errors and close notices, in order. The stream ends (the
  // receiver reports finished) after 4004 ("Authentication failed (4004)"), 4010 to 4014
  // ("gateway closed with code N") or our own close.
  varnell_core::async::QueueReceiver<GatewayItem>& events();

  // A handle that queues commands and the close on this connection.
  CommandSender command_sender() const;

  // Queues the close frame; a failure to queue it is the caller's to ignore.
  varnell_core::Status<> close(std::uint16_t code, std::string reason);

  struct Shard;

 private:
  std::shared_ptr<Shard> shard_;
  varnell_core::async::QueueReceiver<GatewayItem> events_;
};

}  // namespace varnell_discord::gateway
