/*
 * Keeps the gateway's outgoing commands and at most one close request behind a mutex, between the
 * sender handles and the one connection that takes from it. A push stores its item under the lock
 * and then calls the wake callback, so the connection finds the item when it looks. Commands leave
 * first in, first out, while the close sits in a slot of its own. After shut() every push fails.
 */
#include "discord/gateway/command_sender.h"

#include <utility>

namespace varnell_discord::gateway {

using varnell_core::fail;
using varnell_core::Status;

Status<> CommandQueue::push(std::string text) {
  // Copied under the lock but called after it, so the callback may use this queue without
  // deadlocking on mutex_.
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    if (shut_ || commands_.size() >= kMaxQueuedCommands) return fail(std::string(kClosedChannel));
    commands_.push_back(std::move(text));
    wake = wake_;
  }
  if (wake) wake();
  return varnell_core::ok_status();
}

// Not subject to the command limit, so a close gets in even when the queue is full. A second close
// replaces one not yet taken.
Status<> CommandQueue::push_close(CloseRequest close) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    if (shut_) return fail(std::string(kClosedChannel));
    close_ = std::move(close);
    wake = wake_;
  }
  if (wake) wake();
  return varnell_core::ok_status();
}

std::optional<std::string> CommandQueue::take() {
  std::lock_guard lock(mutex_);
  if (commands_.empty()) return std::nullopt;
  std::optional<std::string> next(std::move(commands_.front()));
  commands_.pop_front();
  return next;
}

std::optional<CloseRequest> CommandQueue::take_close() {
  std::lock_guard lock(mutex_);
  return std::exchange(close_, std::nullopt);
}

bool CommandQueue::close_pending() const {
  std::lock_guard lock(mutex_);
  return close_.has_value();
}

bool CommandQueue::empty() const {
  std::lock_guard lock(mutex_);
  return commands_.empty() && !close_;
}

void CommandQueue::shut() {
  // Declared before the lock and so destroyed after it: whatever the callback captured is released
  // outside the mutex.
  std::function<void()> dropped;
  std::lock_guard lock(mutex_);
  shut_ = true;
  commands_.clear();
  close_.reset();
  dropped.swap(wake_);
}

bool CommandQueue::is_shut() const {
  std::lock_guard lock(mutex_);
  return shut_;
}

void CommandQueue::set_wake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

Status<> CommandSender::send(std::string text) const {
  if (!queue_) return fail(std::string(kClosedChannel));
  return queue_->push(std::move(text));
}

Status<> CommandSender::close(std::uint16_t code, std::string reason) const {
  if (!queue_) return fail(std::string(kClosedChannel));
  return queue_->push_close({code, std::move(reason)});
}

bool CommandSender::closed() const { return !queue_ || queue_->is_shut(); }

}  // namespace varnell_discord::gateway
