#pragma once

// `select` (await.h) for a plain thread: blocks the calling thread, never one of a runtime's
// workers, until one of two or three branches is ready and gives its index; when several are,
// the one found first from a random start, so a busy branch cannot starve the others. A branch
// is a queue, one-shot or watch receiver (ready, arm, disarm), or a `Deadline`, whose time
// bounds the wait itself. No runtime is involved: a thread that writes to a peer and waits
// between writes (a sender that must not hold a worker) wakes straight from the producer's
// signal or its own time-out, without a coroutine and a hand-over per wait.

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <type_traits>

#include "async/signal.h"

namespace varnell_core::async {

// A branch ready from a point in time on (a ticker's next tick, tick_schedule.h).
class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Deadline(Clock::time_point due) : due_(due) {}
  bool ready() const { return Clock::now() >= due_; }
  void arm(const std::shared_ptr<Signal>& /*signal*/) {}  // the wait's own time-out
  void disarm() {}
  Clock::time_point due() const { return due_; }

 private:
  Clock::time_point due_;
};

template <class... Branches>
std::size_t select_blocking(Branches&... branches) {
  constexpr std::size_t kCount = sizeof...(Branches);
  static_assert(kCount >= 2 && kCount <= 3, "select_blocking waits on two or three branches");
  const std::array<bool (*)(void*), kCount> ready_of = {
      [](void* b) { return static_cast<Branches*>(b)->ready(); }...};
  const std::array<void*, kCount> items = {static_cast<void*>(&branches)...};
  thread_local std::minstd_rand engine{std::random_device{}()};
  const std::size_t start = std::uniform_int_distribution<std::size_t>(0, kCount - 1)(engine);
  std::optional<Deadline::Clock::time_point> until;
  auto note_deadline = [&until](const auto& branch) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(branch)>, Deadline>)
      until = until ? std::min(*until, branch.due()) : branch.due();
  };
  (note_deadline(branches), ...);

  struct Wake {
    std::mutex mutex;
    std::condition_variable cv;
    bool fired = false;
  };
  for (;;) {
    for (std::size_t step = 0; step < kCount; ++step) {
      const std::size_t at = (start + step) % kCount;
      if (ready_of[at](items[at])) return at;
    }
    auto wake = std::make_shared<Wake>();
    auto signal = std::make_shared<Signal>();
    signal->on_fire([wake] {
      {
        std::lock_guard lock(wake->mutex);
        wake->fired = true;
      }
      wake->cv.notify_one();
    });
    (branches.arm(signal), ...);
    {
      std::unique_lock lock(wake->mutex);
      if (until)
        wake->cv.wait_until(lock, *until, [&] { return wake->fired; });
      else
        wake->cv.wait(lock, [&] { return wake->fired; });
    }
    (branches.disarm(), ...);
  }
}

}  // namespace varnell_core::async
