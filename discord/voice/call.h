#pragma once

// One guild's call as the voice library keeps it: which channel it is in, its voice
// connection once one stands, and the handlers that receive its events. Shared between the
// voice manager, the join that made it and whoever locks it; the asynchronous lock
// (`call_lock`, held across awaits by the bot's playback and capture set-up) orders those
// users, while every member below is also safe on its own under a short internal mutex.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "discord/voice/playback/call_tracks.h"
#include "discord/voice/voice_connection.h"

namespace varnell_core::async {
class AsyncMutex;
}

namespace varnell_discord::voice {

// A source began or stopped speaking; the user is known once Discord has named it.
struct SpeakingStateUpdate {
  std::uint32_t ssrc = 0;
  std::optional<std::uint64_t> user_id;
};

// Every 20 ms while the connection runs: per SSRC, its decoded audio of the tick (16-bit
// samples at the receive rate and channels of the settings), or none.
struct VoiceTick {
  std::map<std::uint32_t, std::optional<std::vector<std::int16_t>>> speaking;
};

using CallEvent = std::variant<SpeakingStateUpdate, VoiceTick>;
enum class CallEventKind : std::uint8_t { SpeakingStateUpdate, VoiceTick };
// A handler runs on the voice library's threads, must not block on anything but its own
// mutexes, and stays registered until its call is dropped.
using CallHandler = std::function<void(const CallEvent&)>;

class Call {
 public:
  explicit Call(std::uint64_t guild_id);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  std::uint64_t guild_id() const { return guild_id_; }
  // The channel the call is in (or joining), none once it has left.
  std::optional<std::uint64_t> channel_id() const;
  void set_channel_id(std::optional<std::uint64_t> channel);

  // The asynchronous lock (async/await.h); lives as long as the call.
  varnell_core::async::AsyncMutex& call_lock() { return *lock_; }

  // The voice connection that stands, or none.
  std::shared_ptr<VoiceConnection> current_connection() const;
  void set_current_connection(std::shared_ptr<VoiceConnection> connection);

  // The call's tracks: what `play` and the queue start, mixed by the voice connection's send
  // clock while one stands. Lives as long as the call.
  playback::CallTracks& tracks() { return *tracks_; }

  // Keeps `handler` for every event of `kind` until the call is dropped.
  void add_global_event(CallEventKind kind, CallHandler handler);
  // Forgets every handler: a join that completes on this call does so first, so that the
  // handlers its joiner attaches are the only ones (a move within the guild keeps the call,
  // and the handlers of each earlier join would otherwise go on receiving every event).
  void clear_global_events();
  // Runs the handlers of the event's kind (the voice connection calls it).
  void dispatch(const CallEvent& event) const;
  std::size_t handler_count(CallEventKind kind) const;

  // Ends the connection, stops every track and forgets the handlers: the call has been
  // dropped.
  void drop();

 private:
  const std::uint64_t guild_id_;
  std::unique_ptr<varnell_core::async::AsyncMutex> lock_;
  const std::unique_ptr<playback::CallTracks> tracks_;
  mutable std::mutex mutex_;  // guards what follows
  std::optional<std::uint64_t> channel_id_;
  std::shared_ptr<VoiceConnection> connection_;
  std::vector<std::pair<CallEventKind, std::shared_ptr<const CallHandler>>> handlers_;
};

}  // namespace varnell_discord::voice
