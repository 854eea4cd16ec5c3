#pragma once

// One place where the newest value waits for its one consumer: producers post into it and
// never wait; the consumer waits for a value with a limit and takes it. A value nobody took
// before the next post is dropped: a slow consumer never builds a backlog and always gets
// the newest value. The shell's frames pass one on their way to the windows
// (normalized/latest_frame_slot.h).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace varnell_core::util {

// Shared (reference-counted) by its producers and its consumer; the lock guards `value_`
// only and is held for one swap or one take, never while another lock is taken, and nothing
// inside it can fail, so it is never left behind by a failing holder.
template <class T>
class LatestSlot {
  static_assert(std::is_nothrow_move_assignable_v<T>, "a post must not fail under the lock");

 public:
  LatestSlot() = default;
  LatestSlot(const LatestSlot&) = delete;
  LatestSlot& operator=(const LatestSlot&) = delete;

  // Replaces the held value (an untaken one is dropped) and wakes one waiter.
  void post(T value) noexcept {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
    changed_.notify_one();
  }

  // Takes the held value; when the slot is empty, waits for a post up to `timeout` (rounded
  // up to whole milliseconds) on the monotonic clock. None on time-out, or as soon as `*stop`
  // is found set at a wake (the consumer's stop: set it, then `wake_waiters`).
  std::optional<T> wait(std::chrono::nanoseconds timeout, const std::atomic<bool>* stop = nullptr) {
    const auto limit = std::chrono::ceil<std::chrono::milliseconds>(timeout);
    std::unique_lock lock(mutex_);
    const bool ready = changed_.wait_for(
        lock, limit, [&] { return value_.has_value() || (stop && stop->load()); });
    if (!ready || !value_ || (stop && stop->load())) return std::nullopt;
    std::optional<T> taken = std::move(value_);
    value_.reset();
    return taken;
  }

  // Wakes every waiter without a value, so that one whose stop flag is set returns.
  void wake_waiters() noexcept {
    // Taking the lock orders the wake after a waiter's look at its stop flag.
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::optional<T> value_;
  std::condition_variable changed_;
};

}  // namespace varnell_core::util
