/*
 * Checks a slot that keeps just the newest posted frame, which a wait takes out, leaving the slot
 * empty. A second thread posts, wakes or stops while the test's own thread waits. Waits that this
 * thread must end get 5 s and have to return within 2 s; waits that must run out are checked
 * against a lower bound alone, so a slow machine does not fail them.
 */
#include "remote/latest_frame_slot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace varnell_core::remote {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The number goes into `v[0]` as well, so a test can tell that the values came over with the
// sequence number.
normalized::Frame frame_with_seq(std::uint64_t seq) {
  normalized::Frame frame;
  frame.seq = seq;
  frame.v[0] = static_cast<double>(seq);
  return frame;
}

TEST(LatestFrameSlot, ThreePostsBeforeOneWaitLeaveTheThird) {
  LatestFrameSlot slot;
  for (std::uint64_t seq = 1; seq <= 3; ++seq) post_latest_frame(slot, frame_with_seq(seq));
  const auto start = Clock::now();
  auto taken = wait_latest_frame(slot, 250ms);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->seq, 3U);
  EXPECT_EQ(taken->v[0], 3.0);
  EXPECT_LT(Clock::now() - start, 100ms) << "a held frame is returned at once";
  // The slot is empty now: the next wait runs out.
  EXPECT_FALSE(wait_latest_frame(slot, 20ms));
}

TEST(LatestFrameSlot, WaitWithoutPostRunsItsWholeTime) {
  LatestFrameSlot slot;
  const auto start = Clock::now();
  EXPECT_FALSE(wait_latest_frame(slot, 250ms));
  EXPECT_GE(Clock::now() - start, 250ms);
}

TEST(LatestFrameSlot, PostDuringWaitWakesTheWaiter) {
  LatestFrameSlot slot;
  std::thread poster([&] {
    std::this_thread::sleep_for(30ms);
    post_latest_frame(slot, frame_with_seq(7));
  });
  const auto start = Clock::now();
  auto taken = wait_latest_frame(slot, 5s);
  poster.join();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->seq, 7U);
  EXPECT_LT(Clock::now() - start, 2s);
}

TEST(LatestFrameSlot, StopFlagEndsTheWaitAtTheWake) {
  LatestFrameSlot slot;
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(30ms);
    // The flag is set before the wake: a waiter woken first could still read false and go back to
    // sleep for the rest of its 5 s.
    stop.store(true);
    wake_latest_frame_waiters(slot);
  });
  const auto start = Clock::now();
  EXPECT_FALSE(wait_latest_frame(slot, 5s, &stop));
  stopper.join();
  EXPECT_LT(Clock::now() - start, 2s);
}

// A wake with neither a frame nor a stop goes back to waiting for the rest of the time.
TEST(LatestFrameSlot, WakeWithoutFrameKeepsWaiting) {
  LatestFrameSlot slot;
  std::atomic<bool> stop{false};
  std::thread waker([&] {
    std::this_thread::sleep_for(20ms);
    wake_latest_frame_waiters(slot);
  });
  const auto start = Clock::now();
  EXPECT_FALSE(wait_latest_frame(slot, 150ms, &stop));
  waker.join();
  // A wait that ended at the bare wake would return after about 20 ms and miss this bound.
  EXPECT_GE(Clock::now() - start, 150ms);
}

}  // namespace
}  // namespace varnell_core::remote
