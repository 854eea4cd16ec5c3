#pragma once

// The one wake-up every wait of this module is built on: a waiter hands a callback to
// `on_fire`, a producer calls `fire`; whichever comes second runs the callback, once. Shared
// by reference counting between the waiter and whatever it waits on; any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace varnell_core::async {

class Signal {
 public:
  // Runs the waiter's callback (now, or when it arrives); later calls do nothing.
  void fire() {
    std::function<void()> wake;
    {
      std::lock_guard lock(mutex_);
      if (fired_) return;
      fired_ = true;
      wake.swap(wake_);
    }
    if (wake) wake();  // outside the lock: the callback may post or fire again
  }

  // The callback to run at the first fire(); at once when that came already.
  void on_fire(std::function<void()> wake) {
    {
      std::lock_guard lock(mutex_);
      if (!fired_) {
        wake_ = std::move(wake);
        return;
      }
    }
    wake();
  }

  bool fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
  }

 private:
  mutable std::mutex mutex_;
  bool fired_ = false;
  std::function<void()> wake_;
};

namespace detail {

// The wait's side of a receiving end, shared by the queue, slot and cell receivers: `ready`
// when the end has something (or will never have more), `arm` keeps the signal to fire at
// the next change (or fires it at once when ready), `disarm` forgets it. `End` gives its
// state (`mutex`, `waiter`) as `state_` and `bool ready_locked(const State&) const`, called
// under the state's lock.
template <class End>
class WaitableEnd {
 public:
  bool ready() const {
    auto& state = *self().state_;
    std::lock_guard lock(state.mutex);
    return self().ready_locked(state);
  }
  void arm(std::shared_ptr<Signal> signal) {
    auto& state = *self().state_;
    {
      std::lock_guard lock(state.mutex);
      if (!self().ready_locked(state)) {
        state.waiter = std::move(signal);
        return;
      }
    }
    signal->fire();
  }
  void disarm() {
    std::shared_ptr<Signal> dropped;  // released after the lock
    auto& state = *self().state_;
    std::lock_guard lock(state.mutex);
    dropped.swap(state.waiter);
  }

 private:
  const End& self() const { return static_cast<const End&>(*this); }
};

}  // namespace detail

}  // namespace varnell_core::async
