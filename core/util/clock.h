#pragma once

#include <chrono>
#include <cstdint>

namespace varnell_core::util {

// 100-ns ticks from 1601-01-01 UTC to 1970-01-01 UTC.
inline constexpr std::int64_t kUnixEpochTicks = 116444736000000000;

// The wall clock (CLOCK_REALTIME) in whole Unix milliseconds; 0 when the clock is set
// before 1970. Jumps when the system time changes: not for measuring durations.
std::int64_t now_unix_ms();

// Unix milliseconds of a count of 100-ns ticks since 1601-01-01 UTC: 0 before 1970,
// sub-millisecond parts dropped.
std::int64_t unix_ms_from_ticks(std::int64_t ticks);

// CLOCK_MONOTONIC now, for pacing on an absolute grid.
std::chrono::nanoseconds monotonic_now();

// Sleeps to an absolute point of CLOCK_MONOTONIC (a relative wait would add each wake-up's
// lateness to every later step of a grid); returns at once for a point already past.
void sleep_until_monotonic(std::chrono::nanoseconds deadline);

}  // namespace varnell_core::util
