/*
 * Checks that the next tick is the first multiple of the period strictly after now, counted from
 * the last scheduled tick, so lateness never shifts the schedule.
 */
#include "async/tick_schedule.h"

#include <gtest/gtest.h>

#include <chrono>

namespace varnell_core::async {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(NextTickAfter, SkipsMissedStepsAndKeepsToTheSchedule) {
  const Clock::time_point zero{};
  struct Case {
    std::chrono::milliseconds now;
    std::chrono::milliseconds next;
    const char* why;
  } cases[] = {
      {0ms, 50ms, "taken on time: the next step"},
      {49ms, 50ms, "taken late within the period: still the next step"},
      {50ms, 100ms, "taken at the next step: that step is not after now"},
      {130ms, 150ms, "two steps missed: one tick, then the first step after now"},
      {1000ms, 1050ms, "twenty steps missed: still one"},
  };
  // Each row passes zero as the scheduled tick and 50 ms as the period: at 130 ms the steps 50 and
  // 100 are skipped and 150 is due.
  for (const Case& c : cases)
    EXPECT_EQ(next_tick_after(zero, Clock::duration(50ms), zero + c.now) - zero, c.next) << c.why;
}

}  // namespace
}  // namespace varnell_core::async
