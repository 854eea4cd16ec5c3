#pragma once

// The hand-off between threads of the engine, the recorder and the session writer: an
// unbounded first-in first-out channel with any number of sending ends (clones of the first)
// and one receiving end. Sending never waits for the receiver; receiving waits until a
// message comes or every sender is gone (or, with a deadline, until it passes).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace varnell_core::util {

namespace detail {
template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 1;  // open sending ends
  bool receiver_open = true;
};
}  // namespace detail

template <class T>
class ChannelReceiver;

// Owned by one sending thread; `clone()` makes an end for another. Dropping the last open one
// (or close() on it) ends the channel: the receiver takes what is queued and then sees the end.
template <class T>
class ChannelSender {
 public:
  ChannelSender() = default;
  ChannelSender(ChannelSender&&) noexcept = default;
  ChannelSender& operator=(ChannelSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~ChannelSender() { close(); }

  // Another sending end of the same channel; of a closed end, a closed one.
  ChannelSender clone() const {
    if (!state_) return ChannelSender();
    {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
    return ChannelSender(state_);
  }

  // Queues `message`; false (and the message dropped) when the receiving end is gone.
  bool send(T message) { return send_waking_at(std::move(message), 1); }

  // The same, giving the message back when the receiving end is gone (a message that holds
  // a reply the sender must still answer).
  std::optional<T> send_or_return(T message) {
    if (!state_) return message;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_open) return message;
      state_->queue.push_back(std::move(message));
    }
    state_->ready.notify_one();
    return std::nullopt;
  }

  // The same, waking a waiting receiver only once `wake_at` messages are queued: a message
  // that needs no prompt handling waits for later ones, sparing the sender a system call per
  // message. A later send() takes it along, in order.
  bool send_waking_at(T message, std::size_t wake_at) {
    if (!state_) return false;
    bool wake = false;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_open) return false;
      state_->queue.push_back(std::move(message));
      wake = state_->queue.size() >= wake_at;
    }
    if (wake) state_->ready.notify_one();
    return true;
  }

  // Closes this end; the channel ends when no other is open.
  void close() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->ready.notify_one();
    state_.reset();
  }

 private:
  template <class U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_channel();
  explicit ChannelSender(std::shared_ptr<detail::ChannelState<T>> state)
      : state_(std::move(state)) {}
  std::shared_ptr<detail::ChannelState<T>> state_;
};

// Owned by the one receiving thread. Dropping it makes later sends fail and frees what is
// still queued.
template <class T>
class ChannelReceiver {
 public:
  ChannelReceiver(ChannelReceiver&&) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&&) = delete;
  ~ChannelReceiver() {
    if (!state_) return;
    std::deque<T> left;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_open = false;
      left.swap(state_->queue);
    }
  }

  // The next message in sending order; none once every sender is gone and the queue empty.
  std::optional<T> receive() {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return take(lock);
  }

  // The same, waiting no later than `deadline`; none when it passes first.
  std::optional<T> receive_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait_until(lock, deadline,
                             [&] { return !state_->queue.empty() || state_->senders == 0; });
    return take(lock);
  }

  // Whether every sender is gone (what is queued can still be received).
  bool senders_gone() const {
    std::lock_guard lock(state_->mutex);
    return state_->senders == 0;
  }

 private:
  std::optional<T> take(std::unique_lock<std::mutex>&) {
    if (state_->queue.empty()) return std::nullopt;
    std::optional<T> message(std::move(state_->queue.front()));
    state_->queue.pop_front();
    return message;
  }

  template <class U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_channel();
  explicit ChannelReceiver(std::shared_ptr<detail::ChannelState<T>> state)
      : state_(std::move(state)) {}
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

}  // namespace varnell_core::util
