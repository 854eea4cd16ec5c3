/*
 * Keeps one call's channel, connection and event handlers under a mutex, and passes events to the
 * handlers. Methods that act on this state first copy or move it out under the mutex and act after
 * releasing it. That order matters: ending a connection may join a thread that is inside
 * `dispatch`, which takes the same mutex and would deadlock.
 */
#include "discord/voice/call.h"

#include <utility>

#include "async/await.h"

namespace varnell_discord::voice {

Call::Call(std::uint64_t guild_id)
    : guild_id_(guild_id),
      lock_(std::make_unique<varnell_core::async::AsyncMutex>()),
      tracks_(std::make_unique<playback::CallTracks>()) {}

Call::~Call() {
  // The connection's send clock mixes this call's tracks: it stops before they go.
  if (connection_) connection_->disconnect();
}

std::optional<std::uint64_t> Call::channel_id() const {
  std::lock_guard lock(mutex_);
  return channel_id_;
}

void Call::set_channel_id(std::optional<std::uint64_t> channel) {
  std::lock_guard lock(mutex_);
  channel_id_ = channel;
}

std::shared_ptr<VoiceConnection> Call::current_connection() const {
  std::lock_guard lock(mutex_);
  return connection_;
}

void Call::set_current_connection(std::shared_ptr<VoiceConnection> connection) {
  std::shared_ptr<VoiceConnection> old;
  {
    std::lock_guard lock(mutex_);
    // Setting the connection that already stands must do nothing, or it would be disconnected as
    // its own predecessor.
    if (connection_ == connection) return;
    old = std::exchange(connection_, std::move(connection));
  }
  if (old) old->disconnect();  // replaced: the earlier one ends
}

void Call::add_global_event(CallEventKind kind, CallHandler handler) {
  std::lock_guard lock(mutex_);
  handlers_.emplace_back(kind, std::make_shared<const CallHandler>(std::move(handler)));
}

void Call::clear_global_events() {
  std::vector<std::pair<CallEventKind, std::shared_ptr<const CallHandler>>> gone;
  {
    std::lock_guard lock(mutex_);
    gone.swap(handlers_);
  }
  // Released outside the mutex: a handler's captures may look at the call when they go.
}

void Call::dispatch(const CallEvent& event) const {
  // The cast relies on CallEventKind listing its values in the order of the CallEvent variant's
  // alternatives: index 1 is VoiceTick in both.
  const auto kind = static_cast<CallEventKind>(event.index());
  // Shared pointers keep the chosen handlers alive if they are cleared meanwhile, so a handler can
  // still finish, or even begin, a run after `clear_global_events` returns.
  std::vector<std::shared_ptr<const CallHandler>> chosen;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [k, handler] : handlers_)
      if (k == kind) chosen.push_back(handler);
  }
  // Outside the mutex: a handler may look at the call.
  for (const auto& handler : chosen) (*handler)(event);
}

std::size_t Call::handler_count(CallEventKind kind) const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& entry : handlers_)
    if (entry.first == kind) ++count;
  return count;
}

void Call::drop() {
  std::shared_ptr<VoiceConnection> connection;
  {
    std::lock_guard lock(mutex_);
    connection = std::move(connection_);
    connection_.reset();
    handlers_.clear();
    channel_id_.reset();
  }
  // The connection is already out of the call here, so its end is not taken for a lost one.
  if (connection) connection->disconnect();
  tracks_->stop_all();
}

}  // namespace varnell_discord::voice
