#pragma once

#include <chrono>

// The monotonic clock that timers read, behind an interface so that tests can step time by
// hand instead of sleeping.
namespace varnell_core::platform {

class MonotonicClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  using duration = std::chrono::steady_clock::duration;

  virtual ~MonotonicClock() = default;
  virtual time_point now() = 0;
  // Blocks the calling thread (a manual clock advances instead).
  virtual void sleep_for(duration length) = 0;
};

// std::chrono::steady_clock and std::this_thread::sleep_for. One instance per process,
// stateless: any thread.
MonotonicClock& steady_clock();

}  // namespace varnell_core::platform
