/*
 * Pins down how tick counts become Unix milliseconds, using a fixed table, then checks the two
 * clocks against the standard library's. The clock tests have no exact value to expect, so they
 * bracket instead: the wall clock must fall between two system readings, and the sleep is judged
 * by whether its deadline has passed.
 */
#include "util/clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace varnell_core::util {
namespace {

TEST(UnixMsFromTicks, DropsSubMillisecondsAndNeverGoesNegative) {
  struct Case {
    std::int64_t ticks;
    std::int64_t expected;
  };
  // 10,000 ticks make one millisecond, so 12,345,000 ticks past the epoch are 1,234.5 ms and give
  // 1234: the half is dropped, not rounded.
  const Case cases[] = {
      {kUnixEpochTicks, 0},
      {kUnixEpochTicks + 9'000, 0},          // 1970-01-01 00:00:00.0009
      {kUnixEpochTicks + 12'345'000, 1234},  // 00:00:01.2345
      {kUnixEpochTicks + 10'000'000, 1000},  // exactly one second
      {kUnixEpochTicks - 1, 0},              // before 1970
      {0, 0},
      {-5, 0},
      {kUnixEpochTicks + 17'000'000'000'000'000, 1'700'000'000'000},
  };
  for (const auto& c : cases) EXPECT_EQ(unix_ms_from_ticks(c.ticks), c.expected) << c.ticks;
}

TEST(NowUnixMs, FollowsTheSystemClock) {
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::int64_t now = now_unix_ms();
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  // Both bounds are inclusive because all three readings can fall within the same millisecond.
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

// The pacing clocks rely on waking at the point itself, not a period after the call.
TEST(SleepUntilMonotonic, WakesAtTheAbsolutePointAndNotBeforeIt) {
  using namespace std::chrono_literals;
  const auto deadline = monotonic_now() + 5ms;
  sleep_until_monotonic(deadline);
  EXPECT_GE(monotonic_now(), deadline);

  // A point already one second gone must not be slept on; waiting out the size of the gap would
  // break the bound below.
  const auto past = monotonic_now() - 1s;
  const auto start = std::chrono::steady_clock::now();
  sleep_until_monotonic(past);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

}  // namespace
}  // namespace varnell_core::util
