#pragma once

#include <chrono>

#include "platform/monotonic_clock.h"

namespace varnell_test {

// A monotonic clock that moves only when a test says so; sleeping advances it at once
// (and is counted), so timers are tested without waiting.
class ManualClock final : public varnell_core::platform::MonotonicClock {
 public:
  time_point now() override { return now_; }
  void sleep_for(duration length) override {
    now_ += length;
    slept_ += length;
    ++sleeps_;
  }

  void advance(duration length) { now_ += length; }
  // Time since the clock was made.
  duration elapsed() const { return now_ - time_point{}; }
  duration slept() const { return slept_; }
  int sleeps() const { return sleeps_; }

 private:
  time_point now_{};
  duration slept_{};
  int sleeps_ = 0;
};

// A clock that moves on by `step` each time it is read: a long wait or a slow download
// passes in a few readings.
class SteppingClock final : public varnell_core::platform::MonotonicClock {
 public:
  explicit SteppingClock(duration step) : step_(step) {}
  time_point now() override { return now_ += step_; }
  void sleep_for(duration length) override { now_ += length; }

 private:
  duration step_;
  time_point now_{};
};

}  // namespace varnell_test
