#include <optional>
#include <utility>
#include <variant>

#include "remote/remote_link.h"

namespace varnell_core::remote {

void remote_disconnect(RemoteLink& link) {
  std::optional<FollowState> follow;
  bool attempt_cancelled = false;
  {
    std::lock_guard lock(link.mode_mutex);
    if (auto* attempt = link.mode.get_if<ConnectAttempt>()) {
      if (attempt->share_start) return;  // the share start goes on
      attempt->cancel_flag->store(true);
      link.mode = LinkOff{};
      attempt_cancelled = true;
    } else if (auto* following = link.mode.get_if<FollowState>()) {
      follow.emplace(std::move(*following));
      link.mode = LinkOff{};
    } else {
      return;  // off, or sharing: sharing ends through remote_share_stop only
    }
  }
  if (attempt_cancelled) {
    // The attempt gives up when it sees its flag or a mode not its own.
    emit_remote_status(link, RemoteStatus{});
    return;
  }

  // From here on no link lock is held but the one of each step, one at a time.
  follow->cancel_flag->store(true);
  {
    std::optional<async::QueueSender<LinkBuffer>> sender;
    {
      std::lock_guard lock(follow->request_sender->mutex);
      sender.swap(follow->request_sender->sender);
    }
    // Dropped: no further request is queued toward the driver and the writer ends.
  }
  close_endpoint_in_background(link, std::move(follow->endpoint));
  {
    // Written under the mode lock, and left alone when a newer follow has set it meanwhile.
    std::lock_guard lock(link.mode_mutex);
    if (!link.mode.holds<FollowState>()) link.following.store(false);
  }
  {
    std::lock_guard lock(link.driver_state_mutex);
    link.followed_driver_state.reset();
  }
  emit_remote_status(link, RemoteStatus{});
  // The app's own engine sends its whole state to the windows again.
  send_engine_command(link, engine::Command{engine::command::RequestSnapshot{}});
}

}  // namespace varnell_core::remote
