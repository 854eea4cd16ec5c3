#pragma once

// The schedule of an interval ticker that skips missed ticks: after the tick due at
// `scheduled`, taken at `now`, the next one is due at the first step of the schedule
// (scheduled + k × period, k ≥ 1) that lies after `now`, so a ticker that was kept busy fires
// once and then keeps to its steps instead of firing for every step it missed.

#include <chrono>

namespace varnell_core::async {

template <class TimePoint, class Duration>
TimePoint next_tick_after(TimePoint scheduled, Duration period, TimePoint now) {
  if (period <= Duration::zero()) return now;
  TimePoint next = scheduled + period;
  if (next > now) return next;
  const auto missed = (now - next) / period + 1;  // steps at or before now
  return next + missed * period;
}

}  // namespace varnell_core::async
