/*
 * Checks the wait for several sources on a plain thread, without a runtime. select_blocking()
 * returns the position of a ready branch and leaves its message in place, so the test takes it
 * before waiting again.
 */
#include "async/blocking_select.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "async/oneshot.h"
#include "async/queue.h"

namespace varnell_core::async {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SelectBlocking, WakesForASendAndForTheDeadline) {
  auto [sender, receiver] = make_bounded_queue<int>(4);
  // `stop` stays alive and unsent until the last step, which keeps the third branch from being
  // ready early.
  auto [stop, stopped] = make_oneshot<bool>();
  Deadline later(Clock::now() + 10s);
  // A reference for the thread: clang 14 lets no lambda capture a structured binding.
  auto& producing = sender;
  std::thread producer([&producing] {
    std::this_thread::sleep_for(50ms);
    (void)producing.try_send(1);
  });
  const auto start = Clock::now();
  EXPECT_EQ(select_blocking(receiver, later, stopped), 0u);
  EXPECT_LT(Clock::now() - start, 5s) << "the send woke the wait, not the deadline";
  producer.join();
  // Empties the queue; otherwise the next wait would return 0 at once and never reach its
  // deadline.
  ASSERT_EQ(receiver.try_receive(), 1);

  Deadline soon(Clock::now() + 80ms);
  const auto waited_from = Clock::now();
  EXPECT_EQ(select_blocking(receiver, soon, stopped), 1u);
  EXPECT_GE(Clock::now() - waited_from, 75ms);

  stop.send(true);
  EXPECT_EQ(select_blocking(receiver, later, stopped), 2u);
}

TEST(SelectBlocking, ABusyBranchDoesNotStarveTheOther) {
  auto [sender, receiver] = make_bounded_queue<int>(kUnbounded);
  // One message per round, so the queue still holds something in all 400 rounds.
  for (int i = 0; i < 400; ++i) (void)sender.try_send(i);
  Deadline due(Clock::now());  // always ready too
  int ticks = 0;
  for (int i = 0; i < 400; ++i) {
    if (select_blocking(receiver, due) == 1)
      ++ticks;
    else
      (void)receiver.try_receive();
  }
  // An even split gives about 200 ticks; the bounds allow for a random choice but not for a fixed
  // preference.
  EXPECT_GT(ticks, 100);
  EXPECT_LT(ticks, 300);
}

}  // namespace
}  // namespace varnell_core::async
