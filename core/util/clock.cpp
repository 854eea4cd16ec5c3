/*
 * Reads the wall clock through 100-ns ticks and the monotonic clock in nanoseconds, and sleeps to
 * a point on the latter. now_unix_ms bounds the seconds before it multiplies them into ticks.
 */
#include "util/clock.h"

#include <time.h>

#include <cerrno>
#include <limits>

namespace varnell_core::util {

std::int64_t unix_ms_from_ticks(std::int64_t ticks) {
  if (ticks < kUnixEpochTicks) return 0;
  const std::int64_t d = ticks - kUnixEpochTicks;
  // Whole seconds are split off first to keep the product small: 15,000,000 ticks past the epoch
  // give 1000 + 500 = 1500 ms.
  return (d / 10'000'000) * 1000 + (d % 10'000'000) / 10'000;
}

std::int64_t now_unix_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Saturate instead of overflowing for clocks tens of millennia away.
  constexpr std::int64_t kMaxSeconds =
      (std::numeric_limits<std::int64_t>::max() - kUnixEpochTicks) / 10'000'000 - 1;
  // -11,644,473,600, the second at which the tick count is zero.
  constexpr std::int64_t kMinSeconds = -kUnixEpochTicks / 10'000'000;
  const std::int64_t seconds = now.tv_sec;
  if (seconds > kMaxSeconds) return unix_ms_from_ticks(std::numeric_limits<std::int64_t>::max());
  if (seconds < kMinSeconds) return 0;
  return unix_ms_from_ticks(kUnixEpochTicks + seconds * 10'000'000 + now.tv_nsec / 100);
}

std::chrono::nanoseconds monotonic_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void sleep_until_monotonic(std::chrono::nanoseconds deadline) {
  timespec at{};
  at.tv_sec = static_cast<time_t>(deadline.count() / 1'000'000'000);
  at.tv_nsec = static_cast<long>(deadline.count() % 1'000'000'000);
  // The deadline is absolute, so repeating the call after a signal does not lengthen the sleep.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

}  // namespace varnell_core::util
