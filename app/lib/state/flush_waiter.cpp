/*
 * Pairs a timed wait with a window's answer through one shared id and state: the asker takes an
 * id, then waits on it, and a newer id voids the older.
 */
#include "app/lib/state/flush_waiter.h"

namespace varnell_app::lib::state {

std::uint64_t FlushWaiter::new_flush_request() {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = ++request_id_;
    state_ = FlushState::Pending;
  }
  changed_.notify_all();  // an older wait ends with false
  return id;
}

void FlushWaiter::answer_flush(std::uint64_t id, bool ok) {
  {
    std::lock_guard lock(mutex_);
    if (id != request_id_ || state_ != FlushState::Pending) return;
    state_ = ok ? FlushState::Saved : FlushState::NotSaved;
  }
  changed_.notify_all();
}

bool FlushWaiter::wait_flush_ack(std::uint64_t id, std::chrono::nanoseconds timeout) {
  const auto limit = std::chrono::ceil<std::chrono::milliseconds>(timeout);
  std::unique_lock lock(mutex_);
  // The condition is tested before sleeping, so an answer that came before the wait began is not
  // missed.
  changed_.wait_for(lock, limit,
                    [&] { return request_id_ != id || state_ != FlushState::Pending; });
  // Checked again because a timeout also ends the wait, with the state still pending.
  return request_id_ == id && state_ == FlushState::Saved;
}

}  // namespace varnell_app::lib::state
