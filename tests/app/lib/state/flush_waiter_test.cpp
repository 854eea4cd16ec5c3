/*
 * Checks the wait for a window's answer to a flush request. new_flush_request hands out ids
 * counting from 1, answer_flush stores an answer for an id, and wait_flush_ack gives true when the
 * newest id was answered with true. It gives false on a false answer, a newer request or the
 * time-out.
 */
#include "app/lib/state/flush_waiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace varnell_app::lib::state {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(FlushWaiter, AnswersThatChangeNothing) {
  const struct {
    const char* why;
    int answer_id_offset;  // from the newest id
    bool twice;
  } cases[] = {
      {"an answer with an older id", -1, false},
      {"a second answer for the same id", 0, true},
  };
  for (const auto& c : cases) {
    FlushWaiter waiter;
    waiter.new_flush_request();
    const std::uint64_t id = waiter.new_flush_request();
    if (c.twice) waiter.answer_flush(id, false);
    // Here id is 2: the offset -1 wraps in unsigned arithmetic to id 1, the older request, and
    // offset 0 answers id 2 again after false was stored.
    waiter.answer_flush(id + c.answer_id_offset, true);
    EXPECT_FALSE(waiter.wait_flush_ack(id, 0ms)) << c.why;
  }
}

TEST(FlushWaiter, SavedAnswerEndsWithTrue) {
  FlushWaiter waiter;
  const std::uint64_t id = waiter.new_flush_request();
  EXPECT_EQ(id, 1U);
  waiter.answer_flush(id, true);
  EXPECT_TRUE(waiter.wait_flush_ack(id, 0ms));
}

TEST(FlushWaiter, NotSavedEndsTheWaitAtOnce) {
  FlushWaiter waiter;
  const std::uint64_t id = waiter.new_flush_request();
  std::thread window([&] {
    std::this_thread::sleep_for(20ms);
    waiter.answer_flush(id, false);
  });
  const auto start = Clock::now();
  EXPECT_FALSE(waiter.wait_flush_ack(id, 10s));
  window.join();
  // The limit lies well below the 10 s time-out, so meeting it shows that the answer ended the
  // wait and not the clock.
  EXPECT_LT(Clock::now() - start, 5s) << "no wait for the time-out";
}

TEST(FlushWaiter, NewerRequestEndsTheOlderWait) {
  FlushWaiter waiter;
  for (int i = 0; i < 4; ++i) waiter.new_flush_request();
  const std::uint64_t five = waiter.new_flush_request();
  ASSERT_EQ(five, 5U);
  std::thread other([&] {
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(waiter.new_flush_request(), 6U);
  });
  const auto start = Clock::now();
  // Nobody answers id 5; the false comes from request 6, made some 20 ms into the wait.
  EXPECT_FALSE(waiter.wait_flush_ack(five, 10s));
  other.join();
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(FlushWaiter, SilentWindowRunsOutTheTime) {
  FlushWaiter waiter;
  const std::uint64_t id = waiter.new_flush_request();
  const auto start = Clock::now();
  EXPECT_FALSE(waiter.wait_flush_ack(id, 30ms));
  EXPECT_GE(Clock::now() - start, 30ms);
}

}  // namespace
}  // namespace varnell_app::lib::state
