#pragma once

// A slot for one answer from one party to another: the sender puts at most one value in; the
// receiver takes it, or learns that the sender was dropped without one ("sender dropped").
// The receiver waits with `receive` or `select` (await.h). Each end is owned by one thread at
// a time.

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "async/signal.h"

namespace varnell_core::async {

namespace detail {
template <class T>
struct OneshotState {
  std::mutex mutex;
  std::optional<T> value;
  bool sender_open = true;
  bool receiver_open = true;
  std::shared_ptr<Signal> waiter;
};
}  // namespace detail

template <class T>
class OneshotReceiver;

template <class T>
class OneshotSender {
 public:
  OneshotSender(OneshotSender&&) noexcept = default;
  OneshotSender& operator=(OneshotSender&&) = delete;
  ~OneshotSender() { finish(std::nullopt); }

  // Hands `value` over; false (the value dropped) when the receiver is gone. The sender is
  // spent either way.
  bool send(T value) { return finish(std::move(value)); }

  bool receiver_gone() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_open;
  }

 private:
  template <class U>
  friend std::pair<OneshotSender<U>, OneshotReceiver<U>> make_oneshot();
  explicit OneshotSender(std::shared_ptr<detail::OneshotState<T>> state)
      : state_(std::move(state)) {}

  bool finish(std::optional<T> value) {
    if (!state_) return false;
    std::shared_ptr<Signal> waiter;
    bool taken = false;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->receiver_open && value) {
        state_->value = std::move(value);
        taken = true;
      }
      state_->sender_open = false;
      waiter.swap(state_->waiter);
    }
    if (waiter) waiter->fire();
    state_.reset();
    return taken;
  }

  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
class OneshotReceiver : public detail::WaitableEnd<OneshotReceiver<T>> {
 public:
  using value_type = T;
  OneshotReceiver(OneshotReceiver&&) noexcept = default;
  OneshotReceiver& operator=(OneshotReceiver&&) = delete;
  ~OneshotReceiver() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_open = false;
  }

  // The value once sent (taken out), otherwise none.
  std::optional<T> try_receive() {
    std::lock_guard lock(state_->mutex);
    std::optional<T> value = std::move(state_->value);
    state_->value.reset();
    return value;
  }

  // No value is there and none will come: the sender was dropped without one.
  bool finished() const {
    std::lock_guard lock(state_->mutex);
    return !state_->value && !state_->sender_open;
  }

 private:
  friend class detail::WaitableEnd<OneshotReceiver>;
  // Ready for a wait (await.h) when the value is there or the sender is gone.
  bool ready_locked(const detail::OneshotState<T>& state) const {
    return state.value.has_value() || !state.sender_open;
  }
  template <class U>
  friend std::pair<OneshotSender<U>, OneshotReceiver<U>> make_oneshot();
  explicit OneshotReceiver(std::shared_ptr<detail::OneshotState<T>> state)
      : state_(std::move(state)) {}
  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot() {
  auto state = std::make_shared<detail::OneshotState<T>>();
  return {OneshotSender<T>(state), OneshotReceiver<T>(state)};
}

}  // namespace varnell_core::async
