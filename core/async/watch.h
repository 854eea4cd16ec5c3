#pragma once

// A cell that holds one value, the newest: every store replaces it, advances a change
// counter and wakes the reader, who sees only what is there when it looks (values stored in
// between are skipped, never queued). Dropping the writing end closes the cell. Meant for
// cheap-to-copy values (a shared pointer to a frame that is never changed). Each end is owned
// by one thread at a time; the cell's lock is held for one swap or copy.

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "async/signal.h"

namespace varnell_core::async {

namespace detail {
template <class T>
struct WatchState {
  explicit WatchState(T initial) : value(std::move(initial)) {}
  std::mutex mutex;
  T value;
  std::uint64_t version = 0;  // stores so far
  bool closed = false;        // the writing end is gone
  std::shared_ptr<Signal> waiter;
};
}  // namespace detail

template <class T>
class WatchReceiver;

template <class T>
class WatchSender {
 public:
  WatchSender(WatchSender&&) noexcept = default;
  WatchSender& operator=(WatchSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~WatchSender() { close(); }

  // Replaces the value (the old one is released outside the lock) and wakes the reader.
  void store(T value) {
    std::shared_ptr<Signal> waiter;
    {
      std::lock_guard lock(state_->mutex);
      std::swap(state_->value, value);
      ++state_->version;
      waiter.swap(state_->waiter);
    }
    if (waiter) waiter->fire();
  }

  // Closes the cell for the reader (its value stays readable); idempotent.
  void close() {
    if (!state_) return;
    std::shared_ptr<Signal> waiter;
    {
      std::lock_guard lock(state_->mutex);
      state_->closed = true;
      waiter.swap(state_->waiter);
    }
    if (waiter) waiter->fire();
    state_.reset();
  }

 private:
  template <class U>
  friend std::pair<WatchSender<U>, WatchReceiver<U>> make_watch(U);
  explicit WatchSender(std::shared_ptr<detail::WatchState<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::WatchState<T>> state_;
};

template <class T>
class WatchReceiver : public detail::WaitableEnd<WatchReceiver<T>> {
 public:
  WatchReceiver(WatchReceiver&&) noexcept = default;
  WatchReceiver& operator=(WatchReceiver&&) = delete;

  // The stores so far.
  std::uint64_t version() const {
    std::lock_guard lock(state_->mutex);
    return state_->version;
  }
  // Whether a store came since the last take() (or since the cell was made).
  bool changed() const { return version() != seen_; }
  // A copy of the value, marking its version seen.
  T take() {
    std::lock_guard lock(state_->mutex);
    seen_ = state_->version;
    return state_->value;
  }
  bool closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
  }

 private:
  friend class detail::WaitableEnd<WatchReceiver>;
  // Ready for a wait (await.h) when a store came since the last take() or the cell closed.
  bool ready_locked(const detail::WatchState<T>& state) const {
    return state.version != seen_ || state.closed;
  }
  template <class U>
  friend std::pair<WatchSender<U>, WatchReceiver<U>> make_watch(U);
  explicit WatchReceiver(std::shared_ptr<detail::WatchState<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::WatchState<T>> state_;
  std::uint64_t seen_ = 0;
};

// A cell holding `initial` at version 0.
template <class T>
std::pair<WatchSender<T>, WatchReceiver<T>> make_watch(T initial) {
  auto state = std::make_shared<detail::WatchState<T>>(std::move(initial));
  return {WatchSender<T>(state), WatchReceiver<T>(state)};
}

}  // namespace varnell_core::async
