#pragma once

// Tasks on a `Runtime` and the waits they make: the one header of this module that brings
// Boost.Asio in. Include it from .cpp files and private headers only.
//
// `Task<T>` is a C++20 coroutine on the runtime's io_context. A wait never holds a worker:
// `receive` and `select` park the task on a `Signal` that the queue, slot, cell or ticker
// fires, and the task resumes on its own executor.

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <array>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <type_traits>

#include "async/runtime.h"
#include "async/signal.h"
#include "async/tick_schedule.h"
#include "log/log.h"

namespace varnell_core::async {

template <class T>
using Task = boost::asio::awaitable<T>;

// An awaitable that resumes the task once `signal` has fired (at once when it has). It is no
// coroutine itself and its callers await it as a named value: as a coroutine awaited as a
// temporary, g++ 12 released the shared_ptr argument once too often (the signal was freed
// while a producer still held it, a crash in about one run of 30 of the receive test).
inline Task<void> wait_for(std::shared_ptr<Signal> signal) {
  return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void()>(
      [signal = std::move(signal)](auto handler) {
        // std::function wants a copyable callable: the handler waits in a shared box.
        auto box = std::make_shared<decltype(handler)>(std::move(handler));
        signal->on_fire([box] { boost::asio::post(std::move(*box)); });
      },
      boost::asio::use_awaitable);
}

// The next value of a queue (queue.h) or a one-shot slot (oneshot.h); none once no value
// will come (every sender gone, or the one-shot sender dropped).
template <class Receiver>
Task<std::optional<typename Receiver::value_type>> receive(Receiver& receiver) {
  for (;;) {
    if (auto value = receiver.try_receive()) co_return value;
    if (receiver.finished()) co_return std::nullopt;
    auto signal = std::make_shared<Signal>();
    receiver.arm(signal);
    Task<void> woken = wait_for(signal);
    co_await std::move(woken);
    receiver.disarm();
  }
}

// An interval ticker that skips missed ticks (tick_schedule.h): the first tick is due at
// once. Owned by one task; `ready`, `arm` and `disarm` make it a branch of `select`.
class Ticker {
 public:
  using Clock = std::chrono::steady_clock;
  Ticker(boost::asio::any_io_executor executor, Clock::duration period)
      : timer_(std::move(executor)), period_(period), due_(Clock::now()) {}

  bool ready() const { return Clock::now() >= due_; }
  // Takes the tick that is due and moves on to the next step after now.
  void take() { due_ = next_tick_after(due_, period_, Clock::now()); }
  Clock::time_point due() const { return due_; }

  void arm(std::shared_ptr<Signal> signal) {
    timer_.expires_at(due_);
    timer_.async_wait([signal](const auto& /*error*/) { signal->fire(); });
  }
  void disarm() { timer_.cancel(); }

  // Waits for the tick that is due and takes it.
  Task<void> tick() {
    while (!ready()) {
      auto signal = std::make_shared<Signal>();
      arm(signal);
      Task<void> woken = wait_for(signal);
      co_await std::move(woken);
      disarm();
    }
    take();
  }

 private:
  boost::asio::steady_timer timer_;
  Clock::duration period_;
  Clock::time_point due_;
};

namespace detail {
inline std::size_t random_start(std::size_t branches) {
  thread_local std::minstd_rand engine{std::random_device{}()};
  return std::uniform_int_distribution<std::size_t>(0, branches - 1)(engine);
}
}  // namespace detail

// Waits until one of two or three branches (queue, one-shot or watch receivers, a Ticker) is
// ready and gives its index; when several are, the one found first from a random start, so
// a busy branch cannot starve the others. The caller then takes from that branch.
template <class... Branches>
Task<std::size_t> select(Branches&... branches) {
  constexpr std::size_t kCount = sizeof...(Branches);
  static_assert(kCount >= 2 && kCount <= 3, "select waits on two or three branches");
  const std::array<bool (*)(void*), kCount> ready_of = {
      [](void* b) { return static_cast<Branches*>(b)->ready(); }...};
  const std::array<void*, kCount> items = {static_cast<void*>(&branches)...};
  const std::size_t start = detail::random_start(kCount);
  for (;;) {
    for (std::size_t step = 0; step < kCount; ++step) {
      const std::size_t at = (start + step) % kCount;
      if (ready_of[at](items[at])) co_return at;
    }
    auto signal = std::make_shared<Signal>();
    (branches.arm(signal), ...);
    Task<void> woken = wait_for(signal);
    co_await std::move(woken);
    (branches.disarm(), ...);
  }
}

// Starts `task` on the runtime's workers and forgets it; what it throws is logged under
// `log_target`.
inline void spawn(Runtime& runtime, Task<void> task, std::string log_target) {
  boost::asio::co_spawn(runtime.context(), std::move(task),
                        [target = std::move(log_target)](std::exception_ptr error) {
                          if (!error) return;
                          try {
                            std::rethrow_exception(error);
                          } catch (const std::exception& e) {
                            log::error(target, std::string("a task ended by ") + e.what());
                          } catch (...) {
                            log::error(target, "a task ended by an exception");
                          }
                        });
}

namespace detail {
// The task's value in an optional, which co_spawn can make empty (it needs a default value
// for the end by an exception; a Result has none).
template <class T>
Task<std::optional<T>> optional_of(Task<T> task) {
  T value = co_await std::move(task);
  co_return std::optional<T>(std::move(value));
}
}  // namespace detail

// Runs `task` on the runtime and blocks the calling thread until it ends; what it throws is
// thrown here. Never call it from one of the runtime's own threads.
template <class T>
T block_on(Runtime& runtime, Task<T> task) {
  std::promise<T> promise;
  auto answer = promise.get_future();
  if constexpr (std::is_void_v<T>) {
    boost::asio::co_spawn(runtime.context(), std::move(task), [&promise](std::exception_ptr error) {
      if (error)
        promise.set_exception(error);
      else
        promise.set_value();
    });
  } else {
    boost::asio::co_spawn(runtime.context(), detail::optional_of(std::move(task)),
                          [&promise](std::exception_ptr error, std::optional<T> value) {
                            if (error)
                              promise.set_exception(error);
                            else
                              promise.set_value(std::move(*value));
                          });
  }
  return answer.get();
}

// Runs `task` on the runtime and blocks the calling thread until it ends or `deadline`
// passes, whichever comes first: its value, or none at the deadline. A task still running
// then is let go, not cancelled (Asio 1.74 has no cancellation of a coroutine): it runs on
// to its own end, which nobody waits for, so it must bound its own waits. What it throws
// before the deadline is thrown here. Never call it from one of the runtime's own threads.
template <class T>
std::optional<T> block_on(Runtime& runtime, Task<T> task,
                          std::chrono::steady_clock::time_point deadline) {
  static_assert(!std::is_void_v<T>, "a task raced against a deadline gives a value");
  struct Race {
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
  };
  auto race = std::make_shared<Race>();  // the task's end may come after this returns
  boost::asio::co_spawn(runtime.context(), detail::optional_of(std::move(task)),
                        [race](std::exception_ptr error, std::optional<T> value) {
                          {
                            std::lock_guard lock(race->mutex);
                            if (error)
                              race->error = error;
                            else
                              race->value = std::move(value);
                            race->done = true;
                          }
                          race->ended.notify_all();
                        });
  std::unique_lock lock(race->mutex);
  if (!race->ended.wait_until(lock, deadline, [&race] { return race->done; })) return std::nullopt;
  if (race->error) std::rethrow_exception(race->error);
  return std::move(race->value);
}

// A lock for tasks: waiting for it parks the task instead of its worker, and it may be held
// across awaits (a mutex of the standard library may not). Handed to waiters in the order
// they came. Any task or thread may lock it; it must outlive its guards.
class AsyncMutex {
 public:
  // Holds the lock from `lock` or `try_lock` until it is destroyed.
  class Guard {
   public:
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_) owner_->unlock();
    }

   private:
    friend class AsyncMutex;
    explicit Guard(AsyncMutex* owner) : owner_(owner) {}
    AsyncMutex* owner_;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // The lock, at once when it is free.
  std::optional<Guard> try_lock() {
    std::lock_guard held(mutex_);
    if (locked_) return std::nullopt;
    locked_ = true;
    return Guard(this);
  }

  // Waits for the lock behind the tasks that asked before.
  Task<Guard> lock() {
    std::shared_ptr<Signal> turn;
    {
      std::lock_guard held(mutex_);
      if (!locked_) {
        locked_ = true;
        co_return Guard(this);
      }
      turn = std::make_shared<Signal>();
      waiting_.push_back(turn);
    }
    Task<void> woken = wait_for(turn);
    co_await std::move(woken);
    co_return Guard(this);  // unlock() handed the lock over without freeing it
  }

  bool locked() const {
    std::lock_guard held(mutex_);
    return locked_;
  }
  // Tasks waiting for it.
  std::size_t waiters() const {
    std::lock_guard held(mutex_);
    return waiting_.size();
  }

 private:
  void unlock() {
    std::shared_ptr<Signal> next;
    {
      std::lock_guard held(mutex_);
      if (waiting_.empty()) {
        locked_ = false;
        return;
      }
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    next->fire();  // outside the lock: the waiter resumes through a post
  }

  mutable std::mutex mutex_;
  bool locked_ = false;
  std::deque<std::shared_ptr<Signal>> waiting_;
};

}  // namespace varnell_core::async
