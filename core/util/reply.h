#pragma once

// A one-shot reply between two threads: the asker creates the pair, moves the sender into its
// message and waits on the receiver with a limit of its own. Exactly one value travels; the
// answering thread never blocks. The recorder's `Finish` and the engine's maintenance and
// busy queries reply this way.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/result.h"

namespace varnell_core::util {

// Why a wait ended without a value. The caller words it: only it knows who failed to answer.
enum class NoReply : std::uint8_t {
  TimedOut,    // the limit passed
  SenderGone,  // the sender was dropped unanswered (its thread has ended)
};

namespace detail {
template <class T>
struct ReplyState {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<T> value;
  bool sender_gone = false;
};
}  // namespace detail

template <class T>
class ReplyReceiver;

// The answering end. Dropping it unanswered wakes the waiter with `NoReply::SenderGone`.
template <class T>
class ReplySender {
 public:
  ReplySender(ReplySender&& other) noexcept : state_(std::move(other.state_)) {}
  ReplySender& operator=(ReplySender&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;
  ~ReplySender() { release(); }

  // The first value counts; later ones are ignored. A receiver that has stopped waiting
  // simply never reads it.
  void send(T value) {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->value) state_->value = std::move(value);
    }
    state_->ready.notify_all();
  }

 private:
  template <class U>
  friend std::pair<ReplySender<U>, ReplyReceiver<U>> reply_channel();
  explicit ReplySender(std::shared_ptr<detail::ReplyState<T>> state) : state_(std::move(state)) {}

  void release() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->sender_gone = true;
    }
    state_->ready.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::ReplyState<T>> state_;
};

// The asking end.
template <class T>
class ReplyReceiver {
 public:
  ReplyReceiver(ReplyReceiver&&) noexcept = default;
  ReplyReceiver& operator=(ReplyReceiver&&) noexcept = default;
  ReplyReceiver(const ReplyReceiver&) = delete;
  ReplyReceiver& operator=(const ReplyReceiver&) = delete;

  // The value, waiting at most `limit`. A value sent before the sender went is still read.
  Result<T, NoReply> wait_for(std::chrono::steady_clock::duration limit) {
    std::unique_lock lock(state_->mutex);
    const bool came = state_->ready.wait_for(
        lock, limit, [&] { return state_->value.has_value() || state_->sender_gone; });
    if (state_->value) return *state_->value;
    return fail(came ? NoReply::SenderGone : NoReply::TimedOut);
  }

 private:
  template <class U>
  friend std::pair<ReplySender<U>, ReplyReceiver<U>> reply_channel();
  explicit ReplyReceiver(std::shared_ptr<detail::ReplyState<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::ReplyState<T>> state_;
};

template <class T>
std::pair<ReplySender<T>, ReplyReceiver<T>> reply_channel() {
  auto state = std::make_shared<detail::ReplyState<T>>();
  return {ReplySender<T>(state), ReplyReceiver<T>(state)};
}

}  // namespace varnell_core::util
