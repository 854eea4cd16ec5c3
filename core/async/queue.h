#pragma once

// First-in first-out queues between threads and tasks, one receiving end and any number of
// sending ends (clones of the first). A bounded queue refuses a message when it holds its
// capacity; an unbounded one never does. Sending never waits. The queue is closed for the
// senders once its receiver is gone, and for the receiver once every sender is gone and what
// was queued has been taken. The receiver waits with `receive` or `select` (await.h).

#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "async/signal.h"

namespace varnell_core::async {

// What a send that does not wait did with the message.
enum class SendOutcome : unsigned char {
  Sent,
  Full,    // a bounded queue holds its capacity: the message was dropped
  Closed,  // the receiver is gone: the message was dropped
};

inline constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

namespace detail {
template <class T>
struct QueueState {
  explicit QueueState(std::size_t limit) : capacity(limit) {}
  std::mutex mutex;
  std::deque<T> items;
  const std::size_t capacity;
  std::size_t senders = 1;  // open sending ends
  bool receiver_open = true;
  std::shared_ptr<Signal> waiter;  // the receiver's, while it waits
};

// Fires `signal` outside any lock.
inline void wake(std::shared_ptr<Signal> signal) {
  if (signal) signal->fire();
}
}  // namespace detail

template <class T>
class QueueReceiver;

// One sending end; `clone()` makes another. Owned by one thread at a time. Dropping the last
// open one (or close() on it) ends the queue for the receiver.
template <class T>
class QueueSender {
 public:
  QueueSender() = default;
  QueueSender(QueueSender&&) noexcept = default;
  QueueSender& operator=(QueueSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~QueueSender() { close(); }

  // Another sending end of the same queue; of a closed end, a closed one.
  QueueSender clone() const {
    if (!state_) return QueueSender();
    {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
    return QueueSender(state_);
  }

  // Queues `message` behind the others and wakes the receiver, or drops it and says why.
  SendOutcome try_send(T message) {
    if (!state_) return SendOutcome::Closed;
    std::shared_ptr<Signal> waiter;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_open) return SendOutcome::Closed;
      if (state_->items.size() >= state_->capacity) return SendOutcome::Full;
      state_->items.push_back(std::move(message));
      waiter.swap(state_->waiter);
    }
    detail::wake(std::move(waiter));
    return SendOutcome::Sent;
  }

  // For an unbounded queue: true when queued, false when the receiver is gone.
  bool send(T message) { return try_send(std::move(message)) == SendOutcome::Sent; }

  // Whether the receiver is gone (a send would be dropped).
  bool closed() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_open;
  }

  // Closes this end; the queue ends for the receiver when no other is open.
  void close() {
    if (!state_) return;
    std::shared_ptr<Signal> waiter;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) waiter.swap(state_->waiter);
    }
    detail::wake(std::move(waiter));
    state_.reset();
  }

 private:
  template <class U>
  friend std::pair<QueueSender<U>, QueueReceiver<U>> make_bounded_queue(std::size_t);
  explicit QueueSender(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::QueueState<T>> state_;
};

// The one receiving end, owned by one task or thread. Dropping it closes the queue for the
// senders and frees what is still queued.
template <class T>
class QueueReceiver : public detail::WaitableEnd<QueueReceiver<T>> {
 public:
  using value_type = T;
  QueueReceiver(QueueReceiver&&) noexcept = default;
  QueueReceiver& operator=(QueueReceiver&&) = delete;
  ~QueueReceiver() { close(); }

  // The oldest message, or none when nothing is queued.
  std::optional<T> try_receive() {
    std::lock_guard lock(state_->mutex);
    if (state_->items.empty()) return std::nullopt;
    std::optional<T> message(std::move(state_->items.front()));
    state_->items.pop_front();
    return message;
  }

  // Nothing queued and every sender gone: no message will come.
  bool finished() const {
    std::lock_guard lock(state_->mutex);
    return state_->items.empty() && state_->senders == 0;
  }
  std::size_t size() const {
    std::lock_guard lock(state_->mutex);
    return state_->items.size();
  }

  // Closes the queue for the senders and drops what is queued; idempotent.
  void close() {
    if (!state_) return;
    std::deque<T> left;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_open = false;
      left.swap(state_->items);
      state_->waiter.reset();
    }
  }

 private:
  friend class detail::WaitableEnd<QueueReceiver>;
  // Ready for a wait (await.h) when a message is queued or none will come.
  bool ready_locked(const detail::QueueState<T>& state) const {
    return !state.items.empty() || state.senders == 0;
  }
  template <class U>
  friend std::pair<QueueSender<U>, QueueReceiver<U>> make_bounded_queue(std::size_t);
  explicit QueueReceiver(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::QueueState<T>> state_;
};

// A queue that holds at most `capacity` messages (at least one).
template <class T>
std::pair<QueueSender<T>, QueueReceiver<T>> make_bounded_queue(std::size_t capacity) {
  auto state = std::make_shared<detail::QueueState<T>>(capacity == 0 ? 1 : capacity);
  return {QueueSender<T>(state), QueueReceiver<T>(state)};
}

// A queue without a bound: its senders never see Full.
template <class T>
std::pair<QueueSender<T>, QueueReceiver<T>> make_unbounded_queue() {
  return make_bounded_queue<T>(kUnbounded);
}

}  // namespace varnell_core::async
