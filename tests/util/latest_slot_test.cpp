/*
 * Tests a slot that holds at most one frame, where a newer post replaces an unread one and a wait
 * takes the frame out. Waits are checked for their result and for their duration, because ending
 * too early or sleeping on after a wake would be a fault even with the right result. The upper
 * time limits are loose to allow for a busy machine.
 */
#include "util/latest_slot.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <thread>

namespace varnell_core::util {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A frame's shape: a sequence number and values.
struct Frame {
  std::uint64_t seq = 0;
  std::array<double, 4> v{};
};
using LatestFrameSlot = LatestSlot<Frame>;

Frame frame_with_seq(std::uint64_t seq) {
  Frame frame;
  frame.seq = seq;
  // Repeats the sequence number in the values, so a test can tell that both parts came from the
  // same post.
  frame.v[0] = static_cast<double>(seq);
  return frame;
}

TEST(LatestFrameSlot, ThreePostsBeforeOneWaitLeaveTheThird) {
  LatestFrameSlot slot;
  for (std::uint64_t seq = 1; seq <= 3; ++seq) slot.post(frame_with_seq(seq));
  const auto start = Clock::now();
  auto taken = slot.wait(250ms);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->seq, 3U);
  EXPECT_EQ(taken->v[0], 3.0);
  EXPECT_LT(Clock::now() - start, 100ms) << "a held frame is returned at once";
  // The slot is empty now: the next wait runs out.
  EXPECT_FALSE(slot.wait(20ms));
}

TEST(LatestFrameSlot, WaitWithoutPostRunsItsWholeTime) {
  LatestFrameSlot slot;
  const auto start = Clock::now();
  EXPECT_FALSE(slot.wait(250ms));
  EXPECT_GE(Clock::now() - start, 250ms);
}

TEST(LatestFrameSlot, PostDuringWaitWakesTheWaiter) {
  LatestFrameSlot slot;
  std::thread poster([&] {
    // The delay makes it likely that the main thread is already waiting. If the post came first,
    // the held frame would be returned and the test would still pass.
    std::this_thread::sleep_for(30ms);
    slot.post(frame_with_seq(7));
  });
  const auto start = Clock::now();
  auto taken = slot.wait(5s);
  // Joined before the ASSERT, which returns from the test on failure: destroying a thread that is
  // still joinable terminates the program.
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
    // The flag is set before the wake. The other way round, the waiter could wake, still see false
    // and sleep on towards its five seconds.
    stop.store(true);
    slot.wake_waiters();
  });
  const auto start = Clock::now();
  EXPECT_FALSE(slot.wait(5s, &stop));
  stopper.join();
  EXPECT_LT(Clock::now() - start, 2s);
}

// A wake with neither a frame nor a stop goes back to waiting for the rest of the time.
TEST(LatestFrameSlot, WakeWithoutFrameKeepsWaiting) {
  LatestFrameSlot slot;
  std::atomic<bool> stop{false};
  std::thread waker([&] {
    std::this_thread::sleep_for(20ms);
    slot.wake_waiters();
  });
  const auto start = Clock::now();
  EXPECT_FALSE(slot.wait(150ms, &stop));
  waker.join();
  EXPECT_GE(Clock::now() - start, 150ms);
}

}  // namespace
}  // namespace varnell_core::util
